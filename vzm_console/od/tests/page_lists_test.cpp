/*
 * Checks which pages a configurator offers, and how they are grouped, by running a table of
 * expected results against it. A case sets the fixture's shared conditions, opens a configurator
 * and passes it the interfaces; the page list is built at that last step, so the conditions must
 * be set before it. The test then reads help ids, titles and subtitles by page index, creates the
 * pages to see which windows they ask for, and converts the grouping answer into plain structures
 * for comparison. Smaller tests cover the traces, the grouping dump, repeated interfaces and null
 * interfaces.
 */
#include "od_test_support.h"

#include <od/configurator.h>

#include <console/vderr.h>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// Plain form of one entry of the grouping answer. The indexes are positions in the configurator's
// page list, so adding or removing a page shifts the numbers of the pages after it. An empty name
// is a valid value, used for groups without a heading.
struct Group
{
    std::string name;
    std::vector<int32_t> indexes;
    bool operator==(const Group& other) const
    {
        return name == other.name && indexes == other.indexes;
    }
};
// Lets gtest print a readable group when a comparison fails, for example
// {"policy:FileProtectionSettingsGroup": 0 1 2}. It stands in the namespace of Group so that
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const Group& group)
{
    out << "{\"" << group.name << "\":";
    for (int32_t i : group.indexes)
        out << " " << i;
    return out << "}";
}

// The grouping answer, or nothing when it is null.
std::optional<std::vector<Group>> ReadGrouping(const CAutoPtr<Params>& root)
{
    // A null answer stays distinct from an answer with zero groups: the first gives nullopt, the
    // second an empty vector, and the two do not compare equal.
    if (!root)
        return std::nullopt;
    std::vector<Group> groups;
    CAutoPtr<Value> array(root->GetValue(u"groups"));
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        CAutoPtr<Value> entryValue(array->GetAt(i));
        CAutoPtr<Params> entry(entryValue->GetParams());
        Group group;
        CAutoPtr<Value> name(entry->GetValue(u"name"));
        group.name = VDSTD::W2A(name->GetString());
        // The two bold flags must be false and expanded must be true in the groups read. These are
        // checked here and not stored, so Group carries only what differs between cases.
        for (const char16_t* flag : {u"bold", u"bold_pages"}) {
            CAutoPtr<Value> value(entry->GetValue(flag));
            EXPECT_FALSE(value->GetBool());
        }
        CAutoPtr<Value> expanded(entry->GetValue(u"expanded"));
        EXPECT_TRUE(expanded->GetBool());
        CAutoPtr<Value> indexes(entry->GetValue(u"indexes"));
        for (uint32_t k = 0; k < indexes->GetSize(); ++k) {
            // The order of the indexes is kept as answered. Since Group compares the vectors
            // directly, {1, 0} would not match an expected {0, 1}.
            CAutoPtr<Value> index(indexes->GetAt(k));
            group.indexes.push_back(index->GetInt());
        }
        groups.push_back(group);
    }
    return groups;
}

