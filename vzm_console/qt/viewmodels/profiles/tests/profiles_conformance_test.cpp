// The profile pages' meta-objects against their interface tables.
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_list_view_model.h>

#include <qt/common/conformance/page_interface_tables.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace framework::ui::conformance;

// Each class is looked up by its qualified name, so a class listed here needs an entry under the
// same name.
TEST(ProfilePagesConformanceTest, MetaObjectsKeepTheirInterfaces)
{
    const struct
    {
        const char* name;
        const QMetaObject& meta;
    } classes[] = {
        {"ui::ProfileListViewModel", ui::ProfileListViewModel::staticMetaObject},
        {"ui::NewProfileNameViewModel", ui::NewProfileNameViewModel::staticMetaObject},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        const ClassSpec* spec = FindPageInterface(c.name);
        // A missing table ends the test here, because spec is dereferenced below.
        ASSERT_NE(nullptr, spec);
        std::string differences;
        // Differences are joined so that one failure shows them all; an empty string means the
        // class conforms.
        for (const std::string& line : CheckConformance(c.meta, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences);
    }
}

} // namespace
