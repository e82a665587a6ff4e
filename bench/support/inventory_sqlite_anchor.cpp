/*
 * Holds two SQLite stores that save and reload an inventory in different layouts. CompactStore
 * writes a row per node and one binary payload per record, which Encode and Decode pack field by
 * field through Writer and Reader. RowStore walks a storage tree and writes a row per node and a
 * row per value. In both, Save replaces the former content inside one transaction, and Load reads
 * it back inside another. Writing and reading functions come in pairs that must agree on field
 * order and width, because the payload carries no field names or tags.
 */
#include "inventory_sqlite_anchor.h"

#include <infra_manager_schema/structures.h>

#include <pyx/anydescrptr.h>
#include <pyx/objptr.h>

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <unistd.h>
#include <unordered_map>

namespace bench {

namespace {

namespace mi = vzm::inventory::mob_info;
namespace vc = vzm::vcenter::mob_info;
using pyx::types::string8_t;
using pyx::types::variant_t;
using pyx::types::vector_t;

// Runs one or more statements separated by semicolons and stops at the first that fails. `error`
// is written on failure and left as it was on success.
bool Exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : "sqlite3_exec failed";
    // SQLite allocates the message, so SQLite's own function must free it; a null message is
    // accepted.
    sqlite3_free(message);
    return false;
}

// Deletes an existing file first, so the CREATE TABLE statements of the constructors meet an empty
// database. The store that receives the handle closes it.
sqlite3* OpenNew(const std::string& path)
{
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    return db;
}

// One prepared statement, finalised with the scope.
class Prepared
{
public:
    Prepared(sqlite3* db, const char* sql)
    {
        // The length -1 reads the SQL up to its terminating zero. A failed prepare leaves the
        // statement null: Run then returns false, and finalising null does nothing.
        sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    }
    ~Prepared() { sqlite3_finalize(m_statement); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
    sqlite3_stmt* operator*() const { return m_statement; }
    // Steps a statement that answers no row, then resets it.
    bool Run()
    {
        // The step's result is kept before the reset, which makes the statement ready for the next
        // row. A reset leaves the bindings in place, so callers bind every parameter again for
        // each row.
        const int step = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        return step == SQLITE_DONE;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// --- the compact store's payloads -----------------------------------------------------

class Writer
{
public:
    // Public so that Save can clear it and use one buffer for all records.
    std::string bytes;
    // Fixed-width values are copied in the machine's own byte order. On a little-endian machine
    // the number 3 becomes the bytes 03 00 00 00, and Reader::Fixed copies them back the same way.
    void U32(uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); }
    void U64(uint64_t value) { bytes.append(reinterpret_cast<const char*>(&value), 8); }
    void Bool(bool value) { bytes.push_back(value ? 1 : 0); }
    void Guid(const pyx::guid_t& value)
    {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
    }
    // A byte count followed by the bytes, without a terminator: "vm-1" takes 4 + 4 = 8 bytes.
    void S8(const string8_t& text)
    {
        U32(text.size());
        bytes.append(text.data(), text.size());
    }
    // The prefix counts UTF-16 units, not bytes: two units are stored as the number 2 and 4 bytes.
    void S16(const pyx::string16_t& text)
    {
        U32(text.size());
        bytes.append(reinterpret_cast<const char*>(text.data()), size_t(text.size()) * 2);
    }
    void Ids(const vector_t<string8_t>& ids)
    {
        U32(ids.size());
        for (const string8_t& id : ids)
            S8(id);
    }
};

// A cursor over memory that it does not own or copy. The first read that runs past the end clears
// `ok`, and nothing sets it again. The cursor stays where it was, so later, smaller reads may
// still return values, but these mean nothing. Callers may therefore read a whole record and test
// `ok` once at the end.
class Reader
{
public:
    Reader(const void* data, size_t size) : m_at(static_cast<const char*>(data)), m_end(m_at + size)
    {
    }
    bool ok = true;
    uint32_t U32() { return Fixed<uint32_t>(); }
    uint64_t U64() { return Fixed<uint64_t>(); }
    bool Bool() { return Fixed<uint8_t>() != 0; }
    pyx::guid_t Guid() { return Fixed<pyx::guid_t>(); }
    string8_t S8()
    {
        // When the prefix itself cannot be read, the size is 0 and the result is an empty string,
        // with `ok` already false.
        const uint32_t size = U32();
        if (!Take(size))
            return string8_t();
        // Take has moved the cursor past the text, hence the step back by `size`.
        return string8_t(m_at - size, size);
    }
    pyx::string16_t S16()
    {
        const uint32_t size = U32();
        // Widened before doubling: in 32 bits a count of 0x80000000 would double to 0 and pass the
        // check.
        if (!Take(size_t(size) * 2))
            return pyx::string16_t();
        pyx::string16_t text;
        const char* from = m_at - size_t(size) * 2;
        for (uint32_t i = 0; i < size; ++i) {
            char16_t unit;
            // A unit may start at an odd address within the payload, so it is copied out instead
            // of being read through a char16_t pointer.
            std::memcpy(&unit, from + 2 * i, 2);
            text.push_back(unit);
        }
        return text;
    }
    vector_t<string8_t> Ids()
    {
        vector_t<string8_t> ids;
        // Testing `ok` on each turn ends the loop early when the count is larger than the payload
        // can hold, since every string takes at least its four prefix bytes.
        for (uint32_t i = U32(); ok && i > 0; --i)
            ids.push_back(S8());
        return ids;
    }

private:
    template <class T> T Fixed()
    {
        // Zero-initialised, so a read past the end yields 0, false or an all-zero structure.
        T value{};
        if (Take(sizeof(T)))
            std::memcpy(&value, m_at - sizeof(T), sizeof(T));
        return value;
    }
    bool Take(size_t size)
    {
        // Compares with the bytes left instead of advancing first, so an oversized length never
        // forms a pointer beyond the end.
        if (static_cast<size_t>(m_end - m_at) < size) {
            ok = false;
            return false;
        }
        m_at += size;
        return true;
    }
    const char* m_at;
    const char* m_end;
};

// The fields shared by all records come first in every payload. Get must read them in this order.
void Put(Writer& w, const vzm::inventory::MobInfoBase& r)
{
    w.S8(r.mobId);
    w.U32(r.mobType.value());
    w.S16(r.name);
}
void Get(Reader& r, vzm::inventory::MobInfoBase& o)
{
    o.mobId = r.S8();
    // The stored number is cast without a range check, so it comes back exactly as Put wrote it.
    o.mobType = static_cast<vzm::inventory::mob_type::Enum>(r.U32());
    o.name = r.S16();
}
// Works for a type that has these three members; here it follows PutVm for the vCenter machine.
template <class T> void PutVcenter(Writer& w, const T& r)
{
    w.S8(r.moRef);
    w.S8(r.parent);
    w.U32(r.customFields.size());
    for (const auto& field : r.customFields) {
        w.U32(static_cast<uint32_t>(field.key));
        w.S8(field.name);
        w.S8(field.value);
    }
}
template <class T> void GetVcenter(Reader& r, T& o)
{
    o.moRef = r.S8();
    o.parent = r.S8();
    for (uint32_t i = r.U32(); r.ok && i > 0; --i) {
        vzm::vcenter::VcCustomField field;
        // The signed key travels as its 32-bit pattern: -1 is written as 0xFFFFFFFF and becomes -1
        // again here.
        field.key = static_cast<int32_t>(r.U32());
        field.name = r.S8();
        field.value = r.S8();
        o.customFields.push_back(field);
    }
}
void PutProducts(Writer& w, const vector_t<mi::ProductInfo>& products)
{
    w.U32(products.size());
    for (const auto& product : products) {
        w.S16(product.name);
        w.S16(product.vendor);
        w.S16(product.version);
    }
}
void GetProducts(Reader& r, vector_t<mi::ProductInfo>& products)
{
    for (uint32_t i = r.U32(); r.ok && i > 0; --i) {
        mi::ProductInfo product;
        product.name = r.S16();
        product.vendor = r.S16();
        product.version = r.S16();
        products.push_back(product);
    }
}
// Writes the machine fields common to both machine types. A field added here needs its counterpart
// at the same place in GetVm, or every later field is read from the wrong offset.
void PutVm(Writer& w, const mi::VirtualMachine& vm)
{
    Put(w, vm);
    w.U32(vm.diskInfo.size());
    for (const auto& disk : vm.diskInfo) {
        w.U32(disk.sizeMB);
        w.U32(disk.freeMB);
    }
    w.S8(vm.guestOs.fullName);
    w.S8(vm.guestOs.guestTypeId);
    w.Bool(vm.guestOs.isServer);
    w.U32(vm.nicInfo.size());
    for (const auto& nic : vm.nicInfo) {
        w.Bool(nic.connected);
        w.S8(nic.networkName);
        w.S8(nic.macAddr);
        // A nested list with its own count, inside the counted list of network cards.
        w.Ids(nic.ipAddrs);
    }
    w.U64(vm.bootTime.GetValue());
    w.Guid(vm.uuid);
    w.S16(vm.hostName);
    PutProducts(w, vm.productInfo);
    w.Bool(vm.isSVM);
    w.U32(vm.powerState);
    w.Guid(vm.instanceUuid);
    w.Guid(vm.locationId);
    w.S8(vm.ipAddress);
    w.S8(vm.host);
    w.Bool(vm.isTemplate);
    w.Bool(vm.isManaged);
}
// Expects a newly made record: the lists are appended to, so earlier entries would remain in front
// of the decoded ones.
void GetVm(Reader& r, mi::VirtualMachine& vm)
{
    Get(r, vm);
    for (uint32_t i = r.U32(); r.ok && i > 0; --i) {
        mi::DiskInfo disk;
        disk.sizeMB = r.U32();
        disk.freeMB = r.U32();
        vm.diskInfo.push_back(disk);
    }
    vm.guestOs.fullName = r.S8();
    vm.guestOs.guestTypeId = r.S8();
    vm.guestOs.isServer = r.Bool();
    for (uint32_t i = r.U32(); r.ok && i > 0; --i) {
        mi::NicInfo nic;
        nic.connected = r.Bool();
        nic.networkName = r.S8();
        nic.macAddr = r.S8();
        nic.ipAddrs = r.Ids();
        vm.nicInfo.push_back(nic);
    }
    // The time is rebuilt from the raw 64-bit value that PutVm took with GetValue.
    vm.bootTime = pyx::datetime_t(r.U64());
    vm.uuid = r.Guid();
    vm.hostName = r.S16();
    GetProducts(r, vm.productInfo);
    vm.isSVM = r.Bool();
    vm.powerState = r.U32();
    vm.instanceUuid = r.Guid();
    vm.locationId = r.Guid();
    vm.ipAddress = r.S8();
    vm.host = r.S8();
    vm.isTemplate = r.Bool();
    vm.isManaged = r.Bool();
}

// The payload of every record type the synthetic inventory holds; false for
// another type.
bool Encode(pyx::types::serid_t type, const void* object, Writer& w)
{
    // The casts below are unchecked, so `type` must be the id of the object's real type. A new
    // case needs a matching one in Decode.
    switch (type) {
    case 0x88B06FF9u: {
        const auto& vm = *static_cast<const vc::VirtualMachine*>(object);
        PutVm(w, vm);
        // The vCenter fields follow the common machine part, and the fields of this type alone
        // come last.
        PutVcenter(w, vm);
        w.S16(vm.configPathRelative);
        w.S16(vm.configPath);
        w.U32(vm.dataStoreUrls.size());
        for (const auto& url : vm.dataStoreUrls) {
            w.S16(url.name);
            w.S16(url.url);
        }
        w.S8(vm.parentFolder);
        w.S8(vm.parentResourcePool);
        return true;
    }
    case 0xB0A0BB8Au:
        PutVm(w, *static_cast<const mi::VirtualMachine*>(object));
        return true;
    case 0xECC7C0D6u: {
        const auto& host = *static_cast<const mi::Host*>(object);
        Put(w, host);
        w.S8(host.ipAddr);
        w.S16(host.version);
        w.U32(host.numCpus);
        w.U32(host.numCores);
        w.U32(host.cpuSpeedKHz);
        w.U32(host.memoryMB);
        w.U32(host.powerState);
        return true;
    }
    case 0x29FEA260u: {
        const auto& cluster = *static_cast<const mi::ComputeResource*>(object);
        Put(w, cluster);
        w.Bool(cluster.isCluster);
        w.Ids(cluster.hosts);
        return true;
    }
    case 0xCC83B885u:
        Put(w, *static_cast<const mi::ResourcePool*>(object));
        w.Bool(static_cast<const mi::ResourcePool*>(object)->isRoot);
        return true;
    case 0xD0017E50u: {
        const auto& vi = *static_cast<const mi::VirtualInfrastructure*>(object);
        Put(w, vi);
        w.S8(vi.uuid);
        w.S8(vi.infrastructureId);
        return true;
    }
    // Two types that store nothing beyond the common fields. The untyped pointer is cast straight
    // to the base, which requires the base to lie at the start of both.
    case 0xCC9187ECu:
    case 0x8508542Au:
        Put(w, *static_cast<const vzm::inventory::MobInfoBase*>(object));
        return true;
    default:
        return false;
    }
}

// Takes the memory from the given allocator because Decode passes that same allocator to the
// holder along with the object. The parentheses in T() value-initialise the record.
template <class T> T* Make(pyx::IAllocator* allocator)
{
    void* memory = allocator->Alloc(sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return new (memory) T();
}

// A new record of `type` from its payload, as a kind-17 value.
bool Decode(pyx::types::serid_t type, Reader& r, pyx::IMetaInfoProvider* provider,
            pyx::IAllocator* allocator, variant_t& value)
{
    // Looked up before any memory is taken, so an unknown type fails with nothing to give back.
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    if (PYX_FAILED(provider->GetMetaInfo(type, &descriptor)))
        return false;
    void* object = nullptr;
    switch (type) {
    case 0x88B06FF9u: {
        auto* vm = Make<vc::VirtualMachine>(allocator);
        object = vm;
        GetVm(r, *vm);
        GetVcenter(r, *vm);
        vm->configPathRelative = r.S16();
        vm->configPath = r.S16();
        for (uint32_t i = r.U32(); r.ok && i > 0; --i) {
            vc::DataStoreUrlPair url;
            url.name = r.S16();
            url.url = r.S16();
            vm->dataStoreUrls.push_back(url);
        }
        vm->parentFolder = r.S8();
        vm->parentResourcePool = r.S8();
        break;
    }
    case 0xB0A0BB8Au: {
        auto* vm = Make<mi::VirtualMachine>(allocator);
        object = vm;
        GetVm(r, *vm);
        break;
    }
    case 0xECC7C0D6u: {
        auto* host = Make<mi::Host>(allocator);
        object = host;
        Get(r, *host);
        host->ipAddr = r.S8();
        host->version = r.S16();
        // Encode widened the two counts to 32 bits. They are read at that width and then narrowed
        // to 16.
        host->numCpus = static_cast<uint16_t>(r.U32());
        host->numCores = static_cast<uint16_t>(r.U32());
        host->cpuSpeedKHz = r.U32();
        host->memoryMB = r.U32();
        host->powerState = r.U32();
        break;
    }
    case 0x29FEA260u: {
        auto* cluster = Make<mi::ComputeResource>(allocator);
        object = cluster;
        Get(r, *cluster);
        cluster->isCluster = r.Bool();
        cluster->hosts = r.Ids();
        break;
    }
    case 0xCC83B885u: {
        auto* pool = Make<mi::ResourcePool>(allocator);
        object = pool;
        Get(r, *pool);
        pool->isRoot = r.Bool();
        break;
    }
    case 0xD0017E50u: {
        auto* vi = Make<mi::VirtualInfrastructure>(allocator);
        object = vi;
        Get(r, *vi);
        vi->uuid = r.S8();
        vi->infrastructureId = r.S8();
        break;
    }
    case 0xCC9187ECu:
        object = Make<mi::DataCenter>(allocator);
        Get(r, *static_cast<mi::DataCenter*>(object));
        break;
    case 0x8508542Au:
        object = Make<mi::Folder>(allocator);
        Get(r, *static_cast<mi::Folder*>(object));
        break;
    default:
        return false;
    }
    // The holder takes the object before `ok` is examined, so a record cut short also has an
    // owner; the caller learns of the failure from the return value.
    pyx::anydescrptr_holder_t<void> holder;
    holder.Take(object, descriptor, allocator);
    value = variant_t(std::move(holder));
    return r.ok;
}

// The property number under which Save files every record and by which Load selects them. With the
// key (id, property) this gives one record per node.
constexpr uint32_t kMobInfo = 0xCC263B4Cu;

} // namespace

// --- the compact store ------------------------------------------------------------------

CompactStore::CompactStore(const std::string& path, pyx::IMetaInfoProvider* provider,
                           pyx::IAllocator* allocator)
    : m_db(OpenNew(path)), m_provider(provider), m_allocator(allocator)
{
    std::string error;
    // Tables WITHOUT ROWID are kept in primary key order, which is the order Load asks for. FULL
    // makes SQLite sync at commit, so a save includes the cost of reaching the disk.
    Exec(m_db,
         "PRAGMA synchronous = FULL;"
         "CREATE TABLE nodes (id TEXT PRIMARY KEY, parent TEXT) WITHOUT ROWID;"
         "CREATE TABLE properties (id TEXT NOT NULL, property INTEGER NOT NULL,"
         " type INTEGER NOT NULL, payload BLOB, PRIMARY KEY (id, property)) WITHOUT ROWID;"
         "CREATE TABLE root (id TEXT);",
         error);
}

// SQLite refuses to close a connection that still has statements. Those of Save and Load are local
// and finalised by then.
CompactStore::~CompactStore()
{
    sqlite3_close(m_db);
}

bool CompactStore::Save(const InventoryRecords& records, std::string& error)
{
    // IMMEDIATE takes the write lock at once. Deleting and inserting in one transaction also means
    // one commit for the whole inventory instead of one per row.
    if (!Exec(m_db, "BEGIN IMMEDIATE; DELETE FROM nodes; DELETE FROM properties; DELETE FROM root;",
              error))
        return false;
    {
        // The enclosing block finalises the three statements before COMMIT runs.
        Prepared node(m_db, "INSERT INTO nodes (id, parent) VALUES (?, ?)");
        Prepared property(
            m_db, "INSERT INTO properties (id, property, type, payload) VALUES (?, ?, ?, ?)");
        Prepared root(m_db, "INSERT INTO root (id) VALUES (?)");
        Writer writer;
        for (const InventoryRecords::Node& entry : records.nodes) {
            // SQLITE_STATIC tells SQLite not to copy the text, so the entry must stay unchanged
            // until Run has returned.
            sqlite3_bind_text(*node, 1, entry.id.data(), static_cast<int>(entry.id.size()),
                              SQLITE_STATIC);
            // A node without a parent is stored as NULL, which Load turns back into an empty
            // string.
            if (entry.parent.empty())
                sqlite3_bind_null(*node, 2);
            else
                sqlite3_bind_text(*node, 2, entry.parent.data(),
                                  static_cast<int>(entry.parent.size()), SQLITE_STATIC);
            if (!node.Run()) {
                error = sqlite3_errmsg(m_db);
                return false;
            }
            const auto& holder = entry.record.Get<pyx::anydescrptr_holder_t<void>>();
            // Without this, the payload would begin with the previous record's bytes. The buffer
            // is bound uncopied below and must not change before property.Run.
            writer.bytes.clear();
            if (!Encode(holder.type_id(), holder.get(), writer)) {
                error = "a record of a type the anchor does not write";
                return false;
            }
            sqlite3_bind_text(*property, 1, entry.id.data(), static_cast<int>(entry.id.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(*property, 2, kMobInfo);
            sqlite3_bind_int64(*property, 3, holder.type_id());
            sqlite3_bind_blob(*property, 4, writer.bytes.data(),
                              static_cast<int>(writer.bytes.size()), SQLITE_STATIC);
            if (!property.Run()) {
                error = sqlite3_errmsg(m_db);
                return false;
            }
        }
        sqlite3_bind_text(*root, 1, records.root.data(), static_cast<int>(records.root.size()),
                          SQLITE_STATIC);
        root.Run();
    }
    return Exec(m_db, "COMMIT", error);
}

bool CompactStore::Load(InventoryRecords& records, std::string& error)
{
    // Drops what the caller's object held, so loaded nodes are not added to older ones.
    records = InventoryRecords();
    // The transaction lets the queries below read the same state of the database.
    if (!Exec(m_db, "BEGIN", error))
        return false;
    bool ok = true;
    {
        Prepared root(m_db, "SELECT id FROM root");
        if (sqlite3_step(*root) == SQLITE_ROW)
            records.root = reinterpret_cast<const char*>(sqlite3_column_text(*root, 0));
        // Both tables in key order: one merge gives each node its record.
        Prepared nodes(m_db, "SELECT id, parent FROM nodes ORDER BY id");
        // Must use the same order as the query on nodes, since the merge below moves through both
        // results once, without searching.
        Prepared properties(
            m_db, "SELECT id, type, payload FROM properties WHERE property = ? ORDER BY id");
        sqlite3_bind_int64(*properties, 1, kMobInfo);
        // `more` tells whether the property cursor stands on a row not yet matched; it runs ahead
        // of the nodes.
        int more = sqlite3_step(*properties);
        while (ok && sqlite3_step(*nodes) == SQLITE_ROW) {
            InventoryRecords::Node entry;
            entry.id.assign(reinterpret_cast<const char*>(sqlite3_column_text(*nodes, 0)),
                            sqlite3_column_bytes(*nodes, 0));
            if (sqlite3_column_type(*nodes, 1) != SQLITE_NULL)
                entry.parent.assign(reinterpret_cast<const char*>(sqlite3_column_text(*nodes, 1)),
                                    sqlite3_column_bytes(*nodes, 1));
            // With nodes a, b, c and records for a and c, a matches and the cursor moves to c; b
            // differs and keeps an empty record; then c matches. This needs a node for every
            // property row, which Save provides by writing the two together.
            if (more == SQLITE_ROW &&
                entry.id == reinterpret_cast<const char*>(sqlite3_column_text(*properties, 0))) {
                // The reader points into memory that SQLite keeps until the next step of this
                // statement, so decoding has to finish before the cursor moves on.
                Reader reader(sqlite3_column_blob(*properties, 2),
                              sqlite3_column_bytes(*properties, 2));
                ok = Decode(static_cast<pyx::types::serid_t>(sqlite3_column_int64(*properties, 1)),
                            reader, m_provider, m_allocator, entry.record);
                more = sqlite3_step(*properties);
            }
            records.nodes.push_back(std::move(entry));
        }
    }
    if (!ok)
        error = "a payload did not decode";
    // COMMIT gets its own message string, so it cannot overwrite the decoding error. It stands
    // before `ok` in the condition, so the transaction ends even when a payload was refused.
    std::string ended;
    return Exec(m_db, "COMMIT", ended) && ok;
}

// --- the row store ------------------------------------------------------------------------

RowStore::RowStore(const std::string& path) : m_db(OpenNew(path))
{
    // Foreign keys are switched on for this connection because Save relies on the cascade:
    // deleting a node also deletes its values and descendants. The row with id 1 is the permanent
    // parent of the saved tree and survives every Save.
    std::string error;
    // pair_vault's tables and indexes.
    Exec(m_db,
         "PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;"
         "CREATE TABLE nodes (id INTEGER PRIMARY KEY,"
         " parent INTEGER REFERENCES nodes(id) ON DELETE CASCADE,"
         " position INTEGER NOT NULL, name BLOB NOT NULL);"
         "CREATE INDEX nodes_by_parent ON nodes(parent, position);"
         "CREATE TABLE node_values (node INTEGER NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,"
         " position INTEGER NOT NULL, name BLOB NOT NULL, type INTEGER NOT NULL, data,"
         " UNIQUE (node, name));"
         "CREATE INDEX values_by_node ON node_values(node, position);"
         "INSERT INTO nodes (id, parent, position, name) VALUES (1, NULL, 0, x'');",
         error);
}

RowStore::~RowStore()
{
    sqlite3_close(m_db);
}

namespace {

// Asks twice: first without a buffer to learn the length, then with a string of that length.
// `value` selects between the names of values and those of child nodes.
std::string NameAt(pyx::IStorage* node, uint32_t index, bool value)
{
    uint32_t length = 0;
    if (value)
        node->GetValueName(index, nullptr, &length);
    else
        node->GetNodeName(index, nullptr, &length);
    std::string name(length, '\0');
    if (value)
        node->GetValueName(index, name.data(), &length);
    else
        node->GetNodeName(index, name.data(), &length);
    return name;
}

// The payload of a value as pair_vault's row holds it.
void BindPayload(sqlite3_stmt* statement, int index, const variant_t& value)
{
    using namespace pyx::types;
    // The address points into `value`, and the text and byte cases bind it uncopied, so the
    // variant must outlive the statement's Run.
    const void* address = value.GetValueAddress();
    switch (value.GetKind()) {
    case vtString8: {
        const auto& text = *static_cast<const string8_t*>(address);
        // For an empty string a non-null pointer is passed on purpose: SQLite binds a null pointer
        // as NULL, not as an empty blob.
        sqlite3_bind_blob(statement, index, text.size() ? text.data() : "", text.size(),
                          SQLITE_STATIC);
        return;
    }
    case vtString16: {
        const auto& text = *static_cast<const pyx::string16_t*>(address);
        // The length is in bytes, twice the number of units.
        sqlite3_bind_blob(statement, index, text.size() ? text.data() : u"", text.size() * 2,
                          SQLITE_STATIC);
        return;
    }
    case vtByteRange: {
        const auto& range = *static_cast<const byte_range_t*>(address);
        sqlite3_bind_blob(statement, index,
                          range.size() ? static_cast<const void*>(range.first) : "", range.size(),
                          SQLITE_STATIC);
        return;
    }
    case vtByteVector: {
        const auto& bytes = *static_cast<const byte_vector_t*>(address);
        // Static, so its address remains valid after this function returns. It stands in for the
        // first element, which an empty vector does not have.
        static const uint8_t none = 0;
        sqlite3_bind_blob(statement, index, bytes.empty() ? &none : &bytes[0], bytes.size(),
                          SQLITE_STATIC);
        return;
    }
    case vtDouble:
        sqlite3_bind_double(statement, index, *static_cast<const double*>(address));
        return;
    case vtBool:
        sqlite3_bind_int64(statement, index, *static_cast<const bool*>(address));
        return;
    case vtInt8:
        sqlite3_bind_int64(statement, index, *static_cast<const int8_t*>(address));
        return;
    case vtInt16:
        sqlite3_bind_int64(statement, index, *static_cast<const int16_t*>(address));
        return;
    case vtInt32:
        sqlite3_bind_int64(statement, index, *static_cast<const int32_t*>(address));
        return;
    case vtInt64:
        sqlite3_bind_int64(statement, index, *static_cast<const int64_t*>(address));
        return;
    case vtUInt8:
        sqlite3_bind_int64(statement, index, *static_cast<const uint8_t*>(address));
        return;
    case vtUInt16:
        sqlite3_bind_int64(statement, index, *static_cast<const uint16_t*>(address));
        return;
    case vtUInt32:
        sqlite3_bind_int64(statement, index, *static_cast<const uint32_t*>(address));
        return;
    case vtUInt64:
        // SQLite integers are signed, so large values are stored by bit pattern: the highest
        // 64-bit value becomes -1, and PayloadOf casts it back.
        sqlite3_bind_int64(statement, index,
                           static_cast<int64_t>(*static_cast<const uint64_t*>(address)));
        return;
    case vtDateTime:
        sqlite3_bind_int64(
            statement, index,
            static_cast<int64_t>(static_cast<const pyx::datetime_t*>(address)->GetValue()));
        return;
    // Other kinds leave no data. Their tag is still written beside the NULL, and a tag that
    // PayloadOf does not know gives an empty variant.
    default:
        sqlite3_bind_null(statement, index);
        return;
    }
}

// The inverse of BindPayload. The tag, not the column's SQLite type, decides how the data is read,
// because several kinds share the blob and integer forms.
variant_t PayloadOf(sqlite3_stmt* statement, int column, uint32_t tag)
{
    using namespace pyx::types;
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    const int64_t number = sqlite3_column_int64(statement, column);
    switch (tag) {
    case vtString8:
        // SQLite returns a null pointer for a blob of length zero, hence the substitute.
        return variant_t(string8_t(bytes ? bytes : "", static_cast<uint32_t>(size)));
    case vtString16: {
        pyx::string16_t text;
        // Takes whole units only: 5 bytes give the units at offsets 0 and 2, and the last byte is
        // ignored.
        for (int i = 0; i + 1 < size; i += 2) {
            char16_t unit;
            std::memcpy(&unit, bytes + i, 2);
            text.push_back(unit);
        }
        return variant_t(std::move(text));
    }
    // Also serves values that were byte ranges, since Save stores those under this tag.
    case vtByteVector: {
        byte_vector_t vector;
        if (size)
            vector.insert(vector.end(), reinterpret_cast<const uint8_t*>(bytes),
                          static_cast<uint32_t>(size));
        return variant_t(std::move(vector));
    }
    case vtDouble:
        return variant_t(sqlite3_column_double(statement, column));
    case vtBool:
        return variant_t(number != 0);
    case vtInt8:
        return variant_t(static_cast<int8_t>(number));
    case vtInt16:
        return variant_t(static_cast<int16_t>(number));
    case vtInt32:
        return variant_t(static_cast<int32_t>(number));
    case vtInt64:
        return variant_t(number);
    case vtUInt8:
        return variant_t(static_cast<uint8_t>(number));
    case vtUInt16:
        return variant_t(static_cast<uint16_t>(number));
    case vtUInt32:
        return variant_t(static_cast<uint32_t>(number));
    case vtUInt64:
        return variant_t(static_cast<uint64_t>(number));
    case vtDateTime:
        return variant_t(pyx::datetime_t(static_cast<uint64_t>(number)));
    default:
        return variant_t();
    }
}

} // namespace

bool RowStore::Save(pyx::IStorage* top, std::string& error)
{
    // Spares the permanent row. The values need no DELETE of their own, as the cascade removes
    // them with their nodes.
    if (!Exec(m_db, "BEGIN IMMEDIATE; DELETE FROM nodes WHERE id <> 1;", error))
        return false;
    Prepared node(m_db, "INSERT INTO nodes (id, parent, position, name) VALUES (?, ?, ?, ?)");
    Prepared value(
        m_db, "INSERT INTO node_values (node, position, name, type, data) VALUES (?, ?, ?, ?, ?)");
    // Id 1 belongs to the permanent row, so the tree's top becomes 2.
    int64_t next = 2;
    // Depth first, ids given in the order of the walk.
    struct Walk
    {
        RowStore* store;
        // One pair of statements serves the whole recursion. That works because Run resets a
        // statement before Write descends, and each level binds all parameters anew.
        Prepared& node;
        Prepared& value;
        int64_t& next;
        bool Write(pyx::IStorage* storage, int64_t parent, uint32_t position)
        {
            // For a top with children A and C, where A has a child B, the ids are top 2, A 3, B 4
            // and C 5.
            const int64_t id = next++;
            uint32_t length = 0;
            storage->GetName(nullptr, &length);
            std::string name(length, '\0');
            storage->GetName(name.data(), &length);
            sqlite3_bind_int64(*node, 1, id);
            sqlite3_bind_int64(*node, 2, parent);
            sqlite3_bind_int64(*node, 3, position);
            sqlite3_bind_blob(*node, 4, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            // The node's row must exist before its values and children are inserted, because their
            // foreign keys refer to it.
            if (!node.Run())
                return false;
            uint32_t values = 0;
            storage->GetValuesCount(&values);
            for (uint32_t i = 0; i < values; ++i) {
                const std::string valueName = NameAt(storage, i, true);
                variant_t stored;
                storage->GetValueByIndex(i, &stored, 0);
                sqlite3_bind_int64(*value, 1, id);
                sqlite3_bind_int64(*value, 2, i);
                sqlite3_bind_blob(*value, 3, valueName.data(), static_cast<int>(valueName.size()),
                                  SQLITE_STATIC);
                // A byte range is kept as a byte vector, as pair_vault does.
                const uint32_t kind = stored.GetKind();
                sqlite3_bind_int64(
                    *value, 4, kind == pyx::types::vtByteRange ? pyx::types::vtByteVector : kind);
                // `stored` and `valueName` are bound uncopied and live until the end of this turn,
                // past the Run below.
                BindPayload(*value, 5, stored);
                if (!value.Run())
                    return false;
            }
            uint32_t children = 0;
            storage->GetNodesCount(&children);
            for (uint32_t i = 0; i < children; ++i) {
                pyx::objptr_t<pyx::IStorage> child;
                storage->GetNodeByIndex(i, child.Ref());
                // `i` becomes the child's position, by which Load restores the order among
                // siblings.
                if (!Write(child.get(), id, i))
                    return false;
            }
            return true;
        }
    } walk{this, node, value, next};
    if (!walk.Write(top, 1, 0)) {
        error = sqlite3_errmsg(m_db);
        return false;
    }
    return Exec(m_db, "COMMIT", error);
}

// Rebuilds the saved tree inside `top`, which takes the place of the saved top node; that node's
// name is read but not applied. If nothing was saved, both loops find no rows and `top` is left as
// it is.
bool RowStore::Load(pyx::IStorage* top, std::string& error)
{
    if (!Exec(m_db, "BEGIN", error))
        return false;
    // Every row below the root, parents before children, in their order.
    Prepared nodes(m_db,
                   "SELECT id, parent, name FROM nodes WHERE id <> 1 ORDER BY parent, position");
    Prepared values(m_db, "SELECT node, name, type, data FROM node_values ORDER BY node, position");
    std::unordered_map<int64_t, pyx::objptr_t<pyx::IStorage>> made;
    // Children grouped by parent id. The query sorts by position within a parent, so each list is
    // already in its saved order.
    std::unordered_map<int64_t, std::vector<std::pair<int64_t, std::string>>> children;
    int64_t first = 0;
    while (sqlite3_step(*nodes) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(*nodes, 0);
        const int64_t parent = sqlite3_column_int64(*nodes, 1);
        std::string name(static_cast<const char*>(sqlite3_column_blob(*nodes, 2)),
                         sqlite3_column_bytes(*nodes, 2));
        // The one row below the permanent row is the saved top, and its id is the key under which
        // `top` is entered.
        if (parent == 1)
            first = id;
        else
            children[parent].emplace_back(id, std::move(name));
    }
    made[first] = top;
    std::vector<int64_t> queue{first};
    // Goes breadth first, so a parent's storage exists before its children are created in it. For
    // the ids 2, 3, 4 and 5, with 4 below 3, the queue grows to 2, 3, 5, 4. An index is used
    // because push_back may move the queue's elements.
    for (size_t at = 0; at < queue.size(); ++at) {
        for (const auto& child : children[queue[at]]) {
            pyx::objptr_t<pyx::IStorage> created;
            made[queue[at]]->CreateNode(child.second.c_str(), created.Ref());
            made[child.first] = created;
            queue.push_back(child.first);
        }
    }
    while (sqlite3_step(*values) == SQLITE_ROW) {
        const auto owner = made.find(sqlite3_column_int64(*values, 0));
        // A value whose node was not rebuilt has nowhere to go and is passed over.
        if (owner == made.end())
            continue;
        const std::string name(static_cast<const char*>(sqlite3_column_blob(*values, 1)),
                               sqlite3_column_bytes(*values, 1));
        const variant_t stored =
            PayloadOf(*values, 3, static_cast<uint32_t>(sqlite3_column_int64(*values, 2)));
        // The rows arrive sorted by node and position, so each storage receives its values in the
        // order in which they were saved.
        owner->second->SetValue(name.c_str(), &stored, 0);
    }
    return Exec(m_db, "COMMIT", error);
}

} // namespace bench
