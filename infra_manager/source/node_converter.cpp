#include "node_converter.h"

#include <pyx/exceptions.h>
#include <pyx/variant.h>

#include <utility>

#include <new>

namespace vzm {
namespace vcenter_facade_detail {

namespace {

constexpr const char* kSource = "infra_manager/source/node_converter.cpp";

namespace mob = vcenter::mob_info;
using inventory::mob_type::Enum;

template <class T> constexpr pyx::types::serid_t TypeId = pyx::SerObjId_Unqualified<T>::eIID;

// The kind of each class by its own descriptor; 0 for every other type.
uint32_t KindOfType(pyx::types::serid_t typeId) noexcept
{
    switch (typeId) {
    case TypeId<mob::VCenter>:
        return inventory::mob_type::VirtualInfrastructure;
    case TypeId<mob::Folder>:
        return inventory::mob_type::Folder;
    case TypeId<mob::Host>:
        return inventory::mob_type::Host;
    case TypeId<mob::VirtualMachine>:
        return inventory::mob_type::VirtualMachine;
    case TypeId<mob::DataCenter>:
        return inventory::mob_type::DataCenter;
    case TypeId<mob::ComputeResource>:
        return inventory::mob_type::ComputeResource;
    case TypeId<mob::ResourcePool>:
        return inventory::mob_type::ResourcePool;
    case TypeId<mob::VApp>:
        return inventory::mob_type::VApp;
    default:
        return 0;
    }
}

template <class Target>
pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId, Target* target,
                      const pyx::types::variant_t& value)
{
    if (!target)
        return pyx::eInvalidArgument;
    pyx::objptr_t<Target> held(target);
    return held->SetData(mobId, propId, value);
}

} // namespace

NodeConverter::NodeConverter(pyx::IServiceLocator* locator) : m_locator(locator)
{
    if (!locator)
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidArgument);
    pyx::result_t result = locator->GetInterface(pyx::IAllocator::IID, 0, m_allocator.Ref());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result);
    result = locator->GetInterface(pyx::IStructMetaInfoRegistry::IID, 0, m_registry.Ref());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result);
}

template <class T> InfoHolder NodeConverter::To(const T& object, uint32_t kind) const
{
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    const pyx::result_t result = m_registry->LookupStructMetaInfo(TypeId<T>, &descriptor);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result);
    if (!descriptor)
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotFound);
    InfoHolder holder;
    holder.CopyFrom(&object, descriptor, m_allocator.get());
    static_cast<T*>(holder.get())->mobType = static_cast<Enum>(kind);
    return holder;
}

template <class T>
std::shared_ptr<T> NodeConverter::FromHolder(const InfoHolder& data, uint32_t kind) const
{
    // Only a holder of the class's own descriptor may be read as the class.
    if (!data || data.type_id() != TypeId<T> ||
        static_cast<const T*>(data.get())->mobType.value() != kind)
        throw pyx::InvalidArgumentException(kSource, __LINE__, u"Unexpected mobType");
    return std::make_shared<T>(*static_cast<const T*>(data.get()));
}

#define VZM_NODE_CONVERTER_KIND(_class, _kind)                                                     \
    InfoHolder NodeConverter::ToNodeData(const mob::_class& object) const                          \
    {                                                                                              \
        return To(object, inventory::mob_type::_kind);                                             \
    }                                                                                              \
    std::shared_ptr<mob::_class> NodeConverter::FromNodeData(const InfoHolder& data,               \
                                                             const mob::_class*) const             \
    {                                                                                              \
        return FromHolder<mob::_class>(data, inventory::mob_type::_kind);                          \
    }
VZM_NODE_CONVERTER_KIND(VCenter, VirtualInfrastructure)
VZM_NODE_CONVERTER_KIND(DataCenter, DataCenter)
VZM_NODE_CONVERTER_KIND(ResourcePool, ResourcePool)
VZM_NODE_CONVERTER_KIND(VirtualMachine, VirtualMachine)
VZM_NODE_CONVERTER_KIND(Host, Host)
VZM_NODE_CONVERTER_KIND(ComputeResource, ComputeResource)
VZM_NODE_CONVERTER_KIND(Folder, Folder)
VZM_NODE_CONVERTER_KIND(VApp, VApp)
#undef VZM_NODE_CONVERTER_KIND

bool HoldsObjectRecord(const InfoHolder& data) noexcept
{
    return data && KindOfType(data.type_id()) != 0;
}

uint32_t KindOf(const InfoHolder& data) noexcept
{
    if (!HoldsObjectRecord(data))
        return 0;
    // Every class above starts with its MobInfoBase.
    return static_cast<const inventory::MobInfoBase*>(data.get())->mobType.value();
}

pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryBuilder* target, const InfoHolder& data)
{
    return SetData(mobId, propId, target, pyx::types::variant_t(data));
}

pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryUpdater* target, const InfoHolder& data)
{
    return SetData(mobId, propId, target, pyx::types::variant_t(data));
}

pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryBuilder* target, InfoHolder&& data)
{
    return SetData(mobId, propId, target, pyx::types::variant_t(std::move(data)));
}

pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryUpdater* target, InfoHolder&& data)
{
    return SetData(mobId, propId, target, pyx::types::variant_t(std::move(data)));
}

pyx::result_t GetObjectData(inventory::IInventory* inventory, const pyx::types::string8_t& mobId,
                            uint32_t propId, InfoHolder& data)
{
    if (!inventory)
        return pyx::eInvalidArgument;
    pyx::types::variant_t value;
    const pyx::result_t result = inventory->GetData(mobId, propId, value);
    if (PYX_FAILED(result))
        return result;
    data.reset();
    // The inventory's answer is already a deep copy of the stored record:
    // it is taken over rather than copied once more.
    if (value.Is<InfoHolder>())
        data.swap(value.Get<InfoHolder>());
    return result;
}

} // namespace vcenter_facade_detail
} // namespace vzm
