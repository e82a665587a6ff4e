// File exclusions of the older Brenn framework: its ".dat" files hold a
// serialized cSerializableHelper whose elements are cDetectExclude records.
// The Brenn core library (brcore) reads the stream; this header gives the
// record types as the core expects them, their descriptors, and the import
// that turns the records into the paths and masks of a file-filter profile:
//     const pyx::result_t code = ImportBrennExclusions(fileName, profile);
//
// The core is optional: BrennRoot is null when it was not loaded, and the
// import then fails with 0x80000040 without touching the profile.
//
// Brenn interfaces keep the core's slot numbers; slots this system never
// calls are reserved (brenn::detail::UnusedSlots).
#pragma once

#include <pyx/descriptor.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>
#include <new>
#include <utility>

class cSerializable;

namespace brenn {

namespace detail {

template <unsigned N> struct SlotNumber
{
};
struct NoSlots
{
};

// Base plus `Count` reserved virtual slots numbered From, From + 1, ...
template <class Base, unsigned From, unsigned Count>
struct UnusedSlots : UnusedSlots<Base, From, Count - 1>
{
    virtual pyx::result_t Unused(SlotNumber<From + Count - 1>) { return pyx::eNotImplemented; }

protected:
    ~UnusedSlots() = default;
};
template <class Base, unsigned From> struct UnusedSlots<Base, From, 0> : Base
{
protected:
    ~UnusedSlots() = default;
};

} // namespace detail

class IoObject;

// The text conversion of the core: writes `text` (`size` bytes, or up to its
// terminator when `size` is 0) in code page `codePage` into `string`
// between positions `position` and `position + count`.
using ConvertTextRoutine = pyx::result_t (*)(void* string, uint32_t position, uint32_t count,
                                             const void* text, uint32_t size, uint32_t codePage);

// The root object's first interface.
class IRootSlots14 : public detail::UnusedSlots<detail::NoSlots, 0, 14>
{
public:
    // Slot 14: a routine of the core by kind and id.
    virtual pyx::result_t GetRoutine(void** routine, uint32_t kind, uint32_t id,
                                     uint32_t reserved) = 0;

protected:
    ~IRootSlots14() = default;
};
class IRootSlots27 : public detail::UnusedSlots<IRootSlots14, 15, 12>
{
public:
    // Slot 27: makes a record type known to the core.
    virtual pyx::result_t RegisterDescriptor(const pyx::SerObjDescriptorEntry* descriptor) = 0;

protected:
    ~IRootSlots27() = default;
};
class IRootSlots29 : public detail::UnusedSlots<IRootSlots27, 28, 1>
{
public:
    // Slot 29: the registered descriptor of `typeId`.
    virtual pyx::result_t FindDescriptor(const pyx::SerObjDescriptorEntry** descriptor,
                                         uint32_t typeId) = 0;

protected:
    ~IRootSlots29() = default;
};
class IRoot : public detail::UnusedSlots<IRootSlots29, 30, 6>
{
public:
    // Slot 36: reads one serialized object of type `typeId` from `io` into
    // *object, creating elements through the registered descriptors.
    virtual pyx::result_t ReadObject(cSerializable** object, IoObject* io, uint32_t flags,
                                     uint32_t typeId) = 0;

protected:
    ~IRoot() = default;
};

// The root object's second interface: objects and the Brenn heap.
class IRootSystemSlots19 : public detail::UnusedSlots<detail::NoSlots, 0, 19>
{
public:
    // Slot 19: a new object of class `classId` (13, 7 for an IO object).
    virtual pyx::result_t CreateObject(IoObject** object, uint32_t classId, uint32_t pluginId,
                                       uint32_t reserved) = 0;

protected:
    ~IRootSystemSlots19() = default;
};
class IRootSystem : public detail::UnusedSlots<IRootSystemSlots19, 20, 32>
{
public:
    // Slots 52, 53, 54.
    virtual pyx::result_t HeapAlloc(void** block, uint32_t size) = 0;
    virtual pyx::result_t HeapRealloc(void** block, void* old, uint32_t size) = 0;
    virtual pyx::result_t HeapFree(void* block) = 0;

protected:
    ~IRootSystem() = default;
};

class RootObject : public IRoot, public IRootSystem
{
protected:
    ~RootObject() = default;
};

// An IO object's first interface; none of its slots is called here.
class IIoPrimary : public detail::UnusedSlots<detail::NoSlots, 0, 1>
{
protected:
    ~IIoPrimary() = default;
};
class IIoSystemSlots20 : public detail::UnusedSlots<detail::NoSlots, 0, 20>
{
public:
    // Slot 20: ends the object's creation.
    virtual pyx::result_t CreateDone() = 0;

protected:
    ~IIoSystemSlots20() = default;
};
class IIoSystemSlots23 : public detail::UnusedSlots<IIoSystemSlots20, 21, 2>
{
public:
    // Slot 23: closes the object.
    virtual pyx::result_t Close() = 0;

protected:
    ~IIoSystemSlots23() = default;
};
class IIoSystem : public detail::UnusedSlots<IIoSystemSlots23, 24, 34>
{
public:
    // Slot 58: sets a text property (0x20900040 is the object's name).
    virtual pyx::result_t SetTextProperty(uint32_t* written, uint32_t property, const void* text,
                                          uint32_t size, uint32_t codePage) = 0;

protected:
    ~IIoSystem() = default;
};

class IoObject : public IIoPrimary, public IIoSystem
{
protected:
    ~IoObject() = default;
};

// The Brenn heap of BrennRoot: null or a negative result without a root
// (0x8000006B).
pyx::result_t HeapAlloc(void** block, uint32_t size) noexcept;
pyx::result_t HeapRealloc(void** block, void* old, uint32_t size) noexcept;
void HeapFree(void* block) noexcept;

// The ids the import uses.
constexpr uint32_t kCodePageUtf16 = 1200;
constexpr uint32_t kNameProperty = 0x20900040u;

} // namespace brenn

