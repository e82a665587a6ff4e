// The console's base library (VDSTD): counted objects, the intrusive
// pointer that holds them, wide-string allocation and arrays, and the
// narrow-to-wide helper.
//
// Every console object derives from VDSTD::VDBaseQI. Its count starts at 1
// when the console creates it; whoever receives a newly created or newly
// referenced object owns that one reference and hands it to a CAutoPtr or
// releases it. Wide text is UTF-16 (char16_t), zero-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define VD_API __attribute__((visibility("default")))

// Atomic steps of console reference counts; the new value.
VD_API long VDSTD_InterlockedIncrement(volatile long* value);
VD_API long VDSTD_InterlockedDecrement(volatile long* value);

namespace VDSTD {

// The base of every console interface. Slot 0 AddRef, 1 Release, 2
// QueryInterface. QueryInterface takes an interface name compared byte-wise
// ("VDSTD::VDBaseQI" and the object's own interface names); on a match *out
// receives the object with one more reference and the answer is true, else
// *out is null and the answer false.
class VD_API VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSTD::VDBaseQI";

    virtual long AddRef() = 0;
    virtual long Release() = 0;
    virtual bool QueryInterface(const char* name, void** out) = 0;

protected:
    ~VDBaseQI() = default;
};

// The counted implementation of interface I (which names itself through
// I::kInterfaceName). Kind 1: count 1 at creation, deleted when it reaches
// 0. Derived classes are created with new and never deleted directly.
template <class I, int Kind = 1> class VDBaseImpl;

// The counted part alone, for interfaces without QueryInterface (the
// console's configurators and pages): count 1 at creation, deleted when it
// reaches 0.
template <class I> class VDCountedImpl : public I
{
public:
    long AddRef() override { return VDSTD_InterlockedIncrement(&m_count); }
    long Release() override
    {
        const long count = VDSTD_InterlockedDecrement(&m_count);
        if (count == 0)
            delete this;
        return count;
    }

    // For tests and diagnostics only.
    long RefCountForTest() const { return m_count; }

protected:
    VDCountedImpl() = default;
    VDCountedImpl(const VDCountedImpl&) = delete;
    VDCountedImpl& operator=(const VDCountedImpl&) = delete;
    virtual ~VDCountedImpl() = default;

private:
    volatile long m_count = 1;
};

template <class I> class VDBaseImpl<I, 1> : public VDCountedImpl<I>
{
public:
    bool QueryInterface(const char* name, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (!name)
            return false;
        const std::string wanted(name);
        if (wanted == VDBaseQI::kInterfaceName || wanted == I::kInterfaceName) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return true;
        }
        return false;
    }

protected:
    VDBaseImpl() = default;
    ~VDBaseImpl() override = default;
};

// Intrusive owner of one reference. Constructing from a raw pointer and
// Attach adopt the reference the caller holds (as returned by every console
// creation function); copies add a reference; destruction, Reset and
// assignment release the old one.
template <class T> class CAutoPtr
{
public:
    CAutoPtr() noexcept = default;
    explicit CAutoPtr(T* adopted) noexcept : m_p(adopted) {}
    CAutoPtr(const CAutoPtr& other) noexcept : m_p(other.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    CAutoPtr(CAutoPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~CAutoPtr() { Reset(); }

    CAutoPtr& operator=(const CAutoPtr& other) noexcept
    {
        if (other.m_p)
            other.m_p->AddRef();
        Reset();
        m_p = other.m_p;
        return *this;
    }
    CAutoPtr& operator=(CAutoPtr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_p = other.m_p;
            other.m_p = nullptr;
        }
        return *this;
    }

    // A new reference to `p` (which the caller keeps).
    static CAutoPtr Share(T* p) noexcept
    {
        if (p)
            p->AddRef();
        return CAutoPtr(p);
    }

    void Reset() noexcept
    {
        if (m_p) {
            T* old = m_p;
            m_p = nullptr;
            old->Release();
        }
    }
    void Attach(T* adopted) noexcept
    {
        Reset();
        m_p = adopted;
    }
    T* Detach() noexcept
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // Releases what is held and gives the slot to an out parameter.
    T** Out() noexcept
    {
        Reset();
        return &m_p;
    }

    T* get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

// A console wide-string array: `count` slots of zero-terminated UTF-16
// texts (each null or allocated with VDSTD_AllocWSTR), owned by the array.
struct VD_API AKWSTRARR
{
    uint32_t count = 0;
    char16_t** items = nullptr;

    // The element at `index`; raises the console error 1188 beyond the count.
    const char16_t* At(uint32_t index) const;
    // Replaces the element at `index` with a copy of `text` (null allowed);
    // raises 1188 beyond the count.
    void Set(uint32_t index, const char16_t* text);
};

} // namespace VDSTD

// A copy of `text` (null gives null), freed with VDSTD_FreeWSTR.
VD_API char16_t* VDSTD_AllocWSTR(const char16_t* text);
VD_API void VDSTD_FreeWSTR(char16_t* text);
// Gives `array` `count` empty (null) slots; what it held before is freed.
VD_API void VDSTD_AllocArrayWSTR(VDSTD::AKWSTRARR* array, uint32_t count);
// Frees every element and the slots; the array is empty afterwards. Null is
// accepted. Never raises.
VD_API void VDSTD_FreeArrayWSTR(VDSTD::AKWSTRARR* array) noexcept;

// UTF-8 to UTF-16, strict: malformed input raises the console error 1304.
class VD_API VDSTD_A2WHelper
{
public:
    // Null stays null.
    explicit VDSTD_A2WHelper(const char* text);
    // Null when the input was null.
    const char16_t* c_str() const { return m_null ? nullptr : m_text.c_str(); }
    operator const char16_t*() const { return c_str(); }

private:
    std::u16string m_text;
    bool m_null = false;
};

namespace VDSTD {
// UTF-16 to UTF-8, strict: a lone surrogate raises the console error 1304.
VD_API std::string W2A(const char16_t* text);
VD_API std::u16string A2W(const char* text, size_t length);
} // namespace VDSTD
