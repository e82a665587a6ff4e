/*
 * Runs MergeVmStateList over raw records built by Rec and reads back, through the marks, which
 * record each part of the merged item came from. The first test is a table in which every case
 * merges records of one machine into one item, then checks the source of the file block, the
 * network block and the identity, the last scan time and the number of trace lines for outdated
 * records. The second test covers several machines: their order, how ids are compared, and that
 * the output list is replaced.
 */
#include <services/vmlist/vm_list_merge.h>

#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace services;
using services::vmlist::MergeVmStateList;

constexpr int64_t kNow = 1000000;
constexpr int32_t kOutdated = 172800;

// A record of machine `id`, `age` seconds old; each record is told apart by
// its `mark`, carried in lastUpdateTime (file) and availabilityStatus
// (network).
VmStateListItem Rec(const char16_t* id, int64_t age, int mark)
{
    VmStateListItem item;
    item.vmId = id;
    // The mark becomes one character, so it has to stay within 0 to 9 to read as a digit: mark 2
    // gives "name 2", and 10 would give "name :".
    item.vmName = u"name " + std::u16string(1, char16_t(u'0' + mark));
    item.vmPath = u"path " + std::u16string(1, char16_t(u'0' + mark));
    item.tenantId = u"tenant " + std::u16string(1, char16_t(u'0' + mark));
    // Odd marks are managed and even ones are not, so records 1 and 2 of a case also differ in
    // this flag.
    item.isManaged = mark % 2 == 1;
    item.modificationTime = kNow - age;
    // Both blocks carry the item's own time, so a record has one age whichever of the three times
    // is looked at.
    item.fileProtection.modificationTime = item.modificationTime;
    item.fileProtection.lastUpdateTime = mark;
    item.networkProtection.modificationTime = item.modificationTime;
    item.networkProtection.availabilityStatus = NetworkAvailabilityStatus::Type(mark);
    return item;
}

int FileMark(const VmStateListItem& item)
{
    return static_cast<int>(item.fileProtection.lastUpdateTime);
}
int NetworkMark(const VmStateListItem& item)
{
    return static_cast<int>(item.networkProtection.availabilityStatus);
}

