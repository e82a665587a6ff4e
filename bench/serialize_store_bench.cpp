// Store and restore of 10,000 inventory-like VM records (strings, a date and
// two vectors of sub-records) through the storage serializer, into the
// in-memory test storage and into the XML storage (written to text and
// parsed again), against a hand-written pugixml writer and reader of the
// same records, and a hand-written nlohmann-json writer and reader of them,
// all timed in the same run. Counters "ratio_xml" and "ratio_memory" are
// the serializer's times over the hand-written pugixml code's;
// "ratio_json_xml" is the JSON storage's round trip (to text through a
// stream and parsed again) over the XML storage's, and "ratio_json" the
// same round trip over the hand-written nlohmann-json code's.
#include <pyx/anydescrptr.h>
#include <pyx/istorage.h>
#include <pyx/json_storage.h>
#include <pyx/memio.h>
#include <pyx/objclient.h>
#include <pyx/serializable_vector.h>
#include <pyx/storage_serializer.h>
#include <pyx_host/json_services.h>
#include <pyx_host/xml_services.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using pyx::types::string8_t;
using pyx::types::vector_t;

// The record types that every round trip writes and rebuilds. The field tables below describe them
// to the serializer by offset, while the pugixml and nlohmann-json code names each member by hand.
// A field added here therefore has to be added to its table, to MakeRecords and to both
// hand-written writers and readers, or the timed paths no longer carry the same data.
struct Disk
{
    pyx::string16_t name;
    uint64_t capacity = 0;
};

struct Nic
{
    string8_t mac;
    pyx::string16_t network;
};

struct VmRecord
{
    pyx::string16_t id;
    pyx::string16_t name;
    string8_t host;
    pyx::datetime_t created;
    vector_t<Disk> disks;
    vector_t<Nic> nics;
};

// The root object handed to the serializer. It wraps the vector because Store and Restore take one
// described object, and a bare vector has no descriptor entry here.
struct VmList
{
    vector_t<VmRecord> vms;
};

// Ids that tie the tables together: an id given to MakeEntry is the same one a parent table uses
// as the element type of its vector field. kVmFields names kDiskId and kNicId, and kListFields
// names kVmId.
constexpr pyx::types::serid_t kDiskId = 0x6B5D0001u;
constexpr pyx::types::serid_t kNicId = 0x6B5D0002u;
constexpr pyx::types::serid_t kVmId = 0x6B5D0003u;
constexpr pyx::types::serid_t kListId = 0x6B5D0004u;
constexpr uint32_t kStructVector = 0x12000u;

using testsupport::MakeEntry;
using testsupport::MakeField;

// Closing record of each field table below, marked by kSerFieldTableEnd. It has to stay the last
// element when fields are added.
const pyx::SerObjFieldRecord kEnd = {0,       nullptr, pyx::kSerFieldTableEnd, 0, 0, nullptr, 0,
                                     nullptr, 0};

// In these tables the first argument of MakeField is the type code and has to agree with the C++
// member: 0x40 goes with string16_t, 0x21 with string8_t, 0x05 with uint64_t and 0x27 with
// datetime_t. Offset and size come from the struct itself, so reordering its members needs no edit
// here.
const pyx::SerObjFieldRecord kDiskFields[] = {
    MakeField(0x40, "name", 0, offsetof(Disk, name), sizeof(pyx::string16_t)),
    MakeField(0x05, "capacity", 0, offsetof(Disk, capacity), sizeof(uint64_t)), kEnd};
const pyx::SerObjFieldRecord kNicFields[] = {
    MakeField(0x21, "mac", 0, offsetof(Nic, mac), sizeof(string8_t)),
    MakeField(0x40, "network", 0, offsetof(Nic, network), sizeof(pyx::string16_t)), kEnd};
