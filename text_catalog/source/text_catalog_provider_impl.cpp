/*
 * Builds dictionary objects from files, whose names it mostly derives from a dictionary id, a
 * language and a configured folder. The public methods answer with result codes and call the
 * private creators, which throw, inside pyx::Guarded. Each successful request reads its files anew
 * into a new dictionary. The folder and the default language are shared by all calls; after
 * construction they are read and replaced under m_mutex, held just long enough to copy or swap
 * them.
 */
#include "text_catalog_provider_impl.h"

#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/trace.h>

namespace vzm {
namespace {

using loc_dict::Text;

Text ToText(const pyx::string16_t& text)
{
    return Text(text.data(), text.size());
}

pyx::string16_t ToPyx(const Text& text)
{
    return pyx::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}

// Dictionary ids and languages become parts of file names: only ASCII
// letters, digits, "_" and "-" keep a name inside the folder.
bool IsSafeNamePart(const Text& text)
{
    // An empty text passes: with an empty language the file names look like "app_.conf".
    for (char16_t c : text) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

// The folder with one "/" after it, unless it is empty or ends in "/".
Text FolderPrefix(const Text& folder)
{
    // An empty folder stays empty, which keeps the names relative to the working directory; adding
    // "/" would point them at the root.
    if (folder.empty() || folder.back() == u'/')
        return folder;
    return folder + u'/';
}

} // namespace

// The language holds until Construct replaces it, the folder until Construct or
// SetDictionariesPath does.
TextCatalogProvider::TextCatalogProvider(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_lang(u"en"), m_path(u"/path/not/set/")
{
}

pyx::result_t TextCatalogProvider::Construct(const TextCatalogProviderSettings* settings)
{
    if (!settings) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "TextCatalogProvider::Construct(settings): settings is NULL");
        return pyx::eInvalidArgument;
    }
    return pyx::Guarded(GetTracer(), "TextCatalogProvider::Construct: ", [&]() -> pyx::result_t {
        // Both copies are made before locking, so a failed allocation changes neither member. The
        // swapped-out strings are declared before the lock and are therefore freed after its
        // release.
        Text lang = ToText(settings->lang);
        Text path = ToText(settings->path);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lang.swap(lang);
        m_path.swap(path);
        return pyx::sOK;
    });
}

// Affects later requests only: dictionaries already handed out have read their files completely.
pyx::result_t TextCatalogProvider::SetDictionariesPath(const pyx::string16_t& folder)
{
    return pyx::Guarded(GetTracer(),
                        "TextCatalogProvider::SetDictionariesPath: ", [&]() -> pyx::result_t {
                            Text path = ToText(folder);
                            std::lock_guard<std::mutex> lock(m_mutex);
                            m_path.swap(path);
                            return pyx::sOK;
                        });
}

pyx::result_t TextCatalogProvider::GetDictionary(const pyx::string16_t& dictionaryId,
                                                 const pyx::string16_t& language,
                                                 ITextCatalog** dictionary)
{
    if (!dictionary)
        return pyx::eInvalidArgument;
    // One try at one language. The out pointer is written only when loading succeeded, and Detach
    // passes the reference on to the caller, who must release it.
    auto attempt = [&](const Text& lang) {
        return pyx::Guarded(GetTracer(),
                            "TextCatalogProvider::GetDictionary: ", [&]() -> pyx::result_t {
                                pyx::objptr_t<Dictionary> made =
                                    CreateDictionaryFromFileWithRules(ToText(dictionaryId), lang);
                                *dictionary = static_cast<ITextCatalog*>(made.Detach());
                                return pyx::sOK;
                            });
    };
    const Text lang = ToText(language);
    const pyx::result_t first = attempt(lang);
    // Any failure, not only a missing file, leads to a second try in "en", whose result is what
    // the caller gets. If app_fr.conf is malformed, a request for "fr" thus yields the "en"
    // dictionary with a success code. "en" itself is not tried twice.
    if (PYX_SUCCEEDED(first) || lang == u"en")
        return first;
    return attempt(u"en");
}

pyx::result_t TextCatalogProvider::GetDictionaryFromFile(const pyx::string16_t& filePath,
                                                         ITextCatalog** dictionary)
{
    if (!dictionary)
        return pyx::eInvalidArgument;
    return pyx::Guarded(
        GetTracer(), "TextCatalogProvider::GetDictionaryFromFile: ", [&]() -> pyx::result_t {
            // The path is used as given: no configured folder, no rules file and no second try in
            // "en".
            pyx::objptr_t<Dictionary> made = CreateDictionaryFromFileWithoutRules(filePath);
            *dictionary = static_cast<ITextCatalog*>(made.Detach());
            return pyx::sOK;
        });
}

pyx::result_t TextCatalogProvider::GetDefaultDictionary(const pyx::string16_t& dictionaryId,
                                                        ITextCatalog** dictionary)
{
    pyx::string16_t lang;
    const pyx::result_t copied =
        pyx::Guarded(GetTracer(), "TextCatalogProvider::GetDefaultDictionary: ", [&]() {
            std::lock_guard<std::mutex> lock(m_mutex);
            lang = ToPyx(m_lang);
            return pyx::sOK;
        });
    if (PYX_FAILED(copied))
        return copied;
    // The lock must be released by now, because this call takes m_mutex again when it reads the
    // folder, and a std::mutex must not be locked twice by one thread.
    return static_cast<ITextCatalogProvider*>(this)->GetDictionary(dictionaryId, lang, dictionary);
}

pyx::objptr_t<TextCatalogProvider::Dictionary> TextCatalogProvider::CreateDictionary()
{
    Dictionary* raw = nullptr;
    const pyx::result_t created = Dictionary::CreateObject(GetServiceLocator(), &raw);
    if (PYX_FAILED(created))
        throw pyx::SystemException(__FILE__, __LINE__, created,
                                   u"Can't create localization Dictionary object");
    pyx::objptr_t<Dictionary> dictionary;
    // Takes over the reference from CreateObject, so an exception from here on releases the
    // object.
    dictionary.Attach(raw);
    return dictionary;
}

pyx::objptr_t<TextCatalogProvider::Dictionary>
TextCatalogProvider::CreateDictionaryFromFileWithRules(const Text& dictionaryId,
                                                       const Text& language)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "TextCatalogProvider::CreateDictionaryFromFileWithRules(dict_id=",
                           dictionaryId, ", lang=", language, ")");
    // Checked before any file name is built. Under GetDictionary a refused language still gets the
    // second try in "en", but a refused id fails there as well.
    if (!IsSafeNamePart(dictionaryId) || !IsSafeNamePart(language))
        throw pyx::InvalidArgumentException(
            __FILE__, __LINE__,
            u"Dictionary id and language may hold only ASCII letters, digits, \"_\" and \"-\"");

    Text folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock and used without it, so a folder change during loading cannot mix
        // two folders, and slow file access does not hold up other calls.
        folder = FolderPrefix(m_path);
    }
    pyx::objptr_t<Dictionary> dictionary = CreateDictionary();

    const Text suffix = u"_" + language;
    // With folder "/d", id "app" and language "fr" the order is "/d/app_fr.rules", then
    // "/d/common_fr.rules" only if the first is not found, then "/d/app_fr.conf", all into the
    // same dictionary.
    pyx::result_t rules =
        dictionary->LoadFromFile(ToPyx(folder + dictionaryId + suffix + u".rules"));
    // Only a missing file leads on. A malformed rules file, or a missing folder, which has its own
    // code, ends in the exception below.
    if (rules == pyx::eFileNotFound) {
        rules = dictionary->LoadFromFile(ToPyx(folder + u"common" + suffix + u".rules"));
        if (rules == pyx::eFileNotFound) {
            pyx::detail::TraceLine(
                GetTracer(), pyx::trace_level::Warning,
                "TextCatalogProvider::CreateDictionaryFromFileWithRules(dict_id=", dictionaryId,
                ", lang=", language, "): Can't open rules file (not found)");
            // Rules are optional, so their absence counts as success.
            rules = pyx::sOK;
        }
    }
    if (PYX_FAILED(rules))
        throw pyx::SystemException(__FILE__, __LINE__, rules, u"Can't open rules file");

    const pyx::result_t loaded =
        dictionary->LoadFromFile(ToPyx(folder + dictionaryId + suffix + u".conf"));
    // The dictionary file is required, so a missing one throws too, and the object with the rules
    // already read is released.
    if (PYX_FAILED(loaded))
        throw pyx::SystemException(__FILE__, __LINE__, loaded, u"Can't open dictionary file");
    return dictionary;
}

pyx::objptr_t<TextCatalogProvider::Dictionary>
TextCatalogProvider::CreateDictionaryFromFileWithoutRules(const pyx::string16_t& filePath)
{
    pyx::detail::TraceLine(
        GetTracer(), pyx::trace_level::Detail,
        "TextCatalogProvider::CreateDictionaryFromFileWithoutRules(filePath=", filePath, ")");
    pyx::objptr_t<Dictionary> dictionary = CreateDictionary();
    const pyx::result_t loaded = dictionary->LoadFromFile(filePath);
    // Thrown here, the failure becomes a result code in GetDictionaryFromFile.
    if (PYX_FAILED(loaded))
        throw pyx::SystemException(__FILE__, __LINE__, loaded, u"Can't open dictionary file");
    return dictionary;
}

} // namespace vzm
