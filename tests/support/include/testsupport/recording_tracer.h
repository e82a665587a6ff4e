// A pyx::ITracer for tests: follows the record protocol (begin, grow with
// 1000, commit) and keeps the level and text of every committed record.
#pragma once

#include <pyx/itracer.h>
#include <pyx/refcount.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct TracedLine
{
    uint32_t level;
    std::string text;
};

class RecordingTracer final : public pyx::ITracer
{
public:
    RecordingTracer() = default;
    RecordingTracer(const RecordingTracer&) = delete;
    RecordingTracer& operator=(const RecordingTracer&) = delete;
    ~RecordingTracer();

    uint32_t AddRef() override;
    uint32_t Release() override;
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;
    pyx::result_t BeginRecord(uint32_t level, pyx::detail::TraceRecord* record,
                              uint32_t size) override;
    pyx::result_t CommitRecord(char* buffer, uint32_t length) override;

    // Records above this level are refused (default: everything is taken).
    void SetMaxLevel(uint32_t level) { m_maxLevel = level; }
    // Growth requests fail from the nth one on (1 = the first); 0 disarms.
    void FailGrowthFrom(uint32_t n) { m_failGrowthFrom = n; }
    // Begin requests are all refused.
    void RefuseAll(bool refuse) { m_refuseAll = refuse; }

    std::vector<TracedLine> Lines() const;
    std::string LastText() const;
    // True when some committed line contains `part`.
    bool Contains(const std::string& part) const;
    void Clear();

    uint32_t BeginCalls() const { return m_beginCalls.load(); }
    uint32_t GrowCalls() const { return m_growCalls.load(); }
    // Sizes asked for by growth calls, in order.
    std::vector<uint32_t> GrowSizes() const;
    // Records begun and not yet committed.
    size_t OpenRecords() const;
    uint32_t RefCount() const { return m_refs.Value(); }

private:
    struct Open
    {
        char* buffer;
        uint32_t level;
        uint32_t size;
    };

    pyx::detail::RefCount m_refs;
    std::atomic<uint32_t> m_maxLevel{0xFFFFFFFFu};
    std::atomic<uint32_t> m_failGrowthFrom{0};
    std::atomic<bool> m_refuseAll{false};
    std::atomic<uint32_t> m_beginCalls{0};
    std::atomic<uint32_t> m_growCalls{0};
    mutable std::mutex m_mutex;
    std::vector<Open> m_open;
    std::vector<TracedLine> m_lines;
    std::vector<uint32_t> m_growSizes;
};

} // namespace testsupport
