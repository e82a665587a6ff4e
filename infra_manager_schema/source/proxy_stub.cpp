// The proxies and stubs of infra_manager's interfaces and the module's
// proxy/stub map.
//
// Each method is declared once, as the tuple of its result and its
// parameters with their directions and kinds; the proxy sends the call
// under {interface id, method index} and the stub serves the same index by
// the same declaration. Every method of this module has static attributes 0.
#include "proxy_stub.h"

#include <infra_manager/insx.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_gui_facade.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/remoting.h>
#include <pyx/schema_frame.h>

namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::CallProxyMethodAt;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::MethodDecl;
using pyx::remoting::StubOf;
using String8 = pyx::types::string8_t;
using String16 = pyx::string16_t;

} // namespace

// --- vzm::vcenter::facade::IVcFacade -----------------------------------------------------

namespace vzm {
namespace vcenter {
namespace facade {
namespace IVcFacade_PSDeclarations {

using Initialize_Decl = MethodDecl<In<Struct<const VcFacadeSettings&>>>;
using GetStatus_Decl = MethodDecl<>;
using GetCustomFieldsManager_Decl = MethodDecl<Out<Object<ICustomFieldsManager**>>>;

// Stands on the caller's side of a remote IVcFacade. Each override adds only its declaration and a
// method index, and that index must equal the method's position in the IVcFacade_Stub list below:
// Initialize is first there and 0 here, GetCustomFieldsManager is third and 2. Putting a method in
// the middle of either list shifts the later numbers, so both sides of a call must be built with
// the same numbering.
class IVcFacade_Proxy : public IVcFacade
{
public:
    // The settings are declared as an input structure, so they travel to the other side and
    // nothing is written back into the caller's object. The type inside the declaration repeats
    // the parameter's exact type, const and reference included; change both together.
    pyx::result_t Initialize(const VcFacadeSettings& settings) override
    {
        return CallProxyMethodAt<Initialize_Decl>(this, 0, settings);
    }
    // An empty declaration means no argument crosses in either direction; the answer is the result
    // code itself.
    pyx::result_t GetStatus() override { return CallProxyMethodAt<GetStatus_Decl>(this, 1); }
    // What comes back is an interface pointer, hence the kind Object and not Struct.
    // ICustomFieldsManager has no entry in kEntries, so the proxy for the returned object is not
    // supplied by this module's map.
    pyx::result_t GetCustomFieldsManager(ICustomFieldsManager** manager) override
    {
        return CallProxyMethodAt<GetCustomFieldsManager_Decl>(this, 2, manager);
    }

protected:
    // Being protected, the destructor keeps outside code from deleting a bare proxy or putting one
    // on the stack; only a derived class can complete the type and end its life. The other proxies
    // here follow the same rule.
    ~IVcFacade_Proxy() = default;
};

using IVcFacade_Stub =
    StubOf<IVcFacade, &InvokeStubMethod<Initialize_Decl, &IVcFacade::Initialize>,
           &InvokeStubMethod<GetStatus_Decl, &IVcFacade::GetStatus>,
           &InvokeStubMethod<GetCustomFieldsManager_Decl, &IVcFacade::GetCustomFieldsManager>>;

} // namespace IVcFacade_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeEvents -----------------------------------------------

namespace IVcFacadeEvents_PSDeclarations {

using Event_Decl = MethodDecl<In<Scalar<const String8&>>>;
using Notification_Decl =
    MethodDecl<In<Scalar<const String8&>>, In<Scalar<const String8&>>, In<Scalar<const String8&>>>;

// Seven of the eight events have the same shape, one input string, and so share Event_Decl and the
// private helper Event; only the number tells them apart. Swapping two of these numbers would
// still compile and still match the declaration, but the other side would raise a different event,
// so check each number against the stub list.
class IVcFacadeEvents_Proxy : public IVcFacadeEvents
{
public:
    pyx::result_t OnConnected(const String8& context) override { return Event(0, context); }
    pyx::result_t OnDisconnected(const String8& context) override { return Event(1, context); }
    pyx::result_t OnConnectionError(const String8& context) override { return Event(2, context); }
    pyx::result_t OnAccessDenied(const String8& context) override { return Event(3, context); }
    pyx::result_t OnCertificateError(const String8& context) override { return Event(4, context); }
    // Traced through: this calls Event(5, context), which sends index 5 with Event_Decl, and the
    // sixth entry of IVcFacadeEvents_Stub calls OnCertificateErrorIgnored on the real sink.
    pyx::result_t OnCertificateErrorIgnored(const String8& context) override
    {
        return Event(5, context);
    }
    pyx::result_t OnNotFound(const String8& context) override { return Event(6, context); }
    // The one event that does not go through Event: it carries three strings, so it needs
    // Notification_Decl. All three have the same type, which leaves their order as the only thing
    // that keeps context, first and second apart.
    pyx::result_t OnNotification(const String8& context, const String8& first,
                                 const String8& second) override
    {
        return CallProxyMethodAt<Notification_Decl>(this, 7, context, first, second);
    }

protected:
    ~IVcFacadeEvents_Proxy() = default;

private:
    // Takes the index at run time, while the declaration is fixed at compile time. Only 0 to 6 are
    // valid here, since the stub reads index 7 with the three-string declaration and would not
    // agree with a single string.
    pyx::result_t Event(uint16_t methodId, const String8& context)
    {
        return CallProxyMethodAt<Event_Decl>(this, methodId, context);
    }
};

using IVcFacadeEvents_Stub =
    StubOf<IVcFacadeEvents, &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnConnected>,
           &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnDisconnected>,
           &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnConnectionError>,
           &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnAccessDenied>,
           &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnCertificateError>,
           &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnCertificateErrorIgnored>,
           &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnNotFound>,
           &InvokeStubMethod<Notification_Decl, &IVcFacadeEvents::OnNotification>>;

} // namespace IVcFacadeEvents_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeSettings ---------------------------------------------

namespace IVcFacadeSettings_PSDeclarations {

// Method ids follow the interface's declaration order, not its slots:
// GetSettings is 0, SetSettings 1.
using GetSettings_Decl = MethodDecl<Out<Struct<VcFacadeSettings*>>>;
using SetSettings_Decl = MethodDecl<In<Struct<const VcFacadeSettings*>>>;

// The overrides below stand in the opposite order to the indexes, so a number must not be read off
// a method's place in this class. The stub list is the one to compare with: GetSettings comes
// first there, SetSettings second.
class IVcFacadeSettings_Proxy : public IVcFacadeSettings
{
public:
    // The argument is a pointer, but its kind is Struct, so the settings it points at are what is
    // transferred and not the address. Index 1 although it is the first override here.
    pyx::result_t SetSettings(const VcFacadeSettings* settings) override
    {
        return CallProxyMethodAt<SetSettings_Decl>(this, 1, settings);
    }
    // Declared Out, unlike the InOut used by the getters that fill a reference: what the caller's
    // structure held before the call is not an input for the other side.
    pyx::result_t GetSettings(VcFacadeSettings* settings) override
    {
        return CallProxyMethodAt<GetSettings_Decl>(this, 0, settings);
    }

protected:
    ~IVcFacadeSettings_Proxy() = default;
};

using IVcFacadeSettings_Stub =
    StubOf<IVcFacadeSettings, &InvokeStubMethod<GetSettings_Decl, &IVcFacadeSettings::GetSettings>,
           &InvokeStubMethod<SetSettings_Decl, &IVcFacadeSettings::SetSettings>>;

} // namespace IVcFacadeSettings_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeInventoryEvents --------------------------------------

namespace IVcFacadeInventoryEvents_PSDeclarations {

using MobIds = IVcFacadeInventoryEvents::MobIds;
using OnInventoryChanged_Decl =
    MethodDecl<In<Scalar<const MobIds&>>, In<Scalar<const MobIds&>>, In<Scalar<const MobIds&>>>;

// Reports one inventory change as three lists in a single call, so a receiver gets additions,
// removals and changes together and need not join separate events.
class IVcFacadeInventoryEvents_Proxy : public IVcFacadeInventoryEvents
{
public:
    // The three lists share the type MobIds, so the compiler cannot notice an exchange. The order
    // added, removed, changed must stay the same in the interface, in this override and in the
    // argument list of the call.
    pyx::result_t OnInventoryChanged(const MobIds& added, const MobIds& removed,
                                     const MobIds& changed) override
    {
        return CallProxyMethodAt<OnInventoryChanged_Decl>(this, 0, added, removed, changed);
    }

protected:
    ~IVcFacadeInventoryEvents_Proxy() = default;
};

using IVcFacadeInventoryEvents_Stub = StubOf<
    IVcFacadeInventoryEvents,
    &InvokeStubMethod<OnInventoryChanged_Decl, &IVcFacadeInventoryEvents::OnInventoryChanged>>;

} // namespace IVcFacadeInventoryEvents_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeInventoryEventsSubscription --------------------------

namespace IVcFacadeInventoryEventsSubscription_PSDeclarations {

using Sink_Decl = MethodDecl<In<Object<IVcFacadeInventoryEvents*>>>;

// Lets a client register a sink with a remote publisher. The sink travels as an interface pointer,
// so later events run the other way, from publisher to client, through the proxy of
// IVcFacadeInventoryEvents. That is why the sink's interface needs its own entry in kEntries
// beside this one.
class IVcFacadeInventoryEventsSubscription_Proxy : public IVcFacadeInventoryEventsSubscription
{
public:
    // The sink is an input, but as an Object it is passed as something the receiver can call, not
    // as a block of data.
    pyx::result_t Subscribe(IVcFacadeInventoryEvents* sink) override
    {
        return CallProxyMethodAt<Sink_Decl>(this, 0, sink);
    }
    // Shares Sink_Decl with Subscribe because the parameter is the same; index 1 alone makes the
    // call a removal. Exchanging 0 and 1 would turn one operation into the other without a compile
    // error.
    pyx::result_t Unsubscribe(IVcFacadeInventoryEvents* sink) override
    {
        return CallProxyMethodAt<Sink_Decl>(this, 1, sink);
    }

protected:
    ~IVcFacadeInventoryEventsSubscription_Proxy() = default;
};

using IVcFacadeInventoryEventsSubscription_Stub =
    StubOf<IVcFacadeInventoryEventsSubscription,
           &InvokeStubMethod<Sink_Decl, &IVcFacadeInventoryEventsSubscription::Subscribe>,
           &InvokeStubMethod<Sink_Decl, &IVcFacadeInventoryEventsSubscription::Unsubscribe>>;

} // namespace IVcFacadeInventoryEventsSubscription_PSDeclarations
} // namespace facade
} // namespace vcenter

// --- vzm::IVmProtectionInfo --------------------------------------------------------------

namespace IVmProtectionInfo_PSDeclarations {

using SetVmProtectionInfoList_Decl =
    MethodDecl<In<Scalar<const String8&>>, In<Scalar<const VmProtectionInfoList&>>>;
using GetVmProtectionInfoList_Decl =
    MethodDecl<In<Scalar<const String8&>>, InOut<Scalar<VmProtectionInfoList&>>>;

// Both calls are keyed by svmUuid, which is an 8-bit string here, while IVcGuiFacade passes a
// parameter of the same name as a 16-bit string. The two declarations are therefore not
// interchangeable.
class IVmProtectionInfo_Proxy : public IVmProtectionInfo
{
public:
    // The list has the kind Scalar, which in this module covers strings, bools and vectors as
    // well; Struct is kept for single structures and Object for interface pointers.
    pyx::result_t SetVmProtectionInfoList(const String8& svmUuid,
                                          const VmProtectionInfoList& list) override
    {
        return CallProxyMethodAt<SetVmProtectionInfoList_Decl>(this, 0, svmUuid, list);
    }
    // The list is InOut, so what the caller leaves in it is part of the request as well as the
    // place for the answer. The const String8& before it is input only.
    pyx::result_t GetVmProtectionInfoList(const String8& svmUuid,
                                          VmProtectionInfoList& list) override
    {
        return CallProxyMethodAt<GetVmProtectionInfoList_Decl>(this, 1, svmUuid, list);
    }

protected:
    ~IVmProtectionInfo_Proxy() = default;
};

using IVmProtectionInfo_Stub = StubOf<
    IVmProtectionInfo,
    &InvokeStubMethod<SetVmProtectionInfoList_Decl, &IVmProtectionInfo::SetVmProtectionInfoList>,
    &InvokeStubMethod<GetVmProtectionInfoList_Decl, &IVmProtectionInfo::GetVmProtectionInfoList>>;

} // namespace IVmProtectionInfo_PSDeclarations

// --- vzm::IVmProtectionInfo2 -------------------------------------------------------------

namespace IVmProtectionInfo2_PSDeclarations {

using GetVmProtectionInfoList_Decl = MethodDecl<InOut<Scalar<VmProtectionInfoList&>>>;
using GetVmProtectionInfo_Decl =
    MethodDecl<In<Scalar<const String8&>>, InOut<Struct<VmProtectionInfo&>>>;
using SetVmProtectionInfo_Decl = MethodDecl<In<Struct<const VmProtectionInfo&>>>;

// A separate interface with its own numbering, not an extension of IVmProtectionInfo.
// GetVmProtectionInfoList exists in both but differs: here it is index 0 and takes only the list,
// there it is index 1 and takes svmUuid first. Both declarations are even called
// GetVmProtectionInfoList_Decl, and only the enclosing PSDeclarations namespaces keep them apart.
class IVmProtectionInfo2_Proxy : public IVmProtectionInfo2
{
public:
    pyx::result_t GetVmProtectionInfoList(VmProtectionInfoList& list) override
    {
        return CallProxyMethodAt<GetVmProtectionInfoList_Decl>(this, 0, list);
    }
    // Fetches the record of one object. The key is a string by itself and the answer is a single
    // structure, hence Struct where the list method has Scalar.
    pyx::result_t GetVmProtectionInfo(const String8& mobId, VmProtectionInfo& info) override
    {
        return CallProxyMethodAt<GetVmProtectionInfo_Decl>(this, 1, mobId, info);
    }
    // There is no separate key as in GetVmProtectionInfo: the other side can tell which record is
    // meant only from what info itself contains, so it must be filled in before the call.
    pyx::result_t SetVmProtectionInfo(const VmProtectionInfo& info) override
    {
        return CallProxyMethodAt<SetVmProtectionInfo_Decl>(this, 2, info);
    }

protected:
    ~IVmProtectionInfo2_Proxy() = default;
};

using IVmProtectionInfo2_Stub = StubOf<
    IVmProtectionInfo2,
    &InvokeStubMethod<GetVmProtectionInfoList_Decl, &IVmProtectionInfo2::GetVmProtectionInfoList>,
    &InvokeStubMethod<GetVmProtectionInfo_Decl, &IVmProtectionInfo2::GetVmProtectionInfo>,
    &InvokeStubMethod<SetVmProtectionInfo_Decl, &IVmProtectionInfo2::SetVmProtectionInfo>>;

} // namespace IVmProtectionInfo2_PSDeclarations

// --- vzm::IVmProtectionInfoControl -------------------------------------------------------

namespace IVmProtectionInfoControl_PSDeclarations {

using Force_Decl = MethodDecl<>;

// Neither method has parameters, so both use the one empty declaration and a call consists of
// nothing but its index. With 0 and 1 exchanged, a pull would arrive as a push and no type check
// would notice.
class IVmProtectionInfoControl_Proxy : public IVmProtectionInfoControl
{
public:
    pyx::result_t ForcePullUpdates() override { return CallProxyMethodAt<Force_Decl>(this, 0); }
    pyx::result_t ForcePushUpdates() override { return CallProxyMethodAt<Force_Decl>(this, 1); }

protected:
    ~IVmProtectionInfoControl_Proxy() = default;
};

using IVmProtectionInfoControl_Stub =
    StubOf<IVmProtectionInfoControl,
           &InvokeStubMethod<Force_Decl, &IVmProtectionInfoControl::ForcePullUpdates>,
           &InvokeStubMethod<Force_Decl, &IVmProtectionInfoControl::ForcePushUpdates>>;

} // namespace IVmProtectionInfoControl_PSDeclarations

// --- vzm::IVmProtectionInfoEvents --------------------------------------------------------

namespace IVmProtectionInfoEvents_PSDeclarations {

using OnVmProtectionInfoChanged_Decl = MethodDecl<In<Scalar<const String8&>>>;

// The event carries the changed object's id and not its new data. A receiver that needs the data
// has to ask for it, for example with IVmProtectionInfo2::GetVmProtectionInfo, which takes such an
// id.
class IVmProtectionInfoEvents_Proxy : public IVmProtectionInfoEvents
{
public:
    pyx::result_t OnVmProtectionInfoChanged(const String8& mobId) override
    {
        return CallProxyMethodAt<OnVmProtectionInfoChanged_Decl>(this, 0, mobId);
    }

protected:
    ~IVmProtectionInfoEvents_Proxy() = default;
};

using IVmProtectionInfoEvents_Stub =
    StubOf<IVmProtectionInfoEvents,
           &InvokeStubMethod<OnVmProtectionInfoChanged_Decl,
                             &IVmProtectionInfoEvents::OnVmProtectionInfoChanged>>;

} // namespace IVmProtectionInfoEvents_PSDeclarations

// --- vzm::IVmProtectionInfoEventsSubscription (declared in vzm::vcenter) -----------------

namespace vcenter {
namespace IVmProtectionInfoEventsSubscription_PSDeclarations {

using Sink_Decl = MethodDecl<In<Object<IVmProtectionInfoEvents*>>>;

// This interface belongs to vzm::vcenter although its sink, IVmProtectionInfoEvents, belongs to
// vzm. Its proxy and stub are declared in the same namespace as the interface, and the map entry
// spells out vzm::vcenter accordingly.
class IVmProtectionInfoEventsSubscription_Proxy : public IVmProtectionInfoEventsSubscription
{
public:
    // Hands over the sink as an interface pointer; the publisher then reaches it through the
    // IVmProtectionInfoEvents entry of the map.
    pyx::result_t Subscribe(IVmProtectionInfoEvents* sink) override
    {
        return CallProxyMethodAt<Sink_Decl>(this, 0, sink);
    }
    // Takes the sink again because no token or cookie comes back from Subscribe: the pointer is
    // the only thing that says which subscription is to end.
    pyx::result_t Unsubscribe(IVmProtectionInfoEvents* sink) override
    {
        return CallProxyMethodAt<Sink_Decl>(this, 1, sink);
    }

protected:
    ~IVmProtectionInfoEventsSubscription_Proxy() = default;
};

using IVmProtectionInfoEventsSubscription_Stub =
    StubOf<IVmProtectionInfoEventsSubscription,
           &InvokeStubMethod<Sink_Decl, &IVmProtectionInfoEventsSubscription::Subscribe>,
           &InvokeStubMethod<Sink_Decl, &IVmProtectionInfoEventsSubscription::Unsubscribe>>;

} // namespace IVmProtectionInfoEventsSubscription_PSDeclarations
} // namespace vcenter

// --- vzm::vcenter::facade::IVcGuiFacade --------------------------------------------------

namespace vcenter {
namespace facade {
namespace IVcGuiFacade_PSDeclarations {

using Item = In<Struct<const InfrastructureListItem&>>;
using GetInfrastructureList_Decl =
    MethodDecl<InOut<Scalar<pyx::types::vector_t<InfrastructureListItem>&>>>;
using GetInfrastructureInfo_Decl = MethodDecl<Item, InOut<Struct<InfrastructureInfo&>>>;
using GetInventory_Decl =
    MethodDecl<Item, In<Struct<const InfrastructureInfo&>>, Out<Object<inventory::IInventory**>>>;
using GetSecurityGroups_Decl =
    MethodDecl<Item, In<Scalar<bool>>,
               InOut<Scalar<pyx::types::vector_t<nsx::NsxSecurityGroupInfo>&>>>;
using GetNsxServiceProfiles_Decl =
    MethodDecl<Item, In<Scalar<bool>>,
               InOut<Scalar<pyx::types::vector_t<nsx::NsxServiceProfile>&>>>;
using GetSecurityGroupInfo_Decl =
    MethodDecl<Item, In<Scalar<const String8&>>, InOut<Struct<nsx::NsxSecurityGroupInfo&>>>;
using GetTenantsInfoUpdates_Decl =
    MethodDecl<Item, In<Scalar<const String16&>>, In<Scalar<const String16&>>,
               InOut<Struct<TenantsInfoUpdates&>>>;
using GetTenantInventory_Decl =
    MethodDecl<In<Scalar<const String16&>>, InOut<Struct<TenantInventory&>>>;

// The calls build on each other: GetInfrastructureList yields the items, six of the other calls
// take such an item first, and GetInventory also wants the InfrastructureInfo that
// GetInfrastructureInfo fills. The shared alias Item declares that first parameter, so changing it
// alters the format of all six at once, on the proxy and the stub side alike.
class IVcGuiFacade_Proxy : public IVcGuiFacade
{
public:
    // The starting point, as it needs no input of its own. The vector is InOut, so elements
    // already in it are part of the call.
    pyx::result_t GetInfrastructureList(pyx::types::vector_t<InfrastructureListItem>& list) override
    {
        return CallProxyMethodAt<GetInfrastructureList_Decl>(this, 0, list);
    }
    // The item is input only and is declared by the alias Item; the structure to be filled follows
    // it as InOut.
    pyx::result_t GetInfrastructureInfo(const InfrastructureListItem& item,
                                        InfrastructureInfo& info) override
    {
        return CallProxyMethodAt<GetInfrastructureInfo_Decl>(this, 1, item, info);
    }
    // Takes two input structures and returns an interface pointer through the last parameter.
    // IInventory has no entry in kEntries, so the proxy for the returned inventory is not one of
    // this map's.
    pyx::result_t GetInventory(const InfrastructureListItem& item, const InfrastructureInfo& info,
                               inventory::IInventory** inventory) override
    {
        return CallProxyMethodAt<GetInventory_Decl>(this, 2, item, info, inventory);
    }
    // The flag comes before the vector here, while
    // INsxSecurityGroupInfoProvider::GetSecurityGroups takes the vector first. The two
    // declarations share a name but describe different parameter orders and must not be merged.
    pyx::result_t
    GetSecurityGroups(const InfrastructureListItem& item, bool fillVmList,
                      pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups) override
    {
        return CallProxyMethodAt<GetSecurityGroups_Decl>(this, 3, item, fillVmList, groups);
    }
    // Has the shape of GetSecurityGroups with another element type. The vector's element type is
    // part of the declaration, so each of the two needs its own.
    pyx::result_t
    GetNsxServiceProfiles(const InfrastructureListItem& item, bool fillVmList,
                          pyx::types::vector_t<nsx::NsxServiceProfile>& profiles) override
    {
        return CallProxyMethodAt<GetNsxServiceProfiles_Decl>(this, 4, item, fillVmList, profiles);
    }
    // Narrows the query to one group: the item chooses the infrastructure and groupId the group,
    // and the answer is a single structure instead of a vector.
    pyx::result_t GetSecurityGroupInfo(const InfrastructureListItem& item, const String8& groupId,
                                       nsx::NsxSecurityGroupInfo& info) override
    {
        return CallProxyMethodAt<GetSecurityGroupInfo_Decl>(this, 5, item, groupId, info);
    }
    // svmUuid and version are neighbours of the same type, String16, so exchanging them would
    // compile. The index is 6 and the declaration lists the item, these two strings and then the
    // updates, in exactly the order of the call.
    pyx::result_t GetTenantsInfoUpdates(const InfrastructureListItem& item, const String16& svmUuid,
                                        const String16& version,
                                        TenantsInfoUpdates& updates) override
    {
        return CallProxyMethodAt<GetTenantsInfoUpdates_Decl>(this, 6, item, svmUuid, version,
                                                             updates);
    }
    // Together with GetInfrastructureList this is one of the two methods that take no list item;
    // the server is named by a 16-bit string alone.
    pyx::result_t GetTenantInventory(const String16& serverId, TenantInventory& inventory) override
    {
        return CallProxyMethodAt<GetTenantInventory_Decl>(this, 7, serverId, inventory);
    }

protected:
    ~IVcGuiFacade_Proxy() = default;
};

using IVcGuiFacade_Stub =
    StubOf<IVcGuiFacade,
           &InvokeStubMethod<GetInfrastructureList_Decl, &IVcGuiFacade::GetInfrastructureList>,
           &InvokeStubMethod<GetInfrastructureInfo_Decl, &IVcGuiFacade::GetInfrastructureInfo>,
           &InvokeStubMethod<GetInventory_Decl, &IVcGuiFacade::GetInventory>,
           &InvokeStubMethod<GetSecurityGroups_Decl, &IVcGuiFacade::GetSecurityGroups>,
           &InvokeStubMethod<GetNsxServiceProfiles_Decl, &IVcGuiFacade::GetNsxServiceProfiles>,
           &InvokeStubMethod<GetSecurityGroupInfo_Decl, &IVcGuiFacade::GetSecurityGroupInfo>,
           &InvokeStubMethod<GetTenantsInfoUpdates_Decl, &IVcGuiFacade::GetTenantsInfoUpdates>,
           &InvokeStubMethod<GetTenantInventory_Decl, &IVcGuiFacade::GetTenantInventory>>;

} // namespace IVcGuiFacade_PSDeclarations

// --- vzm::vcenter::facade::nsx::INsxSecurityGroupInfoProvider ----------------------------

namespace nsx {
namespace INsxSecurityGroupInfoProvider_PSDeclarations {

using GetSecurityGroups_Decl =
    MethodDecl<InOut<Scalar<pyx::types::vector_t<NsxSecurityGroupInfo>&>>, In<Scalar<bool>>>;
using GetSecurityGroupInfo_Decl =
    MethodDecl<In<Scalar<const String8&>>, InOut<Struct<NsxSecurityGroupInfo&>>>;

// Answers the group queries without a list item, unlike the methods of the same names in
// IVcGuiFacade, so an instance offers no way to say which infrastructure is meant.
class INsxSecurityGroupInfoProvider_Proxy : public INsxSecurityGroupInfoProvider
{
public:
    // The result vector precedes the input flag, and the declaration keeps that order: InOut
    // first, then In. Directions are given per parameter, so inputs need not come first.
    pyx::result_t GetSecurityGroups(pyx::types::vector_t<NsxSecurityGroupInfo>& groups,
                                    bool fillVmList) override
    {
        return CallProxyMethodAt<GetSecurityGroups_Decl>(this, 0, groups, fillVmList);
    }
    // Returns one group by its id. It matches IVcGuiFacade::GetSecurityGroupInfo minus the item,
    // and here has index 1, not 5.
    pyx::result_t GetSecurityGroupInfo(const String8& groupId, NsxSecurityGroupInfo& info) override
    {
        return CallProxyMethodAt<GetSecurityGroupInfo_Decl>(this, 1, groupId, info);
    }

protected:
    ~INsxSecurityGroupInfoProvider_Proxy() = default;
};

using INsxSecurityGroupInfoProvider_Stub = StubOf<
    INsxSecurityGroupInfoProvider,
    &InvokeStubMethod<GetSecurityGroups_Decl, &INsxSecurityGroupInfoProvider::GetSecurityGroups>,
    &InvokeStubMethod<GetSecurityGroupInfo_Decl,
                      &INsxSecurityGroupInfoProvider::GetSecurityGroupInfo>>;

} // namespace INsxSecurityGroupInfoProvider_PSDeclarations

// --- vzm::vcenter::facade::nsx::INsxServiceProfiles --------------------------------------

namespace INsxServiceProfiles_PSDeclarations {

using GetNsxServiceProfiles_Decl =
    MethodDecl<InOut<Scalar<pyx::types::vector_t<NsxServiceProfile>&>>, In<Scalar<bool>>>;

// With a single method the numbering is trivial, but a second one would have to be added behind it
// in the stub list so that index 0 keeps its meaning.
class INsxServiceProfiles_Proxy : public INsxServiceProfiles
{
public:
    // Vector first and flag second, as in INsxSecurityGroupInfoProvider and opposite to
    // IVcGuiFacade::GetNsxServiceProfiles.
    pyx::result_t GetNsxServiceProfiles(pyx::types::vector_t<NsxServiceProfile>& profiles,
                                        bool fillVmList) override
    {
        return CallProxyMethodAt<GetNsxServiceProfiles_Decl>(this, 0, profiles, fillVmList);
    }

protected:
    ~INsxServiceProfiles_Proxy() = default;
};

using INsxServiceProfiles_Stub =
    StubOf<INsxServiceProfiles, &InvokeStubMethod<GetNsxServiceProfiles_Decl,
                                                  &INsxServiceProfiles::GetNsxServiceProfiles>>;

} // namespace INsxServiceProfiles_PSDeclarations
} // namespace nsx
} // namespace facade

// --- the proxy/stub map ------------------------------------------------------------------

namespace proxy_factory_PSMap {

namespace {

using pyx::remoting::MakeProxyStubMapEntry;
namespace fc = vzm::vcenter::facade;

// In map order; the factories search it from the first entry.
constexpr pyx::remoting::ProxyStubMapEntry kEntries[] = {
    MakeProxyStubMapEntry<fc::IVcFacade, fc::IVcFacade_PSDeclarations::IVcFacade_Proxy,
                          fc::IVcFacade_PSDeclarations::IVcFacade_Stub>(),
    MakeProxyStubMapEntry<fc::IVcFacadeEvents,
                          fc::IVcFacadeEvents_PSDeclarations::IVcFacadeEvents_Proxy,
                          fc::IVcFacadeEvents_PSDeclarations::IVcFacadeEvents_Stub>(),
    MakeProxyStubMapEntry<fc::IVcFacadeSettings,
                          fc::IVcFacadeSettings_PSDeclarations::IVcFacadeSettings_Proxy,
                          fc::IVcFacadeSettings_PSDeclarations::IVcFacadeSettings_Stub>(),
    MakeProxyStubMapEntry<
        fc::IVcFacadeInventoryEvents,
        fc::IVcFacadeInventoryEvents_PSDeclarations::IVcFacadeInventoryEvents_Proxy,
        fc::IVcFacadeInventoryEvents_PSDeclarations::IVcFacadeInventoryEvents_Stub>(),
    MakeProxyStubMapEntry<fc::IVcFacadeInventoryEventsSubscription,
                          fc::IVcFacadeInventoryEventsSubscription_PSDeclarations::
                              IVcFacadeInventoryEventsSubscription_Proxy,
                          fc::IVcFacadeInventoryEventsSubscription_PSDeclarations::
                              IVcFacadeInventoryEventsSubscription_Stub>(),
    MakeProxyStubMapEntry<IVmProtectionInfo,
                          vzm::IVmProtectionInfo_PSDeclarations::IVmProtectionInfo_Proxy,
                          vzm::IVmProtectionInfo_PSDeclarations::IVmProtectionInfo_Stub>(),
    MakeProxyStubMapEntry<IVmProtectionInfo2,
                          vzm::IVmProtectionInfo2_PSDeclarations::IVmProtectionInfo2_Proxy,
                          vzm::IVmProtectionInfo2_PSDeclarations::IVmProtectionInfo2_Stub>(),
    MakeProxyStubMapEntry<
        IVmProtectionInfoControl,
        vzm::IVmProtectionInfoControl_PSDeclarations::IVmProtectionInfoControl_Proxy,
        vzm::IVmProtectionInfoControl_PSDeclarations::IVmProtectionInfoControl_Stub>(),
    MakeProxyStubMapEntry<
        IVmProtectionInfoEvents,
        vzm::IVmProtectionInfoEvents_PSDeclarations::IVmProtectionInfoEvents_Proxy,
        vzm::IVmProtectionInfoEvents_PSDeclarations::IVmProtectionInfoEvents_Stub>(),
    MakeProxyStubMapEntry<IVmProtectionInfoEventsSubscription,
                          vzm::vcenter::IVmProtectionInfoEventsSubscription_PSDeclarations::
                              IVmProtectionInfoEventsSubscription_Proxy,
                          vzm::vcenter::IVmProtectionInfoEventsSubscription_PSDeclarations::
                              IVmProtectionInfoEventsSubscription_Stub>(),
    MakeProxyStubMapEntry<fc::IVcGuiFacade, fc::IVcGuiFacade_PSDeclarations::IVcGuiFacade_Proxy,
                          fc::IVcGuiFacade_PSDeclarations::IVcGuiFacade_Stub>(),
    MakeProxyStubMapEntry<
        fc::nsx::INsxSecurityGroupInfoProvider,
        fc::nsx::INsxSecurityGroupInfoProvider_PSDeclarations::INsxSecurityGroupInfoProvider_Proxy,
        fc::nsx::INsxSecurityGroupInfoProvider_PSDeclarations::
            INsxSecurityGroupInfoProvider_Stub>(),
    MakeProxyStubMapEntry<fc::nsx::INsxServiceProfiles,
                          fc::nsx::INsxServiceProfiles_PSDeclarations::INsxServiceProfiles_Proxy,
                          fc::nsx::INsxServiceProfiles_PSDeclarations::INsxServiceProfiles_Stub>(),
};

} // namespace

// Defines the constant that proxy_stub.h only declares, so users of the header do not see the
// proxy and stub classes. The map is made from the array itself, so its length follows the number
// of entries and is not written down a second time. kEntries has static storage, so a map that
// refers to it stays valid for the whole run. A new interface becomes reachable only once it has
// an entry there.
const pyx::remoting::ProxyStubMap Parameters::kMap = pyx::remoting::ProxyStubMapOf(kEntries);

} // namespace proxy_factory_PSMap
} // namespace vcenter
} // namespace vzm
