// The desktop calls of the view models: the file choosers and opening a
// local file in its application. They need QtWidgets and QtGui, which the
// view models do not link: the GUI start-up installs the widgets layer's
// implementation, and tests install a scripted one.
#pragma once

#include <framework/idisposable.h>

#include <QString>

#include <boost/shared_ptr.hpp>

class QUrl;

namespace framework {
namespace ui {

class IView;

class IDesktopServices : public framework::IDisposable
{
public:
    // A modal chooser of an existing file over `parent` (may be empty),
    // read-only and without resolving symbolic links; the chosen path with
    // "/" separators, or empty when the user cancelled.
    virtual QString GetOpenFileName(const boost::shared_ptr<IView>& parent, const QString& caption,
                                    const QString& folder, const QString& filter) = 0;
    // The same for a file to write (existing or new), without resolving
    // symbolic links.
    virtual QString GetSaveFileName(const boost::shared_ptr<IView>& parent, const QString& caption,
                                    const QString& folder, const QString& filter) = 0;
    // Opens `url` in the desktop's application for it; false when refused.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// A copy of the installed services; empty when none is installed.
boost::shared_ptr<IDesktopServices> GetDesktopServices();
// Installs `services` (empty: none) and answers the earlier ones.
boost::shared_ptr<IDesktopServices>
SetDesktopServices(const boost::shared_ptr<IDesktopServices>& services);

} // namespace ui
} // namespace framework
