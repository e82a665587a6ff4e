// The SVM properties service: what the pages of one security VM (SVM) see
// of it. The service fetches the SVM's VM list and blocked addresses and
// unblocks addresses in background jobs, keeps the latest results for the
// getters and reports each job's end through a signal.
//
// Threads: every operation is called on the GUI thread. The signals fire on
// the jobs' threads (worker pool or timer); slots hand the state over to the
// GUI thread themselves. No operation waits for the SVM.
#pragma once

#include <framework/idisposable.h>
#include <pyx/base.h>
#include <pyx/variant.h>
#include <pyx/vector.h>
#include <vmstate/vm_state_types.h>

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <string>

namespace services {

// One VM served by the SVM.
struct SvmPropVmStateListItem
{
    std::u16string vmId;
    std::u16string vmName;
    std::u16string vmPath;
    std::u16string osName;
    std::u16string tenantId;
    std::u16string tenantName;
    PlatformType::Type platformType = PlatformType::Undefined;
    std::u16string ipAddress;
};

// One address the SVM blocks.
struct SvmPropBlockedIpListItem
{
    pyx::types::byte_vector_t addr; // 4 or 16 bytes, network byte order
    std::string addrText;           // left empty by the service
    uint16_t vlanTag = 0;
    // The SVM's own time values, passed through unchanged.
    uint64_t blockBeg = 0;
    uint64_t blockEnd = 0;
};

class ISvmPropService : public framework::IDisposable
{
public:
    // The service emits only RequestIsFailed and RequestIsCompleted.
    // A fixed underlying type: a state outside the four is a value the
    // pages handle ("Failed state"), not undefined behaviour.
    enum StateType : int32_t
    {
        Undefined = 0,
        Requesting = 1,
        RequestIsFailed = 2,
        RequestIsCompleted = 3,
    };
    using StateChangedSignal = boost::signals2::signal<void(StateType)>;

    // 0 before SVM information has been fetched, else the SVM's protection
    // type: 1 and 2 as they are, any other value 3. Returns 0.
    virtual pyx::result_t GetSvmProtectionType(int32_t& protectionType) = 0;
    // A copy of the stored VM rows. Returns 0.
    virtual pyx::result_t GetVmStateList(pyx::types::vector_t<SvmPropVmStateListItem>& items) = 0;
    // Starts the VM-list job, which also repeats every 5 minutes until Stop.
    // 0 when started or already running.
    virtual pyx::result_t QueryVmStateList() = 0;
    // A copy of the stored blocked addresses. Returns 0.
    virtual pyx::result_t
    GetBlockedIpItems(pyx::types::vector_t<SvmPropBlockedIpListItem>& items) = 0;
    // Starts the blocked-address job. 0 when started or already running.
    virtual pyx::result_t QueryBlockedIpList() = 0;
    // Starts the unblock job for `items`; afterwards the blocked addresses
    // are read again. 0 when started; 0x80000221 while a blocked-address or
    // unblock job runs (the items are not taken).
    virtual pyx::result_t
    UnblockBlockedIpList(const pyx::types::vector_t<SvmPropBlockedIpListItem>& items) = 0;
    // Ends the repeat of the VM list and the jobs; returns once no job body
    // runs. Jobs ending later emit nothing, and no job starts afterwards.
    virtual void Stop() = 0;
    virtual StateChangedSignal& VmStateListStateChanged() = 0;
    virtual StateChangedSignal& BlockedIpListStateChanged() = 0;
    virtual StateChangedSignal& UnblockStateChanged() = 0;
};

} // namespace services