// The two vector fields differ from the plain ones: they pass the element's id in place of a
// simple type code, add the kStructVector flag, and supply a helper instance for the exact vector
// type, through which the elements can be handled without knowing that type.
const pyx::SerObjFieldRecord kVmFields[] = {
    MakeField(0x40, "id", 0, offsetof(VmRecord, id), sizeof(pyx::string16_t)),
    MakeField(0x40, "name", 0, offsetof(VmRecord, name), sizeof(pyx::string16_t)),
    MakeField(0x21, "host", 0, offsetof(VmRecord, host), sizeof(string8_t)),
    MakeField(0x27, "created", 0, offsetof(VmRecord, created), sizeof(pyx::datetime_t)),
    MakeField(kDiskId, "disks", kStructVector, offsetof(VmRecord, disks), sizeof(vector_t<Disk>),
              pyx::SerVectorHelperImpl<vector_t<Disk>>::Instance()),
    MakeField(kNicId, "nics", kStructVector, offsetof(VmRecord, nics), sizeof(vector_t<Nic>),
              pyx::SerVectorHelperImpl<vector_t<Nic>>::Instance()),
    kEnd};
const pyx::SerObjFieldRecord kListFields[] = {
    MakeField(kVmId, "vms", kStructVector, offsetof(VmList, vms), sizeof(vector_t<VmRecord>),
              pyx::SerVectorHelperImpl<vector_t<VmRecord>>::Instance()),
    kEnd};

// These entries have namespace scope, so the addresses that the Serializer constructor registers
// stay valid for the whole run.
const pyx::SerObjDescriptorEntry kDiskEntry = MakeEntry<Disk>(kDiskId, "Disk", kDiskFields);
const pyx::SerObjDescriptorEntry kNicEntry = MakeEntry<Nic>(kNicId, "Nic", kNicFields);
const pyx::SerObjDescriptorEntry kVmEntry = MakeEntry<VmRecord>(kVmId, "VmRecord", kVmFields);
const pyx::SerObjDescriptorEntry kListEntry = MakeEntry<VmList>(kListId, "VmList", kListFields);

// Widens char by char with no decoding, which is right for ASCII only. A character that takes two
// bytes in UTF-8 would come out as two char16_t units.
pyx::string16_t Wide(const std::string& text)
{
    pyx::string16_t out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(c));
    return out;
}

// Builds the same records for the same count, with no random input, so runs are comparable. Record
// 41, for example, gets id "vm-1041", name "web server 41 <prod>", host "esx-1.example.local", two
// disks and one network card.
VmList MakeRecords(int count)
{
    VmList list;
    for (int i = 0; i < count; ++i) {
        VmRecord vm;
        vm.id = Wide("vm-" + std::to_string(1000 + i));
        // The angle brackets make the XML paths escape the name on writing and unescape it on
        // parsing.
        vm.name = Wide("web server " + std::to_string(i) + " <prod>");
        // The modulo leaves 40 distinct host names, so records 1 and 41 share one.
        vm.host = string8_t(("esx-" + std::to_string(i % 40) + ".example.local").c_str());
        // Each record's value is 10000000 above the previous one, so no two records share a
        // creation value.
        vm.created = pyx::datetime_t(132539328000000000ull + uint64_t(i) * 10000000ull);
        for (int d = 0; d < 2; ++d) {
            Disk disk;
            disk.name = Wide("Hard disk " + std::to_string(d + 1));
            // The operands are widened to 64 bits before the shift because the results do not fit
            // in 32: disk 0 gets 40 << 30 = 42949672960 and disk 1 gets 140 << 30 = 150323855360.
            disk.capacity = (uint64_t(40) + uint64_t(d) * 100) << 30;
            vm.disks.push_back(disk);
        }
        Nic nic;
        nic.mac = string8_t("00:50:56:9a:4c:1f");
        nic.network = Wide("VM Network");
        vm.nics.push_back(nic);
        list.vms.push_back(vm);
    }
    return list;
}

// Elapsed seconds since start. The steady clock never goes backwards, so a change of the system
// time cannot distort a measurement.
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --- the serializer ---------------------------------------------------------------------

struct Serializer
{
    Serializer()
    {
        // The descriptors are registered and the per-type pointers set before the service is
        // created and used. The pointers are static members, so they apply to the whole process
        // and not just to this object.
        for (const pyx::SerObjDescriptorEntry* entry :
             {&kDiskEntry, &kNicEntry, &kVmEntry, &kListEntry})
            services.registry.Register(entry);
        // VmList gets no such pointer: Store and Restore pass kListEntry explicitly with the root
        // object. The other three types are reached only as vector elements.
        pyx::SerObjDescriptorPointer<Disk>::value = &kDiskEntry;
        pyx::SerObjDescriptorPointer<Nic>::value = &kNicEntry;
        pyx::SerObjDescriptorPointer<VmRecord>::value = &kVmEntry;
        pyx::objptr_t<pyx::IObject> object;
        if (PYX_FAILED(pyx_host::CreateStorageSerializerService(&services.locator, object.Ref())))
            std::abort();
        serializer = pyx::QueryInterface<pyx::IStorageSerializer2>(object.get());
    }