// The root object of the optional Brenn core, set by the service-manager
// loader when the core starts; null when it is absent.
extern brenn::RootObject* BrennRoot;

// A Brenn string: UTF-16 text in the Brenn heap, zero-terminated while a
// buffer exists; a null text reads as the empty text.
struct cStringObj
{
    char16_t* text = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;

    // Room for `n` characters: a new capacity of n, or n + n / 2 when a
    // buffer exists. 0x8000006B without a root; the heap's code otherwise.
    pyx::result_t Reserve(uint32_t n) noexcept;
    // 0x80000041 when the room cannot be had.
    pyx::result_t Assign(const cStringObj& other) noexcept;
    // Through the core's text conversion; a null text empties the string.
    pyx::result_t AssignText(const void* text, uint32_t codePage) noexcept;
    // Returns the buffer to the heap and zeroes the members (only with a root).
    void Free() noexcept;
};

// The memory of a Brenn vector: bytes used and reserved.
template <class T> struct tMemChunkT
{
    T* buffer = nullptr;
    uint32_t used = 0;
    uint32_t reserved = 0;

    uint32_t Count() const noexcept { return used / static_cast<uint32_t>(sizeof(T)); }
};

template <class T> struct cCtrFactory
{
};

// A Brenn vector of trivially relocatable elements in the Brenn heap.
// Strings release their buffers when they leave the vector.
template <class T, class Factory> class cVector : public tMemChunkT<T>
{
public:
    pyx::result_t Reserve(uint32_t n) noexcept;
    // New elements are zeroed.
    pyx::result_t Resize(uint32_t n) noexcept;
    T& At(uint32_t index) noexcept { return this->buffer[index]; }
    const T& At(uint32_t index) const noexcept { return this->buffer[index]; }
    // Frees the elements' buffers and the vector's, and zeroes the members.
    void Release() noexcept;
};

using cStringVector = cVector<cStringObj, cCtrFactory<cStringObj>>;
using cSerializablePtrVector = cVector<cSerializable*, cCtrFactory<cSerializable*>>;

// The root of the record types. Every constructor sets the word after the
// virtual table to 1.
class cSerializable
{
public:
    static constexpr uint32_t eIID = 0xFFFFFFFFu;

