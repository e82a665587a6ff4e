// The view of every window description of type "qtdialog": a base view whose
// content is a Designer form loaded at run time from the description's
// "source", processed by the script engine (texts, bindings, scripts). Page
// scripts load further forms into a container widget and switch between
// them by path (LoadForm). GUI thread only.
#pragma once

#include "framework/ui/views/base_view.h"

#include <QString>

class QWidget;

namespace framework {
namespace ui {

class FormDialog : public BaseView
{
    Q_OBJECT

public:
    FormDialog(const boost::shared_ptr<QObject>& context,
               const QSharedPointer<QtLocalizer>& localizer,
               const QMap<QString, QVariant>& windowParams, const boost::shared_ptr<IView>& parent);

    void InitWindowFlags() override;
    // Loads the form of "source" into the view; a form that cannot be loaded
    // throws code_contracts::NullPointerException<InvariantViolationException>
    // and the view is not usable.
    void Init() override;
    // "resizeable" true: a size grip; otherwise the window keeps the size of
    // its content.
    void InitLayout() override;

public slots:
    // Shows the form of `path` in `parent`, loading it on first use, and
    // hides the other forms loaded there. A form that cannot be loaded is
    // traced and leaves the shown one as it was.
    void LoadForm(QWidget* parent, QString path);

private:
    // The container's loaded-forms list ("loadedForms__": maps of "path" and
    // "widget", the widget held by a guarded pointer). Entries whose form has
    // been destroyed are dropped here, unread.
    static QVariantList LoadedForms(QWidget* container);
    // The last live form loaded for `path`, or null.
    static QWidget* FindLoadedForm(QWidget* container, const QString& path);
    // Shows `form` (may be null: none) in the container and hides and takes
    // out of its layout every other form loaded there.
    static void ShowOnly(QWidget* container, QWidget* form);
    bool ShowLoadedForm(QWidget* container, const QString& path);
    static void RememberLoadedForm(QWidget* container, QWidget* form, const QString& path);
    void ProcessFormScripts(QWidget* root);
};

} // namespace ui
} // namespace framework
