// A storage file that is opened by the first call on it rather than when
// the service manager starts. Opening a key/value file checks the whole
// file, which takes seconds for a large one (a stored inventory of tens of
// thousands of machines), and the host's start would wait for that even
// when nothing it shows reads the storage.
//
// It answers the storage interface (pyx::IStorage) alone, whatever the
// opened root answers besides: the key/value root's snapshot face
// (pyx::IStorageSnapshotSource) is hidden behind it, and a query for it
// answers 0x80000001 (Interface not supported). The nodes it hands out are
// the root's own and answer every interface of theirs.
#pragma once

#include <pyx/istorage.h>
#include <pyx/object.h>

#include <functional>
#include <mutex>

namespace brixel_host {

class DeferredStorage : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public pyx::IStorage
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IStorage>;
    // Opens the file into the root node; runs once, under the object's
    // lock. Its failure is the answer of every call from then on.
    using Opener = std::function<pyx::result_t(pyx::objptr_t<pyx::IStorage>& root)>;

    explicit DeferredStorage(Opener opener) : m_opener(std::move(opener)) {}
    void FinalRelease() noexcept;

    pyx::result_t CreateNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t DeleteNode(const char* name) override;
    pyx::result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override;
    pyx::result_t GetNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t GetName(char* buffer, uint32_t* length) override;
    pyx::result_t GetNodesCount(uint32_t* count) override;
    pyx::result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t GetValuesCount(uint32_t* count) override;
    pyx::result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t SetValue(const char* name, const pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t GetValueByIndex(uint32_t index, pyx::types::variant_t* value,
                                  uint32_t attributes) override;
    pyx::result_t GetValue(const char* name, pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t Flush() override;

private:
    pyx::result_t Root(pyx::IStorage*& root) noexcept;
    template <class Call> pyx::result_t Forward(Call&& call)
    {
        pyx::IStorage* root = nullptr;
        const pyx::result_t opened = Root(root);
        return PYX_FAILED(opened) ? opened : call(root);
    }

    std::mutex m_mutex;
    Opener m_opener;
    bool m_tried = false;
    pyx::result_t m_opened = pyx::sOK;
    pyx::objptr_t<pyx::IStorage> m_root;
};

} // namespace brixel_host
