// The meta-objects of the pages' view models against the promised
// interfaces of their classes: names, types, access, notify signals and
// order, as forms and scripts bind them. The classes are those of the
// registration table's rows, so that a landed row is checked by being
// filled in.
#include <qt/viewmodels/serverconnectionviewmodel.h>
#include <qt/viewmodels/svm_prop/svm_prop_state.h>
#include <qt/viewmodels/vcenter/vcenter_view_model.h>
#include <qt/viewmodels/view_model_rows.h>

#include <testsupport/page_interfaces.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace framework::ui::conformance;

TEST(PageConformanceTest, EveryPageViewModelKeepsItsInterface)
{
    // The state of the SVM pages' queued signals, as the pages register it.
    ui::svm_prop::RegisterStateType();
    // The infrastructure lists of the node pages' queued signals, and the
    // types of the connection page's queued answers, as its factory
    // registers them.
    ui::ServerConnectionViewModel::RegisterMetaTypes();
    ui::VCenterViewModel::RegisterMetaTypes();
    std::set<const QMetaObject*> checked;
    for (size_t i = 0; i < ui::kViewModelRowCount; ++i) {
        const ui::ViewModelRow& row = ui::ViewModelRows()[i];
        // Two rows may make one class ("vCenterLogin", "vCenterLoginTenant").
        if (!row.metaObject || !checked.insert(row.metaObject).second)
            continue;
        EXPECT_STREQ(row.viewModel, row.metaObject->className()) << row.id;
        const ClassSpec* spec = FindPageInterface(row.viewModel);
        ASSERT_NE(nullptr, spec) << row.viewModel;
        std::string differences;
        for (const std::string& line : CheckConformance(*row.metaObject, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences) << row.viewModel;
    }
    EXPECT_FALSE(checked.empty());
}

} // namespace
