// The proxies and stubs of infra_manager_schema, driven through the host's
// loopback connection: every method of the 13 interfaces is called through
// a proxy, travels as a request under its method id, reaches a local object
// through the stub, and its results come back.
#include "dumper.h"
#include "samples.h"
#include "schema_module.h"

#include <infra_manager/insx.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_gui_facade.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/remoting.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <pyx_host/remoting_loopback.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::vector_t;
using schema_test::S16;
using schema_test::S8;
using schema_test::Sample;
namespace facade = vzm::vcenter::facade;
namespace nsx = vzm::vcenter::facade::nsx;

// A local object on the stack that answers the interfaces Is (the first for
// interface id 0) and counts its references without deleting itself.
template <class... Is> class Fake : public Is...
{
public:
    // The count starts at 1, standing for the object itself, so a test that finds Refs() back at 1
    // knows that all references taken through stubs were given back.
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Reaching 0 destroys nothing, because the object lives on the stack of the test or is deleted
    // by hand. A release too many would show as a wrong count at the end of the test.
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // The fold below stops at the first interface whose IID matches, since || short-circuits.
        // Each branch stores the address of that base subobject before yielding true. With two
        // interfaces the bases have different addresses, and a void pointer to the wrong one would
        // call through the wrong vtable.
        void* found = nullptr;
        (void)((iid == Is::IID ? (found = static_cast<Is*>(this), true) : false) || ...);
        // Id 0 asks for the plain object. Every interface in Is brings its own base IObject, so a
        // direct cast to it would be ambiguous with two interfaces; going through the first one
        // settles which is meant.
        if (iid == 0)
            found = static_cast<std::tuple_element_t<0, std::tuple<Is...>>*>(this);
        *out = found;
        // The out pointer has already been written at this point, so a failed query leaves null in
        // it and not whatever the caller had there.
        if (!found)
            return pyx::eInterfaceNotSupported;
        // A successful query hands the caller a reference of its own, which the caller must
        // release.
        AddRef();
        return pyx::sOK;
    }
    uint32_t Refs() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs;
};

// An empty list gives an empty vector, which the tests use to send an argument with no elements.
vector_t<string8_t> Strings(std::initializer_list<const char*> texts)
{
    vector_t<string8_t> strings;
    for (const char* text : texts)
        strings.push_back(S8(text));
    return strings;
}
// Turns the module's strings into standard ones, so that the checks can compare them with literals
// in order and print them on a mismatch.
std::vector<std::string> Std(const vector_t<string8_t>& strings)
{
    std::vector<std::string> out;
    for (const string8_t& s : strings)
        out.emplace_back(s.c_str(), s.size());
    return out;
}
// Takes the length from size() and does not stop at the first zero character, so an empty string
// and one with embedded zeros both come through whole.
std::string Std(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// --- out objects -------------------------------------------------------------------
// The module carries no proxies of the interfaces it hands out by handle
// (the inventory, the custom-fields manager); their own modules do. The
// test's connection gets them from this small map beside the module's.

// The inventory's proxy here only has to exist: the tests check that a
// handle for it arrives, not its calls.
class InventoryProxy : public vzm::inventory::IInventory
{
public:
    // These answers differ from the 0 that LocalInventory gives, so a call made on this proxy
    // could not be mistaken for one that reached the local object.
    result_t GetValidity(vzm::inventory::validity_t&) override { return pyx::eNotImplemented; }
    result_t GetRootMobId(string8_t&) override { return pyx::eNotImplemented; }
    result_t GetParentId(const string8_t&, string8_t&) override { return pyx::eNotImplemented; }
    result_t GetChildrenList(const string8_t&, vector_t<string8_t>&) override
    {
        return pyx::eNotImplemented;
    }
    result_t GetData(const string8_t&, uint32_t, pyx::types::variant_t&) override
    {
        return pyx::eNotImplemented;
    }
    result_t GetAllMobIds(vector_t<string8_t>&) override { return pyx::eNotImplemented; }

protected:
    // The protected destructor means that only a derived class can be instantiated and destroyed;
    // nobody can delete a proxy through this type. Its lifetime ends through Release, as the tests
    // do with the pointers they receive.
    ~InventoryProxy() = default;
};
class CustomFieldsManagerProxy : public facade::ICustomFieldsManager
{
public:
    result_t AddField(const string8_t&) override { return pyx::eNotImplemented; }
    result_t SetField(const string8_t&, int32_t, const string8_t&) override
    {
        return pyx::eNotImplemented;
    }

protected:
    // Protected for the same reason as in InventoryProxy: the end of the object is left to the
    // derived class and its reference count.
    ~CustomFieldsManagerProxy() = default;
};
// Has the signature of a stub invoker, so it can stand in a method table, but it reads no
// arguments and refuses the call.
template <class I> result_t NoMethod(pyx::remoting::StubCall<I>&) noexcept
{
    return pyx::eMethodNotFound;
}
// A stub that exists only so that a local object can be named by a handle and kept referenced. The
// interfaces it serves are never called remotely in these tests.
template <class I>
class IdOnlyStub : public pyx::remoting::StubBase4<I, pyx::remoting::NoController<I>>
{
public:
    // An array cannot have zero elements, so the table holds one entry that refuses. Method 0
    // therefore ends in eMethodNotFound.
    static constexpr pyx::remoting::StubInvoker<I> kMethods[] = {&NoMethod<I>};
};

// An interface added here must also be added to IsHandedOut, which decides whether this map is
// consulted at all, and to the count in kHandedOutMap.
const pyx::remoting::ProxyStubMapEntry kHandedOutEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<vzm::inventory::IInventory, InventoryProxy,
                                         IdOnlyStub<vzm::inventory::IInventory>>(),
    pyx::remoting::MakeProxyStubMapEntry<facade::ICustomFieldsManager, CustomFieldsManagerProxy,
                                         IdOnlyStub<facade::ICustomFieldsManager>>(),
};
// The 2 is the length of kHandedOutEntries and is not derived from it, so the two have to be
// changed together.
const pyx::remoting::ProxyStubMap kHandedOutMap{kHandedOutEntries, 2};

// A local inventory: only handed out by handle.
class LocalInventory final : public Fake<vzm::inventory::IInventory>
{
public:
    // Results of 0 are enough here, as the tests look only at the pointer that arrives and at the
    // reference count of this object.
    result_t GetValidity(vzm::inventory::validity_t&) override { return 0; }
    result_t GetRootMobId(string8_t&) override { return 0; }
    result_t GetParentId(const string8_t&, string8_t&) override { return 0; }
    result_t GetChildrenList(const string8_t&, vector_t<string8_t>&) override { return 0; }
    result_t GetData(const string8_t&, uint32_t, pyx::types::variant_t&) override { return 0; }
    result_t GetAllMobIds(vector_t<string8_t>&) override { return 0; }
};

