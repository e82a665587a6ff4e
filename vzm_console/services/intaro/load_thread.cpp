#include "services/intaro/load_thread.h"

#include "framework/sync_context.h"

#include <pyx/exceptions.h>
#include <pyx/results.h>

namespace services {
namespace intaro {

namespace {

constexpr const char* kSource = "services/intaro/load_thread.cpp";

} // namespace

pyx::result_t LoadThread::Start(std::function<int()> body)
{
    m_load = std::make_unique<pyx::Thread>();
    return m_load->Start(std::move(body));
}

void LoadThread::Join()
{
    if (!m_load || !m_load->GetHandle())
        return;
    for (;;) {
        const pyx::result_t waited = pyx::WaitForHandle(m_load->GetHandle(), 10);
        if (waited != 1)
            break;
        if (const auto context = framework::GetGuiSyncContext())
            context->ProcessMessage();
    }
    m_load.reset();
}

void LoadThread::StartCancel(std::function<int()> cancel)
{
    m_trace.Guarded("IntaroService: CancelVcGuiFacadeAsynk: ", [&]() -> pyx::result_t {
        if (m_cancel && m_cancel->GetHandle()) {
            if (pyx::WaitForHandle(m_cancel->GetHandle(), 10) != 0)
                throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eInvalidState)
                    << "Already shutdowning";
            m_cancel.reset();
        }
        m_cancel = std::make_unique<pyx::Thread>();
        const pyx::result_t started = m_cancel->Start(std::move(cancel));
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(kSource, __LINE__, started)
                << "FAILED to start thread: CancelVcGuiFacade";
        return pyx::sOK;
    });
}

void LoadThread::Finish()
{
    m_cancel.reset(); // waits for a cancel still running
    m_load.reset();
}

} // namespace intaro
} // namespace services
