// Proxies and stubs of the policy module's interfaces. A proxy method hands
// its call descriptor {interface id, method index} and its arguments to the
// engine and answers the engine's code when negative, else the callee's
// result; a stub dispatches on the low twelve bits of the method id, serves
// id 1000 as the remote interface query and answers 0x80000057 for any other
// id (StubObject3).
#include "proxy_stub_map.h"

#include <vzm_policy/idefault_vzm_policy_provider.h>
#include <vzm_policy/inmr_settings_converter.h>
#include <vzm_policy/ivzm_policy_converter.h>

#include <pyx/remoting.h>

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

namespace ps_detail {

using namespace pyx::remoting::tags;
using Messages = pyx::types::vector_t<pyx::types::string16_t>;

// Declarations: the result first, then the parameters.
using PolicyDecl = pyx::remoting::Tuple2<Out<Scalar<int32_t&>>, InOut<Struct<VzmPolicy&>>>;
using PolicyWithMessagesDecl =
    pyx::remoting::Tuple3<Out<Scalar<int32_t&>>, InOut<Struct<VzmPolicy&>>,
                          InOut<Scalar<Messages&>>>;
using BuildNmrDecl =
    pyx::remoting::Tuple4<Out<Scalar<int32_t&>>, In<Struct<const NmrSwitchSettings_5_0&>>,
                          In<Struct<const AcceptedNmrAgreementsInfo&>>,
                          InOut<Struct<NmrPolicySettings&>>>;
using ExtractNmrDecl =
    pyx::remoting::Tuple4<Out<Scalar<int32_t&>>, In<Struct<const NmrPolicySettings&>>,
                          InOut<Struct<NmrSwitchSettings_5_0&>>,
                          InOut<Scalar<nmr_settings_compatibility::Enum&>>>;

template <class I> constexpr pyx::remoting::MethodDescriptor Method(uint16_t index) noexcept
{
    return pyx::remoting::MethodDescriptor{I::IID, index, 0};
}

} // namespace ps_detail

namespace IDefaultVzmPolicyProvider_PSDeclarations {

using namespace ps_detail;
using I = IDefaultVzmPolicyProvider;

class IDefaultVzmPolicyProvider_Proxy : public I
{
public:
    pyx::result_t GetDefaultPolicyForGui(VzmPolicy& policy) override
    {
        return pyx::remoting::CallProxyMethod<PolicyDecl>(this, Method<I>(0), policy);
    }
    pyx::result_t GetDefaultPolicyForSvm(VzmPolicy& policy) override
    {
        return pyx::remoting::CallProxyMethod<PolicyDecl>(this, Method<I>(1), policy);
    }
    pyx::result_t GetBaseDefaultPolicyForGui(VzmPolicy& policy) override
    {
        return pyx::remoting::CallProxyMethod<PolicyDecl>(this, Method<I>(2), policy);
    }
    pyx::result_t GetBaseDefaultPolicyForSvm(VzmPolicy& policy) override
    {
        return pyx::remoting::CallProxyMethod<PolicyDecl>(this, Method<I>(3), policy);
    }

protected:
    ~IDefaultVzmPolicyProvider_Proxy() = default;
};

class IDefaultVzmPolicyProvider_Stub
    : public pyx::remoting::StubBase4<I, pyx::remoting::NoController<I>>
{
public:
    // Indexed by method id.
    static constexpr pyx::remoting::StubInvoker<I> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<PolicyDecl, &I::GetDefaultPolicyForGui>,
        &pyx::remoting::InvokeStubMethod<PolicyDecl, &I::GetDefaultPolicyForSvm>,
        &pyx::remoting::InvokeStubMethod<PolicyDecl, &I::GetBaseDefaultPolicyForGui>,
        &pyx::remoting::InvokeStubMethod<PolicyDecl, &I::GetBaseDefaultPolicyForSvm>,
    };

protected:
    ~IDefaultVzmPolicyProvider_Stub() = default;
};

} // namespace IDefaultVzmPolicyProvider_PSDeclarations

