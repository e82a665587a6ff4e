#include "deferred_storage.h"

#include <pyx/guarded.h>

namespace brixel_host {

void DeferredStorage::FinalRelease() noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_root.reset();
    m_opener = nullptr;
}

pyx::result_t DeferredStorage::Root(pyx::IStorage*& root) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tried) {
        m_tried = true;
        m_opened = pyx::Guarded([&] { return m_opener(m_root); });
        m_opener = nullptr;
        if (PYX_SUCCEEDED(m_opened) && !m_root)
            m_opened = pyx::eUnexpected;
    }
    root = m_root.get();
    return PYX_FAILED(m_opened) ? m_opened : pyx::sOK;
}

pyx::result_t DeferredStorage::CreateNode(const char* name, pyx::IStorage** node)
{
    return Forward([&](pyx::IStorage* root) { return root->CreateNode(name, node); });
}
pyx::result_t DeferredStorage::DeleteNode(const char* name)
{
    return Forward([&](pyx::IStorage* root) { return root->DeleteNode(name); });
}
pyx::result_t DeferredStorage::GetNodeByIndex(uint32_t index, pyx::IStorage** node)
{
    return Forward([&](pyx::IStorage* root) { return root->GetNodeByIndex(index, node); });
}
pyx::result_t DeferredStorage::GetNode(const char* name, pyx::IStorage** node)
{
    return Forward([&](pyx::IStorage* root) { return root->GetNode(name, node); });
}
pyx::result_t DeferredStorage::GetName(char* buffer, uint32_t* length)
{
    return Forward([&](pyx::IStorage* root) { return root->GetName(buffer, length); });
}
pyx::result_t DeferredStorage::GetNodesCount(uint32_t* count)
{
    return Forward([&](pyx::IStorage* root) { return root->GetNodesCount(count); });
}
pyx::result_t DeferredStorage::GetNodeName(uint32_t index, char* buffer, uint32_t* length)
{
    return Forward([&](pyx::IStorage* root) { return root->GetNodeName(index, buffer, length); });
}
pyx::result_t DeferredStorage::GetValuesCount(uint32_t* count)
{
    return Forward([&](pyx::IStorage* root) { return root->GetValuesCount(count); });
}
pyx::result_t DeferredStorage::GetValueName(uint32_t index, char* buffer, uint32_t* length)
{
    return Forward([&](pyx::IStorage* root) { return root->GetValueName(index, buffer, length); });
}
pyx::result_t DeferredStorage::SetValue(const char* name, const pyx::types::variant_t* value,
                                        uint32_t attributes)
{
    return Forward([&](pyx::IStorage* root) { return root->SetValue(name, value, attributes); });
}
pyx::result_t DeferredStorage::GetValueByIndex(uint32_t index, pyx::types::variant_t* value,
                                               uint32_t attributes)
{
    return Forward(
        [&](pyx::IStorage* root) { return root->GetValueByIndex(index, value, attributes); });
}
pyx::result_t DeferredStorage::GetValue(const char* name, pyx::types::variant_t* value,
                                        uint32_t attributes)
{
    return Forward([&](pyx::IStorage* root) { return root->GetValue(name, value, attributes); });
}
pyx::result_t DeferredStorage::Flush()
{
    return Forward([&](pyx::IStorage* root) { return root->Flush(); });
}

} // namespace brixel_host
