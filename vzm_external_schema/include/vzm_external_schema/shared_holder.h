// An object holder whose copies share the held structure: the member form
// of a structure-holder field (structure mode 3) for settings that hand one
// object to several owners, such as proxy credentials.
//
// It is a pyx::anydescrptr_holder_t<void> (same layout, no data of its own),
// so the serialization engine stores, restores, compares and copies it as
// any holder. Only the C++ copy differs: the holder's first copy moves its
// structure into a share block — a counted owner that takes the holder's
// allocator slot — and every copy then takes one more reference to that
// block instead of copying the structure. The last reference destroys the
// structure through its descriptor and frees it through the allocator that
// made it. While a structure is shared, the holder's descriptor is a shared
// variant of the structure's own (same type id, name, size and fields) whose
// helper leaves the shared structure to its block, so a reset by the engine
// leaves the structure to its other holders (the reset holder lets go of
// its reference when it is destroyed or assigned again). A deep copy (the engine's field-wise
// copy, or a holder assigned through the base class) is an independent
// structure as before.
//
// Used by one thread at a time, like the base holder; the share count itself
// is atomic, so holders in different threads may share one structure.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>

namespace vzm {
namespace shared_holder_detail {

using pyx::anydescrptr_holder_t;
using pyx::IAllocator;
using pyx::iid_t;
using pyx::objptr_t;
using pyx::result_t;
using pyx::SerObjDescriptorEntry;
using pyx::SerObjDescriptorHelper;

// A share block as a holder's allocator slot presents it.
class ISharedStructBlock : public IAllocator
{
public:
    // Internal to the shared holders; answered by share blocks only.
    static constexpr iid_t IID = 0x5A1E7C3Du;

    // The structure the block owns.
    virtual const void* Record() const noexcept = 0;
    // How many references the block has: one per holder that shares it.
    virtual uint32_t ShareCount() const noexcept = 0;

protected:
    ~ISharedStructBlock() = default;
};

// The helper of a shared variant entry: the structure's own helper, except
// that a structure owned by a live share block is left to its block.
class SharedVariantHelper final : public SerObjDescriptorHelper
{
public:
    explicit SharedVariantHelper(SerObjDescriptorHelper* own) noexcept : m_own(own) {}

    void Construct(void* place, const void* source) override { m_own->Construct(place, source); }
    void* Create(const void* source, IAllocator* allocator) override
    {
        return m_own->Create(source, allocator);
    }
    void Destroy(void* object) override;
    void CopyAssign(const void* source, void* destination) override
    {
        m_own->CopyAssign(source, destination);
    }
    bool Move(void*, void*) override { return false; }

private:
    SerObjDescriptorHelper* m_own;
};

// The module's shared structures and shared variant entries. Variant entries
// are made once per described type and live until the module is unloaded,
// so a descriptor handed out with a shared structure never dangles.
class SharedRegistry
{
public:
    static SharedRegistry& Get()
    {
        static SharedRegistry registry;
        return registry;
    }

    bool Contains(const void* record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.count(record) != 0;
    }
    void Add(const void* record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.insert(record);
    }
    void Remove(const void* record) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.erase(record);
    }

    // The structure's own entry behind `entry` (itself unless it is a shared
    // variant of this module).
    const SerObjDescriptorEntry* OwnEntry(const SerObjDescriptorEntry* entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_ownOfVariant.find(entry);
        return found == m_ownOfVariant.end() ? entry : found->second;
    }

    // The shared variant of the structure's own entry `own`.
    const SerObjDescriptorEntry* VariantOf(const SerObjDescriptorEntry* own)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::unique_ptr<Variant>& slot = m_variants[own];
        if (!slot) {
            std::unique_ptr<Variant> variant(new Variant(*own));
            m_ownOfVariant[&variant->entry] = own;
            slot = std::move(variant);
        }
        return &slot->entry;
    }

private:
    struct Variant
    {
        explicit Variant(const SerObjDescriptorEntry& own)
            : helper(own.helper), entry{own.typeId, own.name, own.size, own.fields, &helper}
        {
        }
        SharedVariantHelper helper;
        SerObjDescriptorEntry entry;
    };

    SharedRegistry() = default;

    std::mutex m_mutex;
    std::set<const void*> m_records;
    std::map<const SerObjDescriptorEntry*, std::unique_ptr<Variant>> m_variants;
    std::map<const SerObjDescriptorEntry*, const SerObjDescriptorEntry*> m_ownOfVariant;
};

inline void SharedVariantHelper::Destroy(void* object)
{
    if (!SharedRegistry::Get().Contains(object))
        m_own->Destroy(object);
}

