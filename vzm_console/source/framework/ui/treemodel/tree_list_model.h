// The list models of the QtCore-only view models over the tree model: the
// factory that the GUI start-up (and the view models' tests) installs with
// framework::ui::SetListModelFactory.
#pragma once

#include "framework/ui/base/list_model.h"

namespace framework {
namespace ui {

boost::shared_ptr<IListModelFactory> MakeTreeListModelFactory();

} // namespace ui
} // namespace framework
