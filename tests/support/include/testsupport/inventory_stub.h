// What every in-memory inventory of the tests and benchmarks answers alike:
// a valid state and no parent lookup, with the framework's own count and
// interface answer. A derived inventory keeps its nodes and answers the
// rest; it is made on the heap and goes with its last reference.
#pragma once

#include <inventory/iinventory.h>

#include <pyx/object.h>
#include <pyx/objptr.h>

namespace testsupport {

class InventoryStub
    : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, vzm::inventory::IInventory>
{
public:
    // `raw` stays the caller's view of the inventory while `held` keeps it.
    template <class Derived> static pyx::objptr_t<vzm::inventory::IInventory> Hold(Derived* raw)
    {
        return pyx::objptr_t<vzm::inventory::IInventory>(raw);
    }

    pyx::result_t GetValidity(vzm::inventory::validity_t& validity) override
    {
        validity = static_cast<vzm::inventory::validity::Enum>(1);
        return pyx::sOK;
    }
    pyx::result_t GetParentId(const pyx::types::string8_t&, pyx::types::string8_t&) override
    {
        return pyx::eNotImplemented;
    }

protected:
    InventoryStub() = default;
};

} // namespace testsupport
