// The policy converter of vzm_policy.so over a locator that also serves a
// default policy provider (built into the test), the real anti-malware
// defaults and an in-memory dictionary "vzm_policy_converter" whose texts
// name their key: "KEY(%PROFILE_NAME%)", or "KEY" for the keys without a
// parameter, and "Root" for the main profile.
#pragma once

#include "default_vzm_policy_provider_impl.h"
#include "policy_fixture.h"

#include <vzm_policy/ivzm_policy_converter.h>

#include <testsupport/memory_text_catalog.h>

namespace vzm_policy_test {

constexpr pyx::clsid_t kConverterClass = 0x0738A6B6u;

inline const char* const kProfileKeys[] = {
    "USING_DEFAULT_FILE_EXCLUSION_SETTINGS",
    "USING_DEFAULT_SCAN_AREA",
    "COPY_GLOBAL_TREAT_MULTIPACKED_AS_MALWARE",
    "IGNORE_TREAT_MULTIPACKED_AS_MALWARE",
    "USING_DEFAULT_HEURISTIC_LEVEL",
    "CORRECTING_ACTIONS_FOR_INFECTED",
    "USING_DEFAULT_FILE_FILTER_IS_CASE_SENSITIVE",
    "USING_DEFAULT_SETTINGS_FOR_SPECIFIED_SCAN_LEVEL",
    "CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED",
    "CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS",
};
inline const char* const kPlainKeys[] = {
    "CORRECTING_URL_FILTERING_ACTION",
    "CORRECTING_NET_ATTACK_BLOCKER_ACTION",
    "CORRECTING_NET_ACTIVITY_SCANNER_ACTION",
};

inline std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
inline std::string Narrow(const pyx::types::string16_t& text)
{
    std::string out;
    for (char16_t c : std::u16string(text.data(), text.size()))
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
inline pyx::types::string16_t U16(const std::string& text)
{
    const std::u16string wide = Wide(text);
    return pyx::types::string16_t(wide.data(), static_cast<uint32_t>(wide.size()));
}
inline std::vector<std::string> Narrow(const pyx::types::vector_t<pyx::types::string16_t>& list)
{
    std::vector<std::string> out;
    for (const auto& text : list)
        out.push_back(Narrow(text));
    return out;
}

class ConverterTest : public PolicyModuleTest
{
protected:
    using ProviderObject =
        pyx::Object<vzm::DefaultVzmPolicyProviderImpl, pyx::LocatorObjectFactory>;

    void SetUp() override
    {
        PolicyModuleTest::SetUp();
        ProviderObject* provider = nullptr;
        ASSERT_EQ(ProviderObject::CreateObject(&serviceLocator, &provider), pyx::sOK);
        serviceLocator.Serve(vzm::IDefaultVzmPolicyProvider::IID,
                             static_cast<vzm::IDefaultVzmPolicyProvider*>(provider));
        provider->Release();
        for (const char* key : kProfileKeys)
            dictionary.texts[Wide(key)] = Wide(std::string(key) + "(%PROFILE_NAME%)");
        for (const char* key : kPlainKeys)
            dictionary.texts[Wide(key)] = Wide(key);
        dictionary.texts[u"ROOT_PROFILE_NAME"] = u"Root";
        catalogs.dictionaries[u"vzm_policy_converter"] = &dictionary;
        serviceLocator.Serve(vzm::ITextCatalogProvider::IID, &catalogs);
    }
    void TearDown() override
    {
        converter.reset();
        serviceLocator.Withdraw(vzm::ITextCatalogProvider::IID);
        serviceLocator.Withdraw(vzm::IDefaultVzmPolicyProvider::IID);
        PolicyModuleTest::TearDown();
    }

    vzm::IVzmPolicyConverter* Converter()
    {
        if (!converter)
            converter = Create<vzm::IVzmPolicyConverter>(kConverterClass);
        return converter.get();
    }

    // The complete console default, as the converter's reference, with the
    // version of the row.
    vzm::VzmPolicy DefaultPolicy(uint32_t version)
    {
        vzm::VzmPolicy policy;
        pyx::objptr_t<vzm::IDefaultVzmPolicyProvider> provider;
        EXPECT_EQ(
            serviceLocator.GetInterface(vzm::IDefaultVzmPolicyProvider::IID, 0, provider.Ref()),
            pyx::sOK);
        if (provider) {
            EXPECT_EQ(provider->GetDefaultPolicyForGui(policy), pyx::sOK);
        }
        policy.version = version;
        return policy;
    }

    // Load with a list; the lines it appended.
    std::vector<std::string> Load(vzm::VzmPolicy& policy, pyx::result_t expected = pyx::sOK)
    {
        pyx::types::vector_t<pyx::types::string16_t> messages;
        EXPECT_EQ(Converter()->UpgradePolicyWithMessages(policy, messages), expected);
        return Narrow(messages);
    }

    testsupport::MemoryTextCatalog dictionary;
    testsupport::MemoryTextCatalogProvider catalogs;
    pyx::objptr_t<vzm::IVzmPolicyConverter> converter;
};

} // namespace vzm_policy_test
