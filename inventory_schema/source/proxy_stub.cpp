// The proxies and stubs of the inventory's ten interfaces and the module's
// proxy/stub map.
//
// Each method is declared once, as the tuple of its result and its
// parameters with their directions and kinds; the proxy sends the call
// under {interface id, method index} and the stub serves the same index by
// the same declaration. The method index is the method's place in the
// interface's declaration.
#include "proxy_stub.h"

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

namespace vzm {
namespace inventory {
namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::CallProxyMethodAt;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::MethodDecl;
using pyx::remoting::StubOf;
using pyx::types::string8_t;
using pyx::types::variant_t;
using string_list_t = pyx::types::vector_t<pyx::types::string8_t>;

// The argument kinds of the inventory's methods.
using InMobId = In<Scalar<const string8_t&>>;
using InOutMobId = InOut<Scalar<string8_t&>>;
using InStringList = In<Scalar<const string_list_t&>>;
using InOutStringList = InOut<Scalar<string_list_t&>>;
using InPropId = In<Scalar<uint32_t>>;
using InPath = In<Scalar<const pyx::string16_t&>>;

} // namespace

// --- IInventory -----------------------------------------------------------------------

namespace IInventory_PSDeclarations {

using GetValidity_Decl = MethodDecl<InOut<Scalar<validity_t&>>>;
using GetRootMobId_Decl = MethodDecl<InOutMobId>;
using GetParentId_Decl = MethodDecl<InMobId, InOutMobId>;
using GetChildrenList_Decl = MethodDecl<InMobId, InOutStringList>;
using GetData_Decl = MethodDecl<InMobId, InPropId, InOut<Scalar<variant_t&>>>;
using GetAllMobIds_Decl = MethodDecl<InOutStringList>;

// The caller's side of IInventory. Each method passes its declaration, its index and its arguments
// to the engine. The indices 0 to 5 must agree with the order of the methods in IInventory_Stub
// below, where the place in the list is the index; a method moved in one has to be moved in the
// other.
class IInventory_Proxy : public IInventory
{
public:
    // The result is an in-out reference, not an out parameter, as are the other values that this
    // interface returns.
    pyx::result_t GetValidity(validity_t& validity) override
    {
        return CallProxyMethodAt<GetValidity_Decl>(this, 0, validity);
    }
    pyx::result_t GetRootMobId(string8_t& rootMobId) override
    {
        return CallProxyMethodAt<GetRootMobId_Decl>(this, 1, rootMobId);
    }
    // Both ids have the same C++ type and are told apart by place and direction: the first is
    // sent, the second receives the parent.
    pyx::result_t GetParentId(const string8_t& mobId, string8_t& parentMobId) override
    {
        return CallProxyMethodAt<GetParentId_Decl>(this, 2, mobId, parentMobId);
    }
    // Takes an id and fills a list of ids. The list comes back as a value, so later changes to the
    // inventory do not reach it.
    pyx::result_t GetChildrenList(const string8_t& mobId, string_list_t& children) override
    {
        return CallProxyMethodAt<GetChildrenList_Decl>(this, 3, mobId, children);
    }
    // The property id is a plain number, and the variant brings the type of the value with it, so
    // one method serves properties of different types.
    pyx::result_t GetData(const string8_t& mobId, uint32_t propId, variant_t& value) override
    {
        return CallProxyMethodAt<GetData_Decl>(this, 4, mobId, propId, value);
    }
    // The last index of this interface. A method added after it leaves the existing numbers as
    // they are.
    pyx::result_t GetAllMobIds(string_list_t& mobIds) override
    {
        return CallProxyMethodAt<GetAllMobIds_Decl>(this, 5, mobIds);
    }
};

using IInventory_Stub =
    StubOf<IInventory, &InvokeStubMethod<GetValidity_Decl, &IInventory::GetValidity>,
           &InvokeStubMethod<GetRootMobId_Decl, &IInventory::GetRootMobId>,
           &InvokeStubMethod<GetParentId_Decl, &IInventory::GetParentId>,
           &InvokeStubMethod<GetChildrenList_Decl, &IInventory::GetChildrenList>,
           &InvokeStubMethod<GetData_Decl, &IInventory::GetData>,
           &InvokeStubMethod<GetAllMobIds_Decl, &IInventory::GetAllMobIds>>;

} // namespace IInventory_PSDeclarations

// --- IInventoryBuilder and IInventoryUpdater -----------------------------------------

// The builder and the updater edit an inventory through the same five methods
// at the same places (0 to 3 and 6); they differ only at 4 and 5.
namespace InventoryEdit_PSDeclarations {

using GetInventory_Decl = MethodDecl<Out<Object<IInventory**>>>;
using GetMobIdConverter_Decl = MethodDecl<Out<Object<IMobIdConverter**>>>;
using Commit_Decl = MethodDecl<>;
using AddMobId_Decl = MethodDecl<InMobId>;
using SetParent_Decl = MethodDecl<InMobId, InMobId>;
using SetData_Decl = MethodDecl<InMobId, InPropId, In<Scalar<const variant_t&>>>;

// The shared methods of proxy class P of interface I.
template <class I, class P> class InventoryEdit_Proxy : public I
{
public:
    // Returns an object, not a value: the caller receives an interface pointer to use for further
    // calls. IInventory has its own row in the map at the end, which this needs in order to cross
    // a connection.
    pyx::result_t GetInventory(IInventory** inventory) override
    {
        return CallProxyMethodAt<GetInventory_Decl>(Self(), 0, inventory);
    }
    // As with the inventory, what comes back is an interface pointer; its calls go through
    // IMobIdConverter_Proxy.
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) override
    {
        return CallProxyMethodAt<GetMobIdConverter_Decl>(Self(), 1, converter);
    }
    // The empty declaration means that there are no arguments. The edits were sent before, one
    // call for each, so nothing but the request itself is left to send.
    pyx::result_t Commit() override { return CallProxyMethodAt<Commit_Decl>(Self(), 2); }
    // One id for each call, so an inventory of 1000 objects takes 1000 calls through this proxy.
    pyx::result_t AddMobId(const string8_t& mobId) override
    {
        return CallProxyMethodAt<AddMobId_Decl>(Self(), 3, mobId);
    }
    // Index 6 fits both interfaces because each has exactly two methods of its own order before
    // it: SetParent and SetRoot in the builder, DelMobId and SetParent in the updater. A method
    // put in before it in just one of them would end the sharing.
    pyx::result_t SetData(const string8_t& mobId, uint32_t propId, const variant_t& value) override
    {
        return CallProxyMethodAt<SetData_Decl>(Self(), 6, mobId, propId, value);
    }

private:
    // The engine finds the proxy state through the most derived proxy class.
    P* Self() noexcept { return static_cast<P*>(this); }
};

} // namespace InventoryEdit_PSDeclarations

