// The desktop services of the view models over QtWidgets and QtGui: the
// file choosers and QDesktopServices. The GUI start-up installs them with
// framework::ui::SetDesktopServices.
#pragma once

#include "framework/ui/base/desktop_services.h"

namespace framework {
namespace ui {

class QtDesktopServices : public IDesktopServices
{
public:
    QString GetOpenFileName(const boost::shared_ptr<IView>& parent, const QString& caption,
                            const QString& folder, const QString& filter) override;
    QString GetSaveFileName(const boost::shared_ptr<IView>& parent, const QString& caption,
                            const QString& folder, const QString& filter) override;
    bool OpenUrl(const QUrl& url) override;
};

} // namespace ui
} // namespace framework
