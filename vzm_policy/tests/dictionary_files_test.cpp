// The converter's dictionary as shipped in the skin: every key in English
// and Russian, with the one parameter the converter passes.
#include "converter_fixture.h"

#include <testsupport/dictionary_checks.h>

namespace {

std::vector<testsupport::DictionaryKey> ConverterKeys()
{
    std::vector<testsupport::DictionaryKey> keys;
    keys.push_back({"ROOT_PROFILE_NAME", nullptr});
    for (const char* key : vzm_policy_test::kProfileKeys)
        keys.push_back({key, u"PROFILE_NAME"});
    for (const char* key : vzm_policy_test::kPlainKeys)
        keys.push_back({key, nullptr});
    return keys;
}

TEST(PolicyConverterDictionary, HoldsEveryKeyInEnglishAndRussian)
{
    const auto keys = ConverterKeys();
    ASSERT_EQ(keys.size(), 14u);
    const auto en =
        testsupport::ExpectDictionary(VZM_PLUGIN_DIR, u"vzm_policy_converter", u"en", keys);
    const auto ru =
        testsupport::ExpectDictionary(VZM_PLUGIN_DIR, u"vzm_policy_converter", u"ru", keys);
    ASSERT_EQ(en.size(), keys.size());
    ASSERT_EQ(ru.size(), keys.size());
    EXPECT_EQ(en[0], u"Main profile");
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_NE(en[i], ru[i]) << keys[i].key << ": the Russian file is read";
}

} // namespace
