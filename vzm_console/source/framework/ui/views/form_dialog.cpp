/*
 * Fills a window with a form loaded from the path in its "source" parameter and lets page scripts
 * load further forms into containers inside it. Each container carries its own list of loaded
 * forms in a dynamic property, so a form asked for again is shown again rather than loaded again.
 * Forms that are switched away are taken out of the layout and hidden, not deleted, and so keep
 * their state. New forms pass through the script engine once, when they are loaded.
 */
#include "framework/ui/views/form_dialog.h"

#include "framework/ui/base/qt_trace.h"
#include "framework/ui/qt_ui_loader.h"

#include <pyx/contracts.h>
#include <scriptengineservice/script_engine_service.h>

#include <QFormLayout>
#include <QLayout>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

namespace framework {
namespace ui {
namespace {

// Name of the dynamic property on a container. It holds a list of maps, each with the form's path
// and a guarded pointer to its widget.
const char kLoadedForms[] = "loadedForms__";
const QString kPath = QStringLiteral("path");
const QString kWidget = QStringLiteral("widget");

// Null when the form has been deleted, since QPointer clears itself, or when the entry holds no
// widget.
QWidget* FormOf(const QVariantMap& entry)
{
    return qobject_cast<QWidget*>(entry.value(kWidget).value<QPointer<QWidget>>().data());
}

} // namespace

FormDialog::FormDialog(const boost::shared_ptr<QObject>& context,
                       const QSharedPointer<QtLocalizer>& localizer,
                       const QMap<QString, QVariant>& windowParams,
                       const boost::shared_ptr<IView>& parent)
    : BaseView(context, localizer, windowParams, parent)
{
}

void FormDialog::InitWindowFlags()
{
    BaseView::InitWindowFlags();
}

void FormDialog::Init()
{
    const QString sourcePath = GetWindowParameter(QStringLiteral("source")).toString();
    const boost::shared_ptr<IQtUiLoader> loader = GetQtUiLoader();
    const auto LoadUIForm = [&loader](const QString& path, QWidget* parent) {
        return loader->LoadUIForm(path, parent);
    };
    // A window cannot do without its main form, so a failed load breaks the contract here, while
    // LoadForm() just traces it.
    QWidget* form = CONTRACT_INVARIANT_NOT_NULL(LoadUIForm(sourcePath, this));
    updateGeometry();
    // Setting the form's layout on the window moves the laid-out widgets to the window. The
    // scripts therefore start at the window, not at the form.
    if (QLayout* formLayout = form->layout())
        setLayout(formLayout);
    ProcessFormScripts(this);
    // Icon and title are read after the scripts have run, so values set by them are picked up. The
    // base Init() comes last, because it looks for the help button among the loaded widgets.
    setWindowIcon(form->windowIcon());
    setWindowTitle(form->windowTitle());
    BaseView::Init();
}

// A missing "resizeable" counts as no: the layout then holds the window at its preferred size.
void FormDialog::InitLayout()
{
    const QVariant resizeable = GetWindowParameter(QStringLiteral("resizeable"));
    if (resizeable.isValid() && resizeable.toBool())
        setSizeGripEnabled(true);
    else if (QLayout* own = layout())
        own->setSizeConstraint(QLayout::SetFixedSize);
}

// Shows the form of this path in the container, loading it on first use. The new form is loaded
// before the old one is hidden, so a failure leaves the page unchanged.
void FormDialog::LoadForm(QWidget* parent, QString path)
{
    if (parent == nullptr)
        return;
    if (ShowLoadedForm(parent, path))
        return;
    QWidget* form = GetQtUiLoader()->LoadUIForm(path, parent);
    if (form == nullptr) {
        // The page keeps the form it shows.
        TraceUi(300, "FormDialog: LoadForm: failed to load form: ", path);
        return;
    }
    // Null hides the remembered forms and shows none. The new form is not in the list yet.
    ShowOnly(parent, nullptr);
    if (parent->layout() == nullptr) {
        auto* layout = new QFormLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(form);
    ProcessFormScripts(form);
    // In a container not yet visible the form needs no show(): it appears together with its
    // parent.
    if (parent->isVisible())
        form->show();
    RememberLoadedForm(parent, form, path);
}

// Drops entries whose form has been deleted and writes the list back only when it became shorter.
QVariantList FormDialog::LoadedForms(QWidget* container)
{
    const QVariantList stored = container->property(kLoadedForms).toList();
    QVariantList live;
    for (const QVariant& item : stored)
        if (FormOf(item.toMap()) != nullptr)
            live.append(item);
    if (live.size() != stored.size())
        container->setProperty(kLoadedForms, live);
    return live;
}

QWidget* FormDialog::FindLoadedForm(QWidget* container, const QString& path)
{
    QWidget* found = nullptr;
    for (const QVariant& item : LoadedForms(container)) {
        const QVariantMap entry = item.toMap();
        const QString entryPath = entry.value(kPath).toString();
        // Paths are compared as exact text, so two spellings of one file count as two forms. An
        // empty path never matches, and the last match wins.
        if (!entryPath.isEmpty() && entryPath == path)
            found = FormOf(entry);
    }
    return found;
}

void FormDialog::ShowOnly(QWidget* container, QWidget* form)
{
    QLayout* layout = container->layout();
    for (const QVariant& item : LoadedForms(container)) {
        QWidget* other = FormOf(item.toMap());
        // Forms remembered with an empty path are skipped, so they stay visible beside the others.
        if (other == form || item.toMap().value(kPath).toString().isEmpty())
            continue;
        if (layout != nullptr)
            layout->removeWidget(other);
        other->hide();
    }
    if (form == nullptr)
        return;
    // Adding a widget its layout already holds would only warn.
    if (layout != nullptr && layout->indexOf(form) < 0)
        layout->addWidget(form);
    form->show();
}

bool FormDialog::ShowLoadedForm(QWidget* container, const QString& path)
{
    QWidget* found = FindLoadedForm(container, path);
    if (found == nullptr)
        return false;
    ShowOnly(container, found);
    return true;
}

void FormDialog::RememberLoadedForm(QWidget* container, QWidget* form, const QString& path)
{
    // The property hands out a copy of the list, so the extended list has to be stored again. The
    // entry does not own the form.
    QVariantList forms = LoadedForms(container);
    QVariantMap entry;
    entry.insert(kPath, path);
    entry.insert(kWidget, QVariant::fromValue(QPointer<QWidget>(form)));
    forms.append(entry);
    container->setProperty(kLoadedForms, forms);
}

// LoadForm() passes just the new form as root, so widgets bound earlier are not processed a second
// time.
void FormDialog::ProcessFormScripts(QWidget* root)
{
    const auto& engine = GetScriptEngine();
    if (engine->IsProcessing()) {
        // Processing does not nest: this form keeps its untranslated texts
        // and has no bindings.
        TraceUi(500,
                "FormDialog: form not processed while another form is processed: ", objectName());
        return;
    }
    engine->ScriptWidgetRecursive(this, GetContext().get(), root);
}

} // namespace ui
} // namespace framework
