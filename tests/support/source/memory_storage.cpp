/*
 * Implements the storage interface as a tree of nodes in memory, with call counters and failures
 * on demand for tests. Each node keeps its values and children in the order they were added, and
 * all nodes of a tree share one Shared object. SetValue, GetValue and CreateNode check their
 * arguments, then consult the injected failures, and only then touch the node. Dump, Path, Value
 * and the name lists let a test look at the result without going through the interface or its
 * counters. Shared's mutex covers the injection tables only, not the values and children.
 */
#include <testsupport/memory_storage.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/storage_names.h>
#include <pyx/textconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace testsupport {

using pyx::result_t;
using pyx::types::variant_t;

namespace {

// A pending failure of one name. The number includes the failing call itself: with 3, two calls
// pass and the third fails; 0 and 1 both fail the next call.
struct Injection
{
    uint32_t remaining; // calls to let pass before failing
    result_t code;
};

// Relies on the kinds up to vtStruct being consecutive; the byte vector lies outside that run and
// is named by itself.
bool IsKnownKind(uint32_t kind)
{
    return kind <= pyx::types::vtStruct || kind == pyx::types::vtByteVector;
}

// Nothing is escaped: a quote inside the text appears as it is.
std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string Hex(const unsigned char* bytes, uint32_t count)
{
    std::string text;
    // Two digits and the terminator; the padding keeps byte 0x0a as "0a", so each byte takes two
    // characters.
    char digits[3];
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// The prefix names the kind, so that equal numbers of different types differ in a dump: 5 is
// "i32:5" or "u8:5". `range` marks a byte vector that was set as a byte range.
std::string Describe(const variant_t& value, bool range)
{
    using namespace pyx::types;
    const void* at = value.GetValueAddress();
    switch (value.GetKind()) {
    case vtEmpty:
        return "empty";
    case vtMarker:
        return "marker";
    case vtBool:
        return std::string("b:") + (*static_cast<const bool*>(at) ? "1" : "0");
    case vtInt8:
        // to_string takes the value as an int, so a small integer prints as a number and not as a
        // character.
        return "i8:" + std::to_string(*static_cast<const int8_t*>(at));
    case vtInt16:
        return "i16:" + std::to_string(*static_cast<const int16_t*>(at));
    case vtInt32:
        return "i32:" + std::to_string(*static_cast<const int32_t*>(at));
    case vtInt64:
        return "i64:" + std::to_string(*static_cast<const int64_t*>(at));
    case vtUInt8:
        return "u8:" + std::to_string(*static_cast<const uint8_t*>(at));
    case vtUInt16:
        return "u16:" + std::to_string(*static_cast<const uint16_t*>(at));
    case vtUInt32:
        return "u32:" + std::to_string(*static_cast<const uint32_t*>(at));
    case vtUInt64:
        return "u64:" + std::to_string(*static_cast<const uint64_t*>(at));
    case vtDouble: {
        char text[40];
        // Six significant digits: 0.1234567 gives "f64:0.123457", so doubles that differ only
        // beyond that look the same in a dump.
        std::snprintf(text, sizeof(text), "%g", *static_cast<const double*>(at));
        return std::string("f64:") + text;
    }
    case vtDateTime:
        return "dt:" + std::to_string(static_cast<const pyx::datetime_t*>(at)->GetValue());
    case vtObject:
        return "object";
    case vtString8: {
        const string8_t& text = *static_cast<const string8_t*>(at);
        return "s8:" + Quote(std::string(text.data(), text.size()));
    }
    case vtString16: {
        const pyx::string16_t& text = *static_cast<const pyx::string16_t*>(at);
        std::string utf8;
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), utf8, 0);
        return "s16:" + Quote(utf8);
    }
    case vtByteRange: {
        const byte_range_t& bytes = *static_cast<const byte_range_t*>(at);
        return "range:" + Hex(bytes.first, bytes.size());
    }
    case vtStruct: {
        char text[24];
        std::snprintf(text, sizeof(text), "struct:%08x",
                      static_cast<unsigned>(
                          static_cast<const pyx::anydescrptr_holder_t<void>*>(at)->type_id()));
        return text;
    }
    case vtByteVector: {
        const byte_vector_t& bytes = *static_cast<const byte_vector_t*>(at);
        // SetValue stores a caller's range as a vector, so the flag is what restores the original
        // kind in the text: bytes 0a ff give "range:0aff" or "bytes:0aff".
        return (range ? "range:" : "bytes:") + Hex(bytes.data(), bytes.size());
    }
    default:
        return "?";
    }
}

} // namespace

// Nodes with more values than this get a name index.
constexpr size_t kIndexedValues = 16;

