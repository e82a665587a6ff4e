// What every in-memory inventory of the tests and benchmarks answers alike:
// its reference count, its one interface, a valid state and no parent
// lookup. A derived inventory keeps its nodes and answers the rest; it is
// made on the heap and goes with its last reference.
#pragma once

#include <inventory/iinventory.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>

namespace testsupport {

class InventoryStub : public vzm::inventory::IInventory
{
public:
    // `raw` stays the caller's view of the inventory while `held` keeps it.
    template <class Derived> static pyx::objptr_t<vzm::inventory::IInventory> Hold(Derived* raw)
    {
        pyx::objptr_t<vzm::inventory::IInventory> held;
        held.Attach(raw);
        return held;
    }

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        const uint32_t left = m_refs.Decrement();
        if (left == 0)
            delete this;
        return left;
    }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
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
    virtual ~InventoryStub() = default;

private:
    pyx::detail::RefCount m_refs;
};

} // namespace testsupport
