// The proxies and stubs of IProtectionPolicyManager, IProfileProvider and
// ITenantsProtectionPolicyManager. A method's index is its place in the
// interface after the three IObject slots; a proxy sends {interface id,
// index} with the method's arguments, a stub dispatches on the index.
#include "remoting.h"

#include <profile_store/iprofile_provider.h>
#include <profile_store/iprotection_policy_manager.h>

#include <pyx/remoting.h>

namespace vzm {
namespace profile_store {

namespace remoting_decl {

using namespace pyx::remoting::tags;
using Result = Out<Scalar<int32_t&>>;
using String8In = In<Scalar<const pyx::types::string8_t&>>;
using String16In = In<Scalar<const pyx::types::string16_t&>>;

using SetProtectionPolicy = pyx::remoting::Tuple2<Result, In<Struct<const ProtectionPolicy&>>>;
using GetProtectionPolicy = pyx::remoting::Tuple2<Result, InOut<Struct<ProtectionPolicy&>>>;

using SetTenantProtectionPolicy =
    pyx::remoting::Tuple3<Result, String16In, In<Struct<const ProtectionPolicy&>>>;
using GetTenantProtectionPolicy =
    pyx::remoting::Tuple3<Result, String16In, InOut<Struct<ProtectionPolicy&>>>;

using GetProfileSettings =
    pyx::remoting::Tuple3<Result, String8In, InOut<Struct<ProfileSettings&>>>;
using GetProfileDisplayName =
    pyx::remoting::Tuple3<Result, String8In, InOut<Scalar<pyx::types::string16_t&>>>;
using QueryProfile = pyx::remoting::Tuple2<Result, String8In>;

} // namespace remoting_decl

namespace IProtectionPolicyManager_PSDeclarations {

// The calling side of the interface, with no data members. Each override names a tuple from
// remoting_decl and a method descriptor, and the stub below uses the same tuples. The pair of
// tuple and index has to agree on both sides, as the index alone selects the method that is run.
class IProtectionPolicyManager_Proxy : public IProtectionPolicyManager
{
public:
    pyx::result_t SetProtectionPolicy(const ProtectionPolicy& policy) override
    {
        // The tuple has two elements but just one argument is passed: the leading Result element
        // is the int32 result, which comes back as the return value. IID is the interface's id,
        // inherited by the proxy, and the 0 after it is the method's index.
        return pyx::remoting::CallProxyMethod<remoting_decl::SetProtectionPolicy>(
            this, pyx::remoting::MethodDescriptor{IID, 0, 0}, policy);
    }
    pyx::result_t GetProtectionPolicy(ProtectionPolicy& policy) override
    {
        // Index 1 selects the second entry of kMethods below. The policy is InOut, so its content
        // before the call is sent too and then replaced by the answer.
        return pyx::remoting::CallProxyMethod<remoting_decl::GetProtectionPolicy>(
            this, pyx::remoting::MethodDescriptor{IID, 1, 0}, policy);
    }
};

// The serving side. The base gets the interface and NoController as its arguments, and the class
// itself adds nothing but the method table.
class IProtectionPolicyManager_Stub
    : public pyx::remoting::StubBase4<IProtectionPolicyManager,
                                      pyx::remoting::NoController<IProtectionPolicyManager>>
{
public:
    // The position in this array is the method index that the proxy sends: entry 0 answers index 0
    // and entry 1 answers index 1. Entries must not be sorted or regrouped without changing the
    // proxy's descriptors as well.
    static constexpr pyx::remoting::StubInvoker<IProtectionPolicyManager> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<remoting_decl::SetProtectionPolicy,
                                         &IProtectionPolicyManager::SetProtectionPolicy>,
        &pyx::remoting::InvokeStubMethod<remoting_decl::GetProtectionPolicy,
                                         &IProtectionPolicyManager::GetProtectionPolicy>,
    };
};

} // namespace IProtectionPolicyManager_PSDeclarations

namespace IProfileProvider_PSDeclarations {

// Three methods with indices 0 to 2, each taking the profile id as an 8-bit input string. The id
// is never an output in these declarations.
class IProfileProvider_Proxy : public IProfileProvider
{
public:
    pyx::result_t GetProfileSettings(const pyx::types::string8_t& profileId,
                                     ProfileSettings& settings) override
    {
        // Tuple3 counts the result as well, so two arguments accompany it: the id and then the
        // settings, in the order of the tuple.
        return pyx::remoting::CallProxyMethod<remoting_decl::GetProfileSettings>(
            this, pyx::remoting::MethodDescriptor{IID, 0, 0}, profileId, settings);
    }
    pyx::result_t GetProfileDisplayName(const pyx::types::string8_t& profileId,
                                        pyx::types::string16_t& name) override
    {
        // The display name is an InOut scalar: the string passed in is sent along and then
        // receives the answer.
        return pyx::remoting::CallProxyMethod<remoting_decl::GetProfileDisplayName>(
            this, pyx::remoting::MethodDescriptor{IID, 1, 0}, profileId, name);
    }
    pyx::result_t QueryProfile(const pyx::types::string8_t& profileId) override
    {
        // Result and String8In make a Tuple2; nothing but the result code comes back.
        return pyx::remoting::CallProxyMethod<remoting_decl::QueryProfile>(
            this, pyx::remoting::MethodDescriptor{IID, 2, 0}, profileId);
    }
};

class IProfileProvider_Stub
    : public pyx::remoting::StubBase4<IProfileProvider,
                                      pyx::remoting::NoController<IProfileProvider>>
{
public:
    // Three entries for the indices 0, 1 and 2. Each one couples a tuple with a member function,
    // and the tuple must describe exactly that function's parameters, since the arguments are
    // unpacked by it.
    static constexpr pyx::remoting::StubInvoker<IProfileProvider> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<remoting_decl::GetProfileSettings,
                                         &IProfileProvider::GetProfileSettings>,
        &pyx::remoting::InvokeStubMethod<remoting_decl::GetProfileDisplayName,
                                         &IProfileProvider::GetProfileDisplayName>,
        &pyx::remoting::InvokeStubMethod<remoting_decl::QueryProfile,
                                         &IProfileProvider::QueryProfile>,
    };
};

} // namespace IProfileProvider_PSDeclarations

