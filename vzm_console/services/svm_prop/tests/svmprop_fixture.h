// What the SVM properties tests share: the console stand-in's interface
// table with a host context and the scripted SVM behind "GUICALLS_FAC2X",
// the real params converter over the gui_calls descriptors, the host's
// thread pool and timer, and the recording tracer and failure sink.
#pragma once

#include <brixel/omnideck/params_converter.h>
#include <console/console_objects.h>
#include <console/fake_svm.h>
#include <pyx/object.h>
#include <pyx_host/thread_services.h>
#include <services/svm_prop/svmpropservice.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/state_recorder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace svmproptest {

using ConverterObject = pyx::Object<brixel::omnideck::ParamsConverter, pyx::LocatorObjectFactory>;
using services::ISvmPropService;
using VDSTD::CAutoPtr;
namespace gc = vzm::conn::gui_calls;
namespace ip = vzm::ip_processor;

inline ip::FilterEntry Blocked(uint16_t vlan, uint8_t last)
{
    ip::FilterEntry entry;
    entry.vlanTag = vlan;
    for (uint8_t byte : {uint8_t(10), uint8_t(0), uint8_t(0), last})
        entry.addr.push_back(byte);
    entry.blockBeg = pyx::datetime_t(2024, 0, 1, 10, 0, last);
    entry.blockEnd = pyx::datetime_t(2024, 0, 2, 10, 0, last);
    return entry;
}

inline gc::VirtualMachine Vm(const char* id, uint32_t platformType)
{
    gc::VirtualMachine vm;
    vm.vmId = id;
    vm.ipAddress = "10.1.0.1";
    vm.osType = "windows";
    vm.osName = "Windows Server";
    vm.vmName = pyx::types::string16_t(u"vm name");
    vm.vmPath = pyx::types::string16_t(u"dc/vm");
    vm.tenantId = pyx::types::string16_t(u"tenant-1");
    vm.tenantName = pyx::types::string16_t(u"Tenant");
    vm.platformType = platformType;
    return vm;
}

// The states a signal carried, and the threads it fired on.
using StateRecorder = testsupport::StateRecorder<ISvmPropService>;

class SvmPropTest : public ::testing::Test
{
protected:
    SvmPropTest()
    {
        const testsupport::SchemaModule& schema =
            testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/vzm_external_schema.so");
        EXPECT_TRUE(schema.RegisterDescriptors(0x3D0CAFE5u, services.registry)) << schema.Path();
        ConverterObject* object = nullptr;
        EXPECT_EQ(ConverterObject::CreateObject(&services.locator, &object), 0);
        converter.Attach(object);
        // The console's side converts with a converter of its own.
        object = nullptr;
        EXPECT_EQ(ConverterObject::CreateObject(&services.locator, &object), 0);
        svmConverter.Attach(object);
        svm.reset(new console_gui_calls::FakeSvm(svmConverter.get(), &services.registry,
                                                 &services.allocator));

        pyx::objptr_t<pyx::IThreadPoolFactory> threads;
        EXPECT_EQ(pyx_host::CreateThreadPoolFactory(threads.Ref()), 0);
        services.locator.Serve(pyx::IThreadPoolFactory::IID, threads.get());
        EXPECT_EQ(pyx_host::CreateTimerService(timer.Ref()), 0);
        services.locator.Serve(pyx::ITimerService::IID, timer.get());

        ifaces.Attach(VDPlugin_CreateInterfaceTable());
        context.Attach(VDPAR_CreateParams());
        CAutoPtr<VDPAR::Value> host(VDPAR::CreateValue(u"host-7"));
        context->AddValue(u"HOSTID", host.get());
        ifaces->Set(u"NH_CONTEXT", context.get());
        CAutoPtr<IGuiCallsFactory> factory(svm->CreateFactory());
        ifaces->Set(u"GUICALLS_FAC2X", factory.get());

        VDERR::SetFailureSink([this](const VDERR::FailureRecord& record) {
            std::lock_guard<std::mutex> lock(m_failuresMutex);
            m_failures.push_back(record);
        });
    }

    ~SvmPropTest() override { VDERR::SetFailureSink(nullptr); }

    services::SvmPropServiceHost Host()
    {
        services::SvmPropServiceHost host;
        host.locator = &services.locator;
        host.tracer = &services.tracer;
        return host;
    }

    boost::shared_ptr<ISvmPropService> MakeService()
    {
        return services::CreateSvmPropService(ifaces.get(), converter.get(), u"VZM", u"6.1",
                                              Host());
    }

    std::vector<VDERR::FailureRecord> Failures()
    {
        std::lock_guard<std::mutex> lock(m_failuresMutex);
        return m_failures;
    }

    // True when a line at `level` contains `part`.
    bool Traced(uint32_t level, const std::string& part) const
    {
        for (const testsupport::TracedLine& line : services.tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t CountTraced(const std::string& part) const
    {
        size_t count = 0;
        for (const testsupport::TracedLine& line : services.tracer.Lines())
            if (line.text.find(part) != std::string::npos)
                ++count;
        return count;
    }
    std::string Traces() const
    {
        std::string text;
        for (const testsupport::TracedLine& line : services.tracer.Lines())
            text += "\n" + std::to_string(line.level) + ": " + line.text;
        return text;
    }

    testsupport::SerializationServices services;
    pyx::objptr_t<ConverterObject> converter;
    pyx::objptr_t<ConverterObject> svmConverter;
    pyx::objptr_t<pyx_host::TestableTimerService> timer;
    std::unique_ptr<console_gui_calls::FakeSvm> svm;
    CAutoPtr<VDPlugin::InterfaceTable> ifaces;
    CAutoPtr<VDPAR::Params> context;

private:
    std::mutex m_failuresMutex;
    std::vector<VDERR::FailureRecord> m_failures;
};

} // namespace svmproptest