namespace IInventoryBuilder_PSDeclarations {

using namespace InventoryEdit_PSDeclarations;
using SetRoot_Decl = MethodDecl<InMobId>;

// Passes itself as P to the shared base, so that Self() there yields this class. It adds the two
// methods whose places the updater does not share.
class IInventoryBuilder_Proxy
    : public InventoryEdit_Proxy<IInventoryBuilder, IInventoryBuilder_Proxy>
{
public:
    // The declaration is shared with the updater, but the index is not: 4 here, 5 there. The child
    // comes first and the parent second; both have the same type, so the compiler does not notice
    // a swap.
    pyx::result_t SetParent(const string8_t& mobId, const string8_t& parentMobId) override
    {
        return CallProxyMethodAt<SetParent_Decl>(this, 4, mobId, parentMobId);
    }
    // Found in the builder alone; the updater uses index 5 for SetParent.
    pyx::result_t SetRoot(const string8_t& mobId) override
    {
        return CallProxyMethodAt<SetRoot_Decl>(this, 5, mobId);
    }
};

using IInventoryBuilder_Stub =
    StubOf<IInventoryBuilder,
           &InvokeStubMethod<GetInventory_Decl, &IInventoryBuilder::GetInventory>,
           &InvokeStubMethod<GetMobIdConverter_Decl, &IInventoryBuilder::GetMobIdConverter>,
           &InvokeStubMethod<Commit_Decl, &IInventoryBuilder::Commit>,
           &InvokeStubMethod<AddMobId_Decl, &IInventoryBuilder::AddMobId>,
           &InvokeStubMethod<SetParent_Decl, &IInventoryBuilder::SetParent>,
           &InvokeStubMethod<SetRoot_Decl, &IInventoryBuilder::SetRoot>,
           &InvokeStubMethod<SetData_Decl, &IInventoryBuilder::SetData>>;

} // namespace IInventoryBuilder_PSDeclarations

