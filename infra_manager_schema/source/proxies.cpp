// The proxies and stubs of infra_manager's interfaces and the module's
// proxy/stub map.
//
// Per interface: the declaration of each method (its result, then its
// parameters as tags), a proxy class whose methods hand their arguments to
// the proxy engine under the method's id, and a stub class whose invokers,
// indexed by method id, call the local object through the stub engine. Every
// method of this module has static attributes 0.
#include "proxies.h"

#include <infra_manager/insx.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_gui_facade.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/remoting.h>

#include <iterator>

namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::CallProxyMethod;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::MethodDescriptor;
using pyx::remoting::NoController;
using pyx::remoting::StubBase4;
using pyx::remoting::StubInvoker;
using pyx::remoting::Tuple1;
using pyx::remoting::Tuple2;
using pyx::remoting::Tuple3;
using pyx::remoting::Tuple4;
using pyx::remoting::Tuple5;
using String8 = pyx::types::string8_t;
using String16 = pyx::string16_t;
using Result = Out<Scalar<int&>>;

} // namespace

// --- vzm::vcenter::facade::IVcFacade ----------------------------------------------------

namespace vzm {
namespace vcenter {
namespace facade {
namespace IVcFacade_PSDeclarations {

using Initialize_Decl = Tuple2<Result, In<Struct<const VcFacadeSettings&>>>;
using GetStatus_Decl = Tuple1<Result>;
using GetCustomFieldsManager_Decl = Tuple2<Result, Out<Object<ICustomFieldsManager**>>>;

class IVcFacade_Proxy : public IVcFacade
{
public:
    pyx::result_t Initialize(const VcFacadeSettings& settings) override
    {
        return CallProxyMethod<Initialize_Decl>(this, MethodDescriptor{IID, 0, 0}, settings);
    }
    pyx::result_t GetStatus() override
    {
        return CallProxyMethod<GetStatus_Decl>(this, MethodDescriptor{IID, 1, 0});
    }
    pyx::result_t GetCustomFieldsManager(ICustomFieldsManager** manager) override
    {
        return CallProxyMethod<GetCustomFieldsManager_Decl>(this, MethodDescriptor{IID, 2, 0},
                                                            manager);
    }

protected:
    ~IVcFacade_Proxy() = default;
};

class IVcFacade_Stub : public StubBase4<IVcFacade, NoController<IVcFacade>>
{
public:
    static constexpr StubInvoker<IVcFacade> kMethods[] = {
        &InvokeStubMethod<Initialize_Decl, &IVcFacade::Initialize>,
        &InvokeStubMethod<GetStatus_Decl, &IVcFacade::GetStatus>,
        &InvokeStubMethod<GetCustomFieldsManager_Decl, &IVcFacade::GetCustomFieldsManager>,
    };
};

} // namespace IVcFacade_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeEvents ---------------------------------------------

namespace IVcFacadeEvents_PSDeclarations {

using Event_Decl = Tuple2<Result, In<Scalar<const String8&>>>;
using Notification_Decl = Tuple4<Result, In<Scalar<const String8&>>, In<Scalar<const String8&>>,
                                 In<Scalar<const String8&>>>;

class IVcFacadeEvents_Proxy : public IVcFacadeEvents
{
public:
    pyx::result_t OnConnected(const String8& context) override { return Event(0, context); }
    pyx::result_t OnDisconnected(const String8& context) override { return Event(1, context); }
    pyx::result_t OnConnectionError(const String8& context) override { return Event(2, context); }
    pyx::result_t OnAccessDenied(const String8& context) override { return Event(3, context); }
    pyx::result_t OnCertificateError(const String8& context) override { return Event(4, context); }
    pyx::result_t OnCertificateErrorIgnored(const String8& context) override
    {
        return Event(5, context);
    }
    pyx::result_t OnNotFound(const String8& context) override { return Event(6, context); }
    pyx::result_t OnNotification(const String8& context, const String8& first,
                                 const String8& second) override
    {
        return CallProxyMethod<Notification_Decl>(this, MethodDescriptor{IID, 7, 0}, context, first,
                                                  second);
    }

protected:
    ~IVcFacadeEvents_Proxy() = default;

private:
    pyx::result_t Event(uint16_t methodId, const String8& context)
    {
        return CallProxyMethod<Event_Decl>(this, MethodDescriptor{IID, methodId, 0}, context);
    }
};

class IVcFacadeEvents_Stub : public StubBase4<IVcFacadeEvents, NoController<IVcFacadeEvents>>
{
public:
    static constexpr StubInvoker<IVcFacadeEvents> kMethods[] = {
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnConnected>,
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnDisconnected>,
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnConnectionError>,
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnAccessDenied>,
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnCertificateError>,
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnCertificateErrorIgnored>,
        &InvokeStubMethod<Event_Decl, &IVcFacadeEvents::OnNotFound>,
        &InvokeStubMethod<Notification_Decl, &IVcFacadeEvents::OnNotification>,
    };
};

} // namespace IVcFacadeEvents_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeSettings --------------------------------------------

namespace IVcFacadeSettings_PSDeclarations {

// Method ids follow the interface's declaration order, not its slots:
// GetSettings is 0, SetSettings 1.
using GetSettings_Decl = Tuple2<Result, Out<Struct<VcFacadeSettings*>>>;
using SetSettings_Decl = Tuple2<Result, In<Struct<const VcFacadeSettings*>>>;

class IVcFacadeSettings_Proxy : public IVcFacadeSettings
{
public:
    pyx::result_t SetSettings(const VcFacadeSettings* settings) override
    {
        return CallProxyMethod<SetSettings_Decl>(this, MethodDescriptor{IID, 1, 0}, settings);
    }
    pyx::result_t GetSettings(VcFacadeSettings* settings) override
    {
        return CallProxyMethod<GetSettings_Decl>(this, MethodDescriptor{IID, 0, 0}, settings);
    }

protected:
    ~IVcFacadeSettings_Proxy() = default;
};

class IVcFacadeSettings_Stub : public StubBase4<IVcFacadeSettings, NoController<IVcFacadeSettings>>
{
public:
    static constexpr StubInvoker<IVcFacadeSettings> kMethods[] = {
        &InvokeStubMethod<GetSettings_Decl, &IVcFacadeSettings::GetSettings>,
        &InvokeStubMethod<SetSettings_Decl, &IVcFacadeSettings::SetSettings>,
    };
};

} // namespace IVcFacadeSettings_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeInventoryEvents -------------------------------------

namespace IVcFacadeInventoryEvents_PSDeclarations {

using MobIds = IVcFacadeInventoryEvents::MobIds;
using OnInventoryChanged_Decl =
    Tuple4<Result, In<Scalar<const MobIds&>>, In<Scalar<const MobIds&>>, In<Scalar<const MobIds&>>>;

class IVcFacadeInventoryEvents_Proxy : public IVcFacadeInventoryEvents
{
public:
    pyx::result_t OnInventoryChanged(const MobIds& added, const MobIds& removed,
                                     const MobIds& changed) override
    {
        return CallProxyMethod<OnInventoryChanged_Decl>(this, MethodDescriptor{IID, 0, 0}, added,
                                                        removed, changed);
    }

protected:
    ~IVcFacadeInventoryEvents_Proxy() = default;
};

class IVcFacadeInventoryEvents_Stub
    : public StubBase4<IVcFacadeInventoryEvents, NoController<IVcFacadeInventoryEvents>>
{
public:
    static constexpr StubInvoker<IVcFacadeInventoryEvents> kMethods[] = {
        &InvokeStubMethod<OnInventoryChanged_Decl, &IVcFacadeInventoryEvents::OnInventoryChanged>,
    };
};

} // namespace IVcFacadeInventoryEvents_PSDeclarations

// --- vzm::vcenter::facade::IVcFacadeInventoryEventsSubscription ---------------------------

namespace IVcFacadeInventoryEventsSubscription_PSDeclarations {

using Sink_Decl = Tuple2<Result, In<Object<IVcFacadeInventoryEvents*>>>;

class IVcFacadeInventoryEventsSubscription_Proxy : public IVcFacadeInventoryEventsSubscription
{
public:
    pyx::result_t Subscribe(IVcFacadeInventoryEvents* sink) override
    {
        return CallProxyMethod<Sink_Decl>(this, MethodDescriptor{IID, 0, 0}, sink);
    }
    pyx::result_t Unsubscribe(IVcFacadeInventoryEvents* sink) override
    {
        return CallProxyMethod<Sink_Decl>(this, MethodDescriptor{IID, 1, 0}, sink);
    }

protected:
    ~IVcFacadeInventoryEventsSubscription_Proxy() = default;
};

class IVcFacadeInventoryEventsSubscription_Stub
    : public StubBase4<IVcFacadeInventoryEventsSubscription,
                       NoController<IVcFacadeInventoryEventsSubscription>>
{
public:
    static constexpr StubInvoker<IVcFacadeInventoryEventsSubscription> kMethods[] = {
        &InvokeStubMethod<Sink_Decl, &IVcFacadeInventoryEventsSubscription::Subscribe>,
        &InvokeStubMethod<Sink_Decl, &IVcFacadeInventoryEventsSubscription::Unsubscribe>,
    };
};

} // namespace IVcFacadeInventoryEventsSubscription_PSDeclarations
} // namespace facade
} // namespace vcenter

// --- vzm::IVmProtectionInfo ---------------------------------------------------------------

namespace IVmProtectionInfo_PSDeclarations {

using SetVmProtectionInfoList_Decl =
    Tuple3<Result, In<Scalar<const String8&>>, In<Scalar<const VmProtectionInfoList&>>>;
using GetVmProtectionInfoList_Decl =
    Tuple3<Result, In<Scalar<const String8&>>, InOut<Scalar<VmProtectionInfoList&>>>;

class IVmProtectionInfo_Proxy : public IVmProtectionInfo
{
public:
    pyx::result_t SetVmProtectionInfoList(const String8& svmUuid,
                                          const VmProtectionInfoList& list) override
    {
        return CallProxyMethod<SetVmProtectionInfoList_Decl>(this, MethodDescriptor{IID, 0, 0},
                                                             svmUuid, list);
    }
    pyx::result_t GetVmProtectionInfoList(const String8& svmUuid,
                                          VmProtectionInfoList& list) override
    {
        return CallProxyMethod<GetVmProtectionInfoList_Decl>(this, MethodDescriptor{IID, 1, 0},
                                                             svmUuid, list);
    }

protected:
    ~IVmProtectionInfo_Proxy() = default;
};

class IVmProtectionInfo_Stub : public StubBase4<IVmProtectionInfo, NoController<IVmProtectionInfo>>
{
public:
    static constexpr StubInvoker<IVmProtectionInfo> kMethods[] = {
        &InvokeStubMethod<SetVmProtectionInfoList_Decl,
                          &IVmProtectionInfo::SetVmProtectionInfoList>,
        &InvokeStubMethod<GetVmProtectionInfoList_Decl,
                          &IVmProtectionInfo::GetVmProtectionInfoList>,
    };
};

} // namespace IVmProtectionInfo_PSDeclarations

// --- vzm::IVmProtectionInfo2 ----------------------------------------------------------------

namespace IVmProtectionInfo2_PSDeclarations {

using GetVmProtectionInfoList_Decl = Tuple2<Result, InOut<Scalar<VmProtectionInfoList&>>>;
using GetVmProtectionInfo_Decl =
    Tuple3<Result, In<Scalar<const String8&>>, InOut<Struct<VmProtectionInfo&>>>;
using SetVmProtectionInfo_Decl = Tuple2<Result, In<Struct<const VmProtectionInfo&>>>;

class IVmProtectionInfo2_Proxy : public IVmProtectionInfo2
{
public:
    pyx::result_t GetVmProtectionInfoList(VmProtectionInfoList& list) override
    {
        return CallProxyMethod<GetVmProtectionInfoList_Decl>(this, MethodDescriptor{IID, 0, 0},
                                                             list);
    }
    pyx::result_t GetVmProtectionInfo(const String8& mobId, VmProtectionInfo& info) override
    {
        return CallProxyMethod<GetVmProtectionInfo_Decl>(this, MethodDescriptor{IID, 1, 0}, mobId,
                                                         info);
    }
    pyx::result_t SetVmProtectionInfo(const VmProtectionInfo& info) override
    {
        return CallProxyMethod<SetVmProtectionInfo_Decl>(this, MethodDescriptor{IID, 2, 0}, info);
    }

protected:
    ~IVmProtectionInfo2_Proxy() = default;
};

class IVmProtectionInfo2_Stub
    : public StubBase4<IVmProtectionInfo2, NoController<IVmProtectionInfo2>>
{
public:
    static constexpr StubInvoker<IVmProtectionInfo2> kMethods[] = {
        &InvokeStubMethod<GetVmProtectionInfoList_Decl,
                          &IVmProtectionInfo2::GetVmProtectionInfoList>,
        &InvokeStubMethod<GetVmProtectionInfo_Decl, &IVmProtectionInfo2::GetVmProtectionInfo>,
        &InvokeStubMethod<SetVmProtectionInfo_Decl, &IVmProtectionInfo2::SetVmProtectionInfo>,
    };
};

} // namespace IVmProtectionInfo2_PSDeclarations

// --- vzm::IVmProtectionInfoControl ------------------------------------------------------------

namespace IVmProtectionInfoControl_PSDeclarations {

using Force_Decl = Tuple1<Result>;

class IVmProtectionInfoControl_Proxy : public IVmProtectionInfoControl
{
public:
    pyx::result_t ForcePullUpdates() override
    {
        return CallProxyMethod<Force_Decl>(this, MethodDescriptor{IID, 0, 0});
    }
    pyx::result_t ForcePushUpdates() override
    {
        return CallProxyMethod<Force_Decl>(this, MethodDescriptor{IID, 1, 0});
    }

protected:
    ~IVmProtectionInfoControl_Proxy() = default;
};

class IVmProtectionInfoControl_Stub
    : public StubBase4<IVmProtectionInfoControl, NoController<IVmProtectionInfoControl>>
{
public:
    static constexpr StubInvoker<IVmProtectionInfoControl> kMethods[] = {
        &InvokeStubMethod<Force_Decl, &IVmProtectionInfoControl::ForcePullUpdates>,
        &InvokeStubMethod<Force_Decl, &IVmProtectionInfoControl::ForcePushUpdates>,
    };
};

} // namespace IVmProtectionInfoControl_PSDeclarations

// --- vzm::IVmProtectionInfoEvents -------------------------------------------------------------

namespace IVmProtectionInfoEvents_PSDeclarations {

using OnVmProtectionInfoChanged_Decl = Tuple2<Result, In<Scalar<const String8&>>>;

class IVmProtectionInfoEvents_Proxy : public IVmProtectionInfoEvents
{
public:
    pyx::result_t OnVmProtectionInfoChanged(const String8& mobId) override
    {
        return CallProxyMethod<OnVmProtectionInfoChanged_Decl>(this, MethodDescriptor{IID, 0, 0},
                                                               mobId);
    }

protected:
    ~IVmProtectionInfoEvents_Proxy() = default;
};

class IVmProtectionInfoEvents_Stub
    : public StubBase4<IVmProtectionInfoEvents, NoController<IVmProtectionInfoEvents>>
{
public:
    static constexpr StubInvoker<IVmProtectionInfoEvents> kMethods[] = {
        &InvokeStubMethod<OnVmProtectionInfoChanged_Decl,
                          &IVmProtectionInfoEvents::OnVmProtectionInfoChanged>,
    };
};

} // namespace IVmProtectionInfoEvents_PSDeclarations

// --- vzm::IVmProtectionInfoEventsSubscription (declared in vzm::vcenter) ------------------------

namespace vcenter {
namespace IVmProtectionInfoEventsSubscription_PSDeclarations {

using Sink_Decl = Tuple2<Result, In<Object<IVmProtectionInfoEvents*>>>;

class IVmProtectionInfoEventsSubscription_Proxy : public IVmProtectionInfoEventsSubscription
{
public:
    pyx::result_t Subscribe(IVmProtectionInfoEvents* sink) override
    {
        return CallProxyMethod<Sink_Decl>(this, MethodDescriptor{IID, 0, 0}, sink);
    }
    pyx::result_t Unsubscribe(IVmProtectionInfoEvents* sink) override
    {
        return CallProxyMethod<Sink_Decl>(this, MethodDescriptor{IID, 1, 0}, sink);
    }

protected:
    ~IVmProtectionInfoEventsSubscription_Proxy() = default;
};

class IVmProtectionInfoEventsSubscription_Stub
    : public StubBase4<IVmProtectionInfoEventsSubscription,
                       NoController<IVmProtectionInfoEventsSubscription>>
{
public:
    static constexpr StubInvoker<IVmProtectionInfoEventsSubscription> kMethods[] = {
        &InvokeStubMethod<Sink_Decl, &IVmProtectionInfoEventsSubscription::Subscribe>,
        &InvokeStubMethod<Sink_Decl, &IVmProtectionInfoEventsSubscription::Unsubscribe>,
    };
};

} // namespace IVmProtectionInfoEventsSubscription_PSDeclarations
} // namespace vcenter

// --- vzm::vcenter::facade::IVcGuiFacade ---------------------------------------------------------

namespace vcenter {
namespace facade {
namespace IVcGuiFacade_PSDeclarations {

using Item = In<Struct<const InfrastructureListItem&>>;
using GetInfrastructureList_Decl =
    Tuple2<Result, InOut<Scalar<pyx::types::vector_t<InfrastructureListItem>&>>>;
using GetInfrastructureInfo_Decl = Tuple3<Result, Item, InOut<Struct<InfrastructureInfo&>>>;
using GetInventory_Decl = Tuple4<Result, Item, In<Struct<const InfrastructureInfo&>>,
                                 Out<Object<inventory::IInventory**>>>;
using GetSecurityGroups_Decl =
    Tuple4<Result, Item, In<Scalar<bool>>,
           InOut<Scalar<pyx::types::vector_t<nsx::NsxSecurityGroupInfo>&>>>;
using GetNsxServiceProfiles_Decl =
    Tuple4<Result, Item, In<Scalar<bool>>,
           InOut<Scalar<pyx::types::vector_t<nsx::NsxServiceProfile>&>>>;
using GetSecurityGroupInfo_Decl =
    Tuple4<Result, Item, In<Scalar<const String8&>>, InOut<Struct<nsx::NsxSecurityGroupInfo&>>>;
using GetTenantsInfoUpdates_Decl =
    Tuple5<Result, Item, In<Scalar<const String16&>>, In<Scalar<const String16&>>,
           InOut<Struct<TenantsInfoUpdates&>>>;
using GetTenantInventory_Decl =
    Tuple3<Result, In<Scalar<const String16&>>, InOut<Struct<TenantInventory&>>>;

class IVcGuiFacade_Proxy : public IVcGuiFacade
{
public:
    pyx::result_t GetInfrastructureList(pyx::types::vector_t<InfrastructureListItem>& list) override
    {
        return CallProxyMethod<GetInfrastructureList_Decl>(this, MethodDescriptor{IID, 0, 0}, list);
    }
    pyx::result_t GetInfrastructureInfo(const InfrastructureListItem& item,
                                        InfrastructureInfo& info) override
    {
        return CallProxyMethod<GetInfrastructureInfo_Decl>(this, MethodDescriptor{IID, 1, 0}, item,
                                                           info);
    }
    pyx::result_t GetInventory(const InfrastructureListItem& item, const InfrastructureInfo& info,
                               inventory::IInventory** inventory) override
    {
        return CallProxyMethod<GetInventory_Decl>(this, MethodDescriptor{IID, 2, 0}, item, info,
                                                  inventory);
    }
    pyx::result_t
    GetSecurityGroups(const InfrastructureListItem& item, bool fillVmList,
                      pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups) override
    {
        return CallProxyMethod<GetSecurityGroups_Decl>(this, MethodDescriptor{IID, 3, 0}, item,
                                                       fillVmList, groups);
    }
    pyx::result_t
    GetNsxServiceProfiles(const InfrastructureListItem& item, bool fillVmList,
                          pyx::types::vector_t<nsx::NsxServiceProfile>& profiles) override
    {
        return CallProxyMethod<GetNsxServiceProfiles_Decl>(this, MethodDescriptor{IID, 4, 0}, item,
                                                           fillVmList, profiles);
    }
    pyx::result_t GetSecurityGroupInfo(const InfrastructureListItem& item, const String8& groupId,
                                       nsx::NsxSecurityGroupInfo& info) override
    {
        return CallProxyMethod<GetSecurityGroupInfo_Decl>(this, MethodDescriptor{IID, 5, 0}, item,
                                                          groupId, info);
    }
    pyx::result_t GetTenantsInfoUpdates(const InfrastructureListItem& item, const String16& svmUuid,
                                        const String16& version,
                                        TenantsInfoUpdates& updates) override
    {
        return CallProxyMethod<GetTenantsInfoUpdates_Decl>(this, MethodDescriptor{IID, 6, 0}, item,
                                                           svmUuid, version, updates);
    }
    pyx::result_t GetTenantInventory(const String16& serverId, TenantInventory& inventory) override
    {
        return CallProxyMethod<GetTenantInventory_Decl>(this, MethodDescriptor{IID, 7, 0}, serverId,
                                                        inventory);
    }

protected:
    ~IVcGuiFacade_Proxy() = default;
};

class IVcGuiFacade_Stub : public StubBase4<IVcGuiFacade, NoController<IVcGuiFacade>>
{
public:
    static constexpr StubInvoker<IVcGuiFacade> kMethods[] = {
        &InvokeStubMethod<GetInfrastructureList_Decl, &IVcGuiFacade::GetInfrastructureList>,
        &InvokeStubMethod<GetInfrastructureInfo_Decl, &IVcGuiFacade::GetInfrastructureInfo>,
        &InvokeStubMethod<GetInventory_Decl, &IVcGuiFacade::GetInventory>,
        &InvokeStubMethod<GetSecurityGroups_Decl, &IVcGuiFacade::GetSecurityGroups>,
        &InvokeStubMethod<GetNsxServiceProfiles_Decl, &IVcGuiFacade::GetNsxServiceProfiles>,
        &InvokeStubMethod<GetSecurityGroupInfo_Decl, &IVcGuiFacade::GetSecurityGroupInfo>,
        &InvokeStubMethod<GetTenantsInfoUpdates_Decl, &IVcGuiFacade::GetTenantsInfoUpdates>,
        &InvokeStubMethod<GetTenantInventory_Decl, &IVcGuiFacade::GetTenantInventory>,
    };
};

} // namespace IVcGuiFacade_PSDeclarations

// --- vzm::vcenter::facade::nsx::INsxSecurityGroupInfoProvider
// -------------------------------------

namespace nsx {
namespace INsxSecurityGroupInfoProvider_PSDeclarations {

using GetSecurityGroups_Decl =
    Tuple3<Result, InOut<Scalar<pyx::types::vector_t<NsxSecurityGroupInfo>&>>, In<Scalar<bool>>>;
using GetSecurityGroupInfo_Decl =
    Tuple3<Result, In<Scalar<const String8&>>, InOut<Struct<NsxSecurityGroupInfo&>>>;

class INsxSecurityGroupInfoProvider_Proxy : public INsxSecurityGroupInfoProvider
{
public:
    pyx::result_t GetSecurityGroups(pyx::types::vector_t<NsxSecurityGroupInfo>& groups,
                                    bool fillVmList) override
    {
        return CallProxyMethod<GetSecurityGroups_Decl>(this, MethodDescriptor{IID, 0, 0}, groups,
                                                       fillVmList);
    }
    pyx::result_t GetSecurityGroupInfo(const String8& groupId, NsxSecurityGroupInfo& info) override
    {
        return CallProxyMethod<GetSecurityGroupInfo_Decl>(this, MethodDescriptor{IID, 1, 0},
                                                          groupId, info);
    }

protected:
    ~INsxSecurityGroupInfoProvider_Proxy() = default;
};

class INsxSecurityGroupInfoProvider_Stub
    : public StubBase4<INsxSecurityGroupInfoProvider, NoController<INsxSecurityGroupInfoProvider>>
{
public:
    static constexpr StubInvoker<INsxSecurityGroupInfoProvider> kMethods[] = {
        &InvokeStubMethod<GetSecurityGroups_Decl,
                          &INsxSecurityGroupInfoProvider::GetSecurityGroups>,
        &InvokeStubMethod<GetSecurityGroupInfo_Decl,
                          &INsxSecurityGroupInfoProvider::GetSecurityGroupInfo>,
    };
};

} // namespace INsxSecurityGroupInfoProvider_PSDeclarations

// --- vzm::vcenter::facade::nsx::INsxServiceProfiles
// ------------------------------------------------

namespace INsxServiceProfiles_PSDeclarations {

using GetNsxServiceProfiles_Decl =
    Tuple3<Result, InOut<Scalar<pyx::types::vector_t<NsxServiceProfile>&>>, In<Scalar<bool>>>;

class INsxServiceProfiles_Proxy : public INsxServiceProfiles
{
public:
    pyx::result_t GetNsxServiceProfiles(pyx::types::vector_t<NsxServiceProfile>& profiles,
                                        bool fillVmList) override
    {
        return CallProxyMethod<GetNsxServiceProfiles_Decl>(this, MethodDescriptor{IID, 0, 0},
                                                           profiles, fillVmList);
    }

protected:
    ~INsxServiceProfiles_Proxy() = default;
};

class INsxServiceProfiles_Stub
    : public StubBase4<INsxServiceProfiles, NoController<INsxServiceProfiles>>
{
public:
    static constexpr StubInvoker<INsxServiceProfiles> kMethods[] = {
        &InvokeStubMethod<GetNsxServiceProfiles_Decl, &INsxServiceProfiles::GetNsxServiceProfiles>,
    };
};

} // namespace INsxServiceProfiles_PSDeclarations
} // namespace nsx
} // namespace facade

// --- the proxy/stub map
// -----------------------------------------------------------------------------

namespace proxy_factory_PSMap {

namespace {

using pyx::remoting::MakeProxyStubMapEntry;
namespace fc = vzm::vcenter::facade;

// In map order; the factories search it from the first entry.
const pyx::remoting::ProxyStubMapEntry kEntries[] = {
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

const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries,
                                                   static_cast<uint32_t>(std::size(kEntries))};

} // namespace proxy_factory_PSMap
} // namespace vcenter
} // namespace vzm
