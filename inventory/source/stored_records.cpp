// The record form of the stored inventory: below the node
// "vzm_inventory_tree", the child "records" holds one value per inventory
// node, named by its id, whose bytes are that node's id, parent link and
// properties as one InventoryHolder in the host's binary serializer's form.
// The node itself carries the root id, the form, the token of the save and
// the number of values that stand for deleted nodes.
//
// A save writes only the nodes that differ from the stored inventory it
// descends from (shared values are compared by identity: a value that was
// set again counts as changed), and marks deleted nodes by an empty value,
// since a storage cannot delete a single value. Everything goes into one
// storage transaction, made durable by the flush at the end, so that the
// store holds the old save or the new one whole. Where the store keeps no
// transactions, the form value is kFormWriting until a save is complete,
// and such a torn save is refused when it is read.
#include "inventory.h"

#include "trace_text.h"

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/remoting_layer.h>
#include <vzmmain/helpers/serializable_storage.h>

#include <random>
#include <string>
#include <vector>

namespace vzm {
namespace inventory {

const char* const kFormValueName = "form";
const char* const kRecordsNodeName = "records";

namespace {

using pyx::result_t;
using pyx::types::variant_t;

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

// A value or node that is missing, or a value of another type: in a record
// form that says it is whole, that is damage, whatever the store answered.
result_t AsDamage(result_t result) noexcept
{
    switch (result) {
    case pyx::eNotFound:
    case pyx::eFileNotFound:
    case pyx::ePathNotFound:
    case pyx::eInvalidType:
    case pyx::eInvalidSize:
        return pyx::eBasesCorrupted;
    default:
        return result;
    }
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
    if (read == pyx::eFileNotFound || read == pyx::eNotFound || read == pyx::ePathNotFound)
        return pyx::sOK;
    return read;
}

} // namespace

result_t Inventory::SaveRecords(pyx::IStorage* node, pyx::IStorage* storage,
                                const pyx::SerObjDescriptorEntry* descr)
{
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                 "pyx::GetInterface(GetServiceLocator(), serializer.Ref())",
                                 pyx::GetInterface(GetServiceLocator(), serializer.Ref()));
    if (PYX_FAILED(result))
        return result;

    // The stored inventory this one descends from, if the node still holds
    // it whole: the same token, the record form complete.
    pyx::objptr_t<IInventory> baseHold;
    uint64_t baseToken = 0;
    {
        std::lock_guard<std::mutex> lock(m_storedMutex);
        if (m_storedToken != 0) {
            baseHold = static_cast<IInventory*>(this);
            baseToken = m_storedToken;
        } else {
            baseHold = m_storedBase;
        }
    }
    const Inventory* base = static_cast<const Inventory*>(baseHold.get());
    if (base && base != this) {
        std::lock_guard<std::mutex> lock(base->m_storedMutex);
        baseToken = base->m_storedToken;
    }
    pyx::objptr_t<pyx::IStorage> records;
    uint64_t deleted = 0;
    if (base && baseToken != 0) {
        uint32_t parts = 0, form = kFormWriting;
        uint64_t token = 0;
        variant_t partsValue = variant_t::MakeReference(&parts);
        variant_t formValue = variant_t::MakeReference(&form);
        variant_t tokenValue = variant_t::MakeReference(&token);
        variant_t deletedValue = variant_t::MakeReference(&deleted);
        bool hasParts = false, hasForm = false, hasToken = false, hasDeleted = false;
        const bool whole =
            baseToken != 0 &&
            PYX_SUCCEEDED(ReadValue(node, kPartCountValueName, partsValue, hasParts)) &&
            PYX_SUCCEEDED(ReadValue(node, kFormValueName, formValue, hasForm)) &&
            PYX_SUCCEEDED(ReadValue(node, kTokenValueName, tokenValue, hasToken)) &&
            PYX_SUCCEEDED(ReadValue(node, kDeletedValueName, deletedValue, hasDeleted)) &&
            hasParts && parts == kSaveInProgress && hasForm && form == kFormRecords && hasToken &&
            token == baseToken && hasDeleted &&
            PYX_SUCCEEDED(node->GetNode(kRecordsNodeName, records.Ref()));
        if (!whole) {
            records.reset();
            base = nullptr;
        }
    } else {
        base = nullptr;
    }

