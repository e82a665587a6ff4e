// The facade switch: the facade object a host holds in place of a concrete
// one. Each new set of settings replaces its implementation, the
// integration-server facade, which it forwards the facade and
// integration-server interfaces to.
//
// Forwarding calls take a counted reference to the implementation under the
// switch lock and call it outside the lock, so a concurrent SetSettings or
// Shutdown never pulls it away from a call in progress.
#pragma once

#include <infra_manager/insx.h>
#include <infra_manager/ishutdown.h>
#include <infra_manager/itenants_info_provider.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivm_protection_info.h>

#include <pyx/modruntime.h>
#include <pyx/object.h>
#include <pyx/objptr.h>

namespace vzm {
namespace vcenter {
namespace facade {

// The class of every implementation the switch makes.
constexpr pyx::clsid_t kVzmServerFacadeClassId = 0x8DB3DA1Fu;

class VCenterFacadeSwitch : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                            public IVcFacade,
                            public IVcFacadeConstruct,
                            public IVcFacadeSettings,
                            public ICustomFieldsManager,
                            public IVmProtectionInfo,
                            public ITenantsInfoProvider,
                            public nsx::INsxSecurityGroupInfoProvider,
                            public pyx::IShutdown
{
public:
    using Interfaces =
        pyx::InterfaceList<IVcFacade, IVcFacadeConstruct, IVcFacadeSettings, ICustomFieldsManager,
                           IVmProtectionInfo, ITenantsInfoProvider,
                           nsx::INsxSecurityGroupInfoProvider, pyx::IShutdown>;

    explicit VCenterFacadeSwitch(pyx::IServiceLocator* locator);
    VCenterFacadeSwitch(const VCenterFacadeSwitch&) = delete;
    VCenterFacadeSwitch& operator=(const VCenterFacadeSwitch&) = delete;
    ~VCenterFacadeSwitch();

    pyx::result_t Construct(const VcFacadeSettings* settings) override;
    // Shuts the current implementation down, then creates and constructs a
    // new one. A failure leaves the switch without an implementation and
    // with the settings of the last successful set-up.
    pyx::result_t SetSettings(const VcFacadeSettings* settings) override;
    pyx::result_t GetSettings(VcFacadeSettings* settings) override;

    // The implementation's, or a test through a temporary one.
    pyx::result_t Initialize(const VcFacadeSettings& settings) override;
    pyx::result_t GetStatus() override;
    pyx::result_t GetCustomFieldsManager(ICustomFieldsManager** manager) override;

    pyx::result_t AddField(const pyx::types::string8_t& name) override;
    pyx::result_t SetField(const pyx::types::string8_t& mobId, int32_t key,
                           const pyx::types::string8_t& value) override;

    pyx::result_t SetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                          const VmProtectionInfoList& list) override;
    pyx::result_t GetVmProtectionInfoList(const pyx::types::string8_t& svmUuid,
                                          VmProtectionInfoList& list) override;
    pyx::result_t GetTenantsInfoUpdates(const pyx::string16_t& svmUuid,
                                        const pyx::string16_t& version,
                                        TenantsInfoUpdates& updates) override;
    pyx::result_t GetSecurityGroups(pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups,
                                    bool fillVmList) override;
    pyx::result_t GetSecurityGroupInfo(const pyx::types::string8_t& groupId,
                                       nsx::NsxSecurityGroupInfo& info) override;

    // Takes the implementation out and shuts it down; its result, 0 without
    // one.
    pyx::result_t Shutdown() override;

private:
    pyx::result_t SetUp(const VcFacadeSettings& settings);
    // The current implementation, or null after the check trace.
    pyx::objptr_t<IVcFacade> Implementation(int32_t line);
    // The implementation's interface I, or the failure's code after its
    // check trace in `code`.
    template <class I>
    pyx::objptr_t<I> Query(int32_t line, const char* expression, pyx::result_t& code);
    pyx::result_t TraceFailed(int32_t line, const char* expression, pyx::result_t code);
    pyx::result_t TraceFalse(int32_t line, const char* expression, pyx::result_t code);

    pyx::CriticalSection m_lock;
    pyx::objptr_t<IVcFacade> m_impl;
    VcFacadeSettings m_settings;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
