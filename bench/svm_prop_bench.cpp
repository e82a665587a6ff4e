// The SVM pages' lists against plain code measured in the same run:
// - "ratio_blocked_filter_mask" and "ratio_blocked_filter_text": a filter
//   change of the blocked-IP item model over 100,000 entries (an address
//   mask, the beginning of the address text; "mask_ms" and "text_ms" are
//   the times of one change) against a plain loop with the same byte
//   compare or prefix test that keeps the first 100 matches;
// - "ratio_blocked_sort": a sort by address of the 100,000 entries (with
//   the refilter that follows it) against std::sort with the same key;
// - "ratio_vm_merge": a new VM list of 5,000 machines, 1% of them changed,
//   merged into the VM list's rows against building a QStandardItemModel
//   of the same rows and fields.
// A ratio above 1 means the page is slower.
#include <qt/pagemodels/svm_prop/svm_prop_blocked_ip_list_tree_model.h>
#include <qt/viewmodels/svm_prop/vmlist/svm_prop_vm_list_view_model.h>
#include <services/svm_prop/isvmpropservice.h>
#include <testsupport/tree_models.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/treemodel/tree_model_base.h>

#include <QApplication>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using services::SvmPropBlockedIpListItem;
using services::SvmPropVmStateListItem;

// Every fourth entry is the 16-byte kind, so 75,000 rows have 4 address bytes and 25,000 have 16.
constexpr int kEntries = 100000;
// FilterChange also demands that the model shows exactly this many rows after a change. The value
// must therefore equal the model's own row limit, and each filter used must match at least this
// many entries.
constexpr int kShown = 100;
constexpr int kVms = 5000;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ends the whole process with code 1, so that no ratio is reported for two sides that did
// different work.
void Fail(const char* what)
{
    std::fprintf(stderr, "svm_prop_bench: %s\n", what);
    std::exit(1);
}

// QApplication keeps references to argc and argv, which is why they are static and not locals of
// the first call. The object is made once and never deleted. Each benchmark calls this before it
// builds a model.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "svm_prop_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 10.<a>.<b>.<c> for three quarters, fd00::<i> for the rest, in no order.
ui::BlockedIpRows Entries()
{
    ui::BlockedIpRows rows;
    // The fixed seed gives the same rows on each call, so the ratios of different runs rest on the
    // same data. The unsigned arithmetic wraps at 2^32 by definition.
    uint32_t seed = 12345;
    for (int i = 0; i < kEntries; ++i) {
        seed = seed * 1103515245u + 12345u;
        SvmPropBlockedIpListItem item;
        if (i % 4 != 3) {
            for (uint8_t byte :
                 {uint8_t(10), uint8_t(seed >> 24 & 3), uint8_t(seed >> 16), uint8_t(seed >> 8)})
                item.addr.push_back(byte);
        } else {
            item.addr.push_back(0xfd);
            // Bytes 1 to 11 are zero and bytes 12 to 15 take the seed from its lowest byte up: b =
            // 12 takes bits 0 to 7, b = 15 bits 24 to 31. The test on b also keeps the shift count
            // from going negative.
            for (int b = 1; b < 16; ++b)
                item.addr.push_back(b < 12 ? 0 : uint8_t(seed >> (8 * (b - 12))));
        }
        item.vlanTag = uint16_t(i % 5);
        item.blockBeg = 133000000000000000ull + seed;
        item.blockEnd = item.blockBeg + 864000000000ull;
        rows.push_back(item);
    }
    return rows;
}

// The plain filter: the first 100 matches of the same test, and the count.
template <class Match> int PlainFilter(const ui::BlockedIpRows& rows, Match match)
{
    std::vector<int> shown;
    shown.reserve(kShown);
    int count = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (match(rows[i])) {
            ++count;
            // Only the storing stops at 100 matches. The loop still tests every row, because the
            // full count is compared with the model's total.
            if (int(shown.size()) < kShown)
                shown.push_back(int(i));
        }
    benchmark::DoNotOptimize(shown.data());
    return count;
}

// The prefix must lie in 0 to 32, and addresses that are not 4 bytes long never match. Whole bytes
// are compared first, then the remaining high bits: a prefix of 20 gives 2 bytes and 4 bits, so
// high is 0xF0 and the third byte is compared by its upper half.
bool MaskMatch(const SvmPropBlockedIpListItem& item, const uint8_t* mask, int prefix)
{
    if (item.addr.size() != 4)
        return false;
    const int bytes = prefix / 8;
    if (std::memcmp(item.addr.data(), mask, bytes) != 0)
        return false;
    const int bits = prefix % 8;
    const uint8_t high = uint8_t(0xFF << (8 - bits));
    // The test for bits == 0 has to come first: with a prefix of 32, bytes is 4 and the index
    // would run past both arrays.
    return bits == 0 || (item.addr[bytes] & high) == (mask[bytes] & high);
}

