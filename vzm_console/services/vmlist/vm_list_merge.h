// The merge of one pass: the records that several security VMs report for
// one machine become one item, by fixed preference rules for each
// protection block. Pure functions, any thread.
#pragma once

#include <services/vmlist/ivmstatelistservice.h>

#include <cstdint>

namespace pyx {
class ITracer;
}

namespace services {
namespace vmlist {

// True when the candidate block `c` is to replace the current block `k`:
// a trusted record wins over an untrusted one (between two trusted ones the
// newer); then, between untrusted ones, a protected machine, a real-time
// protection status time (the later of two), a known NSX status, and last
// the newer record.
bool IsBetterFileProtection(const VmFileProtectionState& c, const VmFileProtectionState& k);
// The same for network protection: trust, then the Protected status, then a
// known NSX status, then the newer record.
bool IsBetterNetworkProtection(const VmNetworkProtectionState& c,
                               const VmNetworkProtectionState& k);

// Merges `raw` (converted records in server order: ascending by machine id,
// so that a machine's records stand together) into `merged`, whose content
// it replaces. A machine's first record enters whole; from each later one
// the item takes the identity and management fields when it is newer, and,
// unless the record is more than `outdatedPeriod` seconds older than `now`
// (traced at level 300 through `tracer`, which may be null), the better
// protection blocks and a later scan time.
void MergeVmStateList(const VmStateList& raw, int64_t now, int32_t outdatedPeriod,
                      pyx::ITracer* tracer, VmStateList& merged);

} // namespace vmlist
} // namespace services
