// What a load of the Intaro service hands to the infrastructure pages: per
// infrastructure its description and connection state, its inventory and
// its NSX security groups and service profiles. The records are values; a
// copy shares the inventory object (one reference per record) and
// deep-copies everything else, so a list can travel through a queued Qt
// signal to the GUI thread.
#pragma once

#include <inventory/iinventory.h>

#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace services {
namespace intaro {

struct InfrastructureConnectionState
{
    enum Type : int32_t
    {
        Unknown = 0,
        Connected = 1,
        ServerError = 2,
        NetworkError = 3,
        InvalidCertificate = 4,
        InvalidCredentials = 5,
    };
};

struct VirtualMachineRef
{
    pyx::types::string8_t id; // mob id
    pyx::string16_t name;
};

struct NsxSecurityGroupInfo
{
    pyx::types::string8_t id;
    pyx::string16_t name;
    pyx::types::vector_t<VirtualMachineRef> virtualMachines;
};

struct NsxProfileInfo
{
    pyx::types::string8_t id;
    pyx::string16_t name;
    pyx::string16_t templateId;
    pyx::string16_t templateName;
    pyx::string16_t idFromVendor;
    pyx::types::vector_t<VirtualMachineRef> virtualMachines;
};

struct InfrastructureInfo
{
    pyx::types::string8_t id; // for a tenant: the id of the tenant inventory entry
    pyx::types::string8_t type;
    pyx::types::string8_t name;
    pyx::types::string8_t address;
    pyx::types::string8_t locale;
    pyx::types::string8_t serverId;
    pyx::string16_t serverName;
    pyx::types::string8_t rootId;       // mob id of the inventory root
    int32_t protectionPlatformType = 0; // 0, 1 (NSX) or 2
    int32_t connectionState = InfrastructureConnectionState::Unknown;
};

struct InfrastructureData : InfrastructureInfo
{
    // Null when the inventory failed to load or was not asked for.
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    pyx::types::vector_t<NsxSecurityGroupInfo> nsxSecurityGroups;
    pyx::types::vector_t<NsxProfileInfo> nsxProfiles;
};

using InfrastructureDataList = pyx::types::vector_t<InfrastructureData>;

} // namespace intaro
} // namespace services
