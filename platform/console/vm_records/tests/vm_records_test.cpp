/*
 * Checks the generated record table from two sides. With anomalies on, two runs of one shape must
 * give equal tables, and the counters and the expected list need only fall in plausible ranges.
 * With anomalies off and a fixed number of records per machine, the counts must be exact.
 */
#include <console/srv_views.h>
#include <console/vm_records.h>

#include <gtest/gtest.h>

#include <set>

namespace {

using console_vm_records::Generate;
using console_vm_records::RecordShape;
using VDSTD::CAutoPtr;

TEST(VmRecords, SameSeedSameTableAndAnExpectedItemPerListedMachine)
{
    RecordShape shape;
    shape.vms = 2000;
    shape.now = 1700000000;
    const auto first = Generate(shape);
    const auto again = Generate(shape);
    // ASSERT, not EXPECT: the loop indexes both tables by the first one's size.
    ASSERT_EQ(first.records.size(), again.records.size());
    for (size_t i = 0; i < first.records.size(); ++i)
        ASSERT_EQ(first.records[i]->Compare(again.records[i].get()), 0) << i;

    // 1 to 3 records per machine, a few more from elsewhere.
    EXPECT_GT(first.records.size(), 2 * 2000u * 9 / 10);
    // The bounds work out to 3600 and 4400, both exclusive: 2000 machines at 2 records on average,
    // 10 percent either way.
    EXPECT_LT(first.records.size(), 2 * 2000u * 11 / 10);
    EXPECT_GT(first.unconvertible, 0u);
    EXPECT_GT(first.otherCluster, 0u);
    EXPECT_GT(first.outdated, 0u);
    std::set<std::u16string> ids;
    for (const auto& vm : first.expected)
        ids.insert(vm.vmId);
    // The set drops duplicates, so equal sizes mean that no vmId is listed twice.
    EXPECT_EQ(ids.size(), first.expected.size());
    EXPECT_GT(first.expected.size(), 1950u);
    EXPECT_TRUE(std::is_sorted(first.expected.begin(), first.expected.end(),
                               [](const auto& a, const auto& b) { return a.vmId < b.vmId; }));
}

TEST(VmRecords, WithoutAnomaliesEveryMachineHasItsRecordsAndNothingElse)
{
    RecordShape shape;
    shape.vms = 500;
    // Equal limits fix the count, so 500 machines give exactly 1000 records below.
    shape.minRecords = shape.maxRecords = 2;
    shape.anomalies = false;
    const auto generated = Generate(shape);
    EXPECT_EQ(generated.records.size(), 1000u);
    EXPECT_EQ(generated.expected.size(), 500u);
    EXPECT_EQ(generated.unconvertible + generated.otherCluster + generated.outdated, 0u);
    for (const auto& record : generated.records)
        EXPECT_EQ(record->GetCount(), 18u);

    CAutoPtr<VDPAR::Params> nodes = console_vm_records::ClusterNodes(3);
    CAutoPtr<VDPAR::Value> array(nodes->GetValue(VDSRV::kIteratorArray));
    EXPECT_EQ(array->GetSize(), 3u);
}

} // namespace
