// Typed access to one node of a storage tree (pyx::IStorage), for module
// code that reads structured data such as the XML answers of a server.
//
// No operation returns a result code: a failed storage call throws an
// exception whose text names what was asked for and the node where it was
// asked, "items at node vm", followed by " (row 12, column 5)" when the node
// knows its place in a source text (pyx::IStorageNodePosition). Errors with
// a position come as pyx::wrappers::XmlStorageException (pyx/xml_storage.h),
// all others as pyx::InvalidResultException; both carry the storage's own
// result code unchanged. Only the Try operations answer "not found" with
// false:
//     pyx::storage::Node root(storage.get());
//     pyx::storage::Node vm = root.GetChild("vm");
//     pyx::types::string8_t name = vm.GetValue("name");
//     pyx::storage::Node items;
//     if (vm.TryGetChild("items", items)) ...
//
// A Node holds one counted reference to its storage node; copies add one.
// One thread at a time; the storage's own thread rules apply.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/exceptions.h>
#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace pyx {

class IServiceLocator;

// A storage or lookup call failed. Carries the failing result code and a
// description of what was asked for.
class PYX_EXPORT InvalidResultException
    : public ExceptionBase<InvalidResultException, ResultCodeException>
{
public:
    InvalidResultException(const char* file, int32_t line, result_t code,
                           const string16_t& description)
        : ExceptionBase(file, line, code, description)
    {
    }
    const char* what() const noexcept override;
};

namespace storage {

namespace detail {

// Where the accessors locate their exceptions, and the lines they carry.
extern const char* const kStorageHeaderFile;
constexpr int32_t kGetNameLengthLine = 136;
constexpr int32_t kGetNameLine = 138;
constexpr int32_t kGetChildCountLine = 149;
constexpr int32_t kGetChildNameLengthLine = 158;
constexpr int32_t kGetChildNameLine = 160;
constexpr int32_t kGetChildByNameLine = 171;
constexpr int32_t kGetChildByIndexLine = 180;
constexpr int32_t kTryGetChildLine = 201;
constexpr int32_t kGetValueCountLine = 236;
constexpr int32_t kGetValueNameLengthLine = 245;
constexpr int32_t kGetValueNameLine = 247;
constexpr int32_t kGetValueByNameLine = 259;
constexpr int32_t kGetValueByIndexLine = 269;
constexpr int32_t kTryGetValueLine = 284;

} // namespace detail

class Node
{
public:
    // An empty node; only assignment and TryGetChild's out argument use it.
    Node() noexcept = default;
    // Adds a reference of its own to `storage`.
    explicit Node(IStorage* storage) noexcept : m_storage(storage) {}
    explicit Node(objptr_t<IStorage> storage) noexcept : m_storage(std::move(storage)) {}

    // Not counted for the caller; null for an empty node.
    IStorage* GetStorage() const noexcept { return m_storage.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(m_storage); }

    // The node's own name. A failing storage throws CheckResultFailedException.
    types::string8_t GetName() const;

    uint32_t GetChildCount() const;
    types::string8_t GetChildName(uint32_t index) const;
    Node GetChild(const char* name) const;
    Node GetChild(const types::string8_t& name) const { return GetChild(name.c_str()); }
    Node GetChild(uint32_t index) const;
    // False, with `child` unchanged, when the storage answers 0x8000004C or
    // 0x80010103; other failures throw.
    bool TryGetChild(const char* name, Node& child) const;
    bool TryGetChild(const types::string8_t& name, Node& child) const
    {
        return TryGetChild(name.c_str(), child);
    }
    // Empty when the child is missing.
    std::optional<Node> GetOptionalChild(const char* name) const;

    uint32_t GetValueCount() const;
    types::string8_t GetValueName(uint32_t index) const;
    // The value as an 8-bit (S = types::string8_t) or UTF-16 (S = string16_t)
    // string. A storage that answers with another alternative throws
    // std::bad_cast.
    template <class S = types::string8_t> S GetValue(const char* name) const;
    template <class S = types::string8_t> S GetValue(const types::string8_t& name) const
    {
        return GetValue<S>(name.c_str());
    }
    types::string8_t GetValue(uint32_t index) const;
    // The value written into `value`; false, with `value` as it was, when the
    // storage answers 0x8000004C, 0x80010102 or 0x80010103.
    bool TryGetValue(const char* name, types::string8_t& value) const;
    bool TryGetValue(const types::string8_t& name, types::string8_t& value) const
    {
        return TryGetValue(name.c_str(), value);
    }

private:
    // The storage, or InvalidResultException (0x80000046) for an empty node.
    IStorage* Checked(int32_t line) const;
    // Throws the error of a failed call: `key` at node <name> [(row, column)].
    [[noreturn]] void ThrowError(int32_t line, result_t code, const char* key) const;
    [[noreturn]] void ThrowError(int32_t line, result_t code, uint32_t index) const;
    [[noreturn]] void ThrowError(int32_t line, result_t code, string16_t message) const;

    objptr_t<IStorage> m_storage;
};

extern template types::string8_t Node::GetValue<types::string8_t>(const char* name) const;
extern template string16_t Node::GetValue<string16_t>(const char* name) const;

} // namespace storage

namespace detail {

// Where GetStructMetaInfo locates its exceptions.
extern const char* const kAnyPtrHelpersFile;
constexpr int32_t kNoMetaInfoProviderLine = 41;
constexpr int32_t kNotRegisteredLine = 43;

} // namespace detail

// The descriptor of structure `typeId`, found through the locator's
// pyx::IMetaInfoProvider and, when that has none or does not know the type,
// its pyx::IStructMetaInfoRegistry. The caller does not own the result,
// which is valid while the describing module stays loaded. Throws
// InvalidResultException "No meta info provider" when the locator has no
// registry, "This structure is not registered at meta info provider" when
// the registry does not know the type.
const SerObjDescriptorEntry* GetStructMetaInfo(IServiceLocator* locator, types::serid_t typeId);

} // namespace pyx
