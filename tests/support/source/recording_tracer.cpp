#include <testsupport/recording_tracer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {
constexpr uint32_t kGrowLevel = 1000;
}

RecordingTracer::~RecordingTracer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& open : m_open)
        std::free(open.buffer);
}

uint32_t RecordingTracer::AddRef()
{
    return m_refs.Increment();
}

uint32_t RecordingTracer::Release()
{
    return m_refs.Decrement();
}

pyx::result_t RecordingTracer::QueryInterface(pyx::iid_t iid, void** out)
{
    if (iid == pyx::ITracer::IID || iid == 0) {
        AddRef();
        *out = static_cast<pyx::ITracer*>(this);
        return 0;
    }
    if (out)
        *out = nullptr;
    return static_cast<pyx::result_t>(0x80000001u);
}

pyx::result_t RecordingTracer::BeginRecord(uint32_t level, pyx::detail::TraceRecord* record,
                                           uint32_t size)
{
    if (record == nullptr)
        return static_cast<pyx::result_t>(0x80000046u);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (record->buffer != nullptr) {
        // Growth of a record already begun; only 1000 is a valid request.
        ++m_growCalls;
        m_growSizes.push_back(size);
        auto it = std::find_if(m_open.begin(), m_open.end(),
                               [&](const Open& o) { return o.buffer == record->buffer; });
        if (level != kGrowLevel || it == m_open.end())
            return static_cast<pyx::result_t>(0x80000046u);
        uint32_t n = m_growCalls.load();
        if (m_failGrowthFrom != 0 && n >= m_failGrowthFrom)
            return static_cast<pyx::result_t>(0x80000041u);
        if (size <= it->size)
            return 0;
        char* grown = static_cast<char*>(std::realloc(it->buffer, size));
        if (!grown)
            return static_cast<pyx::result_t>(0x80000041u);
        it->buffer = grown;
        it->size = size;
        record->buffer = grown;
        return 0;
    }
    ++m_beginCalls;
    if (m_refuseAll || level > m_maxLevel)
        return 1; // filtered: no record given
    char* buffer = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (!buffer)
        return static_cast<pyx::result_t>(0x80000041u);
    m_open.push_back(Open{buffer, level, size});
    record->buffer = buffer;
    return 0;
}

pyx::result_t RecordingTracer::CommitRecord(char* buffer, uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_open.begin(), m_open.end(),
                           [&](const Open& o) { return o.buffer == buffer; });
    if (it == m_open.end())
        std::abort(); // committed a buffer this tracer never gave
    if (length > it->size)
        std::abort(); // the writer went past its buffer
    m_lines.push_back(TracedLine{it->level, std::string(buffer, length)});
    std::free(it->buffer);
    m_open.erase(it);
    return 0;
}

std::vector<TracedLine> RecordingTracer::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::string RecordingTracer::LastText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.empty() ? std::string() : m_lines.back().text;
}

bool RecordingTracer::Contains(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& line : m_lines)
        if (line.text.find(part) != std::string::npos)
            return true;
    return false;
}

void RecordingTracer::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_growSizes.clear();
}

std::vector<uint32_t> RecordingTracer::GrowSizes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_growSizes;
}

size_t RecordingTracer::OpenRecords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open.size();
}

} // namespace testsupport
