// The form loader: the plug-in's forms are built by formhost.so, which lies
// in the plug-in folder and exports "QtUiTools_LoadUIForm". One loader
// serves the process, made when the GUI part starts and freed in the
// teardown; the library stays loaded while the loader lives.
#pragma once

#include <framework/idisposable.h>

#include <QLibrary>
#include <QString>

#include <boost/shared_ptr.hpp>

#include <string>

class QWidget;

namespace framework {

class IQtUiLoader : public IDisposable
{
public:
    // The form at `path` built as a child of `parent`, or null: exactly what
    // formhost answered.
    virtual QWidget* LoadUIForm(const QString& path, QWidget* parent) = 0;
};

class QtUiLoader : public IQtUiLoader
{
public:
    // Loads folder + "/formhost.so" and resolves its entry point. Throws
    // std::runtime_error "QtUiLoader: failed to load from: " + the library
    // path, or "QtUiLoader: failed to resolve: QtUiTools_LoadUIForm" (the
    // library is unloaded again first).
    explicit QtUiLoader(const QString& folder);
    ~QtUiLoader() override;
    QtUiLoader(const QtUiLoader&) = delete;
    QtUiLoader& operator=(const QtUiLoader&) = delete;

    QWidget* LoadUIForm(const QString& path, QWidget* parent) override;

private:
    using LoadFunction = QWidget* (*)(const QString&, QWidget*);

    QString m_folder;
    QLibrary m_library;
    LoadFunction m_load = nullptr;
};

// The process-wide loader: the existing one (the folder is then ignored), or
// a new one over `folder`. Construction failures propagate. GUI thread.
boost::shared_ptr<IQtUiLoader> InitQtUiLoader(const std::u16string& folder);
// The process-wide loader; throws std::runtime_error "QtUiLoader: not
// initialized" when there is none.
boost::shared_ptr<IQtUiLoader> GetQtUiLoader();
// Drops the process-wide reference; the loader goes with its last user.
void FreeQtUiLoader();

} // namespace framework