// Must name the same interfaces as kHandedOutEntries. An id missing here goes to the module's
// factory, and an id that is only here is looked up in a map that has no entry for it.
bool IsHandedOut(uint32_t iid)
{
    return iid == vzm::inventory::IInventory::IID || iid == facade::ICustomFieldsManager::IID;
}

// The module's factory, and the small map for the handed-out interfaces.
class ConnectionFactory final : public Fake<pyx::IProxyStubFactory>
{
public:
    explicit ConnectionFactory(pyx::IProxyStubFactory* module) : m_module(module) {}

    // The key is the interface id. It only selects who builds the proxy; the context and handle
    // are passed on unchanged, so both sources of proxies work on the same connection.
    result_t CreateProxy(uint32_t key, const pyx::remoting::ProxyStubContextRef& context,
                         uint64_t handle, pyx::IObject** out) override
    {
        if (IsHandedOut(key))
            return pyx::remoting::detail::StaticCreateProxy(kHandedOutMap, key, context, handle,
                                                            out);
        return m_module->CreateProxy(key, context, handle, out);
    }
    // The split has to match the one in CreateProxy: an object handed out as a result needs a stub
    // on its own side and a proxy on the caller's side, both for the same interface id.
    result_t CreateStub(uint32_t key, const pyx::remoting::ProxyStubContextRef& context,
                        pyx::IObject* local, pyx::IObject** out) override
    {
        if (IsHandedOut(key))
            return pyx::remoting::detail::StaticCreateStub(kHandedOutMap, key, context, local, out);
        return m_module->CreateStub(key, context, local, out);
    }

private:
    objptr_t<pyx::IProxyStubFactory> m_module;
};

// --- local objects -----------------------------------------------------------------

// --- IVcFacade -------------------------------------------------------------------------

class VcFacade final : public Fake<facade::IVcFacade>
{
public:
    // The result 5 is neither 0 nor an error constant, so a test that sees it knows that the
    // object's own answer came back and not a default of the transport.
    result_t Initialize(const facade::VcFacadeSettings& settings) override
    {
        initialized = settings;
        return 5;
    }
    result_t GetStatus() override { return 1; }
    result_t GetCustomFieldsManager(facade::ICustomFieldsManager** out) override
    {
        // Recorded before the pointer is used, so that the test can see that a null argument
        // arrived as null and was not replaced by a temporary on the stub's side.
        askedWithNull = out == nullptr;
        if (out) {
            *out = manager;
            // The pointer given out carries a reference for its receiver. Without this the
            // receiver's Release would take away the reference that stands for the object itself.
            if (manager)
                manager->AddRef();
        }
        return 0;
    }

    facade::VcFacadeSettings initialized;
    // Not owned: the test points it at an object on its stack. Null makes GetCustomFieldsManager
    // succeed with a null result.
    facade::ICustomFieldsManager* manager = nullptr;
    bool askedWithNull = false;
};

// --- IVcFacadeEvents --------------------------------------------------------------------

class VcFacadeEvents final : public Fake<facade::IVcFacadeEvents>
{
public:
    // The number passed by each method is also its method id on the wire. A stub that mixed up two
    // methods would therefore show in both the recorded text and the result.
    result_t OnConnected(const string8_t& c) override { return Record(0, c); }
    result_t OnDisconnected(const string8_t& c) override { return Record(1, c); }
    result_t OnConnectionError(const string8_t& c) override { return Record(2, c); }
    result_t OnAccessDenied(const string8_t& c) override { return Record(3, c); }
    result_t OnCertificateError(const string8_t& c) override { return Record(4, c); }
    result_t OnCertificateErrorIgnored(const string8_t& c) override { return Record(5, c); }
    result_t OnNotFound(const string8_t& c) override { return Record(6, c); }
    // Takes three strings, so it writes its own entry: the arguments "ctx", "first" and an empty
    // string give "7:ctx,first,". The result 70 keeps to the rule of ten times the event number.
    result_t OnNotification(const string8_t& c, const string8_t& a, const string8_t& b) override
    {
        calls.push_back("7:" + Std(c) + "," + Std(a) + "," + Std(b));
        return 70;
    }

    std::vector<std::string> calls;

private:
    // Leaves one trace per call in order. Event 3 with the context "context-3" appends
    // "3:context-3" and returns 30, so the test can match both the call and its answer to the
    // event.
    result_t Record(int event, const string8_t& context)
    {
        calls.push_back(std::to_string(event) + ":" + Std(context));
        return 10 * event;
    }
};

// --- IVcFacadeSettings ----------------------------------------------------------------------

class VcFacadeSettingsHolder final : public Fake<facade::IVcFacadeSettings>
{
public:
    // A null argument is noted but leaves the stored settings as they were, so only a call with
    // real settings changes what GetSettings returns later.
    result_t SetSettings(const facade::VcFacadeSettings* settings) override
    {
        gotNull = settings == nullptr;
        if (settings)
            stored = *settings;
        return 0;
    }
    // Null is refused here, in the object. The test relies on this to show that a null out pointer
    // really arrives and that the refusal travels back as the method's result.
    result_t GetSettings(facade::VcFacadeSettings* settings) override
    {
        if (!settings)
            return pyx::eInvalidArgument;
        *settings = stored;
        return 0;
    }

    facade::VcFacadeSettings stored;
    bool gotNull = false;
};

// --- IVcFacadeInventoryEvents and their subscription ---------------------------------------------

class InventoryEvents final : public Fake<facade::IVcFacadeInventoryEvents>
{
public:
    // Each call replaces the three lists, so the fields show the last notification only. The
    // parameters a, r and c are the added, removed and changed ids, and keeping them apart reveals
    // swapped arguments.
    result_t OnInventoryChanged(const MobIds& a, const MobIds& r, const MobIds& c) override
    {
        added = Std(a);
        removed = Std(r);
        changed = Std(c);
        return 3;
    }
    std::vector<std::string> added, removed, changed;
};

class InventoryEventsSubscription final : public Fake<facade::IVcFacadeInventoryEventsSubscription>
{
public:
    // With a sink, the answer of the nested call becomes the answer of Subscribe, so the 3 from
    // InventoryEvents passes through two calls. Without one nothing is called back and the result
    // is 9.
    result_t Subscribe(facade::IVcFacadeInventoryEvents* sink) override
    {
        subscribed = sink != nullptr;
        // Calls back through the sink it was handed: a proxy of the caller's.
        return sink ? sink->OnInventoryChanged(Strings({"vm-1"}), Strings({}),
                                               Strings({"host-2", "host-3"}))
                    : 9;
    }
    // Makes no call back, so after it the connection's last request is Unsubscribe itself, which
    // lets the test check its method id.
    result_t Unsubscribe(facade::IVcFacadeInventoryEvents* sink) override
    {
        unsubscribed = sink != nullptr;
        return 4;
    }
    bool subscribed = false;
    bool unsubscribed = false;
};

// --- IVmProtectionInfo and IVmProtectionInfo2 --------------------------------------------------

