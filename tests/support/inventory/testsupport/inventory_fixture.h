// The services an inventory needs, behind one fake locator: counting
// allocator, recording tracer, the descriptors of inventory_schema and
// infra_manager_schema, a memory storage as the persistent storage service,
// the host's adapter, data storage, serializer, binary serializer and XML
// services, and the
// module's events dispatcher. Helpers make records and read traces.
#pragma once

#include "inventory.h"
#include "inventory_events_dispatcher.h"
#include "inventory_manager.h"

#include <infra_manager_schema/structures.h>
#include <inventory_schema/structures.h>

#include <pyx/anydescrptr.h>
#include <pyx/object.h>
#include <pyx/remoting_layer.h>
#include <pyx_host/remoting_loopback.h>
#include <pyx_host/storage_services.h>
#include <pyx_host/xml_services.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace inventory_test {

using pyx::objptr_t;
using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;
using pyx::types::vector_t;
using vzm::inventory::IInventory;

constexpr uint32_t kMobInfo = vzm::inventory::kMobInfoPropId;

inline const testsupport::SchemaModule& InventorySchema()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so");
}
inline const testsupport::SchemaModule& InfraSchema()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/infra_manager_schema.so");
}

inline std::vector<std::string> Ids(const vector_t<string8_t>& ids)
{
    std::vector<std::string> result;
    for (const string8_t& id : ids)
        result.emplace_back(id.data(), id.size());
    return result;
}

// Creates the store's inventory manager over `locator` into `manager` (one
// reference); the creation's result.
inline result_t CreateInventoryManager(pyx::IServiceLocator* locator,
                                       objptr_t<vzm::inventory::IInventoryManager>& manager)
{
    using Manager = pyx::Object<vzm::inventory::InventoryManager, pyx::LocatorObjectFactory>;
    Manager* created = nullptr;
    const result_t result = Manager::CreateObject(locator, &created);
    manager.reset();
    if (PYX_SUCCEEDED(result))
        manager.Attach(static_cast<vzm::inventory::IInventoryManager*>(created));
    return result;
}

struct Services
{
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::MetaInfoRegistry registry;
    objptr_t<testsupport::MemoryStorage> root = testsupport::MemoryStorage::CreateRoot();
    std::vector<objptr_t<pyx::IObject>> held;
    std::vector<pyx::iid_t> served;
    objptr_t<vzm::inventory::IInventoryEvents> events;
    testsupport::FakeLocator locator; // declared last: it lets go of the others first

