// Opens localization dictionaries by id and language, or from one file.
// On success the out pointer receives a reference the caller releases; on
// failure it is not written.
#pragma once

#include <text_catalog/itext_catalog.h>

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {

class ITextCatalogProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x1271B0CEu;

    // Replaces the folder of the dictionary files.
    virtual pyx::result_t SetDictionariesPath(const pyx::string16_t& folder) = 0;
    // The dictionary of that id in that language, with the language's rules.
    virtual pyx::result_t GetDictionary(const pyx::string16_t& dictionaryId,
                                        const pyx::string16_t& language,
                                        ITextCatalog** dictionary) = 0;
    // A dictionary read from that one file, without rules.
    virtual pyx::result_t GetDictionaryFromFile(const pyx::string16_t& filePath,
                                                ITextCatalog** dictionary) = 0;
    // The dictionary of that id in the provider's default language.
    virtual pyx::result_t GetDefaultDictionary(const pyx::string16_t& dictionaryId,
                                               ITextCatalog** dictionary) = 0;

protected:
    ~ITextCatalogProvider() = default;
};

} // namespace vzm
