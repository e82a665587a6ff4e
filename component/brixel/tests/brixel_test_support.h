// Fixtures of the loader and bridge tests: a tracer with a configurator, an
// environment that expands from a table, the probe that steers the fake
// service-manager module, and the paths of the test modules.
#pragma once

#include "fake_service_manager_probe.h"

#include <brixel/brenn_bridge.h>
#include <brixel/brenn_core.h>

#include <pyx/ienvironment.h>
#include <pyx/itracer.h>
#include <pyx/itracer_config.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <pyx/string.h>

#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace brixeltest {

inline const char* PluginDir()
{
    return BRIXEL_PLUGIN_DIR;
}

inline pyx::string16_t ToPyx(const std::string& ascii)
{
    const std::u16string wide(ascii.begin(), ascii.end());
    return pyx::string16_t(wide.c_str());
}

// The real Brenn core loaded through the bridge for one test.
class RealBrennCore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(brixel::brenn::LoadCore(ToPyx(PluginDir()), module, root, lastResult),
                  brixel::brenn::kOk);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override
    {
        brixel::PyxToBrennTracer::Instance().Reset();
        brixel::brenn::UnloadCore(module, root, lastResult);
    }

    win32::ModuleHandle module = nullptr;
    brixel::brenn::IBrennObject* root = nullptr;
    brixel::brenn::result_t lastResult = 0;
};

// A tracer that records through a RecordingTracer and answers
// pyx::ITracerConfigurator unless told not to. Lives on the stack: Release
// never deletes.
class ConfigurableTracer final : public pyx::ITracer, public pyx::ITracerConfigurator
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid == 0 || iid == pyx::ITracer::IID) {
            *out = static_cast<pyx::ITracer*>(this);
        } else if (iid == pyx::ITracerConfigurator::IID && m_hasConfigurator) {
            *out = static_cast<pyx::ITracerConfigurator*>(this);
        } else {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        return pyx::sOK;
    }
    pyx::result_t BeginRecord(uint32_t level, pyx::detail::TraceRecord* record,
                              uint32_t size) override
    {
        return recorder.BeginRecord(level, record, size);
    }
    pyx::result_t CommitRecord(char* buffer, uint32_t length) override
    {
        return recorder.CommitRecord(buffer, length);
    }

    pyx::result_t SetTracesChannel(pyx::ITracesChannel*) override { return pyx::eNotImplemented; }
    pyx::result_t GetTracesChannel(pyx::ITracesChannel**) override { return pyx::eNotImplemented; }
    pyx::result_t SetTraceLevel(uint32_t level) override
    {
        m_level = level;
        return pyx::sOK;
    }
    pyx::result_t GetTraceLevel(uint32_t* level) override
    {
        if (m_levelFailure)
            return m_levelFailure;
        *level = m_level;
        return pyx::sOK;
    }

    void WithoutConfigurator() { m_hasConfigurator = false; }
    void FailLevelQueryWith(pyx::result_t code) { m_levelFailure = code; }
    uint32_t RefCount() const { return m_refs.Value(); }

    testsupport::RecordingTracer recorder;

private:
    pyx::detail::RefCount m_refs;
    std::atomic<uint32_t> m_level{0};
    std::atomic<bool> m_hasConfigurator{true};
    std::atomic<pyx::result_t> m_levelFailure{0};
};

// pyx::IEnvironment over a fixed table, with the same expansion rules as the
// service host's environment subsystem; remembers the texts it was given.
class TableEnvironment final : public pyx::IEnvironment
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != pyx::IEnvironment::IID) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        *out = static_cast<pyx::IEnvironment*>(this);
        return pyx::sOK;
    }
    pyx::result_t ExpandEnvironmentVars(const char16_t* text, pyx::string16_t* out) override
    {
        std::u16string input = text ? std::u16string(text) : std::u16string();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received = input;
        }
        std::u16string output;
        std::u16string name;
        bool inside = false;
        for (char16_t unit : input) {
            if (!inside) {
                if (unit == u'%')
                    inside = true;
                else
                    output += unit;
            } else if (unit != u'%') {
                name += unit;
            } else {
                const auto found = variables.find(name);
                output += found != variables.end() ? found->second : u"%" + name + u"%";
                name.clear();
                inside = false;
            }
        }
        if (inside)
            return pyx::eNotFound;
        out->assign(output.data(), static_cast<uint32_t>(output.size()));
        return pyx::sOK;
    }

    std::u16string Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    uint32_t RefCount() const { return m_refs.Value(); }

    std::map<std::u16string, std::u16string> variables;

private:
    pyx::detail::RefCount m_refs;
    mutable std::mutex m_mutex;
    std::u16string m_received;
};

// Steers the fake service-manager module.
class Probe final : public fixtures::IFakeServiceManagerProbe
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        *out = static_cast<fixtures::IFakeServiceManagerProbe*>(this);
        return pyx::sOK;
    }
    pyx::result_t ObjectFactoryResult() override { return objectFactoryResult; }
    pyx::result_t CreateInstanceResult() override { return createInstanceResult; }
    pyx::result_t CreateServiceManagerResult() override { return createServiceManagerResult; }
    void ServiceManagerCreated(pyx::IServiceLocator* locator,
                               const framework::services::BaseServicesSettings* settings) override
    {
        ++created;
        lastLocator = locator;
        lastSettings = settings;
        brennRootAtCreation = currentRootReader ? currentRootReader() : nullptr;
    }
    void ServiceManagerDestroyed() override { ++destroyed; }

    pyx::result_t objectFactoryResult = 0;
    pyx::result_t createInstanceResult = 0;
    pyx::result_t createServiceManagerResult = 0;
    int created = 0;
    int destroyed = 0;
    pyx::IServiceLocator* lastLocator = nullptr;
    const framework::services::BaseServicesSettings* lastSettings = nullptr;
    brixel::brenn::IBrennObject* (*currentRootReader)() = nullptr;
    brixel::brenn::IBrennObject* brennRootAtCreation = nullptr;

private:
    pyx::detail::RefCount m_refs;
};

} // namespace brixeltest
