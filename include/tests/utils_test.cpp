/*
 * Checks the multibyte-to-wide conversion on empty text, a three-byte character and a byte that is
 * not valid text.
 */
#include <framework/utils.h>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

TEST(StdStringToWStringTest, ConvertsValidTextAndRefusesInvalidBytes)
{
    EXPECT_EQ(framework::utils::StdStringToWString(""), u"");
    EXPECT_EQ(framework::utils::StdStringToWString("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_THROW(framework::utils::StdStringToWString("\xFF"), std::bad_cast);
}

} // namespace
