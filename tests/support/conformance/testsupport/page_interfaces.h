// The promised meta-object interfaces of the pages' classes (view models,
// item models, the VM list's row filter, the settings metadata), one table
// per class, kept per page family. The checker that compares a class with
// its table is the view-model support's (CheckConformance); the tables are
// the tests' alone. A page's tests look its classes up by name.
#pragma once

#include <qt/common/conformance/meta_object_conformance.h>

#include <vector>

namespace framework {
namespace ui {
namespace conformance {

// One list per family, in the order of the families' class lists.
const std::vector<ClassSpec>& ProfilesInterfaces();
const std::vector<ClassSpec>& AvProtectionInterfaces();
const std::vector<ClassSpec>& ExclusionsInterfaces();
const std::vector<ClassSpec>& OdsInterfaces();
const std::vector<ClassSpec>& NodesInterfaces();
const std::vector<ClassSpec>& PolicyInterfaces();
const std::vector<ClassSpec>& NetworkProtectionInterfaces();
const std::vector<ClassSpec>& ConnectionInterfaces();
const std::vector<ClassSpec>& VmStateListInterfaces();
const std::vector<ClassSpec>& SvmInterfaces();

// Every family's tables, family after family.
const std::vector<ClassSpec>& PageInterfaces();
// The table of `className` ("ui::ScanAreaViewModel"), or null.
const ClassSpec* FindPageInterface(const char* className);

} // namespace conformance
} // namespace ui
} // namespace framework
