#include "inventory_road.h"

#include "node_converter.h"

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

// Copies by size, so the result no longer depends on the record the text came from.
std::string TextOf(const pyx::types::string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

} // namespace

InventoryRoad::InventoryRoad(const std::vector<std::string>& batches,
                             const std::vector<std::string>& versions)
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    setenv(network_services::kExtraCaFileVariable, certificates.CaFile().c_str(), 1);

    store.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                        static_cast<pyx::IStructMetaInfoRegistry*>(&store.registry));
    store.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &events);
    // The manager receives a locator that already serves the registry and the events. It is then
    // served there itself, for the clients opened later.
    inventory_test::CreateInventoryManager(&store.locator, manager);
    store.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
    network_services::CreateHttpClientFactory(nullptr, httpFactory);
    store.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
    // The factory comes back as a plain object, so its stream interface is queried separately.
    // Both pointers are members and last as long as the road.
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
    // The server goes first, so it is no longer running while the services are withdrawn. The
    // locator entries go before the members they point to, which matters for `events`: it is a
    // plain member whose AddRef keeps nothing alive.
    intaro.reset();
    for (pyx::iid_t iid : kServed)
        store.locator.Withdraw(iid);
    // Released here, ahead of the implicit member destruction, which would otherwise free the XML
    // and HTTP factories before the manager.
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
    // The constructor adds one infrastructure, "vc-1", so the first entry is the one whose batches
    // are served.
    opened.client->UseInfrastructure(list[0]);
    opened.client->QueryInfrastructureInfo(opened.info);
    pyx::types::vector_t<vzm::FilterSpec> filters;
    vzm::BuildInventoryFilterSpecs(filters);
    // The root id comes from the infrastructure info, so that query has to precede this line.
    const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec(opened.info.rootId);
    opened.id = opened.client->CreateSynchronizerImpl(&set, filters);
    return opened;
}

std::string OnePercentDelta(vzm::inventory::IInventory* inventory, uint32_t vms)
{
    auto record = [&](const std::string& id) {
        vzm::vcenter_facade_detail::InfoHolder holder;
        vzm::vcenter_facade_detail::GetObjectData(inventory, pyx::types::string8_t(id.c_str()),
                                                  vzm::vcenter_facade_detail::kObjectDataPropId,
                                                  holder);
        return holder;
    };
    // Both holders stay in scope while the typed pointers below are in use. The casts are
    // unchecked and rely on the "vm-" ids naming virtual machine records.
    const auto first = record("vm-1");
    const auto last = record("vm-" + std::to_string(vms));
    const auto* firstVm = static_cast<const vzm::vcenter::mob_info::VirtualMachine*>(first.get());
    const auto* lastVm = static_cast<const vzm::vcenter::mob_info::VirtualMachine*>(last.get());
    if (!firstVm || !lastVm)
        return std::string();
    const std::string folder = TextOf(firstVm->parentFolder);
    const std::string pool = TextOf(firstVm->parentResourcePool);
    const std::string otherPool = TextOf(lastVm->parentResourcePool);

    // The ids "vm-added-0" to "vm-added-24" cannot collide with the numbered machines, so these
    // are true additions.
    std::string out = "<updates version=\"2\" moreDataAvailable=\"false\"><addObjects>";
    for (int i = 0; i < 25; ++i)
        out +=
            "<object id=\"VirtualMachine:vm-added-" + std::to_string(i) +
            "\" type=\"VirtualMachine\"><property name=\"name\">added " + std::to_string(i) +
            "</property><property name=\"parent\"><MobId value=\"Folder:" + folder +
            "\"/></property><property name=\"resourcePool\"><MobId value=\"ResourcePool:" + pool +
            "\"/></property><property name=\"runtime.powerState\">poweredOn</property></object>";
    out += "</addObjects><modifyObjects>";
    for (uint32_t i = 0; i < 450; ++i) {
        // The product is reduced first and 2 added last, so the ids run from 2 to vms - 99 and
        // never touch vm-1. `vms` must be above 100. With 50000 machines, i = 449 gives 43553 + 2
        // = 43555, no product wraps, and the 450 ids are distinct.
        const uint32_t vm = 2 + i * 97 % (vms - 100);
        out += "<object id=\"VirtualMachine:vm-" + std::to_string(vm) +
               "\" type=\"VirtualMachine\"><property name=\"name\">renamed " + std::to_string(vm) +
               "</property><property name=\"runtime.powerState\">suspended</property></object>";
    }
    // With 50000 machines these are 49940 down to 49936, between the renamed range, which ends at
    // 49901, and the removed one, which starts at 49976. No machine is changed twice.
    for (uint32_t i = 0; i < 5; ++i)
        out += "<object id=\"VirtualMachine:vm-" + std::to_string(vms - 60 - i) +
               "\" type=\"VirtualMachine\"><property name=\"resourcePool\"><MobId "
               "value=\"ResourcePool:" +
               otherPool + "\"/></property></object>";
    out += "</modifyObjects><removeObjects>";
    // Removes the last 25 machines, including the one whose pool the moves above refer to. That
    // pool's id was copied beforehand.
    for (uint32_t i = 0; i < 25; ++i)
        out += "<object id=\"VirtualMachine:vm-" + std::to_string(vms - i) + "\"/>";
    out += "</removeObjects></updates>";
    return out;
}

} // namespace bench
