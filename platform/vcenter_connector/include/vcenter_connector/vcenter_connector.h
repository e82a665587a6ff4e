// A stand-in of the vCenter connector that serves one vCenter described by a
// fixture folder, with the control a test needs over each of its calls.
//
// The folder:
// - "vcenter.txt": "key=value" lines: address, user, password, uuid. A
//   connection is made only to that address with those credentials.
// - "objects.txt": the vCenter's objects, one a line, the root (kind
//   "vcenter") first: a kind (vcenter, folder, datacenter, compute, cluster,
//   host, pool, vapp, vm), the mob id, then "key=value" words: parent, name,
//   hostFolder (datacenter), root=1 (pool), pool (vm: its resource pool),
//   uuid (vcenter). '#' starts a comment line.
// - "updates.txt" (optional): the changes delivered after the tree, in one
//   update: "add" or "modify" followed by an object line, or "remove" and a
//   mob id.
// - "custom_fields.txt": the custom fields, kept by the connector ("field
//   <key> <name>" and "value <mobId> <key> <value>" lines), replaced
//   atomically on every change.
// - "needs_restart": while this file exists the synchronizers of the
//   connector ask for a new connection; the next Connect removes it.
//
// The module vcenter_connector.so offers the connector as class
// kVcConnectorClassId; it takes its folder from the environment variable
// kFixtureVariable when it is created.
#pragma once

#include <infra_manager/ivc_connector.h>

#include <pyx/iobject.h>

#include <cstdint>

namespace vcenter_connector {

constexpr pyx::clsid_t kVcConnectorClassId = 0x6E1C0B50u;
constexpr const char* kFixtureVariable = "VZM_VCENTER_CONNECTOR_FIXTURE";

// Every call of the connector and of what it hands out.
enum class Call : uint32_t
{
    CheckConnection,
    Connect,
    GetObjectSynchronizer,
    GetCustomFieldsManager,
    GetUuid,
    NeedsRestart,
    Start,
    Stop,
    GetAvailableFields,
    AddField,
    SetField,
    Count
};

// The test's side of the connector, from QueryInterface on it.
class IConnectorControl : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6E1C0B5Fu;

    // Serves the fixture in `folder` from now on (UTF-8 path).
    virtual pyx::result_t UseFolder(const char* folder) = 0;
    // Every later `call` fails with `code` before doing anything; 0 ends it.
    virtual pyx::result_t FailCall(Call call, pyx::result_t code) = 0;
    // While held, every `call` waits at its start until the hold ends.
    virtual pyx::result_t HoldCall(Call call, bool hold) = 0;
    // Waits up to `timeoutMs` until a `call` waits in a hold: 0, else
    // 0x80000221.
    virtual pyx::result_t WaitUntilHeld(Call call, uint32_t timeoutMs) = 0;
    // How many times `call` was entered.
    virtual uint32_t CallCount(Call call) = 0;
    // How many updater transactions the synchronizers have committed.
    virtual uint32_t Commits() = 0;
    // The settings of the last CheckConnection or Connect.
    virtual pyx::result_t LastSettings(vzm::vcenter::VcConnectionSettings& settings) = 0;

protected:
    ~IConnectorControl() = default;
};

// A new connector over `locator` (one reference), serving `folder` (null:
// the environment variable's folder).
pyx::result_t CreateConnector(pyx::IServiceLocator* locator, const char* folder,
                              vzm::vcenter::IVcConnector** out);

} // namespace vcenter_connector
