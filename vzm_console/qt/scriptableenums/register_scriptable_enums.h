// Makes the 34 enumeration wrappers globals of the script engine, so that a
// page script names a value by key (ResultCode.Ok, DialogResult.Accepted),
// and registers the meta type "DialogResult::Type" that the dialog slots of
// the view-model base return. Called once by the start of the GUI part,
// after the script engine service exists; calling again replaces every
// global with an equal one. GUI thread.
#pragma once

namespace framework {
namespace ui {

// Throws pyx::CheckFailedException "RegisterScriptableEnums: no engine for
// registration" when there is no script engine service; nothing is
// registered then, the meta type included.
void RegisterScriptableEnums();

} // namespace ui
} // namespace framework
