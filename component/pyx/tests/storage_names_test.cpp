#include <pyx/storage_names.h>

#include <pyx/results.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase
{
    const char* label;
    std::string name;
    bool withBuffer;
    uint32_t room;
    pyx::result_t result;
    std::string buffer; // the six bytes afterwards; '#' is a byte left untouched
};

TEST(CopyStorageNameTest, FollowsTheTwoStepNameReading)
{
    const NameCase cases[] = {
        {"length only", "vm", false, 0, pyx::sOK, "######"},
        {"room to spare: terminated", "vm", true, 6, pyx::sOK, std::string("vm\0###", 6)},
        {"exact room: no terminator", "vm", true, 2, pyx::sOK, "vm####"},
        {"too short: nothing written", "items", true, 4, pyx::eBufferTooSmall, "######"},
        {"empty name", "", true, 6, pyx::sOK, std::string("\0#####", 6)},
        {"empty name, no room", "", true, 0, pyx::sOK, "######"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        char buffer[6] = {'#', '#', '#', '#', '#', '#'};
        uint32_t length = c.room;
        EXPECT_EQ(pyx::CopyStorageName(c.name, c.withBuffer ? buffer : nullptr, &length), c.result);
        EXPECT_EQ(length, c.name.size()); // the name's length, whatever the answer
        EXPECT_EQ(std::string(buffer, sizeof(buffer)), c.buffer);
    }
}

TEST(CopyStorageNameTest, RefusesANullLength)
{
    char buffer[4];
    EXPECT_EQ(pyx::CopyStorageName("vm", buffer, nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(pyx::CopyStorageName("vm", nullptr, nullptr), pyx::eInvalidArgument);
}

} // namespace
