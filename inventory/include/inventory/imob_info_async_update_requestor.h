// An outside service that arranges for a virtual machine's information to
// reach the inventory later through its normal writers. The finder asks it
// when a machine is not found by its uuid.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace inventory {

class IMobInfoAsyncUpdateRequestor : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x2431DEF9u;

    // `machineUuid`: the uuid text exactly as the finder was given it.
    virtual pyx::result_t RequestUpdate(const pyx::string16_t& machineUuid) = 0;

protected:
    ~IMobInfoAsyncUpdateRequestor() = default;
};

} // namespace inventory
} // namespace vzm
