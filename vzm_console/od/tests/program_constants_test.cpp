// The tables the plug-in's units share: the lockable policy fields, the
// certificate fault names and the task type names.
#include <detail/certificate_storage_helper.h>
#include <od/detail/policy_field_ids.h>
#include <od/plugin_state.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A field's id is its row number: FieldsDescription has to return row 9 for "nmrSettings" and row
// 14 for "netUrlFilterSettings.wmufAdwareEnabled". Inserting or moving a row therefore renumbers
// the rows behind it.
TEST(ProgramConstantsTest, PolicyFieldTableMapsEachPathToItsRow)
{
    // An assertion rather than an expectation, because the checks below index up to row 22, which
    // exists only if the table has 23 rows.
    ASSERT_EQ(23u, kPolicyFieldIdsCount);
    EXPECT_EQ(std::u16string(u"protectionPolicy.isOasEnabled"), PolicyFieldIds[0].path);
    EXPECT_EQ(std::u16string(u"nmrSettings"), PolicyFieldIds[9].path);
    EXPECT_EQ(std::u16string(u"netUrlFilterSettings.wmufAdwareEnabled"), PolicyFieldIds[14].path);
    EXPECT_EQ(std::u16string(u"netFilterSettings.excludeSettings"), PolicyFieldIds[22].path);
    const framework::FieldsDescription description(PolicyFieldIds, kPolicyFieldIdsCount);
    std::set<std::u16string> paths;
    for (size_t row = 0; row < kPolicyFieldIdsCount; ++row) {
        EXPECT_EQ(static_cast<framework::FieldId>(row),
                  description.Id(framework::FieldPath(PolicyFieldIds[row].path)))
            << row;
        // The set drops repeats, so one path used twice would leave 22 entries against 23 rows.
        paths.insert(PolicyFieldIds[row].path);
    }
    EXPECT_EQ(kPolicyFieldIdsCount, paths.size()) << "paths are unique";
}

// Two tables split one number range: chain status codes end at 22 and SSL policy codes start at
// 23, so a code's value tells which table names it.
TEST(ProgramConstantsTest, CertificateFaultNamesCoverOneToTwentyFourOnce)
{
    std::set<int> codes;
    std::set<std::u16string> names;
    for (const auto& entry : services::detail::ChainStatusNames) {
        codes.insert(static_cast<int>(entry.value));
        names.insert(entry.name);
        EXPECT_LE(static_cast<int>(entry.value), 22);
    }
    for (const auto& entry : services::detail::SslPolicyErrorNames) {
        codes.insert(static_cast<int>(entry.value));
        names.insert(entry.name);
        EXPECT_GE(static_cast<int>(entry.value), 23);
    }
    // With 24 distinct integers, a smallest of 1 and a largest of 24 leave no room for a gap.
    ASSERT_EQ(24u, codes.size());
    EXPECT_EQ(1, *codes.begin());
    EXPECT_EQ(24, *codes.rbegin());
    EXPECT_EQ(24u, names.size());
    EXPECT_EQ(std::u16string(u"NotTimeValid"), services::detail::ChainStatusNames[0].name);
    EXPECT_EQ(std::u16string(u"RemoteCertificateNameMismatch"),
              services::detail::SslPolicyErrorNames[1].name);
}

TEST(ProgramConstantsTest, TaskTypeNamesAreDistinct)
{
    // Equal names collapse in the set, so two constants sharing a text would give a size of 4
    // instead of 5.
    const std::set<std::u16string> names = {
        constants::kVmAllScannerTaskType, constants::kVmListScannerTaskType,
        constants::kUpdaterTaskType, constants::kRollbackTaskType, constants::kAutopatchTaskType};
    EXPECT_EQ(5u, names.size());
    EXPECT_EQ(std::u16string(u"VmListScannerTaskType"), constants::kVmListScannerTaskType);
}

} // namespace
