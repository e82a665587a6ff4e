// What the view models of an SVM's pages share about the service's request
// states: their registration for the queued connections that carry them to
// the GUI thread, and their names in trace lines.
#pragma once

#include <services/svm_prop/isvmpropservice.h>

namespace ui {
namespace svm_prop {

// Registers "services::ISvmPropService::StateType" for queued signals and
// slots (as another name of int); registering again is harmless. Any thread.
void RegisterStateType();

// "Undefined", "Requesting", "RequestIsFailed", "RequestIsCompleted"; any
// other value "Failed state".
const char* StateName(int state);

// True for the four states the enumeration has.
bool IsKnownState(int state);

} // namespace svm_prop
} // namespace ui
