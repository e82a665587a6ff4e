// The form loader module "formhost.so": builds the widgets of a Designer
// form (".ui") read through Qt's file classes, so that the resource provider
// serves localized forms and images.
//
// One QUiLoader serves the process, made on first use: each new loader would
// look for and load the Designer plug-ins again. It is destroyed when the
// module is unloaded. Everything the loader creates comes from QtWidgets or
// a Designer plug-in, so no object made here outlives the module's code.
#include <QDir>
#include <QFile>
#include <QString>
#include <QUiLoader>
#include <QWidget>
#include <QtGlobal>

#include <memory>

namespace {

QUiLoader& Loader()
{
    static std::unique_ptr<QUiLoader> loader;
    if (!loader) {
        loader = std::make_unique<QUiLoader>();
        // No retranslation watchers: they would be objects of this module
        // living inside the forms.
        loader->setLanguageChangeEnabled(false);
    }
    return *loader;
}

// The folder of `path`, taken from the text: QFileInfo of a served name
// would go through the resource provider's engine.
QString FolderOf(const QString& path)
{
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? path.left(1) : path.left(slash);
}

} // namespace

// The form at `path` built as a child of `parent`; null, with a warning
// naming the path and the reason, when it cannot be opened, read or built.
// GUI thread only.
extern "C" __attribute__((visibility("default"))) QWidget* QtUiTools_LoadUIForm(const QString& path,
                                                                                QWidget* parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("formhost: cannot open the form %s: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return nullptr;
    }
    QUiLoader& loader = Loader();
    loader.setWorkingDirectory(QDir(FolderOf(path)));
    QWidget* form = loader.load(&file, parent);
    if (!form)
        qWarning("formhost: cannot build the form %s: %s", qUtf8Printable(path),
                 qUtf8Printable(loader.errorString()));
    return form;
}
