// The stored inventory's reader: the bytes describe the values of the node
// "vzm_inventory_tree" and of its child "records" in a memory storage, which
// an inventory then loads.
//  - A refused load leaves the inventory it was loading into as it was, and
//    the storage as it was.
//  - An accepted load of the record form gives one node per value that is
//    not empty, named as its id is written, and a load of anything else
//    gives an empty inventory.
//  - An accepted inventory saved whole, loaded and saved again writes the
//    same; a save of what changed (one node deleted, one added) over the
//    storage it came from loads as what was saved.
//
// Input: entries one after another, each
//   1 byte  where: 0 the node, 1 "records" (made on first use), 2 only
//           makes "records"
//   1 byte  type: 0 empty, 1 uint32, 2 uint64, 3 narrow string, 4 bytes,
//           5 int32, 6 UTF-16 string
//   1 byte  name length, then the name
//   2 bytes data length (little-endian), then the data (integers little-
//           endian, shorter data padded with zeros)
// An entry cut short ends the input.
//
// VZM_STORED_RECORDS_SEEDS=DIR writes the seeds (saves of this build, in
// this form) into DIR and exits.
#include "inventory.h"
#include "schema_descriptors.h"

#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_updater.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using inventory_test::Services;
using pyx::objptr_t;
using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;
using vzm::inventory::IInventory;
using vzm::inventory::Inventory;

constexpr const char* kNode = "vzm_inventory_tree";

