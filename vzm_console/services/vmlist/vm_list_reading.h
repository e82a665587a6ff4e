// The reading of one pass: every record of one cluster from the management
// server's VM view, through the console's server-view object, in chunks of
// at most 500 records, each converted into an item. Runs on the service's
// worker; console errors pass to the caller, which ends the pass on them.
#pragma once

#include <services/vmlist/ivmstatelistservice.h>

#include <console/srv_views.h>

#include <cstdint>
#include <functional>
#include <string>

namespace pyx {
class ITracer;
}

namespace services {
namespace vmlist {

// The largest chunk asked for, and the lifetime of a reading (seconds).
constexpr int32_t kChunkSize = 500;
constexpr int32_t kReadingLifetime = 3600;

// What one reading takes from its service. The view object and the tracer
// (which may be null) are borrowed for the reading; `isStopped` is asked
// after every record and every chunk; `convert` turns one record into an
// item and answers false for a record that cannot be shown (it traces why).
struct ReadingContext
{
    VDSRV::ServerViewProxy* views = nullptr;
    std::u16string clusterId;
    pyx::ITracer* tracer = nullptr;
    std::function<bool()> isStopped;
    std::function<bool(VDPAR::Params* record, VmStateListItem& item)> convert;
};

// Traces `text` and `params` rendered as a tree at `level`; the tree is
// rendered only when the tracer takes the record (a chunk of 500 records
// rendered for nothing would cost most of a pass).
void TraceParams(pyx::ITracer* tracer, uint32_t level, const char* text, VDPAR::Params* params);

// The filter of the cluster's records: (&(cluster_id="<id>")). An id that
// could change what the filter selects (holding ", (, ), \, * or a control
// character) is refused: traced at level 300 and thrown as
// pyx::ResultCodeException 0x80000046.
std::u16string VmStateListFilter(const std::u16string& clusterId, pyx::ITracer* tracer);

// The sort array: "vm_id", "cluster_id", "vm_modification", each ascending.
VDSTD::CAutoPtr<VDPAR::Value> CreateSortFields();

// Opens the reading of the cluster's records; no accessor raises the
// console error "VDSTD" 1196 after a trace.
VDSTD::CAutoPtr<VDSRV::ChunkAccessor> OpenVmStateListAccessor(const ReadingContext& context);

// Reads every chunk of `accessor` and replaces `raw`'s content with the
// converted records in server order. A stop raises the console error
// "VDSTD" 1199 after the record being added or after the chunk (or in place
// of a chunk that was not read). A chunk that cannot be read or holds no
// record while records remain, and a negative record count, end the
// reading as failed (pyx::ResultCodeException 0x8000004B): a list with
// machines missing is never handed on as whole.
void GetNetworkVmListAsynk(const ReadingContext& context, VDSRV::ChunkAccessor* accessor,
                           VmStateList& raw);

// Opens, reads and releases one reading.
void GetFullVmListAsynk(const ReadingContext& context, VmStateList& raw);

} // namespace vmlist
} // namespace services
