/*
 * Joins the class tables of ten page families into one list, built on the first call and kept for
 * the life of the program, and finds entries in it by exact, case-sensitive class name.
 */
#include <testsupport/page_interfaces.h>

#include <cstring>

namespace framework {
namespace ui {
namespace conformance {

const std::vector<ClassSpec>& PageInterfaces()
{
    static const std::vector<ClassSpec> specs = [] {
        using Family = const std::vector<ClassSpec>& (*)();
        std::vector<ClassSpec> all;
        for (Family family :
             {&ProfilesInterfaces, &AvProtectionInterfaces, &ExclusionsInterfaces, &OdsInterfaces,
              &NodesInterfaces, &PolicyInterfaces, &NetworkProtectionInterfaces,
              &ConnectionInterfaces, &VmStateListInterfaces, &SvmInterfaces}) {
            const std::vector<ClassSpec>& tables = family();
            all.insert(all.end(), tables.begin(), tables.end());
        }
        return all;
    }();
    return specs;
}

// The result points into the shared list, so callers must not free it. A repeated name yields its
// first entry; className must not be null.
const ClassSpec* FindPageInterface(const char* className)
{
    for (const ClassSpec& spec : PageInterfaces())
        if (std::strcmp(spec.className, className) == 0)
            return &spec;
    return nullptr;
}

} // namespace conformance
} // namespace ui
} // namespace framework
