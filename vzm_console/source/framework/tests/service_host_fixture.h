// The base services over the fake tracing and service-manager modules, for
// tests of the plug-in's own services: the process tracer and the root
// service locator exist for the scope, and every committed trace record can
// be read back.
#pragma once

#include "base_services.h"
#include "tests/host_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vzm_test {

struct TraceEntry
{
    uint32_t level;
    std::string text;
};

class ScopedBaseServices
{
public:
    // The environment service must exist (the root locator's environment
    // subsystem takes it).
    ScopedBaseServices()
    {
        EXPECT_TRUE(m_probe.ok()) << "fake tracing module not loaded";
        framework::services::InitBaseServices(hosttest::FakeModuleSettings());
        EXPECT_NE(nullptr, GetTracer());
        EXPECT_NE(nullptr, GetServiceLocator());
        Clear();
    }
    ScopedBaseServices(const ScopedBaseServices&) = delete;
    ScopedBaseServices& operator=(const ScopedBaseServices&) = delete;
    ~ScopedBaseServices() { framework::services::FreeBaseServices(); }

    std::vector<TraceEntry> Traces() const
    {
        std::vector<TraceEntry> entries;
        std::lock_guard<std::recursive_mutex> lock(m_probe->mutex);
        for (const std::string& line : m_probe->traced) {
            const size_t bar = line.find('|');
            entries.push_back({static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10)),
                               line.substr(bar + 1)});
        }
        return entries;
    }
    // The records whose text contains `part`.
    std::vector<TraceEntry> Find(const std::string& part) const
    {
        std::vector<TraceEntry> found;
        for (const TraceEntry& entry : Traces())
            if (entry.text.find(part) != std::string::npos)
                found.push_back(entry);
        return found;
    }
    bool Traced(const std::string& part) const { return !Find(part).empty(); }
    void Clear()
    {
        std::lock_guard<std::recursive_mutex> lock(m_probe->mutex);
        m_probe->traced.clear();
    }

private:
    hosttest::FakeProbe m_probe;
};

} // namespace vzm_test