// The title and subtitle ids of each window, whichever list shows it.
const std::map<std::string, std::pair<std::string, std::string>> kTexts = {
    {"vCenterLoginTenant",
     {"vCenterLoginTenantWizardWindowTitle", "vCenterLoginTenantWindowSubTitle"}},
    {"MainProfileSummaryWizard",
     {"mainProfileSummaryWizardWindowTitle", "mainProfileSummaryWindowSubTitle"}},
    {"TenantNMRAgreementWizard", {"NMRWizardWindowTitle", "NMRWizardWindowSubTitle"}},
    {"vCenterLogin", {"vCenterLoginWizardWindowTitle", "vCenterLoginWindowSubTitle"}},
    {"SnmpSettingsWizard", {"SnmpSettingsWizardWindowTitle", "SnmpSettingsWizardWindowSubTitle"}},
    {"NMRAgreementWizard", {"NMRWizardWindowTitle", "NMRWizardWindowSubTitle"}},
    {"MainProfileSummary", {"mainProfileSummaryWindowTitle", "mainProfileSummaryWindowSubTitle"}},
    {"ProfileList", {"ProfileListWindowTitle", "ProfileListWindowSubTitle"}},
    {"NodesTree", {"PolicyWindowTitle", "PolicyWindowSubTitle"}},
    {"TenantNMRAgreementSettings", {"NMRSettingsWindowTitle", "NMRSettingsWindowSubTitle"}},
    {"NetworkIpsIdsGeneralSettings",
     {"NetworkAttackBlockerGeneralSettingsWindowTitle",
      "NetworkAttackBlockerGeneralSettingsWindowSubTitle"}},
    {"UrlFilteringSettings",
     {"UrlFilteringSettingsWindowTitle", "UrlFilteringSettingsWindowSubTitle"}},
    {"PolicyOtherSettings", {"PolicyOtherWindowTitle", "PolicyOtherWindowSubTitle"}},
    {"NetworkExcludeListSettings",
     {"NetworkFilterExcludeSettingsWindowTitle", "NetworkFilterExcludeSettingsWindowSubTitle"}},
    {"NMRAgreementSettings", {"NMRSettingsWindowTitle", "NMRSettingsWindowSubTitle"}},
    {"SnmpSettingsSettings", {"SnmpSettingsWindowTitle", "SnmpSettingsWindowSubTitle"}},
    {"BackupSettings", {"backupSettingsWindowTitle", "backupSettingsWindowSubTitle"}},
    {"SvmProp_VmList",
     {"SvmProp_VmListSettingsWindowTitle", "SvmProp_VmListSettingsWindowSubtitle"}},
    {"SvmProp_BlockedIpList",
     {"SvmProp_BlockedIpListSettingsWindowTitle", "SvmProp_BlockedIpListSettingsWindowSubtitle"}},
    {"VmStateList", {"VmListSettingsWindowTitle", "VmListSettingsWindowSubtitle"}},
    {"TaskSettingsIsReadOnlyWizard",
     {"TaskWizardWindowEmptyTitle", "TaskWizardWindowEmptySubTitle"}},
    {"TenantTaskSettingsIsNotAvailableIfNotVirtualServer",
     {"TaskWizardWindowEmptyTitle", "TaskWizardWindowEmptySubTitle"}},
    {"OdsNodesTreeWizard", {"ActionZoneWizardWindowTitle", "ActionZoneWindowSubTitle"}},
    {"OdsCheckAndPerformanceWizard",
     {"CheckAndPerformanceWizardWindowTitle", "CheckAndPerformanceWindowSubTitle"}},
    {"OdsExclusionsWizard", {"ExclusionsWizardWindowTitle", "ExclusionsWindowSubTitle"}},
    {"OdsNodesTree", {"ActionZoneWindowTitle", "ActionZoneWindowSubTitle"}},
    {"OdsCheckAndPerformance",
     {"CheckAndPerformanceWindowTitle", "CheckAndPerformanceWindowSubTitle"}},
    {"OdsExclusions", {"ExclusionsWindowTitle", "ExclusionsWindowSubTitle"}},
};

// One expected page. Its place in the vector is the page index used for the calls to the
// configurator.
struct Page
{
    std::string windowId;
    // The notice pages are expected with 0 here, while the other pages have an id of their own.
    long helpId;
};

// One row of the table: the arguments of Open, the four conditions and everything expected from
// them. Rows are filled by position, so a new field has to be added to every row at the same place
// or have a default at the end.
struct Case
{
    int type;
    // Null for the rows that are not about a task.
    const char16_t* task;
    int pageType;
    // Conditions: tenant, virtual server, FSTEC, RBAC read-only.
    bool t, v, f, r;
    std::vector<Page> pages;
    // Nullopt means that GetGrouping must return null, which is a different expectation from an
    // empty vector.
    std::optional<std::vector<Group>> groups;
    // Prefix of the text ids: scope "ods" and the title id "ExclusionsWindowTitle" give
    // "ods:ExclusionsWindowTitle".
    const char* scope;
};

// Ten pages, and the groups of the matching case refer to them by position: 0 to 2 file
// protection, 3 to 6 network protection, 7 and 8, then 9.
const std::vector<Page> kFullPolicy = {{"MainProfileSummary", 59785},
                                       {"ProfileList", 58394},
                                       {"NodesTree", 57951},
                                       {"NetworkIpsIdsGeneralSettings", 58043},
                                       {"UrlFilteringSettings", 58456},
                                       {"PolicyOtherSettings", 81552},
                                       {"NetworkExcludeListSettings", 58442},
                                       {"NMRAgreementSettings", 59834},
                                       {"SnmpSettingsSettings", 57789},
                                       {"BackupSettings", 61976}};
