#include "services/intaro/utils.h"

#include <inventory_schema/mob_info.h>

#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>
#include <pyx/variant.h>

namespace services {
namespace intaro {

namespace {
constexpr const char* kSource = "services/intaro/utils.cpp";
constexpr uint32_t kObjectDataPropId = 0xCC263B4Cu;
} // namespace

InventoryHelper::InventoryHelper(const pyx::objptr_t<vzm::inventory::IInventory>& inventory)
{
    if (!inventory)
        throw pyx::CheckFailedException(kSource, __LINE__) << "InventoryHelper: inventory is null";
    m_inventory = inventory;
    pyx::result_t result = m_inventory->GetRootMobId(m_rootId);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to get root node";
    pyx::types::variant_t value;
    result = m_inventory->GetData(m_rootId, kObjectDataPropId, value);
    if (PYX_SUCCEEDED(result) && (!value.Is<pyx::anydescrptr_holder_t<void>>() ||
                                  !value.Get<pyx::anydescrptr_holder_t<void>>()))
        result = pyx::eInvalidResult;
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to get root mob info";
    const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(
        value.Get<pyx::anydescrptr_holder_t<void>>().get());
    if (record->mobType != vzm::inventory::mob_type::VirtualInfrastructure)
        throw pyx::CheckFailedException(kSource, __LINE__) << "Invalid root Infrastructure type";
    // Every record of the infrastructure kind is (or derives from) the
    // virtual-infrastructure record, which carries the uuid.
    const auto* root = static_cast<const vzm::inventory::mob_info::VirtualInfrastructure*>(record);
    m_name = root->name;
    m_uuid = root->uuid;
}

} // namespace intaro
} // namespace services
