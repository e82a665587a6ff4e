// The root interface of every pyx object.
#pragma once

#include <pyx/base.h>

namespace pyx {

// Slots 0..2 of every pyx interface. Interfaces have no virtual destructor:
// nobody deletes through an interface, and slot numbers must hold.
class IObject
{
public:
    // Return the reference count after the change.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // On success stores one counted reference in *out. On failure returns
    // a negative code (0x80000001 when the interface is not answered).
    virtual result_t QueryInterface(iid_t iid, void** out) = 0;

protected:
    ~IObject() = default;
};

} // namespace pyx
