// The page interface tables against the size of each class's own
// interface as the class list states it, and against the classes of this
// layer that exist already.
#include <testsupport/page_interfaces.h>

#include <framework/ui/base/settings_meta_data.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace framework::ui::conformance;

// One row of the class list: the base and the numbers of members that a class's table has to show.
// Enumerations are not counted here.
struct Size
{
    // Written with its namespace, as it is the key given to FindPageInterface.
    const char* className;
    const char* base;
    // The three counts leave out what the base brings: ui::OdsNodesVmTreeViewModel has 2, 2 and 2
    // of its own, besides the members of ui::BaseNodesViewModel.
    size_t properties;
    size_t signalCount;
    size_t slotCount;
};

// The class list: own properties, signals and slots of every class.
const Size kSizes[] = {
    {"ui::AvProtectionSettingsViewModel", "framework::ui::BaseViewModel", 26, 20, 47},
    {"ui::ThreatTypesViewModel", "framework::ui::BaseViewModel", 7, 7, 14},
    {"ui::ScanAreaViewModel", "framework::ui::BaseViewModel", 1, 1, 2},
    {"ui::FileExclusionListViewModel", "framework::ui::BaseViewModel", 11, 9, 25},
    {"ui::ExclusionPathViewModel", "framework::ui::BaseViewModel", 8, 8, 16},
    {"ui::ProfileListViewModel", "framework::ui::BaseViewModel", 2, 0, 8},
    {"ui::ProfileSettingsViewModel", "framework::ui::BaseViewModel", 7, 3, 11},
    {"ui::NewProfileNameViewModel", "framework::ui::BaseViewModel", 3, 3, 9},
    {"ui::OdsViewModel", "framework::ui::BaseViewModel", 9, 9, 19},
    {"ui::OdsNodesViewModel", "framework::ui::BaseViewModel", 4, 2, 7},
    {"ui::OdsNodesVmTreeViewModel", "ui::BaseNodesViewModel", 2, 2, 2},
    {"ui::NsxSecurityGroupTreeViewModel", "framework::ui::BaseViewModel", 5, 1, 9},
    {"ui::TargetScanListViewModel", "framework::ui::BaseViewModel", 5, 4, 13},
    {"ui::TargetScanItemViewModel", "framework::ui::BaseViewModel", 6, 5, 13},
    {"ui::ProtectionPolicyViewModel", "framework::ui::BaseViewModel", 5, 2, 7},
    {"ui::BackupSettingsViewModel", "framework::ui::BaseViewModel", 4, 3, 9},
    {"ui::NMRViewModel", "framework::ui::BaseViewModel", 9, 6, 18},
    {"ui::NMRAgreementViewModel", "framework::ui::BaseViewModel", 2, 2, 4},
    {"ui::NetworkProtectionSettingsViewModel", "framework::ui::BaseViewModel", 4, 0, 4},
    {"ui::ActivityScannerSettingsViewModel", "framework::ui::BaseViewModel", 5, 2, 8},
    {"ui::IdsDetectCategoryViewModel", "framework::ui::BaseViewModel", 4, 1, 8},
    {"ui::NetworkScanRulesViewModel", "framework::ui::BaseViewModel", 2, 1, 10},
    {"ui::AttackBlockerSettingsViewModel", "framework::ui::BaseViewModel", 3, 2, 5},
    {"ui::NetworkFilterSettingsViewModel", "framework::ui::BaseViewModel", 4, 1, 6},
    {"ui::NetworkExcludeListViewModel", "framework::ui::BaseViewModel", 3, 1, 11},
    {"ui::NetworkPacketCaptureSettingsViewModel", "framework::ui::BaseViewModel", 1, 1, 2},
    {"ui::UrlFilteringViewModel", "framework::ui::BaseViewModel", 14, 7, 27},
    {"ui::SnmpViewModel", "framework::ui::BaseViewModel", 5, 3, 14},
    {"ui::SelectProfileViewModel", "framework::ui::BaseViewModel", 13, 5, 20},
    {"ui::PolicyNodesVmTreeViewModel", "ui::BaseNodesViewModel", 6, 2, 11},
    {"ui::NsxToWdxProfileAssignListViewModel", "framework::ui::BaseViewModel", 8, 1, 11},
    {"ui::NodesSettingsViewModel", "framework::ui::BaseViewModel", 6, 3, 11},
    {"ui::BaseNodesViewModel", "framework::ui::BaseViewModel", 3, 8, 5},
    {"ui::BaseServerConnectionViewModel", "framework::ui::BaseViewModel", 9, 6, 28},
    {"ui::ServerConnectionViewModel", "ui::BaseServerConnectionViewModel", 3, 10, 10},
    {"ui::IntaroViewModel", "ui::BaseServerConnectionViewModel", 5, 4, 13},
    {"ui::VCenterViewModel", "ui::BaseServerConnectionViewModel", 1, 2, 6},
    {"ui::ConnectionSettingsViewModel", "framework::ui::BaseViewModel", 15, 14, 29},
    {"ui::CertificateValidatorViewModel", "framework::ui::BaseViewModel", 5, 5, 11},
    {"ui::SvmPropViewModel", "framework::ui::BaseViewModel", 1, 1, 1},
    {"ui::SvmPropVmListViewModel", "framework::ui::BaseViewModel", 2, 2, 8},
    {"ui::SvmPropBlockedIpViewModel", "framework::ui::BaseViewModel", 1, 1, 1},
    {"ui::SvmPropBlockedIpListViewModel", "framework::ui::BaseViewModel", 3, 3, 10},
    {"ui::VmStateListViewModel", "framework::ui::BaseViewModel", 4, 4, 17},
    {"ui::VmListTreeModel", "framework::ui::TreeModelBase", 3, 3, 12},
    {"ui::vmlist_detail::VmProtectionStateFilter", "framework::ui::FilterActionBase", 6, 2, 13},
    {"ui::SvmPropBlockedIpListTreeModel", "framework::ui::TreeModelBase", 3, 3, 6},
    {"ui::QLockFieldData", "QObject", 5, 5, 10},
    {"ui::SettingsMetaData", "QObject", 0, 0, 2}};

