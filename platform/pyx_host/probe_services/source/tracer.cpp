/*
 * Record buffers live in malloc blocks that begin with a small header holding the level and the
 * capacity, while callers see only the bytes after it. BeginRecord makes such a block, or enlarges
 * it when called again with the same record, which can move the buffer. CommitRecord steps back to
 * the header, hands the text to the current channel and frees the block, so a begun record must be
 * committed exactly once and its buffer not touched afterwards.
 */
#include "tracer.h"

#include <pyx/exceptions.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace probe_services {

namespace {

// The level a growth request carries in place of the record's level.
constexpr uint32_t kGrowLevel = 1000;

// Every record buffer is preceded by this header in its block.
struct alignas(std::max_align_t) RecordHeader
{
    uint32_t level;
    uint32_t capacity;
};

// Valid only for a pointer that BufferOf made.
RecordHeader* HeaderOf(char* buffer) noexcept
{
    return reinterpret_cast<RecordHeader*>(buffer - sizeof(RecordHeader));
}

char* BufferOf(RecordHeader* header) noexcept
{
    return reinterpret_cast<char*>(header) + sizeof(RecordHeader);
}

} // namespace

Tracer::Tracer(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
{
    using Channel = pyx::Object<DefaultChannel, pyx::LocatorObjectFactory>;
    Channel* channel = nullptr;
    const pyx::result_t created = Channel::CreateObject(locator, &channel);
    if (PYX_FAILED(created))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, created)
            << "Cannot create the default traces channel";
    m_channel.Attach(channel);
}

pyx::result_t Tracer::BeginRecord(uint32_t level, pyx::detail::TraceRecord* record, uint32_t size)
{
    if (!record)
        return pyx::eInvalidArgument;
    // Keeps header plus size within 32 bits: with a 16-byte header the largest size taken is
    // 0xFFFFFFEF.
    if (size > 0xFFFFFFFFu - sizeof(RecordHeader))
        return pyx::eOutOfMemory;

    if (record->buffer) {
        // Growing a begun record; its bytes stay.
        if (level != kGrowLevel)
            return pyx::eInvalidArgument;
        RecordHeader* header = HeaderOf(record->buffer);
        if (size <= header->capacity)
            return pyx::sOK;
        // When realloc fails the old block stays valid and record->buffer still points into it, so
        // the caller can commit what it has.
        void* grown = std::realloc(header, sizeof(RecordHeader) + size);
        if (!grown)
            return pyx::eOutOfMemory;
        header = static_cast<RecordHeader*>(grown);
        header->capacity = size;
        record->buffer = BufferOf(header);
        return pyx::sOK;
    }

    if (level == 0 || level > m_level.load(std::memory_order_relaxed))
        return pyx::sFalse;
    void* block = std::malloc(sizeof(RecordHeader) + size);
    if (!block)
        return pyx::eOutOfMemory;
    RecordHeader* header = ::new (block) RecordHeader{level, size};
    record->buffer = BufferOf(header);
    record->tracer = this;
    return pyx::sOK;
}

pyx::result_t Tracer::CommitRecord(char* buffer, uint32_t length)
{
    if (!buffer)
        return pyx::eInvalidArgument;
    RecordHeader* header = HeaderOf(buffer);
    if (length > header->capacity)
        length = header->capacity;
    // This second reference keeps the channel alive during Write even if another thread swaps it
    // meanwhile.
    pyx::objptr_t<pyx::ITracesChannel> channel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        channel = m_channel;
    }
    const pyx::result_t written =
        channel ? channel->Write(header->level, buffer, length) : pyx::sFalse;
    // Freed whatever the channel answered; a failed write is not retried.
    std::free(header);
    return written;
}

pyx::result_t Tracer::SetTracesChannel(pyx::ITracesChannel* channel)
{
    if (!channel)
        return pyx::eInvalidArgument;
    pyx::objptr_t<pyx::ITracesChannel> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_channel;
        m_channel = channel;
    }
    // Flushing after the lock is dropped lets commits go on meanwhile. One that fetched the old
    // channel before the swap may still write to it after this flush.
    if (old)
        old->Flush();
    return pyx::sOK; // the old channel is released outside the lock
}

pyx::result_t Tracer::GetTracesChannel(pyx::ITracesChannel** channel)
{
    if (!channel)
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lock keeps a swap from releasing the channel before the copy has its reference, which
    // Detach then passes to the caller.
    pyx::objptr_t<pyx::ITracesChannel> copy(m_channel);
    *channel = copy.Detach();
    return pyx::sOK;
}

pyx::result_t Tracer::SetTraceLevel(uint32_t level)
{
    m_level.store(level, std::memory_order_relaxed);
    return pyx::sOK;
}

pyx::result_t Tracer::GetTraceLevel(uint32_t* level)
{
    if (!level)
        return pyx::eInvalidArgument;
    *level = m_level.load(std::memory_order_relaxed);
    return pyx::sOK;
}

} // namespace probe_services