    // What to write: every node for a whole save, else the nodes that
    // differ from the base and the base's nodes that are gone.
    const NodeTable& nodes = m_tree.nodes;
    std::vector<Slot> changed;
    std::vector<const MobId*> gone;
    if (base) {
        const NodeTable& old = base->m_tree.nodes;
        for (const Slot slot : nodes.Order()) {
            const NodeTable::Node& now = nodes[slot];
            const Slot before = old.Find(now.id);
            bool same = before != NodeTable::kNone;
            if (same) {
                const NodeTable::Node& then = old[before];
                same = (now.parent == NodeTable::kNone) == (then.parent == NodeTable::kNone) &&
                       (now.parent == NodeTable::kNone ||
                        nodes[now.parent].id == old[then.parent].id) &&
                       now.properties.size() == then.properties.size();
                for (size_t i = 0; same && i < now.properties.size(); ++i)
                    same = now.properties[i].propId == then.properties[i].propId &&
                           now.properties[i].value == then.properties[i].value;
            }
            if (!same)
                changed.push_back(slot);
        }
        for (const Slot slot : old.Order())
            if (nodes.Find(old[slot].id) == NodeTable::kNone)
                gone.push_back(&old[slot].id);
        if (changed.empty() && gone.empty() && m_tree.root == base->m_tree.root) {
            // The node holds this inventory already: a commit that changed
            // nothing (or this very inventory again) writes nothing, and is
            // from now on the one stored.
            if (base != this) {
                std::lock_guard<std::mutex> lock(m_storedMutex);
                m_storedToken = baseToken;
                m_storedBase.reset();
            }
            return pyx::sOK;
        }
        // The count may be high: a node added again takes its old value's
        // place. It only brings the next whole save forward.
        if (deleted + gone.size() > nodes.size() / 4 + kDeletedSlack) {
            records.reset();
            base = nullptr;
            changed.clear();
            gone.clear();
        }
    }

    if (!base) {
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__, "pyx::storage::Clear(node)",
                            pyx::storage::Clear(node));
        if (PYX_FAILED(result))
            return result;
        deleted = 0;
    }
    const variant_t inProgress(kSaveInProgress), writing(kFormWriting);
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "node->SetValue(kPartCountValueName, &inProgress, 0)",
                        node->SetValue(kPartCountValueName, &inProgress, 0));
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->SetValue(kFormValueName, &writing, 0)",
                            node->SetValue(kFormValueName, &writing, 0));
    if (PYX_SUCCEEDED(result) && !records)
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->CreateNode(kRecordsNodeName, records.Ref())",
                            node->CreateNode(kRecordsNodeName, records.Ref()));
    if (PYX_FAILED(result))
        return result;

    pyx::IAllocator* const allocator = GetAllocator();
    detail::InventoryHolder part;
    part.mobList.push_back(MobId());
    auto write = [&](Slot slot) -> result_t {
        const NodeTable::Node& entry = nodes[slot];
        part.mobList[0] = entry.id;
        part.parentsList.clear();
        part.dataList.clear();
        AppendNodeRecords(nodes, slot, part);
        void* block = nullptr;
        uint32_t size = 0;
        result_t step = serializer->SerializeBlock(&part, descr, allocator, &block, &size);
        if (PYX_SUCCEEDED(step)) {
            pyx::types::byte_range_t range;
            range.first = static_cast<unsigned char*>(block);
            range.last = range.first + size;
            const variant_t bytes(range);
            step = records->SetValue(RecordName(entry.id).c_str(), &bytes, 0);
        }
        if (block)
            allocator->Free(block);
        if (PYX_FAILED(step))
            TraceCheck(GetTracer(), kSourceFile, __LINE__,
                       "records->SetValue(RecordName(id), &bytes, 0)", step);
        return step;
    };
    if (base) {
        for (const Slot slot : changed)
            if (PYX_FAILED(result = write(slot)))
                return result;
        const variant_t none{};
        for (const MobId* id : gone) {
            result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                "records->SetValue(RecordName(id), &none, 0)",
                                records->SetValue(RecordName(*id).c_str(), &none, 0));
            if (PYX_FAILED(result))
                return result;
        }
        deleted += gone.size();
    } else {
        for (const Slot slot : nodes.Order())
            if (PYX_FAILED(result = write(slot)))
                return result;
    }

    const uint64_t token = NewToken();
    const variant_t rootValue(m_tree.root), tokenValue(token), deletedValue(deleted),
        complete(kFormRecords);
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "node->SetValue(kRootValueName, &rootValue, 0)",
                        node->SetValue(kRootValueName, &rootValue, 0));
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->SetValue(kTokenValueName, &tokenValue, 0)",
                            node->SetValue(kTokenValueName, &tokenValue, 0));
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->SetValue(kDeletedValueName, &deletedValue, 0)",
                            node->SetValue(kDeletedValueName, &deletedValue, 0));
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->SetValue(kFormValueName, &complete, 0)",
                            node->SetValue(kFormValueName, &complete, 0));
    if (PYX_SUCCEEDED(result))
        result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "storage->Flush()", storage->Flush());
    if (PYX_FAILED(result))
        return result;
    // Only a sealed inventory stays as stored; an open one may still change,
    // and its changes clear the token again.
    std::lock_guard<std::mutex> lock(m_storedMutex);
    m_storedToken = token;
    m_storedBase.reset();
    return pyx::sOK;
}