Services& Shared()
{
    static Services* services = new Services(SchemaDescriptors());
    return *services;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// --- the input form ---

uint64_t Number(const std::string& data)
{
    uint64_t value = 0;
    for (size_t i = 0; i < data.size() && i < 8; ++i)
        value |= uint64_t(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

variant_t ValueOf(uint8_t type, const std::string& data)
{
    switch (type) {
    case 1:
        return variant_t(uint32_t(Number(data)));
    case 2:
        return variant_t(Number(data));
    case 3:
        return variant_t(string8_t(data.data(), static_cast<uint32_t>(data.size())));
    case 4: {
        pyx::types::byte_vector_t bytes;
        bytes.append(reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return variant_t(std::move(bytes));
    }
    case 5:
        return variant_t(int32_t(Number(data)));
    case 6: {
        std::u16string wide;
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            wide.push_back(char16_t(static_cast<unsigned char>(data[i]) |
                                    static_cast<unsigned char>(data[i + 1]) << 8));
        return variant_t(pyx::string16_t(wide.c_str()));
    }
    default:
        return variant_t();
    }
}

// Fills `root` from the input; the values below "records" that are not
// empty, by name.
std::set<std::string> Fill(testsupport::MemoryStorage* root, const uint8_t* data, size_t size)
{
    objptr_t<pyx::IStorage> node, records;
    Require(PYX_SUCCEEDED(root->CreateNode(kNode, node.Ref())));
    std::set<std::string> live;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t where = data[at] % 3, type = data[at + 1] % 7, nameLength = data[at + 2];
        at += 3;
        if (at + nameLength + 2 > size)
            break;
        const std::string name(reinterpret_cast<const char*>(data + at), nameLength);
        at += nameLength;
        const size_t length = data[at] | size_t(data[at + 1]) << 8;
        at += 2;
        if (at + length > size)
            break;
        const std::string bytes(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (where != 0 && !records)
            Require(PYX_SUCCEEDED(node->CreateNode("records", records.Ref())));
        if (where == 2)
            continue;
        // A name is a C string to the storage: it ends at a zero byte.
        const std::string stored(name.c_str());
        const variant_t value = ValueOf(type, bytes);
        Require(PYX_SUCCEEDED((where ? records : node)->SetValue(stored.c_str(), &value, 0)));
        if (where == 1) {
            if (value.GetKind() == pyx::types::vtEmpty)
                live.erase(stored);
            else
                live.insert(stored);
        }
    }
    return live;
}

void Put(std::string& out, uint8_t where, uint8_t type, const std::string& name,
         const std::string& data)
{
    out.push_back(static_cast<char>(where));
    out.push_back(static_cast<char>(type));
    out.push_back(static_cast<char>(name.size()));
    out += name;
    out.push_back(static_cast<char>(data.size() & 0xFF));
    out.push_back(static_cast<char>(data.size() >> 8));
    out += data;
}

std::string Little(uint64_t value, size_t bytes)
{
    std::string data;
    for (size_t i = 0; i < bytes; ++i)
        data.push_back(static_cast<char>(value >> (8 * i)));
    return data;
}

// The node of `root` in the input form.
std::string Encode(testsupport::MemoryStorage* root)
{
    std::string out;
    testsupport::MemoryStorage* node = root->Child(kNode);
    if (!node)
        return out;
    const auto values = [&](testsupport::MemoryStorage* from, uint8_t where) {
        for (const std::string& name : from->ValueNames()) {
            const variant_t* value = from->Value(name);
            if (value->Is<uint32_t>())
                Put(out, where, 1, name, Little(value->Get<uint32_t>(), 4));
            else if (value->Is<uint64_t>())
                Put(out, where, 2, name, Little(value->Get<uint64_t>(), 8));
            else if (value->Is<string8_t>())
                Put(out, where, 3, name,
                    std::string(value->Get<string8_t>().data(), value->Get<string8_t>().size()));
            else if (value->Is<pyx::types::byte_vector_t>())
                Put(out, where, 4, name,
                    std::string(reinterpret_cast<const char*>(
                                    value->Get<pyx::types::byte_vector_t>().data()),
                                value->Get<pyx::types::byte_vector_t>().size()));
            else
                Put(out, where, 0, name, "");
        }
    };
    values(node, 0);
    if (testsupport::MemoryStorage* records = node->Child("records")) {
        Put(out, 2, 0, "", "");
        values(records, 1);
    }
    return out;
}

// --- the checks ---

result_t Save(IInventory* inventory)
{
    objptr_t<vzm::inventory::IInventoryLoader> loader;
    Require(PYX_SUCCEEDED(pyx::QueryInterface(inventory, loader.Ref())));
    return loader->SaveToFile(pyx::string16_t());
}

result_t Load(IInventory* inventory)
{
    objptr_t<vzm::inventory::IInventoryLoader> loader;
    Require(PYX_SUCCEEDED(pyx::QueryInterface(inventory, loader.Ref())));
    return loader->LoadFromFile(pyx::string16_t());
}

void Clear(testsupport::MemoryStorage* root)
{
    for (const std::string& name : root->NodeNames())
        root->DeleteNode(name.c_str());
}

// The whole save of `inventory` into the storage, as text, the save's own
// token left out: equal texts are equal inventories.
std::string Canonical(Services& services, IInventory* inventory)
{
    Clear(services.root.get());
    Require(Save(inventory) == pyx::sOK);
    testsupport::MemoryStorage* node = services.root->Child(kNode);
    Require(node != nullptr);
    const variant_t noToken(uint64_t(0));
    Require(PYX_SUCCEEDED(node->SetValue("saveId", &noToken, 0)));
    return node->Dump();
}

// The name a record of `id` is stored under.
std::string RecordName(const std::string& id)
{
    bool plain = !id.empty() && id[0] != '\x01' && id.find('\0') == std::string::npos;
    if (plain)
        return id;
    static const char kHex[] = "0123456789abcdef";
    std::string name(1, '\x01');
    for (const char c : id) {
        name.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        name.push_back(kHex[static_cast<unsigned char>(c) & 15]);
    }
    return name;
}

std::vector<std::string> IdsOf(IInventory* inventory)
{
    pyx::types::vector_t<string8_t> ids;
    Require(PYX_SUCCEEDED(inventory->GetAllMobIds(ids)));
    return inventory_test::Ids(ids);
}

objptr_t<IInventory> Sentinel(Services& services)
{
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<vzm::inventory::IInventoryBuilder> builder;
    Require(PYX_SUCCEEDED(pyx::QueryInterface(inventory, builder.Ref())));
    Require(builder->AddMobId(string8_t("sentinel")) == pyx::sOK);
    Require(builder->SetData(string8_t("sentinel"), 5, variant_t(int32_t(5))) == pyx::sOK);
    return inventory;
}

// --- the seeds ---

void WriteSeed(const std::string& folder, const char* name, Services& services)
{
    const std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr);
    const std::string bytes = Encode(services.root.get());
    Require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
}

objptr_t<IInventory> SeedInventory(Services& services)
{
    namespace mi = vzm::inventory::mob_info;
    namespace mt = vzm::inventory::mob_type;
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<vzm::inventory::IInventoryBuilder> builder;
    Require(PYX_SUCCEEDED(pyx::QueryInterface(inventory, builder.Ref())));
    const auto add = [&](const std::string& id, const char* parent) {
        Require(builder->AddMobId(string8_t(id.data(), static_cast<uint32_t>(id.size()))) ==
                pyx::sOK);
        if (parent)
            Require(builder->SetParent(string8_t(id.data(), static_cast<uint32_t>(id.size())),
                                       string8_t(parent)) == pyx::sOK);
    };
    add("vc", nullptr);
    Require(builder->SetRoot(string8_t("vc")) == pyx::sOK);
    auto vc = inventory_test::MakeRecord<vzm::vcenter::mob_info::VCenter>(
        "vc", mt::VirtualInfrastructure, u"vCenter");
    vc.infrastructureId = "vc-1";
    Require(builder->SetData(string8_t("vc"), inventory_test::kMobInfo, services.Record(vc)) ==
            pyx::sOK);
    add("host-1", "vc");
    auto host = inventory_test::MakeRecord<mi::Host>("host-1", mt::Host, u"esx");
    host.memoryMB = 4096;
    Require(builder->SetData(string8_t("host-1"), inventory_test::kMobInfo,
                             services.Record(host)) == pyx::sOK);
    for (int i = 1; i <= 3; ++i) {
        const std::string id = "vm-" + std::to_string(i);
        add(id, "host-1");
        auto vm =
            inventory_test::MakeRecord<mi::VirtualMachine>(id.c_str(), mt::VirtualMachine, u"vm");
        vm.uuid = inventory_test::Guid(static_cast<uint8_t>(i));
        Require(builder->SetData(string8_t(id.c_str()), inventory_test::kMobInfo,
                                 services.Record(vm)) == pyx::sOK);
    }
    Require(builder->SetData(string8_t("vm-1"), 1, variant_t(int32_t(-7))) == pyx::sOK);
    Require(builder->SetData(string8_t("vm-1"), 2, variant_t(string8_t("narrow"))) == pyx::sOK);
    Require(builder->SetData(string8_t("vm-2"), 3, variant_t(pyx::string16_t(u"wide"))) ==
            pyx::sOK);
    // Ids written under a name of their bytes.
    add(std::string("z\0z", 3), "vc");
    add("\x01x", "vc");
    return inventory;
}

void WriteSeeds(const std::string& folder)
{
    Services& services = Shared();
    objptr_t<IInventory> first = SeedInventory(services);
    static_cast<Inventory*>(first.get())->Seal();
    Clear(services.root.get());
    Require(Save(first.get()) == pyx::sOK);
    WriteSeed(folder, "whole", services);

    // A save of what changed over it: a value, a deletion, an addition.
    objptr_t<IInventory> second;
    Require(inventory_test::CopyInventory(first, second) == pyx::sOK);
    objptr_t<vzm::inventory::IInventoryUpdater> updater;
    Require(PYX_SUCCEEDED(pyx::QueryInterface(second, updater.Ref())));
    Require(updater->SetData(string8_t("vm-2"), 3, variant_t(pyx::string16_t(u"other"))) ==
            pyx::sOK);
    Require(updater->DelMobId(string8_t("vm-3")) == pyx::sOK);
    Require(updater->AddMobId(string8_t("vm-4")) == pyx::sOK);
    Require(updater->SetParent(string8_t("vm-4"), string8_t("host-1")) == pyx::sOK);
    Require(Save(second.get()) == pyx::sOK);
    WriteSeed(folder, "difference", services);

    Clear(services.root.get());
    Require(Save(services.NewInventory().get()) == pyx::sOK);
    WriteSeed(folder, "empty", services);
    Clear(services.root.get());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("VZM_STORED_RECORDS_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Services& services = Shared();
    testsupport::MemoryStorage* root = services.root.get();
    Clear(root);
    const std::set<std::string> live = Fill(root, data, size);
    const bool recordForm = root->Child(kNode)->Child("records") != nullptr;
    const std::string stored = root->Dump();

    objptr_t<IInventory> loaded = Sentinel(services);
    const std::string before = IdsOf(loaded.get()).front();
    const result_t result = Load(loaded.get());
    Require(root->Dump() == stored); // a load writes nothing
    if (PYX_FAILED(result)) {
        Require(IdsOf(loaded.get()) == std::vector<std::string>{before});
        variant_t kept;
        Require(loaded->GetData(string8_t("sentinel"), 5, kept) == pyx::sOK && kept.Is<int32_t>() &&
                kept.Get<int32_t>() == 5);
        return 0;
    }
    Require(result == pyx::sOK);
    const std::vector<std::string> ids = IdsOf(loaded.get());
    std::set<std::string> names;
    for (const std::string& id : ids)
        Require(names.insert(RecordName(id)).second);
    if (recordForm)
        Require(names == live); // one node per value, under its id's name
    else
        Require(ids.empty()); // nothing stored, and no parts either

    // Whole, loaded, whole again: the same.
    static_cast<Inventory*>(loaded.get())->Seal();
    const std::string whole = Canonical(services, loaded.get());
    objptr_t<IInventory> again = services.NewInventory();
    Require(Load(again.get()) == pyx::sOK);
    Require(Canonical(services, again.get()) == whole);

    // What changed, over the storage as it was: one node without children
    // deleted, one added, then read back.
    Clear(root);
    Fill(root, data, size);
    objptr_t<IInventory> reloaded = services.NewInventory();
    Require(Load(reloaded.get()) == pyx::sOK);
    static_cast<Inventory*>(reloaded.get())->Seal();
    objptr_t<IInventory> changed;
    Require(inventory_test::CopyInventory(reloaded, changed) == pyx::sOK);
    objptr_t<vzm::inventory::IInventoryUpdater> updater;
    Require(PYX_SUCCEEDED(pyx::QueryInterface(changed, updater.Ref())));
    for (const std::string& id : ids) {
        pyx::types::vector_t<string8_t> children;
        const string8_t mobId(id.data(), static_cast<uint32_t>(id.size()));
        if (PYX_SUCCEEDED(changed->GetChildrenList(mobId, children)) && children.empty()) {
            Require(updater->DelMobId(mobId) == pyx::sOK);
            break;
        }
    }
    if (std::find(ids.begin(), ids.end(), "fuzz-added") == ids.end())
        Require(updater->AddMobId(string8_t("fuzz-added")) == pyx::sOK);
    Require(Save(changed.get()) == pyx::sOK);
    objptr_t<IInventory> read = services.NewInventory();
    Require(Load(read.get()) == pyx::sOK);
    const std::string readBack = Canonical(services, read.get());
    Require(readBack == Canonical(services, changed.get()));
    return 0;
}