TEST(VmListMerge, PreferenceRulesAndAges)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<VmStateListItem>()> records;
        // Marks count from 1 in the order of the records, so mark 2 is the second element of what
        // `records` returns.
        int fileFrom;     // the mark of the record the file block comes from
        int networkFrom;  // ... the network block
        int topFrom;      // ... name, path, managed flag and time
        int64_t lastScan; // of the item
    };
    // Read together, the file blocks show a ranking: trust first, then protection, then the later
    // real-time protection time, then a known NSX status, then the newer record, and on a full tie
    // the record met first. The network block is chosen separately, and the identity follows the
    // newest record even when both blocks come from another one.
    const Case cases[] = {
        {"a trusted second record wins both blocks",
         [] {
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.protectionState = ProtectionState::Protected;
             a.networkProtection.protectionStatus = NetworkProtectionStatus::Protected;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.isTrusted = b.networkProtection.isTrusted = true;
             return std::vector<VmStateListItem>{a, b};
         },
         2, 2, 2, 0},
        {"trust covers only its own block",
         [] {
             // The network block of the second record is newer but not trusted, so the protected
             // block of the first one wins there while the file block goes to the second.
             auto a = Rec(u"vm-1", 100, 1);
             a.networkProtection.protectionStatus = NetworkProtectionStatus::Protected;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.isTrusted = true;
             return std::vector<VmStateListItem>{a, b};
         },
         2, 1, 2, 0},
        {"a trusted first record stays against a newer untrusted protected one",
         [] {
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.isTrusted = a.networkProtection.isTrusted = true;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.protectionState = ProtectionState::Protected;
             return std::vector<VmStateListItem>{a, b};
         },
         1, 1, 2, 0},
        {"two trusted records: the newer",
         [] {
             // Only the file blocks are trusted. Protection no longer counts between two trusted
             // blocks, so age 90 beats age 100; the network blocks differ in nothing but age and
             // also go to the second record.
             auto a = Rec(u"vm-1", 100, 1);
             auto b = Rec(u"vm-1", 90, 2);
             a.fileProtection.isTrusted = b.fileProtection.isTrusted = true;
             b.fileProtection.protectionState = ProtectionState::NotProtected;
             a.fileProtection.protectionState = ProtectionState::Protected;
             return std::vector<VmStateListItem>{a, b};
         },
         2, 2, 2, 0},
        {"the protected record wins whatever the times",
         [] {
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.protectionState = ProtectionState::Protected;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.rtpStatusTime = kNow - 5;
             b.fileProtection.nsxProtectableStatus = NsxProtectableStatus::Applied;
             return std::vector<VmStateListItem>{a, b};
         },
         1, 2, 2, 0},
        {"only the older record has a real-time protection time",
         [] {
             // The real-time protection time outranks the NSX status of the newer record, although
             // it is itself 200 seconds old.
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.rtpStatusTime = kNow - 200;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.nsxProtectableStatus = NsxProtectableStatus::Applied;
             return std::vector<VmStateListItem>{a, b};
         },
         1, 2, 2, 0},
        {"of two real-time protection times the later, not the newer record",
         [] {
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.rtpStatusTime = kNow - 10;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.rtpStatusTime = kNow - 20;
             return std::vector<VmStateListItem>{a, b};
         },
         1, 2, 2, 0},
        {"a time of -1 counts like none",
         [] {
             // If -1 counted as a time, the first record would be the only one to have one and
             // would win; the expected mark 2 shows that the newer record decides.
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.rtpStatusTime = -1;
             auto b = Rec(u"vm-1", 90, 2);
             return std::vector<VmStateListItem>{a, b};
         },
         2, 2, 2, 0},
        {"a known NSX status, then the newer record",
         [] {
             // Three records make the two blocks part ways: the first keeps the file block, as it
             // alone has a known NSX status there, while the protected third one takes the network
             // block and, being 80 seconds old, the identity.
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.nsxProtectableStatus = NsxProtectableStatus::NotApplicable;
             a.networkProtection.nsxProtectableStatus = NsxProtectableStatus::NotApplicable;
             auto b = Rec(u"vm-1", 90, 2);
             auto c = Rec(u"vm-1", 80, 3);
             c.networkProtection.protectionStatus = NetworkProtectionStatus::Protected;
             return std::vector<VmStateListItem>{a, b, c};
         },
         1, 3, 3, 0},
        {"equal records: the first one's blocks stay",
         [] {
             auto a = Rec(u"vm-1", 100, 1);
             auto b = Rec(u"vm-1", 100, 2);
             return std::vector<VmStateListItem>{a, b};
         },
         1, 1, 1, 0},
        {"an outdated later record gives only its newer identity",
         [] {
             // Ages 300000 and 200000 both exceed kOutdated. The second record is trusted and has
             // a scan time, yet neither its blocks nor that time reach the item, so lastScan stays
             // 0.
             auto a = Rec(u"vm-1", 300000, 1);
             auto b = Rec(u"vm-1", 200000, 2);
             b.fileProtection.isTrusted = b.networkProtection.isTrusted = true;
             b.fileProtection.lastScanTime = kNow;
             return std::vector<VmStateListItem>{a, b};
         },
         1, 1, 2, 0},
        {"a machine whose only record is outdated",
         [] { return std::vector<VmStateListItem>{Rec(u"vm-1", 300000, 1)}; }, 1, 1, 1, 0},
        {"a later scan time comes from a worse record after the best one",
         [] {
             // The scan time is merged apart from the block that holds it: the block is the
             // protected first record's, but its 500 gives way to 700 from the second.
             auto a = Rec(u"vm-1", 100, 1);
             a.fileProtection.protectionState = ProtectionState::Protected;
             a.fileProtection.lastScanTime = 500;
             auto b = Rec(u"vm-1", 90, 2);
             b.fileProtection.lastScanTime = 700;
             return std::vector<VmStateListItem>{a, b};
         },
         1, 2, 2, 700},
    };
    for (const Case& c : cases) {
        // A new tracer for each case keeps the count of trace lines below to the records of that
        // case.
        testsupport::RecordingTracer tracer;
        const std::vector<VmStateListItem> records = c.records();
        VmStateList raw;
        for (const VmStateListItem& record : records)
            raw.push_back(record);
        VmStateList merged;
        merged.push_back(Rec(u"stale", 0, 9)); // replaced whole
        MergeVmStateList(raw, kNow, kOutdated, &tracer, merged);
        ASSERT_EQ(merged.size(), 1u) << c.name;
        const VmStateListItem& item = merged[0];
        EXPECT_EQ(FileMark(item), c.fileFrom) << c.name;
        EXPECT_EQ(NetworkMark(item), c.networkFrom) << c.name;
        // Serves only as the expected name, path and managed flag, which depend on the mark alone;
        // the age of 0 is not compared, since the time is checked against the source record.
        const VmStateListItem top = Rec(u"vm-1", 0, c.topFrom);
        EXPECT_EQ(item.vmName, top.vmName) << c.name;
        EXPECT_EQ(item.vmPath, top.vmPath) << c.name;
        EXPECT_EQ(item.isManaged, top.isManaged) << c.name;
        EXPECT_EQ(item.modificationTime, records[size_t(c.topFrom - 1)].modificationTime) << c.name;
        // The tenant always comes from the machine's first record.
        EXPECT_EQ(item.tenantId, u"tenant 1") << c.name;
        EXPECT_EQ(item.fileProtection.lastScanTime, c.lastScan) << c.name;

        // The expected number of trace lines is worked out from the input with a strict
        // comparison, so a record exactly kOutdated seconds old would not count.
        size_t outdated = 0;
        for (const VmStateListItem& record : records)
            outdated += kNow - record.modificationTime > kOutdated ? 1 : 0;
        size_t traced = 0;
        for (const testsupport::TracedLine& line : tracer.Lines())
            traced += line.level == 300 &&
                      line.text.find("ProcessVmStateList: data is outdated for: path") !=
                          std::string::npos;
        EXPECT_EQ(traced, outdated) << c.name;
    }
}

