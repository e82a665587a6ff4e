// Ends what an object has outstanding, from any thread.
#pragma once

#include <pyx/iobject.h>

namespace pyx {

class IShutdown : public IObject
{
public:
    static constexpr iid_t IID = 0xFE614BF3u;

    // Outstanding work of the object fails with a cancellation; 0, or the
    // failure of the cancellation.
    virtual result_t Shutdown() = 0;

protected:
    ~IShutdown() = default;
};

} // namespace pyx
