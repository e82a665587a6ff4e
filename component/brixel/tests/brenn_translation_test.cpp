#include <brixel/brenn_bridge.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace brixel::brenn;

struct Mapping
{
    uint32_t from;
    uint32_t to;
};

TEST(BrennTranslation, BrennResultToPyx)
{
    const Mapping table[] = {
        {1, 0},
        {2, 0},
        {3, 1},
        {0, 0},
        {4, 4},
        {0x8000D002u, 0x8000004Cu},
        {0x800000D1u, 0x80010105u},
        {0x800000C2u, 0x8000006Bu},
        {0x800000C5u, 0x8000004Cu},
        {0x800001C1u, 0x800001C1u},
        {0x800001C4u, 0x800001C4u},
        {0x80000046u, 0x80000046u},
    };
    for (const Mapping& m : table)
        EXPECT_EQ(static_cast<uint32_t>(BrennToPyxResult(static_cast<result_t>(m.from))), m.to)
            << std::hex << m.from;
}

TEST(BrennTranslation, PyxResultToBrenn)
{
    const Mapping table[] = {
        {0, 0},
        {1, 3},
        {2, 2},
        {0x80010105u, 0x800000D1u},
        {0x80010102u, 0x800000C5u},
        {0x80010103u, 0x800000C5u},
        {0x8000004Cu, 0x800000C5u},
        {0x8000006Bu, 0x800000C2u},
        {0x80000046u, 0x80000046u},
        {0x80000042u, 0x80000042u},
    };
    for (const Mapping& m : table)
        EXPECT_EQ(static_cast<uint32_t>(PyxToBrennResult(static_cast<pyx::result_t>(m.from))), m.to)
            << std::hex << m.from;
}

TEST(BrennTranslation, PyxLevelToBrenn)
{
    const Mapping table[] = {
        {0, 0},      {100, 0},         {200, 100},         {300, 300},          {400, 300},
        {500, 350},  {600, 400},       {700, 500},         {800, 700},          {900, 800},
        {1000, 900}, {1, 0x7FFFFFFFu}, {250, 0x7FFFFFFFu}, {1100, 0x7FFFFFFFu},
    };
    for (const Mapping& m : table)
        EXPECT_EQ(PyxToBrennTraceLevel(m.from), m.to) << m.from;
}

TEST(BrennTranslation, BrennLevelToPyx)
{
    const Mapping table[] = {
        {0, 100},   {100, 200}, {200, 300}, {300, 300},       {350, 500}, {400, 600},
        {500, 700}, {600, 800}, {700, 800}, {750, 800},       {800, 900}, {900, 1000},
        {250, 0},   {1, 0},     {1000, 0},  {0x7FFFFFFFu, 0},
    };
    for (const Mapping& m : table)
        EXPECT_EQ(BrennToPyxTraceLevel(m.from), m.to) << m.from;
}

std::u16string CorePath(const char16_t* folder, result_t* result = nullptr)
{
    pyx::string16_t path(u"untouched");
    const result_t made = MakeCorePath(pyx::string16_t(folder), path);
    if (result)
        *result = made;
    return std::u16string(path.c_str(), path.size());
}

TEST(BrennCorePath, OneSeparatorWithOrWithoutTrailingSlash)
{
    EXPECT_EQ(CorePath(u"/opt/plugin"), u"/opt/plugin/brcore.so");
    EXPECT_EQ(CorePath(u"/opt/plugin/"), u"/opt/plugin/brcore.so");
    EXPECT_EQ(CorePath(u"plugin"), u"plugin/brcore.so");
}

TEST(BrennCorePath, EmptyFolderIsRefusedNotSearched)
{
    result_t result = 0;
    EXPECT_EQ(CorePath(u"", &result), u"untouched");
    EXPECT_EQ(result, kInvalidArgument);
}

TEST(BrennCorePath, LongestPathFitsOneMoreIsRefused)
{
    // Folder + "/" + "brcore.so" (9) + terminator = 32000 units exactly.
    const std::u16string fits(32000 - 1 - 9 - 1, u'a');
    result_t result = 0;
    EXPECT_EQ(CorePath(fits.c_str(), &result).size(), 31999u);
    EXPECT_EQ(result, kOk);

    const std::u16string tooLong = fits + u"a";
    EXPECT_EQ(CorePath(tooLong.c_str(), &result), u"untouched");
    EXPECT_EQ(result, kInvalidArgument);
}

} // namespace
