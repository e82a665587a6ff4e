// The promised meta-object interfaces of the page view models, item models,
// the VM list's row filter and the settings-metadata object, one table per
// class. The classes come with their pages; each page's tests run
// CheckConformance of its classes against FindPageInterface.
#pragma once

#include <qt/common/conformance/meta_object_conformance.h>

#include <vector>

namespace framework {
namespace ui {
namespace conformance {

const std::vector<ClassSpec>& PageInterfaces();
// The table of `className` ("ui::ScanAreaViewModel"), or null.
const ClassSpec* FindPageInterface(const char* className);

} // namespace conformance
} // namespace ui
} // namespace framework
