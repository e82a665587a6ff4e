// The params serializer: the storage serializer of the engine with four
// signals that the params storages read while the engine walks a structure.
#pragma once

#include <pyx/storage_serializer.h>

#include <cstdint>

namespace brixel {
namespace omnideck {

struct ParamsSignals
{
    // The node asked for next is a vector field's.
    bool arrayExpected = false;
    // The length of the vector being stored.
    uint32_t elementCount = 0;
    // The type id of the structure being read (0: none), which a missing
    // "unique_id" is answered with.
    uint32_t expectedTypeId = 0;
    // The next "unique_id" is to be written (the structure hangs on a
    // descriptor holder); every other one is dropped.
    bool writeUniqueId = false;

    void Clear() noexcept { *this = ParamsSignals(); }
    // After every node creation or lookup.
    void ClearNodeSignals() noexcept
    {
        arrayExpected = false;
        elementCount = 0;
        expectedTypeId = 0;
    }
};

// Counts itself (0 after construction) as the engine's storage serializer
// does. One conversion at a time: the signals belong to the running one.
class ParamsSerializer final : public pyx::StorageSerializer
{
public:
    explicit ParamsSerializer(pyx::IServiceLocator* locator) : StorageSerializer(locator) {}

    ParamsSignals& Signals() noexcept { return m_signals; }

    pyx::result_t StoreValue(pyx::SerializationContext& context, const char* name, uint32_t type,
                             const pyx::types::variant_t& value,
                             const pyx::SerObjFieldRecord* field) override;
    pyx::result_t RestoreValue(pyx::SerializationContext& context, const char* name, uint32_t type,
                               pyx::types::variant_t& value,
                               const pyx::SerObjFieldRecord* field) override;
    pyx::result_t StoreStruct(pyx::SerializationContext& context, const char* name, uint32_t type,
                              const void* structure, const pyx::SerObjDescriptorEntry* descriptor,
                              uint32_t mode) override;
    pyx::result_t StoreVector(pyx::SerializationContext& context, const char* name, uint32_t type,
                              const void* vector, const pyx::SerObjFieldRecord& field) override;
    pyx::result_t RestoreVector(pyx::SerializationContext& context, const char* name, uint32_t type,
                                void** vector, const pyx::SerObjFieldRecord& field) override;

private:
    ParamsSignals m_signals;
};

} // namespace omnideck
} // namespace brixel
