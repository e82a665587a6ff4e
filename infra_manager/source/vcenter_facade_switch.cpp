#include "vcenter_facade_switch.h"

#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <utility>

namespace vzm {
namespace vcenter {
namespace facade {

namespace {
constexpr const char* kSourceFile = "vcenter_facade_switch";
} // namespace

VCenterFacadeSwitch::VCenterFacadeSwitch(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

VCenterFacadeSwitch::~VCenterFacadeSwitch()
{
    Shutdown();
}

pyx::result_t VCenterFacadeSwitch::TraceFailed(int32_t line, const char* expression,
                                               pyx::result_t code)
{
    pyx::detail::TraceLine(
        GetTracer(), pyx::trace_level::Error,
        pyx::detail::TraceCheckLocation{kSourceFile, line, expression, "PYX_SUCCEEDED(_result)"},
        "result = ", pyx::detail::TraceResult{code});
    return code;
}

pyx::result_t VCenterFacadeSwitch::TraceFalse(int32_t line, const char* expression,
                                              pyx::result_t code)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                           pyx::detail::TraceCheckLocation{kSourceFile, line, expression, "bool"},
                           "result = false");
    return code;
}

pyx::objptr_t<IVcFacade> VCenterFacadeSwitch::Implementation(int32_t line)
{
    pyx::objptr_t<IVcFacade> impl;
    {
        pyx::CriticalSection::Lock lock(m_lock);
        impl = m_impl;
    }
    if (!impl)
        TraceFalse(line, "impl != 0", pyx::eNotInitialized);
    return impl;
}

template <class I>
pyx::objptr_t<I> VCenterFacadeSwitch::Query(int32_t line, const char* expression,
                                            pyx::result_t& code)
{
    pyx::objptr_t<I> out;
    const pyx::objptr_t<IVcFacade> impl = Implementation(line);
    if (!impl) {
        code = pyx::eNotInitialized;
        return out;
    }
    code = impl->QueryInterface(I::IID, out.Ref());
    if (PYX_FAILED(code)) {
        TraceFailed(line, expression, code);
        out.reset();
    }
    return out;
}

pyx::result_t VCenterFacadeSwitch::Construct(const VcFacadeSettings* settings)
{
    pyx::CriticalSection::Lock lock(m_lock);
    return SetSettings(settings);
}

pyx::result_t VCenterFacadeSwitch::SetSettings(const VcFacadeSettings* settings)
{
    pyx::CriticalSection::Lock lock(m_lock);
    if (!settings)
        return TraceFalse(__LINE__, "0 != settings", pyx::eInvalidArgument);
    const pyx::result_t result =
        pyx::Guarded(GetTracer(), nullptr, [&] { return SetUp(*settings); });
    if (PYX_FAILED(result))
        return TraceFailed(__LINE__, "Initialize(*settings)", result);
    return pyx::sOK;
}

pyx::result_t VCenterFacadeSwitch::SetUp(const VcFacadeSettings& settings)
{
    pyx::detail::TraceLine(
        GetTracer(), pyx::trace_level::Detail,
        "VCenterFacadeSwitch::Initialize(): infoProvider=", settings.infoProvider);
    Shutdown();

    // One look-up: every look-up of the class may make a new object, and the
    // facade held must be the one constructed.
    pyx::objptr_t<IVcFacadeConstruct> vcFacadeConstruct;
    pyx::result_t result = GetServiceLocator()->GetInterface(
        IVcFacadeConstruct::IID, kVzmServerFacadeClassId, vcFacadeConstruct.Ref());
    if (PYX_FAILED(result))
        return TraceFailed(__LINE__,
                           "pyx::GetInterface(GetServiceLocator(), clsid, vcFacadeConstruct.Ref())",
                           result);
    result = vcFacadeConstruct->Construct(&settings);
    if (PYX_FAILED(result))
        return TraceFailed(__LINE__, "vcFacadeConstruct->Construct(&settings)", result);
    pyx::objptr_t<IVcFacade> newImpl;
    result = vcFacadeConstruct->QueryInterface(IVcFacade::IID, newImpl.Ref());
    if (PYX_FAILED(result))
        return TraceFailed(__LINE__, "pyx::QueryInterface(vcFacadeConstruct, newImpl.Ref())",
                           result);

    pyx::objptr_t<IVcFacade> replaced;
    {
        pyx::CriticalSection::Lock lock(m_lock);
        replaced = std::move(m_impl);
        m_impl = std::move(newImpl);
        m_settings = settings;
    }
    return pyx::sOK;
}

pyx::result_t VCenterFacadeSwitch::GetSettings(VcFacadeSettings* settings)
{
    if (!settings)
        return TraceFalse(__LINE__, "0 != settings", pyx::eInvalidArgument);
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> pyx::result_t {
        pyx::CriticalSection::Lock lock(m_lock);
        *settings = m_settings;
        return pyx::sOK;
    });
}

pyx::result_t VCenterFacadeSwitch::Initialize(const VcFacadeSettings& settings)
{
    pyx::objptr_t<IVcFacade> impl;
    {
        pyx::CriticalSection::Lock lock(m_lock);
        impl = m_impl;
    }
    if (impl)
        return impl->Initialize(settings);
    const pyx::result_t found =
        GetServiceLocator()->GetInterface(IVcFacade::IID, kVzmServerFacadeClassId, impl.Ref());
    if (PYX_FAILED(found))
        return TraceFailed(__LINE__, "pyx::GetInterface(GetServiceLocator(), clsid, impl.Ref())",
                           found);
    return impl->Initialize(settings);
}

pyx::result_t VCenterFacadeSwitch::GetStatus()
{
    const pyx::objptr_t<IVcFacade> impl = Implementation(__LINE__);
    return impl ? impl->GetStatus() : pyx::eNotInitialized;
}

pyx::result_t VCenterFacadeSwitch::GetCustomFieldsManager(ICustomFieldsManager** manager)
{
    const pyx::objptr_t<IVcFacade> impl = Implementation(__LINE__);
    return impl ? impl->GetCustomFieldsManager(manager) : pyx::eNotInitialized;
}

pyx::result_t VCenterFacadeSwitch::AddField(const pyx::types::string8_t& name)
{
    pyx::objptr_t<ICustomFieldsManager> customFields;
    const pyx::result_t got = GetCustomFieldsManager(customFields.Ref());
    if (PYX_FAILED(got))
        return TraceFailed(__LINE__, "GetCustomFieldsManager(customFields.Ref())", got);
    return customFields->AddField(name);
}

pyx::result_t VCenterFacadeSwitch::SetField(const pyx::types::string8_t& mobId, int32_t key,
                                            const pyx::types::string8_t& value)
{
    pyx::objptr_t<ICustomFieldsManager> customFields;
    const pyx::result_t got = GetCustomFieldsManager(customFields.Ref());
    if (PYX_FAILED(got))
        return TraceFailed(__LINE__, "GetCustomFieldsManager(customFields.Ref())", got);
    return customFields->SetField(mobId, key, value);
}

pyx::result_t VCenterFacadeSwitch::SetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                                           const VmProtectionInfoList& list)
{
    pyx::result_t code = pyx::sOK;
    const auto vmProtectionInfo = Query<IVmProtectionInfo>(
        __LINE__, "pyx::QueryInterface(impl, vmProtectionInfo.Ref())", code);
    return vmProtectionInfo ? vmProtectionInfo->SetVmProtectionInfoList(svmUuid, list) : code;
}

