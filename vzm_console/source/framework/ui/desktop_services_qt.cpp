/*
 * Forwards file choosing and URL opening to Qt's static functions, using the calling view as
 * dialog parent when it is also a widget.
 */
#include "framework/ui/desktop_services_qt.h"

#include "framework/ui/base/iview.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace framework {
namespace ui {

namespace {

// The view's widget, or none.
QWidget* ParentWidget(const boost::shared_ptr<IView>& parent)
{
    // A cross-cast, since a view need not be a QWidget; an empty pointer or a view without a
    // widget gives null, and the dialog then has no parent.
    return dynamic_cast<QWidget*>(parent.get());
}

} // namespace

QString QtDesktopServices::GetOpenFileName(const boost::shared_ptr<IView>& parent,
                                           const QString& caption, const QString& folder,
                                           const QString& filter)
{
    // ReadOnly keeps the user from changing the file system inside Qt's dialog; a cancelled choice
    // comes back as a null string.
    return QFileDialog::getOpenFileName(ParentWidget(parent), caption, folder, filter, nullptr,
                                        QFileDialog::ReadOnly | QFileDialog::DontResolveSymlinks);
}

QString QtDesktopServices::GetSaveFileName(const boost::shared_ptr<IView>& parent,
                                           const QString& caption, const QString& folder,
                                           const QString& filter)
{
    // No ReadOnly here, so a folder can still be created while choosing where to save.
    return QFileDialog::getSaveFileName(ParentWidget(parent), caption, folder, filter, nullptr,
                                        QFileDialog::DontResolveSymlinks);
}

bool QtDesktopServices::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace ui
} // namespace framework
