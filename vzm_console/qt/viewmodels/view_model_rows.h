// The view-model registration table of the plug-in: the 30 view-model ids
// in registration order, each with the class of its page's view model, that
// class's meta-object and its factory. It is the one list of the pages: the
// registry is filled from it, and the tests check every row's class from it.
#pragma once

#include <qt/common/viewmodel/view_model_registrations.h>

#include <cstddef>

namespace ui {

constexpr size_t kViewModelRowCount = 30;
// The rows in registration order.
const ViewModelRow* ViewModelRows();

// Fills the process-wide registry from the table (nothing without one).
void RegisterPageViewModels();

} // namespace ui
