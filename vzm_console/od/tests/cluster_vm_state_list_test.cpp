// The cluster configurator's page over the console stand-in's VM view: the
// controller creates the page's parameters with the plug-in's own function,
// the service reads the generator's 45,000 machines and the list it hands
// out is the one the generator expects.
#include "od_test_support.h"

#include <od/configurator.h>
#include <services/vmlist/vmstatelistservice.h>

#include <base_services.h>
#include <console/srv_views.h>
#include <console/vm_records.h>
#include <pyx/itracer_config.h>
#include <pyx/objptr.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

using services::IVmStateListService;
using VDSTD::CAutoPtr;

// Release returns the count that is left, so the pair reads the count without changing it. The
// number is meaningful only while no other thread is taking or dropping references.
long References(VDSTD::VDBaseQI& object)
{
    object.AddRef();
    return object.Release();
}

// Cuts each character to one byte. That is enough here, where the result goes into failure
// messages only and the comparisons use the full strings.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The first field in which `item` differs from `expected`, or empty.
std::string Difference(const services::VmStateListItem& item,
                       const console_vm_records::ExpectedVm& expected)
{
    // The stream doubles as the flag: its position stays 0 until a difference is written, and from
    // then on both helpers do nothing. If vmName and vmPath both differ, only vmName is reported.
    std::ostringstream out;
    auto field = [&](const char* name, auto actual, auto wanted) {
        if (out.tellp() == 0 && actual != wanted)
            out << name << ": " << actual << " instead of " << wanted;
    };
    auto text = [&](const char* name, const std::u16string& actual, const std::u16string& wanted) {
        if (out.tellp() == 0 && actual != wanted)
            out << name << ": \"" << Narrow(actual) << "\" instead of \"" << Narrow(wanted) << "\"";
    };
    text("vmId", item.vmId, expected.vmId);
    text("vmName", item.vmName, expected.vmName);
    text("vmPath", item.vmPath, expected.vmPath);
    text("tenantId", item.tenantId, expected.tenantId);
    text("tenantName", item.tenantName, expected.tenantName);
    field("isManaged", item.isManaged, expected.isManaged);
    field("modificationTime", item.modificationTime, expected.modificationTime);
    const services::VmFileProtectionState& f = item.fileProtection;
    const console_vm_records::ExpectedFile& ef = expected.file;
    field("file.isTrusted", f.isTrusted, ef.isTrusted);
    // Enumerations are cast to int32_t, here and below, to compare with the plain integers of the
    // expected record and to be printable in the message.
    field("file.protectionState", int32_t(f.protectionState), ef.protectionState);
    field("file.powerState", int32_t(f.powerState), ef.powerState);
    field("file.protectionProfileType", int32_t(f.protectionProfileType), ef.protectionProfileType);
    text("file.protectionProfileName", f.protectionProfileName, ef.protectionProfileName);
    field("file.vmType", int32_t(f.vmType), ef.vmType);
    field("file.platformType", int32_t(f.platformType), ef.platformType);
    field("file.lastUpdateTime", f.lastUpdateTime, ef.lastUpdateTime);
    field("file.rtpStatusTime", f.rtpStatusTime, ef.rtpStatusTime);
    field("file.basesDate", f.basesDate, ef.basesDate);
    field("file.lastScanTime", f.lastScanTime, ef.lastScanTime);
    field("file.nsxProtectableStatus", int32_t(f.nsxProtectableStatus), ef.nsxProtectableStatus);
    field("file.availabilityStatus", int32_t(f.availabilityStatus), ef.availabilityStatus);
    field("file.modificationTime", f.modificationTime, ef.modificationTime);
    const services::VmNetworkProtectionState& n = item.networkProtection;
    const console_vm_records::ExpectedNetwork& en = expected.network;
    field("network.isTrusted", n.isTrusted, en.isTrusted);
    field("network.nsxProtectableStatus", int32_t(n.nsxProtectableStatus), en.nsxProtectableStatus);
    field("network.availabilityStatus", int32_t(n.availabilityStatus), en.availabilityStatus);
    field("network.protectionStatus", int32_t(n.protectionStatus), en.protectionStatus);
    field("network.protectionMode", int32_t(n.protectionMode), en.protectionMode);
    field("network.modificationTime", n.modificationTime, en.modificationTime);
    return out.str();
}

class ClusterVmStateList : public odtest::OdFixture
{
protected:
    ClusterVmStateList()
    {
        // The plug-in's own creation of the page's parameters.
        auto own = std::make_shared<od::PagesEnvironment>(*environment);
        // The base fixture's environment is copied first and this single function replaced in the
        // copy, so the rest of the page still runs on the test's own environment.
        own->createVmStateListParameters =
            od::ProcessPagesEnvironment()->createVmStateListParameters;
        environment = own;
        // The page finds its partners by name in this table, so everything has to be in it before
        // SetInterfaces hands it to the configurator.
        table->Set(VDSRV::ServerViewProxy::kConsoleName, serverViews.get());
        table->Set(VDSRV::GuiCallFactory::kConsoleName, guiCalls.get());
        CAutoPtr<VDPAR::Params> context(VDPAR_CreateParams());
        context->AddValue(u"HOSTID",
                          CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(u"domain-c1")).get());
        // The HOSTID in this context is the cluster the page works for; the test expects to find
        // domain-c1 again in the trace of ExtractClusterId.
        table->Set(u"NH_CONTEXT", context.get());
        table->Set(u"CLUSTER_NODES", console_vm_records::ClusterNodes(2500).get());
    }

    CAutoPtr<VDPlugin::IVDConfigurator> Cluster()
    {
        return CAutoPtr<VDPlugin::IVDConfigurator>(
            new od::Configurator<od::ClasterConfiguratorPagesController>(
                boost::make_shared<odtest::FakeWrapper>(),
                VDPlugin::IVDConfigurator::CLUSTER_CONFIGURATOR,
                VDPlugin::IVDConfigurator::PROPERTY_PAGES, nullptr, environment));
    }

    // The order of these two members matters: the call factory is built from the server views and
    // is destroyed before them.
    CAutoPtr<VDSRV::TestableServerViews> serverViews{VDSRV_CreateServerViews()};
    CAutoPtr<VDSRV::TestableGuiCallFactory> guiCalls{VDSRV_CreateGuiCallFactory(serverViews.get())};
};

