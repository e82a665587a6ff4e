/*
 * Folds a sorted list of per-reporter records into one item per machine in a single pass.
 * MergeVmStateList keeps a pointer to the item being built and asks the two IsBetter functions
 * whether the next record's block should replace the one held. File and network protection are
 * judged apart, so the blocks of a merged item can come from different records.
 */
#include <services/vmlist/vm_list_merge.h>

#include <pyx/trace.h>

namespace services {
namespace vmlist {

namespace {

// 0 and -1 both stand for "no time".
bool HasRtpStatusTime(const VmFileProtectionState& block)
{
    return block.rtpStatusTime != 0 && block.rtpStatusTime != -1;
}

// Known statuses are not ranked against each other: two different ones tie, and the next rule
// decides.
bool HasNsxStatus(NsxProtectableStatus::Type status)
{
    return status != NsxProtectableStatus::Undefined;
}

// The first of a row of rules that separates the two: 1 when it prefers
// the candidate, -1 when it prefers the current one, 0 when it does not tell
// them apart.
int Prefer(bool candidate, bool current)
{
    return candidate == current ? 0 : (candidate ? 1 : -1);
}

} // namespace

// Each rule returns only when it separates the two blocks; a 0 from Prefer falls through to the
// next. The comparisons are strict, so on a full tie the current block stays and the earlier
// record wins.
bool IsBetterFileProtection(const VmFileProtectionState& c, const VmFileProtectionState& k)
{
    if (const int trust = Prefer(c.isTrusted, k.isTrusted))
        return trust > 0;
    // Prefer gave 0 above, so both are trusted here and age alone decides; the protection state is
    // not looked at.
    if (c.isTrusted)
        return c.modificationTime > k.modificationTime;
    if (const int state = Prefer(c.protectionState == ProtectionState::Protected,
                                 k.protectionState == ProtectionState::Protected))
        return state > 0;
    if (const int rtp = Prefer(HasRtpStatusTime(c), HasRtpStatusTime(k)))
        return rtp > 0;
    // Both have a time here, and it is final: 50 against 80 gives false even if the candidate
    // record is newer, and equal times keep the current block.
    if (HasRtpStatusTime(c))
        return c.rtpStatusTime > k.rtpStatusTime;
    if (const int nsx =
            Prefer(HasNsxStatus(c.nsxProtectableStatus), HasNsxStatus(k.nsxProtectableStatus)))
        return nsx > 0;
    return c.modificationTime > k.modificationTime;
}

bool IsBetterNetworkProtection(const VmNetworkProtectionState& c, const VmNetworkProtectionState& k)
{
    if (const int trust = Prefer(c.isTrusted, k.isTrusted))
        return trust > 0;
    if (c.isTrusted)
        return c.modificationTime > k.modificationTime;
    if (const int status = Prefer(c.protectionStatus == NetworkProtectionStatus::Protected,
                                  k.protectionStatus == NetworkProtectionStatus::Protected))
        return status > 0;
    if (const int nsx =
            Prefer(HasNsxStatus(c.nsxProtectableStatus), HasNsxStatus(k.nsxProtectableStatus)))
        return nsx > 0;
    return c.modificationTime > k.modificationTime;
}

void MergeVmStateList(const VmStateList& raw, int64_t now, int32_t outdatedPeriod,
                      pyx::ITracer* tracer, VmStateList& merged)
{
    VmStateList items;
    items.reserve(raw.size());
    VmStateListItem* m = nullptr;
    for (const VmStateListItem& r : raw) {
        // The server's sort by machine id puts a machine's records together.
        if (!m || r.vmId != m->vmId) {
            items.push_back(r);
            // Taken anew after each push_back, so the pointer refers to the item just added.
            m = &items[items.size() - 1];
        }
        // Done before the age check, so a newer record updates the name, path and management flag
        // even when its protection blocks are too old to use.
        if (r.modificationTime > m->modificationTime) {
            m->vmId = r.vmId;
            m->vmName = r.vmName;
            m->vmPath = r.vmPath;
            m->isManaged = r.isManaged;
            m->modificationTime = r.modificationTime;
        }
        // With now 1000 and a period of 300, a record of 700 still counts (300 > 300 is false) and
        // one of 699 is skipped. A machine whose first record is outdated keeps its item, which
        // was added above.
        if (now - r.modificationTime > static_cast<int64_t>(outdatedPeriod)) {
            pyx::detail::TraceLine(tracer, pyx::trace_level::Error, "UI\t",
                                   "ProcessVmStateList: data is outdated for: ", r.vmPath);
            continue;
        }
        // For a machine's first record both sides hold equal values and the answer is false, so
        // nothing is copied.
        if (IsBetterFileProtection(r.fileProtection, m->fileProtection))
            m->fileProtection = r.fileProtection;
        if (IsBetterNetworkProtection(r.networkProtection, m->networkProtection))
            m->networkProtection = r.networkProtection;
        if (r.fileProtection.lastScanTime > m->fileProtection.lastScanTime)
            m->fileProtection.lastScanTime = r.fileProtection.lastScanTime;
    }
    // The result is built aside and swapped in last, so an exception on the way leaves the
    // caller's list as it was.
    merged.swap(items);
}

} // namespace vmlist
} // namespace services
