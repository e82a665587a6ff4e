// The proxies and stubs of the inventory's ten interfaces and the module's
// proxy/stub map.
//
// Each method is declared once, as the tuple of its result and its
// parameters with their directions and kinds; the proxy sends the call
// under {interface id, method index} and the stub serves the same index by
// the same declaration. The method index is the method's place in the
// interface's declaration.
#include "registry.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_events.h>
#include <inventory/iinventory_events_subscription.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_tools.h>
#include <inventory/iinventory_updater.h>
#include <inventory/imob_id_converter.h>
#include <inventory/imob_id_finder.h>

#include <pyx/remoting.h>
#include <pyx/schema_frame.h>

#include <cstdint>
#include <iterator>
#include <utility>

namespace vzm {
namespace inventory {
namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::NoController;
using pyx::remoting::StubBase4;
using pyx::remoting::StubInvoker;
using pyx::types::string8_t;
using pyx::types::variant_t;
using string_list_t = pyx::types::vector_t<pyx::types::string8_t>;

// A method's declaration: its result first, then its parameters.
template <class... Parameters> using Decl = pyx::remoting::Tuple<Out<Scalar<int&>>, Parameters...>;

// The argument kinds of the inventory's methods.
using InMobId = In<Scalar<const string8_t&>>;
using InOutMobId = InOut<Scalar<string8_t&>>;
using InStringList = In<Scalar<const string_list_t&>>;
using InOutStringList = InOut<Scalar<string_list_t&>>;
using InPropId = In<Scalar<uint32_t>>;
using InPath = In<Scalar<const pyx::string16_t&>>;

// The body of a proxy method: method `index` of the proxy's interface.
template <class D, class P, class... Args>
pyx::result_t Call(P* self, uint16_t index, Args&&... args) noexcept
{
    return pyx::remoting::CallProxyMethod<D>(
        self, pyx::remoting::MethodDescriptor{P::IID, index, 0}, std::forward<Args>(args)...);
}

} // namespace

// --- IInventory -----------------------------------------------------------------------

namespace IInventory_PSDeclarations {

using GetValidity_Decl = Decl<InOut<Scalar<validity_t&>>>;
using GetRootMobId_Decl = Decl<InOutMobId>;
using GetParentId_Decl = Decl<InMobId, InOutMobId>;
using GetChildrenList_Decl = Decl<InMobId, InOutStringList>;
using GetData_Decl = Decl<InMobId, InPropId, InOut<Scalar<variant_t&>>>;
using GetAllMobIds_Decl = Decl<InOutStringList>;

class IInventory_Proxy : public IInventory
{
public:
    pyx::result_t GetValidity(validity_t& validity) override
    {
        return Call<GetValidity_Decl>(this, 0, validity);
    }
    pyx::result_t GetRootMobId(string8_t& rootMobId) override
    {
        return Call<GetRootMobId_Decl>(this, 1, rootMobId);
    }
    pyx::result_t GetParentId(const string8_t& mobId, string8_t& parentMobId) override
    {
        return Call<GetParentId_Decl>(this, 2, mobId, parentMobId);
    }
    pyx::result_t GetChildrenList(const string8_t& mobId, string_list_t& children) override
    {
        return Call<GetChildrenList_Decl>(this, 3, mobId, children);
    }
    pyx::result_t GetData(const string8_t& mobId, uint32_t propId, variant_t& value) override
    {
        return Call<GetData_Decl>(this, 4, mobId, propId, value);
    }
    pyx::result_t GetAllMobIds(string_list_t& mobIds) override
    {
        return Call<GetAllMobIds_Decl>(this, 5, mobIds);
    }
};

class IInventory_Stub : public StubBase4<IInventory, NoController<IInventory>>
{
public:
    static constexpr StubInvoker<IInventory> kMethods[] = {
        &InvokeStubMethod<GetValidity_Decl, &IInventory::GetValidity>,
        &InvokeStubMethod<GetRootMobId_Decl, &IInventory::GetRootMobId>,
        &InvokeStubMethod<GetParentId_Decl, &IInventory::GetParentId>,
        &InvokeStubMethod<GetChildrenList_Decl, &IInventory::GetChildrenList>,
        &InvokeStubMethod<GetData_Decl, &IInventory::GetData>,
        &InvokeStubMethod<GetAllMobIds_Decl, &IInventory::GetAllMobIds>,
    };
};

} // namespace IInventory_PSDeclarations

// --- IInventoryBuilder ----------------------------------------------------------------

namespace IInventoryBuilder_PSDeclarations {

using GetInventory_Decl = Decl<Out<Object<IInventory**>>>;
using GetMobIdConverter_Decl = Decl<Out<Object<IMobIdConverter**>>>;
using Commit_Decl = Decl<>;
using AddMobId_Decl = Decl<InMobId>;
using SetParent_Decl = Decl<InMobId, InMobId>;
using SetRoot_Decl = Decl<InMobId>;
using SetData_Decl = Decl<InMobId, InPropId, In<Scalar<const variant_t&>>>;

class IInventoryBuilder_Proxy : public IInventoryBuilder
{
public:
    pyx::result_t GetInventory(IInventory** inventory) override
    {
        return Call<GetInventory_Decl>(this, 0, inventory);
    }
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) override
    {
        return Call<GetMobIdConverter_Decl>(this, 1, converter);
    }
    pyx::result_t Commit() override { return Call<Commit_Decl>(this, 2); }
    pyx::result_t AddMobId(const string8_t& mobId) override
    {
        return Call<AddMobId_Decl>(this, 3, mobId);
    }
    pyx::result_t SetParent(const string8_t& mobId, const string8_t& parentMobId) override
    {
        return Call<SetParent_Decl>(this, 4, mobId, parentMobId);
    }
    pyx::result_t SetRoot(const string8_t& mobId) override
    {
        return Call<SetRoot_Decl>(this, 5, mobId);
    }
    pyx::result_t SetData(const string8_t& mobId, uint32_t propId, const variant_t& value) override
    {
        return Call<SetData_Decl>(this, 6, mobId, propId, value);
    }
};

class IInventoryBuilder_Stub : public StubBase4<IInventoryBuilder, NoController<IInventoryBuilder>>
{
public:
    static constexpr StubInvoker<IInventoryBuilder> kMethods[] = {
        &InvokeStubMethod<GetInventory_Decl, &IInventoryBuilder::GetInventory>,
        &InvokeStubMethod<GetMobIdConverter_Decl, &IInventoryBuilder::GetMobIdConverter>,
        &InvokeStubMethod<Commit_Decl, &IInventoryBuilder::Commit>,
        &InvokeStubMethod<AddMobId_Decl, &IInventoryBuilder::AddMobId>,
        &InvokeStubMethod<SetParent_Decl, &IInventoryBuilder::SetParent>,
        &InvokeStubMethod<SetRoot_Decl, &IInventoryBuilder::SetRoot>,
        &InvokeStubMethod<SetData_Decl, &IInventoryBuilder::SetData>,
    };
};

} // namespace IInventoryBuilder_PSDeclarations

