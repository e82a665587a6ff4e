#include <pyx/memio.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/object.h>
#include <pyx/results.h>

#include <cstring>

namespace pyx {
namespace memory_io {
namespace detail {

constexpr uint64_t kFourGigabytes = uint64_t{1} << 32;

// Reading, seeking and the size over a string that is not changed. T is the
// string pointer type, P the matching character pointer type.
template <class T, class P> class MemoryIOStorageReadOnly : public IIO
{
public:
    result_t Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        if (read == nullptr)
            return eInvalidArgument;
        *read = 0;
        const uint64_t length = m_string->size();
        if (m_position >= kFourGigabytes || m_position >= length)
            return sOK;
        const uint32_t n =
            static_cast<uint32_t>(count < length - m_position ? count : length - m_position);
        if (n == 0)
            return sOK;
        if (buffer == nullptr)
            return eInvalidArgument;
        const P source = m_string->data();
        std::memcpy(buffer, source + m_position, n);
        m_position += n;
        *read = n;
        return sOK;
    }

    result_t Write(const void*, uint32_t, uint32_t*) override { return eNotSupported; }

    result_t Seek(uint32_t origin, int64_t offset, uint64_t* newPosition) override
    {
        int64_t base = 0;
        if (origin == 1)
            base = static_cast<int64_t>(m_position);
        else if (origin == 2)
            base = static_cast<int64_t>(m_string->size());
        int64_t position;
        // Positions stay within the signed 64-bit range: a sum beyond it is
        // refused rather than wrapped round to the beginning.
        if (__builtin_add_overflow(base, offset, &position))
            return eInvalidArgument;
        m_position = position < 0 ? 0 : static_cast<uint64_t>(position);
        if (newPosition != nullptr)
            *newPosition = m_position;
        return sOK;
    }

    result_t GetPosition(uint64_t* position) override
    {
        if (position == nullptr)
            return eInvalidArgument;
        *position = m_position;
        return sOK;
    }

    result_t GetSize(uint64_t* size) override
    {
        if (size == nullptr)
            return eInvalidArgument;
        *size = m_string->size();
        return sOK;
    }

    result_t SetSize(uint64_t) override { return eNotSupported; }

    result_t Flush() override { return sOK; }

protected:
    explicit MemoryIOStorageReadOnly(T string) noexcept : m_string(string) {}
    ~MemoryIOStorageReadOnly() = default;

    T m_string;
    uint64_t m_position = 0;
};

// Writes into the bytes the string has, asking SetSize to make room.
template <class T> class MemoryIOStorageWritable : public MemoryIOStorageReadOnly<T, char*>
{
    using Base = MemoryIOStorageReadOnly<T, char*>;

public:
    result_t Write(const void* data, uint32_t count, uint32_t* written) override
    {
        if (written == nullptr)
            return eInvalidArgument;
        *written = 0;
        if (data == nullptr && count != 0)
            return eInvalidArgument;
        return pyx::Guarded([&]() -> pyx::result_t {
            const uint64_t position = this->m_position;
            const uint64_t end = position + count;
            const uint64_t length = this->m_string->size();
            uint64_t n = count;
            if (end >= kFourGigabytes || end > length) {
                const result_t grown = this->SetSize(end);
                if (grown == eNotSupported && position < kFourGigabytes) {
                    // A storage that cannot grow takes what fits.
                    if (position >= length)
                        return eNotSupported;
                    n = length - position;
                } else if (PYX_FAILED(grown)) {
                    return grown;
                }
            }
            if (n != 0)
                std::memmove(this->m_string->data() + position, data, static_cast<size_t>(n));
            this->m_position = position + n;
            *written = static_cast<uint32_t>(n);
            return sOK;
        });
    }

protected:
    using Base::Base;
    ~MemoryIOStorageWritable() = default;
};

// SetSize resizes the string; new bytes are zero.
template <class T> class MemoryIOStorageSizeable : public MemoryIOStorageWritable<T>
{
public:
    result_t SetSize(uint64_t size) override
    {
        if (size >= kFourGigabytes)
            return eOutOfMemory;
        if (size == this->m_string->size())
            return sOK;
        return pyx::Guarded([&]() -> pyx::result_t {
            this->m_string->resize(static_cast<uint32_t>(size), '\0');
            return sOK;
        });
    }

protected:
    using MemoryIOStorageWritable<T>::MemoryIOStorageWritable;
    ~MemoryIOStorageSizeable() = default;
};

// The concrete storage: read-only over a const string, sizeable over a
// mutable one.
template <class T> class MemoryIOStorage;

template <>
class MemoryIOStorage<const types::string8_t*>
    : public MemoryIOStorageReadOnly<const types::string8_t*, const char*>
{
protected:
    using MemoryIOStorageReadOnly::MemoryIOStorageReadOnly;
    ~MemoryIOStorage() = default;
};

template <>
class MemoryIOStorage<types::string8_t*> : public MemoryIOStorageSizeable<types::string8_t*>
{
protected:
    using MemoryIOStorageSizeable::MemoryIOStorageSizeable;
    ~MemoryIOStorage() = default;
};

template <class S> class MemoryIO : public ObjectRootEx<NoServiceStrategy>, public S
{
public:
    using Interfaces = InterfaceList<IIO>;

    template <class T> explicit MemoryIO(T string) noexcept : S(string) {}

protected:
    ~MemoryIO() = default;
};

template <class T> result_t Create(T text, IIO** io) noexcept
{
    if (text == nullptr || io == nullptr)
        return eInvalidArgument;
    using IOObject = Object<MemoryIO<MemoryIOStorage<T>>, SimpleObjectFactory>;
    IOObject* object = nullptr;
    const result_t created = IOObject::CreateObject(&object, text);
    if (PYX_FAILED(created))
        return created;
    *io = object;
    return sOK;
}

} // namespace detail

result_t CreateMemoryIO(const types::string8_t* text, IIO** io)
{
    return detail::Create(text, io);
}

result_t CreateMemoryIO(types::string8_t* text, IIO** io)
{
    return detail::Create(text, io);
}

} // namespace memory_io
} // namespace pyx
