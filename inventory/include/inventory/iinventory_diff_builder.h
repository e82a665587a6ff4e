// The builder of inventory differences that IInventoryManager hands out. It
// has no proxy or stub: the object is usable only inside the process that
// created it, so only its id is declared here.
#pragma once

#include <pyx/iobject.h>

namespace vzm {
namespace inventory {

class IInventoryDiffBuilder : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6A3C52E9u;

protected:
    ~IInventoryDiffBuilder() = default;
};

} // namespace inventory
} // namespace vzm