pyx::result_t VCenterFacadeSwitch::GetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                                           VmProtectionInfoList& list)
{
    pyx::result_t code = pyx::sOK;
    const auto vmProtectionInfo = Query<IVmProtectionInfo>(
        __LINE__, "pyx::QueryInterface(impl, vmProtectionInfo.Ref())", code);
    return vmProtectionInfo ? vmProtectionInfo->GetVmProtectionInfoList(svmUuid, list) : code;
}

pyx::result_t VCenterFacadeSwitch::GetTenantsInfoUpdates(const pyx::string16_t& svmUuid,
                                                         const pyx::string16_t& version,
                                                         TenantsInfoUpdates& updates)
{
    pyx::result_t code = pyx::sOK;
    const auto tenantsInfoProvider = Query<ITenantsInfoProvider>(
        __LINE__, "pyx::QueryInterface(impl, tenantsInfoProvider.Ref())", code);
    return tenantsInfoProvider
               ? tenantsInfoProvider->GetTenantsInfoUpdates(svmUuid, version, updates)
               : code;
}

pyx::result_t
VCenterFacadeSwitch::GetSecurityGroups(pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups,
                                       bool fillVmList)
{
    pyx::result_t code = pyx::sOK;
    const auto provider = Query<nsx::INsxSecurityGroupInfoProvider>(
        __LINE__, "pyx::QueryInterface(impl, provider.Ref())", code);
    return provider ? provider->GetSecurityGroups(groups, fillVmList) : code;
}

pyx::result_t VCenterFacadeSwitch::GetSecurityGroupInfo(const pyx::types::string8_t& groupId,
                                                        nsx::NsxSecurityGroupInfo& info)
{
    pyx::result_t code = pyx::sOK;
    const auto provider = Query<nsx::INsxSecurityGroupInfoProvider>(
        __LINE__, "pyx::QueryInterface(impl, provider.Ref())", code);
    return provider ? provider->GetSecurityGroupInfo(groupId, info) : code;
}

pyx::result_t VCenterFacadeSwitch::Shutdown()
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "vzm::vcenter::facade::VCenterFacadeSwitch::Shutdown()");
    pyx::objptr_t<IVcFacade> impl;
    {
        pyx::CriticalSection::Lock lock(m_lock);
        impl = std::move(m_impl);
    }
    if (!impl)
        return pyx::sOK;
    pyx::objptr_t<pyx::IShutdown> shutdown;
    if (PYX_FAILED(impl->QueryInterface(pyx::IShutdown::IID, shutdown.Ref())))
        return pyx::sOK;
    return shutdown->Shutdown();
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
