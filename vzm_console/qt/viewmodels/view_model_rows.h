// The view-model registration table of the plug-in: the 29 view-model ids
// in registration order, each with the factory of its page's view model.
#pragma once

#include <qt/common/viewmodel/view_model_registrations.h>

#include <cstddef>

namespace ui {

constexpr size_t kViewModelRowCount = 29;
// The rows in registration order.
const ViewModelRow* ViewModelRows();

// Fills the process-wide registry from the table (nothing without one).
void RegisterPageViewModels();

} // namespace ui