namespace IVzmPolicyConverter_PSDeclarations {

using namespace ps_detail;
using I = IVzmPolicyConverter;

class IVzmPolicyConverter_Proxy : public I
{
public:
    pyx::result_t UpgradePolicy(VzmPolicy& policy) override
    {
        return pyx::remoting::CallProxyMethod<PolicyDecl>(this, Method<I>(0), policy);
    }
    pyx::result_t UpgradePolicyWithMessages(VzmPolicy& policy, Messages& messages) override
    {
        return pyx::remoting::CallProxyMethod<PolicyWithMessagesDecl>(this, Method<I>(1), policy,
                                                                      messages);
    }
    pyx::result_t SetCurrentVersion(VzmPolicy& policy) override
    {
        return pyx::remoting::CallProxyMethod<PolicyDecl>(this, Method<I>(2), policy);
    }
    pyx::result_t SetCurrentVersionWithMessages(VzmPolicy& policy, Messages& messages) override
    {
        return pyx::remoting::CallProxyMethod<PolicyWithMessagesDecl>(this, Method<I>(3), policy,
                                                                      messages);
    }

protected:
    ~IVzmPolicyConverter_Proxy() = default;
};

class IVzmPolicyConverter_Stub : public pyx::remoting::StubBase4<I, pyx::remoting::NoController<I>>
{
public:
    static constexpr pyx::remoting::StubInvoker<I> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<PolicyDecl, &I::UpgradePolicy>,
        &pyx::remoting::InvokeStubMethod<PolicyWithMessagesDecl, &I::UpgradePolicyWithMessages>,
        &pyx::remoting::InvokeStubMethod<PolicyDecl, &I::SetCurrentVersion>,
        &pyx::remoting::InvokeStubMethod<PolicyWithMessagesDecl, &I::SetCurrentVersionWithMessages>,
    };

protected:
    ~IVzmPolicyConverter_Stub() = default;
};

} // namespace IVzmPolicyConverter_PSDeclarations

namespace INmrSettingsConverter_PSDeclarations {

using namespace ps_detail;
using I = INmrSettingsConverter;

class INmrSettingsConverter_Proxy : public I
{
public:
    pyx::result_t BuildNmrPolicySettings(const NmrSwitchSettings_5_0& switches,
                                         const AcceptedNmrAgreementsInfo& agreements,
                                         NmrPolicySettings& settings) override
    {
        return pyx::remoting::CallProxyMethod<BuildNmrDecl>(this, Method<I>(0), switches,
                                                            agreements, settings);
    }
    pyx::result_t ExtractNmrSwitchSettings(const NmrPolicySettings& settings,
                                           NmrSwitchSettings_5_0& switches,
                                           nmr_settings_compatibility::Enum& compatibility) override
    {
        return pyx::remoting::CallProxyMethod<ExtractNmrDecl>(this, Method<I>(1), settings,
                                                              switches, compatibility);
    }

protected:
    ~INmrSettingsConverter_Proxy() = default;
};

class INmrSettingsConverter_Stub
    : public pyx::remoting::StubBase4<I, pyx::remoting::NoController<I>>
{
public:
    static constexpr pyx::remoting::StubInvoker<I> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<BuildNmrDecl, &I::BuildNmrPolicySettings>,
        &pyx::remoting::InvokeStubMethod<ExtractNmrDecl, &I::ExtractNmrSwitchSettings>,
    };

protected:
    ~INmrSettingsConverter_Stub() = default;
};

} // namespace INmrSettingsConverter_PSDeclarations

namespace vzm_policy {
namespace proxy_factory_PSMap {

namespace {

namespace dp = IDefaultVzmPolicyProvider_PSDeclarations;
namespace vc = IVzmPolicyConverter_PSDeclarations;
namespace nc = INmrSettingsConverter_PSDeclarations;

const pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<IDefaultVzmPolicyProvider,
                                         dp::IDefaultVzmPolicyProvider_Proxy,
                                         dp::IDefaultVzmPolicyProvider_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<IVzmPolicyConverter, vc::IVzmPolicyConverter_Proxy,
                                         vc::IVzmPolicyConverter_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<INmrSettingsConverter, nc::INmrSettingsConverter_Proxy,
                                         nc::INmrSettingsConverter_Stub>(),
};

} // namespace

const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries, 3};

} // namespace proxy_factory_PSMap
} // namespace vzm_policy
} // namespace vzm