// One instance per tree, held by every node through a shared pointer, so a node that outlives its
// parent still has its counters and tables. Failures go by name alone: one injected through any
// node strikes the first matching call anywhere in the tree.
struct MemoryStorage::Shared
{
    std::mutex mutex;
    std::map<std::string, Injection> setValue;
    std::map<std::string, Injection> getValue;
    std::map<std::string, Injection> createNode;
    // Calls are counted without the lock, and the tables are only searched
    // once a failure was injected, so that a storage under no test of its
    // failures costs what a real store costs.
    std::atomic<uint32_t> setValueCalls{0};
    std::atomic<uint32_t> getValueCalls{0};
    // Set by the Fail methods and never cleared, so after the first injection each later call
    // takes the lock.
    std::atomic<bool> armed{false};

    bool Injected(std::map<std::string, Injection>& table, const char* name, result_t* code)
    {
        // Pairs with the release store in the Fail methods: a thread that sees true also sees the
        // injection made before it.
        if (!armed.load(std::memory_order_acquire))
            return false;
        std::lock_guard<std::mutex> lock(mutex);
        return Take(table, name, code);
    }

    // True when this call of `name` is to fail; its code in *code.
    static bool Take(std::map<std::string, Injection>& table, const std::string& name,
                     result_t* code)
    {
        auto found = table.find(name);
        if (found == table.end())
            return false;
        if (found->second.remaining > 1) {
            --found->second.remaining;
            return false;
        }
        *code = found->second.code;
        // A failure strikes once; after it the name works again until another is injected.
        table.erase(found);
        return true;
    }
};

pyx::objptr_t<MemoryStorage> MemoryStorage::CreateRoot(const std::string& name)
{
    pyx::objptr_t<MemoryStorage> root;
    // Attach takes over the reference of the new object without adding another.
    root.Attach(new MemoryStorage(std::make_shared<Shared>(), name));
    return root;
}

MemoryStorage::MemoryStorage(std::shared_ptr<Shared> shared, const std::string& name)
    : m_shared(std::move(shared)), m_name(name)
{
}

MemoryStorage::~MemoryStorage() = default;

uint32_t MemoryStorage::AddRef()
{
    return m_refs.Increment();
}

uint32_t MemoryStorage::Release()
{
    // The count is kept in a local because the object, and m_refs with it, may be gone after the
    // delete.
    const uint32_t count = m_refs.Decrement();
    if (count == 0)
        delete this;
    return count;
}

result_t MemoryStorage::QueryInterface(pyx::iid_t iid, void** out)
{
    if (iid == 0 || iid == pyx::IStorage::IID) {
        *out = static_cast<pyx::IStorage*>(this);
        AddRef();
        return pyx::sOK;
    }
    *out = nullptr;
    return pyx::eInterfaceNotSupported;
}

// Names are not checked for duplicates: a second child of the same name is added, and lookups by
// name find the first.
result_t MemoryStorage::CreateNode(const char* name, pyx::IStorage** node)
{
    if (!name || !node)
        return pyx::eInvalidArgument;
    result_t code;
    if (m_shared->Injected(m_shared->createNode, name, &code))
        return code;
    return pyx::Guarded([&]() -> pyx::result_t {
        pyx::objptr_t<MemoryStorage> child;
        child.Attach(new MemoryStorage(m_shared, name));
        if (m_children.empty())
            m_children.reserve(4);
        m_children.push_back(child);
        *node = child.Detach();
        return pyx::sOK;
    });
}

// Removes the first child of that name. Only the list's reference is dropped, so a node that a
// caller still holds lives on with its subtree, cut off from the parent.
result_t MemoryStorage::DeleteNode(const char* name)
{
    if (!name)
        return pyx::eInvalidArgument;
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if ((*it)->m_name == name) {
            m_children.erase(it);
            return pyx::sOK;
        }
    }
    return pyx::ePathNotFound;
}

// Positions are not stable: deleting child 0 of three moves the last from index 2 to 1. The caller
// owns a reference to the returned node.
result_t MemoryStorage::GetNodeByIndex(uint32_t index, pyx::IStorage** node)
{
    if (!node || index >= m_children.size())
        return pyx::eInvalidArgument;
    *node = m_children[index].get();
    (*node)->AddRef();
    return pyx::sOK;
}

result_t MemoryStorage::GetNode(const char* name, pyx::IStorage** node)
{
    if (!name || !node)
        return pyx::eInvalidArgument;
    for (const auto& child : m_children) {
        if (child->m_name == name) {
            *node = child.get();
            child->AddRef();
            return pyx::sOK;
        }
    }
    return pyx::ePathNotFound;
}

result_t MemoryStorage::GetName(char* buffer, uint32_t* length)
{
    return pyx::CopyStorageName(m_name, buffer, length);
}

