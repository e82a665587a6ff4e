// The descriptor of the dictionary provider's settings and the module's
// look-up table.
//
// The field table is constant data. At load the descriptor slot receives
// the entry, and then the look-up table copies the slot, in this order.
#include "registry.h"

#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <pyx/metamodule.h>
#include <pyx/schema_frame.h>

#include <cstddef>
#include <type_traits>

namespace {

using vzm::TextCatalogProviderSettings;

static_assert(std::is_standard_layout<TextCatalogProviderSettings>::value,
              "offsetof describes the settings");

constexpr uint32_t kString16 = 0x40;

constexpr pyx::SerObjFieldRecord kFields[] = {
    {kString16, "lang", 0, offsetof(TextCatalogProviderSettings, lang),
     sizeof(TextCatalogProviderSettings::lang), nullptr, 0, nullptr, 0},
    {kString16, "path", 0, offsetof(TextCatalogProviderSettings, path),
     sizeof(TextCatalogProviderSettings::path), nullptr, 0, nullptr, 0},
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjDescriptorEntry kTextCatalogProviderSettings =
    pyx::SerDescriptorEntry<TextCatalogProviderSettings>("TextCatalogProviderSettings", kFields);

struct DescriptorSlots
{
    DescriptorSlots() noexcept
    {
        pyx::SetSerObjDescriptorPointer<TextCatalogProviderSettings>(kTextCatalogProviderSettings);
    }
};
const DescriptorSlots kDescriptorSlots;

const pyx::StructRegistryPair kRegistryPairs[] = {
    pyx::StructRegistryPairFromSlot<TextCatalogProviderSettings>(),
};

constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

} // namespace

namespace vzm {
namespace text_catalog {
namespace SDMapNamespace {

const pyx::StructRegistryTable& RegistryTable::Get() noexcept
{
    return kRegistryTable;
}

} // namespace SDMapNamespace
} // namespace text_catalog
} // namespace vzm
