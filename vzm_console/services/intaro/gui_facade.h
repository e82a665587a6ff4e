// The GUI facade of infra_manager through which the Intaro service's loads
// reach the integration server: made on the first load, given the settings
// of each later one, shut down by a stop.
#pragma once

#include <services/intaro/iintaroservice.h>
#include <services/intaro/intaro_trace.h>

#include <infra_manager/ivc_gui_facade.h>

#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>

#include <functional>
#include <mutex>

namespace services {
namespace intaro {

class GuiFacade
{
public:
    // A new facade in *out (one reference), or a failure code.
    using Create = std::function<pyx::result_t(vzm::vcenter::facade::IVcGuiFacade** out)>;

    // Without `create` the facade is made through `locator` (class
    // 0x1F1581F9).
    GuiFacade(pyx::IServiceLocator* locator, Create create, IntaroTrace trace);

    // The facade set to the facade settings of `settings`: the one made
    // before, its settings replaced when they differ, else a new one
    // constructed with them. Throws (the facade's code, or
    // pyx::network::UrlSyntaxError for an address that is no URL) and then
    // changes nothing. Called by one request at a time.
    void Prepare(const ConnectionSettings& settings);
    // The facade; null before the first Prepare. Any thread.
    pyx::objptr_t<vzm::vcenter::facade::IVcGuiFacade> Get() const;
    // The facade; throws pyx::CheckFailedException "GuiFacade not
    // initialized" before the first Prepare.
    pyx::objptr_t<vzm::vcenter::facade::IVcGuiFacade> Require() const;
    // Shuts the facade down, so that its calls in progress end; 0x8000006A
    // before the first Prepare.
    pyx::result_t Cancel();

private:
    pyx::IServiceLocator* const m_locator;
    const Create m_create;
    const IntaroTrace m_trace;
    mutable std::mutex m_mutex; // guards m_facade only
    pyx::objptr_t<vzm::vcenter::facade::IVcGuiFacade> m_facade;
};

} // namespace intaro
} // namespace services
