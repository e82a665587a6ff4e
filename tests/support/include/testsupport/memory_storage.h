// An in-memory pyx::IStorage for tests that behaves like a real store:
// nodes and values keep their order, a missing value answers 0x80010102 and
// a missing node 0x80010103, names are read in two steps, and a value is
// only given in the alternative it was stored in (a read in another
// alternative answers 0x8000005D, a byte range of another length
// 0x8000005C). Values are owned copies: a reference variant is stored as the
// value it points to, a byte range as its bytes.
//
// Failures can be injected for the whole tree: the nth call of an operation
// on a given name answers a given code. Dump() shows a subtree as one line:
//     root{unique_id=u32:42;name=s16:"vm";items{0000{...}}}
#pragma once

#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/variant.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace testsupport {

class MemoryStorage final : public pyx::IStorage
{
public:
    // A new root node; the caller holds its one reference.
    static pyx::objptr_t<MemoryStorage> CreateRoot(const std::string& name = "root");

    MemoryStorage(const MemoryStorage&) = delete;
    MemoryStorage& operator=(const MemoryStorage&) = delete;

    uint32_t AddRef() override;
    uint32_t Release() override;
    // Answers 0 and pyx::IStorage; anything else 0x80000001 with null.
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;

    pyx::result_t CreateNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t DeleteNode(const char* name) override;
    pyx::result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override;
    pyx::result_t GetNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t GetName(char* buffer, uint32_t* length) override;
    pyx::result_t GetNodesCount(uint32_t* count) override;
    pyx::result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t GetValuesCount(uint32_t* count) override;
    pyx::result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t SetValue(const char* name, const pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t GetValueByIndex(uint32_t index, pyx::types::variant_t* value,
                                  uint32_t attributes) override;
    pyx::result_t GetValue(const char* name, pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t Flush() override;

    // --- for tests ----------------------------------------------------------

    const std::string& Name() const { return m_name; }
    // The subtree as one line (see above); values in storage order, then
    // child nodes in storage order.
    std::string Dump() const;
    // The first child of that name, or null; not counted for the caller.
    MemoryStorage* Child(const std::string& name) const;
    // Follows "a/b/c" from this node; null when a step is missing.
    MemoryStorage* Path(const std::string& path) const;
    std::vector<std::string> NodeNames() const;
    std::vector<std::string> ValueNames() const;
    // The stored value, or null; a byte range reads as a byte vector here.
    const pyx::types::variant_t* Value(const std::string& name) const;
    // The attributes word the value was last written with (0 when missing).
    uint32_t ValueAttributes(const std::string& name) const;

    // From now on the `occurrence`th call (1 = the next one) of SetValue,
    // GetValue or CreateNode with this name, counted over the whole tree,
    // answers `code` and changes nothing.
    void FailSetValue(const std::string& name, uint32_t occurrence, pyx::result_t code);
    void FailGetValue(const std::string& name, uint32_t occurrence, pyx::result_t code);
    void FailCreateNode(const std::string& name, uint32_t occurrence, pyx::result_t code);
    // Calls of each operation over the whole tree.
    uint32_t SetValueCalls() const;
    uint32_t GetValueCalls() const;

    uint32_t RefCount() const { return m_refs.Value(); }

private:
    struct Shared;
    struct Entry
    {
        std::string name;
        pyx::types::variant_t value;
        bool range = false; // stored as a byte range; held as a byte vector
        uint32_t attributes = 0;
    };

    MemoryStorage(std::shared_ptr<Shared> shared, const std::string& name);
    ~MemoryStorage();

    Entry* FindValue(const char* name, size_t size);
    const Entry* FindValue(const char* name, size_t size) const;
    void IndexValue(size_t position);
    pyx::result_t ReadEntry(const Entry& entry, pyx::types::variant_t* value) const;

    std::shared_ptr<Shared> m_shared;
    std::string m_name;
    std::vector<pyx::objptr_t<MemoryStorage>> m_children;
    std::vector<Entry> m_values;
    // name -> position in m_values; built only once a node holds many values
    // (a vector's elements), small nodes are searched in order.
    std::unordered_map<std::string, size_t> m_valueIndex;
    pyx::detail::RefCount m_refs;
};

} // namespace testsupport