TEST_F(ClusterVmStateList, TheGeneratorsMachinesThroughTheClusterPage)
{
    // The console traces at the life-cycle level, as it does by default.
    pyx::objptr_t<pyx::ITracerConfigurator> configurator;
    ASSERT_EQ(::GetTracer()->QueryInterface(pyx::ITracerConfigurator::IID, configurator.Ref()), 0);
    ASSERT_EQ(configurator->SetTraceLevel(pyx::trace_level::Info), 0);

    // Records without "vm_id" are reported to the console's error log.
    std::atomic<uint32_t> withoutId{0};
    // The counter is atomic because failures can be reported while the worker is running. The sink
    // refers to a local variable, so it has to be removed again before the test ends.
    VDERR::SetFailureSink([&withoutId](const VDERR::FailureRecord& record) {
        if (record.level == 5 && record.code == VDERR::kValueNotFound && record.param == u"vm_id")
            ++withoutId;
    });

    console_vm_records::RecordShape shape;
    const console_vm_records::GeneratedRecords generated = console_vm_records::Generate(shape);
    serverViews->SetRecords(generated.Pointers());
    // Taken before the configurator and the page exist, as the number to which the count must
    // return at the end.
    const long idle = References(*serverViews);

    CAutoPtr<VDPlugin::IVDConfigurator> cluster = Cluster();
    cluster->SetInterfaces(table.get());
    CAutoPtr<VDPlugin::IVDConfiguratorPage> page = cluster->CreatePage(nullptr, 0);
    ASSERT_TRUE(page);
    ASSERT_EQ(views->windowIds, std::vector<std::string>{"VmStateList"});
    // The service is reached through the parameters the page passed on for its window. The check
    // above has made sure that exactly one window was created, so index 0 belongs to it.
    boost::shared_ptr<IVmStateListService> service =
        services::GetVmStateListService(views->parameters.at(0));
    ASSERT_TRUE(service);

    // Waits for either end state for at most 120 seconds. A failed request ends the loop at once,
    // and the ASSERT behind it tells failure and timeout apart from completion.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (service->GetState() != IVmStateListService::RequestIsCompleted &&
           service->GetState() != IVmStateListService::RequestIsFailed &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(service->GetState(), IVmStateListService::RequestIsCompleted);

    services::VmStateList list;
    ASSERT_EQ(service->GetVmStateList(list), 0);
    // The size is asserted first because the loop indexes both lists. They are compared position
    // by position, so the service has to keep the generator's order as well.
    ASSERT_EQ(list.size(), generated.expected.size());
    size_t differing = 0;
    for (uint32_t i = 0; i < list.size(); ++i) {
        const std::string difference = Difference(list[i], generated.expected[i]);
        // The counter moves only for machines that differ. All of them are counted, but only the
        // first five are printed, so that a general fault does not produce thousands of messages.
        if (!difference.empty() && differing++ < 5)
            ADD_FAILURE() << "machine " << Narrow(generated.expected[i].vmId) << ": " << difference;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(serverViews->Requests().size(), 1u);
    // One request is read in chunks of 500, rounded up: 1,000 records make (1000 + 499) / 500 = 2
    // chunks, 1,001 make 3. Records of the other cluster are subtracted, so they must not be among
    // those read.
    EXPECT_EQ(serverViews->ChunkRequests().size(),
              (generated.records.size() - generated.otherCluster + 499) / 500);
    EXPECT_TRUE(host.Traced("ExtractClusterId: clusterId: domain-c1"));
    EXPECT_TRUE(host.Traced("GetVmStateList vm network list size: " +
                            std::to_string(generated.records.size() - generated.otherCluster)));

    // Closing the page stops the worker; the service goes with its last share.
    page.Reset();
    // The page, the configurator and what the fake views kept all have to go first; only then is
    // the test's own pointer the last share of the service.
    cluster.Reset();
    views->parameters.clear();
    views->views.clear();
    service->Stop();
    // Stopping after the request has completed must not change the state it ended with.
    EXPECT_EQ(service->GetState(), IVmStateListService::RequestIsCompleted);
    service.reset();
    // Back at the idle count, the page, the configurator and the service have returned every
    // reference they took on the server views.
    EXPECT_EQ(References(*serverViews), idle);
    VDERR::SetFailureSink(nullptr);
    // Shows that the generated records did include some without an id, and that these were
    // reported without failing the request.
    EXPECT_GT(withoutId.load(), 0u);
}

} // namespace
