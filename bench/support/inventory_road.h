// The set-up the inventory benchmarks share: the inventory store with its
// manager over the test support's services, the host's HTTP client factory
// and XML stream storages, and the integration server's stand-in over TLS
// serving one vCenter, "vc-1", in the batches given.
#pragma once

#include "vzm_server_client.h"

#include <infra_manager/ivc_manager_events.h>
#include <intaro_server/intaro_server.h>
#include <inventory/iinventory.h>
#include <network_services/http_client.h>
#include <pyx/xml_storage.h>
#include <testsupport/inventory_fixture.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Manager events that nobody hears, for the server handler.
class NoManagerEvents final : public vzm::vcenter::IVcManagerEvents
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

struct InventoryRoad
{
    // A client of the stand-in that uses "vc-1", its infrastructure info and
    // a synchronizer of its inventory.
    struct Synchronizer
    {
        pyx::objptr_t<vzm::VzmServerClient> client;
        vzm::InfrastructureInfo info;
        pyx::types::string8_t id;
    };

    // The stand-in serves `batches` as the versions `versions` of "vc-1".
    InventoryRoad(const std::vector<std::string>& batches,
                  const std::vector<std::string>& versions);
    ~InventoryRoad();
    InventoryRoad(const InventoryRoad&) = delete;
    InventoryRoad& operator=(const InventoryRoad&) = delete;

    // Release it before the road.
    Synchronizer OpenSynchronizer();

    inventory_test::Services store;
    NoManagerEvents events;
    pyx::objptr_t<vzm::inventory::IInventoryManager> manager;
    pyx::objptr_t<network_services::IHttpClientFactory> httpFactory;
    pyx::objptr_t<pyx::IObject> xmlFactory;
    pyx::objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
};

// A delta of 1% of the generator's `vms` machines on `inventory`, the
// committed first batch of "vc-1": 450 VMs renamed, 25 added under the
// folder and pool of vm-1, 25 removed and 5 moved to the pool of the last
// VM, as one batch after version "1"; empty when the inventory lacks vm-1
// or the last VM.
std::string OnePercentDelta(vzm::inventory::IInventory* inventory, uint32_t vms);

} // namespace bench