    cSerializable() noexcept = default;

    virtual uint32_t GetTypeId() const noexcept;            // 0
    virtual bool IsBasedOn(uint32_t typeId) const noexcept; // 1
    // 0x8000005D here; the records copy when `source` is based on their type
    // (0x800000C0 for a mismatch when `reportMismatch`, else 0x8000005D).
    virtual pyx::result_t CopyFrom(const cSerializable* source, bool reportMismatch,
                                   bool checkOnly) noexcept;                                 // 2
    virtual pyx::result_t CopyTo(cSerializable* target, bool reportMismatch) const noexcept; // 3
    virtual uint32_t GetSize() const noexcept;                                               // 4
    virtual pyx::result_t Reserved5() noexcept;                                              // 5
    virtual void Reserved6() noexcept;                                                       // 6
    // Back to defaults through the descriptor registered with the core; the
    // word after the virtual table is kept.
    virtual void ResetToDefaults() noexcept;     // 7
    virtual void Reserved8() noexcept;           // 8
    virtual void Reserved9() noexcept;           // 9
    virtual pyx::result_t Reserved10() noexcept; // 10
    virtual pyx::result_t Reserved11() noexcept; // 11

    uint32_t m_header = 1;

protected:
    // Copies are new records: the word after the virtual table is 1 again.
    cSerializable(const cSerializable&) noexcept {}
    cSerializable& operator=(const cSerializable&) noexcept { return *this; }
    ~cSerializable() = default;
};

class cSerializableHelper : public cSerializable, public cSerializablePtrVector
{
public:
    static constexpr uint32_t eIID = 0x135500u;

    cSerializableHelper() noexcept = default;
    // Copies copy the element pointers; std::bad_alloc when the heap has no room.
    cSerializableHelper(const cSerializableHelper& other);
    cSerializableHelper& operator=(const cSerializableHelper& other);
    // Returns the pointer buffer (not the elements) to the heap.
    ~cSerializableHelper();

    uint32_t GetTypeId() const noexcept override { return eIID; }
    bool IsBasedOn(uint32_t typeId) const noexcept override;
    pyx::result_t CopyFrom(const cSerializable* source, bool reportMismatch,
                           bool checkOnly) noexcept override;
    uint32_t GetSize() const noexcept override { return sizeof(cSerializableHelper); }
};

class cObjectPathMask : public cSerializable
{
public:
    static constexpr uint32_t eIID = 0xF0700u;

    cObjectPathMask() noexcept = default;
    // std::bad_alloc when the heap has no room.
    cObjectPathMask(const cObjectPathMask& other);
    cObjectPathMask& operator=(const cObjectPathMask& other);
    ~cObjectPathMask() { Mask.Free(); }

    uint32_t GetTypeId() const noexcept override { return eIID; }
    bool IsBasedOn(uint32_t typeId) const noexcept override;
    pyx::result_t CopyFrom(const cSerializable* source, bool reportMismatch,
                           bool checkOnly) noexcept override;
    uint32_t GetSize() const noexcept override { return sizeof(cObjectPathMask); }

    // Mask and Recurse of `other`.
    pyx::result_t CopyMembers(const cObjectPathMask& other) noexcept;

    cStringObj Mask;
    uint32_t Recurse = 1;
};

class cDetectExclude : public cSerializable
{
public:
    static constexpr uint32_t eIID = 0xF0F00u;

    cDetectExclude() noexcept = default;
    // std::bad_alloc when the heap has no room.
    cDetectExclude(const cDetectExclude& other);
    cDetectExclude& operator=(const cDetectExclude& other);
    ~cDetectExclude();

    uint32_t GetTypeId() const noexcept override { return eIID; }
    bool IsBasedOn(uint32_t typeId) const noexcept override;
    pyx::result_t CopyFrom(const cSerializable* source, bool reportMismatch,
                           bool checkOnly) noexcept override;
    uint32_t GetSize() const noexcept override { return sizeof(cDetectExclude); }

    uint32_t Enable = 1;
    uint32_t Triggers = 1;
    cStringObj Description;
    cObjectPathMask Object;
    cStringObj VerdictMask;
    cObjectPathMask VerdictPath;
    cStringVector TaskList;
};