    Services()
    {
        EXPECT_TRUE(InventorySchema().RegisterDescriptors(0xFED7BB5Eu, registry));
        EXPECT_TRUE(InfraSchema().RegisterDescriptors(0x3C765326u, registry));
        Start();
    }
    // With `descriptors` in place of the schema modules' own, for a program
    // that loads no module (a fuzz target, whose build makes none).
    explicit Services(const std::vector<const pyx::SerObjDescriptorEntry*>& descriptors)
    {
        for (const pyx::SerObjDescriptorEntry* descriptor : descriptors)
            registry.Register(descriptor);
        Start();
    }
    void Start()
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        locator.Serve(pyx::IMetaInfoProvider::IID, static_cast<pyx::IMetaInfoProvider*>(&registry));
        objptr_t<pyx::IObject> object;
        pyx_host::CreatePersistentStorageService(root.get(), object.Ref());
        ServeAs(object, pyx_host::kPersistentStorageServiceKey);
        pyx_host::CreateStorageAdapterFactory(&locator, object.Ref());
        ServeAs(object, pyx_host::kStorageAdapterFactoryKeys[0]);
        pyx_host::CreateSerializableDataStorageFactory(&locator, object.Ref());
        ServeAs(object, pyx_host::kSerializableDataStorageFactoryKeys[0]);
        pyx_host::CreateStorageSerializerService(&locator, object.Ref());
        ServeAs(object, pyx_host::kStorageSerializerKeys[0]);
        pyx_host::CreateXmlStorageFactory(&locator, object.Ref());
        ServeAs(object, 0x570372FAu);
        pyx::remoting::IRemotingSerializer* serializer = nullptr;
        EXPECT_EQ(pyx_host::remoting::CreateRemotingSerializer(&locator, &serializer), pyx::sOK);
        object.Attach(serializer);
        ServeAs(object, pyx::remoting::IRemotingSerializer::IID);
        using Dispatcher =
            pyx::Object<vzm::inventory::InventoryEventsDispatcher, pyx::LocatorObjectFactory>;
        Dispatcher* dispatcher = nullptr;
        EXPECT_EQ(Dispatcher::CreateObject(&locator, &dispatcher), pyx::sOK);
        events.Attach(static_cast<vzm::inventory::IInventoryEvents*>(dispatcher));
        locator.Serve(vzm::inventory::IInventoryEvents::IID, events.get());
        locator.Serve(vzm::inventory::IInventoryEventsSubscription::IID,
                      static_cast<vzm::inventory::IInventoryEventsSubscription*>(dispatcher));
    }
    ~Services()
    {
        // The dispatcher and the host's objects hold the locator: they go
        // while it is still there.
        locator.Withdraw(vzm::inventory::IInventoryEvents::IID);
        locator.Withdraw(vzm::inventory::IInventoryEventsSubscription::IID);
        events.reset();
        for (pyx::iid_t iid : served)
            locator.Withdraw(iid);
        held.clear();
    }

    void ServeAs(objptr_t<pyx::IObject>& object, pyx::iid_t iid)
    {
        ASSERT_TRUE(object);
        objptr_t<pyx::IObject> face;
        ASSERT_EQ(object->QueryInterface(iid, reinterpret_cast<void**>(face.Ref().get())),
                  pyx::sOK);
        locator.Serve(iid, face.get());
        served.push_back(iid);
        held.push_back(object);
        object.reset();
    }

    objptr_t<IInventory> NewInventory()
    {
        objptr_t<IInventory> inventory;
        EXPECT_EQ(vzm::inventory::Inventory::Create(&locator, inventory.Ref()), pyx::sOK);
        return inventory;
    }

    // A record of type T in a value, its memory from the counting allocator.
    template <class T> variant_t Record(const T& record)
    {
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        EXPECT_EQ(registry.GetMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &descriptor), pyx::sOK);
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&record, descriptor, &allocator);
        return variant_t(std::move(holder));
    }

    bool Traced(const std::string& part) const { return tracer.Contains(part); }
    size_t Count(const std::string& part) const
    {
        size_t count = 0;
        for (const auto& line : tracer.Lines())
            count += line.text.find(part) != std::string::npos;
        return count;
    }
};

template <class T>
T MakeRecord(const char* id, vzm::inventory::mob_type::Enum type, const char16_t* name = u"")
{
    T record;
    record.mobId = id;
    record.mobType = type;
    record.name = name;
    return record;
}

inline pyx::guid_t Guid(uint8_t seed)
{
    pyx::guid_t guid;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&guid);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    return guid;
}

// The record of a node as a copy of type T; fails the test without one.
template <class T> T ReadRecord(IInventory* inventory, const char* id)
{
    variant_t value;
    EXPECT_EQ(inventory->GetData(string8_t(id), kMobInfo, value), pyx::sOK);
    const auto* record = vzm::inventory::MobInfoOf(value);
    EXPECT_NE(record, nullptr);
    return record ? *static_cast<const T*>(record) : T();
}

// Copies `inventory` through its copier into `copy`; the first failure.
inline result_t CopyInventory(const objptr_t<IInventory>& inventory, objptr_t<IInventory>& copy)
{
    objptr_t<vzm::inventory::detail::IInventoryCopier> copier;
    const result_t queried = pyx::QueryInterface(inventory, copier.Ref());
    if (PYX_FAILED(queried))
        return queried;
    return copier->CopyInventory(copy.Ref());
}

// A copy of `inventory`; fails the test without one.
inline objptr_t<IInventory> CopyOf(const objptr_t<IInventory>& inventory)
{
    objptr_t<IInventory> copy;
    EXPECT_EQ(CopyInventory(inventory, copy), pyx::sOK);
    return copy;
}

} // namespace inventory_test
