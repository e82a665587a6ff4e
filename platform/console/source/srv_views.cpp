/*
 * Serves sorted, filtered chunks of records held in memory, and lets a caller script failures, odd
 * sizes and blocking. Records set on the views object are turned at open into a reading, an
 * immutable list shared by the views' cache and the accessors opened on it. Each count or chunk
 * call on an accessor goes back to the views, which log it and apply the script under one mutex. A
 * held chunk call waits there until it is released or until a stop through the GUI-call factory
 * moves the stop generation on.
 */
#include <console/srv_views.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// Does not return, so callers use it as the last statement of a failed check. Code 0 throws a null
// Error pointer, so a handler that catches by pointer must be ready for null; other codes go
// through VDERR_throwError.
[[noreturn]] void RaiseError(int code)
{
    if (code == 0)
        throw static_cast<VDERR::Error*>(nullptr);
    VDERR_throwError("VDSTD", code, __FILE__, __LINE__);
}

// The cluster id of the one filter form the view takes:
// (&(cluster_id="X")), X without a double quotation mark. False otherwise.
bool ParseClusterFilter(const std::u16string& filter, std::u16string& clusterId)
{
    static const std::u16string prefix = u"(&(cluster_id=\"";
    static const std::u16string suffix = u"\"))";
    // The length test keeps prefix and suffix from sharing the quotation mark: (&(cluster_id="))
    // has 17 units and matches both ends, but 15 + 3 = 18 are needed. An empty id is accepted.
    if (filter.size() < prefix.size() + suffix.size() || filter.compare(0, prefix.size(), prefix) ||
        filter.compare(filter.size() - suffix.size(), suffix.size(), suffix))
        return false;
    // For (&(cluster_id="A1")), 20 units long, this takes 2 units from position 15, which is A1.
    // The output is already overwritten when a quotation mark inside then makes the result false.
    clusterId = filter.substr(prefix.size(), filter.size() - prefix.size() - suffix.size());
    return clusterId.find(u'"') == std::u16string::npos;
}

// A missing name gives an empty pointer, so callers test the result before they use it.
CAutoPtr<Value> Find(const Params& record, const std::u16string& name)
{
    Value* value = nullptr;
    record.TryGetValue(name.c_str(), &value);
    return CAutoPtr<Value>(value);
}

// A record whose id is missing, is not a string or has a null text belongs to no cluster. The
// comparison is exact, including case.
bool IsCluster(const Params& record, const std::u16string& clusterId)
{
    CAutoPtr<Value> value = Find(record, u"cluster_id");
    if (!value || value->GetType() != Value::STRING_T || !value->GetString())
        return false;
    return clusterId == value->GetString();
}

// One value of a sort field, read once: a missing value first, then by type
// code, then by content (texts by UTF-16 units, numbers by value); values of
// the other types are equal to each other.
struct SortKey
{
    int type = -1; // -1: no value
    std::u16string text;
    int64_t number = 0;
};

// Copies the content out of the value, so the key stays valid after the caller lets the value go.
// A null text sorts like an empty one, and types without a case keep number 0, which makes them
// tie.
SortKey KeyOf(const Value* value)
{
    SortKey key;
    if (!value)
        return key;
    key.type = value->GetType();
    switch (key.type) {
    case Value::STRING_T:
        key.text = value->GetString() ? value->GetString() : u"";
        break;
    case Value::BOOL_T:
        key.number = value->GetBool() ? 1 : 0;
        break;
    case Value::INT_T:
        key.number = value->GetInt();
        break;
    case Value::LONG_T:
        key.number = value->GetLong();
        break;
    case Value::DATE_TIME_T:
        key.number = value->GetDateTime();
        break;
    default:
        break;
    }
    return key;
}

int Compare(const SortKey& a, const SortKey& b)
{
    if (a.type != b.type)
        return a.type < b.type ? -1 : 1;
    if (a.type == Value::STRING_T)
        return a.text.compare(b.text);
    return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
}