// --- IInventoryLoader -----------------------------------------------------------------

namespace IInventoryLoader_PSDeclarations {

using LoadFromFile_Decl = Decl<InPath>;
using SaveToFile_Decl = Decl<InPath>;

class IInventoryLoader_Proxy : public IInventoryLoader
{
public:
    pyx::result_t LoadFromFile(const pyx::string16_t& path) override
    {
        return Call<LoadFromFile_Decl>(this, 0, path);
    }
    pyx::result_t SaveToFile(const pyx::string16_t& path) override
    {
        return Call<SaveToFile_Decl>(this, 1, path);
    }
};

class IInventoryLoader_Stub : public StubBase4<IInventoryLoader, NoController<IInventoryLoader>>
{
public:
    static constexpr StubInvoker<IInventoryLoader> kMethods[] = {
        &InvokeStubMethod<LoadFromFile_Decl, &IInventoryLoader::LoadFromFile>,
        &InvokeStubMethod<SaveToFile_Decl, &IInventoryLoader::SaveToFile>,
    };
};

} // namespace IInventoryLoader_PSDeclarations

// --- IInventoryManager ----------------------------------------------------------------

namespace IInventoryManager_PSDeclarations {

using GetInventoryView_Decl = Decl<Out<Object<IInventory**>>>;
using CreateInventoryUpdater_Decl = Decl<Out<Object<IInventoryUpdater**>>>;
using BuildNewInventory_Decl = Decl<Out<Object<IInventoryBuilder**>>>;
using CreateInventoryDiffBuilder_Decl = Decl<Out<Object<IInventoryDiffBuilder**>>>;
using GetFullInventory_Decl = Decl<Out<Object<IInventory**>>>;

class IInventoryManager_Proxy : public IInventoryManager
{
public:
    pyx::result_t GetInventoryView(IInventory** inventory) override
    {
        return Call<GetInventoryView_Decl>(this, 0, inventory);
    }
    pyx::result_t CreateInventoryUpdater(IInventoryUpdater** updater) override
    {
        return Call<CreateInventoryUpdater_Decl>(this, 1, updater);
    }
    pyx::result_t BuildNewInventory(IInventoryBuilder** builder) override
    {
        return Call<BuildNewInventory_Decl>(this, 2, builder);
    }
    // The diff builder has no proxy: across a connection the handle cannot
    // be turned into one, and the call fails with that code.
    pyx::result_t CreateInventoryDiffBuilder(IInventoryDiffBuilder** builder) override
    {
        return Call<CreateInventoryDiffBuilder_Decl>(this, 3, builder);
    }
    pyx::result_t GetFullInventory(IInventory** inventory) override
    {
        return Call<GetFullInventory_Decl>(this, 4, inventory);
    }
};

class IInventoryManager_Stub : public StubBase4<IInventoryManager, NoController<IInventoryManager>>
{
public:
    static constexpr StubInvoker<IInventoryManager> kMethods[] = {
        &InvokeStubMethod<GetInventoryView_Decl, &IInventoryManager::GetInventoryView>,
        &InvokeStubMethod<CreateInventoryUpdater_Decl, &IInventoryManager::CreateInventoryUpdater>,
        &InvokeStubMethod<BuildNewInventory_Decl, &IInventoryManager::BuildNewInventory>,
        &InvokeStubMethod<CreateInventoryDiffBuilder_Decl,
                          &IInventoryManager::CreateInventoryDiffBuilder>,
        &InvokeStubMethod<GetFullInventory_Decl, &IInventoryManager::GetFullInventory>,
    };
};

} // namespace IInventoryManager_PSDeclarations