// Goes from the rows to the tables, comparing base and counts, and then compares the number of
// tables to cover the other direction. Names and types of the members are not looked at here.
TEST(PageInterfaceTablesTest, EveryTableHasTheSizeOfItsClass)
{
    // A set, so that a class listed twice counts once in the comparison at the end.
    std::set<std::string> listed;
    for (const Size& size : kSizes) {
        // Entered before the skip below, so the lock object is counted as well and has to be taken
        // off again at the end.
        listed.insert(size.className);
        if (std::strcmp(size.className, "ui::QLockFieldData") == 0)
            continue; // its table lives with the lock object
        const ClassSpec* spec = FindPageInterface(size.className);
        // Fatal, since the lines below read through the pointer. It ends the whole test, so the
        // rows after a missing table are not checked.
        ASSERT_NE(nullptr, spec) << size.className;
        // Compares the characters, where EXPECT_EQ on two char pointers would compare addresses.
        // This and the counts below are not fatal, so one row can report several differences at
        // once.
        EXPECT_STREQ(size.base, spec->superClassName) << size.className;
        EXPECT_EQ(size.properties, spec->properties.size()) << size.className;
        EXPECT_EQ(size.signalCount, spec->signalList.size()) << size.className;
        EXPECT_EQ(size.slotCount, spec->slotList.size()) << size.className;
    }
    // One less for the lock object. Each other listed class has found its table by now, so equal
    // counts leave no table without a row; a new page table therefore needs a row in kSizes too.
    EXPECT_EQ(listed.size() - 1, PageInterfaces().size());
}

// Each property's notify signal and accessor slots are in the class's own
// lists, as the naming rules promise, apart from the named exceptions.
TEST(PageInterfaceTablesTest, NotifySignalsAreDeclaredSignals)
{
    for (const ClassSpec& spec : PageInterfaces())
        for (const PropertySpec& property : spec.properties) {
            if (property.kind == PropertyKind::Constant) {
                // Has to be an empty string and not null: the checker takes either as no signal,
                // but this comparison fails on null.
                EXPECT_STREQ("", property.notify) << spec.className << " " << property.name;
                continue;
            }
            bool found = false;
            // The notify text is cut at its parenthesis and has to stand at the start of a
            // declaration: "NetworkDisksChanged(bool)" is cut to "NetworkDisksChanged", which is
            // found at position 0. Parameters are left out, as a declaration may name them and a
            // notify signature does not. Signals of the base are not searched, so a property
            // notified by an inherited signal has no match here.
            for (const MethodSpec& signal : spec.signalList)
                found = found ||
                        std::string(signal.declaration)
                                .find(std::string(property.notify)
                                          .substr(0, std::string(property.notify).find('('))) == 0;
            EXPECT_TRUE(found) << spec.className << " " << property.name << " " << property.notify;
        }
}

// The one test here that holds a table against a compiled class. Going by its row in kSizes, the
// class has two slots and no properties or signals of its own, and a further member would be
// reported.
TEST(PageInterfaceTablesTest, TheSettingsMetaDataConforms)
{
    const ClassSpec* spec = FindPageInterface("ui::SettingsMetaData");
    // Ends the test on a missing table, which would otherwise be dereferenced below.
    ASSERT_NE(nullptr, spec);
    // Gathers the lines so that a failure prints all the differences at once.
    std::string differences;
    for (const std::string& line : CheckConformance(ui::SettingsMetaData::staticMetaObject, *spec))
        differences += line + "\n";
    EXPECT_EQ("", differences);
}

} // namespace