// The (field, ascending) pairs of a sort array; false when it is not an
// array of containers each with the string "FIELDNAME" and the bool "ORDER".
bool ReadSort(Value* sortFields, std::vector<std::pair<std::u16string, bool>>& sort)
{
    if (!sortFields || sortFields->GetType() != Value::ARRAY_T)
        return false;
    for (uint32_t i = 0; i < sortFields->GetSize(); ++i) {
        CAutoPtr<Value> element(sortFields->GetAt(i));
        CAutoPtr<Params> entry(element->GetType() == Value::PARAMS_T ? element->GetParams()
                                                                     : nullptr);
        if (!entry)
            return false;
        CAutoPtr<Value> name = Find(*entry, u"FIELDNAME");
        CAutoPtr<Value> order = Find(*entry, u"ORDER");
        if (!name || name->GetType() != Value::STRING_T || !name->GetString() || !order ||
            order->GetType() != Value::BOOL_T)
            return false;
        sort.emplace_back(name->GetString(), order->GetBool());
    }
    return true;
}

struct ChunkScript
{
    VDSRV::ChunkOutcome outcome;
    int32_t delta;
    bool always;
};

class ServerViewsImpl;

// A cursor-less view of one reading: the caller names the range on each call. It keeps its own
// reading, so replacing the records in the views does not change what an open accessor returns.
class ChunkAccessorImpl final : public VDSTD::VDBaseImpl<VDSRV::ChunkAccessor, 1>
{
public:
    // `records` hold only the requested fields, in the requested order.
    ChunkAccessorImpl(ServerViewsImpl& views,
                      std::shared_ptr<const std::vector<CAutoPtr<Params>>> records,
                      uint64_t stopGeneration);
    ~ChunkAccessorImpl() override;

    int32_t GetRecordCount() override;
    int32_t GetChunk(int32_t first, int32_t count, Params** out) override;

private:
    ServerViewsImpl& m_views; // referenced through m_viewsHold
    // Keeps the views alive for as long as the accessor exists, since each count and chunk call
    // goes through m_views.
    CAutoPtr<VDSTD::VDBaseQI> m_viewsHold;
    const std::shared_ptr<const std::vector<CAutoPtr<Params>>> m_records;
    // The views' stop generation when this accessor was opened; Hold compares it with the current
    // one to tell whether a stop came since.
    const uint64_t m_stopGeneration;
    // Index of the next GetChunk call, counted per accessor from 0. It selects the entry set with
    // ScriptChunk.
    uint32_t m_chunkCalls = 0;
};

class ServerViewsImpl final : public VDSTD::VDBaseImpl<VDSRV::TestableServerViews, 1>
{
public:
    void OpenChunkAccessor(const char16_t* viewName, const char16_t* filter,
                           const VDSTD::AKWSTRARR* fields, Value* sortFields, int32_t lifetime,
                           VDSRV::ChunkAccessor** out) override
    {
        if (!viewName || !filter || !fields || !out)
            RaiseError(VDERR::kInvalidArgument);
        *out = nullptr;
        VDSRV::ViewRequest request;
        request.viewName = viewName;
        request.filter = filter;
        for (uint32_t i = 0; i < fields->count; ++i)
            request.fields.push_back(fields->At(i) ? fields->At(i) : u"");
        // The result is kept and judged only after the request is logged, so an open with a bad
        // sort array still appears in Requests.
        const bool sortRead = ReadSort(sortFields, request.sort);
        request.lifetime = lifetime;

        std::unique_lock<std::mutex> lock(m_mutex);
        // Logging comes before the scripted raise and the filter check, so refused opens are
        // recorded too. Only the null-argument check above leaves no trace.
        m_requests.push_back(request);
        CheckRaise(VDSRV::ViewOperation::Open);
        std::u16string clusterId;
        if (!sortRead || !ParseClusterFilter(request.filter, clusterId))
            RaiseError(VDERR::kInvalidArgument);
        // Not an error: the call returns normally and the caller finds a null accessor.
        if (m_noAccessor || request.viewName != VDSRV::kVirtualMachinesView)
            return;
        // Taken under the same lock as the records. A stop that arrives while the reading is being
        // built therefore already counts against the new accessor.
        const uint64_t generation = m_stopGeneration;
        // The same records asked for the same way are served from the
        // reading made the first time.
        std::shared_ptr<const std::vector<CAutoPtr<Params>>> reading;
        if (m_reading && m_readingOf.clusterId == clusterId &&
            m_readingOf.fields == request.fields && m_readingOf.sort == request.sort)
            reading = m_reading;
        // Copies the list of pointers, so the filtering and sorting below can run without the
        // mutex while SetRecords swaps the member. With a cached reading nothing needs copying.
        const std::vector<CAutoPtr<Params>> records =
            reading ? std::vector<CAutoPtr<Params>>() : m_records;
        const uint64_t recordsVersion = m_recordsVersion;
        lock.unlock();

        if (!reading) {
            reading = MakeReading(records, clusterId, request);
            lock.lock();
            // The records may have been replaced while the lock was open. Caching then would serve
            // old records to later opens, so the reading goes only to this caller. Example:
            // version 4 was copied, SetRecords made it 5, and the cache is left alone.
            if (m_recordsVersion == recordsVersion) {
                m_reading = reading;
                m_readingOf = ReadingKey{clusterId, request.fields, request.sort};
            }
            lock.unlock();
        }
        *out = new ChunkAccessorImpl(*this, reading, generation);
    }

