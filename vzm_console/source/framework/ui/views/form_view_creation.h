// The view manager's creation of real windows: localizers of the installed
// localization, form dialogs, and their set-up (window flags, form, layout).
// The GUI start-up installs it with SetViewCreation. GUI thread.
#pragma once

#include "framework/ui/view_creation.h"

namespace framework {
namespace ui {

class FormViewCreation : public IViewCreation
{
public:
    boost::shared_ptr<localization::ILocalizerFactory> GetLocalizerFactory() override;
    // Requires an installed localization (code_contracts::RequireViolationException).
    QSharedPointer<QtLocalizer> CreateLocalizer(const QString& scope) override;
    boost::shared_ptr<IView> CreateFormDialog(const boost::shared_ptr<QObject>& viewModel,
                                              const QSharedPointer<QtLocalizer>& localizer,
                                              const QVariantMap& parameters,
                                              const boost::shared_ptr<IView>& parentView) override;
    // Initializes a view made by CreateFormDialog; any other view is the
    // precondition failure. A form that cannot be loaded throws.
    void SetUpView(IView& view) override;
};

} // namespace ui
} // namespace framework