result_t MemoryStorage::GetNodesCount(uint32_t* count)
{
    if (!count)
        return pyx::eInvalidArgument;
    *count = static_cast<uint32_t>(m_children.size());
    return pyx::sOK;
}

result_t MemoryStorage::GetNodeName(uint32_t index, char* buffer, uint32_t* length)
{
    if (index >= m_children.size())
        return pyx::eInvalidArgument;
    return pyx::CopyStorageName(m_children[index]->m_name, buffer, length);
}

result_t MemoryStorage::GetValuesCount(uint32_t* count)
{
    if (!count)
        return pyx::eInvalidArgument;
    *count = static_cast<uint32_t>(m_values.size());
    return pyx::sOK;
}

result_t MemoryStorage::GetValueName(uint32_t index, char* buffer, uint32_t* length)
{
    if (index >= m_values.size())
        return pyx::eInvalidArgument;
    return pyx::CopyStorageName(m_values[index].name, buffer, length);
}

// Shares the const search; the cast only removes the const added for the call, as this object is
// not const.
MemoryStorage::Entry* MemoryStorage::FindValue(const char* name, size_t size)
{
    return const_cast<Entry*>(static_cast<const MemoryStorage*>(this)->FindValue(name, size));
}

// The pointer refers into m_values and must not be kept across an addition, which may move the
// entries.
const MemoryStorage::Entry* MemoryStorage::FindValue(const char* name, size_t size) const
{
    // The index serves only while it holds every value.
    if (m_values.size() <= kIndexedValues || m_valueIndex.size() != m_values.size()) {
        for (const Entry& entry : m_values)
            if (entry.name.size() == size && std::memcmp(entry.name.data(), name, size) == 0)
                return &entry;
        return nullptr;
    }
    auto found = m_valueIndex.find(std::string(name, size));
    return found == m_valueIndex.end() ? nullptr : &m_values[found->second];
}

// Keeps the index of a large node: built whole when the node grows past the
// small size (or after a failed addition), then one entry per added value.
void MemoryStorage::IndexValue(size_t position)
{
    if (m_values.size() <= kIndexedValues)
        return;
    if (m_valueIndex.size() + 1 != m_values.size()) {
        m_valueIndex.clear();
        for (size_t i = 0; i < m_values.size(); ++i)
            m_valueIndex.emplace(m_values[i].name, i);
        return;
    }
    m_valueIndex.emplace(m_values[position].name, position);
}

// Null arguments and unknown kinds are turned away before the counter, so they neither count nor
// use up an injected failure. A call that fails by injection does count, and leaves the node
// unchanged.
result_t MemoryStorage::SetValue(const char* name, const variant_t* value, uint32_t attributes)
{
    if (!name || !value)
        return pyx::eInvalidArgument;
    const uint32_t kind = value->GetKind();
    if (!IsKnownKind(kind))
        return pyx::eInvalidType;
    m_shared->setValueCalls.fetch_add(1, std::memory_order_relaxed);
    result_t code;
    if (m_shared->Injected(m_shared->setValue, name, &code))
        return code;
    return pyx::Guarded([&]() -> pyx::result_t {
        const size_t size = std::strlen(name);
        // A replaced value keeps its position, so the order in dumps and the index both stay
        // valid.
        Entry* existing = FindValue(name, size);
        // A new value is built in its place at the end; a replaced one
        // aside, so that a failure leaves the old value as it was.
        Entry replacement;
        Entry* target = &replacement;
        if (!existing) {
            if (m_values.empty())
                m_values.reserve(8); // most nodes hold a few values: one block for them
            m_values.emplace_back();
            target = &m_values.back();
        }
        try {
            target->name.assign(name, size);
            target->attributes = attributes;
            if (kind == pyx::types::vtByteRange) {
                // The range's bytes belong to the caller: keep a copy.
                const auto& range =
                    *static_cast<const pyx::types::byte_range_t*>(value->GetValueAddress());
                pyx::types::byte_vector_t bytes;
                bytes.append(range.first, range.size());
                target->value = std::move(bytes);
                target->range = true;
            } else {
                target->value.AssignFrom(kind, value->GetValueAddress());
            }
            // Done only once the new value is complete; until here an exception leaves the old
            // entry untouched.
            if (existing)
                *existing = std::move(replacement);
            else
                IndexValue(m_values.size() - 1);
        } catch (...) {
            if (!existing) {
                // Takes the half-built entry away again, so a failed addition is not seen by
                // counts or lookups.
                m_values.pop_back();
                m_valueIndex.clear(); // rebuilt whole on the next addition
            }
            // Passed on to Guarded, which surrounds this code and turns it into the result.
            throw;
        }
        return pyx::sOK;
    });
}

