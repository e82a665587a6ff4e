/*
 * Wraps an IStorage tree in Node objects that return names, values and children directly and turn
 * failure codes into exceptions. The accessors get the storage through Checked, call it, and pass
 * a failed code to ThrowError, which adds the node's name and, where the storage can tell it, the
 * row and column. Names are read in two calls by ReadNameText. The Try methods answer false for a
 * missing entry and throw for other failures. At the end stands a separate lookup of structure
 * descriptors through the service locator.
 */
#include <pyx/storage_nodes.h>

#include <pyx/format.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/variant.h>
#include <pyx/xml_storage.h>

#include <typeinfo>

namespace pyx {

const char* InvalidResultException::what() const noexcept
{
    return "InvalidResultException";
}

namespace storage {
namespace detail {

const char* const kStorageHeaderFile = "pyx\\util\\helpers\\storage";

} // namespace detail

namespace {

bool IsMissingChild(result_t code) noexcept
{
    // Unlike in IsMissingValue, eFileNotFound is not in the list: for a child it is thrown as an
    // error.
    return code == eNotFound || code == ePathNotFound;
}

bool IsMissingValue(result_t code) noexcept
{
    return code == eNotFound || code == eFileNotFound || code == ePathNotFound;
}

// Narrow text widened one byte at a time, as error texts show names.
void AppendWidened(string16_t& target, const char* text, uint32_t length)
{
    // The step through unsigned char keeps high bytes from being sign-extended: 0xE9 becomes
    // U+00E9 and not U+FFE9. A character of several bytes shows up as several characters.
    for (uint32_t i = 0; i < length; ++i)
        target.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
}

void AppendUnsigned(string16_t& target, uint32_t value)
{
    pyx::detail::FormatAppendUnsigned(target, pyx::detail::FormatSpec(), value);
}

// The two-step name read shared by the node, child and value names: the
// length first, then the text into a string of that length. `failed`
// receives the code and the line of the step that failed (0 on success).
template <class ReadName>
types::string8_t ReadNameText(ReadName read, int32_t lengthLine, int32_t textLine, result_t& failed,
                              int32_t& failedLine)
{
    // Failures are reported through the two outputs and not thrown, because GetName has to throw
    // differently from the child and value names.
    failed = sOK;
    failedLine = 0;
    uint32_t length = 0;
    result_t code = read(nullptr, &length);
    if (PYX_FAILED(code)) {
        failed = code;
        failedLine = lengthLine;
        return types::string8_t();
    }
    types::string8_t name(length, '\0');
    // Goes in as the room in the buffer and comes back as the length of the text.
    uint32_t written = length;
    // An empty name has no first character to point to, so a null buffer is passed, which merely
    // asks for the length again.
    code = read(length ? &name[0] : nullptr, &written);
    if (PYX_FAILED(code)) {
        failed = code;
        failedLine = textLine;
        return types::string8_t();
    }
    // The name can have become shorter between the two calls: with 8 bytes announced and 5
    // written, the three zero bytes at the end are cut off.
    if (written < name.size())
        name.resize(written);
    return name;
}

} // namespace

// The gate in front of the storage calls: an empty node throws here, with the line of the accessor
// that asked. The returned pointer carries no reference of its own and is good only while the node
// keeps its storage.
IStorage* Node::Checked(int32_t line) const
{
    if (!m_storage)
        throw InvalidResultException(detail::kStorageHeaderFile, line, eInvalidArgument,
                                     string16_t(u"empty storage node"));
    return m_storage.get();
}

types::string8_t Node::GetName() const
{
    IStorage* storage = Checked(detail::kGetNameLengthLine);
    result_t failed;
    int32_t failedLine;
    types::string8_t name = ReadNameText(
        [storage](char* buffer, uint32_t* length) { return storage->GetName(buffer, length); },
        detail::kGetNameLengthLine, detail::kGetNameLine, failed, failedLine);
    // ThrowError cannot be used here: it calls GetName for its message and would recurse as long
    // as the name cannot be read.
    if (PYX_FAILED(failed))
        throw CheckResultFailedException(detail::kStorageHeaderFile, failedLine, failed);
    return name;
}

void Node::ThrowError(int32_t line, result_t code, const char* key) const
{
    string16_t message;
    // Without a key the message consists of the node's part alone.
    if (key)
        AppendWidened(message, key, pyx::char_traits<char>::length(key));
    ThrowError(line, code, std::move(message));
}

void Node::ThrowError(int32_t line, result_t code, uint32_t index) const
{
    string16_t message;
    AppendUnsigned(message, index);
    ThrowError(line, code, std::move(message));
}

// The other two overloads end here with the key or the index as the start of the message. Index 3
// under a node "cfg" at row 12, column 5 gives "3 at node cfg (row 12, column 5)".
void Node::ThrowError(int32_t line, result_t code, string16_t message) const
{
    message.append(u" at node ");
    // GetName can throw itself; its exception then leaves in place of the one being built.
    const types::string8_t name = GetName();
    AppendWidened(message, name.data(), name.size());

    objptr_t<IStorageNodePosition> position;
    uint32_t row = 0;
    uint32_t column = 0;
    // The position is optional: a storage without this interface, or one that cannot tell the
    // position, leads to the plain exception at the end.
    if (PYX_SUCCEEDED(pyx::QueryInterface(m_storage.get(), position.Ref())) && position &&
        PYX_SUCCEEDED(position->GetPosition(&row, &column))) {
        message.append(u" (row ");
        AppendUnsigned(message, row);
        message.append(u", column ");
        AppendUnsigned(message, column);
        message.append(u")");
        throw wrappers::XmlStorageException(line, code, message, row, column);
    }
    throw InvalidResultException(detail::kStorageHeaderFile, line, code, message);
}

uint32_t Node::GetChildCount() const
{
    uint32_t count = 0;
    const result_t code = Checked(detail::kGetChildCountLine)->GetNodesCount(&count);
    // The cast selects the overload that takes a key, here with no key to show.
    if (PYX_FAILED(code))
        ThrowError(detail::kGetChildCountLine, code, static_cast<const char*>(nullptr));
    return count;
}

types::string8_t Node::GetChildName(uint32_t index) const
{
    IStorage* storage = Checked(detail::kGetChildNameLengthLine);
    result_t failed;
    int32_t failedLine;
    types::string8_t name = ReadNameText(
        [storage, index](char* buffer, uint32_t* length) {
            return storage->GetNodeName(index, buffer, length);
        },
        detail::kGetChildNameLengthLine, detail::kGetChildNameLine, failed, failedLine);
    if (PYX_FAILED(failed))
        ThrowError(failedLine, failed, index);
    return name;
}

Node Node::GetChild(const char* name) const
{
    objptr_t<IStorage> child;
    const result_t code = Checked(detail::kGetChildByNameLine)->GetNode(name, child.Ref());
    if (PYX_FAILED(code)) {
        child.reset();
        ThrowError(detail::kGetChildByNameLine, code, name);
    }
    return Node(std::move(child));
}

Node Node::GetChild(uint32_t index) const
{
    objptr_t<IStorage> child;
    const result_t code = Checked(detail::kGetChildByIndexLine)->GetNodeByIndex(index, child.Ref());
    if (PYX_FAILED(code)) {
        child.reset();
        ThrowError(detail::kGetChildByIndexLine, code, index);
    }
    return Node(std::move(child));
}

// The caller's node is replaced only on success; on false or an exception it keeps the storage it
// had.
bool Node::TryGetChild(const char* name, Node& child) const
{
    objptr_t<IStorage> found;
    const result_t code = Checked(detail::kTryGetChildLine)->GetNode(name, found.Ref());
    if (PYX_FAILED(code)) {
        // A node handed out along with a failure is released, not kept.
        found.reset();
        if (IsMissingChild(code))
            return false;
        ThrowError(detail::kTryGetChildLine, code, name);
    }
    child.m_storage = std::move(found);
    return true;
}

// An empty optional means that the child is missing; other failures leave as exceptions from
// TryGetChild.
std::optional<Node> Node::GetOptionalChild(const char* name) const
{
    Node child;
    if (!TryGetChild(name, child))
        return std::nullopt;
    return child;
}

uint32_t Node::GetValueCount() const
{
    uint32_t count = 0;
    const result_t code = Checked(detail::kGetValueCountLine)->GetValuesCount(&count);
    if (PYX_FAILED(code))
        ThrowError(detail::kGetValueCountLine, code, static_cast<const char*>(nullptr));
    return count;
}

types::string8_t Node::GetValueName(uint32_t index) const
{
    IStorage* storage = Checked(detail::kGetValueNameLengthLine);
    result_t failed;
    int32_t failedLine;
    types::string8_t name = ReadNameText(
        [storage, index](char* buffer, uint32_t* length) {
            return storage->GetValueName(index, buffer, length);
        },
        detail::kGetValueNameLengthLine, detail::kGetValueNameLine, failed, failedLine);
    if (PYX_FAILED(failed))
        ThrowError(failedLine, failed, index);
    return name;
}

template <class S> S Node::GetValue(const char* name) const
{
    types::variant_t value;
    // The variant gets the tag of S before the call, and the answer is checked against S
    // afterwards: a storage that put in another type leads to bad_cast instead of a wrong read.
    value.InitDefault(types::variant_tag_of<S>::value);
    const result_t code = Checked(detail::kGetValueByNameLine)->GetValue(name, &value, 0);
    if (PYX_FAILED(code))
        ThrowError(detail::kGetValueByNameLine, code, name);
    if (!value.Is<S>())
        throw std::bad_cast();
    // The text is moved out of the variant, so a long value is not copied again.
    S result(std::move(value.Get<S>()));
    value.Reset();
    return result;
}

// The template's body is visible only in this file, so other files can link against just these two
// types; a further type needs its own line here.
template types::string8_t Node::GetValue<types::string8_t>(const char* name) const;
template string16_t Node::GetValue<string16_t>(const char* name) const;

types::string8_t Node::GetValue(uint32_t index) const
{
    types::variant_t value;
    // Access by index is offered for narrow strings only, so the wanted tag is fixed.
    value.InitDefault(types::vtString8);
    const result_t code = Checked(detail::kGetValueByIndexLine)->GetValueByIndex(index, &value, 0);
    if (PYX_FAILED(code))
        ThrowError(detail::kGetValueByIndexLine, code, index);
    if (!value.Is<types::string8_t>())
        throw std::bad_cast();
    types::string8_t result(std::move(value.Get<types::string8_t>()));
    value.Reset();
    return result;
}

bool Node::TryGetValue(const char* name, types::string8_t& value) const
{
    // The storage writes straight into the caller's string.
    types::variant_t reference = types::variant_t::MakeReference(&value);
    const result_t code = Checked(detail::kTryGetValueLine)->GetValue(name, &reference, 0);
    // The reference is dropped before the code is looked at, so it is gone on each path out. On
    // failure the string is left as the storage left it, and its former text is not restored.
    reference.Reset();
    if (PYX_FAILED(code)) {
        if (IsMissingValue(code))
            return false;
        ThrowError(detail::kTryGetValueLine, code, name);
    }
    return true;
}

} // namespace storage

namespace detail {

const char* const kAnyPtrHelpersFile = "pyx\\util\\rtl_impl\\anyptr_helpers";

} // namespace detail

// Asks the meta info provider first. When there is none, or it fails or answers with null, the
// structure registry decides. Only its absence or its failure is thrown, so a failing provider
// goes unnoticed as long as the registry knows the type.
const SerObjDescriptorEntry* GetStructMetaInfo(IServiceLocator* locator, types::serid_t typeId)
{
    objptr_t<IMetaInfoProvider> provider;
    if (PYX_SUCCEEDED(GetInterface(locator, 0, provider.Ref()))) {
        const SerObjDescriptorEntry* descriptor = nullptr;
        if (PYX_SUCCEEDED(provider->GetMetaInfo(typeId, &descriptor)) && descriptor)
            return descriptor;
    }
    objptr_t<IStructMetaInfoRegistry> registry;
    const result_t found = GetInterface(locator, 0, registry.Ref());
    if (PYX_FAILED(found))
        throw InvalidResultException(detail::kAnyPtrHelpersFile, detail::kNoMetaInfoProviderLine,
                                     found, string16_t(u"No meta info provider"));
    const SerObjDescriptorEntry* descriptor = nullptr;
    const result_t looked = registry->LookupStructMetaInfo(typeId, &descriptor);
    if (PYX_FAILED(looked))
        throw InvalidResultException(
            detail::kAnyPtrHelpersFile, detail::kNotRegisteredLine, looked,
            string16_t(u"This structure is not registered at meta info provider"));
    return descriptor;
}

} // namespace pyx
