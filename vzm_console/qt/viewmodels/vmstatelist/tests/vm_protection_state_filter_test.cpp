// The protection and power state filter of the VM state list: the rows each
// combination of boxes shows, for file and for network protection, the rows
// that are never shown, and its signals.
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_protection_state_filter.h>

#include <framework/ui/base/tests/ui_test_support.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>
#include <testsupport/page_interfaces.h>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Filter = ui::vmlist_detail::VmProtectionStateFilter;
using ui::vmlist_detail::VmListItem;

class VmProtectionStateFilterTest : public ::testing::Test
{
protected:
    VmProtectionStateFilterTest() { uitest::EnsureCoreApplication(); }
};

// A machine whose state flags are `flags` (5 protected and running, 6
// running unprotected, 10 not running) for the protection `type`; the other
// protection's state is the opposite, so that a filter reading the wrong one
// fails.
VmListItem Machine(int flags, ProtectionType::Type type)
{
    VmListItem row;
    row.vmType = VmType::VM;
    const bool isProtected = flags == 5;
    row.powerState =
        flags == 10 ? ProtectionPowerStateType::PowerOff : ProtectionPowerStateType::PowerOn;
    const auto state = [](bool protectedState) {
        return protectedState ? ProtectionStateType::Protected : ProtectionStateType::NotProtected;
    };
    row.protectionState = state(type == ProtectionType::File ? isProtected : !isProtected);
    row.networkProtectionStatus = static_cast<NetworkProtectionStatus::Type>(
        state(type == ProtectionType::Network ? isProtected : !isProtected));
    return row;
}

// The flags of `shown` machines (of 5, 6 and 10) that `filter` accepts.
std::vector<int> Shown(const Filter& filter, ProtectionType::Type type)
{
    std::vector<int> shown;
    for (int flags : {5, 6, 10})
        if (filter.IsAccepted(Machine(flags, type)))
            shown.push_back(flags);
    return shown;
}

TEST_F(VmProtectionStateFilterTest, TheBoxesShowTheirMachines)
{
    struct Case
    {
        bool isProtected, notProtected, powerOn, powerOff;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {false, false, false, false, {5, 6, 10}},
        {true, false, false, false, {5}},
        {false, true, false, false, {6}},
        // PowerOn alone: every running machine, protected or not.
        {false, false, true, false, {5, 6}},
        {false, false, false, true, {10}},
        {true, true, false, false, {5, 6}},
        {true, false, false, true, {5, 10}},
        {false, true, false, true, {6, 10}},
        // PowerOn with PowerOff: every machine.
        {false, false, true, true, {5, 6, 10}},
        {true, true, false, true, {5, 6, 10}},
        {true, true, true, true, {5, 6, 10}},
        // PowerOn adds nothing to a protection box.
        {true, false, true, false, {5}},
        {false, true, true, false, {6}},
        {true, true, true, false, {5, 6}},
    };
    for (ProtectionType::Type type : {ProtectionType::File, ProtectionType::Network}) {
        for (const Case& c : cases) {
            Filter filter;
            filter.SetProtectionType(type);
            filter.SetFilterProtected(c.isProtected);
            filter.SetFilterNotProtected(c.notProtected);
            filter.SetFilterPowerOn(c.powerOn);
            filter.SetFilterPowerOff(c.powerOff);
            EXPECT_EQ(c.shown, Shown(filter, type)) << "type " << type << " boxes " << c.isProtected
                                                    << c.notProtected << c.powerOn << c.powerOff;
        }
    }
}

TEST_F(VmProtectionStateFilterTest, AnUndefinedPowerStateGoesWithTheProtectionState)
{
    Filter filter;
    filter.SetFilterProtected(true);
    VmListItem row = Machine(5, ProtectionType::File);
    row.powerState = ProtectionPowerStateType::Undefined;
    EXPECT_TRUE(filter.IsAccepted(row)); // protected: counts as running
    row.protectionState = ProtectionStateType::NotProtected;
    EXPECT_FALSE(filter.IsAccepted(row));
    filter.SetFilterAll(true);
    filter.SetFilterPowerOff(true);
    EXPECT_TRUE(filter.IsAccepted(row)); // unprotected: counts as powered off
}