// A value that was set as a range is offered as a range again, built over the entry's own bytes,
// so that the reader does not see that it was stored as a vector.
result_t MemoryStorage::ReadEntry(const Entry& entry, variant_t* value) const
{
    return pyx::Guarded([&]() -> pyx::result_t {
        if (entry.range) {
            const auto& bytes = entry.value.Get<pyx::types::byte_vector_t>();
            unsigned char* first = const_cast<unsigned char*>(bytes.data());
            const variant_t range(pyx::types::byte_range_t{first, first + bytes.size()});
            return value->AssignValueOf(range);
        }
        return value->AssignValueOf(entry.value);
    });
}

// Neither counted nor open to injected failures, unlike GetValue.
result_t MemoryStorage::GetValueByIndex(uint32_t index, variant_t* value, uint32_t)
{
    if (!value || index >= m_values.size())
        return pyx::eInvalidArgument;
    return ReadEntry(m_values[index], value);
}

result_t MemoryStorage::GetValue(const char* name, variant_t* value, uint32_t)
{
    if (!name || !value)
        return pyx::eInvalidArgument;
    m_shared->getValueCalls.fetch_add(1, std::memory_order_relaxed);
    result_t code;
    if (m_shared->Injected(m_shared->getValue, name, &code))
        return code;
    const Entry* entry = FindValue(name, std::strlen(name));
    // A missing value has its own code, eFileNotFound; a missing node gives ePathNotFound.
    if (!entry)
        return pyx::eFileNotFound;
    return ReadEntry(*entry, value);
}

result_t MemoryStorage::Flush()
{
    return pyx::sOK;
}

// Values come first, then children, each in stored order: node "r" with a 32-bit 5 named "a" and
// an empty child "c" gives r{a=i32:5;c{}}. Changing this format changes every expected text
// compared with it.
std::string MemoryStorage::Dump() const
{
    std::string text = m_name + "{";
    bool first = true;
    for (const Entry& entry : m_values) {
        if (!first)
            text += ";";
        first = false;
        text += entry.name + "=" + Describe(entry.value, entry.range);
    }
    for (const auto& child : m_children) {
        if (!first)
            text += ";";
        first = false;
        text += child->Dump();
    }
    return text + "}";
}

// No reference is added: the pointer is good while the tree or someone else holds the node.
MemoryStorage* MemoryStorage::Child(const std::string& name) const
{
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

// Steps are split at slashes: "a/b" asks for child "a", then its child "b". A missing step gives
// null. An empty path, or the end of "a/", looks for a child with an empty name and does not mean
// the node itself.
MemoryStorage* MemoryStorage::Path(const std::string& path) const
{
    const MemoryStorage* node = this;
    size_t start = 0;
    while (node && start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string step =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        node = node->Child(step);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return const_cast<MemoryStorage*>(node);
}

std::vector<std::string> MemoryStorage::NodeNames() const
{
    std::vector<std::string> names;
    for (const auto& child : m_children)
        names.push_back(child->m_name);
    return names;
}

std::vector<std::string> MemoryStorage::ValueNames() const
{
    std::vector<std::string> names;
    for (const Entry& entry : m_values)
        names.push_back(entry.name);
    return names;
}

// Gives the stored form, so a value set as a byte range appears as a byte vector. The pointer
// lasts only until the node's values change.
const variant_t* MemoryStorage::Value(const std::string& name) const
{
    const Entry* entry = FindValue(name.data(), name.size());
    return entry ? &entry->value : nullptr;
}

// Zero stands for a missing value as well as for one without attributes.
uint32_t MemoryStorage::ValueAttributes(const std::string& name) const
{
    const Entry* entry = FindValue(name.data(), name.size());
    return entry ? entry->attributes : 0;
}

// Replaces a failure still pending for the same name. Occurrence 2 lets the next call pass and
// fails the one after it.
void MemoryStorage::FailSetValue(const std::string& name, uint32_t occurrence, result_t code)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->setValue[name] = Injection{occurrence, code};
    m_shared->armed.store(true, std::memory_order_release);
}

void MemoryStorage::FailGetValue(const std::string& name, uint32_t occurrence, result_t code)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->getValue[name] = Injection{occurrence, code};
    m_shared->armed.store(true, std::memory_order_release);
}

// The name is that of the child to be created, not of the node it is created in.
void MemoryStorage::FailCreateNode(const std::string& name, uint32_t occurrence, result_t code)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->createNode[name] = Injection{occurrence, code};
    m_shared->armed.store(true, std::memory_order_release);
}

// The total for the whole tree, whichever node is asked.
uint32_t MemoryStorage::SetValueCalls() const
{
    return m_shared->setValueCalls.load(std::memory_order_relaxed);
}

uint32_t MemoryStorage::GetValueCalls() const
{
    return m_shared->getValueCalls.load(std::memory_order_relaxed);
}

} // namespace testsupport