vzm::VmProtectionInfoList TwoRecords()
{
    // The second record differs from the first in its id and in having no tenantId, so a swapped
    // order is noticed and an optional member travels both with and without a value.
    vzm::VmProtectionInfoList list;
    list.push_back(Sample<vzm::VmProtectionInfo>());
    vzm::VmProtectionInfo second = Sample<vzm::VmProtectionInfo>();
    second.id = S8("vm-43");
    second.tenantId.reset();
    list.push_back(second);
    return list;
}

// One object behind two interfaces, which share the received list. This lets a test query from one
// interface to the other and see that both calls end in the same object.
class VmProtectionInfo final : public Fake<vzm::IVmProtectionInfo, vzm::IVmProtectionInfo2>
{
public:
    // IVmProtectionInfo
    result_t SetVmProtectionInfoList(const string8_t& svmUuid,
                                     const vzm::VmProtectionInfoList& list) override
    {
        uuid = Std(svmUuid);
        received = list;
        return 0;
    }
    result_t GetVmProtectionInfoList(const string8_t& svmUuid,
                                     vzm::VmProtectionInfoList& list) override
    {
        // The uuid is noted first, then the overload with one parameter does the filling, so both
        // interfaces append in the same way.
        uuid = Std(svmUuid);
        return GetVmProtectionInfoList(list);
    }
    // IVmProtectionInfo2
    result_t GetVmProtectionInfoList(vzm::VmProtectionInfoList& list) override
    {
        // Appends: what came in stays in front.
        countOnEntry = list.size();
        // Appending makes the in-out direction visible: with one record from the caller and two
        // received ones, the caller gets three back, its own first.
        for (const vzm::VmProtectionInfo& info : received)
            list.push_back(info);
        return 0;
    }
    result_t GetVmProtectionInfo(const string8_t& mobId, vzm::VmProtectionInfo& info) override
    {
        // Any other id returns before the record is touched. The test uses this to see a failure
        // of the method itself come back as its result.
        if (Std(mobId) != "vm-42")
            return pyx::eNotFound;
        // Has to be read before the next line overwrites the record; afterwards the value that the
        // caller sent in would be lost.
        idOnEntry = Std(info.id);
        // Needs at least one received record. The test fills the list before it asks for this id.
        info = received[0];
        return 0;
    }
    result_t SetVmProtectionInfo(const vzm::VmProtectionInfo& info) override
    {
        single = info;
        return 0;
    }

    std::string uuid;
    vzm::VmProtectionInfoList received;
    vzm::VmProtectionInfo single;
    uint32_t countOnEntry = 0;
    std::string idOnEntry;
};

// --- IVmProtectionInfoControl
// ---------------------------------------------------------------------

class VmProtectionInfoControl final : public Fake<vzm::IVmProtectionInfoControl>
{
public:
    // Returns the running number of the call, so the first call answers 1 and a request delivered
    // twice would be seen in both the result and the counter.
    result_t ForcePullUpdates() override { return ++pulls; }
    result_t ForcePushUpdates() override
    {
        // Counted even though the method then fails. A count of 1 together with the error shows
        // that the failure came from the object and not from a request that never arrived.
        ++pushes;
        return pyx::eAccessDenied;
    }
    int pulls = 0;
    int pushes = 0;
};

// --- IVmProtectionInfoEvents and their subscription
// -------------------------------------------------

class VmProtectionInfoEvents final : public Fake<vzm::IVmProtectionInfoEvents>
{
public:
    result_t OnVmProtectionInfoChanged(const string8_t& mobId) override
    {
        changed.push_back(Std(mobId));
        return 2;
    }
    std::vector<std::string> changed;
};

class VmProtectionInfoEventsSubscription final
    : public Fake<vzm::IVmProtectionInfoEventsSubscription>
{
public:
    // Refuses a null sink, unlike the inventory subscription, which answers 9. With a sink it
    // returns whatever the sink answers, here the 2 of VmProtectionInfoEvents.
    result_t Subscribe(vzm::IVmProtectionInfoEvents* sink) override
    {
        if (!sink)
            return pyx::eInvalidArgument;
        return sink->OnVmProtectionInfoChanged(S8("vm-77"));
    }
    result_t Unsubscribe(vzm::IVmProtectionInfoEvents* sink) override
    {
        // The argument is noted and the call fails in either case, so the test can check that the
        // object was reached although the result is an error.
        unsubscribedNull = sink == nullptr;
        return pyx::eNotFound;
    }
    bool unsubscribedNull = false;
};

// --- IVcGuiFacade
// ---------------------------------------------------------------------------------------

class GuiFacade final : public Fake<facade::IVcGuiFacade>
{
public:
    // Adds one element and does not clear the list, so the caller finds exactly one only if it
    // passed an empty one.
    result_t GetInfrastructureList(vector_t<vzm::InfrastructureListItem>& list) override
    {
        list.push_back(Sample<vzm::InfrastructureListItem>());
        return 0;
    }
    result_t GetInfrastructureInfo(const vzm::InfrastructureListItem& in,
                                   vzm::InfrastructureInfo& info) override
    {
        // The incoming item is kept before the answer is built, so the test can compare the input
        // and the output of the same call separately.
        item = in;
        info = Sample<vzm::InfrastructureInfo>();
        return 0;
    }
    // Takes two structures as input and returns an object. The pointer is set in every case, null
    // included, and a reference is added for the receiver only when there is an object.
    result_t GetInventory(const vzm::InfrastructureListItem& in, const vzm::InfrastructureInfo& i,
                          vzm::inventory::IInventory** out) override
    {
        item = in;
        info = i;
        *out = inventory;
        if (inventory)
            inventory->AddRef();
        return 0;
    }
    // Here the flag comes before the list, while the similar method of NsxProvider has the list
    // first. The argument order is part of what the request carries.
    result_t GetSecurityGroups(const vzm::InfrastructureListItem& in, bool fill,
                               vector_t<nsx::NsxSecurityGroupInfo>& groups) override
    {
        item = in;
        fillVmList = fill;
        groups.push_back(Sample<nsx::NsxSecurityGroupInfo>());
        return 0;
    }
    result_t GetNsxServiceProfiles(const vzm::InfrastructureListItem& in, bool fill,
                                   vector_t<nsx::NsxServiceProfile>& profiles) override
    {
        item = in;
        fillVmList = fill;
        profiles.push_back(Sample<nsx::NsxServiceProfile>());
        return 0;
    }
    result_t GetSecurityGroupInfo(const vzm::InfrastructureListItem& in, const string8_t& groupId,
                                  nsx::NsxSecurityGroupInfo& group) override
    {
        item = in;
        id = Std(groupId);
        group = Sample<nsx::NsxSecurityGroupInfo>();
        return 0;
    }
    result_t GetTenantsInfoUpdates(const vzm::InfrastructureListItem&, const pyx::string16_t&,
                                   const pyx::string16_t&, vzm::TenantsInfoUpdates&) override
    {
        // Counts arrivals only. The test expects this to stay at 0, because the request fails on
        // the caller's side.
        ++tenantCalls;
        return 0;
    }
    result_t GetTenantInventory(const pyx::string16_t&, vzm::TenantInventory&) override
    {
        ++tenantCalls;
        return 0;
    }

