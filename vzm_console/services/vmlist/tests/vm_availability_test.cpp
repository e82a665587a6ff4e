/*
 * Pins down how pairs of power, protection and network values turn into an availability, by
 * comparing results with literal tables. One double loop walks all 16 pairs, the first argument
 * choosing the row and the second the column. A separate test checks that the VM list's own names
 * refer to these same functions, so the tables hold for both. A deliberate change of a rule needs
 * its cell changed here too.
 */
#include "services/vmlist/vm_availability.h"

#include <gtest/gtest.h>

namespace {

// Rows: the first value 0, 1, 2 and 3 ("other"); columns: the second value
// 0, 1, 2 and 3.
constexpr uint32_t kPowerTable[4][4] = {{0, 0, 2, 0}, {0, 0, 0, 0}, {1, 1, 2, 1}, {0, 0, 0, 0}};
// For example, second value 2 gives 0, 2 or 3 for first values 0, 1 and 2, while second value 1
// gives 1 for all three.
constexpr uint32_t kNetworkTable[4][4] = {{0, 1, 0, 0}, {0, 1, 2, 0}, {0, 1, 3, 0}, {0, 0, 0, 0}};

TEST(VmAvailabilityTest, FullTables)
{
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t column = 0; column < 4; ++column) {
            // Adds the pair to a failure message, since the line number is the same for all 16.
            SCOPED_TRACE(testing::Message() << row << "," << column);
            const auto power = static_cast<ProtectionPowerStateType::Type>(row);
            EXPECT_EQ(kPowerTable[row][column],
                      services::AvailabilityFromPowerAndProtection(
                          power, static_cast<ProtectionStateType::Type>(column)));
            // Uses the power table again: both functions must give the same number for the same
            // pair.
            EXPECT_EQ(kPowerTable[row][column],
                      services::AvailabilityFromPowerAndNetworkStatus(
                          power, static_cast<NetworkProtectionStatus::Type>(column)));
            EXPECT_EQ(kNetworkTable[row][column],
                      services::NetworkAvailabilityFromModeAndStatus(
                          static_cast<NetworkProtectionMode::Type>(row),
                          static_cast<NetworkProtectionStatus::Type>(column)));
        }
    }
    // Far outside the enumerators counts as "other" too.
    EXPECT_EQ(AvailabilityStatus::Unknown,
              services::AvailabilityFromPowerAndProtection(
                  static_cast<ProtectionPowerStateType::Type>(0xFFFFFFFFu),
                  ProtectionStateType::Protected));
    EXPECT_EQ(AvailabilityStatus::Unknown,
              services::NetworkAvailabilityFromModeAndStatus(
                  static_cast<NetworkProtectionMode::Type>(0xFFFFFFFFu),
                  NetworkProtectionStatus::NotProtected));
}

// Compares addresses, so a separate copy would fail even if it returned equal results.
TEST(VmAvailabilityTest, TheVmListNamesAreTheSameFunctions)
{
    EXPECT_EQ(&ui::vmlist_detail::ToCommonProtectionStatus,
              &services::AvailabilityFromPowerAndProtection);
    EXPECT_EQ(&ui::vmlist_detail::ToNetworkCommonProtectionStatus,
              &services::AvailabilityFromPowerAndNetworkStatus);
    EXPECT_EQ(&ui::vmlist_detail::ToNetworkConnectionStatus,
              &services::NetworkAvailabilityFromModeAndStatus);
    EXPECT_EQ(NetworkAvailabilityStatus::Online,
              ui::vmlist_detail::ToNetworkConnectionStatus(NetworkProtectionMode::Mirrored,
                                                           NetworkProtectionStatus::Protected));
}

} // namespace
