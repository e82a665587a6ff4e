// The proxies and stubs of IProtectionPolicyManager, IProfileProvider and
// ITenantsProtectionPolicyManager, and the module's proxy/stub map.
//
// Each method is declared once, as the tuple of its result and its
// parameters with their directions and kinds; the proxy sends the call
// under {interface id, method index} and the stub serves the same index by
// the same declaration. A method's index is its place in the interface
// after the three IObject slots.
#include "proxy_stub.h"

#include <profile_store/iprofile_provider.h>
#include <profile_store/iprotection_policy_manager.h>

#include <pyx/remoting.h>
#include <pyx/schema_frame.h>

namespace vzm {
namespace profile_store {
namespace {

using namespace pyx::remoting::tags;
using pyx::remoting::CallProxyMethodAt;
using pyx::remoting::InvokeStubMethod;
using pyx::remoting::MethodDecl;
using pyx::remoting::StubOf;

using String8In = In<Scalar<const pyx::types::string8_t&>>;
using String16In = In<Scalar<const pyx::types::string16_t&>>;
using PolicyIn = In<Struct<const ProtectionPolicy&>>;
using PolicyInOut = InOut<Struct<ProtectionPolicy&>>;

} // namespace

namespace IProtectionPolicyManager_PSDeclarations {

using SetProtectionPolicy_Decl = MethodDecl<PolicyIn>;
using GetProtectionPolicy_Decl = MethodDecl<PolicyInOut>;

// The proxy stands in for the interface on the calling side and keeps no state of its own in this
// class. The numbers passed below must equal the positions in the StubOf list that follows: 0 is
// SetProtectionPolicy and 1 is GetProtectionPolicy in both. Reordering one side alone would send a
// call to the wrong method.
class IProtectionPolicyManager_Proxy : public IProtectionPolicyManager
{
public:
    pyx::result_t SetProtectionPolicy(const ProtectionPolicy& policy) override
    {
        // The declaration covers the parameters; the result code comes back as the return value.
        // The policy is marked In, so the caller's object is const and not written to.
        return CallProxyMethodAt<SetProtectionPolicy_Decl>(this, 0, policy);
    }
    pyx::result_t GetProtectionPolicy(ProtectionPolicy& policy) override
    {
        // The policy is declared InOut, so what the caller has put into it is part of the request,
        // and the same object receives the answer.
        return CallProxyMethodAt<GetProtectionPolicy_Decl>(this, 1, policy);
    }
};

using IProtectionPolicyManager_Stub = StubOf<
    IProtectionPolicyManager,
    &InvokeStubMethod<SetProtectionPolicy_Decl, &IProtectionPolicyManager::SetProtectionPolicy>,
    &InvokeStubMethod<GetProtectionPolicy_Decl, &IProtectionPolicyManager::GetProtectionPolicy>>;

} // namespace IProtectionPolicyManager_PSDeclarations

namespace IProfileProvider_PSDeclarations {

using GetProfileSettings_Decl = MethodDecl<String8In, InOut<Struct<ProfileSettings&>>>;
using GetProfileDisplayName_Decl = MethodDecl<String8In, InOut<Scalar<pyx::types::string16_t&>>>;
using QueryProfile_Decl = MethodDecl<String8In>;

// The same pairing of indices as above, here with three methods: 0, 1 and 2 match the order of the
// IProfileProvider_Stub list. A new interface method belongs at the end, or the later indices all
// move.
class IProfileProvider_Proxy : public IProfileProvider
{
public:
    pyx::result_t GetProfileSettings(const pyx::types::string8_t& profileId,
                                     ProfileSettings& settings) override
    {
        // The arguments follow the order of the declaration, first the In id and then the InOut
        // settings. The two sides share GetProfileSettings_Decl, so a changed parameter has to be
        // changed there once.
        return CallProxyMethodAt<GetProfileSettings_Decl>(this, 0, profileId, settings);
    }
    pyx::result_t GetProfileDisplayName(const pyx::types::string8_t& profileId,
                                        pyx::types::string16_t& name) override
    {
        // The name travels as a scalar and not as a structure, since a string has a type code of
        // its own and needs no descriptor.
        return CallProxyMethodAt<GetProfileDisplayName_Decl>(this, 1, profileId, name);
    }
    pyx::result_t QueryProfile(const pyx::types::string8_t& profileId) override
    {
        // No output parameter is declared, so the result code is all that the caller learns.
        return CallProxyMethodAt<QueryProfile_Decl>(this, 2, profileId);
    }
};

using IProfileProvider_Stub =
    StubOf<IProfileProvider,
           &InvokeStubMethod<GetProfileSettings_Decl, &IProfileProvider::GetProfileSettings>,
           &InvokeStubMethod<GetProfileDisplayName_Decl, &IProfileProvider::GetProfileDisplayName>,
           &InvokeStubMethod<QueryProfile_Decl, &IProfileProvider::QueryProfile>>;

} // namespace IProfileProvider_PSDeclarations

namespace ITenantsProtectionPolicyManager_PSDeclarations {

using SetTenantProtectionPolicy_Decl = MethodDecl<String16In, PolicyIn>;
using GetTenantProtectionPolicy_Decl = MethodDecl<String16In, PolicyInOut>;

// These methods mirror those of IProtectionPolicyManager with a tenant id in front. The id is a
// 16-bit string, as is tenantId in ProtectionPolicy, unlike the 8-bit profile ids of
// IProfileProvider.
class ITenantsProtectionPolicyManager_Proxy : public ITenantsProtectionPolicyManager
{
public:
    pyx::result_t SetTenantProtectionPolicy(const pyx::types::string16_t& tenantId,
                                            const ProtectionPolicy& policy) override
    {
        // The tenant id goes first to match the tuple String16In, PolicyIn; the policy is again
        // input alone.
        return CallProxyMethodAt<SetTenantProtectionPolicy_Decl>(this, 0, tenantId, policy);
    }
    pyx::result_t GetTenantProtectionPolicy(const pyx::types::string16_t& tenantId,
                                            ProtectionPolicy& policy) override
    {
        // As with the plain getter, the caller's policy object is both sent and filled in, while
        // the tenant id is just sent.
        return CallProxyMethodAt<GetTenantProtectionPolicy_Decl>(this, 1, tenantId, policy);
    }
};

using ITenantsProtectionPolicyManager_Stub =
    StubOf<ITenantsProtectionPolicyManager,
           &InvokeStubMethod<SetTenantProtectionPolicy_Decl,
                             &ITenantsProtectionPolicyManager::SetTenantProtectionPolicy>,
           &InvokeStubMethod<GetTenantProtectionPolicy_Decl,
                             &ITenantsProtectionPolicyManager::GetTenantProtectionPolicy>>;

} // namespace ITenantsProtectionPolicyManager_PSDeclarations

namespace proxy_factory_PSMap {
namespace {

using namespace IProtectionPolicyManager_PSDeclarations;
using namespace IProfileProvider_PSDeclarations;
using namespace ITenantsProtectionPolicyManager_PSDeclarations;

// Each entry ties one interface to its proxy and its stub, so the three template arguments must
// belong together. The order is the one that the header of Parameters states, and a new interface
// needs an entry here to be found through the map.
constexpr pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<IProtectionPolicyManager, IProtectionPolicyManager_Proxy,
                                         IProtectionPolicyManager_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<IProfileProvider, IProfileProvider_Proxy,
                                         IProfileProvider_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<ITenantsProtectionPolicyManager,
                                         ITenantsProtectionPolicyManager_Proxy,
                                         ITenantsProtectionPolicyManager_Stub>(),
};

} // namespace

// The definition of the static member that the header declares; the factory in the module entry
// names Parameters as its template argument and gets at the map through it. The array is passed
// whole, so no separate count needs keeping in step.
const pyx::remoting::ProxyStubMap Parameters::kMap = pyx::remoting::ProxyStubMapOf(kEntries);

} // namespace proxy_factory_PSMap
} // namespace profile_store
} // namespace vzm