    vzm::InfrastructureListItem item;
    vzm::InfrastructureInfo info;
    bool fillVmList = false;
    std::string id;
    // Not owned, and may be null; GetInventory then hands out null and still answers 0.
    vzm::inventory::IInventory* inventory = nullptr;
    int tenantCalls = 0;
};

// --- INsxSecurityGroupInfoProvider and INsxServiceProfiles
// ------------------------------------------

class NsxProvider final : public Fake<nsx::INsxSecurityGroupInfoProvider, nsx::INsxServiceProfiles>
{
public:
    result_t GetSecurityGroups(vector_t<nsx::NsxSecurityGroupInfo>& groups, bool fill) override
    {
        // Taken before the push below, otherwise the count would include the element added here
        // and would no longer tell what the caller sent.
        countOnEntry = groups.size();
        fillVmList = fill;
        groups.push_back(Sample<nsx::NsxSecurityGroupInfo>());
        return 0;
    }
    result_t GetSecurityGroupInfo(const string8_t& groupId,
                                  nsx::NsxSecurityGroupInfo& info) override
    {
        id = Std(groupId);
        // Saved before the record is replaced by the sample, so that the test can see the caller's
        // own value arrive.
        nameOnEntry = info.name;
        info = Sample<nsx::NsxSecurityGroupInfo>();
        return 1;
    }
    result_t GetNsxServiceProfiles(vector_t<nsx::NsxServiceProfile>& profiles, bool fill) override
    {
        // Shares its field with GetSecurityGroups, so the value belongs to whichever of the two
        // ran last.
        countOnEntry = profiles.size();
        fillVmList = fill;
        profiles.push_back(Sample<nsx::NsxServiceProfile>());
        return 0;
    }

    uint32_t countOnEntry = 0;
    bool fillVmList = false;
    std::string id;
    pyx::string16_t nameOnEntry;
};

// --- the fixture ---------------------------------------------------------------------

class Remoting : public ::testing::Test
{
protected:
    // The steps build on each other through the locator: allocator and tracer are served first,
    // then the module's metadata registry, then the serializer created with that locator, and last
    // the factory and the connection. An ASSERT that fails here ends SetUp, and the test body is
    // skipped.
    void SetUp() override
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        registry = schema_test::CreateModuleObject<pyx::IMetaInfoProvider>(
            &locator, schema_test::kRegistryClassId);
        ASSERT_TRUE(registry);
        locator.Serve(pyx::IMetaInfoProvider::IID, registry.get());
        objptr_t<pyx::remoting::IRemotingSerializer> serializer;
        ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&locator, serializer.Ref()),
                  pyx::sOK);
        locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());

        moduleFactory = schema_test::CreateModuleObject<pyx::IProxyStubFactory>(
            &locator, schema_test::kProxyStubFactoryClassId);
        ASSERT_TRUE(moduleFactory);
        // Its reference count never deletes it, so the fixture owns this object directly and
        // TearDown deletes it.
        factory = new ConnectionFactory(moduleFactory.get());
        ASSERT_EQ(pyx_host::remoting::LoopbackConnection::Create(
                      &locator, factory, pyx::remoting::kOptionNullFlags, connection.Ref()),
                  pyx::sOK);
    }
    // Runs also when SetUp stopped halfway, so the connection may be null here. The factory may be
    // null as well, which delete accepts.
    void TearDown() override
    {
        if (connection) {
            // Every proxy was released: no stub is left behind.
            EXPECT_EQ(connection->LiveHandles(), 0u);
            connection->Shutdown();
        }
        // The connection was created with a pointer to the factory, so it has to be gone before
        // the factory is deleted.
        connection.reset();
        delete factory;
    }

    // A proxy of I over a stub of `local`.
    template <class I> objptr_t<I> Connect(I* local)
    {
        objptr_t<pyx::IObject> proxy;
        // A fatal ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded here. The returned pointer may then be null, which is why callers assert it
        // before using it.
        EXPECT_EQ(connection->Connect(I::IID, static_cast<pyx::IObject*>(local), proxy.Ref()),
                  pyx::sOK);
        // The connection hands out the proxy as its pyx::IObject, which is
        // the interface's own first slots.
        objptr_t<I> typed;
        // Detach and Attach move the one reference from the untyped pointer to the typed one
        // without counting, so releasing the result is enough to let the proxy go.
        typed.Attach(static_cast<I*>(static_cast<pyx::IObject*>(proxy.Detach())));
        return typed;
    }
    // The method id is in the low 12 bits of the word, which holds ids up to 4095 and so also the
    // 1000 of the remote QueryInterface. The bits above are masked away.
    uint32_t LastMethodId() const { return connection->LastMethodWord() & 0xFFFu; }

    // Declared first, so it would be destroyed last, after the allocator, tracer and locator.
    // TearDown therefore resets it explicitly while they still exist.
    objptr_t<pyx_host::remoting::LoopbackConnection> connection;

    // Declared before the registry and the module's factory. Members are destroyed in reverse
    // order, so those objects are released while the allocator, tracer and locator are still
    // there.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    objptr_t<pyx::IMetaInfoProvider> registry;
    objptr_t<pyx::IProxyStubFactory> moduleFactory;
    ConnectionFactory* factory = nullptr;
    schema_test::StructureDumper dump;
};