TEST(VmListMerge, MachinesStayApartInTheServersOrder)
{
    VmStateList raw;
    // Each id's records stand next to each other, and the ages run from 99 down to 95 seconds, so
    // the higher mark is the newer record.
    for (const auto& [id, mark] : std::vector<std::pair<const char16_t*, int>>{
             {u"vm-1", 1}, {u"vm-1", 2}, {u"vm-10", 3}, {u"vm-2", 4}, {u"vm-2", 5}})
        raw.push_back(Rec(id, 100 - mark, mark));
    VmStateList merged;
    // Runs without a tracer; none of these records is old enough to be traced as outdated.
    MergeVmStateList(raw, kNow, kOutdated, nullptr, merged);
    ASSERT_EQ(merged.size(), 3u);
    // "vm-10" stays between "vm-1" and "vm-2" as it came in, and is not taken for "vm-1", whose id
    // it begins with.
    EXPECT_EQ(merged[0].vmId, u"vm-1");
    EXPECT_EQ(merged[1].vmId, u"vm-10");
    EXPECT_EQ(merged[2].vmId, u"vm-2");
    EXPECT_EQ(FileMark(merged[2]), 5);
    // Ids compare by their UTF-16 units: a case difference is another machine.
    raw.clear();
    raw.push_back(Rec(u"VM-1", 10, 1));
    raw.push_back(Rec(u"vm-1", 5, 2));
    // `merged` still holds the three items from above, so a size of 2 also shows that they are
    // dropped.
    MergeVmStateList(raw, kNow, kOutdated, nullptr, merged);
    EXPECT_EQ(merged.size(), 2u);
    MergeVmStateList(VmStateList(), kNow, kOutdated, nullptr, merged);
    EXPECT_EQ(merged.size(), 0u);
}

} // namespace