result_t Inventory::LoadRecords(pyx::IStorage* node, const pyx::SerObjDescriptorEntry* descr,
                                detail::InventoryHolder& holder, uint64_t& token)
{
    uint32_t form = 0;
    variant_t formValue = variant_t::MakeReference(&form);
    result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                 "node->GetValue(kFormValueName, &formValue, 0)",
                                 AsDamage(node->GetValue(kFormValueName, &formValue, 0)));
    if (PYX_FAILED(result))
        return result;
    if (form == kFormWriting) {
        TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "form != kFormWriting");
        return pyx::eBasesCorrupted;
    }
    if (form != kFormRecords) {
        TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "form == kFormRecords");
        return pyx::eInvalidVersion;
    }
    token = 0;
    variant_t tokenValue = variant_t::MakeReference(&token);
    variant_t rootValue = variant_t::MakeReference(&holder.rootId);
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "node->GetValue(kTokenValueName, &tokenValue, 0)",
                        AsDamage(node->GetValue(kTokenValueName, &tokenValue, 0)));
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->GetValue(kRootValueName, &rootValue, 0)",
                            AsDamage(node->GetValue(kRootValueName, &rootValue, 0)));
    pyx::objptr_t<pyx::IStorage> records;
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "node->GetNode(kRecordsNodeName, records.Ref())",
                            node->GetNode(kRecordsNodeName, records.Ref()));
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "pyx::GetInterface(GetServiceLocator(), serializer.Ref())",
                            pyx::GetInterface(GetServiceLocator(), serializer.Ref()));
    uint32_t count = 0;
    if (PYX_SUCCEEDED(result))
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__, "records->GetValuesCount(&count)",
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
            return TraceCheck(GetTracer(), kSourceFile, __LINE__,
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
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "IsBytes(value)");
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
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "IsWholeRecord(value)");
            return pyx::eBasesCorrupted;
        }
        holder.mobList.push_back(std::move(part.mobList[0]));
        for (auto& link : part.parentsList)
            holder.parentsList.push_back(std::move(link));
        for (auto& data : part.dataList)
            holder.dataList.push_back(std::move(data));
    }
    pyx::detail::TraceLine(
        GetTracer(), pyx::trace_level::Detail,
        "LoadFromXmlFileImpl.LoadFromXmlFile: ", static_cast<unsigned long long>(count),
        " mobList.size=", static_cast<unsigned long long>(holder.mobList.size()),
        ", parentsList.size=", static_cast<unsigned long long>(holder.parentsList.size()),
        ", dataList.size=", static_cast<unsigned long long>(holder.dataList.size()));
    return pyx::sOK;
}

} // namespace inventory
} // namespace vzm