    // Writes the list into the given storage. A failure aborts the process, so counters are never
    // reported for a round trip that did not complete.
    void Store(const VmList& list, pyx::IStorage* storage)
    {
        // The descriptor pointer is built from a non-const pointer, hence the cast. The list is
        // shared by all the paths and has to stay unchanged between them.
        const pyx::anydescrptr_t<void> object(const_cast<VmList*>(&list), &kListEntry);
        if (PYX_FAILED(serializer->Serialize(object, storage, 0, nullptr)))
            std::abort();
    }
    // The restored list, checked for its size.
    void Restore(pyx::IStorage* storage, size_t expected)
    {
        // The restored list is local, so the time to destroy it falls inside the caller's
        // measurement.
        VmList restored;
        pyx::anydescrptr_t<void> target(&restored, &kListEntry);
        if (PYX_FAILED(serializer->Deserialize(target, storage, 0, nullptr)) ||
            restored.vms.size() != expected)
            std::abort();
    }

    // Members are destroyed in reverse order, so the serializer pointer is released before the
    // services it was created with. Keep this order of declaration.
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::IStorageSerializer2> serializer;
};

// The path without any text: objects go into the storage tree and come back from it. It shows the
// serializer's own cost, without formatting or parsing.
double MemoryRoundTrip(Serializer& serializer, const VmList& list)
{
    const auto start = std::chrono::steady_clock::now();
    auto root = testsupport::MemoryStorage::CreateRoot();
    serializer.Store(list, root.get());
    serializer.Restore(root.get(), list.vms.size());
    // The elapsed time is computed before the locals are destroyed, so releasing the storage tree
    // is not counted.
    return Seconds(start);
}

double XmlRoundTrip(Serializer& serializer, const VmList& list)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    {
        // The inner scope frees the written tree before the text is parsed. Only the string
        // carries data across, and the restore cannot touch the original tree.
        pyx::objptr_t<pyx::IStorage> storage;
        pyx_host::xml::CreateMemoryStorage("inventory", storage.Ref());
        serializer.Store(list, storage.get());
        pyx_host::xml::SaveToString(storage.get(), text);
    }
    pyx::objptr_t<pyx::IStorage> parsed;
    if (PYX_FAILED(pyx_host::xml::ParseMemoryStorage(text.data(), text.size(), true, parsed.Ref())))
        std::abort();
    serializer.Restore(parsed.get(), list.vms.size());
    return Seconds(start);
}

double JsonRoundTrip(Serializer& serializer, pyx::IJsonStorageFactory* factory, const VmList& list)
{
    const auto start = std::chrono::steady_clock::now();
    // The string is the buffer behind the io object. It is declared first so that it is destroyed
    // last and outlives every object that uses it.
    string8_t text;
    pyx::objptr_t<pyx::IIO> io;
    if (PYX_FAILED(pyx::memory_io::CreateMemoryIO(&text, io.Ref())))
        std::abort();
    {
        pyx::objptr_t<pyx::IStorage> storage;
        if (PYX_FAILED(
                factory->CreateJsonStorage(io.get(), pyx::kDefaultJsonSettings, storage.Ref())))
            std::abort();
        serializer.Store(list, storage.get());
        // The flush has to come before the storage is reopened, since the second half reads the
        // document back through the same io object.
        if (PYX_FAILED(storage->Flush()))
            std::abort();
    }
    // The second storage is opened on the io object that the first one wrote to, so the restore
    // works from the text and not from the written storage.
    pyx::objptr_t<pyx::IStorage> parsed;
    if (PYX_FAILED(
            factory->OpenJsonStorage(io.get(), true, pyx::kDefaultJsonSettings, parsed.Ref())))
        std::abort();
    serializer.Restore(parsed.get(), list.vms.size());
    return Seconds(start);
}

// --- the hand-written baseline ------------------------------------------------------------