// The full list without its positions 3 to 6. The later pages move up by four:
// NMRAgreementSettings goes from 7 to 3 and BackupSettings from 9 to 5, which is why the groups of
// this case end with {3, 4} and {5}.
const std::vector<Page> kFstecPolicy = {
    {"MainProfileSummary", 59785},   {"ProfileList", 58394},          {"NodesTree", 57951},
    {"NMRAgreementSettings", 59834}, {"SnmpSettingsSettings", 57789}, {"BackupSettings", 61976}};
// For the edition without tenants. The tenant row on a virtual server spells out its own list,
// because the login window differs and OdsNodesTreeWizard has another help id there.
const std::vector<Page> kStandardScanWizard = {{"vCenterLogin", 58454},
                                               {"OdsNodesTreeWizard", 59054},
                                               {"OdsCheckAndPerformanceWizard", 59839},
                                               {"OdsExclusionsWizard", 58457}};
// The only page a task wizard offers when the read-only condition is on.
const std::vector<Page> kReadOnly = {{"TaskSettingsIsReadOnlyWizard", 0}};
// The only page of the two scan wizards in the tenant edition without a virtual server. The
// property sheets of the same tasks have no pages at all under that condition.
const std::vector<Page> kTenantNotice = {{"TenantTaskSettingsIsNotAvailableIfNotVirtualServer", 0}};
// The standard scan wizard less its first two pages, the login and the choice of nodes, since
// scanning all machines has nothing to pick.
const std::vector<Page> kScanAllWizard = {{"OdsCheckAndPerformanceWizard", 59839},
                                          {"OdsExclusionsWizard", 58457}};
// The sheet counterparts of the two wizard pages. The window ids and help ids differ, so the
// wizard list cannot be reused for them.
const std::vector<Page> kScanAllSheet = {{"OdsCheckAndPerformance", 59843},
                                         {"OdsExclusions", 59844}};

constexpr const char16_t* kList = u"VmListScannerTaskType";
constexpr const char16_t* kAll = u"VmAllScannerTaskType";
constexpr const char16_t* kUpdater = u"UpdaterTaskType";
constexpr const char16_t* kRollback = u"RollbackTaskType";
constexpr const char16_t* kAutopatch = u"AutopatchTaskType";
const std::nullopt_t kNone = std::nullopt;