// Switches the model between two filters and times each switch, then runs the plain loop for the
// same filter. The first filter is set before the timing starts, so turn 0 moves to the second and
// turn 1 back to the first, and no timed call repeats the filter already in place.
void FilterChange(benchmark::State& state, const char* first, const char* second, bool mask)
{
    App();
    ui::SvmPropBlockedIpListTreeModel model;
    model.UpdateTree(Entries());
    // Texts are made on first use; both sides compare cached texts.
    model.SetIpWildCardFilter(QString::fromLatin1(first));
    // Copied after the filter call above, so that the rows carry the address texts which the
    // prefix test reads from addrText.
    ui::BlockedIpRows plain = model.Items();
    // Row 0 belongs to the first filter and row 1 to the second. These bytes are not parsed from
    // the strings, so they must be changed together with the arguments in BM_BlockedFilterMask.
    // The text case does not use them.
    const uint8_t masks[2][4] = {{10, 1, 0, 0}, {10, 2, 0, 0}};
    const std::string texts[2] = {first, second};
    double modelSeconds = 0;
    double plainSeconds = 0;
    int changes = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const char* filter = turn == 0 ? second : first;
            Clock::time_point start = Clock::now();
            model.SetIpWildCardFilter(QString::fromLatin1(filter));
            modelSeconds += Seconds(start);
            const int which = turn == 0 ? 1 : 0;
            start = Clock::now();
            const int count =
                mask ? PlainFilter(plain,
                                   [&](const SvmPropBlockedIpListItem& item) {
                                       return MaskMatch(item, masks[which], 16);
                                   })
                     : PlainFilter(plain, [&](const SvmPropBlockedIpListItem& item) {
                           // Compares at most as many characters as the filter has, so a shorter
                           // address text simply differs. The closing dot in "10.1." matters:
                           // without it, an address beginning with "10.10." would match too.
                           return item.addrText.compare(0, texts[which].size(), texts[which]) == 0;
                       });
            plainSeconds += Seconds(start);
            // Runs outside both timed spans. The total proves that both sides applied the same
            // test, and the row count that the model cut its list at 100.
            if (count != model.GetTotalFilteredCount() || model.rowCount() != kShown)
                Fail("the plain filter and the model disagree");
            ++changes;
        }
    }
    // The quotient of the summed times, not a mean of single ratios, so one very short plain pass
    // cannot dominate it. Ten iterations of two turns give 20 changes.
    state.counters[mask ? "ratio_blocked_filter_mask" : "ratio_blocked_filter_text"] =
        modelSeconds / plainSeconds;
    state.counters[mask ? "mask_ms" : "text_ms"] = 1000 * modelSeconds / changes;
}

void BM_BlockedFilterMask(benchmark::State& state)
{
    FilterChange(state, "10.1.0.0/16", "10.2.0.0/16", true);
}
BENCHMARK(BM_BlockedFilterMask)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BlockedFilterText(benchmark::State& state)
{
    FilterChange(state, "10.1.", "10.2.", false);
}
BENCHMARK(BM_BlockedFilterText)->Unit(benchmark::kMillisecond)->Iterations(10);

// The address order of the column: longer addresses first, then bytes.
bool AddressBefore(const SvmPropBlockedIpListItem& a, const SvmPropBlockedIpListItem& b)
{
    // All 16-byte addresses come before all 4-byte ones, so fd00::1 sorts before 10.0.0.1. Equal
    // addresses give false both ways, as std::sort requires of its comparison.
    if (a.addr.size() != b.addr.size())
        return a.addr.size() > b.addr.size();
    return std::memcmp(a.addr.data(), b.addr.data(), a.addr.size()) < 0;
}

void BM_BlockedSort(benchmark::State& state)
{
    App();
    ui::SvmPropBlockedIpListTreeModel model;
    const ui::BlockedIpRows entries = Entries();
    model.UpdateTree(entries);
    model.sort(1, Qt::AscendingOrder); // from another column's order each time
    double modelSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        // Not timed. Without it, every iteration after the first would sort a list already in
        // address order.
        model.sort(1, Qt::AscendingOrder);
        Clock::time_point start = Clock::now();
        model.sort(0, Qt::AscendingOrder);
        modelSeconds += Seconds(start);

        // A new copy each time, as std::sort works in place. It is first put in tag order, outside
        // the timing, so that the baseline does not start from sorted addresses either.
        ui::BlockedIpRows plain = entries;
        std::sort(plain.begin(), plain.end(),
                  [](const auto& a, const auto& b) { return a.vlanTag < b.vlanTag; });
        start = Clock::now();
        std::sort(plain.begin(), plain.end(), &AddressBefore);
        plainSeconds += Seconds(start);
        // Compares the address of the first row only. The addresses are compared, not the whole
        // rows, since rows with equal addresses may end up in either order.
        const auto& first = model.Items().front().addr;
        if (first.size() != plain.front().addr.size() ||
            std::memcmp(first.data(), plain.front().addr.data(), first.size()) != 0)
            Fail("the sorts disagree");
    }
    state.counters["ratio_blocked_sort"] = modelSeconds / plainSeconds;
}
BENCHMARK(BM_BlockedSort)->Unit(benchmark::kMillisecond)->Iterations(10);

