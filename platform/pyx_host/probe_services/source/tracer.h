// The process tracer: hands out record buffers for the levels it lets
// through and passes committed records to its traces channel.
#pragma once

#include "channels.h"

#include <pyx/itracer.h>
#include <pyx/itracer_config.h>
#include <pyx/object.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace probe_services {

// Records are independent of each other: any number of threads may begin,
// grow and commit records at once. The level is read without a lock; the
// channel is swapped under a short lock and written outside it.
class Tracer : public pyx::ObjectRootEx<AllocatorOnly>,
               public pyx::ITracer,
               public pyx::ITracerConfigurator
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ITracer, pyx::ITracerConfigurator>;

    // Starts at level 0 (every record refused) with a default channel.
    explicit Tracer(pyx::IServiceLocator* locator);

    // ITracer. A refused record answers 1 and leaves the buffer null.
    pyx::result_t BeginRecord(uint32_t level, pyx::detail::TraceRecord* record,
                              uint32_t size) override;
    pyx::result_t CommitRecord(char* buffer, uint32_t length) override;

    // ITracerConfigurator.
    pyx::result_t SetTracesChannel(pyx::ITracesChannel* channel) override;
    pyx::result_t GetTracesChannel(pyx::ITracesChannel** channel) override;
    pyx::result_t SetTraceLevel(uint32_t level) override;
    pyx::result_t GetTraceLevel(uint32_t* level) override;

private:
    std::atomic<uint32_t> m_level{0};
    std::mutex m_mutex; // guards m_channel
    pyx::objptr_t<pyx::ITracesChannel> m_channel;
};

} // namespace probe_services
