#include "facade_events_controller.h"

#include "facade_clock.h"

#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/trace.h>

namespace vzm {
namespace vcenter {
namespace facade {

namespace {

constexpr const char* kSourceFile = "source\\facade_events_controller";
constexpr const char* kTracePrefix = "[vzm vcenter events emitter]";

constexpr int32_t kNoReport = 1;
constexpr int32_t kCertificateCodes[] = {
    static_cast<int32_t>(0xA0010001u),
    static_cast<int32_t>(0xA0010002u),
    static_cast<int32_t>(0xA0010008u),
};

bool IsCertificateCode(int32_t code) noexcept
{
    for (int32_t known : kCertificateCodes)
        if (code == known)
            return true;
    return false;
}

} // namespace

FacadeEventsController::FacadeEventsController(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator)
{
    const uint64_t now = FacadeUtcNow();
    m_connection.time = now;
    m_certificate.time = now;
}

pyx::result_t FacadeEventsController::FinalConstruct()
{
    const pyx::result_t result = pyx::GetInterface(GetServiceLocator(), m_facadeEvents.Ref());
    if (PYX_FAILED(result)) {
        pyx::detail::TraceFailedResult(GetTracer(), kSourceFile, __LINE__,
                                       "pyx::GetInterface(GetServiceLocator(), "
                                       "m_facadeEvents.Ref())",
                                       result, nullptr, false);
        return result;
    }
    return pyx::sOK;
}

pyx::result_t FacadeEventsController::SetContext(int32_t providerKind,
                                                 const pyx::types::string8_t& name,
                                                 bool ignoreCertificateErrors)
{
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        pyx::CriticalSection::Lock lock(m_contextLock);
        if (providerKind != m_context.kind || !(name == m_context.name))
            ResetChannels(FacadeUtcNow());
        m_context.name = name;
        m_context.kind = providerKind;
        m_context.ignoreCertificateErrors = ignoreCertificateErrors;
        m_ignoreCertificateErrors.store(ignoreCertificateErrors, std::memory_order_release);
        return pyx::sOK;
    });
}

pyx::result_t FacadeEventsController::ReportConnected()
{
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        ResetChannels(FacadeUtcNow());
        const Context context = CopyContext();
        return m_facadeEvents->OnConnected(context.name);
    });
}

pyx::result_t FacadeEventsController::ReportDisconnected()
{
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        const Context context = CopyContext();
        return m_facadeEvents->OnDisconnected(context.name);
    });
}

pyx::result_t FacadeEventsController::ReportError(int32_t error)
{
    return ReportConnectionError(error, m_ignoreCertificateErrors.load(std::memory_order_acquire));
}

pyx::result_t FacadeEventsController::ReportConnectionError(int32_t error,
                                                            bool ignoreCertificateErrors)
{
    const uint64_t now = FacadeUtcNow();
    {
        pyx::detail::SpinLockGuard lock(m_channelLock);
        if (Within(m_connection, error, now) || Within(m_certificate, error, now))
            return pyx::sOK;
        m_connection.code = error;
        m_connection.time = now;
    }
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        return Notify(error, ignoreCertificateErrors, CopyContext().name);
    });
}

pyx::result_t FacadeEventsController::ReportCertificateError(int32_t error,
                                                             bool ignoreCertificateErrors)
{
    const uint64_t now = FacadeUtcNow();
    {
        pyx::detail::SpinLockGuard lock(m_channelLock);
        if (Within(m_certificate, error, now))
            return pyx::sOK;
        m_certificate.code = error;
        m_certificate.time = now;
    }
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        return Notify(error, ignoreCertificateErrors, CopyContext().name);
    });
}

FacadeEventsController::Context FacadeEventsController::CopyContext()
{
    pyx::CriticalSection::Lock lock(m_contextLock);
    return m_context;
}

void FacadeEventsController::ResetChannels(uint64_t now) noexcept
{
    pyx::detail::SpinLockGuard lock(m_channelLock);
    m_connection = Channel{kNoReport, now};
    m_certificate = Channel{kNoReport, now};
}

bool FacadeEventsController::Within(const Channel& channel, int32_t code, uint64_t now) noexcept
{
    // Signed: a clock set back gives a negative age, which counts as recent.
    const int64_t age = static_cast<int64_t>(now - channel.time);
    return code == channel.code && age < kReportHoldBack;
}

pyx::result_t FacadeEventsController::Notify(int32_t code, bool ignoreCertificateErrors,
                                             const pyx::types::string8_t& name)
{
    if (code == pyx::eAccessDenied)
        return m_facadeEvents->OnAccessDenied(name);
    if (code == pyx::eNotFound)
        return m_facadeEvents->OnNotFound(name);
    if (IsCertificateCode(code))
        return ignoreCertificateErrors ? m_facadeEvents->OnCertificateErrorIgnored(name)
                                       : m_facadeEvents->OnCertificateError(name);
    return m_facadeEvents->OnConnectionError(name);
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