// Fields in order: type, task, page type, tenant, virtual server, FSTEC, read-only, pages, groups,
// scope. The lists copied into the rows must be defined above, because namespace-scope objects of
// a file are initialised in order of definition. Two choices are easy to miss: read-only wins over
// the tenant pages in a scan wizard, as the first target list row shows, yet a scan sheet keeps
// its three pages under it. The full policy also expects an empty group with no indexes between
// the file and network groups.
const Case kCases[] = {
    // Group policy.
    {0,
     nullptr,
     1,
     true,
     true,
     false,
     false,
     {{"vCenterLoginTenant", 65713},
      {"MainProfileSummaryWizard", 58434},
      {"TenantNMRAgreementWizard", 186239}},
     kNone,
     "policy"},
    {0,
     nullptr,
     1,
     true,
     false,
     false,
     false,
     {{"MainProfileSummaryWizard", 58434}, {"TenantNMRAgreementWizard", 186239}},
     kNone,
     "policy"},
    {0,
     nullptr,
     1,
     false,
     false,
     false,
     true,
     {{"vCenterLogin", 145557},
      {"MainProfileSummaryWizard", 58434},
      {"SnmpSettingsWizard", 57785},
      {"NMRAgreementWizard", 58435}},
     kNone,
     "policy"},
    {0,
     nullptr,
     0,
     true,
     true,
     false,
     false,
     {{"MainProfileSummary", 59785},
      {"ProfileList", 58394},
      {"NodesTree", 179543},
      {"TenantNMRAgreementSettings", 77351}},
     std::vector<Group>{{"policy:FileProtectionSettingsGroup", {0, 1, 2}}, {"", {3}}},
     "policy"},
    {0,
     nullptr,
     0,
     true,
     false,
     false,
     false,
     {{"MainProfileSummary", 59785}, {"ProfileList", 58394}, {"TenantNMRAgreementSettings", 77351}},
     std::vector<Group>{{"policy:FileProtectionSettingsGroup", {0, 1}}, {"", {2}}},
     "policy"},
    {0, nullptr, 0, false, false, false, false, kFullPolicy,
     std::vector<Group>{{"policy:FileProtectionSettingsGroup", {0, 1, 2}},
                        {"", {}},
                        {"policy:NetworkProtectionSettingsGroup", {3, 4, 5, 6}},
                        {"", {7, 8}},
                        {"", {9}}},
     "policy"},
    {0, nullptr, 0, false, false, true, false, kFstecPolicy,
     std::vector<Group>{{"policy:FileProtectionSettingsGroup", {0, 1, 2}}, {"", {3, 4}}, {"", {5}}},
     "policy"},
    // Local policy and cluster: their group whatever the page type; none in
    // the tenant edition.
    {1,
     nullptr,
     0,
     false,
     false,
     false,
     false,
     {{"SvmProp_VmList", 159781}, {"SvmProp_BlockedIpList", 77350}},
     std::vector<Group>{{"", {0, 1}}},
     "policy"},
    {1,
     nullptr,
     1,
     false,
     false,
     false,
     false,
     {{"SvmProp_VmList", 159781}, {"SvmProp_BlockedIpList", 77350}},
     std::vector<Group>{{"", {0, 1}}},
     "policy"},
    {1, nullptr, 0, true, true, false, false, {}, kNone, "policy"},
    {12,
     nullptr,
     1,
     false,
     false,
     false,
     false,
     {{"VmStateList", 58455}},
     std::vector<Group>{{"", {0}}},
     "policy"},
    {12, nullptr, 0, true, true, false, false, {}, kNone, "policy"},
    // Scan of a target list.
    {2, kList, 1, true, true, false, true, kReadOnly, kNone, "ods"},
    {2,
     kList,
     1,
     true,
     true,
     false,
     false,
     {{"vCenterLoginTenant", 65713},
      {"OdsNodesTreeWizard", 65917},
      {"OdsCheckAndPerformanceWizard", 59839},
      {"OdsExclusionsWizard", 58457}},
     kNone,
     "ods"},
    {2, kList, 1, true, false, false, false, kTenantNotice, kNone, "ods"},
    {2, kList, 1, false, false, false, false, kStandardScanWizard, kNone, "ods"},
    {2,
     kList,
     0,
     true,
     true,
     false,
     false,
     {{"OdsNodesTree", 159699}, {"OdsCheckAndPerformance", 59843}, {"OdsExclusions", 59844}},
     std::vector<Group>{{"", {0, 1, 2}}},
     "ods"},
    {2, kList, 0, true, false, false, false, {}, kNone, "ods"},
    {2,
     kList,
     0,
     false,
     false,
     false,
     true,
     {{"OdsNodesTree", 59841}, {"OdsCheckAndPerformance", 59843}, {"OdsExclusions", 59844}},
     std::vector<Group>{{"", {0, 1, 2}}},
     "ods"},
    // Scan of all machines.
    {2, kAll, 1, false, false, false, true, kReadOnly, kNone, "ods"},
    {2, kAll, 1, true, true, false, false, kScanAllWizard, kNone, "ods"},
    {2, kAll, 1, true, false, false, false, kTenantNotice, kNone, "ods"},
    {2, kAll, 1, false, false, false, false, kScanAllWizard, kNone, "ods"},
    {2, kAll, 0, false, false, false, false, kScanAllSheet, std::vector<Group>{{"", {0, 1}}},
     "ods"},
    {2, kAll, 0, true, false, false, false, {}, kNone, "ods"},
    // Update, rollback, auto-patch: only the read-only notice of a wizard.
    {2, kUpdater, 1, false, false, false, true, kReadOnly, kNone, "updater"},
    {2, kUpdater, 1, false, false, false, false, {}, kNone, "updater"},
    {2, kUpdater, 0, false, false, false, true, {}, kNone, "updater"},
    {2, kRollback, 1, false, false, false, true, kReadOnly, kNone, "updater"},
    {2, kAutopatch, 1, false, false, false, true, kReadOnly, kNone, "installautopatch"},
    {2, kAutopatch, 0, false, false, false, false, {}, kNone, "installautopatch"},
};

class PageLists : public odtest::OdFixture
{
protected:
    // Returns a configurator that has no interfaces yet, so its page list is still empty. The test
    // has to call SetInterfaces itself, after setting the conditions. Type and page type are plain
    // numbers here so that the table can hold them, and are cast to the enums of the interface.
    CAutoPtr<VDPlugin::IVDConfigurator> Open(int type, int pageType, const char16_t* task)
    {
        return od::detail::CreateConfigurator(
            VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(type),
            VDPlugin::IVDConfigurator::tagPAGE_TYPES(pageType), task, environment);
    }
};