// The counted owner of one shared structure. Memory requests are passed to
// the allocator that made the structure; a request to free the structure
// itself is ignored (the last reference does that).
class SharedStructBlock final : public ISharedStructBlock
{
public:
    // Starts with one reference, the caller's. Throws std::bad_alloc.
    static SharedStructBlock* Create(void* record, const SerObjDescriptorEntry* own,
                                     IAllocator* allocator)
    {
        SharedRegistry& registry = SharedRegistry::Get();
        registry.Add(record);
        try {
            return new SharedStructBlock(record, own, allocator);
        } catch (...) {
            registry.Remove(record);
            throw;
        }
    }

    uint32_t AddRef() override { return m_count.Increment(); }
    uint32_t Release() override
    {
        // The holder that drops the last reference sees every write the other
        // sharers made to the structure before it destroys it (RefCount's
        // ordering).
        const uint32_t count = m_count.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    result_t QueryInterface(iid_t iid, void** out) override
    {
        if (!out)
            return pyx::eInvalidArgument;
        if (iid == 0 || iid == IAllocator::IID || iid == ISharedStructBlock::IID) {
            AddRef();
            *out = static_cast<ISharedStructBlock*>(this);
            return pyx::sOK;
        }
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }

    void* Alloc(uint32_t size) override { return m_allocator->Alloc(size); }
    void* Realloc(void* block, uint32_t size) override { return m_allocator->Realloc(block, size); }
    void Free(void* block) override
    {
        if (block != m_record)
            m_allocator->Free(block);
    }

    const void* Record() const noexcept override { return m_record; }
    uint32_t ShareCount() const noexcept override { return m_count.Value(); }

private:
    SharedStructBlock(void* record, const SerObjDescriptorEntry* own, IAllocator* allocator)
        : m_record(record), m_own(own), m_allocator(allocator)
    {
    }
    ~SharedStructBlock()
    {
        SharedRegistry::Get().Remove(m_record);
        if (m_own && m_own->helper)
            m_own->helper->Destroy(m_record);
        m_allocator->Free(m_record);
    }

    pyx::detail::RefCount m_count;
    void* m_record;
    const SerObjDescriptorEntry* m_own;
    objptr_t<IAllocator> m_allocator;
};

// The share block of `holder`'s structure when it has one; null otherwise.
inline ISharedStructBlock* BlockOf(const anydescrptr_holder_t<void>& holder) noexcept
{
    IAllocator* allocator = holder.allocator();
    if (!allocator || !holder.get())
        return nullptr;
    ISharedStructBlock* block = nullptr;
    if (PYX_FAILED(
            allocator->QueryInterface(ISharedStructBlock::IID, reinterpret_cast<void**>(&block))) ||
        !block)
        return nullptr;
    // The holder's own reference keeps the block; this one is not needed.
    block->Release();
    return block->Record() == holder.get() ? block : nullptr;
}

} // namespace shared_holder_detail

class SharedStructHolder : public pyx::anydescrptr_holder_t<void>
{
public:
    SharedStructHolder() noexcept = default;
    // Shares `other`'s structure (moving it into a share block first when it
    // has none). Throws std::bad_alloc; `other` is then unchanged.
    SharedStructHolder(const SharedStructHolder& other) : pyx::anydescrptr_holder_t<void>()
    {
        ShareWith(other);
    }
    SharedStructHolder& operator=(const SharedStructHolder& other)
    {
        if (&other != this)
            ShareWith(other);
        return *this;
    }
    ~SharedStructHolder() = default;

    // How many holders share the structure: 0 when empty, 1 while it is not
    // shared.
    uint32_t use_count() const noexcept
    {
        if (!get())
            return 0;
        const shared_holder_detail::ISharedStructBlock* block =
            shared_holder_detail::BlockOf(*this);
        return block ? block->ShareCount() : 1;
    }

private:
    void ShareWith(const SharedStructHolder& other)
    {
        if (!other.get()) {
            // Unlike a reset, this lets go of the share block as well.
            Take(nullptr, nullptr, nullptr);
            return;
        }
        // A structure that nobody owns is shared as the pointer it is.
        if (other.allocator() && !shared_holder_detail::BlockOf(other))
            const_cast<SharedStructHolder&>(other).MakeShared();
        Take(other.get(), other.descriptor(), other.allocator());
    }

    // Hands the structure to a new share block: the holder keeps the
    // structure's address, with the shared variant entry and the block.
    void MakeShared()
    {
        shared_holder_detail::SharedRegistry& registry =
            shared_holder_detail::SharedRegistry::Get();
        const pyx::SerObjDescriptorEntry* own = registry.OwnEntry(descriptor());
        const pyx::SerObjDescriptorEntry* variant = own ? registry.VariantOf(own) : nullptr;
        pyx::objptr_t<pyx::IAllocator> block;
        block.Attach(shared_holder_detail::SharedStructBlock::Create(get(), own, allocator()));
        Take(get(), variant, block.get());
    }
};

static_assert(sizeof(SharedStructHolder) == sizeof(pyx::anydescrptr_holder_t<void>),
              "the engine reads the shared holder as a structure holder");

} // namespace vzm
