// Loads and saves the inventory from and to a file.
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace inventory {

class IInventoryLoader : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x4FEC0F04u;

    virtual pyx::result_t LoadFromFile(const pyx::string16_t& path) = 0;
    virtual pyx::result_t SaveToFile(const pyx::string16_t& path) = 0;

protected:
    ~IInventoryLoader() = default;
};

} // namespace inventory
} // namespace vzm
