// The meta-objects of the scan task's view models against their promised
// interfaces.
#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_item_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

#include <qt/common/conformance/page_interface_tables.h>

#include <gtest/gtest.h>

namespace {

using namespace framework::ui::conformance;

TEST(OdsConformanceTest, TheScanTaskViewModelsKeepTheirInterfaces)
{
    const QMetaObject* classes[] = {&ui::OdsViewModel::staticMetaObject,
                                    &ui::TargetScanListViewModel::staticMetaObject,
                                    &ui::TargetScanItemViewModel::staticMetaObject};
    for (const QMetaObject* meta : classes) {
        const ClassSpec* spec = FindPageInterface(meta->className());
        ASSERT_NE(nullptr, spec) << meta->className();
        EXPECT_EQ(std::vector<std::string>(), CheckConformance(*meta, *spec)) << meta->className();
    }
}

} // namespace