    // A null entry raises before anything is changed, so the earlier records stay in force.
    void SetRecords(const std::vector<Params*>& records) override
    {
        std::vector<CAutoPtr<Params>> held;
        held.reserve(records.size());
        for (Params* record : records) {
            if (!record)
                RaiseError(VDERR::kInvalidArgument);
            held.push_back(CAutoPtr<Params>::Share(record));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // After the swap the old list sits in the local vector, which was declared before the lock
        // and so is destroyed after the mutex is released.
        m_records.swap(held);
        ++m_recordsVersion;
        m_reading.reset();
    }
    void SetNoAccessor(bool noAccessor) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_noAccessor = noAccessor;
    }
    void SetReportedCount(int32_t count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reportedCount = count;
        m_hasReportedCount = true;
    }
    // Keeps one entry per operation, and a later call replaces the earlier one. Without the always
    // flag the entry is used up by the first matching call.
    void Raise(VDSRV::ViewOperation operation, int code, bool always) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raises[operation] = std::make_pair(code, always);
    }
    void ScriptChunk(uint32_t index, VDSRV::ChunkOutcome outcome, int32_t delta,
                     bool always) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks[index] = ChunkScript{outcome, delta, always};
        // Closes the gate, so a ReleaseHeld made before this call does not let the scripted call
        // through; it has to come afterwards.
        if (outcome == VDSRV::ChunkOutcome::Hold)
            m_released = false;
    }
    // Drops scripts not yet taken, but leaves the records, the logs and the gate alone. A call
    // that is already held stays held until ReleaseHeld or a stop.
    void ClearScript() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.clear();
        m_raises.clear();
        m_hasReportedCount = false;
        m_noAccessor = false;
    }
    void ReleaseHeld() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // True as soon as at least one call is inside Hold, also when it got there before the wait
    // began; false when the time runs out first.
    bool WaitHeld(uint32_t ms) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_held > 0; });
    }
    std::vector<VDSRV::ViewRequest> Requests() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    std::vector<VDSRV::ChunkRequest> ChunkRequests() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_chunkRequests;
    }
    uint32_t CountCalls() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_countCalls;
    }

    // --- for the accessors and the GUI-call factory

    // Ends every held call of a reading opened before now as failed.
    void StopCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raising a number instead of setting a flag needs no reset: accessors opened at
        // generation 0 fail their holds once it is 1, while those opened afterwards carry 1 and
        // can be held normally.
        ++m_stopGeneration;
        m_changed.notify_all();
    }

    // The call is counted even when it then raises. A reported count replaces the true one without
    // changing which records the chunks deliver.
    int32_t Count(int32_t matching)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_countCalls;
        CheckRaise(VDSRV::ViewOperation::Count);
        return m_hasReportedCount ? m_reportedCount : matching;
    }

    // The script of chunk call `index`, taken once unless it is kept; false
    // for a plain chunk.
    bool ChunkCall(int32_t first, int32_t count, uint32_t index, ChunkScript& script)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunkRequests.push_back(VDSRV::ChunkRequest{first, count});
        CheckRaise(VDSRV::ViewOperation::Chunk);
        auto found = m_chunks.find(index);
        if (found == m_chunks.end())
            return false;
        script = found->second;
        if (!script.always)
            m_chunks.erase(found);
        return true;
    }

    // Holds the calling reading until released (true) or stopped (false).
    bool Hold(uint64_t stopGeneration)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_held;
        // Wakes WaitHeld. Both kinds of waiter share this condition variable, which is why the
        // notifications here go to all and each waiter tests its own condition.
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released || m_stopGeneration != stopGeneration; });
        --m_held;
        // A stop wins over a release: if both happened before this thread woke, the call counts as
        // stopped.
        return m_stopGeneration == stopGeneration;
    }

