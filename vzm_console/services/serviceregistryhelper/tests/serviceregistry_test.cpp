/*
 * Checks the folder holder and the start-up of the text catalog against a fake provider and a
 * temporary skin folder. The fixture creates dictionary folders for three languages and points the
 * environment service at them; a test then sets the console language, runs the start-up and reads
 * from the fake which language and path arrived. The fake can also refuse its construct interface
 * or fail the construction, which covers the error paths. Its reference count is checked when the
 * fixture is destroyed.
 */
#include "services/serviceregistryhelper/serviceregistry.h"
#include "services/tests/services_fixture.h"

#include <pyx/exceptions.h>
#include <pyx/refcount.h>
#include <testsupport/temp_env.h>
#include <text_catalog/itext_catalog_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>
#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Widens byte by byte, which is right for ASCII only. That is enough for the language codes used
// here, and the temporary folder's path has to be ASCII too.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(const pyx::string16_t& text)
{
    return std::string(text.begin(), text.end());
}

// A dictionary provider that records what it is constructed with.
class FakeProvider final : public vzm::ITextCatalogProvider,
                           public vzm::ITextCatalogProviderConstruct
{
public:
    // Counts without deleting, as the provider is a member of the fixture; the initial 1 stands
    // for that owner.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        *out = nullptr;
        // Each interface is a separate base with its own address, so the cast must name the one
        // that was asked for before the pointer becomes a void pointer.
        if (iid == vzm::ITextCatalogProvider::IID || iid == 0)
            *out = static_cast<vzm::ITextCatalogProvider*>(this);
        else if (iid == vzm::ITextCatalogProviderConstruct::IID && offersConstruct)
            *out = static_cast<vzm::ITextCatalogProviderConstruct*>(this);
        else
            return pyx::eInterfaceNotSupported;
        AddRef();
        return pyx::sOK;
    }
    pyx::result_t SetDictionariesPath(const pyx::string16_t&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDictionary(const pyx::string16_t&, const pyx::string16_t&,
                                vzm::ITextCatalog**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDictionaryFromFile(const pyx::string16_t&, vzm::ITextCatalog**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDefaultDictionary(const pyx::string16_t&, vzm::ITextCatalog**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t Construct(const vzm::TextCatalogProviderSettings* settings) override
    {
        // Counts every call, also a failing one, while the settings are kept only on success. An
        // empty path in them therefore means that nothing was configured.
        ++constructed;
        if (PYX_SUCCEEDED(constructResult))
            last = *settings;
        return constructResult;
    }
    uint32_t Refs() const { return m_refs.Value(); }

    // When false, the provider is still found but its construct interface is refused, which
    // separates the second failure of the start-up from the first.
    bool offersConstruct = true;
    pyx::result_t constructResult = pyx::sOK;
    int constructed = 0;
    vzm::TextCatalogProviderSettings last;

private:
    pyx::detail::RefCount m_refs{1};
};

TEST(LibraryHolderTest, FolderEndingsAndTheFirstHolderKept)
{
    // Either kind of slash counts as an ending, so "C:\vzm\" is kept as it is, while "/opt/vzm"
    // gets a slash and the empty folder stays empty.
    const struct
    {
        std::u16string given;
        std::u16string kept;
    } cases[] = {{u"/opt/vzm/", u"/opt/vzm/"},
                 {u"C:\\vzm\\", u"C:\\vzm\\"},
                 {u"/opt/vzm", u"/opt/vzm/"},
                 {u"", u""}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.kept, services::helper::LibraryHolder(c.given).GetFolder());
    }

    EXPECT_EQ(pyx::sOK, services::InitServiceRegistryHelper(u"/first"));
    // The second call succeeds too, but its folder is dropped; the holder still answers "/first/".
    EXPECT_EQ(pyx::sOK, services::InitServiceRegistryHelper(u"/second"));
    ASSERT_TRUE(services::helper::GetLibraryHolder());
    EXPECT_EQ(u"/first/", services::helper::GetLibraryHolder()->GetFolder());
    EXPECT_EQ(pyx::sOK, services::FreeServiceRegistryHelper());
    EXPECT_FALSE(services::helper::GetLibraryHolder());
    // Freeing again with no holder left must succeed as well.
    EXPECT_EQ(pyx::sOK, services::FreeServiceRegistryHelper());
}

class InitTextCatalogTest : public ::testing::Test
{
protected:
    InitTextCatalogTest()
    {
        // There is deliberately no folder for "de", the language that the fallback case uses.
        for (const char* language : {"ru", "en", "zh-Hans"})
            std::filesystem::create_directories(skin /
                                                (std::string("resources/") + language + "/locs"));
        services.environment.service->skin = Wide(skin.Path());
    }
    // InitTextCatalog keeps no reference: the provider holds its own and
    // the registration's.
    ~InitTextCatalogTest() override { EXPECT_EQ(registered ? 2u : 1u, provider.Refs()); }

    // Left to each test, since the first failure needs a locator without a provider. The flag
    // tells the destructor whether to expect the registration's reference, 2 in place of 1.
    void Register()
    {
        // The class has two interface bases, so the cast picks the one that is registered.
        services.Register(static_cast<vzm::ITextCatalogProvider*>(&provider),
                          {vzm::ITextCatalogProvider::IID});
        registered = true;
    }

    std::string Folder(const std::string& language) const
    {
        return skin.Path() + "/resources/" + language + "/locs/";
    }

    // The description of what InitTextCatalog throws, and its result.
    std::string Failure(pyx::result_t& code)
    {
        try {
            services::InitTextCatalog();
        } catch (const pyx::CheckResultFailedException& e) {
            code = e.GetCode();
            return Narrow(e.GetDescriptionText());
        }
        return "no failure";
    }

    testsupport::TempFolder skin;
    // Declared before the host and so destroyed after it, when the registration is gone. The
    // fixture's destructor body runs earlier still, with the registration in place.
    FakeProvider provider; // outlives its registration
    bool registered = false;
    servicestest::ProductServicesHost services;
};

TEST_F(InitTextCatalogTest, LanguageAndFolder)
{
    Register();
    // Two different fallbacks meet here. "../x" is no known language and becomes the help's
    // default, "ru", before a path is built; "de" is known but has no folder, so "en" is used.
    // Both leave a warning.
    const struct
    {
        std::string console;
        std::string lang;
        bool warned;
    } cases[] = {{"ru", "ru", false},
                 {"en", "en", false},
                 {"zh-Hans", "zh-Hans", false},
                 // Not a product language: the help's default, never a path.
                 {"../x", "ru", true},
                 {"", "ru", true},
                 // A product language without dictionaries: English.
                 {"de", "en", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.console);
        services.environment.service->language = c.console;
        // Drops the warnings of the round before, which would otherwise count against a language
        // that needs no fallback.
        services.host.Clear();
        ASSERT_NO_THROW(services::InitTextCatalog());
        EXPECT_EQ(c.lang, Narrow(provider.last.lang));
        EXPECT_EQ(Folder(c.lang), Narrow(provider.last.path));
        const auto warnings = services.host.Find("UI\t");
        EXPECT_EQ(c.warned, !warnings.empty());
        for (const auto& warning : warnings)
            EXPECT_EQ(pyx::trace_level::Warning, warning.level) << warning.text;
    }
}

TEST_F(InitTextCatalogTest, FailuresConfigureNothing)
{
    // The three steps follow the order of the start-up's own checks, each removing the obstacle of
    // the one before: no provider, then no construct interface, then a failing construction.
    pyx::result_t code = pyx::sOK;
    EXPECT_EQ("FAILED to pyxGetObje+ctFactory_TextCatalog", Failure(code));
    EXPECT_EQ(pyx::eInterfaceNotSupported, code);

    provider.offersConstruct = false;
    Register();
    EXPECT_EQ("ITextCatalogProviderConstruct has not been found", Failure(code));
    EXPECT_EQ(pyx::eInterfaceNotSupported, code);
    // The refused interface must stop the start-up before any construction is tried.
    EXPECT_EQ(0, provider.constructed);

    provider.offersConstruct = true;
    provider.constructResult = pyx::eInvalidArgument;
    EXPECT_EQ("Failed to initialize TextCatalogProvider", Failure(code));
    EXPECT_EQ(pyx::eInvalidArgument, code);
    EXPECT_TRUE(provider.last.path.empty());
}

} // namespace