// --- IInventoryTools ------------------------------------------------------------------

namespace IInventoryTools_PSDeclarations {

using GetSelfMobId_Decl = Decl<InOutMobId>;
using GetMobIdsByType_Decl = Decl<In<Scalar<mob_type_t>>, InOutStringList>;

class IInventoryTools_Proxy : public IInventoryTools
{
public:
    pyx::result_t GetSelfMobId(string8_t& mobId) override
    {
        return Call<GetSelfMobId_Decl>(this, 0, mobId);
    }
    pyx::result_t GetMobIdsByType(mob_type_t type, string_list_t& mobIds) override
    {
        return Call<GetMobIdsByType_Decl>(this, 1, type, mobIds);
    }
};

class IInventoryTools_Stub : public StubBase4<IInventoryTools, NoController<IInventoryTools>>
{
public:
    static constexpr StubInvoker<IInventoryTools> kMethods[] = {
        &InvokeStubMethod<GetSelfMobId_Decl, &IInventoryTools::GetSelfMobId>,
        &InvokeStubMethod<GetMobIdsByType_Decl, &IInventoryTools::GetMobIdsByType>,
    };
};

} // namespace IInventoryTools_PSDeclarations

// --- IInventoryUpdater ----------------------------------------------------------------

namespace IInventoryUpdater_PSDeclarations {

using GetInventory_Decl = Decl<Out<Object<IInventory**>>>;
using GetMobIdConverter_Decl = Decl<Out<Object<IMobIdConverter**>>>;
using Commit_Decl = Decl<>;
using AddMobId_Decl = Decl<InMobId>;
using DelMobId_Decl = Decl<InMobId>;
using SetParent_Decl = Decl<InMobId, InMobId>;
using SetData_Decl = Decl<InMobId, InPropId, In<Scalar<const variant_t&>>>;

class IInventoryUpdater_Proxy : public IInventoryUpdater
{
public:
    pyx::result_t GetInventory(IInventory** inventory) override
    {
        return Call<GetInventory_Decl>(this, 0, inventory);
    }
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) override
    {
        return Call<GetMobIdConverter_Decl>(this, 1, converter);
    }
    pyx::result_t Commit() override { return Call<Commit_Decl>(this, 2); }
    pyx::result_t AddMobId(const string8_t& mobId) override
    {
        return Call<AddMobId_Decl>(this, 3, mobId);
    }
    pyx::result_t DelMobId(const string8_t& mobId) override
    {
        return Call<DelMobId_Decl>(this, 4, mobId);
    }
    pyx::result_t SetParent(const string8_t& mobId, const string8_t& parentMobId) override
    {
        return Call<SetParent_Decl>(this, 5, mobId, parentMobId);
    }
    pyx::result_t SetData(const string8_t& mobId, uint32_t propId, const variant_t& value) override
    {
        return Call<SetData_Decl>(this, 6, mobId, propId, value);
    }
};

