// The vCenter objects as the server handler holds them and their inventory
// data form: a structure holder (the object with its descriptor and
// allocator) kept in a variant under the object data property of each node.
#pragma once

#include <infra_manager_schema/structures.h>
#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_updater.h>

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>

#include <memory>

namespace vzm {
namespace vcenter_facade_detail {

// The property under which every node keeps its object record.
constexpr uint32_t kObjectDataPropId = 0xCC263B4Cu;

// An inventory data value: one object of an inventory kind, owned.
using InfoHolder = pyx::anydescrptr_holder_t<void>;

class INodeConverter
{
public:
    virtual ~INodeConverter() = default;

    // A deep copy of `object` through its class's descriptor, with `mobType`
    // set to the class's kind code on the copy only. An unknown descriptor
    // throws pyx::CheckResultFailedException with the registry's code, a
    // failed allocation std::bad_alloc.
    virtual InfoHolder ToNodeData(const vcenter::mob_info::VCenter& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::DataCenter& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::ResourcePool& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::VirtualMachine& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::Host& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::ComputeResource& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::Folder& object) const = 0;
    virtual InfoHolder ToNodeData(const vcenter::mob_info::VApp& object) const = 0;

    // A new object copied from the held one. An empty holder, one whose
    // descriptor is not the class's own, or a `mobType` other than the
    // class's kind throws pyx::InvalidArgumentException "Unexpected mobType".
    virtual std::shared_ptr<vcenter::mob_info::VCenter>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::VCenter*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::DataCenter>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::DataCenter*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::ResourcePool>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::ResourcePool*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::VirtualMachine>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::VirtualMachine*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::Host>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::Host*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::ComputeResource>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::ComputeResource*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::Folder>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::Folder*) const = 0;
    virtual std::shared_ptr<vcenter::mob_info::VApp>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::VApp*) const = 0;

    template <class T> std::shared_ptr<T> From(const InfoHolder& data) const
    {
        return FromNodeData(data, static_cast<const T*>(nullptr));
    }
};

class NodeConverter final : public INodeConverter
{
public:
    // Takes the allocator and the structure registry from `locator`; a
    // failure throws pyx::CheckResultFailedException with the code.
    explicit NodeConverter(pyx::IServiceLocator* locator);

    InfoHolder ToNodeData(const vcenter::mob_info::VCenter& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::DataCenter& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::ResourcePool& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::VirtualMachine& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::Host& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::ComputeResource& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::Folder& object) const override;
    InfoHolder ToNodeData(const vcenter::mob_info::VApp& object) const override;

    std::shared_ptr<vcenter::mob_info::VCenter>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::VCenter*) const override;
    std::shared_ptr<vcenter::mob_info::DataCenter>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::DataCenter*) const override;
    std::shared_ptr<vcenter::mob_info::ResourcePool>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::ResourcePool*) const override;
    std::shared_ptr<vcenter::mob_info::VirtualMachine>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::VirtualMachine*) const override;
    std::shared_ptr<vcenter::mob_info::Host>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::Host*) const override;
    std::shared_ptr<vcenter::mob_info::ComputeResource>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::ComputeResource*) const override;
    std::shared_ptr<vcenter::mob_info::Folder>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::Folder*) const override;
    std::shared_ptr<vcenter::mob_info::VApp>
    FromNodeData(const InfoHolder& data, const vcenter::mob_info::VApp*) const override;

private:
    template <class T> InfoHolder To(const T& object, uint32_t kind) const;
    template <class T> std::shared_ptr<T> FromHolder(const InfoHolder& data, uint32_t kind) const;

    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::IAllocator> m_allocator;
    pyx::objptr_t<pyx::IStructMetaInfoRegistry> m_registry;
};

// The holder holds an object of one of the eight vCenter classes.
bool HoldsObjectRecord(const InfoHolder& data) noexcept;
// The `mobType` of the held object; 0 unless HoldsObjectRecord.
uint32_t KindOf(const InfoHolder& data) noexcept;

// Writes `data` (copied into a variant) as the node's property; the
// target's result code.
pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryBuilder* target, const InfoHolder& data);
pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryUpdater* target, const InfoHolder& data);
// The same, handing `data` itself to the variant.
pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryBuilder* target, InfoHolder&& data);
pyx::result_t SetObjectData(const pyx::types::string8_t& mobId, uint32_t propId,
                            inventory::IInventoryUpdater* target, InfoHolder&& data);
// Reads the node's property into `data` as a deep copy; on a negative
// result `data` is left as it was.
pyx::result_t GetObjectData(inventory::IInventory* inventory, const pyx::types::string8_t& mobId,
                            uint32_t propId, InfoHolder& data);

} // namespace vcenter_facade_detail
} // namespace vzm
