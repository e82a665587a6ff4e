#include <qt/common/conformance/page_interface_tables.h>
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using framework::ui::conformance::CheckConformance;
using framework::ui::conformance::FindPageInterface;

TEST(ExclusionsConformanceTest, MetaObjectsKeepTheirInterfaces)
{
    struct Case
    {
        const char* className;
        const QMetaObject* meta;
    };
    const Case cases[] = {
        {"ui::FileExclusionListViewModel", &ui::FileExclusionListViewModel::staticMetaObject},
        {"ui::ExclusionPathViewModel", &ui::ExclusionPathViewModel::staticMetaObject},
    };
    for (const Case& c : cases) {
        const auto* spec = FindPageInterface(c.className);
        ASSERT_NE(nullptr, spec) << c.className;
        std::string differences;
        for (const std::string& line : CheckConformance(*c.meta, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences) << c.className;
    }
}

} // namespace
