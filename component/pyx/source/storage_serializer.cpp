/*
 * Writes described structures into an IStorage tree and reads them back: plain members become
 * values of a node, nested structures and vectors become child nodes. The entries build a root
 * StorageSerializationContext and start the walk of SerializerBase, which comes back through the
 * Store and Restore methods. For a nested structure these open a child node, derive a context for
 * it with ChildContext and start the walk again. Vector elements are named by position, or by
 * their key field if they have one. Error reports from every depth go into the one chain that the
 * contexts share.
 */
#include <pyx/storage_serializer.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>
#include <pyx/serialization_errors.h>
#include <pyx/textconv.h>

#include <cstdio>
#include <string>
#include <unordered_set>

namespace pyx {

namespace {

// The source name the argument checks of the entries carry.
const char* const kSourceFile = "component/pyx/source/serialization/source/storage_serializer";

// Throws instead of returning a code, which is why it is called inside the Guarded lambdas.
void CheckArgument(const void* pointer, int32_t line)
{
    if (!pointer)
        throw CheckFailedException(kSourceFile, line);
}

// "%04u" of the position: "0000" ... "9999", "10000" ... Written by hand:
// every element of every vector is named, and a printf call per name was a
// good part of storing a long vector.
struct ElementName
{
    // Digits are collected from the last to the first, then zeros are written, then the digits in
    // reverse: 42 is collected as "24" and comes out as "0042".
    explicit ElementName(uint32_t index) noexcept
    {
        // Ten digits are enough for 4294967295, the largest index; with the terminator the text
        // takes at most 11 characters.
        char digits[10];
        int count = 0;
        // The test stands at the end so that index 0 still yields one digit.
        do {
            digits[count++] = static_cast<char>('0' + index % 10);
            index /= 10;
        } while (index != 0);
        char* out = text;
        for (int pad = count; pad < 4; ++pad)
            *out++ = '0';
        while (count > 0)
            *out++ = digits[--count];
        *out = '\0';
    }
    char text[20];
};

// The key of a keyed element as the node's name: the UTF-16 key field in
// UTF-8. Keys that are not valid UTF-16 text are refused (0x80000046).
result_t KeyToNodeName(const void* structure, const SerObjFieldRecord& key, std::string& name)
{
    if (key.type != sertype::String16)
        return eInvalidType;
    const string16_t& text = *reinterpret_cast<const string16_t*>(
        static_cast<const unsigned char*>(structure) + key.offset);
    // The string is reused from element to element, so the previous key must go before the
    // conversion.
    name.clear();
    return text::Utf16ToMb(text.data(), text.data() + text.size(), name, 0);
}

result_t NodeNameToKey(void* structure, const SerObjFieldRecord& key, const std::string& name)
{
    if (key.type != sertype::String16)
        return eInvalidType;
    string16_t& text =
        *reinterpret_cast<string16_t*>(static_cast<unsigned char*>(structure) + key.offset);
    // Converted aside, with the allocator of the key, and moved in only on success: a node name
    // that cannot be converted leaves the key as it was.
    string16_t converted(text.get_allocator());
    const result_t result = text::MbToUtf16(name.data(), name.data() + name.size(), converted, 0);
    if (PYX_FAILED(result))
        return result;
    text = std::move(converted);
    return sOK;
}

// The name of child node `index`, of any length.
result_t ReadNodeName(IStorage* node, uint32_t index, std::string& name)
{
    uint32_t length = 0;
    result_t result = node->GetNodeName(index, nullptr, &length);
    if (PYX_FAILED(result))
        return result;
    name.assign(length, '\0');
    // Goes in as the room and comes back as the length written; a shorter name is cut to it below.
    uint32_t room = length;
    result = node->GetNodeName(index, length ? &name[0] : nullptr, &room);
    if (PYX_FAILED(result))
        return result;
    if (room < name.size())
        name.resize(room);
    return sOK;
}

// Empties the vector, then gives it `count` fresh elements: nothing of what
// it held before stays behind.
result_t Refill(const SerVectorHelper& helper, void* vector, uint32_t count)
{
    // Going straight from 5 elements to 3 would keep three old ones, and a member missing in the
    // storage, which a read that is not strict forgives, would then show its old value. Emptying
    // first rules that out.
    const result_t emptied = helper.Resize(vector, 0);
    // For a count of 0 the first Resize has done everything, and its result is the answer.
    if (PYX_FAILED(emptied) || count == 0)
        return emptied;
    return helper.Resize(vector, count);
}

// The descriptor of a vector's structure elements: the helper's, else the
// one known for the field's type id; null when neither is known.
const SerObjDescriptorEntry* ElementDescriptor(SerializerBase& serializer,
                                               const SerVectorHelper& helper,
                                               const SerObjFieldRecord& field)
{
    const SerObjDescriptorEntry* descriptor = nullptr;
    if (PYX_FAILED(helper.GetElementDescriptor(&descriptor)) || !descriptor) {
        // Whatever a failed helper may have left in the variable is discarded before the second
        // lookup. That lookup's code is ignored, as callers test the descriptor for null.
        descriptor = nullptr;
        serializer.GetMetaInfo(field.type, &descriptor);
    }
    return descriptor;
}

} // namespace

StorageSerializer::StorageSerializer(IServiceLocator* locator)
    : SimpleObjectBase(locator), SerializerBase(locator)
{
}

StorageSerializer::~StorageSerializer() = default;

result_t StorageSerializer::Create(IServiceLocator* locator, IStorageSerializer** out) noexcept
{
    if (!out)
        return eInvalidArgument;
    try {
        StorageSerializer* created = new StorageSerializer(locator);
        // The caller receives this reference and has to release it. The output is written only on
        // success.
        created->AddRef();
        *out = created;
        return sOK;
    } catch (...) {
        // The method is noexcept, so a failed allocation or a throwing constructor has to become a
        // code here.
        return detail::TraceErrorThroughLocator(locator, nullptr);
    }
}

// The switches and the error chain come from the parent, while node and descriptor are the child's
// own. The context holds plain pointers to both the parent and the node, so it must not outlive
// either; callers keep it on the stack beside the objptr_t that holds the node.
StorageSerializationContext StorageSerializer::ChildContext(StorageSerializationContext& parent,
                                                            IStorage* node,
                                                            const SerObjDescriptorEntry* descriptor,
                                                            bool storeKey) noexcept
{
    StorageSerializationContext child;
    child.parent = &parent;
    child.descriptor = descriptor;
    child.omitUniqueId = parent.omitUniqueId;
    child.strict = parent.strict;
    child.assumeInitialized = parent.assumeInitialized;
    child.node = node;
    // Tells StoreValue and RestoreValue whether the key field is a value of its own. It is false
    // only when the name of the node carries the key.
    child.storeKey = storeKey;
    child.errors = parent.errors;
    // No element position yet; the vector methods set it as they go.
    child.index = -1;
    return child;
}

result_t StorageSerializer::NotFoundRule(const SerializationContext& context,
                                         result_t result) noexcept
{
    // Only these two codes are forgiven, and only when the context is not strict. Other failures
    // pass through unchanged, eNotFound among them.
    if (!context.strict && (result == eFileNotFound || result == ePathNotFound))
        return sOK;
    return result;
}

// --- entries ------------------------------------------------------------------------

result_t StorageSerializer::SerializeEntry(IStorage* storage, const void* structure,
                                           const SerObjDescriptorEntry* descriptor, uint32_t flags,
                                           IObject** errors)
{
    // The root context of a store. Strict is not taken over from the flags, since it matters only
    // when reading.
    StorageSerializationContext context;
    context.descriptor = descriptor;
    context.omitUniqueId = (flags & IStorageSerializer2::Flags::OmitUniqueId) != 0;
    context.assumeInitialized = (flags & IStorageSerializer2::Flags::AssumeInitialized) != 0;
    context.node = storage;
    context.errors = errors;
    return SerializerBase::Serialize(context, structure, descriptor);
}

result_t StorageSerializer::DeserializeEntry(IStorage* storage, void** structure,
                                             const SerObjDescriptorEntry** descriptor,
                                             uint32_t flags, IObject** errors)
{
    // The root context of a read. Structure and descriptor are both input and output: a null
    // structure comes back as the object that the walk created, with its descriptor.
    StorageSerializationContext context;
    context.descriptor = *descriptor;
    context.omitUniqueId = (flags & IStorageSerializer2::Flags::OmitUniqueId) != 0;
    context.strict = (flags & IStorageSerializer2::Flags::Strict) != 0;
    context.assumeInitialized = (flags & IStorageSerializer2::Flags::AssumeInitialized) != 0;
    context.node = storage;
    context.errors = errors;
    return SerializerBase::Deserialize(context, structure, descriptor);
}

result_t StorageSerializer::Serialize(const anydescrptr_t<void>& object, IStorage* storage)
{
    return Guarded([&]() -> result_t {
        CheckArgument(storage, 40);
        CheckArgument(object.get(), 41);
        return SerializeEntry(storage, object.get(), object.descriptor(), 0, nullptr);
    });
}

result_t StorageSerializer::SerializeObject(IStorage* storage, const void* structure,
                                            const SerObjDescriptorEntry* descriptor)
{
    return Guarded([&]() -> result_t {
        CheckArgument(storage, 25);
        CheckArgument(structure, 26);
        return SerializeEntry(storage, structure, descriptor, 0, nullptr);
    });
}

result_t StorageSerializer::Deserialize(anydescrptr_holder_t<void>& holder, IStorage* storage)
{
    return Guarded([&]() -> result_t {
        CheckArgument(storage, 327);
        void* structure = holder.get();
        const SerObjDescriptorEntry* descriptor = holder.descriptor();
        // Noted before the read, because afterwards the pointer no longer tells an object that was
        // there from a new one.
        const bool wasEmpty = structure == nullptr;
        const result_t result = DeserializeEntry(storage, &structure, &descriptor, 0, nullptr);
        // Only a newly created object is handed over, together with the allocator that has to free
        // it. An object the holder already had was filled in place and stays as it is.
        if (PYX_SUCCEEDED(result) && wasEmpty && structure)
            holder.Take(structure, descriptor, GetSerializerAllocator());
        return result;
    });
}

result_t StorageSerializer::DeserializeObject(IStorage* storage, void** structure,
                                              const SerObjDescriptorEntry* descriptor)
{
    return Guarded([&]() -> result_t {
        CheckArgument(storage, 312);
        // The place for the pointer must exist, but the pointer in it may be null; a created
        // object then goes to the caller through it, with no holder to own it.
        CheckArgument(structure, 312);
        return DeserializeEntry(storage, structure, &descriptor, 0, nullptr);
    });
}

namespace {

// The chain of one call: handed to the caller when the call fails, released
// otherwise.
class ErrorChain
{
public:
    explicit ErrorChain(IObject** out) noexcept : m_out(out)
    {
        // Cleared at once, so that the caller finds null after a success.
        if (m_out)
            *m_out = nullptr;
    }
    // A copy would share the head and release it a second time.
    ErrorChain(const ErrorChain&) = delete;
    ErrorChain& operator=(const ErrorChain&) = delete;
    ~ErrorChain()
    {
        if (m_head)
            m_head->Release();
    }
    // Null when the caller wants no reports; ReportError then builds none.
    IObject** head() noexcept { return m_out ? &m_head : nullptr; }
    result_t Finish(result_t result) noexcept
    {
        // The reference moves to the caller, and the head is cleared so that the destructor does
        // not release it as well. After a success the chain stays here and is dropped.
        if (PYX_FAILED(result) && m_out) {
            *m_out = m_head;
            m_head = nullptr;
        }
        return result;
    }

private:
    IObject** m_out;
    IObject* m_head = nullptr;
};

} // namespace

result_t StorageSerializer::Serialize(const anydescrptr_t<void>& object, IStorage* storage,
                                      uint32_t flags, IObject** errors)
{
    // Stands outside the Guarded call, so reports collected before an exception still reach the
    // caller through Finish.
    ErrorChain chain(errors);
    const result_t result = Guarded(GetTracer(), nullptr, [&]() -> result_t {
        CheckArgument(storage, 349);
        CheckArgument(object.get(), 350);
        // Strict concerns reading only and is masked out of the flags.
        return SerializeEntry(storage, object.get(), object.descriptor(),
                              flags & ~IStorageSerializer2::Flags::Strict, chain.head());
    });
    return chain.Finish(result);
}

result_t StorageSerializer::Deserialize(anydescrptr_t<void>& target, IStorage* storage,
                                        uint32_t flags, IObject** errors)
{
    ErrorChain chain(errors);
    const result_t result = Guarded(GetTracer(), nullptr, [&]() -> result_t {
        CheckArgument(storage, 375);
        void* structure = target.get();
        const SerObjDescriptorEntry* descriptor = target.descriptor();
        // As with the holder above, an existing target is filled in place, and only a created
        // object replaces the empty target.
        const bool wasEmpty = structure == nullptr;
        const result_t read =
            DeserializeEntry(storage, &structure, &descriptor, flags, chain.head());
        if (PYX_SUCCEEDED(read) && wasEmpty && structure)
            target = anydescrptr_t<void>(structure, descriptor, GetSerializerAllocator());
        return read;
    });
    return chain.Finish(result);
}

// --- values and structures ------------------------------------------------------------

result_t StorageSerializer::StoreValue(SerializationContext& context, const char* name, uint32_t,
                                       const types::variant_t& value,
                                       const SerObjFieldRecord* field)
{
    // The contexts of this serializer are made in the entries and in ChildContext and are all of
    // the storage kind; the casts in these methods depend on that.
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    if (field && (SerEffectiveFlags(*field) & serflags::Key) && !c.storeKey)
        return sOK; // the node's name carries the key
    return c.node->SetValue(name, &value, field ? field->storageAttributes : 0);
}

result_t StorageSerializer::RestoreValue(SerializationContext& context, const char* name, uint32_t,
                                         types::variant_t& value, const SerObjFieldRecord* field)
{
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    // The member is left alone here: RestoreStructVector sets the key from the node's name once
    // the element has been read.
    if (field && (SerEffectiveFlags(*field) & serflags::Key) && !c.storeKey)
        return sOK;
    // The storage's answer is passed on as it is: the walk forgives a
    // missing member itself, and the "unique_id", "_type" and assumed
    // optional values must see that the entry was missing.
    return c.node->GetValue(name, &value, field ? field->storageAttributes : 0);
}

result_t StorageSerializer::StoreStructNode(StorageSerializationContext& context, const char* name,
                                            const void* structure,
                                            const SerObjDescriptorEntry* descriptor, uint32_t mode,
                                            bool storeKey)
{
    objptr_t<IStorage> child;
    const result_t created = context.node->CreateNode(name, child.Ref());
    if (PYX_FAILED(created))
        return created;
    // The node is created before this test, so that a null pointer still leaves a trace. The
    // vector code passes 2 as the mode, having dealt with empty elements itself.
    if (mode == 3 && !structure)
        return sOK; // an empty node stands for the null pointer
    StorageSerializationContext nested = ChildContext(context, child.get(), descriptor, storeKey);
    return SerializerBase::Serialize(nested, structure, descriptor);
}

result_t StorageSerializer::StoreStruct(SerializationContext& context, const char* name,
                                        uint32_t type, const void* structure,
                                        const SerObjDescriptorEntry* descriptor, uint32_t mode)
{
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    if (type == sertype::Variant) {
        // Every variant member keeps its structure in a node of one fixed
        // name; a second one in the same structure would be read back as
        // the first.
        objptr_t<IStorage> existing;
        // Finding the node is the error here: the name is already taken.
        if (PYX_SUCCEEDED(c.node->GetNode(name, existing.Ref())))
            return eAlreadyExists;
    }
    // The node is named after the member and not after the key, so a key field of the structure
    // has to be written as a value; RestoreStruct passes the same true.
    return StoreStructNode(c, name, structure, descriptor, mode, true);
}

result_t StorageSerializer::RestoreStructFromNode(StorageSerializationContext& context,
                                                  IStorage* node, void** structure,
                                                  const SerObjDescriptorEntry** descriptor,
                                                  bool storeKey)
{
    // The descriptor may be null on entry; the read then has to find the type and returns it
    // through the same pointer, as the elements of RestoreStructVector rely on.
    StorageSerializationContext nested = ChildContext(context, node, *descriptor, storeKey);
    const result_t read =
        NotFoundRule(context, SerializerBase::Deserialize(nested, structure, descriptor));
    // Other success codes are reduced to sOK, so callers see either sOK or a failure.
    return PYX_FAILED(read) ? read : sOK;
}

result_t StorageSerializer::RestoreStruct(SerializationContext& context, const char* name, uint32_t,
                                          void** structure,
                                          const SerObjDescriptorEntry** descriptor,
                                          const SerObjFieldRecord*, uint32_t)
{
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    objptr_t<IStorage> child;
    const result_t found = c.node->GetNode(name, child.Ref());
    // A missing node goes back as it is: the field loop forgives it unless
    // strict, and an optional structure read with AssumeInitialized must
    // see that it was not found.
    if (PYX_FAILED(found))
        return found;
    return RestoreStructFromNode(c, child.get(), structure, descriptor, true);
}

// --- vectors ---------------------------------------------------------------------------

result_t StorageSerializer::StoreVector(SerializationContext& context, const char* name, uint32_t,
                                        const void* vector, const SerObjFieldRecord& field)
{
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    // The result is ignored because usually there is no such node. Without the deletion, elements
    // of a longer earlier vector would remain: after storing 5 and then 3, "0003" and "0004" would
    // still be there to be read. A member without a name has nothing to delete.
    if (name && *name)
        c.node->DeleteNode(name); // a node left from an earlier store goes
    objptr_t<IStorage> node;
    result_t result = c.node->CreateNode(name, node.Ref());
    if (PYX_FAILED(result))
        return result;
    StorageSerializationContext nested = ChildContext(c, node.get(), nullptr, true);
    nested.field = &field;

    const uint32_t mode = SerStructMode(SerEffectiveFlags(field));
    // The structured modes are tested as a range and so must stay adjacent in their order. Their
    // elements become child nodes; the other elements become values of the vector's own node.
    if (mode >= kSerModeEmbedded && mode <= kSerModeHolder)
        return StoreStructVector(c, nested, vector, field);

    const SerVectorHelper* helper = VectorHelperOf(field);
    // One record serves for all elements: its vector flags are cleared so that each is stored as a
    // single value, and its name is changed on every pass.
    detail::SerFieldCopy copy(field);
    copy.ClearFlags(serflags::Vector | serflags::FixedArray);
    uint32_t count = 0;
    result = helper->GetCount(vector, &count);
    // An empty vector leaves an empty node behind, which is read back as a vector of no elements
    // and not as a missing member.
    if (PYX_FAILED(result) || count == 0)
        return result;
    uint32_t size = 0;
    result = helper->GetElementSize(&size);
    if (PYX_FAILED(result))
        return result;
    copy.SetSize(size);
    for (uint32_t i = 0; i < count; ++i) {
        const ElementName element(i);
        copy.SetName(element.text);
        void* address = nullptr;
        result = helper->GetElement(const_cast<void*>(vector), i, &address);
        if (PYX_FAILED(result) || !address)
            break;
        result = StoreOneFieldImpl(nested, address, copy.field());
        if (PYX_FAILED(result))
            break;
    }
    return result;
}

result_t StorageSerializer::StoreStructVector(StorageSerializationContext& parent,
                                              StorageSerializationContext& context,
                                              const void* vector, const SerObjFieldRecord& field)
{
    const uint32_t flags = SerEffectiveFlags(field);
    const uint32_t mode = SerStructMode(flags);
    // In a fixed array the position has a meaning, so an empty element gets an empty node. In a
    // vector it gets none: with element 1 of three empty, the nodes are "0000" and "0002", and the
    // vector read back has two elements.
    const bool keepEmpty = (flags & serflags::FixedArray) != 0;
    const SerVectorHelper* helper = VectorHelperOf(field);
    uint32_t count = 0;
    result_t result = helper->GetCount(vector, &count);
    if (PYX_FAILED(result) || count == 0)
        return result;

    // This descriptor and its key hold for embedded elements. Owned pointers and holders can have
    // a different type in each element and replace both inside the loop.
    const SerObjDescriptorEntry* elementDescriptor = ElementDescriptor(*this, *helper, field);
    const SerObjFieldRecord* elementKey =
        elementDescriptor ? FindKeyField(elementDescriptor) : nullptr;
    std::unordered_set<std::string> keys;
    std::string keyName;

    for (uint32_t i = 0; i < count; ++i) {
        // ReportError takes the position from the context, so it is set before anything in this
        // pass can fail.
        context.index = static_cast<int32_t>(i);
        const ElementName element(i);
        void* address = nullptr;
        result = helper->GetElement(const_cast<void*>(vector), i, &address);
        if (PYX_FAILED(result) || !address)
            break;

        const void* structure = address;
        const SerObjDescriptorEntry* descriptor = elementDescriptor;
        const SerObjFieldRecord* key = elementKey;
        if (mode == kSerModeOwnedPointer || mode == kSerModeHolder) {
            descriptor = nullptr;
            if (mode == kSerModeHolder) {
                const anydescrptr_holder_t<void>& holder =
                    *static_cast<const anydescrptr_holder_t<void>*>(address);
                structure = holder.get();
                descriptor = holder.descriptor();
            } else {
                const SerOwnedPointerRecord& record =
                    *static_cast<const SerOwnedPointerRecord*>(address);
                structure = record.object;
                // An object of a type without meta info is treated like an empty element.
                if (structure && PYX_FAILED(GetMetaInfo(record.typeId, &descriptor)))
                    descriptor = nullptr;
            }
            if (!structure || !descriptor) {
                if (keepEmpty) {
                    objptr_t<IStorage> empty;
                    context.node->CreateNode(element.text, empty.Ref());
                }
                // Skipping an element is no failure, so a code from the lookup must not remain as
                // the loop's result.
                result = sOK;
                continue;
            }
            key = FindKeyField(descriptor);
        } else {
            // Elements reached through an additional pointer are refused here, and
            // RestoreStructVector refuses them as well.
            if (flags & serflags::Indirect) {
                result = eUnspecifiedError;
                break;
            }
            if (!descriptor) {
                result = eUnspecifiedError;
                break;
            }
        }

        if (key) {
            result = KeyToNodeName(structure, *key, keyName);
            if (PYX_FAILED(result))
                break;
            // The converted name is what is compared, as it is the name that has to be unique
            // among the nodes.
            if (!keys.insert(keyName).second) {
                result = eAlreadyExists; // a second element of one key would overwrite the first
                break;
            }
            // An element with the key "eth0" goes into a node "eth0", and the false keeps the key
            // from being written a second time as a value.
            result = StoreStructNode(context, keyName.c_str(), structure, descriptor, 2, false);
        } else {
            // The position as a name says nothing about the content, so the element is stored with
            // all of its members.
            result = StoreStructNode(context, element.text, structure, descriptor, 2, true);
        }
        if (PYX_FAILED(result))
            break;
    }
    // A failing element's position stays visible to the caller.
    if (PYX_FAILED(result))
        parent.index = context.index;
    return result;
}

result_t StorageSerializer::RestoreVector(SerializationContext& context, const char* name, uint32_t,
                                          void** member, const SerObjFieldRecord& field)
{
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    objptr_t<IStorage> node;
    result_t result = c.node->GetNode(name, node.Ref());
    // Leaves before Refill, so a vector whose node is missing keeps the elements it has.
    if (PYX_FAILED(result))
        return result;
    StorageSerializationContext nested = ChildContext(c, node.get(), nullptr, true);
    nested.field = &field;
    void* vector = *member;

    const uint32_t mode = SerStructMode(SerEffectiveFlags(field));
    // This has to branch on the same modes as StoreVector, because one side counts child nodes and
    // the other counts values.
    if (mode >= kSerModeEmbedded && mode <= kSerModeHolder)
        return RestoreStructVector(c, nested, vector, field);

    const SerVectorHelper* helper = VectorHelperOf(field);
    detail::SerFieldCopy copy(field);
    copy.ClearFlags(serflags::Vector | serflags::FixedArray);
    uint32_t count = 0;
    // The count is the number of values, and the names run upwards from "0000": with three values,
    // "0000", "0001" and "0002" are looked up.
    result = node->GetValuesCount(&count);
    if (PYX_FAILED(result))
        return result;
    // The vector holds exactly the stored elements afterwards.
    result = Refill(*helper, vector, count);
    if (PYX_FAILED(result) || count == 0)
        return result;
    uint32_t size = 0;
    result = helper->GetElementSize(&size);
    if (PYX_FAILED(result))
        return result;
    copy.SetSize(size);
    for (uint32_t i = 0; i < count; ++i) {
        const ElementName element(i);
        copy.SetName(element.text);
        void* address = nullptr;
        result = helper->GetElement(vector, i, &address);
        if (PYX_FAILED(result) || !address)
            break;
        result = RestoreBasicValueField(nested, address, copy.field());
        if (!nested.strict && IsMissing(result))
            result = sOK; // values are found by their names; a gap keeps its default
        if (PYX_FAILED(result)) {
            // Recorded in the outer context, the one whose report names the vector member.
            c.index = static_cast<int32_t>(i);
            break;
        }
    }
    return result;
}

result_t StorageSerializer::RestoreStructVector(StorageSerializationContext& parent,
                                                StorageSerializationContext& context, void* vector,
                                                const SerObjFieldRecord& field)
{
    const uint32_t flags = SerEffectiveFlags(field);
    const uint32_t mode = SerStructMode(flags);
    const SerVectorHelper* helper = VectorHelperOf(field);
    uint32_t count = 0;
    // Each child node is one element, whatever its name.
    result_t result = context.node->GetNodesCount(&count);
    if (PYX_FAILED(result))
        return result;
    // The count includes nodes that end up as empty elements, so the element of node i always has
    // position i.
    result = Refill(*helper, vector, count);
    if (PYX_FAILED(result) || count == 0)
        return result;

    const SerObjDescriptorEntry* elementDescriptor = ElementDescriptor(*this, *helper, field);
    const SerObjFieldRecord* elementKey =
        elementDescriptor ? FindKeyField(elementDescriptor) : nullptr;
    // Node names seen so far, for the check that no two elements share a key.
    std::unordered_set<std::string> keys;
    std::string nodeName;

    for (uint32_t i = 0; i < count; ++i) {
        context.index = static_cast<int32_t>(i);
        // Elements are taken in storage order, each from its own node, so
        // that names need not be unique or "%04u".
        objptr_t<IStorage> node;
        result = context.node->GetNodeByIndex(i, node.Ref());
        if (PYX_FAILED(result))
            break;
        // The name matters only to elements with a key; the others skip
        // the reading of a name per element.
        if (elementKey) {
            result = ReadNodeName(context.node, i, nodeName);
            if (PYX_FAILED(result))
                break;
        }
        void* address = nullptr;
        result = helper->GetElement(vector, i, &address);
        if (PYX_FAILED(result) || !address)
            break;

        if (mode == kSerModeOwnedPointer || mode == kSerModeHolder) {
            // Both start as null: the type is known only from the node, and the read creates the
            // object.
            void* structure = nullptr;
            const SerObjDescriptorEntry* descriptor = nullptr;
            result = RestoreStructFromNode(context, node.get(), &structure, &descriptor, true);
            if (result == eMetaInfoNotFound && !context.strict) {
                // The element stays as Refill made it and keeps its place, so the later elements
                // do not move up. A strict read fails instead.
                result = sOK; // an element of a type this process does not know
                continue;
            }
            if (PYX_FAILED(result))
                break;
            // An empty node, such as a fixed array gets for an empty element, creates no object.
            if (!structure)
                continue;
            // Handed to the element before the key is dealt with, so that the element owns the
            // object if one of the steps below fails.
            AdoptCreated(mode, address, structure, descriptor);
            // The key comes from the type that was actually read, which may have one even though
            // the element type of the vector has none. In that case the name has not been read
            // yet.
            if (const SerObjFieldRecord* key = FindKeyField(descriptor)) {
                if (!elementKey) {
                    result = ReadNodeName(context.node, i, nodeName);
                    if (PYX_FAILED(result))
                        break;
                }
                if (!keys.insert(nodeName).second) {
                    result = eAlreadyExists;
                    break;
                }
                result = NodeNameToKey(structure, *key, nodeName);
                if (PYX_FAILED(result))
                    break;
            }
            continue;
        }

        if ((flags & serflags::Indirect) || !elementDescriptor) {
            result = eUnspecifiedError;
            break;
        }
        // Checked before the element is read, so a duplicate costs no further work.
        if (elementKey && !keys.insert(nodeName).second) {
            result = eAlreadyExists;
            break;
        }
        // Points at the element itself, which is filled in place. The descriptor is a local copy,
        // so the read cannot change the one that the next elements use.
        void* structure = address;
        const SerObjDescriptorEntry* descriptor = elementDescriptor;
        // With a key the false context makes RestoreValue skip the key member, which would not be
        // found as a value; it is set from the name just below.
        result = RestoreStructFromNode(context, node.get(), &structure, &descriptor, !elementKey);
        if (PYX_FAILED(result))
            break;
        if (elementKey) {
            result = NodeNameToKey(address, *elementKey, nodeName);
            if (PYX_FAILED(result))
                break;
        }
    }
    // A failing element's position stays visible to the caller.
    if (PYX_FAILED(result))
        parent.index = context.index;
    return result;
}

// --- field transformators, results, reports ---------------------------------------------------

result_t StorageSerializer::StoreCustom(SerializationContext& context, const void* member,
                                        const SerObjFieldRecord& field)
{
    IFieldTransformator* transformator = static_cast<IFieldTransformator*>(field.transformator);
    if (!transformator)
        return eNotImplemented;
    // The variant with a locator needs both the flag on the field and a version above 1: a
    // transformator of version 1 gets the plain Store even with the flag set. RestoreCustom
    // decides by the same test, so both directions use matching calls.
    if ((field.flags & serflags::Transformator) && transformator->GetVersion() > 1)
        return transformator->StoreWithLocator(GetServiceLocator(), member, context.node);
    return transformator->Store(member, context.node);
}

result_t StorageSerializer::RestoreCustom(SerializationContext& context, void** member,
                                          const SerObjFieldRecord& field)
{
    IFieldTransformator* transformator = static_cast<IFieldTransformator*>(field.transformator);
    // A custom field without its transformator cannot be read, and this is an error even when the
    // read is not strict.
    if (!transformator)
        return eNotImplemented;
    if ((field.flags & serflags::Transformator) && transformator->GetVersion() > 1)
        return transformator->RestoreWithLocator(GetServiceLocator(), member, context.node);
    return transformator->Restore(member, context.node);
}

result_t StorageSerializer::FilterResult(SerializationContext& context, result_t result)
{
    // Applies the same leniency that RestoreStructFromNode uses for whole structures.
    return NotFoundRule(context, result);
}

result_t StorageSerializer::ReportError(SerializationContext& context,
                                        const SerObjDescriptorEntry* descriptor,
                                        const SerObjFieldRecord* field, result_t result)
{
    StorageSerializationContext& c = static_cast<StorageSerializationContext&>(context);
    // Without a chain there is nobody to report to; the failure itself still travels as the result
    // code.
    if (!c.errors)
        return sOK;
    // The report carries the node, the field and the position. The vector methods leave the
    // position of a failing element in the outer context for this purpose.
    return AppendStorageSerializerError(c.errors, GetServiceLocator(), result, c.node, descriptor,
                                        field, c.index);
}

} // namespace pyx
