// The record form of the stored inventory: below the node
// "vzm_inventory_tree", the child "records" holds one value per inventory
// node, named by its id, whose bytes are that node's id, parent link and
// properties as one InventoryHolder in the host's binary serializer's form.
// The node itself carries the root id, the form, the token of the save and
// the number of values that stand for deleted nodes. A node of an earlier
// build holds the inventory in parts instead, which still load.
//
// A save writes only the nodes that differ from the stored inventory it
// descends from (shared values are compared by identity: a value that was
// set again counts as changed), and marks deleted nodes by an empty value,
// since a storage cannot delete a single value. Everything goes into one
// storage transaction, made durable by the flush at the end, so that the
// store holds the old save or the new one whole. Where the store keeps no
// transactions, the form value is kFormWriting until a save is complete,
// and such a torn save is refused when it is read.
#include "stored_records.h"

#include "trace_text.h"

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/remoting_layer.h>
#include <pyx/variant.h>
#include <vzmmain/helpers/serializable_storage.h>

#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace vzm {
namespace inventory {

const char* const kInventoryNodeName = "vzm_inventory_tree";
const char* const kPartCountValueName = "partsCount";
const char* const kFormValueName = "form";
const char* const kRecordsNodeName = "records";

namespace {

using pyx::result_t;
using pyx::types::variant_t;
using Slot = NodeTable::Slot;

// The steps of opening the node and of reading the parts are traced under
// the name they have always been traced under; the record form's own steps
// under its own.
constexpr const char* kInventorySource = "source\\inventory";
constexpr const char* kSourceFile = "source\\stored_records";
constexpr const char* kRootValueName = "rootId";
constexpr const char* kTokenValueName = "saveId";
constexpr const char* kDeletedValueName = "deletedCount";
// Values of deleted nodes that a save lets stand before it writes the whole
// inventory anew: a quarter of the live ones, and a few in any case.
constexpr uint64_t kDeletedSlack = 256;

// A token no earlier save of any process is likely to have used.
uint64_t NewToken()
{
    static std::mutex mutex;
    static std::mt19937_64 generator{[] {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    }()};
    std::lock_guard<std::mutex> lock(mutex);
    uint64_t token = 0;
    while (token == 0)
        token = generator();
    return token;
}

// The value name of a node: its id, unless the id holds a zero byte or
// starts with 0x01; those are 0x01 and the id's bytes in hexadecimal, which
// no plain id can be. The load reads the id from the bytes and refuses a
// value whose name is not this one: a save of what changed writes each
// record, and each deletion, under this name.
std::string RecordName(const MobId& id)
{
    bool plain = id.size() != 0 && id.data()[0] != '\x01';
    for (uint32_t i = 0; plain && i < id.size(); ++i)
        plain = id.data()[i] != '\0';
    if (plain)
        return std::string(id.data(), id.size());
    static const char kHex[] = "0123456789abcdef";
    std::string name(1, '\x01');
    for (uint32_t i = 0; i < id.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(id.data()[i]);
        name.push_back(kHex[byte >> 4]);
        name.push_back(kHex[byte & 15]);
    }
    return name;
}

bool IsMissing(result_t result) noexcept
{
    return result == pyx::eNotFound || result == pyx::eFileNotFound || result == pyx::ePathNotFound;
}

// A value that is there but not of the type its reader asks for.
bool IsUnreadable(result_t result) noexcept
{
    return result == pyx::eInvalidType || result == pyx::eInvalidSize;
}

// A value or node that is missing, or a value of another type: in a record
// form that says it is whole, that is damage, whatever the store answered.
result_t AsDamage(result_t result) noexcept
{
    return IsMissing(result) || IsUnreadable(result) ? pyx::eBasesCorrupted : result;
}

// The name of the value at `index` of `node`.
result_t ReadName(pyx::IStorage* node, uint32_t index, std::string& name)
{
    uint32_t length = 0;
    result_t result = node->GetValueName(index, nullptr, &length);
    if (PYX_FAILED(result))
        return result;
    name.assign(size_t(length) + 1, '\0');
    uint32_t room = length + 1;
    result = node->GetValueName(index, &name[0], &room);
    if (PYX_FAILED(result))
        return result;
    name.resize(room);
    return pyx::sOK;
}

// A value of the node, read as the caller's variant asks; `present` is
// false when the node has none.
result_t ReadValue(pyx::IStorage* node, const char* name, variant_t& value, bool& present)
{
    const result_t read = node->GetValue(name, &value, 0);
    present = PYX_SUCCEEDED(read);
    return IsMissing(read) ? pyx::sOK : read;
}

// The part's value name: "data", "data1", "data2" ...
pyx::string16_t GetNodeName(uint32_t nodeIndex)
{
    std::u16string name = u"data";
    if (nodeIndex != 0)
        for (char c : std::to_string(nodeIndex))
            name.push_back(static_cast<char16_t>(c));
    return pyx::string16_t(name.c_str());
}

// What the storage's save and load both begin with: the holder's
// descriptor, the storage service, its node "vzm_inventory_tree" (appended
// when missing) and the serializable data storage over the node. A load
// reads a snapshot of the node where the storage offers one, so that it sees
// one save whole however long it reads; `durable` is false when the node
// has not been made durable yet (then nothing is stored).
struct StorageNode
{
    const pyx::SerObjDescriptorEntry* descr = nullptr;
    pyx::objptr_t<pyx::IPersistentStorageService> storage;
    pyx::objptr_t<pyx::IStorage> node;
    pyx::objptr_t<pyx::ISerializableDataStorage> serializableDataStorage;
    bool durable = true;
};
result_t BeginStorage(pyx::IServiceLocator* locator, pyx::ITracer* tracer, bool reading,
                      StorageNode& opened)
{
    result_t result = pyx::sOK;
    opened.descr = HolderDescriptor(locator, tracer, result);
    if (!opened.descr)
        return result;
    pyx::objptr_t<pyx::IPersistentStorageService>& storage = opened.storage;
    pyx::objptr_t<pyx::IStorage>& node = opened.node;
    pyx::objptr_t<pyx::ISerializableDataStorage>& serializableDataStorage =
        opened.serializableDataStorage;
    result = TraceCheck(tracer, kInventorySource, __LINE__,
                        "pyx::GetInterface(GetServiceLocator(), storage.Ref())",
                        pyx::GetInterface(locator, storage.Ref()));
    if (PYX_FAILED(result))
        return result;
    result =
        TraceCheck(tracer, kInventorySource, __LINE__,
                   "pyx::storage::GetOrAppendNode(storage, \"vzm_inventory_tree\", node.Ref())",
                   pyx::storage::GetOrAppendNode(storage.get(), kInventoryNodeName, node.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorageSnapshotSource> source;
    if (reading && PYX_SUCCEEDED(pyx::QueryInterface(node, source.Ref()))) {
        pyx::objptr_t<pyx::IStorage> snapshot;
        result = source->TakeSnapshot(snapshot.Ref());
        if (result == pyx::ePathNotFound) {
            opened.durable = false;
            return pyx::sOK;
        }
        result = TraceCheck(tracer, kInventorySource, __LINE__,
                            "source->TakeSnapshot(snapshot.Ref())", result);
        if (PYX_FAILED(result))
            return result;
        node = snapshot;
    }
    return TraceCheck(
        tracer, kInventorySource, __LINE__,
        "helpers::CreateSerializableDataStorage(GetServiceLocator(), node, "
        "serializableDataStorage.Ref())",
        helpers::CreateSerializableDataStorage(locator, node.get(), serializableDataStorage.Ref()));
}

} // namespace

const pyx::SerObjDescriptorEntry* HolderDescriptor(pyx::IServiceLocator* locator,
                                                   pyx::ITracer* tracer, result_t& result)
{
    pyx::objptr_t<pyx::IMetaInfoProvider> meta;
    result = TraceCheck(tracer, kInventorySource, __LINE__,
                        "pyx::GetInterface(GetServiceLocator(), meta.Ref())",
                        pyx::GetInterface(locator, meta.Ref()));
    if (PYX_FAILED(result))
        return nullptr;
    const pyx::SerObjDescriptorEntry* descr = nullptr;
    result = TraceCheck(
        tracer, kInventorySource, __LINE__,
        "meta->GetMetaInfo(((pyx::types::serid_t)(pyx::SerObjId_Unqualified<detail::"
        "InventoryHolder>::eIID)), &descr)",
        meta->GetMetaInfo(pyx::SerObjId_Unqualified<detail::InventoryHolder>::eIID, &descr));
    return PYX_FAILED(result) ? nullptr : descr;
}

void AppendNodeRecords(const NodeTable& nodes, Slot slot, detail::InventoryHolder& holder)
{
    const NodeTable::Node& node = nodes[slot];
    if (node.parent != NodeTable::kNone) {
        detail::InventoryHolderParents record;
        record.parent = nodes[node.parent].id;
        record.child = node.id;
        holder.parentsList.push_back(std::move(record));
    }
    for (const NodeTable::Property& property : node.properties) {
        detail::InventoryHolderData record;
        record.mobId = node.id;
        record.propId = property.propId;
        // A record is written through a reference to the stored one: the
        // value is never changed (values are immutable once stored) and
        // outlives the holder, and the serializer writes a reference as
        // the value it refers to. Cloning every record for a save would
        // double the inventory's memory and most of the save's time.
        const variant_t& stored = *property.value;
        if (stored.Is<pyx::anydescrptr_holder_t<void>>()) {
            record.data = variant_t::MakeReference(const_cast<pyx::anydescrptr_holder_t<void>*>(
                &stored.Get<pyx::anydescrptr_holder_t<void>>()));
        } else {
            record.data = stored;
            if (record.data.GetKind() != stored.GetKind())
                throw std::bad_alloc();
        }
        holder.dataList.push_back(std::move(record));
    }
}

namespace {

// --- what changed -------------------------------------------------------------------------

// The nodes of a tree that differ from a stored one, in id order, and the
// stored nodes it no longer has.
struct Changes
{
    std::vector<Slot> changed;
    std::vector<const MobId*> gone;

    bool Empty() const noexcept { return changed.empty() && gone.empty(); }
};

// Whether the node `now` of `nodes` has the parent, property ids and values
// of `then` of `old`.
bool SameNode(const NodeTable& nodes, const NodeTable::Node& now, const NodeTable& old,
              const NodeTable::Node& then)
{
    bool same = (now.parent == NodeTable::kNone) == (then.parent == NodeTable::kNone) &&
                (now.parent == NodeTable::kNone || nodes[now.parent].id == old[then.parent].id) &&
                now.properties.size() == then.properties.size();
    for (size_t i = 0; same && i < now.properties.size(); ++i)
        same = now.properties[i].propId == then.properties[i].propId &&
               now.properties[i].value == then.properties[i].value;
    return same;
}

Changes Compare(const stored::Tree& now, const stored::Tree& then)
{
    Changes changes;
    const NodeTable& nodes = now.nodes;
    const NodeTable& old = then.nodes;
    for (const Slot slot : nodes.Order()) {
        const Slot before = old.Find(nodes[slot].id);
        if (before == NodeTable::kNone || !SameNode(nodes, nodes[slot], old, old[before]))
            changes.changed.push_back(slot);
    }
    for (const Slot slot : old.Order())
        if (nodes.Find(old[slot].id) == NodeTable::kNone)
            changes.gone.push_back(&old[slot].id);
    return changes;
}

// Whether `node` still holds the save `token` whole (the record form
// complete, the same token); then also its child "records" and the count of
// values that stand for deleted nodes.
bool HoldsSave(pyx::IStorage* node, uint64_t token, pyx::objptr_t<pyx::IStorage>& records,
               uint64_t& deleted)
{
    uint32_t parts = 0, form = kFormWriting;
    uint64_t stored = 0;
    variant_t partsValue = variant_t::MakeReference(&parts);
    variant_t formValue = variant_t::MakeReference(&form);
    variant_t tokenValue = variant_t::MakeReference(&stored);
    variant_t deletedValue = variant_t::MakeReference(&deleted);
    bool hasParts = false, hasForm = false, hasToken = false, hasDeleted = false;
    const bool whole =
        PYX_SUCCEEDED(ReadValue(node, kPartCountValueName, partsValue, hasParts)) &&
        PYX_SUCCEEDED(ReadValue(node, kFormValueName, formValue, hasForm)) &&
        PYX_SUCCEEDED(ReadValue(node, kTokenValueName, tokenValue, hasToken)) &&
        PYX_SUCCEEDED(ReadValue(node, kDeletedValueName, deletedValue, hasDeleted)) && hasParts &&
        parts == kSaveInProgress && hasForm && form == kFormRecords && hasToken &&
        stored == token && hasDeleted &&
        PYX_SUCCEEDED(node->GetNode(kRecordsNodeName, records.Ref()));
    if (!whole) {
        records.reset();
        deleted = 0;
    }
    return whole;
}

// --- how a save is written ----------------------------------------------------------------

// Writes one save into the node: marks it as being written, writes records
// and deletions, then the root, token and deleted count, marks it whole and
// flushes the storage, which makes all of it one transaction.
class RecordWriter
{
public:
    RecordWriter(const stored::Context& context, const StorageNode& opened,
                 pyx::remoting::IRemotingSerializer* serializer, const NodeTable& nodes)
        : m_context(context), m_opened(opened), m_serializer(serializer), m_nodes(nodes)
    {
        m_part.mobList.push_back(MobId());
    }

    // A whole save clears the node first; a save of what changed writes
    // into `records`, the node's child.
    result_t Begin(bool whole, pyx::objptr_t<pyx::IStorage> records)
    {
        pyx::IStorage* const node = m_opened.node.get();
        pyx::ITracer* const tracer = m_context.tracer;
        if (whole) {
            const result_t cleared =
                TraceCheck(tracer, kSourceFile, __LINE__, "pyx::storage::Clear(node)",
                           pyx::storage::Clear(node));
            if (PYX_FAILED(cleared))
                return cleared;
        }
        m_records = std::move(records);
        const variant_t inProgress(kSaveInProgress), writing(kFormWriting);
        result_t result = TraceCheck(tracer, kSourceFile, __LINE__,
                                     "node->SetValue(kPartCountValueName, &inProgress, 0)",
                                     node->SetValue(kPartCountValueName, &inProgress, 0));
        if (PYX_SUCCEEDED(result))
            result = TraceCheck(tracer, kSourceFile, __LINE__,
                                "node->SetValue(kFormValueName, &writing, 0)",
                                node->SetValue(kFormValueName, &writing, 0));
        if (PYX_SUCCEEDED(result) && !m_records)
            result = TraceCheck(tracer, kSourceFile, __LINE__,
                                "node->CreateNode(kRecordsNodeName, records.Ref())",
                                node->CreateNode(kRecordsNodeName, m_records.Ref()));
        return result;
    }

    // The record of the node at `slot`.
    result_t Write(Slot slot)
    {
        const NodeTable::Node& entry = m_nodes[slot];
        m_part.mobList[0] = entry.id;
        m_part.parentsList.clear();
        m_part.dataList.clear();
        AppendNodeRecords(m_nodes, slot, m_part);
        pyx::IAllocator* const allocator = m_context.allocator;
        void* block = nullptr;
        uint32_t size = 0;
        result_t step =
            m_serializer->SerializeBlock(&m_part, m_opened.descr, allocator, &block, &size);
        if (PYX_SUCCEEDED(step)) {
            pyx::types::byte_range_t range;
            range.first = static_cast<unsigned char*>(block);
            range.last = range.first + size;
            const variant_t bytes(range);
            step = m_records->SetValue(RecordName(entry.id).c_str(), &bytes, 0);
        }
        if (block)
            allocator->Free(block);
        if (PYX_FAILED(step))
            TraceCheck(m_context.tracer, kSourceFile, __LINE__,
                       "records->SetValue(RecordName(id), &bytes, 0)", step);
        return step;
    }

    // The deletion of the node `id`.
    result_t Erase(const MobId& id)
    {
        const variant_t none{};
        return TraceCheck(m_context.tracer, kSourceFile, __LINE__,
                          "records->SetValue(RecordName(id), &none, 0)",
                          m_records->SetValue(RecordName(id).c_str(), &none, 0));
    }

    // The node's values, the form whole, the flush; `token` is the save's.
    result_t Complete(const MobId& root, uint64_t deleted, uint64_t& token)
    {
        pyx::IStorage* const node = m_opened.node.get();
        pyx::ITracer* const tracer = m_context.tracer;
        const uint64_t made = NewToken();
        const variant_t rootValue(root), tokenValue(made), deletedValue(deleted),
            complete(kFormRecords);
        result_t result = TraceCheck(tracer, kSourceFile, __LINE__,
                                     "node->SetValue(kRootValueName, &rootValue, 0)",
                                     node->SetValue(kRootValueName, &rootValue, 0));
        if (PYX_SUCCEEDED(result))
            result = TraceCheck(tracer, kSourceFile, __LINE__,
                                "node->SetValue(kTokenValueName, &tokenValue, 0)",
                                node->SetValue(kTokenValueName, &tokenValue, 0));
        if (PYX_SUCCEEDED(result))
            result = TraceCheck(tracer, kSourceFile, __LINE__,
                                "node->SetValue(kDeletedValueName, &deletedValue, 0)",
                                node->SetValue(kDeletedValueName, &deletedValue, 0));
        if (PYX_SUCCEEDED(result))
            result = TraceCheck(tracer, kSourceFile, __LINE__,
                                "node->SetValue(kFormValueName, &complete, 0)",
                                node->SetValue(kFormValueName, &complete, 0));
        if (PYX_SUCCEEDED(result))
            result = TraceCheck(tracer, kSourceFile, __LINE__, "storage->Flush()",
                                m_opened.storage->Flush());
        if (PYX_SUCCEEDED(result))
            token = made;
        return result;
    }

private:
    const stored::Context& m_context;
    const StorageNode& m_opened;
    pyx::remoting::IRemotingSerializer* m_serializer;
    const NodeTable& m_nodes;
    pyx::objptr_t<pyx::IStorage> m_records;
    detail::InventoryHolder m_part;
};

// --- the loads ----------------------------------------------------------------------------

// Appends what `read` holds to `holder`: its ids, links and properties.
void MoveInto(detail::InventoryHolder& holder, detail::InventoryHolder& read)
{
    for (MobId& id : read.mobList)
        holder.mobList.push_back(std::move(id));
    for (auto& link : read.parentsList)
        holder.parentsList.push_back(std::move(link));
    for (auto& data : read.dataList)
        holder.dataList.push_back(std::move(data));
}

// The line a load traces after a part, or after all records, are read.
void TraceLoaded(pyx::ITracer* tracer, uint64_t read, const detail::InventoryHolder& holder)
{
    pyx::detail::TraceLine(
        tracer, pyx::trace_level::Detail,
        "LoadFromXmlFileImpl.LoadFromXmlFile: ", static_cast<unsigned long long>(read),
        " mobList.size=", static_cast<unsigned long long>(holder.mobList.size()),
        ", parentsList.size=", static_cast<unsigned long long>(holder.parentsList.size()),
        ", dataList.size=", static_cast<unsigned long long>(holder.dataList.size()));
}

// Reads the record form of `node` into `holder`; `token` is the save's.
result_t LoadRecords(const stored::Context& context, pyx::IStorage* node,
                     const pyx::SerObjDescriptorEntry* descr, detail::InventoryHolder& holder,
                     uint64_t& token)
{
    pyx::ITracer* const tracer = context.tracer;
    uint32_t form = 0;
    variant_t formValue = variant_t::MakeReference(&form);
    result_t result =
        TraceCheck(tracer, kSourceFile, __LINE__, "node->GetValue(kFormValueName, &formValue, 0)",
                   AsDamage(node->GetValue(kFormValueName, &formValue, 0)));
    if (PYX_FAILED(result))
        return result;
    if (form == kFormWriting) {
        TraceCheckFalse(tracer, kSourceFile, __LINE__, "form != kFormWriting");
        return pyx::eBasesCorrupted;
    }
    if (form != kFormRecords) {
        TraceCheckFalse(tracer, kSourceFile, __LINE__, "form == kFormRecords");
        return pyx::eInvalidVersion;
    }
    token = 0;
    variant_t tokenValue = variant_t::MakeReference(&token);
    variant_t rootValue = variant_t::MakeReference(&holder.rootId);
    result =
        TraceCheck(tracer, kSourceFile, __LINE__, "node->GetValue(kTokenValueName, &tokenValue, 0)",
                   AsDamage(node->GetValue(kTokenValueName, &tokenValue, 0)));
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(tracer, kSourceFile, __LINE__,
                            "node->GetValue(kRootValueName, &rootValue, 0)",
                            AsDamage(node->GetValue(kRootValueName, &rootValue, 0)));
    pyx::objptr_t<pyx::IStorage> records;
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(tracer, kSourceFile, __LINE__,
                            "node->GetNode(kRecordsNodeName, records.Ref())",
                            node->GetNode(kRecordsNodeName, records.Ref()));
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(tracer, kSourceFile, __LINE__,
                            "pyx::GetInterface(GetServiceLocator(), serializer.Ref())",
                            pyx::GetInterface(context.locator, serializer.Ref()));
    uint32_t count = 0;
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(tracer, kSourceFile, __LINE__, "records->GetValuesCount(&count)",
                            records->GetValuesCount(&count));
    if (PYX_FAILED(result))
        return AsDamage(result);
    holder.mobList.reserve(count);
    holder.parentsList.reserve(count);
    holder.dataList.reserve(count);
    std::string name;
    for (uint32_t i = 0; i < count; ++i) {
        variant_t value;
        result = records->GetValueByIndex(i, &value, 0);
        if (PYX_FAILED(result))
            return TraceCheck(tracer, kSourceFile, __LINE__,
                              "records->GetValueByIndex(i, &value, 0)", result);
        if (value.GetKind() == pyx::types::vtEmpty)
            continue; // a deleted node
        // The bytes come back as written, or as the store keeps a range.
        pyx::remoting::RemotingByteRange range{nullptr, nullptr};
        if (value.Is<pyx::types::byte_vector_t>()) {
            const pyx::types::byte_vector_t& bytes = value.Get<pyx::types::byte_vector_t>();
            range = {bytes.data(), bytes.data() + bytes.size()};
        } else if (value.Is<pyx::types::byte_range_t>()) {
            const pyx::types::byte_range_t& bytes = value.Get<pyx::types::byte_range_t>();
            range = {bytes.first, bytes.last};
        } else {
            TraceCheckFalse(tracer, kSourceFile, __LINE__, "IsBytes(value)");
            return pyx::eBasesCorrupted;
        }
        const size_t size = static_cast<size_t>(range.end - range.first);
        detail::InventoryHolder part;
        pyx::remoting::RemotingTarget target{&part, descr, nullptr};
        uint32_t consumed = 0;
        result = serializer->DeserializeBlock(range, target, &consumed, 0);
        if (target.object)
            target.object->Release();
        // One node per value, its link and properties its own, and nothing
        // after it; and the value is named as its id is written, so that
        // the save of a change, which writes by that name, finds it.
        bool whole = PYX_SUCCEEDED(result) && consumed == size && part.mobList.size() == 1 &&
                     part.parentsList.size() <= 1 && part.rootId.empty() &&
                     !part.mobList[0].empty() && PYX_SUCCEEDED(ReadName(records.get(), i, name)) &&
                     name == RecordName(part.mobList[0]);
        for (uint32_t k = 0; whole && k < part.parentsList.size(); ++k)
            whole = part.parentsList[k].child == part.mobList[0];
        for (uint32_t k = 0; whole && k < part.dataList.size(); ++k)
            whole = part.dataList[k].mobId == part.mobList[0];
        if (!whole) {
            TraceCheckFalse(tracer, kSourceFile, __LINE__, "IsWholeRecord(value)");
            return pyx::eBasesCorrupted;
        }
        MoveInto(holder, part);
    }
    TraceLoaded(tracer, count, holder);
    return pyx::sOK;
}

// Reads the parts of an earlier build into `holder`: `partCount` of them
// when `hasCount`, else up to the first missing one.
result_t LoadParts(const stored::Context& context, const StorageNode& opened, bool hasCount,
                   uint32_t partCount, detail::InventoryHolder& holder, bool& nothingStored)
{
    pyx::ITracer* const tracer = context.tracer;
    for (uint32_t i = 0;; ++i) {
        if (hasCount && i == partCount)
            break;
        const detail::InventoryHolder empty;
        pyx::anydescrptr_holder_t<void> part;
        part.CopyFrom(&empty, opened.descr, context.allocator);
        const result_t res = opened.serializableDataStorage->GetData(GetNodeName(i), part);
        if (res == pyx::eNotFound || res == pyx::ePathNotFound) {
            if (!hasCount) {
                nothingStored = i == 0;
                break;
            }
            // A counted save must have every part.
            TraceCheck(tracer, kInventorySource, __LINE__, "res", res);
            return pyx::eBasesCorrupted;
        }
        if (PYX_FAILED(res))
            return TraceCheck(tracer, kInventorySource, __LINE__, "res", res);
        if (part.type_id() != pyx::SerObjId_Unqualified<detail::InventoryHolder>::eIID)
            return TraceCheck(tracer, kInventorySource, __LINE__, "res", pyx::eInvalidType);
        auto& read = *static_cast<detail::InventoryHolder*>(part.get());
        if (i == 0)
            holder.rootId = read.rootId;
        MoveInto(holder, read);
        TraceLoaded(tracer, i, holder);
    }
    if (hasCount && partCount == 0)
        nothingStored = true;
    return pyx::sOK;
}

} // namespace

namespace stored {

result_t Save(const Context& context, const Tree& tree, const Base* base, uint64_t& token)
{
    StorageNode opened;
    result_t result = BeginStorage(context.locator, context.tracer, false, opened);
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    result = TraceCheck(context.tracer, kSourceFile, __LINE__,
                        "pyx::GetInterface(GetServiceLocator(), serializer.Ref())",
                        pyx::GetInterface(context.locator, serializer.Ref()));
    if (PYX_FAILED(result))
        return result;

    // A save of what changed when the node still holds the base whole, and
    // the values of deleted nodes stay few; else a whole save.
    pyx::objptr_t<pyx::IStorage> records;
    uint64_t deleted = 0;
    Changes changes;
    bool whole = !base || !HoldsSave(opened.node.get(), base->token, records, deleted);
    if (!whole) {
        changes = Compare(tree, base->tree);
        if (changes.Empty() && tree.root == base->tree.root) {
            // The node holds this inventory already.
            token = base->token;
            return pyx::sOK;
        }
        // The count may be high: a node added again takes its old value's
        // place. It only brings the next whole save forward.
        whole = deleted + changes.gone.size() > tree.nodes.size() / 4 + kDeletedSlack;
    }
    if (whole) {
        records.reset();
        deleted = 0;
    }

    RecordWriter writer(context, opened, serializer.get(), tree.nodes);
    result = writer.Begin(whole, std::move(records));
    if (PYX_FAILED(result))
        return result;
    if (whole) {
        for (const Slot slot : tree.nodes.Order())
            if (PYX_FAILED(result = writer.Write(slot)))
                return result;
    } else {
        for (const Slot slot : changes.changed)
            if (PYX_FAILED(result = writer.Write(slot)))
                return result;
        for (const MobId* id : changes.gone)
            if (PYX_FAILED(result = writer.Erase(*id)))
                return result;
        deleted += changes.gone.size();
    }
    return writer.Complete(tree.root, deleted, token);
}

result_t Load(const Context& context, detail::InventoryHolder& holder, bool& nothingStored,
              uint64_t& token)
{
    nothingStored = false;
    token = 0;
    StorageNode opened;
    result_t result = BeginStorage(context.locator, context.tracer, true, opened);
    if (PYX_FAILED(result))
        return result;
    if (!opened.durable) {
        nothingStored = true;
        return pyx::sOK;
    }
    pyx::ITracer* const tracer = context.tracer;
    pyx::IStorage* const node = opened.node.get();

    // The part count of the last save; an older save has none. A count of
    // another type is damage, not an older save.
    uint32_t partCount = 0;
    variant_t countValue = variant_t::MakeReference(&partCount);
    const result_t counted = node->GetValue(kPartCountValueName, &countValue, 0);
    const bool hasCount = PYX_SUCCEEDED(counted);
    if (!hasCount && !IsMissing(counted))
        return TraceCheck(tracer, kInventorySource, __LINE__,
                          "node->GetValue(kPartCountValueName, &countValue, 0)", AsDamage(counted));
    // The record form says it is one by its form value; it keeps the part
    // count at "in progress", so that a build that knows only the parts
    // refuses it rather than taking it for an empty inventory.
    uint32_t form = 0;
    variant_t formValue = variant_t::MakeReference(&form);
    const result_t formed = node->GetValue(kFormValueName, &formValue, 0);
    if (PYX_FAILED(formed) && !IsMissing(formed))
        return TraceCheck(tracer, kInventorySource, __LINE__,
                          "node->GetValue(kFormValueName, &formValue, 0)", AsDamage(formed));
    if (hasCount && partCount == kSaveInProgress && PYX_SUCCEEDED(formed))
        return LoadRecords(context, node, opened.descr, holder, token);
    if (hasCount && partCount == kSaveInProgress) {
        TraceCheckFalse(tracer, kInventorySource, __LINE__, "partCount != kSaveInProgress");
        return pyx::eBasesCorrupted;
    }
    // Only the record form writes the form value without ever dropping the
    // count, and only it makes the child "records", which a save of the
    // parts removes with every other child. Either one with a count that is
    // missing or not "in progress" is a damaged record form, not an empty
    // or older save: taken for one, the next save would clear the records.
    pyx::objptr_t<pyx::IStorage> records;
    const result_t recorded = node->GetNode(kRecordsNodeName, records.Ref());
    if (PYX_FAILED(recorded) && !IsMissing(recorded))
        return TraceCheck(tracer, kInventorySource, __LINE__,
                          "node->GetNode(kRecordsNodeName, records.Ref())", recorded);
    if ((!hasCount && PYX_SUCCEEDED(formed)) || PYX_SUCCEEDED(recorded)) {
        TraceCheckFalse(tracer, kInventorySource, __LINE__, "!IsRecordForm(node)");
        return pyx::eBasesCorrupted;
    }
    return LoadParts(context, opened, hasCount, partCount, holder, nothingStored);
}

} // namespace stored
} // namespace inventory
} // namespace vzm
