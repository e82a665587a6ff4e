// Copying and comparing 10,000 records shaped like an inventory virtual
// machine (strings, two vectors of sub-records, a date) through their
// descriptor (SerializerBase::CopyStruct, CompareStruct) against the
// structure's own copy and ==, timed in the same run. Counter "ratio" is the
// descriptor walk's time over the native one's (below 1: faster).
#include <pyx/descriptor.h>
#include <pyx/serializable_vector.h>
#include <pyx/storage_serializer.h>

#include <testsupport/meta_info.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using pyx::string16_t;
using pyx::types::string8_t;
using pyx::types::vector_t;

struct Disk
{
    string16_t label;
    string8_t datastore;
    uint64_t capacityKb = 0;
    bool thin = false;
};
struct Nic
{
    string16_t network;
    string8_t macAddress;
    uint32_t key = 0;
    bool connected = false;
};
struct VmRecord
{
    string8_t mobId;
    string16_t name;
    string16_t guestOs;
    string8_t uuid;
    uint32_t cpuCount = 0;
    uint64_t memoryMb = 0;
    bool isTemplate = false;
    pyx::datetime_t lastSeen;
    vector_t<Disk> disks;
    vector_t<Nic> nics;
};

bool operator==(const Disk& a, const Disk& b)
{
    return a.label == b.label && a.datastore == b.datastore && a.capacityKb == b.capacityKb &&
           a.thin == b.thin;
}
bool operator==(const Nic& a, const Nic& b)
{
    return a.network == b.network && a.macAddress == b.macAddress && a.key == b.key &&
           a.connected == b.connected;
}
template <class T> bool SameVectors(const vector_t<T>& a, const vector_t<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}
bool operator==(const VmRecord& a, const VmRecord& b)
{
    return a.mobId == b.mobId && a.name == b.name && a.guestOs == b.guestOs && a.uuid == b.uuid &&
           a.cpuCount == b.cpuCount && a.memoryMb == b.memoryMb && a.isTemplate == b.isTemplate &&
           a.lastSeen == b.lastSeen && SameVectors(a.disks, b.disks) && SameVectors(a.nics, b.nics);
}

pyx::SerObjFieldRecord Field(uint32_t type, const char* name, uint32_t flags, size_t offset,
                             size_t size, const void* helper = nullptr)
{
    return pyx::SerObjFieldRecord{
        type, name,   flags, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), nullptr,
        0,    helper, 0};
}

constexpr pyx::types::serid_t kDiskId = 0x7E573001u;
constexpr pyx::types::serid_t kNicId = 0x7E573002u;
constexpr pyx::types::serid_t kVmId = 0x7E573003u;

struct Tables
{
    pyx::SerObjFieldRecord disk[5] = {
        Field(0x40, "label", 0, offsetof(Disk, label), sizeof(string16_t)),
        Field(0x21, "datastore", 0, offsetof(Disk, datastore), sizeof(string8_t)),
        Field(0x13, "capacityKb", 0, offsetof(Disk, capacityKb), 8),
        Field(0x26, "thin", 0, offsetof(Disk, thin), 1),
        pyx::SerFieldTableEnd(),
    };
    pyx::SerObjFieldRecord nic[5] = {
        Field(0x40, "network", 0, offsetof(Nic, network), sizeof(string16_t)),
        Field(0x21, "macAddress", 0, offsetof(Nic, macAddress), sizeof(string8_t)),
        Field(0x12, "key", 0, offsetof(Nic, key), 4),
        Field(0x26, "connected", 0, offsetof(Nic, connected), 1),
        pyx::SerFieldTableEnd(),
    };
    pyx::SerObjFieldRecord vm[11] = {
        Field(0x21, "mobId", 0, offsetof(VmRecord, mobId), sizeof(string8_t)),
        Field(0x40, "name", 0, offsetof(VmRecord, name), sizeof(string16_t)),
        Field(0x40, "guestOs", 0, offsetof(VmRecord, guestOs), sizeof(string16_t)),
        Field(0x21, "uuid", 0, offsetof(VmRecord, uuid), sizeof(string8_t)),
        Field(0x12, "cpuCount", 0, offsetof(VmRecord, cpuCount), 4),
        Field(0x13, "memoryMb", 0, offsetof(VmRecord, memoryMb), 8),
        Field(0x26, "isTemplate", 0, offsetof(VmRecord, isTemplate), 1),
        Field(0x27, "lastSeen", 0, offsetof(VmRecord, lastSeen), 8),
        Field(kDiskId, "disks", pyx::serflags::StructVector, offsetof(VmRecord, disks),
              sizeof(vector_t<Disk>), pyx::SerVectorHelperImpl<vector_t<Disk>>::Instance()),
        Field(kNicId, "nics", pyx::serflags::StructVector, offsetof(VmRecord, nics),
              sizeof(vector_t<Nic>), pyx::SerVectorHelperImpl<vector_t<Nic>>::Instance()),
        pyx::SerFieldTableEnd(),
    };
    pyx::SerObjDescriptorEntry diskEntry{kDiskId, "Disk", sizeof(Disk), disk,
                                         pyx::SerObjDescriptorImpl<Disk>::Instance()};
    pyx::SerObjDescriptorEntry nicEntry{kNicId, "Nic", sizeof(Nic), nic,
                                        pyx::SerObjDescriptorImpl<Nic>::Instance()};
    pyx::SerObjDescriptorEntry vmEntry{kVmId, "VmRecord", sizeof(VmRecord), vm,
                                       pyx::SerObjDescriptorImpl<VmRecord>::Instance()};

