// A stand-in for the outside service that refreshes one virtual machine's
// information on request: it records every request and answers a code
// that tests choose. Registered only by the tests that need it.
#pragma once

#include <inventory/imob_info_async_update_requestor.h>

#include <pyx/results.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace pyx_host {

class RecordingMobInfoRequestor final : public vzm::inventory::IMobInfoAsyncUpdateRequestor
{
public:
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override { return --m_refs; }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = static_cast<IMobInfoAsyncUpdateRequestor*>(this);
        return pyx::sOK;
    }

    // Records the uuid text as given and answers the chosen code.
    pyx::result_t RequestUpdate(const pyx::string16_t& machineUuid) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.emplace_back(machineUuid.data(), machineUuid.size());
        return m_answer;
    }

    // The code every later request answers (0 at first).
    void AnswerWith(pyx::result_t code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = code;
    }
    std::vector<std::u16string> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    uint32_t RefCount() const { return m_refs.load(); }

private:
    std::atomic<uint32_t> m_refs{1};
    mutable std::mutex m_mutex;
    pyx::result_t m_answer = pyx::sOK;
    std::vector<std::u16string> m_requests;
};

} // namespace pyx_host
