// The facade events controller: turns the connection news of the facades
// and of the REST transport's certificate handler into IVcFacadeEvents
// notifications, holding back a code that was just reported for 12 hours.
// Registered as the service of IFacadeEventsController, so that every
// reporter shares one memory of what was announced.
#pragma once

#include <infra_manager/ifacade_events_controller.h>
#include <infra_manager/ivc_facade.h>

#include <pyx/modruntime.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <atomic>
#include <cstdint>

namespace vzm {
namespace vcenter {
namespace facade {

// 12 hours in 100 ns units.
constexpr int64_t kReportHoldBack = 432000000000;

class FacadeEventsController : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                               public IFacadeEventsController
{
public:
    using Interfaces = pyx::InterfaceList<IFacadeEventsController>;

    explicit FacadeEventsController(pyx::IServiceLocator* locator);
    FacadeEventsController(const FacadeEventsController&) = delete;
    FacadeEventsController& operator=(const FacadeEventsController&) = delete;

    // Takes the registered IVcFacadeEvents; without it the creation fails
    // with the locator's code.
    pyx::result_t FinalConstruct();

    // A new kind or name clears both channels, so the next report of any
    // code is announced.
    pyx::result_t SetContext(int32_t providerKind, const pyx::types::string8_t& name,
                             bool ignoreCertificateErrors) override;
    // Clears both channels, then announces the connection.
    pyx::result_t ReportConnected() override;
    pyx::result_t ReportDisconnected() override;
    // ReportConnectionError with the context's flag.
    pyx::result_t ReportError(int32_t error) override;
    // Held back (0) while the code is the last one of either channel and
    // that report is less than 12 hours old; else recorded on the
    // connection channel and announced.
    pyx::result_t ReportConnectionError(int32_t error, bool ignoreCertificateErrors) override;
    // Held back (0) while the code is the certificate channel's last one
    // and less than 12 hours old; else recorded there and announced.
    pyx::result_t ReportCertificateError(int32_t error, bool ignoreCertificateErrors) override;

private:
    struct Context
    {
        int32_t kind = 0;
        pyx::types::string8_t name;
        bool ignoreCertificateErrors = false;
    };
    // The last code reported on a channel (1: none) and when.
    struct Channel
    {
        int32_t code = 1;
        uint64_t time = 0;
    };

    // A copy taken under the context lock, as SetContext may be replacing it.
    Context CopyContext();
    void ResetChannels(uint64_t now) noexcept;
    static bool Within(const Channel& channel, int32_t code, uint64_t now) noexcept;
    // The notification of `code`, outside every lock; its result.
    pyx::result_t Notify(int32_t code, bool ignoreCertificateErrors,
                         const pyx::types::string8_t& name);

    pyx::objptr_t<IVcFacadeEvents> m_facadeEvents;

    pyx::CriticalSection m_contextLock;
    Context m_context;
    // The context's flag, for reports that need nothing else of it.
    std::atomic<bool> m_ignoreCertificateErrors{false};

    pyx::detail::SpinLock m_channelLock;
    Channel m_connection;
    Channel m_certificate;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