    Tables()
    {
        pyx::SerObjDescriptorPointer<Disk>::value = &diskEntry;
        pyx::SerObjDescriptorPointer<Nic>::value = &nicEntry;
    }
};

constexpr uint32_t kRecords = 10000;

std::vector<VmRecord> MakeRecords()
{
    std::vector<VmRecord> records(kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
        VmRecord& r = records[i];
        const std::string n = std::to_string(i);
        r.mobId = ("vm-" + n).c_str();
        r.name =
            string16_t(u"Production database server ") + std::u16string(n.begin(), n.end()).c_str();
        r.guestOs = u"Microsoft Windows Server 2019 (64-bit)";
        r.uuid = ("4210c2d8-6b3e-11ee-8c99-0242ac12" + n).c_str();
        r.cpuCount = 4 + i % 8;
        r.memoryMb = 8192u + i;
        r.isTemplate = i % 17 == 0;
        r.lastSeen = pyx::datetime_t(uint64_t{133000000000000000ull} + i);
        for (uint32_t d = 0; d < 2; ++d)
            r.disks.push_back(
                Disk{u"Hard disk 1", "[datastore1] vm/vm.vmdk", 41943040u + d, d == 1});
        for (uint32_t k = 0; k < 2; ++k)
            r.nics.push_back(Nic{u"VM Network", "00:50:56:aa:bb:cc", 4000 + k, true});
    }
    return records;
}

struct Fixture
{
    Fixture() : serializer(new pyx::StorageSerializer(&services.locator)), sources(MakeRecords())
    {
        services.registry.Register(&tables.diskEntry);
        services.registry.Register(&tables.nicEntry);
        services.registry.Register(&tables.vmEntry);
    }
    Tables tables;
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::StorageSerializer> serializer;
    std::vector<VmRecord> sources;
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

template <class F> double Seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(benchmark::State& state, double descriptor, double native)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["descriptor_ms"] = descriptor / n * 1e3;
    state.counters["native_ms"] = native / n * 1e3;
    state.counters["ratio"] = descriptor / native;
}

// Copies into new records: the copy constructor against default
// construction followed by the descriptor walk.
void BM_CopyIntoNewRecords(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const pyx::SerObjDescriptorEntry* entry = &f.tables.vmEntry;
    double descriptor = 0;
    double native = 0;
    for (auto _ : state) {
        native += Seconds([&] {
            std::vector<VmRecord> copies(f.sources);
            benchmark::DoNotOptimize(copies.data());
        });
        descriptor += Seconds([&] {
            std::vector<VmRecord> copies(kRecords);
            for (uint32_t i = 0; i < kRecords; ++i)
                if (f.serializer->CopyStruct(entry, &f.sources[i], &copies[i]) != 0)
                    state.SkipWithError("CopyStruct failed");
            benchmark::DoNotOptimize(copies.data());
        });
    }
    Report(state, descriptor, native);
}
BENCHMARK(BM_CopyIntoNewRecords)->Unit(benchmark::kMillisecond);

// Copies over records of the same shape: assignment against the walk.
void BM_CopyOverRecords(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const pyx::SerObjDescriptorEntry* entry = &f.tables.vmEntry;
    std::vector<VmRecord> targets = MakeRecords();
    double descriptor = 0;
    double native = 0;
    for (auto _ : state) {
        native += Seconds([&] {
            for (uint32_t i = 0; i < kRecords; ++i)
                targets[i] = f.sources[i];
        });
        descriptor += Seconds([&] {
            for (uint32_t i = 0; i < kRecords; ++i)
                if (f.serializer->CopyStruct(entry, &f.sources[i], &targets[i]) != 0)
                    state.SkipWithError("CopyStruct failed");
        });
    }
    Report(state, descriptor, native);
}
BENCHMARK(BM_CopyOverRecords)->Unit(benchmark::kMillisecond);

// Compares equal records, so that every member is looked at.
void BM_CompareEqualRecords(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const pyx::SerObjDescriptorEntry* entry = &f.tables.vmEntry;
    const std::vector<VmRecord> copies = f.sources;
    double descriptor = 0;
    double native = 0;
    for (auto _ : state) {
        uint32_t equal = 0;
        native += Seconds([&] {
            for (uint32_t i = 0; i < kRecords; ++i)
                equal += f.sources[i] == copies[i];
        });
        descriptor += Seconds([&] {
            for (uint32_t i = 0; i < kRecords; ++i)
                equal += f.serializer->CompareStruct(entry, &f.sources[i], &copies[i]) == 0;
        });
        if (equal != 2 * kRecords)
            state.SkipWithError("records differ");
        benchmark::DoNotOptimize(equal);
    }
    Report(state, descriptor, native);
}
BENCHMARK(BM_CompareEqualRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
