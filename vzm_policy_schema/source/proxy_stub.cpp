// The proxies and stubs of the policy module's interfaces and the module's
// proxy/stub map.
//
// Each method is declared once, as the tuple of its result and its
// parameters with their directions and kinds. A proxy method hands its call
// descriptor {interface id, method index} and its arguments to the engine
// and answers the engine's code when negative, else the callee's result; a
// stub dispatches on the low twelve bits of the method id by the same
// declaration, serves id 1000 as the remote interface query and answers
// 0x80000057 for any other id (StubObject3).
#include "proxy_stub.h"

#include <vzm_policy/idefault_vzm_policy_provider.h>
#include <vzm_policy/inmr_settings_converter.h>
#include <vzm_policy/ivzm_policy_converter.h>

#include <pyx/remoting.h>
#include <pyx/schema_frame.h>

#include <type_traits>

// The compatibility travels as a plain 32-bit value, the type code of every
// enumeration.
namespace pyx {
namespace remoting {
namespace detail {
template <>
struct BasicTypeCode<vzm::nmr_settings_compatibility::Enum>
    : std::integral_constant<uint32_t, sertype::Int32>
{
};
} // namespace detail
} // namespace remoting
} // namespace pyx

namespace vzm {
namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::CallProxyMethodAt;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::MethodDecl;
using pyx::remoting::StubOf;
using Messages = pyx::types::vector_t<pyx::types::string16_t>;

// The declarations shared by several methods.
using PolicyDecl = MethodDecl<InOut<Struct<VzmPolicy&>>>;
using PolicyWithMessagesDecl = MethodDecl<InOut<Struct<VzmPolicy&>>, InOut<Scalar<Messages&>>>;

} // namespace

namespace IDefaultVzmPolicyProvider_PSDeclarations {

using I = IDefaultVzmPolicyProvider;

class IDefaultVzmPolicyProvider_Proxy : public I
{
public:
    pyx::result_t GetDefaultPolicyForGui(VzmPolicy& policy) override
    {
        return CallProxyMethodAt<PolicyDecl>(this, 0, policy);
    }
    pyx::result_t GetDefaultPolicyForSvm(VzmPolicy& policy) override
    {
        return CallProxyMethodAt<PolicyDecl>(this, 1, policy);
    }
    pyx::result_t GetBaseDefaultPolicyForGui(VzmPolicy& policy) override
    {
        return CallProxyMethodAt<PolicyDecl>(this, 2, policy);
    }
    pyx::result_t GetBaseDefaultPolicyForSvm(VzmPolicy& policy) override
    {
        return CallProxyMethodAt<PolicyDecl>(this, 3, policy);
    }
};

using IDefaultVzmPolicyProvider_Stub =
    StubOf<I, &InvokeStubMethod<PolicyDecl, &I::GetDefaultPolicyForGui>,
           &InvokeStubMethod<PolicyDecl, &I::GetDefaultPolicyForSvm>,
           &InvokeStubMethod<PolicyDecl, &I::GetBaseDefaultPolicyForGui>,
           &InvokeStubMethod<PolicyDecl, &I::GetBaseDefaultPolicyForSvm>>;

} // namespace IDefaultVzmPolicyProvider_PSDeclarations

namespace IVzmPolicyConverter_PSDeclarations {

using I = IVzmPolicyConverter;

class IVzmPolicyConverter_Proxy : public I
{
public:
    pyx::result_t UpgradePolicy(VzmPolicy& policy) override
    {
        return CallProxyMethodAt<PolicyDecl>(this, 0, policy);
    }
    pyx::result_t UpgradePolicyWithMessages(VzmPolicy& policy, Messages& messages) override
    {
        return CallProxyMethodAt<PolicyWithMessagesDecl>(this, 1, policy, messages);
    }
    pyx::result_t SetCurrentVersion(VzmPolicy& policy) override
    {
        return CallProxyMethodAt<PolicyDecl>(this, 2, policy);
    }
    pyx::result_t SetCurrentVersionWithMessages(VzmPolicy& policy, Messages& messages) override
    {
        return CallProxyMethodAt<PolicyWithMessagesDecl>(this, 3, policy, messages);
    }
};

using IVzmPolicyConverter_Stub =
    StubOf<I, &InvokeStubMethod<PolicyDecl, &I::UpgradePolicy>,
           &InvokeStubMethod<PolicyWithMessagesDecl, &I::UpgradePolicyWithMessages>,
           &InvokeStubMethod<PolicyDecl, &I::SetCurrentVersion>,
           &InvokeStubMethod<PolicyWithMessagesDecl, &I::SetCurrentVersionWithMessages>>;

} // namespace IVzmPolicyConverter_PSDeclarations

namespace INmrSettingsConverter_PSDeclarations {

using I = INmrSettingsConverter;

using BuildNmrPolicySettings_Decl =
    MethodDecl<In<Struct<const NmrSwitchSettings_5_0&>>,
               In<Struct<const AcceptedNmrAgreementsInfo&>>, InOut<Struct<NmrPolicySettings&>>>;
using ExtractNmrSwitchSettings_Decl =
    MethodDecl<In<Struct<const NmrPolicySettings&>>, InOut<Struct<NmrSwitchSettings_5_0&>>,
               InOut<Scalar<nmr_settings_compatibility::Enum&>>>;

class INmrSettingsConverter_Proxy : public I
{
public:
    pyx::result_t BuildNmrPolicySettings(const NmrSwitchSettings_5_0& switches,
                                         const AcceptedNmrAgreementsInfo& agreements,
                                         NmrPolicySettings& settings) override
    {
        return CallProxyMethodAt<BuildNmrPolicySettings_Decl>(this, 0, switches, agreements,
                                                              settings);
    }
    pyx::result_t ExtractNmrSwitchSettings(const NmrPolicySettings& settings,
                                           NmrSwitchSettings_5_0& switches,
                                           nmr_settings_compatibility::Enum& compatibility) override
    {
        return CallProxyMethodAt<ExtractNmrSwitchSettings_Decl>(this, 1, settings, switches,
                                                                compatibility);
    }
};

using INmrSettingsConverter_Stub =
    StubOf<I, &InvokeStubMethod<BuildNmrPolicySettings_Decl, &I::BuildNmrPolicySettings>,
           &InvokeStubMethod<ExtractNmrSwitchSettings_Decl, &I::ExtractNmrSwitchSettings>>;

} // namespace INmrSettingsConverter_PSDeclarations

namespace vzm_policy {
namespace proxy_factory_PSMap {

namespace {

namespace dp = IDefaultVzmPolicyProvider_PSDeclarations;
namespace vc = IVzmPolicyConverter_PSDeclarations;
namespace nc = INmrSettingsConverter_PSDeclarations;

constexpr pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<IDefaultVzmPolicyProvider,
                                         dp::IDefaultVzmPolicyProvider_Proxy,
                                         dp::IDefaultVzmPolicyProvider_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<IVzmPolicyConverter, vc::IVzmPolicyConverter_Proxy,
                                         vc::IVzmPolicyConverter_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<INmrSettingsConverter, nc::INmrSettingsConverter_Proxy,
                                         nc::INmrSettingsConverter_Stub>(),
};

} // namespace

const pyx::remoting::ProxyStubMap Parameters::kMap = pyx::remoting::ProxyStubMapOf(kEntries);

} // namespace proxy_factory_PSMap
} // namespace vzm_policy
} // namespace vzm
