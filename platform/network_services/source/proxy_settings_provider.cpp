// The proxy-settings provider: one configuration record behind a lock.
#include <network_services/proxy_settings_provider.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/object.h>
#include <pyx/results.h>

#include <mutex>

namespace network_services {

namespace {

class ProxySettingsProvider : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                              public IProxySettingsProvider,
                              public IProxySettingsProviderSettings
{
public:
    using Interfaces = pyx::InterfaceList<IProxySettingsProvider, IProxySettingsProviderSettings>;

    pyx::result_t SetSettings(const ProxyProviderSettings& settings) override
    {
        return pyx::Guarded([&]() -> pyx::result_t {
            // Copied outside the lock; only the swap is guarded.
            ProxyProviderSettings copy(settings);
            std::lock_guard<std::mutex> lock(m_lock);
            std::swap(m_settings, copy);
            return pyx::sOK;
        });
    }

    pyx::result_t GetSettings(ProxyProviderSettings& settings) override
    {
        return pyx::Guarded([&]() -> pyx::result_t {
            ProxyProviderSettings copy;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                copy = m_settings;
            }
            std::swap(settings, copy);
            return pyx::sOK;
        });
    }

protected:
    ~ProxySettingsProvider() = default;

private:
    std::mutex m_lock;
    ProxyProviderSettings m_settings;
};

using ProxySettingsProviderObject = pyx::Object<ProxySettingsProvider, pyx::SimpleObjectFactory>;

} // namespace

pyx::result_t CreateProxySettingsProvider(pyx::objptr_t<IProxySettingsProvider>& out) noexcept
{
    ProxySettingsProviderObject* object = nullptr;
    const pyx::result_t created = ProxySettingsProviderObject::CreateObject(&object);
    if (PYX_FAILED(created))
        return created;
    out.Attach(object);
    return pyx::sOK;
}

} // namespace network_services
