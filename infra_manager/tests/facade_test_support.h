// Pieces shared by the facade tests: the services a facade object is
// created with, a recording IVcFacadeEvents sink, and a manual clock for
// the module's clock seam.
#pragma once

#include "facade_clock.h"

#include <infra_manager/ivc_facade.h>

#include <pyx/iallocator.h>
#include <pyx/itracer.h>
#include <pyx/refcount.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace facadetest {

// Allocator, tracer and locator for pyx::Object<T, LocatorObjectFactory>.
struct FacadeServices
{
    FacadeServices()
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
    }
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
};

// Keeps every notification as "name(context)".
class RecordingFacadeEvents final : public vzm::vcenter::facade::IVcFacadeEvents
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<IVcFacadeEvents*>(this);
        AddRef();
        return pyx::sOK;
    }

    pyx::result_t OnConnected(const pyx::types::string8_t& c) override
    {
        return Add("OnConnected", c);
    }
    pyx::result_t OnDisconnected(const pyx::types::string8_t& c) override
    {
        return Add("OnDisconnected", c);
    }
    pyx::result_t OnConnectionError(const pyx::types::string8_t& c) override
    {
        return Add("OnConnectionError", c);
    }
    pyx::result_t OnAccessDenied(const pyx::types::string8_t& c) override
    {
        return Add("OnAccessDenied", c);
    }
    pyx::result_t OnCertificateError(const pyx::types::string8_t& c) override
    {
        return Add("OnCertificateError", c);
    }
    pyx::result_t OnCertificateErrorIgnored(const pyx::types::string8_t& c) override
    {
        return Add("OnCertificateErrorIgnored", c);
    }
    pyx::result_t OnNotFound(const pyx::types::string8_t& c) override
    {
        return Add("OnNotFound", c);
    }
    pyx::result_t OnNotification(const pyx::types::string8_t& c, const pyx::types::string8_t&,
                                 const pyx::types::string8_t&) override
    {
        return Add("OnNotification", c);
    }

    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // Every notification answers this code from now on.
    void AnswerWith(pyx::result_t code) { m_answer = code; }
    uint32_t RefCount() const { return m_refs.Value(); }

private:
    pyx::result_t Add(const char* name, const pyx::types::string8_t& context)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::string(name) + "(" + std::string(context.c_str()) + ")");
        return m_answer.load();
    }

    pyx::detail::RefCount m_refs;
    std::atomic<pyx::result_t> m_answer{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// The module's clock seam driven by hand; installed for the fixture's life.
class ManualClock
{
public:
    static constexpr uint64_t kSecond = 10000000u;
    static constexpr uint64_t kMinute = 60 * kSecond;
    static constexpr uint64_t kHour = 60 * kMinute;

    ManualClock()
    {
        Now() = 130000000000000000u; // a day in 2012
        vzm::vcenter::facade::SetFacadeClock(&Read);
    }
    ~ManualClock() { vzm::vcenter::facade::SetFacadeClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(int64_t ticks) { Now() += static_cast<uint64_t>(ticks); }
    // How often the facades have read the clock, so that a test can wait
    // until a waiting thread has seen the time it set.
    uint64_t Reads() const { return ReadCount().load(); }

private:
    static std::atomic<uint64_t>& Now()
    {
        static std::atomic<uint64_t> now{0};
        return now;
    }
    static std::atomic<uint64_t>& ReadCount()
    {
        static std::atomic<uint64_t> reads{0};
        return reads;
    }
    static uint64_t Read()
    {
        ++ReadCount();
        return Now().load();
    }
};

} // namespace facadetest
