// Finds services by interface id.
#pragma once

#include <pyx/iobject.h>

namespace pyx {

class IServiceLocator : public IObject
{
public:
    static constexpr iid_t IID = 0x84B5BC07u;

    // Service id 0 asks for the registered default. On success stores one
    // counted reference in *out; on failure returns a negative code and
    // leaves *out null (0x80000001 when no service answers the interface).
    virtual result_t GetInterface(iid_t iid, uint32_t serviceId, void** out) = 0;

protected:
    ~IServiceLocator() = default;
};

} // namespace pyx