std::string Utf8(const pyx::string16_t& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(static_cast<char>(c)); // the records hold ASCII only
    return out;
}

// The denominator of ratio_xml and ratio_memory. It does the same job as XmlRoundTrip, with the
// element and attribute names fixed in the code: build a tree, write text, parse it, fill a new
// list.
double PugixmlRoundTrip(const VmList& list)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    {
        pugi::xml_document document;
        pugi::xml_node root = document.append_child("inventory").append_child("vms");
        for (const VmRecord& vm : list.vms) {
            pugi::xml_node node = root.append_child("vm");
            // The temporary string lives until the end of the statement and pugixml copies the
            // value, so passing its c_str() is enough.
            node.append_attribute("id").set_value(Utf8(vm.id).c_str());
            node.append_attribute("name").set_value(Utf8(vm.name).c_str());
            node.append_attribute("host").set_value(vm.host.c_str());
            // The cast selects the unsigned long long overload of set_value, which matches
            // as_ullong on the reading side and keeps all 64 bits.
            node.append_attribute("created").set_value(
                static_cast<unsigned long long>(vm.created.GetValue()));
            pugi::xml_node disks = node.append_child("disks");
            for (const Disk& disk : vm.disks) {
                pugi::xml_node d = disks.append_child("disk");
                d.append_attribute("name").set_value(Utf8(disk.name).c_str());
                d.append_attribute("capacity")
                    .set_value(static_cast<unsigned long long>(disk.capacity));
            }
            pugi::xml_node nics = node.append_child("nics");
            for (const Nic& nic : vm.nics) {
                pugi::xml_node n = nics.append_child("nic");
                n.append_attribute("mac").set_value(nic.mac.c_str());
                n.append_attribute("network").set_value(Utf8(nic.network).c_str());
            }
        }
        std::ostringstream out;
        // Two spaces of indentation, the same as dump(2) in the nlohmann-json baseline, so both
        // write indented text.
        document.save(out, "  ");
        text = out.str();
    }
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size()))
        std::abort();
    VmList restored;
    // A missing node gives an empty range in pugixml, and a missing attribute gives an empty
    // string or 0. A wrong element name would thus show up as a count mismatch below, not as an
    // error here.
    for (pugi::xml_node node : document.child("inventory").child("vms").children("vm")) {
        VmRecord vm;
        vm.id = Wide(node.attribute("id").value());
        vm.name = Wide(node.attribute("name").value());
        vm.host = string8_t(node.attribute("host").value());
        vm.created = pyx::datetime_t(node.attribute("created").as_ullong());
        for (pugi::xml_node d : node.child("disks").children("disk")) {
            Disk disk;
            disk.name = Wide(d.attribute("name").value());
            disk.capacity = d.attribute("capacity").as_ullong();
            vm.disks.push_back(disk);
        }
        for (pugi::xml_node n : node.child("nics").children("nic")) {
            Nic nic;
            nic.mac = string8_t(n.attribute("mac").value());
            nic.network = Wide(n.attribute("network").value());
            vm.nics.push_back(nic);
        }
        restored.vms.push_back(vm);
    }
    if (restored.vms.size() != list.vms.size())
        std::abort();
    return Seconds(start);
}