class IInventoryUpdater_Stub : public StubBase4<IInventoryUpdater, NoController<IInventoryUpdater>>
{
public:
    static constexpr StubInvoker<IInventoryUpdater> kMethods[] = {
        &InvokeStubMethod<GetInventory_Decl, &IInventoryUpdater::GetInventory>,
        &InvokeStubMethod<GetMobIdConverter_Decl, &IInventoryUpdater::GetMobIdConverter>,
        &InvokeStubMethod<Commit_Decl, &IInventoryUpdater::Commit>,
        &InvokeStubMethod<AddMobId_Decl, &IInventoryUpdater::AddMobId>,
        &InvokeStubMethod<DelMobId_Decl, &IInventoryUpdater::DelMobId>,
        &InvokeStubMethod<SetParent_Decl, &IInventoryUpdater::SetParent>,
        &InvokeStubMethod<SetData_Decl, &IInventoryUpdater::SetData>,
    };
};

} // namespace IInventoryUpdater_PSDeclarations

// --- IInventoryEvents -----------------------------------------------------------------

namespace IInventoryEvents_PSDeclarations {

using InOutInventory = InOut<Object<IInventory*>>;
using InValidity = In<Scalar<validity_t>>;

using OnInventoryChanged_Decl = Decl<InOutInventory>;
using OnInventoryUpdated_Decl = Decl<InOutInventory, InStringList, InStringList, InStringList>;
using OnValidityChanged_Decl = Decl<InOutInventory, InValidity, InValidity>;

class IInventoryEvents_Proxy : public IInventoryEvents
{
public:
    pyx::result_t OnInventoryChanged(IInventory* inventory) override
    {
        return Call<OnInventoryChanged_Decl>(this, 0, inventory);
    }
    pyx::result_t OnInventoryUpdated(IInventory* inventory, const string_list_t& added,
                                     const string_list_t& removed,
                                     const string_list_t& changed) override
    {
        return Call<OnInventoryUpdated_Decl>(this, 1, inventory, added, removed, changed);
    }
    pyx::result_t OnValidityChanged(IInventory* inventory, validity_t oldValidity,
                                    validity_t newValidity) override
    {
        return Call<OnValidityChanged_Decl>(this, 2, inventory, oldValidity, newValidity);
    }
};

class IInventoryEvents_Stub : public StubBase4<IInventoryEvents, NoController<IInventoryEvents>>
{
public:
    static constexpr StubInvoker<IInventoryEvents> kMethods[] = {
        &InvokeStubMethod<OnInventoryChanged_Decl, &IInventoryEvents::OnInventoryChanged>,
        &InvokeStubMethod<OnInventoryUpdated_Decl, &IInventoryEvents::OnInventoryUpdated>,
        &InvokeStubMethod<OnValidityChanged_Decl, &IInventoryEvents::OnValidityChanged>,
    };
};

} // namespace IInventoryEvents_PSDeclarations

// --- IInventoryEventsSubscription -------------------------------------------------------

namespace IInventoryEventsSubscription_PSDeclarations {

using Subscribe_Decl = Decl<In<Object<IInventoryEvents*>>>;
using Unsubscribe_Decl = Decl<In<Object<IInventoryEvents*>>>;

class IInventoryEventsSubscription_Proxy : public IInventoryEventsSubscription
{
public:
    pyx::result_t Subscribe(IInventoryEvents* events) override
    {
        return Call<Subscribe_Decl>(this, 0, events);
    }
    pyx::result_t Unsubscribe(IInventoryEvents* events) override
    {
        return Call<Unsubscribe_Decl>(this, 1, events);
    }
};

class IInventoryEventsSubscription_Stub
    : public StubBase4<IInventoryEventsSubscription, NoController<IInventoryEventsSubscription>>
{
public:
    static constexpr StubInvoker<IInventoryEventsSubscription> kMethods[] = {
        &InvokeStubMethod<Subscribe_Decl, &IInventoryEventsSubscription::Subscribe>,
        &InvokeStubMethod<Unsubscribe_Decl, &IInventoryEventsSubscription::Unsubscribe>,
    };
};

} // namespace IInventoryEventsSubscription_PSDeclarations