// A service that only answers the list it holds.
class ListService final : public services::ISvmPropService
{
public:
    pyx::result_t GetSvmProtectionType(int32_t& type) override
    {
        type = 2;
        return 0;
    }
    pyx::result_t GetVmStateList(pyx::types::vector_t<SvmPropVmStateListItem>& items) override
    {
        // Hands out the current content of vms. The benchmark replaces that member between updates
        // and so decides what the next UpdateDataFromServer sees.
        items = vms;
        return 0;
    }
    pyx::result_t QueryVmStateList() override { return 0; }
    pyx::result_t GetBlockedIpItems(pyx::types::vector_t<SvmPropBlockedIpListItem>&) override
    {
        return 0;
    }
    pyx::result_t QueryBlockedIpList() override { return 0; }
    pyx::result_t
    UnblockBlockedIpList(const pyx::types::vector_t<SvmPropBlockedIpListItem>&) override
    {
        return 0;
    }
    void Stop() override {}
    // The three accessors share one signal, and nothing in this benchmark fires it. Updates happen
    // only through direct calls, which keeps them inside the timed span.
    StateChangedSignal& VmStateListStateChanged() override { return m_signal; }
    StateChangedSignal& BlockedIpListStateChanged() override { return m_signal; }
    StateChangedSignal& UnblockStateChanged() override { return m_signal; }

    pyx::types::vector_t<SvmPropVmStateListItem> vms;

private:
    StateChangedSignal m_signal;
};

// Widens char by char, which is right for ASCII text only.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A changedEvery of 0 leaves all names plain, and the test before the % avoids a division by zero.
// With 100, the machines 0, 100, 200 and so on, 50 in all, get the generation appended, such as
// "web-100-3". The ids stay the same, so these are changed machines and not new ones.
pyx::types::vector_t<SvmPropVmStateListItem> Vms(int changedEvery, int generation)
{
    pyx::types::vector_t<SvmPropVmStateListItem> vms;
    for (int i = 0; i < kVms; ++i) {
        SvmPropVmStateListItem vm;
        vm.vmId = Wide("vm-" + std::to_string(i));
        vm.vmName = Wide("web-" + std::to_string(i));
        if (changedEvery && i % changedEvery == 0)
            vm.vmName += Wide("-" + std::to_string(generation));
        vm.vmPath = Wide("Datacenter/Cluster/web-" + std::to_string(i));
        vm.osName = u"Windows Server 2019";
        vm.tenantId = Wide("t-" + std::to_string(i % 3));
        vm.tenantName = Wide("Tenant " + std::to_string(i % 3));
        vm.platformType = services::PlatformType::Type(1 + i % 2);
        // Splitting at 250 keeps each address valid and unique: machine 4999 gets 172.16.19.249.
        vm.ipAddress = Wide("172.16." + std::to_string(i / 250) + "." + std::to_string(i % 250));
        vms.push_back(vm);
    }
    return vms;
}

QString Q(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), int(text.size()));
}

void BM_VmMerge(benchmark::State& state)
{
    App();
    const testsupport::ScopedPageModels pageModels;
    auto service = boost::make_shared<ListService>();
    service->vms = Vms(0, 0);
    ui::SvmPropVmListViewModel list(boost::make_shared<framework::ui::CreationParameters>(),
                                    service);
    list.UpdateDataFromServer();
    if (list.GetVmList()->rowCount() != kVms)
        Fail("the first list was not shown");
    double mergeSeconds = 0;
    double buildSeconds = 0;
    int generation = 0;
    for (auto _ : state) {
        // The generation grows with each iteration, so the 50 names differ from those of the last
        // merge and every merge has changes to apply. The list is built before the clock starts.
        service->vms = Vms(100, ++generation); // 1% of the machines renamed
        Clock::time_point start = Clock::now();
        list.UpdateDataFromServer();
        mergeSeconds += Seconds(start);
        if (list.GetVmItems().size() != size_t(kVms))
            Fail("the merge lost rows");

        start = Clock::now();
        {
            QStandardItemModel model(0, 8);
            for (const SvmPropVmStateListItem& vm : service->vms) {
                QList<QStandardItem*> row;
                for (const std::u16string* field : {&vm.vmName, &vm.vmPath, &vm.vmId, &vm.ipAddress,
                                                    &vm.osName, &vm.tenantId, &vm.tenantName})
                    row.append(new QStandardItem(Q(*field)));
                row.append(new QStandardItem(QString::number(int(vm.platformType))));
                model.appendRow(row);
            }
            benchmark::DoNotOptimize(model.rowCount());
            // Read while the model is still alive, so that the destruction of its 40,000 items is
            // not counted against the baseline.
            buildSeconds += Seconds(start);
        }
    }
    state.counters["ratio_vm_merge"] = mergeSeconds / buildSeconds;
}
BENCHMARK(BM_VmMerge)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