namespace ITenantsProtectionPolicyManager_PSDeclarations {

// The tenant variants have the same indices as the methods of IProtectionPolicyManager, 0 for set
// and 1 for get. They do not clash, because the descriptor carries the interface id next to the
// index.
class ITenantsProtectionPolicyManager_Proxy : public ITenantsProtectionPolicyManager
{
public:
    pyx::result_t SetTenantProtectionPolicy(const pyx::types::string16_t& tenantId,
                                            const ProtectionPolicy& policy) override
    {
        // The tenant id precedes the policy, as in the tuple; both are inputs and stay unchanged.
        return pyx::remoting::CallProxyMethod<remoting_decl::SetTenantProtectionPolicy>(
            this, pyx::remoting::MethodDescriptor{IID, 0, 0}, tenantId, policy);
    }
    pyx::result_t GetTenantProtectionPolicy(const pyx::types::string16_t& tenantId,
                                            ProtectionPolicy& policy) override
    {
        // Here the policy is InOut while the tenant id remains an input, so just the policy object
        // can differ after the call.
        return pyx::remoting::CallProxyMethod<remoting_decl::GetTenantProtectionPolicy>(
            this, pyx::remoting::MethodDescriptor{IID, 1, 0}, tenantId, policy);
    }
};

class ITenantsProtectionPolicyManager_Stub
    : public pyx::remoting::StubBase4<ITenantsProtectionPolicyManager,
                                      pyx::remoting::NoController<ITenantsProtectionPolicyManager>>
{
public:
    // Set comes before get, as in the proxy. Swapping the two would pair index 0 with a tuple
    // whose policy is InOut, while the proxy sends it as In.
    static constexpr pyx::remoting::StubInvoker<ITenantsProtectionPolicyManager> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<
            remoting_decl::SetTenantProtectionPolicy,
            &ITenantsProtectionPolicyManager::SetTenantProtectionPolicy>,
        &pyx::remoting::InvokeStubMethod<
            remoting_decl::GetTenantProtectionPolicy,
            &ITenantsProtectionPolicyManager::GetTenantProtectionPolicy>,
    };
};

} // namespace ITenantsProtectionPolicyManager_PSDeclarations

namespace proxy_factory_PSMap {
namespace {

using namespace IProtectionPolicyManager_PSDeclarations;
using namespace IProfileProvider_PSDeclarations;
using namespace ITenantsProtectionPolicyManager_PSDeclarations;

// The entries follow the order that the header gives for the map. Each takes the interface, its
// proxy and its stub, and a mismatched trio would tie an interface id to code for another
// interface.
const pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<IProtectionPolicyManager, IProtectionPolicyManager_Proxy,
                                         IProtectionPolicyManager_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<IProfileProvider, IProfileProvider_Proxy,
                                         IProfileProvider_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<ITenantsProtectionPolicyManager,
                                         ITenantsProtectionPolicyManager_Proxy,
                                         ITenantsProtectionPolicyManager_Stub>(),
};

} // namespace

// The count is derived from the array and comes to 3 here, so adding an entry updates it. The
// division works because kEntries is still an array at this point and not a pointer. The cast
// makes the narrowing from size_t explicit, which brace initialization requires for a value that
// is not known to fit.
const pyx::remoting::ProxyStubMap Parameters::kMap{
    kEntries, static_cast<uint32_t>(sizeof(kEntries) / sizeof(kEntries[0]))};

} // namespace proxy_factory_PSMap
} // namespace profile_store
} // namespace vzm
