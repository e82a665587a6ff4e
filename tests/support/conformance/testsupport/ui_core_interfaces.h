// The promised meta-object interfaces of the view-model support's own
// classes: the lock-field object and the 34 enumeration wrappers. The pages'
// tables are in page_interfaces.h.
#pragma once

#include <qt/common/conformance/meta_object_conformance.h>

#include <vector>

namespace framework {
namespace ui {
namespace conformance {

const ClassSpec& LockFieldDataInterface();
// In the order of registration with the script engine.
const std::vector<ClassSpec>& ScriptableEnumInterfaces();

} // namespace conformance
} // namespace ui
} // namespace framework