namespace IInventoryUpdater_PSDeclarations {

using namespace InventoryEdit_PSDeclarations;
using DelMobId_Decl = MethodDecl<InMobId>;

// The counterpart of the builder's proxy, with the same base and its own methods at 4 and 5.
class IInventoryUpdater_Proxy
    : public InventoryEdit_Proxy<IInventoryUpdater, IInventoryUpdater_Proxy>
{
public:
    // Index 4 is SetParent in the builder. The two do not collide, because the interface id
    // travels with the index.
    pyx::result_t DelMobId(const string8_t& mobId) override
    {
        return CallProxyMethodAt<DelMobId_Decl>(this, 4, mobId);
    }
    // Must not be moved up into the shared base, which passes one fixed index for both interfaces.
    pyx::result_t SetParent(const string8_t& mobId, const string8_t& parentMobId) override
    {
        return CallProxyMethodAt<SetParent_Decl>(this, 5, mobId, parentMobId);
    }
};

using IInventoryUpdater_Stub =
    StubOf<IInventoryUpdater,
           &InvokeStubMethod<GetInventory_Decl, &IInventoryUpdater::GetInventory>,
           &InvokeStubMethod<GetMobIdConverter_Decl, &IInventoryUpdater::GetMobIdConverter>,
           &InvokeStubMethod<Commit_Decl, &IInventoryUpdater::Commit>,
           &InvokeStubMethod<AddMobId_Decl, &IInventoryUpdater::AddMobId>,
           &InvokeStubMethod<DelMobId_Decl, &IInventoryUpdater::DelMobId>,
           &InvokeStubMethod<SetParent_Decl, &IInventoryUpdater::SetParent>,
           &InvokeStubMethod<SetData_Decl, &IInventoryUpdater::SetData>>;

} // namespace IInventoryUpdater_PSDeclarations

// --- IInventoryLoader -----------------------------------------------------------------

namespace IInventoryLoader_PSDeclarations {

using LoadFromFile_Decl = MethodDecl<InPath>;
using SaveToFile_Decl = MethodDecl<InPath>;

// Both methods send a path and nothing else, and their declarations are the same type. Only the
// index tells loading from saving, so the compiler would accept the two swapped.
class IInventoryLoader_Proxy : public IInventoryLoader
{
public:
    // The path goes over as text and is used where the real object runs, so it has to be valid
    // there, not at the caller.
    pyx::result_t LoadFromFile(const pyx::string16_t& path) override
    {
        return CallProxyMethodAt<LoadFromFile_Decl>(this, 0, path);
    }
    // As with loading, the file belongs to the side of the real object; its contents are not
    // returned to the caller.
    pyx::result_t SaveToFile(const pyx::string16_t& path) override
    {
        return CallProxyMethodAt<SaveToFile_Decl>(this, 1, path);
    }
};

using IInventoryLoader_Stub =
    StubOf<IInventoryLoader, &InvokeStubMethod<LoadFromFile_Decl, &IInventoryLoader::LoadFromFile>,
           &InvokeStubMethod<SaveToFile_Decl, &IInventoryLoader::SaveToFile>>;

} // namespace IInventoryLoader_PSDeclarations

// --- IInventoryManager ----------------------------------------------------------------