// --- IMobIdConverter ------------------------------------------------------------------

namespace IMobIdConverter_PSDeclarations {

using ConvertMobId_Decl = Decl<InMobId, InOutMobId>;
using ConvertMobIdBack_Decl = Decl<InMobId, InOutMobId>;

class IMobIdConverter_Proxy : public IMobIdConverter
{
public:
    pyx::result_t ConvertMobId(const string8_t& mobId, string8_t& convertedMobId) override
    {
        return Call<ConvertMobId_Decl>(this, 0, mobId, convertedMobId);
    }
    pyx::result_t ConvertMobIdBack(const string8_t& mobId, string8_t& convertedMobId) override
    {
        return Call<ConvertMobIdBack_Decl>(this, 1, mobId, convertedMobId);
    }
};

class IMobIdConverter_Stub : public StubBase4<IMobIdConverter, NoController<IMobIdConverter>>
{
public:
    static constexpr StubInvoker<IMobIdConverter> kMethods[] = {
        &InvokeStubMethod<ConvertMobId_Decl, &IMobIdConverter::ConvertMobId>,
        &InvokeStubMethod<ConvertMobIdBack_Decl, &IMobIdConverter::ConvertMobIdBack>,
    };
};

} // namespace IMobIdConverter_PSDeclarations

// --- IMobIdFinder ---------------------------------------------------------------------

namespace IMobIdFinder_PSDeclarations {

using FindMobId_Decl = Decl<InPath, InPath, InOutMobId>;
using FindMobIdByUuid_Decl = Decl<In<Scalar<pyx::guid_t>>, InOutMobId>;
using FindMobIdByInstanceUuid_Decl = Decl<In<Scalar<pyx::guid_t>>, InOutMobId>;

class IMobIdFinder_Proxy : public IMobIdFinder
{
public:
    pyx::result_t FindMobId(const pyx::string16_t& machineUuid, const pyx::string16_t& configFile,
                            string8_t& mobId) override
    {
        return Call<FindMobId_Decl>(this, 0, machineUuid, configFile, mobId);
    }
    pyx::result_t FindMobIdByUuid(pyx::guid_t uuid, string8_t& mobId) override
    {
        return Call<FindMobIdByUuid_Decl>(this, 1, uuid, mobId);
    }
    pyx::result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid, string8_t& mobId) override
    {
        return Call<FindMobIdByInstanceUuid_Decl>(this, 2, instanceUuid, mobId);
    }
};

class IMobIdFinder_Stub : public StubBase4<IMobIdFinder, NoController<IMobIdFinder>>
{
public:
    static constexpr StubInvoker<IMobIdFinder> kMethods[] = {
        &InvokeStubMethod<FindMobId_Decl, &IMobIdFinder::FindMobId>,
        &InvokeStubMethod<FindMobIdByUuid_Decl, &IMobIdFinder::FindMobIdByUuid>,
        &InvokeStubMethod<FindMobIdByInstanceUuid_Decl, &IMobIdFinder::FindMobIdByInstanceUuid>,
    };
};

} // namespace IMobIdFinder_PSDeclarations

// --- the map --------------------------------------------------------------------------

namespace {

#define PS_ENTRY(I)                                                                                \
    pyx::remoting::MakeProxyStubMapEntry<I, I##_PSDeclarations::I##_Proxy,                         \
                                         I##_PSDeclarations::I##_Stub>()

constexpr pyx::remoting::ProxyStubMapEntry kEntries[] = {
    PS_ENTRY(IInventory),       PS_ENTRY(IInventoryBuilder),
    PS_ENTRY(IInventoryLoader), PS_ENTRY(IInventoryManager),
    PS_ENTRY(IInventoryTools),  PS_ENTRY(IInventoryUpdater),
    PS_ENTRY(IInventoryEvents), PS_ENTRY(IInventoryEventsSubscription),
    PS_ENTRY(IMobIdConverter),  PS_ENTRY(IMobIdFinder),
};

#undef PS_ENTRY

} // namespace

namespace proxy_factory_PSMap {

const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries,
                                                   static_cast<uint32_t>(std::size(kEntries))};

} // namespace proxy_factory_PSMap
} // namespace inventory
} // namespace vzm
