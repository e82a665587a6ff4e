#include "params_serializer.h"

#include <pyx/serializable_vector.h>

#include <cstring>

namespace brixel {
namespace omnideck {

namespace {

constexpr const char kUniqueId[] = "unique_id";

// The structure whose "unique_id" is being stored is an element of a vector
// of descriptor holders or typed pointers: its type is known only by it.
bool ElementThroughPointer(const pyx::SerializationContext& context)
{
    const pyx::SerializationContext* parent = context.parent;
    if (!parent || !parent->field)
        return false;
    const uint32_t flags = pyx::SerEffectiveFlags(*parent->field);
    const uint32_t mode = pyx::SerStructMode(flags);
    return (flags & (pyx::serflags::Vector | pyx::serflags::FixedArray)) &&
           (mode == pyx::kSerModeHolder || mode == pyx::kSerModeOwnedPointer);
}

} // namespace

pyx::result_t ParamsSerializer::StoreValue(pyx::SerializationContext& context, const char* name,
                                           uint32_t type, const pyx::types::variant_t& value,
                                           const pyx::SerObjFieldRecord* field)
{
    if (!field && name && std::strcmp(name, kUniqueId) == 0 && ElementThroughPointer(context))
        m_signals.writeUniqueId = true;
    return StorageSerializer::StoreValue(context, name, type, value, field);
}

pyx::result_t ParamsSerializer::RestoreValue(pyx::SerializationContext& context, const char* name,
                                             uint32_t type, pyx::types::variant_t& value,
                                             const pyx::SerObjFieldRecord* field)
{
    if (context.descriptor)
        m_signals.expectedTypeId = context.descriptor->typeId;
    return StorageSerializer::RestoreValue(context, name, type, value, field);
}

pyx::result_t ParamsSerializer::StoreStruct(pyx::SerializationContext& context, const char* name,
                                            uint32_t type, const void* structure,
                                            const pyx::SerObjDescriptorEntry* descriptor,
                                            uint32_t mode)
{
    // Mode 3: the structure hangs on a descriptor holder (or a typed
    // pointer, or a variant): its "unique_id" is the only record of its type.
    // Embedded structures and base parts are known from the descriptor.
    m_signals.writeUniqueId = mode == 3 && structure != nullptr;
    const pyx::result_t result =
        StorageSerializer::StoreStruct(context, name, type, structure, descriptor, mode);
    m_signals.writeUniqueId = false;
    return result;
}

pyx::result_t ParamsSerializer::StoreVector(pyx::SerializationContext& context, const char* name,
                                            uint32_t type, const void* vector,
                                            const pyx::SerObjFieldRecord& field)
{
    uint32_t count = 0;
    if (const pyx::SerVectorHelper* helper = VectorHelperOf(field)) {
        const pyx::result_t counted = helper->GetCount(vector, &count);
        if (PYX_FAILED(counted))
            return counted;
    }
    m_signals.arrayExpected = true;
    m_signals.elementCount = count;
    return StorageSerializer::StoreVector(context, name, type, vector, field);
}

pyx::result_t ParamsSerializer::RestoreVector(pyx::SerializationContext& context, const char* name,
                                              uint32_t type, void** vector,
                                              const pyx::SerObjFieldRecord& field)
{
    m_signals.arrayExpected = true;
    return StorageSerializer::RestoreVector(context, name, type, vector, field);
}

} // namespace omnideck
} // namespace brixel
