// Checks of the dictionaries a module ships: each is opened through the real
// text_catalog.so from the plug-in folder's skin, in a given language, and
// every key must be there and format with exactly the parameters the module
// passes.
#pragma once

#include <text_catalog/helpers.h>
#include <text_catalog/itext_catalog_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>
#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <pyx/exceptions.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_module.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

struct DictionaryKey
{
    const char* key;
    const char16_t* parameter; // the one parameter the module passes, or null
};

// Opens `dictionaryId` in `lang` from `pluginDir`'s skin and formats every
// key; a key that is missing, empty, names another parameter or holds a
// stray '%' fails the test. The texts come back in key order.
inline std::vector<std::u16string> ExpectDictionary(const std::string& pluginDir,
                                                    const std::u16string& dictionaryId,
                                                    const std::u16string& lang,
                                                    const std::vector<DictionaryKey>& keys)
{
    std::vector<std::u16string> texts;
    const SchemaModule& module = SchemaModule::Get(pluginDir + "/text_catalog.so");
    EXPECT_TRUE(module.IsLoaded()) << module.Path();
    if (!module.IsLoaded())
        return texts;
    CountingAllocator allocator;
    RecordingTracer tracer;
    FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    {
        auto provider = module.Create<vzm::ITextCatalogProvider>(&locator, 0xFCE491D4u);
        pyx::objptr_t<vzm::ITextCatalogProviderConstruct> construct;
        EXPECT_EQ(
            provider->QueryInterface(vzm::ITextCatalogProviderConstruct::IID, construct.Ref()),
            pyx::sOK);
        vzm::TextCatalogProviderSettings settings;
        const pyx::string16_t root = U16(pluginDir + "/skin/resources/");
        const std::u16string path = std::u16string(root.data(), root.size()) + lang + u"/locs";
        settings.lang = pyx::string16_t(lang.data(), static_cast<uint32_t>(lang.size()));
        settings.path = pyx::string16_t(path.data(), static_cast<uint32_t>(path.size()));
        EXPECT_EQ(construct->Construct(&settings), pyx::sOK);
        locator.Serve(vzm::ITextCatalogProvider::IID, provider.get());
    }
    {
        vzm::text_catalog::DictionaryClient client(&locator);
        try {
            client.Open(
                pyx::string16_t(dictionaryId.data(), static_cast<uint32_t>(dictionaryId.size())));
        } catch (const pyx::Exception&) {
            ADD_FAILURE() << "dictionary cannot be opened";
            return texts;
        }
        for (const DictionaryKey& key : keys) {
            try {
                vzm::text_catalog::ParamsFormatter formatter = client.MakeFormatter(key.key);
                if (key.parameter)
                    formatter.AddParameter(key.parameter, u"%NAME%");
                const pyx::string16_t text = formatter.Format();
                std::u16string formatted(text.data(), text.size());
                EXPECT_FALSE(formatted.empty()) << key.key;
                // The only '%' left are those of the value passed.
                std::u16string stripped = formatted;
                for (size_t at; (at = stripped.find(u"%NAME%")) != std::u16string::npos;)
                    stripped.erase(at, 6);
                EXPECT_EQ(stripped.find(u'%'), std::u16string::npos) << key.key;
                if (key.parameter) {
                    EXPECT_NE(formatted.find(u"%NAME%"), std::u16string::npos) << key.key;
                }
                texts.push_back(formatted);
            } catch (const pyx::Exception&) {
                ADD_FAILURE() << key.key << " cannot be formatted";
                texts.emplace_back();
            }
        }
    }
    locator.Withdraw(vzm::ITextCatalogProvider::IID);
    return texts;
}

} // namespace testsupport