TEST_F(VmProtectionStateFilterTest, SvmsTemplatesAndManagedMachinesAreNeverShown)
{
    VmListItem svm = Machine(5, ProtectionType::File);
    svm.vmType = VmType::SVM;
    VmListItem templ = Machine(6, ProtectionType::File);
    templ.vmType = VmType::Template;
    VmListItem managed = Machine(10, ProtectionType::File);
    managed.isManaged = true;
    Filter none;
    Filter every;
    every.SetFilterProtected(true);
    every.SetFilterNotProtected(true);
    every.SetFilterPowerOn(true);
    every.SetFilterPowerOff(true);
    for (const Filter* filter : {&none, &every}) {
        EXPECT_FALSE(filter->IsAccepted(svm));
        EXPECT_FALSE(filter->IsAccepted(templ));
        EXPECT_FALSE(filter->IsAccepted(managed));
    }
    // An undefined type is a machine like any other.
    VmListItem undefined = Machine(5, ProtectionType::File);
    undefined.vmType = VmType::Undefined;
    EXPECT_TRUE(none.IsAccepted(undefined));
}

TEST_F(VmProtectionStateFilterTest, AnotherProtectionTypeAcceptsEveryMachine)
{
    Filter filter;
    filter.SetFilterProtected(true);
    filter.SetProtectionType(ProtectionType::Type(2));
    EXPECT_EQ((std::vector<int>{5, 6, 10}), Shown(filter, ProtectionType::File));
}

TEST_F(VmProtectionStateFilterTest, TheMaskChangesAndSignalsOnlyWithTheShownMachines)
{
    Filter filter;
    QSignalSpy changed(&filter, SIGNAL(ProtectionStateFilterChanged()));
    QSignalSpy invalidated(&filter, SIGNAL(invalidate()));
    QSignalSpy typeChanged(&filter, SIGNAL(ProtectionTypeChanged()));
    EXPECT_TRUE(filter.GetFilterAll());
    EXPECT_EQ(0, filter.GetProtectionStateFilterFlag());

    filter.SetFilterProtected(true);
    EXPECT_EQ(5, filter.GetProtectionStateFilterFlag());
    EXPECT_FALSE(filter.GetFilterAll());
    filter.SetFilterProtected(true); // unchanged
    filter.SetFilterPowerOn(true);   // the mask already holds PowerOn
    EXPECT_TRUE(filter.GetFilterPowerOn());
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(1, invalidated.count());

    filter.SetFilterNotProtected(true);
    filter.SetFilterPowerOff(true);
    EXPECT_EQ(15, filter.GetProtectionStateFilterFlag());
    EXPECT_EQ(3, changed.count());

    filter.SetFilterAll(false); // does nothing
    EXPECT_TRUE(filter.GetFilterProtected());
    filter.SetFilterAll(true);
    EXPECT_TRUE(filter.GetFilterAll());
    EXPECT_FALSE(filter.GetFilterProtected() || filter.GetFilterNotProtected() ||
                 filter.GetFilterPowerOn() || filter.GetFilterPowerOff());
    EXPECT_EQ(4, changed.count());
    EXPECT_EQ(4, invalidated.count());

    filter.SetProtectionType(ProtectionType::Network);
    filter.SetProtectionType(ProtectionType::Network);
    EXPECT_EQ(ProtectionType::Network, filter.GetProtectionType());
    EXPECT_EQ(1, typeChanged.count());
    EXPECT_EQ(4, changed.count());
    // Rows are filtered by the list model, never at proxy level.
    EXPECT_TRUE(filter.FilterData(nullptr, 0, QModelIndex()));
}

TEST_F(VmProtectionStateFilterTest, KeepsItsInterface)
{
    using namespace framework::ui::conformance;
    const ClassSpec* spec = FindPageInterface("ui::vmlist_detail::VmProtectionStateFilter");
    ASSERT_NE(nullptr, spec);
    std::string differences;
    for (const std::string& line : CheckConformance(Filter::staticMetaObject, *spec))
        differences += line + "\n";
    EXPECT_EQ("", differences);
}

} // namespace
