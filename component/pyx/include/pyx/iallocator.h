// The allocator interface through which containers and objects get memory.
#pragma once

#include <pyx/iobject.h>

namespace pyx {

class IAllocator : public IObject
{
public:
    static constexpr iid_t IID = 0x9CCA5603u;

    // Null when nothing can be given.
    virtual void* Alloc(uint32_t size) = 0;
    // Null when the block cannot be moved or grown; the old block stays valid.
    virtual void* Realloc(void* block, uint32_t size) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IAllocator() = default;
};

} // namespace pyx