namespace IInventoryManager_PSDeclarations {

using GetInventoryView_Decl = MethodDecl<Out<Object<IInventory**>>>;
using CreateInventoryUpdater_Decl = MethodDecl<Out<Object<IInventoryUpdater**>>>;
using BuildNewInventory_Decl = MethodDecl<Out<Object<IInventoryBuilder**>>>;
using CreateInventoryDiffBuilder_Decl = MethodDecl<Out<Object<IInventoryDiffBuilder**>>>;
using GetFullInventory_Decl = MethodDecl<Out<Object<IInventory**>>>;

// Each of the five methods returns an object through an out pointer. The interface of such an
// object needs a row in the map at the end to be usable across a connection; the inventory, the
// updater and the builder have one.
class IInventoryManager_Proxy : public IInventoryManager
{
public:
    // Has the same declaration as GetFullInventory, so index 0 as against 4 is what separates the
    // two.
    pyx::result_t GetInventoryView(IInventory** inventory) override
    {
        return CallProxyMethodAt<GetInventoryView_Decl>(this, 0, inventory);
    }
    // The updater comes back as an IInventoryUpdater_Proxy on the caller's side, and the edits
    // made on it are calls of their own.
    pyx::result_t CreateInventoryUpdater(IInventoryUpdater** updater) override
    {
        return CallProxyMethodAt<CreateInventoryUpdater_Decl>(this, 1, updater);
    }
    // Likewise returns a proxy, here of the builder, whose indices 4 and 5 mean other methods than
    // the updater's.
    pyx::result_t BuildNewInventory(IInventoryBuilder** builder) override
    {
        return CallProxyMethodAt<BuildNewInventory_Decl>(this, 2, builder);
    }
    // The diff builder has no proxy: across a connection the handle cannot
    // be turned into one, and the call fails with that code.
    pyx::result_t CreateInventoryDiffBuilder(IInventoryDiffBuilder** builder) override
    {
        return CallProxyMethodAt<CreateInventoryDiffBuilder_Decl>(this, 3, builder);
    }
    // Keeps index 4 because the diff builder occupies 3. Dropping that method for its lack of a
    // proxy would shift this one and break the match with the interface's declaration.
    pyx::result_t GetFullInventory(IInventory** inventory) override
    {
        return CallProxyMethodAt<GetFullInventory_Decl>(this, 4, inventory);
    }
};

using IInventoryManager_Stub = StubOf<
    IInventoryManager,
    &InvokeStubMethod<GetInventoryView_Decl, &IInventoryManager::GetInventoryView>,
    &InvokeStubMethod<CreateInventoryUpdater_Decl, &IInventoryManager::CreateInventoryUpdater>,
    &InvokeStubMethod<BuildNewInventory_Decl, &IInventoryManager::BuildNewInventory>,
    &InvokeStubMethod<CreateInventoryDiffBuilder_Decl,
                      &IInventoryManager::CreateInventoryDiffBuilder>,
    &InvokeStubMethod<GetFullInventory_Decl, &IInventoryManager::GetFullInventory>>;

} // namespace IInventoryManager_PSDeclarations

// --- IInventoryTools ------------------------------------------------------------------

namespace IInventoryTools_PSDeclarations {

using GetSelfMobId_Decl = MethodDecl<InOutMobId>;
using GetMobIdsByType_Decl = MethodDecl<In<Scalar<mob_type_t>>, InOutStringList>;

// The caller's side of the two tool lookups. Both hand back ids by value, so no further object has
// to cross the connection.
class IInventoryTools_Proxy : public IInventoryTools
{
public:
    pyx::result_t GetSelfMobId(string8_t& mobId) override
    {
        return CallProxyMethodAt<GetSelfMobId_Decl>(this, 0, mobId);
    }
    // The type goes by value as mob_type_t, the wrapper around the enumeration, and the ids found
    // come back in one list.
    pyx::result_t GetMobIdsByType(mob_type_t type, string_list_t& mobIds) override
    {
        return CallProxyMethodAt<GetMobIdsByType_Decl>(this, 1, type, mobIds);
    }
};

using IInventoryTools_Stub =
    StubOf<IInventoryTools, &InvokeStubMethod<GetSelfMobId_Decl, &IInventoryTools::GetSelfMobId>,
           &InvokeStubMethod<GetMobIdsByType_Decl, &IInventoryTools::GetMobIdsByType>>;

} // namespace IInventoryTools_PSDeclarations

// --- IInventoryEvents -----------------------------------------------------------------

