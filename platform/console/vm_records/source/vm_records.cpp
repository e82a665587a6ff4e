/*
 * Draws random VM records from a seed and works out, from the same draws, the list a reader should
 * make of them. The generator first gives each security VM a trust status, then handles one
 * machine at a time: it draws the records, sorts them in server order, and turns each draw into a
 * console record and, if it converts, an expected item. The items of a machine are merged by the
 * reading's rules; at the end the list is sorted and the records are shuffled. One random engine
 * feeds every step, so adding, removing or moving a draw changes everything generated after it.
 */
#include <console/vm_records.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <tuple>

namespace console_vm_records {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr int64_t kDay = 86400;
// 172800 seconds. The comparisons treat a record of exactly this age as still fresh.
constexpr int64_t kOutdatedAfter = 2 * kDay;

// Widens byte by byte, which is right for ASCII only: a multi-byte character would become several
// wrong units.
std::u16string Text(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Values that many records hold are made once and shared (console values
// are counted and none of these is changed afterwards).
class SharedValues
{
public:
    // The returned pointer is borrowed from the cache. A container that it is added to takes its
    // own reference, so records outlive the cache.
    Value* Int(int32_t value)
    {
        // The lookup creates an empty holder the first time a key is asked for, and the test below
        // fills it. References into a std::map stay valid while other keys are added.
        CAutoPtr<Value>& held = m_ints[value];
        if (!held)
            held.Attach(VDPAR::CreateValue(value));
        return held.get();
    }
    Value* Bool(bool value)
    {
        CAutoPtr<Value>& held = m_bools[value ? 1 : 0];
        if (!held)
            held.Attach(VDPAR::CreateValue(value));
        return held.get();
    }
    Value* String(const std::u16string& text)
    {
        CAutoPtr<Value>& held = m_strings[text];
        if (!held)
            held.Attach(VDPAR::CreateValue(text.c_str()));
        return held.get();
    }

private:
    std::map<int32_t, CAutoPtr<Value>> m_ints;
    CAutoPtr<Value> m_bools[2];
    std::map<std::u16string, CAutoPtr<Value>> m_strings;
};

CAutoPtr<Value> Time(int64_t seconds)
{
    // Makes a new value on each call, as times seldom repeat. The seconds are narrowed to 32 bits,
    // so they must lie before 2038-01-19; the markers 0 and -1 pass through unchanged.
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    return CAutoPtr<Value>(factory->CreateDateTime(static_cast<int32_t>(seconds)));
}

void Put(Params& params, const char16_t* name, Value* value)
{
    // AddValue raises when the name exists, so a key may be put once per container.
    params.AddValue(name, value);
}

// Lets a temporary holder, such as the result of Time, be passed directly: it lives until the call
// ends, and by then the container has its own reference.
void Put(Params& params, const char16_t* name, const CAutoPtr<Value>& value)
{
    params.AddValue(name, value.get());
}

// The keys whose codes go through the server's tables, record keys first.
enum CodedKey
{
    kState,
    kPower,
    kPlatform,
    kType,
    // Splits the keys in two: drawing below this bound (4) gives a key of the record itself,
    // drawing below kCodedKeys (11) also reaches the extra data. A new key must go on the right
    // side of it.
    kFirstExtraKey,
    kTrust = kFirstExtraKey,
    kNsx,
    kNetworkNsx,
    kFpAvailability,
    kNpAvailability,
    kNpStatus,
    kNpMode,
    kCodedKeys,
};

// Values of another type than the key's.
enum WrongType
{
    // Lies outside the drawn range, which runs from 0 to kWrongTypes - 1.
    kNoWrongType = -1,
    kModificationAsText,
    kStateAsText,
    kManagedAsInt,
    kTrustAsText,
    kLastScanAsInt,
    kProfileNameAsInt,
    kWrongTypes,
};

// One record as drawn.
struct Drawn
{
    uint32_t svm = 0;
    int32_t trust = 0;
    int32_t state = 0;
    int32_t power = 0;
    int32_t platform = 0;
    int32_t type = 2;
    int32_t profileStatus = 0;
    std::u16string profileName;
    int64_t modification = 0;
    int64_t lastUpdate = 0;
    // 0 and -1 both stand for no real-time protection time; KeyOf and Record treat them alike in
    // their tests.
    int64_t rtp = 0;
    int64_t bases = 0;
    int64_t lastScan = 0;
    int32_t nsx = 0;
    int32_t networkNsx = 0;
    int32_t fpAvailability = 0;
    int32_t npAvailability = 0;
    int32_t npStatus = 0;
    int32_t npMode = 0;
    bool managed = false;
    bool extra = true;
    std::u16string path;
    int unknownKey = -1; // a CodedKey whose code is outside its table
    int wrongType = kNoWrongType;
};

// The order of the tests is the rule: status 3 or 4 wins over a name, and a name wins over status
// 1 or 2. Status 1 with "Profile 7" gives 2, status 1 without a name gives 1, and status 0 without
// a name gives 0.
int32_t ProfileType(int32_t status, const std::u16string& name)
{
    if (status == 3)
        return 3;
    if (status == 4)
        return 4;
    if (!name.empty())
        return 2;
    return status == 1 || status == 2 ? 1 : 0;
}

// What a reader makes of a convertible record.
ExpectedVm Expect(const Drawn& d, const std::u16string& vmId, const std::u16string& vmName,
                  const std::u16string& tenantId, const std::u16string& tenantName)
{
    ExpectedVm e;
    e.vmId = vmId;
    e.tenantId = tenantId;
    // The default 0 puts the record at the start of 1970, so it sorts first, counts as outdated
    // and loses to any dated record as the newest.
    e.modificationTime = d.wrongType == kModificationAsText ? 0 : d.modification;
    ExpectedFile& f = e.file;
    ExpectedNetwork& n = e.network;
    f.modificationTime = n.modificationTime = e.modificationTime;
    f.protectionState = d.wrongType == kStateAsText ? 0 : d.state;
    f.powerState = d.power;
    f.platformType = d.platform;
    f.vmType = d.type;
    // Set before the profile type is worked out, because a mistyped name reads as empty and must
    // then not count as a name.
    f.protectionProfileName = d.wrongType == kProfileNameAsInt ? u"" : d.profileName;
    f.lastUpdateTime = d.lastUpdate;
    f.rtpStatusTime = d.rtp;
    f.basesDate = d.bases;
    f.lastScanTime = d.wrongType == kLastScanAsInt ? 0 : d.lastScan;
    int32_t trust = 0;
    int32_t profileStatus = 0;
    // Without extra data these fields keep their defaults, and the zero trust and profile status
    // feed the rules below. The tenant id is set above because the record itself carries it.
    if (d.extra) {
        e.vmName = vmName;
        e.vmPath = d.path;
        e.tenantName = tenantName;
        e.isManaged = d.wrongType == kManagedAsInt ? false : d.managed;
        trust = d.wrongType == kTrustAsText ? 0 : d.trust;
        profileStatus = d.profileStatus;
        f.nsxProtectableStatus = d.nsx;
        f.availabilityStatus = d.fpAvailability;
        n.nsxProtectableStatus = d.networkNsx;
        n.availabilityStatus = d.npAvailability;
        n.protectionStatus = d.npStatus;
        n.protectionMode = d.npMode;
    }
    // Status 2 trusts the file block alone, 3 the network block alone, and 4 both, so one record
    // can be trusted for one block and not for the other.
    f.isTrusted = trust == 2 || trust == 4;
    n.isTrusted = trust == 3 || trust == 4;
    f.protectionProfileType = ProfileType(profileStatus, f.protectionProfileName);
    // A protected machine runs with a profile (the root one when none is
    // named); an unprotected one shows its profile only while it runs and
    // the profile is the reason.
    if (f.protectionState == 1) {
        // Overrides the drawn power state: a protected machine drawn with power state 2 is
        // expected with 1.
        f.powerState = 1;
        if (f.protectionProfileType == 0)
            f.protectionProfileType = 1;
    } else if (f.powerState != 1 ||
               (f.protectionProfileType != 3 && f.protectionProfileType != 4)) {
        // Type and name go together. With power state 1, type 3 keeps both, while type 2 with
        // "Profile 7" becomes 0 with an empty name.
        f.protectionProfileType = 0;
        f.protectionProfileName.clear();
    }
    return e;
}

using FileKey = std::tuple<int, int, int, int64_t, int, int64_t>;
using NetworkKey = std::tuple<int, int, int, int64_t>;

// The preference of the reading as an order: trusted first (then newer);
// among the others protected, a real-time protection time (then the later
// one), a known NSX status, newer.
FileKey KeyOf(const ExpectedFile& f)
{
    // Tuples compare from left to right, so the leading 1 beats every untrusted record. The middle
    // parts are zero so that between two trusted records the modification time alone decides.
    if (f.isTrusted)
        return FileKey(1, 0, 0, 0, 0, f.modificationTime);
    // The flag stands before the time, and a missing time counts as 0, so the marker -1 cannot
    // rank below 0 and add an order of its own.
    const bool rtp = f.rtpStatusTime != 0 && f.rtpStatusTime != -1;
    return FileKey(0, f.protectionState == 1, rtp, rtp ? f.rtpStatusTime : 0,
                   f.nsxProtectableStatus != 0, f.modificationTime);
}

NetworkKey KeyOf(const ExpectedNetwork& n)
{
    if (n.isTrusted)
        return NetworkKey(1, 0, 0, n.modificationTime);
    // The protected status is 2 here, where the file block uses 1. There is no real-time
    // protection part, so after the NSX status the newer record wins.
    return NetworkKey(0, n.protectionStatus == 2, n.nsxProtectableStatus != 0, n.modificationTime);
}

// The item of one machine from its convertible records in server order.
ExpectedVm Merge(const std::vector<ExpectedVm>& records, int64_t now)
{
    // Needs at least one record, which the caller checks. Starting from a copy of the first keeps
    // its machine id, tenant id and tenant name, which nothing below overwrites.
    ExpectedVm item = records[0];
    // The first record takes part whatever its age, so there is a candidate for each block even
    // when the whole machine is outdated.
    std::vector<size_t> eligible{0};
    size_t newest = 0;
    for (size_t j = 1; j < records.size(); ++j) {
        // Looks at all records, not just the eligible ones: the newest gives name and path even if
        // it is older than 48 hours.
        if (records[j].modificationTime > records[newest].modificationTime)
            newest = j;
        if (now - records[j].modificationTime <= kOutdatedAfter)
            eligible.push_back(j);
    }
    item.vmName = records[newest].vmName;
    item.vmPath = records[newest].vmPath;
    item.isManaged = records[newest].isManaged;
    item.modificationTime = records[newest].modificationTime;
    size_t file = eligible[0];
    size_t network = eligible[0];
    for (const size_t j : eligible) {
        // The strict comparison keeps the earlier record on equal keys.
        if (KeyOf(records[j].file) > KeyOf(records[file].file))
            file = j;
        if (KeyOf(records[j].network) > KeyOf(records[network].network))
            network = j;
    }
    // The two blocks are chosen apart and may come from different records. The file block is
    // copied whole before its scan time is raised: if record 1 of 0, 1 and 2 is best, a later scan
    // in record 2 is taken over and one in record 0 is not.
    item.file = records[file].file;
    item.network = records[network].network;
    // A later scan time than the best record's own comes only from the
    // records after it.
    for (const size_t j : eligible)
        if (j > file && records[j].file.lastScanTime > item.file.lastScanTime)
            item.file.lastScanTime = records[j].file.lastScanTime;
    return item;
}

class Generator
{
public:
    explicit Generator(const RecordShape& shape) : m_shape(shape), m_random(shape.seed)
    {
        // With a now of 0 the times follow the clock, so repeating a run exactly needs a fixed now
        // as well as the same seed.
        m_now = shape.now ? shape.now
                          : std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Raised to at least maxRecords, so that a machine's records can come from different
        // security VMs, and to at least 1, so that the modulo in Machine never divides by zero.
        const uint32_t svms = std::max(shape.svms, std::max(shape.maxRecords, 1u));
        // One spare entry at the front lets the VM numbers, which start at 1, index the vector
        // directly.
        m_trust.resize(svms + 1);
        for (uint32_t s = 1; s <= svms; ++s) {
            const uint32_t roll = PerMille();
            // One roll against rising limits gives 20% status 0, 30% status 1, 15% each for 2 and
            // 3, and 20% status 4. It is drawn per security VM, so all records of one VM agree.
            m_trust[s] = roll < 200 ? 0 : roll < 500 ? 1 : roll < 650 ? 2 : roll < 800 ? 3 : 4;
        }
    }

    GeneratedRecords Run()
    {
        GeneratedRecords out;
        out.now = m_now;
        // The cast comes before the multiplication so that the product is not formed in 32 bits.
        out.records.reserve(static_cast<size_t>(m_shape.vms) * m_shape.maxRecords + 16);
        std::vector<std::pair<std::u16string, ExpectedVm>> expected;
        for (uint32_t vm = 1; vm <= m_shape.vms; ++vm)
            Machine(vm, out, expected);
        // The order is that of text, not of numbers: "vm-10" comes before "vm-2".
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        out.expected.reserve(expected.size());
        for (auto& entry : expected)
            out.expected.push_back(std::move(entry.second));
        // Shuffled last, when the expected list is finished and no longer depends on the order of
        // the records.
        std::shuffle(out.records.begin(), out.records.end(), m_random);
        return out;
    }

private:
    uint32_t PerMille() { return static_cast<uint32_t>(m_random() % 1000); }
    // The result is below n. For 0 it returns 0 without taking a number from the engine.
    uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(m_random() % n) : 0; }

    void Machine(uint32_t vm, GeneratedRecords& out,
                 std::vector<std::pair<std::u16string, ExpectedVm>>& expected)
    {
        const std::u16string vmId = Text("vm-" + std::to_string(vm));
        const std::u16string vmName = Text("vm " + std::to_string(vm));
        std::u16string tenantId;
        std::u16string tenantName;
        // Three machines in ten get one of five tenants; the rest have an empty id and name. Drawn
        // once per machine, so its records agree.
        if (PerMille() < 300) {
            const uint32_t tenant = 1 + Below(5);
            tenantId = Text("tenant-" + std::to_string(tenant));
            tenantName = Text("Tenant " + std::to_string(tenant));
        }
        // A minimum above the maximum is cut down to it, leaving a span of 0. With the defaults 1
        // and 3 the span is 2, and the count is 1 plus 0 to 2.
        const uint32_t span = m_shape.maxRecords - std::min(m_shape.minRecords, m_shape.maxRecords);
        const uint32_t count =
            std::max(1u, std::min(m_shape.minRecords, m_shape.maxRecords)) + Below(span + 1);
        const uint32_t svms = static_cast<uint32_t>(m_trust.size() - 1);
        const uint32_t firstSvm = Below(svms);

        std::vector<Drawn> drawn;
        bool textModification = false;
        for (uint32_t j = 0; j < count; ++j) {
            // Takes neighbouring VMs and wraps at the end: with 2500 VMs and firstSvm 2499, the
            // first record comes from VM 2500 and the second from VM 1.
            Drawn d = Draw(1 + (firstSvm + j) % svms, vm, j, drawn);
            if (d.wrongType == kModificationAsText) {
                // One per machine, so that the server's order stays one.
                if (textModification)
                    d.wrongType = kNoWrongType;
                textModification = true;
            }
            drawn.push_back(d);
        }

        // Server order within the machine: a text modification first, then
        // by time.
        std::vector<const Drawn*> order;
        // The pointers refer into the vector of draws, which must not grow from here on.
        for (const Drawn& d : drawn)
            order.push_back(&d);
        // False sorts before true, so the text modification leads. Merge relies on this order,
        // since it takes the tenant from the first item.
        std::sort(order.begin(), order.end(), [](const Drawn* a, const Drawn* b) {
            return std::make_pair(a->wrongType != kModificationAsText, a->modification) <
                   std::make_pair(b->wrongType != kModificationAsText, b->modification);
        });
        std::vector<ExpectedVm> convertible;
        for (const Drawn* d : order) {
            out.records.push_back(Record(*d, vmId, vmName, tenantId, tenantName, true));
            // The record is already in the output, so a reader meets it, but it adds nothing to
            // the expected item.
            if (d->unknownKey >= 0) {
                ++out.unconvertible;
                continue;
            }
            ExpectedVm converted = Expect(*d, vmId, vmName, tenantId, tenantName);
            // A text modification reads as 0 and is therefore counted here too.
            if (m_now - converted.modificationTime > kOutdatedAfter)
                ++out.outdated;
            convertible.push_back(std::move(converted));
        }
        // A machine left with no convertible record does not appear in the expected list at all.
        if (!convertible.empty())
            expected.emplace_back(vmId, Merge(convertible, m_now));

        if (!m_shape.anomalies)
            return;
        // Records that no reader of this cluster lists.
        if (PerMille() < 20) {
            Drawn other = Draw(1 + firstSvm, vm, count, drawn);
            // Clears any unknown code, so that the foreign cluster is the reason for leaving the
            // record out.
            other.unknownKey = -1;
            out.records.push_back(
                Record(other, vmId, vmName, tenantId, tenantName, true, u"domain-c2"));
            ++out.otherCluster;
        }
        if (PerMille() < 3) {
            // Written without "vm_id" and never passed to Expect, so it changes the counter but
            // not the machine's item.
            Drawn lost = Draw(1 + firstSvm, vm, count, drawn);
            out.records.push_back(Record(lost, vmId, vmName, tenantId, tenantName, false));
            ++out.unconvertible;
        }
    }

    // A record of machine `vm` from security VM `svm`, the `index`th of the
    // machine; its times differ from those of `others`.
    Drawn Draw(uint32_t svm, uint32_t vm, uint32_t index, const std::vector<Drawn>& others)
    {
        Drawn d;
        d.svm = svm;
        d.trust = m_trust[svm];
        const bool anomalies = m_shape.anomalies;
        // With anomalies off the roll is not made, so the same seed gives quite different records
        // with and without them.
        const bool old = anomalies && PerMille() < 50;
        // Old means 3 to 5 days before now, otherwise between a minute and a day. Nothing falls
        // near the 48-hour limit, so time passing between generating and reading does not change
        // the outcome.
        d.modification = m_now - (old ? 3 * kDay + Below(2 * kDay) : 60 + Below(kDay - 60));
        // Scans again after each change, since the new time may hit one already passed. With
        // others at 101 and 100, a draw of 100 becomes 101 in the first pass and 102 in the
        // second.
        for (bool taken = true; taken;) {
            taken = false;
            for (const Drawn& other : others)
                if (other.modification == d.modification) {
                    ++d.modification;
                    taken = true;
                }
        }
        d.state = PerMille() < 400 ? 1 : 0;
        const uint32_t power = PerMille();
        d.power = power < 50 ? 0 : power < 850 ? 1 : 2;
        d.platform = static_cast<int32_t>(Below(3));
        const uint32_t type = PerMille();
        d.type = type < 20 ? 0 : type < 60 ? 1 : type < 80 ? 3 : 2;
        d.profileStatus = static_cast<int32_t>(Below(5));
        if (PerMille() < 500)
            d.profileName = Text("Profile " + std::to_string(1 + Below(20)));
        d.lastUpdate = d.modification - Below(600);
        // 30% get 0 and 10% get -1. The rest lie a fixed 5 seconds before the modification time,
        // which is already unique within the machine.
        const uint32_t rtp = PerMille();
        // The machine's records never share a real-time protection time.
        d.rtp = rtp < 300 ? 0 : rtp < 400 ? -1 : d.modification - 5;
        d.bases = d.modification - Below(7 * kDay);
        // Reaches back up to three days from the modification, so a newer record may hold an
        // earlier scan than an older one. A fifth have no scan time.
        d.lastScan = PerMille() < 200 ? 0 : d.modification - Below(3 * kDay);
        d.nsx = static_cast<int32_t>(Below(4));
        d.networkNsx = static_cast<int32_t>(Below(4));
        d.fpAvailability = static_cast<int32_t>(Below(4));
        d.npAvailability = static_cast<int32_t>(Below(4));
        d.npStatus = static_cast<int32_t>(Below(3));
        d.npMode = static_cast<int32_t>(Below(3));
        d.managed = PerMille() < 50;
        // The datastore number follows the record's index, so the path in an item shows which
        // record it was taken from.
        d.path = Text("[datastore" + std::to_string(1 + index) + "] vm-" + std::to_string(vm) +
                      "/vm-" + std::to_string(vm) + ".vmx");
        if (anomalies) {
            d.extra = PerMille() >= 20;
            if (PerMille() < 5) {
                // A record without extra data can carry an unknown code only in its own four keys.
                const uint32_t keys = d.extra ? kCodedKeys : kFirstExtraKey;
                d.unknownKey = static_cast<int>(Below(keys));
            }
            if (PerMille() < 10) {
                d.wrongType = static_cast<int>(Below(kWrongTypes));
                // These two values live in the extra data. Without it there is nothing to mistype,
                // so the mark is taken back.
                if (!d.extra && (d.wrongType == kManagedAsInt || d.wrongType == kTrustAsText))
                    d.wrongType = kNoWrongType;
            }
        }
        return d;
    }

    CAutoPtr<Params> Record(const Drawn& d, const std::u16string& vmId,
                            const std::u16string& vmName, const std::u16string& tenantId,
                            const std::u16string& tenantName, bool withId,
                            const std::u16string& cluster = std::u16string())
    {
        // A code outside every table of the view.
        auto code = [&](CodedKey key, int32_t value) {
            // The 7 lies above every value drawn for these keys, the highest being 4. An
            // unknownKey of -1 matches no key and leaves the drawn values alone.
            return m_values.Int(d.unknownKey == key ? 7 : value);
        };
        CAutoPtr<Params> record(VDPAR_CreateParams());
        Params& r = *record;
        Put(r, u"cluster_id", m_values.String(cluster.empty() ? m_shape.clusterId : cluster));
        if (withId)
            Put(r, u"vm_id", m_values.String(vmId));
        Put(r, u"vm_name", m_values.String(vmName));
        Put(r, u"vm_state",
            d.wrongType == kStateAsText ? m_values.String(u"1") : code(kState, d.state));
        Put(r, u"vm_powerstate", code(kPower, d.power));
        if (d.wrongType == kModificationAsText)
            Put(r, u"vm_modification", m_values.String(u"yesterday"));
        else
            Put(r, u"vm_modification", Time(d.modification));
        Put(r, u"vm_platformtype", code(kPlatform, d.platform));
        Put(r, u"vm_protprofilename",
            d.wrongType == kProfileNameAsInt ? m_values.Int(1) : m_values.String(d.profileName));
        Put(r, u"vm_type", code(kType, d.type));
        // The status is 1 for a real time only; for 0 and -1 it is 0, while the time itself is
        // written as drawn.
        Put(r, u"vm_rtpstatus", m_values.Int(d.rtp > 0 ? 1 : 0));
        Put(r, u"vm_rtperror", m_values.Int(0));
        Put(r, u"vm_rtpstatustime", Time(d.rtp));
        Put(r, u"vm_lastupdatetime", Time(d.lastUpdate));
        Put(r, u"vm_basesdate", Time(d.bases));
        // Both branches must be plain pointers. The temporary from Time lives to the end of the
        // statement, long enough for the record to take its reference.
        Put(r, u"vm_lastscan",
            d.wrongType == kLastScanAsInt ? m_values.Int(1) : Time(d.lastScan).get());
        // Not asked for by a reader of the list.
        Put(r, u"vm_ipaddress", m_values.String(u"10.0.0.1"));
        if (d.extra) {
            CAutoPtr<Params> extra(VDPAR_CreateParams());
            Params& x = *extra;
            Put(x, u"VMPath", m_values.String(d.path));
            Put(x, u"VMName", m_values.String(vmName));
            Put(x, u"TenantName", m_values.String(tenantName));
            Put(x, u"IsManaged",
                d.wrongType == kManagedAsInt ? m_values.Int(1) : m_values.Bool(d.managed));
            Put(x, u"TrustStatus",
                d.wrongType == kTrustAsText ? m_values.String(u"4") : code(kTrust, d.trust));
            Put(x, u"NSXPolicyStatus", code(kNsx, d.nsx));
            Put(x, u"NetworkNSXPolicyStatus", code(kNetworkNsx, d.networkNsx));
            // Written without the code helper because it is not among the coded keys, so no
            // unknown code is ever put here.
            Put(x, u"ProtectionProfileStatus", m_values.Int(d.profileStatus));
            Put(x, u"FPAvailabilityStatus", code(kFpAvailability, d.fpAvailability));
            Put(x, u"NPAvailabilityStatus", code(kNpAvailability, d.npAvailability));
            Put(x, u"NetworkProtectionStatus", code(kNpStatus, d.npStatus));
            Put(x, u"NetworkProtectionMode", code(kNpMode, d.npMode));
            // The local holder of the extra data ends with this block; the record reaches the
            // container through this value.
            CAutoPtr<Value> wrapped(VDPAR::CreateValue(extra.get()));
            Put(r, u"vm_extradata", wrapped);
        }
        // The tenant id stands in the record and the tenant name in the extra data. If the first
        // record lacks that data, the item has an id and an empty name.
        Put(r, u"vm_tenant_id", m_values.String(tenantId));
        return record;
    }

    // A copy, so the caller's shape need not outlive the call. It is declared before the other
    // members and therefore initialized first.
    const RecordShape m_shape;
    std::mt19937 m_random;
    int64_t m_now = 0;
    std::vector<int32_t> m_trust; // by security VM, from 1
    SharedValues m_values;
};

} // namespace

std::vector<Params*> GeneratedRecords::Pointers() const
{
    // Adds no references: the pointers are valid as long as this object keeps its records.
    std::vector<Params*> pointers;
    pointers.reserve(records.size());
    for (const CAutoPtr<Params>& record : records)
        pointers.push_back(record.get());
    return pointers;
}

GeneratedRecords Generate(const RecordShape& shape)
{
    return Generator(shape).Run();
}

CAutoPtr<Params> ClusterNodes(uint32_t svms)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(0));
    // The size is fixed before any element is stored, as an index past it raises.
    array->SetSize(svms);
    for (uint32_t s = 0; s < svms; ++s) {
        CAutoPtr<Params> node(VDPAR_CreateParams());
        // Numbers start at 1 while array indices start at 0, so element 0 is "SVM-1".
        CAutoPtr<Value> name(VDPAR::CreateValue(Text("SVM-" + std::to_string(s + 1)).c_str()));
        CAutoPtr<Value> host(
            VDPAR::CreateValue(Text("svm-" + std::to_string(s + 1) + ".example.local").c_str()));
        node->AddValue(u"VDHST_WKS_DN", name.get());
        node->AddValue(u"VDHST_WKS_HOSTNAME", host.get());
        CAutoPtr<Value> element(VDPAR::CreateValue(node.get()));
        array->SetAt(s, element.get());
    }
    CAutoPtr<Params> nodes(VDPAR_CreateParams());
    nodes->AddValue(u"VDCSP_ITERATOR_ARRAY", array.get());
    return nodes;
}

CAutoPtr<Params> RecordsTree(const std::vector<Params*>& records)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(0));
    // The count is narrowed to the 32 bits an array size has, so the list must not be longer than
    // that.
    array->SetSize(static_cast<uint32_t>(records.size()));
    for (uint32_t i = 0; i < records.size(); ++i) {
        // Wraps the caller's container without copying it, so a later change to a record also
        // shows in the tree. The order of the list is kept.
        CAutoPtr<Value> element(VDPAR::CreateValue(records[i]));
        array->SetAt(i, element.get());
    }
    CAutoPtr<Params> tree(VDPAR_CreateParams());
    tree->AddValue(u"VDCSP_ITERATOR_ARRAY", array.get());
    return tree;
}

} // namespace console_vm_records
