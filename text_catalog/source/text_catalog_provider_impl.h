// vzm::TextCatalogProvider: builds dictionaries by id and language from the
// files of one folder, or from one file.
#pragma once

#include "text_catalog.h"

#include <text_catalog/itext_catalog_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>

#include <pyx/object.h>

#include <mutex>

namespace vzm {

constexpr pyx::clsid_t kTextCatalogProviderClassId = 0xFCE491D4u;

class TextCatalogProvider : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                            public ITextCatalogProvider,
                            public ITextCatalogProviderConstruct
{
public:
    using Interfaces = pyx::InterfaceList<ITextCatalogProvider, ITextCatalogProviderConstruct>;

    explicit TextCatalogProvider(pyx::IServiceLocator* locator);

    pyx::result_t Construct(const TextCatalogProviderSettings* settings) override;

    pyx::result_t SetDictionariesPath(const pyx::string16_t& folder) override;
    pyx::result_t GetDictionary(const pyx::string16_t& dictionaryId,
                                const pyx::string16_t& language,
                                ITextCatalog** dictionary) override;
    pyx::result_t GetDictionaryFromFile(const pyx::string16_t& filePath,
                                        ITextCatalog** dictionary) override;
    pyx::result_t GetDefaultDictionary(const pyx::string16_t& dictionaryId,
                                       ITextCatalog** dictionary) override;

private:
    using Dictionary = pyx::Object<TextCatalog, pyx::LocatorObjectFactory>;

    // Both raise a pyx exception on failure; the result has one reference.
    pyx::objptr_t<Dictionary> CreateDictionaryFromFileWithRules(const loc_dict::Text& dictionaryId,
                                                                const loc_dict::Text& language);
    pyx::objptr_t<Dictionary> CreateDictionaryFromFileWithoutRules(const pyx::string16_t& filePath);
    pyx::objptr_t<Dictionary> CreateDictionary();

    // Guards the language and the folder: requests copy them, setters
    // replace them, from any thread.
    mutable std::mutex m_mutex;
    loc_dict::Text m_lang;
    loc_dict::Text m_path;
};

} // namespace vzm