namespace IInventoryEvents_PSDeclarations {

using InOutInventory = InOut<Object<IInventory*>>;
using InValidity = In<Scalar<validity_t>>;

using OnInventoryChanged_Decl = MethodDecl<InOutInventory>;
using OnInventoryUpdated_Decl =
    MethodDecl<InOutInventory, InStringList, InStringList, InStringList>;
using OnValidityChanged_Decl = MethodDecl<InOutInventory, InValidity, InValidity>;

// Here the direction is reversed: the side that owns the inventory calls, and the stub sits with
// the subscriber. Such a proxy is what stands for a subscriber that was passed to Subscribe over a
// connection.
class IInventoryEvents_Proxy : public IInventoryEvents
{
public:
    // The inventory is passed as an object, not as its contents. A subscriber that reads a
    // property in the event, as the sink of the concurrency test does, makes a further call in the
    // other direction.
    pyx::result_t OnInventoryChanged(IInventory* inventory) override
    {
        return CallProxyMethodAt<OnInventoryChanged_Decl>(this, 0, inventory);
    }
    // Unlike the inventory, the three lists travel as values. They have the same type, so their
    // order (added, removed, changed) is the sole thing that keeps them apart, and it must be the
    // same here, in the interface and in the subscriber.
    pyx::result_t OnInventoryUpdated(IInventory* inventory, const string_list_t& added,
                                     const string_list_t& removed,
                                     const string_list_t& changed) override
    {
        return CallProxyMethodAt<OnInventoryUpdated_Decl>(this, 1, inventory, added, removed,
                                                          changed);
    }
    // The old value comes before the new one. Both have the same type, so the compiler accepts
    // them the wrong way round.
    pyx::result_t OnValidityChanged(IInventory* inventory, validity_t oldValidity,
                                    validity_t newValidity) override
    {
        return CallProxyMethodAt<OnValidityChanged_Decl>(this, 2, inventory, oldValidity,
                                                         newValidity);
    }
};

using IInventoryEvents_Stub =
    StubOf<IInventoryEvents,
           &InvokeStubMethod<OnInventoryChanged_Decl, &IInventoryEvents::OnInventoryChanged>,
           &InvokeStubMethod<OnInventoryUpdated_Decl, &IInventoryEvents::OnInventoryUpdated>,
           &InvokeStubMethod<OnValidityChanged_Decl, &IInventoryEvents::OnValidityChanged>>;

} // namespace IInventoryEvents_PSDeclarations

// --- IInventoryEventsSubscription -------------------------------------------------------

namespace IInventoryEventsSubscription_PSDeclarations {

using Subscribe_Decl = MethodDecl<In<Object<IInventoryEvents*>>>;
using Unsubscribe_Decl = MethodDecl<In<Object<IInventoryEvents*>>>;

// Takes a subscriber's object across the connection, which makes the caller of these methods the
// receiver of later calls.
class IInventoryEventsSubscription_Proxy : public IInventoryEventsSubscription
{
public:
    // The pointer is an input: the other side gets an object on which it can call the methods of
    // IInventoryEvents, so that interface needs its row in the map as well.
    pyx::result_t Subscribe(IInventoryEvents* events) override
    {
        return CallProxyMethodAt<Subscribe_Decl>(this, 0, events);
    }
    // Declared exactly like Subscribe; the index alone makes it the opposite.
    pyx::result_t Unsubscribe(IInventoryEvents* events) override
    {
        return CallProxyMethodAt<Unsubscribe_Decl>(this, 1, events);
    }
};

using IInventoryEventsSubscription_Stub =
    StubOf<IInventoryEventsSubscription,
           &InvokeStubMethod<Subscribe_Decl, &IInventoryEventsSubscription::Subscribe>,
           &InvokeStubMethod<Unsubscribe_Decl, &IInventoryEventsSubscription::Unsubscribe>>;

} // namespace IInventoryEventsSubscription_PSDeclarations

// --- IMobIdConverter ------------------------------------------------------------------

namespace IMobIdConverter_PSDeclarations {

using ConvertMobId_Decl = MethodDecl<InMobId, InOutMobId>;
using ConvertMobIdBack_Decl = MethodDecl<InMobId, InOutMobId>;

// Two conversions with equal signatures, one the reverse of the other. Since neither the types nor
// the declarations differ, a wrong index would compile and convert in the wrong direction.
class IMobIdConverter_Proxy : public IMobIdConverter
{
public:
    // The source id is sent and stays as it is; the converted id is written to the second
    // argument.
    pyx::result_t ConvertMobId(const string8_t& mobId, string8_t& convertedMobId) override
    {
        return CallProxyMethodAt<ConvertMobId_Decl>(this, 0, mobId, convertedMobId);
    }
    pyx::result_t ConvertMobIdBack(const string8_t& mobId, string8_t& convertedMobId) override
    {
        return CallProxyMethodAt<ConvertMobIdBack_Decl>(this, 1, mobId, convertedMobId);
    }
};

using IMobIdConverter_Stub =
    StubOf<IMobIdConverter, &InvokeStubMethod<ConvertMobId_Decl, &IMobIdConverter::ConvertMobId>,
           &InvokeStubMethod<ConvertMobIdBack_Decl, &IMobIdConverter::ConvertMobIdBack>>;

} // namespace IMobIdConverter_PSDeclarations

