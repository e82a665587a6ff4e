// The GUI facade's GetInventory of one vCenter at its maxima (45,000 VMs)
// served by the stand-in server in five batches over loopback TLS with gzip,
// up to the one commit into the store, against the client's polls and
// parses of the same five batches alone, measured in the same run ("ratio"
// > 1: the whole build is slower than its polls; at 2 the store's and the
// facade's part are half of the whole).
#include "gui_facade_impl.h"
#include "vzm_server_client.h"

#include "inventory_manager.h"

#include <infra_manager/ivc_manager_events.h>
#include <intaro_server/intaro_server.h>
#include <network_services/http_client.h>
#include <pyx/xml_storage.h>
#include <pyx_host/xml_services.h>
#include <testsupport/http_credentials.h>
#include <testsupport/inventory_fixture.h>
#include <testsupport/test_certificates.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using pyx::objptr_t;
using Clock = std::chrono::steady_clock;
constexpr size_t kBatches = 5;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The objects of one whole first batch, dealt into `count` batches of about
// the same number of objects, versions "1" to "count".
std::vector<std::string> Split(const std::string& whole, size_t count)
{
    const std::string open = "<addObjects>", close = "</addObjects>";
    const size_t begin = whole.find(open) + open.size();
    const size_t end = whole.find(close);
    std::vector<size_t> starts;
    for (size_t at = whole.find("<object ", begin); at != std::string::npos && at < end;
         at = whole.find("<object ", at + 1))
        starts.push_back(at);
    starts.push_back(end);
    std::vector<std::string> batches;
    const size_t objects = starts.size() - 1;
    for (size_t i = 0; i < count; ++i) {
        const size_t from = starts[objects * i / count];
        const size_t to = starts[objects * (i + 1) / count];
        batches.push_back("<updates version=\"" + std::to_string(i + 1) +
                          "\" moreDataAvailable=\"" + (i + 1 < count ? "true" : "false") +
                          "\"><addObjects>" + whole.substr(from, to - from) +
                          "</addObjects><modifyObjects/><removeObjects/></updates>");
    }
    return batches;
}

class NoEvents final : public vzm::vcenter::IVcManagerEvents
{
public:
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnServerAdded(const pyx::types::string8_t&) override { return pyx::sOK; }
};

struct Road
{
    using Manager = pyx::Object<vzm::inventory::InventoryManager, pyx::LocatorObjectFactory>;
    using Facade = pyx::Object<vzm::vcenter::facade::VcGuiFacadeImpl, pyx::LocatorObjectFactory>;

    Road()
    {
        const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
        setenv(network_services::kExtraCaFileVariable, certificates.CaFile().c_str(), 1);
        batches =
            Split(intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "0", false),
                  kBatches);
        for (size_t i = 0; i < kBatches; ++i)
            versions.push_back(std::to_string(i + 1));

        store.tracer.SetMaxLevel(300);
        for (uint32_t id : {network_services::kBasicAuthorizationTypeId,
                            network_services::kNtlmAuthorizationTypeId,
                            network_services::kDomainAuthorizationTypeId})
            store.registry.Register(testsupport::CredentialsDescriptor(id));
        store.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                            static_cast<pyx::IStructMetaInfoRegistry*>(&store.registry));
        store.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &events);
        Manager* created = nullptr;
        Manager::CreateObject(&store.locator, &created);
        manager.Attach(static_cast<vzm::inventory::IInventoryManager*>(created));
        store.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        network_services::CreateHttpClientFactory(nullptr, httpFactory);
        store.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
        pyx_host::CreateXmlStorageFactory(&store.locator, xmlFactory.Ref());
        xmlFactory->QueryInterface(pyx::IXmlStreamStorageFactory::IID, xmlStream.Ref());
        store.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());

        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, intaro_server::IntaroOptions());
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        intaro->AddInfrastructure(entry);
        intaro->SetInventoryBatches("vc-1", batches, versions);
    }
    ~Road()
    {
        intaro.reset();
        for (pyx::iid_t iid :
             {vzm::inventory::IInventoryManager::IID, vzm::vcenter::IVcManagerEvents::IID,
              pyx::IStructMetaInfoRegistry::IID, network_services::IHttpClientFactory::IID,
              pyx::IXmlStreamStorageFactory::IID})
            store.locator.Withdraw(iid);
        manager.reset();
    }

    // The anchor: a client of the same settings polls the five batches and
    // parses them, nothing more.
    double PollsAlone(size_t& objects)
    {
        vzm::RestClientSettings settings;
        settings.address = intaro->Address().c_str();
        objptr_t<vzm::VzmServerClient> client;
        client.Attach(new vzm::VzmServerClient(&store.locator, settings));
        pyx::types::vector_t<vzm::InfrastructureListItem> list;
        client->QueryInfrastructures(list);
        client->UseInfrastructure(list[0]);
        vzm::InfrastructureInfo info;
        client->QueryInfrastructureInfo(info);
        pyx::types::vector_t<vzm::FilterSpec> filters;
        vzm::BuildInventoryFilterSpecs(filters);
        const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec(info.rootId);
        const auto synchronizer = client->CreateSynchronizerImpl(&set, filters);
        const auto start = Clock::now();
        pyx::types::string8_t version;
        objects = 0;
        for (bool more = true; more;) {
            vzm::ObjectUpdates batch;
            client->PollInventorySync(synchronizer, version, batch);
            objects += batch.addObjects.size();
            version = batch.version;
            more = batch.moreDataAvailable;
        }
        return Seconds(start);
    }

    inventory_test::Services store;
    NoEvents events;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    objptr_t<network_services::IHttpClientFactory> httpFactory;
    objptr_t<pyx::IObject> xmlFactory;
    objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    std::vector<std::string> batches, versions;
};

void BM_GetInventory(benchmark::State& state)
{
    Road road;
    Road::Facade* created = nullptr;
    Road::Facade::CreateObject(&road.store.locator, &created);
    objptr_t<vzm::vcenter::facade::IVcGuiFacade> facade;
    facade.Attach(static_cast<vzm::vcenter::facade::IVcGuiFacade*>(created));
    vzm::vcenter::facade::VcFacadeSettings settings;
    settings.address = road.intaro->Address().c_str();
    settings.uuid = "vc-1";
    settings.infoProvider = 2;
    objptr_t<vzm::vcenter::facade::IVcFacadeConstruct> construct;
    facade->QueryInterface(vzm::vcenter::facade::IVcFacadeConstruct::IID, construct.Ref());
    construct->Construct(&settings);
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    if (PYX_FAILED(facade->GetInfrastructureList(list)) || list.empty()) {
        state.SkipWithError("no infrastructure");
        return;
    }
    vzm::InfrastructureInfo info;
    facade->GetInfrastructureInfo(list[0], info);

    double ours = 0, baseline = 0;
    size_t objects = 0, polled = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        objptr_t<vzm::inventory::IInventory> inventory;
        if (PYX_FAILED(facade->GetInventory(list[0], info, inventory.Ref()))) {
            state.SkipWithError(road.store.tracer.LastText().c_str());
            return;
        }
        ours += Seconds(start);
        pyx::types::vector_t<pyx::types::string8_t> ids;
        inventory->GetAllMobIds(ids);
        objects = ids.size();
        baseline += road.PollsAlone(polled);
    }
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["polled_objects"] = static_cast<double>(polled);
    state.counters["batches"] = static_cast<double>(kBatches);
}
BENCHMARK(BM_GetInventory)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