// The pyx helper of a Brenn record type T: records are constructed in place
// (copies through T's CopyFrom), created through a pyx::IAllocator, destroyed
// in place (their Brenn buffers freed), copied, never moved.
template <class T> class BrennSerObjDescriptorImpl : public pyx::SerObjDescriptorImpl<T>
{
public:
    void Construct(void* place, const void* source) override
    {
        T* record = ::new (place) T();
        if (source && PYX_FAILED(record->CopyFrom(static_cast<const T*>(source), false, false))) {
            record->~T();
            throw std::bad_alloc();
        }
    }
    void* Create(const void* source, pyx::IAllocator* allocator) override
    {
        if (!allocator)
            return nullptr;
        void* block = allocator->Alloc(static_cast<uint32_t>(sizeof(T)));
        if (!block)
            return nullptr;
        try {
            Construct(block, source);
        } catch (...) {
            allocator->Free(block);
            return nullptr;
        }
        return block;
    }
    void Destroy(void* object) override { static_cast<T*>(object)->~T(); }
    void CopyAssign(const void* source, void* destination) override
    {
        if (PYX_FAILED(static_cast<T*>(destination)
                           ->CopyFrom(static_cast<const T*>(source), false, false)))
            throw std::bad_alloc();
    }
    bool Move(void*, void*) override { return false; }

    static BrennSerObjDescriptorImpl* Instance() noexcept
    {
        static BrennSerObjDescriptorImpl helper;
        return &helper;
    }
};

namespace brenn {

// The descriptor entries of the three record types, linked in one list in
// registration order: cSerializableHelper, cDetectExclude, cObjectPathMask.
struct DescriptorList
{
    const pyx::SerObjDescriptorEntry* entry;
    const DescriptorList* next;
};
const DescriptorList* RecordDescriptors() noexcept;

// What the records of a file say, before it reaches a profile.
struct ExclusionPath
{
    bool isRecursive = false;
    pyx::string16_t path;
};
struct Exclusions
{
    pyx::types::vector_t<ExclusionPath> paths;
    pyx::types::vector_t<pyx::string16_t> masks;
};

// Reads the file `path` through the core and sorts its enabled records: a
// text ending in '\' or '/' is a folder (recursion from the record), any
// other non-empty text a mask. Result codes as ImportBrennExclusions.
pyx::result_t ReadExclusions(const pyx::string16_t& path, Exclusions& exclusions) noexcept;

// The import's answer for a result of the core.
pyx::result_t MapResult(pyx::result_t code) noexcept;

} // namespace brenn

// Replaces the profile's paths and excludeMasks with the exclusions of the
// ".dat" file `path`; the profile's other members stay. Profile is the
// file-filter profile (members paths, a vector of {isRecursive, path}, and
// excludeMasks, a vector of UTF-16 strings). Any failure leaves the profile
// untouched: 0x80000045 (access denied), 0x8000004A (not a file of these
// records), 0x80010102 (not found), 0x80000040 (anything else, the core
// being absent included).
template <class Profile>
pyx::result_t ImportBrennExclusions(const pyx::string16_t& path, Profile& profile) noexcept
{
    brenn::Exclusions exclusions;
    const pyx::result_t code = brenn::ReadExclusions(path, exclusions);
    if (PYX_FAILED(code))
        return code;
    const pyx::result_t guarded = pyx::Guarded([&]() -> pyx::result_t {
        decltype(profile.paths) paths;
        for (brenn::ExclusionPath& found : exclusions.paths) {
            typename decltype(profile.paths)::value_type entry;
            entry.isRecursive = found.isRecursive;
            entry.path = std::move(found.path);
            paths.push_back(std::move(entry));
        }
        decltype(profile.excludeMasks) masks;
        for (pyx::string16_t& mask : exclusions.masks)
            masks.push_back(std::move(mask));
        // The previous contents go with the locals.
        profile.paths.swap(paths);
        profile.excludeMasks.swap(masks);
        return pyx::sOK;
    });
    if (guarded != pyx::sOK)
        return guarded;
    return pyx::sOK;
}