// --- IMobIdFinder ---------------------------------------------------------------------

namespace IMobIdFinder_PSDeclarations {

using FindMobId_Decl = MethodDecl<InPath, InPath, InOutMobId>;
using FindMobIdByUuid_Decl = MethodDecl<In<Scalar<pyx::guid_t>>, InOutMobId>;
using FindMobIdByInstanceUuid_Decl = MethodDecl<In<Scalar<pyx::guid_t>>, InOutMobId>;
using FindMobIdByLocationId_Decl = MethodDecl<In<Scalar<pyx::guid_t>>, InOutMobId>;

// Four lookups that each end in one mob id. The last three have identical declarations, a guid in
// and an id back, so their indices 1, 2 and 3 decide which id of the machine is compared.
class IMobIdFinder_Proxy : public IMobIdFinder
{
public:
    // InPath means no more than a constant string16_t reference, so it describes the machine's
    // uuid here too. The uuid is text in this method and a guid_t in the others.
    pyx::result_t FindMobId(const pyx::string16_t& machineUuid, const pyx::string16_t& configFile,
                            string8_t& mobId) override
    {
        return CallProxyMethodAt<FindMobId_Decl>(this, 0, machineUuid, configFile, mobId);
    }
    pyx::result_t FindMobIdByUuid(pyx::guid_t uuid, string8_t& mobId) override
    {
        return CallProxyMethodAt<FindMobIdByUuid_Decl>(this, 1, uuid, mobId);
    }
    pyx::result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid, string8_t& mobId) override
    {
        return CallProxyMethodAt<FindMobIdByInstanceUuid_Decl>(this, 2, instanceUuid, mobId);
    }
    // Has the highest index of the interface, 3, in line with the last place in the stub's list
    // below.
    pyx::result_t FindMobIdByLocationId(pyx::guid_t locationId, string8_t& mobId) override
    {
        return CallProxyMethodAt<FindMobIdByLocationId_Decl>(this, 3, locationId, mobId);
    }
};

using IMobIdFinder_Stub =
    StubOf<IMobIdFinder, &InvokeStubMethod<FindMobId_Decl, &IMobIdFinder::FindMobId>,
           &InvokeStubMethod<FindMobIdByUuid_Decl, &IMobIdFinder::FindMobIdByUuid>,
           &InvokeStubMethod<FindMobIdByInstanceUuid_Decl, &IMobIdFinder::FindMobIdByInstanceUuid>,
           &InvokeStubMethod<FindMobIdByLocationId_Decl, &IMobIdFinder::FindMobIdByLocationId>>;

} // namespace IMobIdFinder_PSDeclarations

// --- the map --------------------------------------------------------------------------

namespace {

// Builds the names from the interface's: PS_ENTRY(IInventoryLoader) refers to
// IInventoryLoader_Proxy and IInventoryLoader_Stub in the namespace
// IInventoryLoader_PSDeclarations. A new interface has to follow this pattern to be listed.
#define PS_ENTRY(I)                                                                                \
    pyx::remoting::MakeProxyStubMapEntry<I, I##_PSDeclarations::I##_Proxy,                         \
                                         I##_PSDeclarations::I##_Stub>()

// One row for each interface that can cross a connection. IInventoryDiffBuilder has none, which is
// why CreateInventoryDiffBuilder fails there. Declarations, proxy and stub have no effect on the
// module until their interface is listed here.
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

// The definition of the static member through which the factory in module.cpp, which takes
// Parameters as its template argument, reaches the rows. The rows have static storage, so they
// last as long as the map.
const pyx::remoting::ProxyStubMap Parameters::kMap = pyx::remoting::ProxyStubMapOf(kEntries);

} // namespace proxy_factory_PSMap
} // namespace inventory
} // namespace vzm