// The proxy lives in an inner block, as in the other tests here, so that it is released before the
// final count of the local object is checked.
TEST_F(Remoting, VcFacade)
{
    VcFacade local;
    struct : Fake<facade::ICustomFieldsManager>
    {
        result_t AddField(const string8_t&) override { return pyx::eNotImplemented; }
        result_t SetField(const string8_t&, int32_t, const string8_t&) override
        {
            return pyx::eNotImplemented;
        }
    } manager;
    local.manager = &manager;
    {
        objptr_t<facade::IVcFacade> proxy = Connect<facade::IVcFacade>(&local);
        ASSERT_TRUE(proxy);
        // A proxy is its own object, not the local one.
        EXPECT_NE(static_cast<void*>(proxy.get()), static_cast<void*>(&local));

        const facade::VcFacadeSettings settings = Sample<facade::VcFacadeSettings>();
        EXPECT_EQ(proxy->Initialize(settings), 5);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_EQ(dump(local.initialized), dump(settings));

        EXPECT_EQ(proxy->GetStatus(), 1);
        EXPECT_EQ(LastMethodId(), 1u);

        // A raw pointer, so the reference that comes with it has to be released by hand; one left
        // over would show as a live handle in TearDown.
        facade::ICustomFieldsManager* received = nullptr;
        EXPECT_EQ(proxy->GetCustomFieldsManager(&received), 0);
        EXPECT_EQ(LastMethodId(), 2u);
        ASSERT_NE(received, nullptr);
        EXPECT_NE(static_cast<void*>(received), static_cast<void*>(&manager)) << "a proxy";
        // One reference stands for the object itself and one is the stub's. The one added by
        // GetCustomFieldsManager must have been either passed on or given back, or the count would
        // be 3.
        EXPECT_EQ(manager.Refs(), 2u) << "held by the stub that the handle names";
        received->Release();
        EXPECT_EQ(manager.Refs(), 1u);

        // A null out pointer travels as a null flag.
        EXPECT_EQ(proxy->GetCustomFieldsManager(nullptr), 0);
        EXPECT_TRUE(local.askedWithNull);

        local.manager = nullptr;
        // An address that is not null and never dereferenced. If the call left the out pointer
        // alone, the check for null below would fail.
        received = reinterpret_cast<facade::ICustomFieldsManager*>(0x1);
        EXPECT_EQ(proxy->GetCustomFieldsManager(&received), 0);
        EXPECT_EQ(received, nullptr) << "handle 0 is the null object";
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VcFacadeEvents)
{
    VcFacadeEvents local;
    {
        objptr_t<facade::IVcFacadeEvents> proxy = Connect<facade::IVcFacadeEvents>(&local);
        ASSERT_TRUE(proxy);
        // Slots 3 to 9, one context string each.
        const auto raise = [&proxy](uint32_t event, const string8_t& context) -> result_t {
            // The cases follow the method ids, and the last one, 6, is reached as the default. The
            // loop below never passes a larger number.
            switch (event) {
            case 0:
                return proxy->OnConnected(context);
            case 1:
                return proxy->OnDisconnected(context);
            case 2:
                return proxy->OnConnectionError(context);
            case 3:
                return proxy->OnAccessDenied(context);
            case 4:
                return proxy->OnCertificateError(context);
            case 5:
                return proxy->OnCertificateErrorIgnored(context);
            default:
                return proxy->OnNotFound(context);
            }
        };
        std::vector<std::string> expected;
        // Covers ids 0 to 6, the methods with a single string; the eighth method is called
        // separately after the loop. For i = 4 the expected result is 40 and the expected entry
        // "4:context-4".
        for (uint32_t i = 0; i < 7; ++i) {
            const std::string context = "context-" + std::to_string(i);
            EXPECT_EQ(raise(i, S8(context)), static_cast<result_t>(10 * i));
            EXPECT_EQ(LastMethodId(), i);
            expected.push_back(std::to_string(i) + ":" + context);
        }
        // The empty last string must arrive as an argument of its own, which leaves the trailing
        // comma in the expected entry.
        EXPECT_EQ(proxy->OnNotification(S8("ctx"), S8("first"), S8("")), 70);
        EXPECT_EQ(LastMethodId(), 7u);
        expected.push_back("7:ctx,first,");
        // Compares the whole list, so a missing, doubled or reordered call fails here even if each
        // result was right.
        EXPECT_EQ(local.calls, expected);
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VcFacadeSettingsTravelUnderTheirDeclarationOrderIds)
{
    VcFacadeSettingsHolder local;
    {
        objptr_t<facade::IVcFacadeSettings> proxy = Connect<facade::IVcFacadeSettings>(&local);
        ASSERT_TRUE(proxy);
        const facade::VcFacadeSettings settings = Sample<facade::VcFacadeSettings>();
        EXPECT_EQ(proxy->SetSettings(&settings), 0);
        EXPECT_EQ(LastMethodId(), 1u) << "SetSettings, slot 3, is method 1";
        EXPECT_EQ(dump(local.stored), dump(settings));

        // Starts with default values, so it can match the settings only if the stub's copy was
        // sent back and written into it.
        facade::VcFacadeSettings read;
        EXPECT_EQ(proxy->GetSettings(&read), 0);
        EXPECT_EQ(LastMethodId(), 0u) << "GetSettings, slot 4, is method 0";
        EXPECT_EQ(dump(read), dump(settings));

        // A null settings pointer reaches the object as null.
        EXPECT_EQ(proxy->SetSettings(nullptr), 0);
        EXPECT_TRUE(local.gotNull);
        // The error is the object's own answer to a null pointer, which proves that the proxy
        // neither rejected the argument nor dropped it.
        EXPECT_EQ(proxy->GetSettings(nullptr), pyx::eInvalidArgument);
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VcFacadeInventoryEvents)
{
    InventoryEvents local;
    {
        objptr_t<facade::IVcFacadeInventoryEvents> proxy =
            Connect<facade::IVcFacadeInventoryEvents>(&local);
        ASSERT_TRUE(proxy);
        // The lists have two, none and one element, so a list that took another's place would be
        // noticed.
        EXPECT_EQ(proxy->OnInventoryChanged(Strings({"a", "b"}), Strings({}), Strings({"c"})), 3);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_EQ(local.added, (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(local.removed.empty());
        EXPECT_EQ(local.changed, (std::vector<std::string>{"c"}));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VcFacadeInventoryEventsSubscriptionPassesTheSinkByHandle)
{
    InventoryEventsSubscription local;
    InventoryEvents sink;
    {
        objptr_t<facade::IVcFacadeInventoryEventsSubscription> proxy =
            Connect<facade::IVcFacadeInventoryEventsSubscription>(&local);
        ASSERT_TRUE(proxy);
        // Subscribe sends a handle for the sink, the local object receives a proxy for it, and
        // that proxy's call runs back to the sink before Subscribe returns. Hence the sink's
        // fields are already filled on the next lines.
        EXPECT_EQ(proxy->Subscribe(&sink), 3) << "the sink's answer to the call-back";
        EXPECT_TRUE(local.subscribed);
        EXPECT_EQ(sink.added, (std::vector<std::string>{"vm-1"}));
        EXPECT_EQ(sink.changed, (std::vector<std::string>{"host-2", "host-3"}));

        EXPECT_EQ(proxy->Unsubscribe(&sink), 4);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_TRUE(local.unsubscribed);

        // A null sink arrives as null, and the object answers 9 without calling back. The flag
        // goes from true to false, which shows that it was written by this call.
        EXPECT_EQ(proxy->Subscribe(nullptr), 9);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_FALSE(local.subscribed);
    }
    EXPECT_EQ(local.Refs(), 1u);
    EXPECT_EQ(sink.Refs(), 1u) << "the handle of the sink lived only for its call";
}

TEST_F(Remoting, VmProtectionInfo)
{
    VmProtectionInfo local;
    {
        objptr_t<vzm::IVmProtectionInfo> proxy = Connect<vzm::IVmProtectionInfo>(&local);
        ASSERT_TRUE(proxy);
        const vzm::VmProtectionInfoList list = TwoRecords();
        EXPECT_EQ(proxy->SetVmProtectionInfoList(S8("svm-1"), list), 0);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_EQ(local.uuid, "svm-1");
        EXPECT_EQ(dump(local.received), dump(list));
        ASSERT_EQ(local.received.size(), 2u);
        EXPECT_TRUE(local.received[0].tenantId.has_value());
        EXPECT_FALSE(local.received[1].tenantId.has_value());

        // The list goes in with one record and comes back with three: its own at index 0 and the
        // two received ones behind it. Index 2 is therefore compared with the second record that
        // was sent.
        vzm::VmProtectionInfoList inOut;
        inOut.push_back(Sample<vzm::VmProtectionInfo>());
        EXPECT_EQ(proxy->GetVmProtectionInfoList(S8("svm-2"), inOut), 0);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_EQ(local.uuid, "svm-2");
        EXPECT_EQ(local.countOnEntry, 1u) << "the caller's list went in";
        ASSERT_EQ(inOut.size(), 3u);
        EXPECT_EQ(dump(inOut[2]), dump(list[1]));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VmProtectionInfo2)
{
    VmProtectionInfo local;
    // Filled directly and not through a call, since IVmProtectionInfo2 has no method that sets the
    // whole list.
    local.received = TwoRecords();
    {
        objptr_t<vzm::IVmProtectionInfo2> proxy = Connect<vzm::IVmProtectionInfo2>(&local);
        ASSERT_TRUE(proxy);

        vzm::VmProtectionInfoList all;
        EXPECT_EQ(proxy->GetVmProtectionInfoList(all), 0);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_EQ(dump(all), dump(local.received));

        vzm::VmProtectionInfo info;
        // A value that the sample record is not expected to hold, so that idOnEntry can only come
        // from the caller's record.
        info.id = S8("before");
        EXPECT_EQ(proxy->GetVmProtectionInfo(S8("vm-42"), info), 0);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_EQ(local.idOnEntry, "before") << "in-out: the caller's record went in";
        EXPECT_EQ(dump(info), dump(local.received[0]));
        EXPECT_EQ(proxy->GetVmProtectionInfo(S8("vm-0"), info), pyx::eNotFound)
            << "the method's own failure is its result";

        // Differs from the plain sample in one member, so a stub that delivered some other sample
        // record would fail the comparison.
        vzm::VmProtectionInfo sent = Sample<vzm::VmProtectionInfo>();
        sent.osInfo = S8("changed");
        EXPECT_EQ(proxy->SetVmProtectionInfo(sent), 0);
        EXPECT_EQ(LastMethodId(), 2u);
        EXPECT_EQ(dump(local.single), dump(sent));

        // The stub answers the remote QueryInterface (method 1000) for the
        // other interface of the same object.
        void* other = nullptr;
        // The proxy itself implements only the one interface, so the question goes to the stub and
        // the answer is a further proxy with its own reference.
        ASSERT_EQ(proxy->QueryInterface(vzm::IVmProtectionInfo::IID, &other), pyx::sOK);
        EXPECT_EQ(connection->LastMethodWord(), 1000u);
        objptr_t<vzm::IVmProtectionInfo> first;
        // Takes over the reference that QueryInterface returned, without adding one. The cast goes
        // through IObject, as in Connect, because the proxy is handed out under that type.
        first.Attach(static_cast<vzm::IVmProtectionInfo*>(static_cast<pyx::IObject*>(other)));
        vzm::VmProtectionInfoList viaFirst;
        EXPECT_EQ(first->GetVmProtectionInfoList(S8("svm-3"), viaFirst), 0);
        // The uuid appears in the same local object, so both proxies lead to one object and not to
        // a copy.
        EXPECT_EQ(local.uuid, "svm-3");
        EXPECT_EQ(viaFirst.size(), 2u);
        other = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(proxy->QueryInterface(facade::IVcGuiFacade::IID, &other),
                  pyx::eInterfaceNotSupported);
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VmProtectionInfoControlSendsOnlyItsResult)
{
    VmProtectionInfoControl local;
    {
        objptr_t<vzm::IVmProtectionInfoControl> proxy =
            Connect<vzm::IVmProtectionInfoControl>(&local);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->ForcePullUpdates(), 1);
        EXPECT_EQ(LastMethodId(), 0u);
        // No input argument: the request holds the null-flags word only.
        EXPECT_EQ(connection->LastRequest().size(), 4u);
        EXPECT_EQ(proxy->ForcePushUpdates(), pyx::eAccessDenied);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_EQ(local.pulls, 1);
        // The method failed, yet its counter went up once, so the error was produced by the object
        // and the call was not repeated.
        EXPECT_EQ(local.pushes, 1);
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VmProtectionInfoEvents)
{
    VmProtectionInfoEvents local;
    {
        objptr_t<vzm::IVmProtectionInfoEvents> proxy =
            Connect<vzm::IVmProtectionInfoEvents>(&local);
        ASSERT_TRUE(proxy);
        EXPECT_EQ(proxy->OnVmProtectionInfoChanged(S8("vm-5")), 2);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_EQ(local.changed, (std::vector<std::string>{"vm-5"}));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, VmProtectionInfoEventsSubscriptionPassesTheSinkByHandle)
{
    VmProtectionInfoEventsSubscription local;
    VmProtectionInfoEvents sink;
    {
        objptr_t<vzm::IVmProtectionInfoEventsSubscription> proxy =
            Connect<vzm::IVmProtectionInfoEventsSubscription>(&local);
        ASSERT_TRUE(proxy);
        // The result 2 is the sink's, passed on by Subscribe, so both directions of the connection
        // worked within one call.
        EXPECT_EQ(proxy->Subscribe(&sink), 2);
        EXPECT_EQ(LastMethodId(), 0u) << "the call-back was the last request";
        EXPECT_EQ(sink.changed, (std::vector<std::string>{"vm-77"}));
        EXPECT_EQ(proxy->Subscribe(nullptr), pyx::eInvalidArgument);

        EXPECT_EQ(proxy->Unsubscribe(nullptr), pyx::eNotFound);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_TRUE(local.unsubscribedNull);
    }
    EXPECT_EQ(local.Refs(), 1u);
    EXPECT_EQ(sink.Refs(), 1u);
}

TEST_F(Remoting, VcGuiFacade)
{
    GuiFacade local;
    LocalInventory inventory;
    // The test lends its own object to the local facade; the facade adds a reference each time it
    // hands it out.
    local.inventory = &inventory;
    const vzm::InfrastructureListItem item = Sample<vzm::InfrastructureListItem>();
    {
        objptr_t<facade::IVcGuiFacade> proxy = Connect<facade::IVcGuiFacade>(&local);
        ASSERT_TRUE(proxy);

        vector_t<vzm::InfrastructureListItem> list;
        EXPECT_EQ(proxy->GetInfrastructureList(list), 0);
        EXPECT_EQ(LastMethodId(), 0u);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(dump(list[0]), dump(item));

        vzm::InfrastructureInfo info;
        EXPECT_EQ(proxy->GetInfrastructureInfo(item, info), 0);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_EQ(dump(local.item), dump(item));
        EXPECT_EQ(dump(info), dump(Sample<vzm::InfrastructureInfo>()));

        vzm::inventory::IInventory* received = nullptr;
        // The info received by the call before now serves as input, so the record makes the trip
        // back as well and is compared on the object's side.
        EXPECT_EQ(proxy->GetInventory(item, info, &received), 0);
        EXPECT_EQ(LastMethodId(), 2u);
        EXPECT_EQ(dump(local.info), dump(info));
        ASSERT_NE(received, nullptr);
        EXPECT_NE(static_cast<void*>(received), static_cast<void*>(&inventory));
        // Releasing the proxy lets go of the stub that holds the local inventory, which the count
        // of 1 at the end of the test confirms.
        received->Release();
        local.inventory = nullptr;
        received = reinterpret_cast<vzm::inventory::IInventory*>(0x1);
        EXPECT_EQ(proxy->GetInventory(item, info, &received), 0);
        EXPECT_EQ(received, nullptr);

        vector_t<nsx::NsxSecurityGroupInfo> groups;
        EXPECT_EQ(proxy->GetSecurityGroups(item, true, groups), 0);
        EXPECT_EQ(LastMethodId(), 3u);
        // The flag starts out false and is sent as true here, then as false in the next call.
        // Together the two checks show that both values travel.
        EXPECT_TRUE(local.fillVmList);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(dump(groups[0]), dump(Sample<nsx::NsxSecurityGroupInfo>()));

        vector_t<nsx::NsxServiceProfile> profiles;
        EXPECT_EQ(proxy->GetNsxServiceProfiles(item, false, profiles), 0);
        EXPECT_EQ(LastMethodId(), 4u);
        EXPECT_FALSE(local.fillVmList);
        ASSERT_EQ(profiles.size(), 1u);
        EXPECT_EQ(dump(profiles[0]), dump(Sample<nsx::NsxServiceProfile>()));

        nsx::NsxSecurityGroupInfo group;
        EXPECT_EQ(proxy->GetSecurityGroupInfo(item, S8("securitygroup-3"), group), 0);
        EXPECT_EQ(LastMethodId(), 5u);
        EXPECT_EQ(local.id, "securitygroup-3");
        EXPECT_EQ(dump(group), dump(Sample<nsx::NsxSecurityGroupInfo>()));

        // No metadata module describes the tenant records: these calls fail
        // while the request is built, and the object is not called.
        vzm::TenantsInfoUpdates updates;
        // The result is kept in a variable first, and the check follows. The failure belongs to
        // the transport and not to the facade, whose own method would have answered 0.
        const result_t updatesResult =
            proxy->GetTenantsInfoUpdates(item, S16(u"svm"), S16(u"7"), updates);
        EXPECT_EQ(updatesResult, pyx::remoting::eRemotingRequestFailed);
        vzm::TenantInventory tenants;
        EXPECT_EQ(proxy->GetTenantInventory(S16(u"vwdx-1"), tenants),
                  pyx::remoting::eRemotingRequestFailed);
        // Both tenant methods increase this counter as their first step, so 0 proves that neither
        // request reached the object.
        EXPECT_EQ(local.tenantCalls, 0);
        EXPECT_TRUE(tracer.Contains("PYX remoting, SyncMethodProxy5: Serialization of input "
                                    "arguments failed"));
    }
    EXPECT_EQ(local.Refs(), 1u);
    EXPECT_EQ(inventory.Refs(), 1u);
}

TEST_F(Remoting, NsxSecurityGroupInfoProvider)
{
    NsxProvider local;
    {
        objptr_t<nsx::INsxSecurityGroupInfoProvider> proxy =
            Connect<nsx::INsxSecurityGroupInfoProvider>(&local);
        ASSERT_TRUE(proxy);
        vector_t<nsx::NsxSecurityGroupInfo> groups;
        // A default element, so that the in-out list has something to carry in. The object counts
        // it as 1 and adds its own, which puts the sample at index 1.
        groups.push_back(nsx::NsxSecurityGroupInfo());
        EXPECT_EQ(proxy->GetSecurityGroups(groups, true), 0);
        EXPECT_EQ(LastMethodId(), 0u);
        EXPECT_EQ(local.countOnEntry, 1u);
        EXPECT_TRUE(local.fillVmList);
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(dump(groups[1]), dump(Sample<nsx::NsxSecurityGroupInfo>()));

        nsx::NsxSecurityGroupInfo info;
        info.name = S16(u"in");
        // The result 1 is a success that is not 0, which shows that such values come back
        // unchanged. The record is sent in as well: its name is checked two steps further on.
        EXPECT_EQ(proxy->GetSecurityGroupInfo(S8("sg-1"), info), 1);
        EXPECT_EQ(LastMethodId(), 1u);
        EXPECT_EQ(local.id, "sg-1");
        EXPECT_TRUE(local.nameOnEntry == S16(u"in"));
        EXPECT_EQ(dump(info), dump(Sample<nsx::NsxSecurityGroupInfo>()));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_F(Remoting, NsxServiceProfiles)
{
    NsxProvider local;
    {
        // Uses the second interface of NsxProvider, so the pointer that Connect passes on is the
        // one of that base and not the start of the object.
        objptr_t<nsx::INsxServiceProfiles> proxy = Connect<nsx::INsxServiceProfiles>(&local);
        ASSERT_TRUE(proxy);
        vector_t<nsx::NsxServiceProfile> profiles;
        EXPECT_EQ(proxy->GetNsxServiceProfiles(profiles, false), 0);
        EXPECT_EQ(LastMethodId(), 0u);
        // The list was sent empty and arrived empty; the field starts at 0 too, so the size check
        // after it is what shows that the call ran.
        EXPECT_EQ(local.countOnEntry, 0u);
        EXPECT_FALSE(local.fillVmList);
        ASSERT_EQ(profiles.size(), 1u);
        EXPECT_EQ(dump(profiles[0]), dump(Sample<nsx::NsxServiceProfile>()));
    }
    EXPECT_EQ(local.Refs(), 1u);
}

// --- the map and the stubs' method ranges
// ----------------------------------------------------------

// Interface, and the number of its methods: the stub serves ids below it
// (and the remote QueryInterface, 1000).
struct InterfaceRow
{
    pyx::iid_t iid;
    uint32_t methods;
};
// The order matters twice: it is compared with the ids that the module lists, and the second test
// uses the same index into its array of local objects. A new interface needs a row here and an
// object there, at the same position.
const InterfaceRow kMap[] = {
    {facade::IVcFacade::IID, 3},
    {facade::IVcFacadeEvents::IID, 8},
    {facade::IVcFacadeSettings::IID, 2},
    {facade::IVcFacadeInventoryEvents::IID, 1},
    {facade::IVcFacadeInventoryEventsSubscription::IID, 2},
    {vzm::IVmProtectionInfo::IID, 2},
    {vzm::IVmProtectionInfo2::IID, 3},
    {vzm::IVmProtectionInfoControl::IID, 2},
    {vzm::IVmProtectionInfoEvents::IID, 1},
    {vzm::IVmProtectionInfoEventsSubscription::IID, 2},
    {facade::IVcGuiFacade::IID, 8},
    {nsx::INsxSecurityGroupInfoProvider::IID, 2},
    {nsx::INsxServiceProfiles::IID, 1},
};

TEST(ProxyStubMap, ListsTheThirteenInterfacesInMapOrder)
{
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    objptr_t<pyx::IPSFactoryRegistry2> registry =
        schema_test::CreateModuleObject<pyx::IPSFactoryRegistry2>(
            &locator, schema_test::kProxyStubFactoryClassId);
    ASSERT_TRUE(registry);
    vector_t<uint32_t> ids;
    // Larger than needed on purpose of the check below: the call has to cut the vector from 20
    // elements to the 13 it fills.
    ids.resize(20);
    ASSERT_EQ(registry->GetInterfaceIds(ids), pyx::sOK);
    // Fatal, because the loop after it indexes the vector up to 12.
    ASSERT_EQ(ids.size(), 13u);
    for (uint32_t i = 0; i < 13; ++i)
        EXPECT_EQ(ids[i], kMap[i].iid) << i;
    // The table takes its ids from the headers, so it would follow a changed constant without
    // complaint. The first and last ids are therefore also checked as plain numbers.
    EXPECT_EQ(ids[0], 0x3519B31Bu);
    EXPECT_EQ(ids[12], 0xDE7CCE50u);
}

// Works on stubs made directly by the module's factory, without the fixture and its connection, so
// that each method range can be tested by number alone.
TEST(ProxyStubMap, StubsServeExactlyTheirMethodIds)
{
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    objptr_t<pyx::IProxyStubFactory> factory =
        schema_test::CreateModuleObject<pyx::IProxyStubFactory>(
            &locator, schema_test::kProxyStubFactoryClassId);
    ASSERT_TRUE(factory);

    // A local object of each interface, in map order.
    VcFacade vcFacade;
    VcFacadeEvents vcFacadeEvents;
    VcFacadeSettingsHolder vcFacadeSettings;
    InventoryEvents inventoryEvents;
    InventoryEventsSubscription inventorySubscription;
    VmProtectionInfo vmProtectionInfo;
    VmProtectionInfoControl vmProtectionInfoControl;
    VmProtectionInfoEvents vmProtectionInfoEvents;
    VmProtectionInfoEventsSubscription vmProtectionInfoSubscription;
    GuiFacade guiFacade;
    NsxProvider nsxProvider;
    // Parallel to kMap by index. The casts choose the base for each interface, which matters for
    // the two objects that appear twice, once under each of their interfaces.
    pyx::IObject* const locals[] = {
        static_cast<facade::IVcFacade*>(&vcFacade),
        static_cast<facade::IVcFacadeEvents*>(&vcFacadeEvents),
        static_cast<facade::IVcFacadeSettings*>(&vcFacadeSettings),
        static_cast<facade::IVcFacadeInventoryEvents*>(&inventoryEvents),
        static_cast<facade::IVcFacadeInventoryEventsSubscription*>(&inventorySubscription),
        static_cast<vzm::IVmProtectionInfo*>(&vmProtectionInfo),
        static_cast<vzm::IVmProtectionInfo2*>(&vmProtectionInfo),
        static_cast<vzm::IVmProtectionInfoControl*>(&vmProtectionInfoControl),
        static_cast<vzm::IVmProtectionInfoEvents*>(&vmProtectionInfoEvents),
        static_cast<vzm::IVmProtectionInfoEventsSubscription*>(&vmProtectionInfoSubscription),
        static_cast<facade::IVcGuiFacade*>(&guiFacade),
        static_cast<nsx::INsxSecurityGroupInfoProvider*>(&nsxProvider),
        static_cast<nsx::INsxServiceProfiles*>(&nsxProvider),
    };
    // Holds only the locator, the allocator and the tracer; the other pointers are null. Requests
    // that get past the check of the method id therefore cannot be carried out.
    const pyx::remoting::ProxyStubContext context{&locator, &allocator, &tracer, nullptr,
                                                  nullptr,  nullptr,    nullptr, 0};
    // Points at the context above and does not contain it, so the context has to stay in place for
    // as long as the stubs use it.
    const pyx::remoting::ProxyStubContextRef reference{&context,
                                                       pyx::remoting::kProxyStubContextTag};
    for (size_t i = 0; i < std::size(kMap); ++i) {
        const InterfaceRow& row = kMap[i];
        // Adds the interface id to every failure message inside the loop, since the same checks
        // run for each row.
        SCOPED_TRACE(row.iid);
        objptr_t<pyx::IObject> made;
        ASSERT_EQ(factory->CreateStub(row.iid, reference, locals[i], made.Ref()), pyx::sOK);
        objptr_t<pyx::IObjectStub2> stub;
        // The factory returns a plain object, and Dispatch belongs to the stub interface, so it
        // has to be queried for. The reference obtained is released with the pointer at the end of
        // each round.
        ASSERT_EQ(made->QueryInterface(pyx::IObjectStub2::IID,
                                       reinterpret_cast<void**>(stub.Ref().get())),
                  pyx::sOK);
        // Shared by the three calls below. For IVcFacade with its 3 methods they use the ids 3 and
        // 999, which are refused, and then 2, which is accepted and fails later for another
        // reason.
        vector_t<unsigned char> reply;
        // The first id past the interface's methods, and one far beyond.
        EXPECT_EQ(stub->Dispatch(row.methods, nullptr, 0, reply, nullptr), pyx::eMethodNotFound);
        // Lies just below 1000, the id of the remote QueryInterface, so the stub must not treat
        // the ids near that one as served.
        EXPECT_EQ(stub->Dispatch(999, nullptr, 0, reply, nullptr), pyx::eMethodNotFound);
        // A refused method id must leave the reply untouched, with no partly written result in it.
        EXPECT_TRUE(reply.empty());
        // The last served id reaches the engine, which wants a connection.
        EXPECT_EQ(stub->Dispatch(row.methods - 1, nullptr, 0, reply, nullptr),
                  pyx::remoting::eRemotingRequestFailed);
    }
    // The pointers made in the loop are gone, so each stub has given back its reference. The
    // objects checked here include the two that were served by two stubs each.
    EXPECT_EQ(vcFacade.Refs(), 1u);
    EXPECT_EQ(vmProtectionInfo.Refs(), 1u);
    EXPECT_EQ(nsxProvider.Refs(), 1u);
    // Stubs are freed; the factory object is all that remains.
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    // Releasing the factory explicitly, and not at the end of the test, makes it possible to check
    // that its own block is returned while the allocator can still be asked.
    factory.reset();
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

} // namespace
