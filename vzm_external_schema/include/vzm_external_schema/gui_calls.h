// The arguments and results of the console's calls to one security virtual
// machine (SVM): its protection type, the virtual machines it serves, the
// addresses it blocks and the addresses to unblock.
//
// Plain aggregates of framework values, serialized under their member names;
// generic code reaches them through the descriptors that vzm_external_schema
// serves under the type ids declared at the end of this header. Defaults:
// numbers and times 0, strings and lists empty. The values of
// protectionType and the time base of the block times belong to the SVM that
// fills them.
#pragma once

#include <pyx/datetime.h>
#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {

namespace ip_processor {

// One network endpoint.
struct EndpointEntry
{
    uint16_t vlanTag = 0;
    // 4 bytes for IPv4 or 16 for IPv6, in network byte order.
    pyx::types::vector_t<uint8_t> addr;
};

// One blocked endpoint.
struct FilterEntry
{
    uint16_t vlanTag = 0;
    // As EndpointEntry::addr.
    pyx::types::vector_t<uint8_t> addr;
    pyx::datetime_t blockBeg{0};
    pyx::datetime_t blockEnd{0};
};

} // namespace ip_processor

namespace conn {
namespace gui_calls {

struct SVMInfo
{
    uint32_t protectionType = 0;
};

// One virtual machine served by the SVM.
struct VirtualMachine
{
    pyx::types::string8_t vmId;
    pyx::types::string8_t ipAddress;
    pyx::types::string8_t osType;
    pyx::types::string8_t osName;
    pyx::types::string16_t vmName;
    pyx::types::string16_t vmPath;
    pyx::types::string16_t tenantId;
    pyx::types::string16_t tenantName;
    // 0 undefined, 1 desktop, 2 server.
    uint32_t platformType = 0;
};

struct VirtualMachinesList
{
    pyx::types::vector_t<VirtualMachine> data;
};

// The SVM's blocked addresses.
struct BlockedIpsList
{
    pyx::types::vector_t<ip_processor::FilterEntry> blocked;
};

// The addresses the console asks the SVM to unblock.
struct UnblockIpsList
{
    pyx::types::vector_t<ip_processor::EndpointEntry> unblock;
};

} // namespace gui_calls
} // namespace conn
} // namespace vzm

// The type ids of the structures.
namespace pyx {
#define VZM_GUI_CALLS_SERID(_type, _id)                                                            \
    template <> struct SerObjId_Unqualified<_type>                                                 \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };
VZM_GUI_CALLS_SERID(vzm::conn::gui_calls::SVMInfo, 0x21b9cbd2u)
VZM_GUI_CALLS_SERID(vzm::conn::gui_calls::VirtualMachine, 0x8cdb5111u)
VZM_GUI_CALLS_SERID(vzm::conn::gui_calls::VirtualMachinesList, 0x85353e5bu)
VZM_GUI_CALLS_SERID(vzm::conn::gui_calls::BlockedIpsList, 0xaa5781e5u)
VZM_GUI_CALLS_SERID(vzm::conn::gui_calls::UnblockIpsList, 0x67f29c76u)
VZM_GUI_CALLS_SERID(vzm::ip_processor::EndpointEntry, 0xb2242004u)
VZM_GUI_CALLS_SERID(vzm::ip_processor::FilterEntry, 0x91147bdbu)
#undef VZM_GUI_CALLS_SERID
} // namespace pyx
