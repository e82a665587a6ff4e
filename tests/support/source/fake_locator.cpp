/*
 * Answers interface lookups from a table keyed by interface id and service id, and lets a test
 * replace, withdraw or fail them. The table holds one reference to each object until it is
 * replaced, withdrawn or the locator is destroyed.
 */
#include <testsupport/fake_locator.h>

namespace testsupport {

FakeLocator::~FakeLocator()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& service : m_services)
        service.second->Release();
}

uint32_t FakeLocator::AddRef()
{
    return m_refs.Increment();
}

uint32_t FakeLocator::Release()
{
    return m_refs.Decrement();
}

pyx::result_t FakeLocator::QueryInterface(pyx::iid_t iid, void** out)
{
    if (iid == pyx::IServiceLocator::IID || iid == 0) {
        AddRef();
        *out = static_cast<pyx::IServiceLocator*>(this);
        return 0;
    }
    if (out)
        *out = nullptr;
    return static_cast<pyx::result_t>(0x80000001u);
}

// A failure set for the interface wins over a served object, whatever the service id. The stored
// pointer is handed out without QueryInterface, so Serve must be given the pointer of exactly that
// interface.
pyx::result_t FakeLocator::GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out)
{
    ++m_lookups;
    if (out == nullptr)
        return static_cast<pyx::result_t>(0x80000046u);
    *out = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto failure = m_failures.find(iid);
    if (failure != m_failures.end())
        return failure->second;
    auto it = m_services.find({iid, serviceId});
    if (it == m_services.end())
        return static_cast<pyx::result_t>(0x80000001u);
    it->second->AddRef();
    *out = it->second;
    return 0;
}

void FakeLocator::Serve(pyx::iid_t iid, pyx::IObject* object, uint32_t serviceId)
{
    // Taken before the old reference is dropped, so that serving the same object again cannot
    // destroy it.
    object->AddRef();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& slot = m_services[{iid, serviceId}];
    if (slot)
        slot->Release();
    slot = object;
    // Serving ends a failure set by FailWith; Withdraw does not.
    m_failures.erase(iid);
}

void FakeLocator::Withdraw(pyx::iid_t iid, uint32_t serviceId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_services.find({iid, serviceId});
    if (it != m_services.end()) {
        it->second->Release();
        m_services.erase(it);
    }
}

void FakeLocator::FailWith(pyx::iid_t iid, pyx::result_t code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures[iid] = code;
}

} // namespace testsupport