TEST_F(PageLists, EveryControllerUnderEveryCondition)
{
    conditions->vista = false; // wizard subtitles from the controller
    for (const Case& c : kCases) {
        // Names the failing row by its inputs, for example "type 2 task UpdaterTaskType pageType 1
        // T0 V0 F0 R1". A null task is printed as an empty text instead of being passed to W2A.
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << " task " << (c.task ? VDSTD::W2A(c.task) : "")
                     << " pageType " << c.pageType << " T" << c.t << " V" << c.v << " F" << c.f
                     << " R" << c.r);
        // The four conditions are assigned in every round, because the object is shared by the
        // whole loop and a value left from the previous case would change the next list.
        conditions->tenant = c.t;
        conditions->virtualServer = c.v;
        conditions->fstec = c.f;
        conditions->rbacReadOnly = c.r;
        CAutoPtr<VDPlugin::IVDConfigurator> configurator = Open(c.type, c.pageType, c.task);
        ASSERT_TRUE(configurator);
        EXPECT_EQ(configurator->GetPagesCount(), 0) << "no pages before the interfaces";
        configurator->SetInterfaces(table.get());

        // Fatal on purpose: the loop below indexes by the expected pages, so a different count
        // would make its later messages meaningless.
        ASSERT_EQ(configurator->GetPagesCount(), static_cast<long>(c.pages.size()));
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const long index = static_cast<long>(i);
            const char16_t* helpFile = nullptr;
            // Starts at -1, which no row expects, so an id that was left unwritten shows up as a
            // mismatch even for the pages with help id 0.
            long helpId = -1;
            ASSERT_TRUE(configurator->GetPageHelp(index, &helpFile, &helpId));
            EXPECT_EQ(helpId, c.pages[i].helpId) << c.pages[i].windowId;
            EXPECT_EQ(std::u16string(helpFile), u"/plugin/help/en/help.chm");

            // The at call throws for an unknown window, so a window id new to the table needs an
            // entry in kTexts too.
            const auto texts = kTexts.at(c.pages[i].windowId);
            EXPECT_EQ(VDSTD::W2A(configurator->GetPageTitle(index)),
                      std::string(c.scope) + ":" + texts.first);
            EXPECT_EQ(VDSTD::W2A(configurator->GetPageSubTitle(index)),
                      std::string(c.scope) + ":" + texts.second);

            CAutoPtr<VDPlugin::IVDConfiguratorPage> page = configurator->CreatePage(nullptr, index);
            // Guards the back call on the next line, which is undefined for an empty vector. The
            // last recorded id belongs to the page just created.
            ASSERT_FALSE(views->windowIds.empty());
            EXPECT_EQ(views->windowIds.back(), c.pages[i].windowId);
        }
        // Probes the first index past the end, which is 0 when the case has no pages. The call
        // must return false and leave the output pointer as it was; the pointers themselves are
        // compared, so even an equal text at another address would fail. A null help id pointer
        // must be accepted as well.
        const char16_t* untouched = u"untouched";
        const char16_t* helpFile = untouched;
        EXPECT_FALSE(
            configurator->GetPageHelp(static_cast<long>(c.pages.size()), &helpFile, nullptr));
        EXPECT_EQ(helpFile, untouched);
        // Out of range, the title must be an empty string and not null, as a null pointer cannot
        // be turned into a u16string.
        EXPECT_EQ(std::u16string(configurator->GetPageTitle(static_cast<long>(c.pages.size()))),
                  u"");

        void* grouping = nullptr;
        // The configurator interface is cast across to the base that offers QueryInterface, and
        // the grouping part is then asked for by name. It comes back as void*, so the static_cast
        // below is right only for exactly the interface named in the call.
        VDSTD::VDBaseQI* base = dynamic_cast<VDSTD::VDBaseQI*>(configurator.get());
        ASSERT_TRUE(base);
        ASSERT_TRUE(base->QueryInterface("VDPlugin::IPropGrouping", &grouping));
        CAutoPtr<VDPlugin::IPropGrouping> groupingPart(
            static_cast<VDPlugin::IPropGrouping*>(grouping));
        // Both sides are optionals, so a row with kNone passes only on a null answer, and the
        // other rows need the same groups in the same order.
        EXPECT_EQ(ReadGrouping(groupingPart->GetGrouping(0, 0)), c.groups);
    }
}

