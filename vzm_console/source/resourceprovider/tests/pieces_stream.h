// A byte stream for the readers of served files: it hands over its text in
// pieces, as a stream may, and can fail part of the way.
#pragma once

#include <pyx/iio.h>
#include <pyx/object.h>
#include <pyx/results.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace resourcetest {

// A stream that answers at most `piece` bytes a read, 0 at the end, and
// fails every read from `failAt` on; it reports `size` as its size (its
// text's when not given).
class PiecesStream final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, pyx::IIO>
{
public:
    PiecesStream(std::string text, size_t piece, size_t failAt = std::string::npos,
                 size_t size = std::string::npos)
        : m_text(std::move(text)), m_piece(piece), m_failAt(failAt),
          m_size(size == std::string::npos ? m_text.size() : size)
    {
    }
    pyx::result_t Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        *read = 0;
        if (m_position >= m_failAt)
            return pyx::eMediaError;
        const size_t end = std::min({m_text.size(), m_failAt, m_position + m_piece});
        const size_t n = std::min<size_t>(count, end > m_position ? end - m_position : 0);
        std::memcpy(buffer, m_text.data() + m_position, n);
        m_position += n;
        *read = uint32_t(n);
        return pyx::sOK;
    }
    pyx::result_t Write(const void*, uint32_t, uint32_t*) override { return pyx::eNotSupported; }
    pyx::result_t Seek(uint32_t origin, int64_t offset, uint64_t*) override
    {
        if (origin != 0 || offset < 0)
            return pyx::eNotSupported;
        m_position = size_t(offset);
        return pyx::sOK;
    }
    pyx::result_t GetPosition(uint64_t* position) override
    {
        *position = m_position;
        return pyx::sOK;
    }
    pyx::result_t GetSize(uint64_t* size) override
    {
        *size = m_size;
        return pyx::sOK;
    }
    pyx::result_t SetSize(uint64_t) override { return pyx::eNotSupported; }
    pyx::result_t Flush() override { return pyx::sOK; }

private:
    const std::string m_text;
    const size_t m_piece;
    const size_t m_failAt;
    const size_t m_size;
    size_t m_position = 0;
};

} // namespace resourcetest
