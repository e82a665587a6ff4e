/*
 * Supplies the scan view models' factories through the common IViewModelFactory interface, so
 * callers need no concrete view model type. Two come from a shared template that pairs a view
 * model with its profile type; the third is written out because its view model takes no profile.
 */
#include <qt/viewmodels/ods/ods_factories.h>

#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_item_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

namespace ui {

using OdsViewModelFactory =
    factory_kit::ProfileViewModelFactory<OdsViewModel, OdsViewModel::Settings>;
using TargetScanListViewModelFactory =
    factory_kit::ProfileViewModelFactory<TargetScanListViewModel, vzm::profile_store::ScanTarget>;

// The dialog takes its values from the creation parameters alone.
class TargetScanItemViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        // The null argument leaves the view model without a QObject parent, so no parent deletes
        // an object that the shared pointer holds.
        viewModel = factory_kit::AdoptViewModel(new TargetScanItemViewModel(parameters, nullptr));
    }
};

boost::shared_ptr<framework::ui::IViewModelFactory> MakeOdsViewModelFactory()
{
    return OdsViewModelFactory::Make();
}

boost::shared_ptr<framework::ui::IViewModelFactory> MakeTargetScanListViewModelFactory()
{
    return TargetScanListViewModelFactory::Make();
}

boost::shared_ptr<framework::ui::IViewModelFactory> MakeTargetScanItemViewModelFactory()
{
    return boost::make_shared<TargetScanItemViewModelFactory>();
}

} // namespace ui
