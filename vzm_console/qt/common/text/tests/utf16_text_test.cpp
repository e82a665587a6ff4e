#include <qt/common/text/utf16_text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using framework::utils::Utf16ToQString;

std::vector<char16_t> Units(const QString& text)
{
    return std::vector<char16_t>(reinterpret_cast<const char16_t*>(text.utf16()),
                                 reinterpret_cast<const char16_t*>(text.utf16()) + text.size());
}

// Both byte-order marks, at the start and elsewhere, and unpaired
// surrogates come through unit for unit: the conversions of QString would
// drop the first mark or byte-swap the whole text after the second.
TEST(Utf16ToQString, TakesEveryUnitAsItIs)
{
    const std::u16string cases[] = {
        u"\uFEFFa",
        u"\uFFFEa,b",
        u"\uFEFF",
        u"\uFFFE",
        u"a\uFEFFb\uFFFE",
        u"\uFEFF\uFEFF",
        std::u16string(1, char16_t(0xD800)) + u"x",
        u"\U0001F600",
        u"",
    };
    for (const std::u16string& text : cases) {
        const std::vector<char16_t> units(text.begin(), text.end());
        EXPECT_EQ(Units(Utf16ToQString(text)), units);
        EXPECT_EQ(Units(Utf16ToQString(pyx::types::string16_t(text.data(), text.size()))), units);
        EXPECT_EQ(Units(Utf16ToQString(text.data(), text.size())), units);
    }
    EXPECT_TRUE(Utf16ToQString(nullptr, 0).isNull());
    EXPECT_FALSE(Utf16ToQString(std::u16string()).isNull());
}

} // namespace
