// A stand-in of the server handler for the facade tests: keeps, per
// transaction, the batches it was given and a current "inventory" (the
// added object ids of the last commit), and fails on demand.
#pragma once

#include "server_batch_handler.h"

#include <inventory/iinventory.h>

#include <pyx/exceptions.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace facadetest {

// Records what a caller sends to the server handler in one process-wide BatchHandlerRecord, so
// that results outlive the short-lived handlers. While a ScopedFakeBatchHandler exists, the
// factory seam makes FakeBatchHandler objects. ProcessBatches notes each transaction under the
// record's mutex and hands out a FakeInventory only if the batches held at least one object. Tests
// set failWith before the call and read the record after it.
class FakeInventory final : public vzm::inventory::IInventory
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        // Kept in a local because m_refs is gone once the object has deleted itself.
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t GetValidity(vzm::inventory::validity_t&) override { return pyx::eNotImplemented; }
    pyx::result_t GetRootMobId(pyx::types::string8_t&) override { return pyx::eNotImplemented; }
    pyx::result_t GetParentId(const pyx::types::string8_t&, pyx::types::string8_t&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetChildrenList(const pyx::types::string8_t&,
                                  pyx::types::vector_t<pyx::types::string8_t>&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetData(const pyx::types::string8_t&, uint32_t, pyx::types::variant_t&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetAllMobIds(pyx::types::vector_t<pyx::types::string8_t>&) override
    {
        return pyx::eNotImplemented;
    }

private:
    pyx::detail::RefCount m_refs;
};

struct BatchHandlerRecord
{
    std::mutex mutex;
    uint32_t handlersMade = 0;
    uint32_t commits = 0;
    std::vector<size_t> batchesPerTransaction;
    // Grows together with batchesPerTransaction: the same index means the same transaction.
    std::vector<bool> fullFlags;
    // The objects of the last commit.
    size_t currentObjects = 0;
    // Every later transaction throws this code (0: none).
    std::atomic<pyx::result_t> failWith{0};

    static BatchHandlerRecord& Get()
    {
        static BatchHandlerRecord record;
        return record;
    }
    // Clears failWith too, so a failure ordered by one test does not reach the next.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex);
        handlersMade = commits = 0;
        batchesPerTransaction.clear();
        fullFlags.clear();
        currentObjects = 0;
        failWith = 0;
    }
};

class FakeBatchHandler final : public vzm::IServerBatchHandler
{
public:
    void ProcessBatches(std::vector<vzm::ObjectUpdates> batches, const vzm::InfrastructureInfo&,
                        bool full, vzm::inventory::IInventory** inventory) override
    {
        BatchHandlerRecord& r = BatchHandlerRecord::Get();
        // Thrown before anything is noted, so a failed transaction leaves both vectors and commits
        // as they were.
        if (r.failWith)
            throw pyx::SystemException("fake", __LINE__, r.failWith, u"fake handler failure");
        std::lock_guard<std::mutex> lock(r.mutex);
        r.batchesPerTransaction.push_back(batches.size());
        r.fullFlags.push_back(full);
        size_t objects = 0;
        for (const auto& b : batches)
            objects += b.addObjects.size() + b.modifyObjects.size() + b.removeObjects.size();
        // An empty transaction has been noted above but commits nothing and leaves *inventory
        // untouched. One batch without objects gives batchesPerTransaction {1} and commits 0.
        if (objects == 0)
            return;
        ++r.commits;
        r.currentObjects = objects;
        // A null out pointer is accepted; the commit has been counted already.
        if (inventory)
            *inventory = new FakeInventory; // its count starts at 1: the caller's
    }

    // The locator is ignored, since the fake needs no services. Only handlersMade shows that a
    // handler was asked for.
    static std::unique_ptr<vzm::IServerBatchHandler> Make(pyx::IServiceLocator*)
    {
        BatchHandlerRecord& r = BatchHandlerRecord::Get();
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.handlersMade;
        return std::make_unique<FakeBatchHandler>();
    }
};

// Installs the fake for a scope.
struct ScopedFakeBatchHandler
{
    ScopedFakeBatchHandler()
    {
        // Reset before the factory is installed, so no handler made through it is lost from the
        // counts.
        BatchHandlerRecord::Get().Reset();
        vzm::SetServerBatchHandlerFactory(&FakeBatchHandler::Make);
    }
    ~ScopedFakeBatchHandler() { vzm::SetServerBatchHandlerFactory(nullptr); }
    BatchHandlerRecord& record = BatchHandlerRecord::Get();
};

} // namespace facadetest
