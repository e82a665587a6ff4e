// The promised meta-object interfaces of the classes of this layer: the
// lock-field object and the 34 enumeration wrappers. The view models' own
// tables come with their pages.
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
