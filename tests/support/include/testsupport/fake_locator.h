// A minimal pyx::IServiceLocator for tests: answers the interface ids it was
// given objects for, 0x80000001 for everything else.
#pragma once

#include <pyx/iservicelocator.h>
#include <pyx/refcount.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace testsupport {

class FakeLocator final : public pyx::IServiceLocator
{
public:
    FakeLocator() = default;
    FakeLocator(const FakeLocator&) = delete;
    FakeLocator& operator=(const FakeLocator&) = delete;
    // Releases every object it still serves.
    ~FakeLocator();

    uint32_t AddRef() override;
    uint32_t Release() override;
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override;

    // Serves `object` (which must implement `iid` at its own address) under
    // (iid, serviceId); the locator keeps one reference.
    void Serve(pyx::iid_t iid, pyx::IObject* object, uint32_t serviceId = 0);
    void Withdraw(pyx::iid_t iid, uint32_t serviceId = 0);
    // Makes GetInterface for `iid` answer `code` (a failure) from now on.
    void FailWith(pyx::iid_t iid, pyx::result_t code);

    uint32_t Lookups() const { return m_lookups.load(); }
    uint32_t RefCount() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs;
    std::atomic<uint32_t> m_lookups{0};
    mutable std::mutex m_mutex;
    std::map<std::pair<pyx::iid_t, uint32_t>, pyx::IObject*> m_services;
    std::map<pyx::iid_t, pyx::result_t> m_failures;
};

} // namespace testsupport