// The same records as a JSON document, written and read with nlohmann-json
// as an application would: one object per record, the two lists as arrays.
double NlohmannJsonRoundTrip(const VmList& list)
{
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    {
        // Made explicitly as an array, because a default-constructed json value is null and an
        // empty list would then be written as null instead of [].
        nlohmann::json vms = nlohmann::json::array();
        for (const VmRecord& vm : list.vms) {
            nlohmann::json disks = nlohmann::json::array();
            // nlohmann-json turns a braced list into an object when every element is a pair that
            // starts with a string. This gives {"name": ..., "capacity": ...} for each disk.
            for (const Disk& disk : vm.disks)
                disks.push_back({{"name", Utf8(disk.name)}, {"capacity", disk.capacity}});
            nlohmann::json nics = nlohmann::json::array();
            for (const Nic& nic : vm.nics)
                nics.push_back({{"mac", nic.mac.c_str()}, {"network", Utf8(nic.network)}});
            // The finished disk and network-card arrays are moved into the record, which avoids a
            // deep copy of both for each record.
            vms.push_back({{"id", Utf8(vm.id)},
                           {"name", Utf8(vm.name)},
                           {"host", vm.host.c_str()},
                           {"created", static_cast<unsigned long long>(vm.created.GetValue())},
                           {"disks", std::move(disks)},
                           {"nics", std::move(nics)}});
        }
        nlohmann::json document = {{"vms", std::move(vms)}};
        text = document.dump(2);
    }
    const nlohmann::json document = nlohmann::json::parse(text);
    VmList restored;
    for (const nlohmann::json& node : document.at("vms")) {
        VmRecord vm;
        // get_ref reads the string in place without copying it. Both at and get_ref throw on a
        // missing key or a wrong type, unlike the pugixml reader, which falls back to defaults.
        vm.id = Wide(node.at("id").get_ref<const std::string&>());
        vm.name = Wide(node.at("name").get_ref<const std::string&>());
        vm.host = string8_t(node.at("host").get_ref<const std::string&>().c_str());
        vm.created = pyx::datetime_t(node.at("created").get<uint64_t>());
        for (const nlohmann::json& d : node.at("disks")) {
            Disk disk;
            disk.name = Wide(d.at("name").get_ref<const std::string&>());
            disk.capacity = d.at("capacity").get<uint64_t>();
            vm.disks.push_back(disk);
        }
        for (const nlohmann::json& n : node.at("nics")) {
            Nic nic;
            nic.mac = string8_t(n.at("mac").get_ref<const std::string&>().c_str());
            nic.network = Wide(n.at("network").get_ref<const std::string&>());
            vm.nics.push_back(nic);
        }
        restored.vms.push_back(vm);
    }
    if (restored.vms.size() != list.vms.size())
        std::abort();
    return Seconds(start);
}

// Runs all five paths over one list and publishes averages and ratios as counters. The list, the
// serializer and the JSON factory are created once, outside the loop.
void BM_StoreRestoreVmRecords(benchmark::State& state)
{
    const VmList list = MakeRecords(static_cast<int>(state.range(0)));
    Serializer serializer;
    pyx::objptr_t<pyx::IObject> object;
    if (PYX_FAILED(pyx_host::CreateJsonStorageFactory(nullptr, object.Ref())))
        std::abort();
    const auto factory = pyx::QueryInterface<pyx::IJsonStorageFactory>(object.get());
    // One untimed round of every path first: whichever path ran first on a
    // heap that had not grown yet paid the page faults of the whole run, and
    // a run of one iteration measured mostly that.
    MemoryRoundTrip(serializer, list);
    XmlRoundTrip(serializer, list);
    JsonRoundTrip(serializer, factory.get(), list);
    PugixmlRoundTrip(list);
    NlohmannJsonRoundTrip(list);
    double memory = 0, xml = 0, json = 0, baseline = 0, jsonBaseline = 0;
    // The paths take turns within each iteration, so a slow phase of the machine tends to hit all
    // of them and distorts the ratios less. The benchmark's own reported time covers all five
    // together; the counters separate them.
    for (auto _ : state) {
        memory += MemoryRoundTrip(serializer, list);
        xml += XmlRoundTrip(serializer, list);
        json += JsonRoundTrip(serializer, factory.get(), list);
        baseline += PugixmlRoundTrip(list);
        jsonBaseline += NlohmannJsonRoundTrip(list);
    }
    // The sums are in seconds: 0.6 s over 3 iterations becomes 200 ms. The ratios divide the sums
    // directly, since both sides ran the same number of iterations.
    const double n = static_cast<double>(state.iterations());
    state.counters["memory_ms"] = memory / n * 1e3;
    state.counters["xml_ms"] = xml / n * 1e3;
    state.counters["pugixml_ms"] = baseline / n * 1e3;
    state.counters["ratio_memory"] = memory / baseline;
    state.counters["ratio_xml"] = xml / baseline;
    state.counters["json_ms"] = json / n * 1e3;
    state.counters["ratio_json_xml"] = json / xml;
    state.counters["nlohmann_ms"] = jsonBaseline / n * 1e3;
    state.counters["ratio_json"] = json / jsonBaseline;
}
// The argument is the number of records. No iteration count is set, so the library chooses it.
BENCHMARK(BM_StoreRestoreVmRecords)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
