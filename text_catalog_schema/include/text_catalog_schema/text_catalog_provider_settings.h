// The settings with which the dictionary provider of text_catalog is
// constructed.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/string.h>

namespace vzm {

// Both members are serialized under their names.
struct TextCatalogProviderSettings
{
    // Language of the provider's default dictionaries.
    pyx::string16_t lang;
    // Folder that holds the dictionary files.
    pyx::string16_t path;
};

} // namespace vzm

namespace pyx {

template <> struct SerObjId_Unqualified<vzm::TextCatalogProviderSettings>
{
    static constexpr types::serid_t eIID = 0xD7CA2335u;
};

} // namespace pyx
