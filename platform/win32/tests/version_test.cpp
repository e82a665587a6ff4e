/*
 * Checks version comparisons against a system that reports itself as 10.0 without a service pack.
 * AllAtLeast builds the condition mask and AtLeast asks whether the running version reaches a
 * given one; the remaining tests compare the build number alone and pass incomplete checks. A
 * comparison that does not hold and a malformed check both answer false, and only the last error
 * tells them apart.
 */
#include "win32/version.h"

#include "win32/last_error.h"

#include <gtest/gtest.h>

namespace {

using namespace win32;

uint64_t AllAtLeast()
{
    // Each call returns the mask with one more field's condition added, so the result has to be
    // passed on to the next call.
    uint64_t mask = 0;
    for (uint32_t field : {kVerMajorVersion, kVerMinorVersion, kVerServicePackMajor})
        mask = VerSetConditionMask(mask, field, kVerGreaterEqual);
    return mask;
}

bool AtLeast(uint32_t major, uint32_t minor, uint16_t servicePack)
{
    // The fields not set here keep their defaults and are not compared, because the field flags
    // below leave them out.
    OsVersionInfo wanted;
    wanted.majorVersion = major;
    wanted.minorVersion = minor;
    wanted.servicePackMajor = servicePack;
    return VerifyVersionInfo(wanted, kVerMajorVersion | kVerMinorVersion | kVerServicePackMajor,
                             AllAtLeast());
}

TEST(VersionTest, AnswersAsWindowsTen)
{
    // The three fields count as one version, the major number first: 6.3 sp5 passes because 6 is
    // below 10, while 10.0 sp1 is decided by the service pack and fails.
    struct Case
    {
        uint32_t major, minor;
        uint16_t servicePack;
        bool expected;
    } cases[] = {
        {6, 0, 0, true},   // Vista
        {6, 3, 5, true},   // a higher minor of an older major does not matter
        {10, 0, 0, true},  // the running version itself
        {10, 0, 1, false}, // a service pack it does not have
        {10, 1, 0, false}, {11, 0, 0, false},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.expected, AtLeast(c.major, c.minor, c.servicePack))
            << c.major << "." << c.minor << " sp" << c.servicePack;
        if (!c.expected) {
            // 1150 marks a well-formed check that did not hold; incomplete checks give 87.
            EXPECT_EQ(1150u, GetLastError());
        }
    }
}

TEST(VersionTest, FieldsOutsideTheVersionCompareOnTheirOwn)
{
    OsVersionInfo wanted;
    // Taken from the running version, so that the test holds whatever build is reported.
    wanted.buildNumber = GetRunningVersion().buildNumber;
    const uint64_t equal = VerSetConditionMask(0, kVerBuildNumber, kVerEqual);
    EXPECT_TRUE(VerifyVersionInfo(wanted, kVerBuildNumber, equal));
    wanted.buildNumber += 1;
    EXPECT_FALSE(VerifyVersionInfo(wanted, kVerBuildNumber, equal));
    // The running value stands on the left: kVerLess holds because the running build is below the
    // wanted one.
    EXPECT_TRUE(VerifyVersionInfo(wanted, kVerBuildNumber,
                                  VerSetConditionMask(0, kVerBuildNumber, kVerLess)));
}

TEST(VersionTest, RefusesChecksWithoutFieldsOrConditions)
{
    SetLastError(0);
    EXPECT_FALSE(VerifyVersionInfo(OsVersionInfo{}, 0, AllAtLeast()));
    EXPECT_EQ(87u, GetLastError());
    SetLastError(0);
    // The mask has conditions for major, minor and service pack but none for the build number
    // asked about.
    EXPECT_FALSE(VerifyVersionInfo(OsVersionInfo{}, kVerBuildNumber, AllAtLeast()));
    EXPECT_EQ(87u, GetLastError());
    // An unknown condition is not recorded.
    EXPECT_EQ(0u, VerSetConditionMask(0, kVerMajorVersion, 9));
}

} // namespace
