#include <win32/guid.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

TEST(GuidTest, CreatesDistinctVersion4Identifiers)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        win32::Guid guid{};
        ASSERT_EQ(0, win32::CoCreateGuid(&guid));
        EXPECT_EQ(0x4000u, guid.Data3 & 0xF000u);
        EXPECT_EQ(0x80u, guid.Data4[0] & 0xC0u);
        std::string bytes(reinterpret_cast<const char*>(&guid), sizeof(guid));
        EXPECT_TRUE(seen.insert(bytes).second);
    }
}

TEST(GuidTest, RefusesNullPointer)
{
    EXPECT_EQ(static_cast<int32_t>(0x80070057u), win32::CoCreateGuid(nullptr));
}