// Complements the table: it looks at the trace lines that explain a shortened list, not at the
// list itself.
TEST_F(PageLists, TheTracesOfTheConditions)
{
    conditions->fstec = true;
    // The configurator is a temporary that is gone at the end of this statement. The trace can
    // still be checked because it is recorded in the fixture's host.
    Open(0, 0, nullptr)->SetInterfaces(table.get());
    EXPECT_TRUE(host.Traced("OD: GroupPolicyPagesController: no network protection settings "
                            "provided for FSTEC configuration"));
    // FSTEC stays on from the step above. The virtual server condition is not set in this test,
    // and both tenant traces below need it to be off.
    conditions->tenant = true;
    Open(2, 1, kAll)->SetInterfaces(table.get());
    EXPECT_TRUE(host.Traced("OD: OdsScanAllTaskPagesController: show fake window in wizard for "
                            "tenant plugin if this is not Wdx VirtualServer"));
    // The same tenant condition with page type 0: the sheet has no substitute window as the wizard
    // above does, so the expected trace speaks of no settings.
    Open(2, 0, kList)->SetInterfaces(table.get());
    EXPECT_TRUE(host.Traced("OD: OdsTaskPagesController: no settings provided for tenant plugin "
                            "if this is not Wdx VirtualServer"));
}

// Type 12 is used because its list is a single page with a single group, which is enough for one
// dump.
TEST_F(PageLists, GroupingDumpIsTracedAtTheDumpLevelOnly)
{
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Open(12, 0, nullptr);
    configurator->SetInterfaces(table.get());
    void* grouping = nullptr;
    ASSERT_TRUE(dynamic_cast<VDSTD::VDBaseQI*>(configurator.get())
                    ->QueryInterface("VDPlugin::IPropGrouping", &grouping));
    CAutoPtr<VDPlugin::IPropGrouping> part(static_cast<VDPlugin::IPropGrouping*>(grouping));
    // Called for its side effect only: asking for the grouping is what writes the dump.
    part->GetGrouping(0, 0);
    const auto dumps = host.Find("OD: Configurator: Grouping params:\n");
    // Exactly one entry is required, both to show that one request traces once and to make the
    // access to element 0 below valid.
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0].level, 1000u);
    EXPECT_NE(dumps[0].text.find("indexes"), std::string::npos);
}

// A repeated SetInterfaces rebuilds the list instead of appending to it.
TEST_F(PageLists, RepeatedInterfacesRebuildTheList)
{
    // This sheet has two pages, so a list that was appended to would count four after the second
    // call.
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Open(2, 0, kAll);
    configurator->SetInterfaces(table.get());
    configurator->SetInterfaces(table.get());
    EXPECT_EQ(configurator->GetPagesCount(), 2);
}

// Without interfaces the list is still built: no Intaro service means no
// virtual server, no metadata means not read-only.
TEST_F(PageLists, NullInterfacesBuildTheListWithoutServices)
{
    // The three conditions are switched on to show that two of them have no effect here: without
    // interfaces, the virtual server and read-only values have no service to arrive through, while
    // the tenant condition still counts.
    conditions->tenant = true;
    conditions->virtualServer = true;
    conditions->rbacReadOnly = true;
    CAutoPtr<VDPlugin::IVDConfigurator> scan = Open(2, 1, kList);
    scan->SetInterfaces(nullptr);
    // One page fits the tenant notice in kTenantNotice. Had the virtual server been seen, the
    // tenant wizard would have had four pages.
    ASSERT_EQ(scan->GetPagesCount(), 1);
    // Counting pages must not create any window; in the table test the ids are recorded by
    // CreatePage.
    EXPECT_EQ(views->windowIds.size(), 0u);
    CAutoPtr<VDPlugin::IVDConfigurator> policy = Open(0, 0, nullptr);
    policy->SetInterfaces(nullptr);
    // The three are MainProfileSummary, ProfileList and TenantNMRAgreementSettings, as in the
    // tenant row of the table without a virtual server. With one, the count would be four.
    EXPECT_EQ(policy->GetPagesCount(), 3) << "no NodesTree without a virtual server";
    // A wrapper exists even with null interfaces, but it must not have been initialised. The back
    // call looks at the most recent one.
    EXPECT_EQ(conditions->wrappers.back()->initCalls, 0);
}

} // namespace