private:
    // What makes two opens interchangeable. The lifetime is left out because it does not affect
    // the content of a reading.
    struct ReadingKey
    {
        std::u16string clusterId;
        std::vector<std::u16string> fields;
        std::vector<std::pair<std::u16string, bool>> sort;
    };

    // The cluster's records, sorted, each with only the requested fields
    // (sharing the records' values).
    static std::shared_ptr<const std::vector<CAutoPtr<Params>>>
    MakeReading(const std::vector<CAutoPtr<Params>>& records, const std::u16string& clusterId,
                const VDSRV::ViewRequest& request)
    {
        // Each record's sort values are looked up once.
        struct Keyed
        {
            std::vector<SortKey> keys;
            // Not owned; the records list passed in keeps it alive until the function returns.
            const Params* record;
        };
        std::vector<Keyed> keyed;
        for (const CAutoPtr<Params>& record : records) {
            if (!IsCluster(*record, clusterId))
                continue;
            Keyed entry{{}, record.get()};
            for (const auto& field : request.sort)
                entry.keys.push_back(KeyOf(Find(*record, field.first).get()));
            keyed.push_back(std::move(entry));
        }
        // Stable, so records that tie on all fields keep the order given to SetRecords, and the
        // same request gives the same pages each time.
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            for (size_t k = 0; k < request.sort.size(); ++k) {
                const int order = Compare(a.keys[k], b.keys[k]);
                // Descending tests for order > 0 and does not negate the ascending answer, because
                // equal records must compare as false in both directions for the sort to be valid.
                // Missing values thus come first ascending and last descending.
                if (order != 0)
                    return request.sort[k].second ? order < 0 : order > 0;
            }
            return false;
        });
        auto reading = std::make_shared<std::vector<CAutoPtr<Params>>>();
        reading->reserve(keyed.size());
        for (const Keyed& entry : keyed) {
            CAutoPtr<Params> projected(VDPAR_CreateParams());
            for (const std::u16string& field : request.fields) {
                CAutoPtr<Value> value = Find(*entry.record, field);
                // A field the record lacks is left out of the projected record and not stored as
                // an empty value.
                if (value)
                    projected->SetValue(field.c_str(), value.get());
            }
            reading->push_back(std::move(projected));
        }
        return reading;
    }

    // With m_mutex held.
    void CheckRaise(VDSRV::ViewOperation operation)
    {
        auto found = m_raises.find(operation);
        if (found == m_raises.end())
            return;
        // Copied before the erase, which invalidates the iterator. The erase has to come first
        // because RaiseError does not return; the caller's lock is freed as the exception unwinds.
        const int code = found->second.first;
        if (!found->second.second)
            m_raises.erase(found);
        RaiseError(code);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CAutoPtr<Params>> m_records;
    // Goes up with each SetRecords, so an open can tell whether the records it copied are still
    // current.
    uint64_t m_recordsVersion = 0;
    std::shared_ptr<const std::vector<CAutoPtr<Params>>> m_reading;
    ReadingKey m_readingOf;
    bool m_noAccessor = false;
    bool m_hasReportedCount = false;
    int32_t m_reportedCount = 0;
    std::map<VDSRV::ViewOperation, std::pair<int, bool>> m_raises;
    std::map<uint32_t, ChunkScript> m_chunks;
    // The gate for held calls: open at first, closed by scripting a Hold, opened again by
    // ReleaseHeld.
    bool m_released = true;
    uint32_t m_held = 0;
    uint64_t m_stopGeneration = 0;
    std::vector<VDSRV::ViewRequest> m_requests;
    std::vector<VDSRV::ChunkRequest> m_chunkRequests;
    uint32_t m_countCalls = 0;
};

ChunkAccessorImpl::ChunkAccessorImpl(ServerViewsImpl& views,
                                     std::shared_ptr<const std::vector<CAutoPtr<Params>>> records,
                                     uint64_t stopGeneration)
    : m_views(views), m_viewsHold(CAutoPtr<VDSTD::VDBaseQI>::Share(&views)),
      m_records(std::move(records)), m_stopGeneration(stopGeneration)
{
}

ChunkAccessorImpl::~ChunkAccessorImpl() = default;

