// The VM state list service: what the VM state list page sees of it. The
// service reads the virtual machines of one cluster with their file and
// network protection state from the management server's VM view, through the
// console, on a worker thread: a pass at once, then one every five minutes,
// until it is stopped. Each pass ends with a state signal; the page takes the
// list with GetVmStateList when the state says it is complete.
//
// Threads: every operation is called on the GUI thread. The signal fires on
// the worker; a listener must not block, and it may let go of the service
// (the worker then ends, and the service goes with it there).
#pragma once

#include <framework/idisposable.h>
#include <pyx/base.h>
#include <pyx/vector.h>
#include <vmstate/vm_state_types.h>

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <string>

namespace services {

// The file (anti-malware) protection of one machine as one record reported it.
struct VmFileProtectionState
{
    bool isTrusted = false;
    ProtectionState::Type protectionState = ProtectionState::NotProtected;
    PowerState::Type powerState = PowerState::Undefined;
    ProtectionProfileType::Type protectionProfileType = ProtectionProfileType::Unassigned;
    std::u16string protectionProfileName;
    VmType::Type vmType = VmType::Undefined;
    PlatformType::Type platformType = PlatformType::Undefined;
    // Times are seconds since 1970-01-01 UTC, 0 when the record has none.
    int64_t lastUpdateTime = 0;
    // 0 and -1 both mean that there is no such time.
    int64_t rtpStatusTime = 0;
    int64_t basesDate = 0;
    int64_t lastScanTime = 0;
    NsxProtectableStatus::Type nsxProtectableStatus = NsxProtectableStatus::Undefined;
    AvailabilityStatus::Type availabilityStatus = AvailabilityStatus::Unknown;
    // The modification time of the record the block came from.
    int64_t modificationTime = 0;
};

// The network protection of one machine as one record reported it.
struct VmNetworkProtectionState
{
    bool isTrusted = false;
    NsxProtectableStatus::Type nsxProtectableStatus = NsxProtectableStatus::Undefined;
    NetworkAvailabilityStatus::Type availabilityStatus = NetworkAvailabilityStatus::Unknown;
    NetworkProtectionStatus::Type protectionStatus = NetworkProtectionStatus::Undefined;
    NetworkProtectionMode::Type protectionMode = NetworkProtectionMode::Unknown;
    int64_t modificationTime = 0;
};

// One virtual machine of the list, merged from the records of every security
// VM that reports it.
struct VmStateListItem
{
    std::u16string vmId; // items are merged by it
    std::u16string vmName;
    std::u16string vmPath;
    std::u16string tenantId;
    std::u16string tenantName;
    bool isManaged = false;
    int64_t modificationTime = 0;
    VmFileProtectionState fileProtection;
    VmNetworkProtectionState networkProtection;
};

// Ascending by machine id, as the server sorts its records.
using VmStateList = pyx::types::vector_t<VmStateListItem>;

class IVmStateListService : public framework::IDisposable
{
public:
    enum StateType : int32_t
    {
        Undefined = 0,
        Requesting = 1,         // a request started and its first pass runs
        RequestIsFailed = 2,    // the last pass failed or was stopped
        RequestIsCompleted = 3, // the last pass succeeded
    };
    using StateChangedSignal = boost::signals2::signal<void(StateType)>;

    // A copy of the list of the last successful pass, replacing `list`'s
    // content: 0. Unless the state is RequestIsCompleted, 0x8000006A and
    // `list` stays as it was.
    virtual pyx::result_t GetVmStateList(VmStateList& list) = 0;
    // A new request: Stop, then a new worker whose first pass runs at once.
    // 0 when the worker started; otherwise the start's error, after the
    // state became RequestIsFailed and was signalled.
    virtual pyx::result_t RequestVmStateListAsynk() = 0;
    // Ends the worker: a pass in progress ends as stopped (RequestIsFailed,
    // signalled); a worker waiting for its next pass ends without a signal.
    // Returns once the worker has ended; called on the worker (from a
    // listener), it only asks the worker to end.
    virtual void Stop() = 0;
    virtual StateType GetState() = 0;
    // Fires on the worker at the end of every pass, with the state just set.
    virtual StateChangedSignal& GetStateChangedSignal() = 0;
};

} // namespace services
