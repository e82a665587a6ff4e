// Descriptor lookup for tests: a registry that answers the descriptor
// entries it was given, through pyx::IMetaInfoProvider and
// pyx::IStructMetaInfoRegistry, and a ready set of services for code that
// walks descriptors (allocator, tracer, provider behind one locator).
#pragma once

#include <pyx/descriptor.h>
#include <pyx/refcount.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <atomic>
#include <map>
#include <mutex>

namespace testsupport {

class MetaInfoRegistry final : public pyx::IMetaInfoProvider, public pyx::IStructMetaInfoRegistry
{
public:
    MetaInfoRegistry() = default;
    MetaInfoRegistry(const MetaInfoRegistry&) = delete;
    MetaInfoRegistry& operator=(const MetaInfoRegistry&) = delete;

    // Shared IObject slots of both interfaces (not deleted at zero).
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;

    // IMetaInfoProvider; RegisterMetaInfo adds the entry like Register.
    pyx::result_t GetMetaInfo(pyx::types::serid_t typeId,
                              const pyx::SerObjDescriptorEntry** descriptor) override;
    pyx::result_t Reserved4() override { return static_cast<pyx::result_t>(0x80000043u); }
    pyx::result_t RegisterMetaInfo(pyx::types::serid_t typeId,
                                   const pyx::SerObjDescriptorEntry* descriptor) override;

    // IStructMetaInfoRegistry
    pyx::result_t GetStructIds(pyx::types::vector_t<pyx::types::serid_t>& ids) override;
    pyx::result_t LookupStructMetaInfo(pyx::types::serid_t typeId,
                                       const pyx::SerObjDescriptorEntry** descriptor) override;
    pyx::result_t Reserved5() override { return static_cast<pyx::result_t>(0x80000043u); }
    pyx::result_t Reserved6() override { return static_cast<pyx::result_t>(0x80000043u); }

    // Answers `descriptor` for its type id from now on.
    void Register(const pyx::SerObjDescriptorEntry* descriptor);
    void Unregister(pyx::types::serid_t typeId);
    uint32_t Lookups() const { return m_lookups.load(); }
    uint32_t RefCount() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs;
    std::atomic<uint32_t> m_lookups{0};
    mutable std::mutex m_mutex;
    std::map<pyx::types::serid_t, const pyx::SerObjDescriptorEntry*> m_entries;
};

// An allocator, a tracer and a descriptor registry served by one locator.
struct SerializationServices
{
    SerializationServices();
    SerializationServices(const SerializationServices&) = delete;
    SerializationServices& operator=(const SerializationServices&) = delete;

    CountingAllocator allocator;
    RecordingTracer tracer;
    MetaInfoRegistry registry;
    FakeLocator locator; // declared last: it lets go of the others first
};

} // namespace testsupport
