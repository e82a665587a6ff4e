#include "inventory_road.h"

#include <pyx_host/xml_services.h>
#include <testsupport/test_certificates.h>

#include <cstdlib>

namespace bench {

namespace {

// What the road serves in the store's locator, withdrawn in this order.
const pyx::iid_t kServed[] = {
    vzm::inventory::IInventoryManager::IID, vzm::vcenter::IVcManagerEvents::IID,
    pyx::IStructMetaInfoRegistry::IID, network_services::IHttpClientFactory::IID,
    pyx::IXmlStreamStorageFactory::IID};

} // namespace

InventoryRoad::InventoryRoad(const std::vector<std::string>& batches,
                             const std::vector<std::string>& versions)
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    setenv(network_services::kExtraCaFileVariable, certificates.CaFile().c_str(), 1);

    store.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                        static_cast<pyx::IStructMetaInfoRegistry*>(&store.registry));
    store.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &events);
    inventory_test::CreateInventoryManager(&store.locator, manager);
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

InventoryRoad::~InventoryRoad()
{
    intaro.reset();
    for (pyx::iid_t iid : kServed)
        store.locator.Withdraw(iid);
    manager.reset();
}

InventoryRoad::Synchronizer InventoryRoad::OpenSynchronizer()
{
    Synchronizer opened;
    vzm::RestClientSettings settings;
    settings.address = intaro->Address().c_str();
    opened.client.Attach(new vzm::VzmServerClient(&store.locator, settings));
    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    opened.client->QueryInfrastructures(list);
    opened.client->UseInfrastructure(list[0]);
    opened.client->QueryInfrastructureInfo(opened.info);
    pyx::types::vector_t<vzm::FilterSpec> filters;
    vzm::BuildInventoryFilterSpecs(filters);
    const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec(opened.info.rootId);
    opened.id = opened.client->CreateSynchronizerImpl(&set, filters);
    return opened;
}

} // namespace bench
