// The view-model factories of the on-demand scan task's pages: "OdsSettings"
// over the task's settings, "TargetScanList" over a ScanTarget profile and
// "TargetScanItem", the target dialog, over no profile.
#pragma once

#include <framework/ui/base/iview_model_registry.h>

#include <boost/shared_ptr.hpp>

namespace ui {

boost::shared_ptr<framework::ui::IViewModelFactory> MakeOdsViewModelFactory();
boost::shared_ptr<framework::ui::IViewModelFactory> MakeTargetScanListViewModelFactory();
boost::shared_ptr<framework::ui::IViewModelFactory> MakeTargetScanItemViewModelFactory();

} // namespace ui
