/*
 * Keeps the plug-in folder in one process-wide holder and configures the text catalog provider
 * found through the service locator. Initialization creates the holder and installs the events
 * helper's creator, and the free function undoes both. The catalog start-up does not use the
 * holder: it builds its folder from the environment service's skin path and the checked language,
 * falls back to English when that folder is missing, and hands both to the provider. Failing
 * results there become exceptions that carry the code.
 */
#include "services/serviceregistryhelper/serviceregistry.h"

#include "services/events/events_helper.h"

#include <base_services.h>
#include <environment/ienvironmentservice.h>
#include <help/ihelpservice.h>
#include <storage/ui_trace.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/textconv.h>
#include <text_catalog/itext_catalog_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>
#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <system_error>

namespace services {
namespace helper {

namespace {

// Handed out as shared copies, so a holder taken before FreeServiceRegistryHelper stays valid for
// whoever has it.
boost::shared_ptr<LibraryHolder> g_libraryHolder;

// The language whose dictionaries every shipped language folder carries.
constexpr char kFallbackDictionaryLanguage[] = "en";

std::u16string FromUtf8(const std::string& text)
{
    std::u16string wide;
    const pyx::result_t result =
        pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), wide, 0);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "Language code is not UTF-8";
    return wide;
}

// With skin "/s" and language "de" this gives "/s/resources/de/locs/". The language goes into the
// path as it is, so callers pass only a checked code or the fallback.
std::u16string DictionaryFolder(const std::u16string& skin, const std::string& language)
{
    return skin + u"/resources/" + FromUtf8(language) + u"/locs/";
}

bool FolderExists(const std::u16string& folder)
{
    std::string bytes;
    // A path that cannot be converted counts as missing, which leads the caller to the fallback
    // language and not to an exception.
    if (PYX_FAILED(pyx::text::Utf16ToUtf8(folder.data(), folder.data() + folder.size(), bytes, 0)))
        return false;
    std::error_code error;
    // The overload with an error code does not throw; a file system error also reads as "no such
    // folder".
    return std::filesystem::is_directory(bytes, error);
}

} // namespace

LibraryHolder::LibraryHolder(const std::u16string& folder) : m_folder(folder)
{
    // The test for an empty folder comes first because back() is undefined on an empty string. It
    // also keeps an empty folder from turning into "/", the root.
    if (!m_folder.empty() && m_folder.back() != u'/' && m_folder.back() != u'\\')
        m_folder.push_back(u'/');
}

boost::shared_ptr<LibraryHolder> GetLibraryHolder()
{
    return g_libraryHolder;
}

std::string GetCheckedLanguage()
{
    const std::string language = framework::services::GetEnvironmentService()->GetLanguage();
    if (framework::services::IsKnownHelpLanguage(language))
        return language;
    framework::services::detail::TraceUi(pyx::trace_level::Warning, "Unknown console language '",
                                         language, "', using '",
                                         framework::services::kDefaultHelpLanguage, "'");
    return framework::services::kDefaultHelpLanguage;
}

} // namespace helper

pyx::result_t InitServiceRegistryHelper(const std::u16string& pluginFolder)
{
    // A repeated call keeps the first holder but sets the creator again.
    if (!helper::g_libraryHolder)
        helper::g_libraryHolder = boost::make_shared<helper::LibraryHolder>(pluginFolder);
    // The settings controllers take the events helper by GetEventsHelper,
    // which makes it on first use through this creator.
    SetEventsHelperCreator(&CreateEventsHelper);
    return pyx::sOK;
}

pyx::result_t FreeServiceRegistryHelper()
{
    helper::g_libraryHolder.reset();
    SetEventsHelperCreator(nullptr);
    return pyx::sOK;
}

void InitTextCatalog()
{
    pyx::objptr_t<vzm::ITextCatalogProvider> provider;
    pyx::result_t result = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "FAILED to pyxGetObje+ctFactory_TextCatalog";

    pyx::objptr_t<vzm::ITextCatalogProviderConstruct> construct;
    result = pyx::QueryInterface(provider, construct.Ref());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "ITextCatalogProviderConstruct has not been found";

    // Everything that can fail on the way to the settings runs before Construct, so an exception
    // up to there leaves the provider unconfigured.
    const std::u16string skin = framework::services::GetEnvironmentService()->GetSkinPath();
    std::string language = helper::GetCheckedLanguage();
    std::u16string folder = helper::DictionaryFolder(skin, language);
    if (!helper::FolderExists(folder)) {
        framework::services::detail::TraceUi(
            pyx::trace_level::Warning, "No dictionaries for language '", language, "', using '",
            helper::kFallbackDictionaryLanguage, "'");
        // Language and folder change together, or the provider would get a language that does not
        // belong to its files. The English folder is not checked; if it is missing too, the
        // outcome is up to Construct.
        language = helper::kFallbackDictionaryLanguage;
        folder = helper::DictionaryFolder(skin, language);
    }

    vzm::TextCatalogProviderSettings settings;
    const std::u16string lang = helper::FromUtf8(language);
    settings.lang = pyx::string16_t(lang.data(), lang.size());
    settings.path = pyx::string16_t(folder.data(), folder.size());
    result = construct->Construct(&settings);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "Failed to initialize TextCatalogProvider";
}

} // namespace services
