/*
 * Makes the real QtLocalizer and FormDialog objects behind the view creation interface. A dialog
 * is made in two steps: CreateFormDialog constructs it, and SetUpView must follow with the same
 * view to initialize it.
 */
#include "framework/ui/views/form_view_creation.h"

#include "framework/ui/views/form_dialog.h"

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

namespace framework {
namespace ui {

boost::shared_ptr<localization::ILocalizerFactory> FormViewCreation::GetLocalizerFactory()
{
    return services::GetLocalizerFactory();
}

QSharedPointer<QtLocalizer> FormViewCreation::CreateLocalizer(const QString& scope)
{
    return QSharedPointer<QtLocalizer>(new QtLocalizer(scope));
}

boost::shared_ptr<IView> FormViewCreation::CreateFormDialog(
    const boost::shared_ptr<QObject>& viewModel, const QSharedPointer<QtLocalizer>& localizer,
    const QVariantMap& parameters, const boost::shared_ptr<IView>& parentView)
{
    return boost::make_shared<FormDialog>(viewModel, localizer, parameters, parentView);
}

void FormViewCreation::SetUpView(IView& view)
{
    // The pointer form of the cast yields null for another view class instead of throwing
    // std::bad_cast, so the contract reports it.
    auto* dialog = dynamic_cast<FormDialog*>(&view);
    CONTRACT_REQUIRE_NOT_NULL(dialog);
    dialog->Initialize();
}

} // namespace ui
} // namespace framework