int32_t ChunkAccessorImpl::GetRecordCount()
{
    return m_views.Count(static_cast<int32_t>(m_records->size()));
}

// Returns 1 with a chunk, which may hold an empty array, or 0 with a null output when the call is
// scripted to fail or is stopped while held.
int32_t ChunkAccessorImpl::GetChunk(int32_t first, int32_t count, Params** out)
{
    if (!out)
        RaiseError(VDERR::kInvalidArgument);
    *out = nullptr;
    ChunkScript script{};
    // Runs before the range check, so a negative range is logged as well and still uses up its
    // index and any one-time script.
    const bool scripted = m_views.ChunkCall(first, count, m_chunkCalls++, script);
    if (first < 0 || count < 0)
        RaiseError(VDERR::kInvalidArgument);
    int64_t wanted = count;
    if (scripted) {
        switch (script.outcome) {
        case VDSRV::ChunkOutcome::Fail:
            return 0;
        case VDSRV::ChunkOutcome::Empty:
            wanted = 0;
            break;
        case VDSRV::ChunkOutcome::Resize:
            // Worked out in 64 bits, so a large count plus delta cannot overflow. Count 10 with
            // delta -3 asks for 7 records, and with delta -20 for 0.
            wanted = std::max<int64_t>(0, wanted + script.delta);
            break;
        case VDSRV::ChunkOutcome::Hold:
            // Blocks without any lock of the accessor. Once released, the call goes on as a plain
            // chunk with the count it asked for.
            if (!m_views.Hold(m_stopGeneration))
                return 0;
            break;
        }
    }
    const std::vector<CAutoPtr<Params>>& records = *m_records;
    // Both ends are cut to the reading. With 5 records, first 3 and count 10 give records 3 and 4;
    // first 9 gives begin 5 and end 5, an empty array and still a successful return.
    const size_t begin = std::min<size_t>(static_cast<size_t>(first), records.size());
    const size_t end = std::min<size_t>(begin + static_cast<size_t>(wanted), records.size());

    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(0));
    array->SetSize(static_cast<uint32_t>(end - begin));
    for (size_t i = begin; i < end; ++i) {
        CAutoPtr<Value> element(VDPAR::CreateValue(records[i].get()));
        array->SetAt(static_cast<uint32_t>(i - begin), element.get());
    }
    CAutoPtr<Params> chunk(VDPAR_CreateParams());
    chunk->AddValue(VDSRV::kIteratorArray, array.get());
    *out = chunk.Detach();
    return 1;
}

class GuiCallFactoryImpl final : public VDSTD::VDBaseImpl<VDSRV::TestableGuiCallFactory, 1>
{
public:
    explicit GuiCallFactoryImpl(ServerViewsImpl* views)
        : m_views(views), m_viewsHold(CAutoPtr<VDSTD::VDBaseQI>::Share(views))
    {
    }

    int32_t Stop() override
    {
        bool releases;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stopCalls;
            // Read under the lock but acted on after it, so the factory's mutex is not held while
            // the views take theirs.
            releases = m_releases;
            m_changed.notify_all();
        }
        // With releasing switched off, a stop is only counted and held calls go on waiting, which
        // imitates a stop that has no effect.
        if (releases && m_views)
            m_views->StopCalls();
        return 0;
    }
    void SetStopReleases(bool releases) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releases = releases;
    }
    uint32_t StopCalls() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopCalls;
    }
    // The count is the total since the factory was created, not since the wait began, so stops
    // made earlier satisfy it at once.
    bool WaitStopCalls(uint32_t count, uint32_t ms) const override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return m_stopCalls >= count; });
    }

private:
    ServerViewsImpl* m_views; // referenced through m_viewsHold
    CAutoPtr<VDSTD::VDBaseQI> m_viewsHold;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    uint32_t m_stopCalls = 0;
    bool m_releases = true;
};

} // namespace

VDSRV::TestableServerViews* VDSRV_CreateServerViews()
{
    return new ServerViewsImpl();
}

VDSRV::TestableGuiCallFactory* VDSRV_CreateGuiCallFactory(VDSRV::TestableServerViews* views)
{
    // The cast gives null for views that are not a ServerViewsImpl; Stop tests for that before it
    // uses them.
    return new GuiCallFactoryImpl(dynamic_cast<ServerViewsImpl*>(views));
}
