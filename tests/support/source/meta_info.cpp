#include <testsupport/meta_info.h>

#include <pyx/iallocator.h>
#include <pyx/itracer.h>

namespace testsupport {

pyx::result_t MetaInfoRegistry::QueryInterface(pyx::iid_t iid, void** out)
{
    if (iid == 0 || iid == pyx::IStructMetaInfoRegistry::IID) {
        *out = static_cast<pyx::IStructMetaInfoRegistry*>(this);
    } else if (iid == pyx::IMetaInfoProvider::IID) {
        *out = static_cast<pyx::IMetaInfoProvider*>(this);
    } else {
        *out = nullptr;
        return static_cast<pyx::result_t>(0x80000001u);
    }
    AddRef();
    return 0;
}

pyx::result_t MetaInfoRegistry::GetMetaInfo(pyx::types::serid_t typeId,
                                            const pyx::SerObjDescriptorEntry** descriptor)
{
    return LookupStructMetaInfo(typeId, descriptor);
}

pyx::result_t MetaInfoRegistry::RegisterMetaInfo(pyx::types::serid_t typeId,
                                                 const pyx::SerObjDescriptorEntry* descriptor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[typeId] = descriptor;
    return 0;
}

pyx::result_t MetaInfoRegistry::GetStructIds(pyx::types::vector_t<pyx::types::serid_t>& ids)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        for (const auto& entry : m_entries)
            ids.push_back(entry.first);
    } catch (...) {
        return static_cast<pyx::result_t>(0x80000041u);
    }
    return 0;
}

pyx::result_t MetaInfoRegistry::LookupStructMetaInfo(pyx::types::serid_t typeId,
                                                     const pyx::SerObjDescriptorEntry** descriptor)
{
    ++m_lookups;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_entries.find(typeId);
    if (found == m_entries.end())
        return static_cast<pyx::result_t>(0x8000004Cu);
    *descriptor = found->second;
    return 0;
}

void MetaInfoRegistry::Register(const pyx::SerObjDescriptorEntry* descriptor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[descriptor->typeId] = descriptor;
}

void MetaInfoRegistry::Unregister(pyx::types::serid_t typeId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(typeId);
}

SerializationServices::SerializationServices()
{
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    locator.Serve(pyx::IMetaInfoProvider::IID, static_cast<pyx::IMetaInfoProvider*>(&registry));
}

} // namespace testsupport
