// The host module network_services.so: the HTTP client factory, the
// proxy-settings provider and the descriptor of the domain-authentication
// credentials, as the service manager creates and registers them (see
// docs/network-services.md for the manifest lines).
#include <network_services/http_client.h>
#include <network_services/proxy_settings_provider.h>

#include <pyx/metamodule.h>
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/results.h>

namespace network_services {
namespace {

// Each id selects one class in kClasses, so the three values must stay distinct, and manifest
// lines that name a class have to follow when its value changes.
constexpr pyx::clsid_t kHttpClientFactoryClassId = 0x5E17A001u;
constexpr pyx::clsid_t kProxySettingsProviderClassId = 0x5E17A002u;
constexpr pyx::clsid_t kDescriptorRegistryClassId = 0x5E17A003u;

// The factory as a module class: proxies come from the locator it is
// created for.
class HttpClientFactoryService : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                 public IHttpClientFactory
{
public:
    using Interfaces = pyx::InterfaceList<IHttpClientFactory>;

    explicit HttpClientFactoryService(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // The inner factory is made here and not in the constructor, because a constructor could not
    // return the failure as a result. CreateClient calls through m_inner without a null check, so
    // it depends on this step having succeeded.
    pyx::result_t FinalConstruct() { return CreateHttpClientFactory(GetServiceLocator(), m_inner); }

    pyx::result_t CreateClient(IAsyncHttpClient** client) override
    {
        return m_inner->CreateClient(client);
    }

protected:
    ~HttpClientFactoryService() = default;

private:
    pyx::objptr_t<IHttpClientFactory> m_inner;
};

class ProxySettingsProviderService : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                     public IProxySettingsProvider,
                                     public IProxySettingsProviderSettings
{
public:
    using Interfaces = pyx::InterfaceList<IProxySettingsProvider, IProxySettingsProviderSettings>;

    explicit ProxySettingsProviderService(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // Both members end up pointing at one provider object, so settings written through this class
    // are the ones that provider holds. A failure at either step is returned at once; SetSettings
    // and GetSettings need m_settings and check nothing themselves.
    pyx::result_t FinalConstruct()
    {
        const pyx::result_t created = CreateProxySettingsProvider(m_provider);
        if (PYX_FAILED(created))
            return created;
        return m_provider->QueryInterface(IProxySettingsProviderSettings::IID, m_settings.Ref());
    }

    pyx::result_t SetSettings(const ProxyProviderSettings& settings) override
    {
        return m_settings->SetSettings(settings);
    }
    pyx::result_t GetSettings(ProxyProviderSettings& settings) override
    {
        return m_settings->GetSettings(settings);
    }

protected:
    ~ProxySettingsProviderService() = default;

private:
    pyx::objptr_t<IProxySettingsProvider> m_provider;
    pyx::objptr_t<IProxySettingsProviderSettings> m_settings;
};

namespace st = pyx::sertype;

// The password is marked secret: never shown in a trace or a dump.
const pyx::SerObjFieldRecord kHttpDomainAuthorizationFields[] = {
    pyx::SerPlainField(st::String16, "UserName", &HttpDomainAuthorization::UserName),
    pyx::SerPlainField(st::String16, "DomainName", &HttpDomainAuthorization::DomainName),
    pyx::SerSecretField(
        pyx::SerPlainField(st::String16, "Password", &HttpDomainAuthorization::Password)),
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kHttpDomainAuthorization =
    pyx::SerDescriptorEntry<HttpDomainAuthorization>("HttpDomainAuthorization",
                                                     kHttpDomainAuthorizationFields);

// A further record type needs a field table closed by SerFieldTableEnd, a descriptor entry and a
// pair in this array.
const pyx::StructRegistryPair kRegistryPairs[] = {
    pyx::StructRegistryPairFor<HttpDomainAuthorization>(kHttpDomainAuthorization),
};
// Evaluated at compile time while kRegistryPairs is merely const, so the table can refer to the
// array but not read its elements. The array must therefore keep static storage.
constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

// The registry template takes a type and not an object, so the table reaches it through this
// static function.
struct RegistryTable
{
    static const pyx::StructRegistryTable& Get() noexcept { return kRegistryTable; }
};

class DescriptorRegistry : public pyx::TypeDescriptorStaticRegistryImpl<RegistryTable>
{
public:
    using TypeDescriptorStaticRegistryImpl::TypeDescriptorStaticRegistryImpl;

protected:
    ~DescriptorRegistry() = default;
};

// A new module class needs an id above and an entry here; the module entry is built from this
// table.
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<HttpClientFactoryService>(kHttpClientFactoryClassId),
    pyx::ClassEntryFor<ProxySettingsProviderService>(kProxySettingsProviderClassId),
    pyx::ClassEntryFor<DescriptorRegistry>(kDescriptorRegistryClassId),
};

} // namespace
} // namespace network_services

// Stands at global scope, outside both namespaces, which is why the table is named in full.
PYX_MODULE_ENTRY(pyx::MakeClassTable(network_services::kClasses))
