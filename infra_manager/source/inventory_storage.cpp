#include "inventory_storage.h"

#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <string>
#include <type_traits>
#include <utility>

namespace vzm {
namespace vcenter_facade_detail {

namespace {

constexpr const char* kSource = "infra_manager/source/inventory_storage.cpp";

using string8 = pyx::types::string8_t;
using inventory::IInventoryBuilder;
using inventory::IInventoryUpdater;

std::string S(const string8& text)
{
    return std::string(text.c_str(), text.size());
}

// The description of the table, alone.
[[noreturn]] void Fail(int line, pyx::result_t code, const std::string& text)
{
    throw pyx::CheckResultFailedException(kSource, line, code) << text.c_str();
}

template <class T> constexpr bool kIsUpdater = std::is_same<T, IInventoryUpdater>::value;

} // namespace

template <class T> Storage<T>::Storage(pyx::IServiceLocator* locator, T* target) : m_target(target)
{
    if (locator)
        locator->GetInterface(pyx::ITracer::IID, 0, m_tracer.Ref());
    const pyx::result_t result =
        m_target ? m_target->GetInventory(m_inventory.Ref()) : pyx::eInvalidArgument;
    if (PYX_FAILED(result) || !m_inventory)
        Fail(__LINE__, PYX_FAILED(result) ? result : pyx::eUnexpected,
             "Unable to get IInventory object.");
}

template <class T> pyx::types::vector_t<string8> Storage<T>::GetAllIds()
{
    pyx::types::vector_t<string8> ids;
    const pyx::result_t result = m_inventory ? m_inventory->GetAllMobIds(ids) : pyx::eUnexpected;
    if (PYX_FAILED(result))
        Fail(__LINE__, result, "Unable to get all object identifiers from inventory");
    return ids;
}

template <class T> void Storage<T>::Add(const string8& id)
{
    const pyx::result_t result = m_target->AddMobId(id);
    if (PYX_FAILED(result))
        Fail(__LINE__, result, "Unable to add '" + S(id) + "' object to inventory.");
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Object '", id,
                           "' has been added to inventory.");
}

template <class T> void Storage<T>::Delete(const string8& id)
{
    if constexpr (kIsUpdater<T>) {
        const pyx::result_t result = m_target->DelMobId(id);
        if (PYX_FAILED(result))
            Fail(__LINE__, result, "Unable to delete '" + S(id) + "' object from inventory.");
        pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": MobId '", id,
                               "' has been deleted from inventory.");
    } else {
        (void)id;
    }
}

template <class T> InfoHolder Storage<T>::GetInfo(const string8& id)
{
    InfoHolder info;
    const pyx::result_t result = m_inventory
                                     ? GetObjectData(m_inventory.get(), id, kObjectDataPropId, info)
                                     : pyx::eUnexpected;
    if (PYX_FAILED(result))
        Fail(__LINE__, result, "Unable to get object with id '" + S(id) + "' from inventory.");
    return info;
}

template <class T> void Storage<T>::SetInfo(const string8& id, InfoHolder info)
{
    const pyx::result_t result =
        SetObjectData(id, kObjectDataPropId, m_target.get(), std::move(info));
    if (PYX_FAILED(result))
        Fail(__LINE__, result, "Unable to set inventory data for '" + S(id) + "' object.");
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Data for '", id,
                           "' inventory object has been set.");
}

template <class T> std::optional<string8> Storage<T>::GetParent(const string8& id)
{
    string8 parent;
    if (!m_inventory || PYX_FAILED(m_inventory->GetParentId(id, parent)))
        return std::nullopt;
    return parent;
}

template <class T> void Storage<T>::SetParent(const string8& id, const string8& parent)
{
    string8 tried = parent;
    pyx::result_t result = m_target->SetParent(id, tried);
    if (result == pyx::eNotFound) {
        if (const std::optional<string8> root = GetRoot()) {
            pyx::detail::TraceLine(m_tracer.get(), 500, __PRETTY_FUNCTION__, ": Unable to set '",
                                   tried, "' as parent of '", id, ", change parent to root");
            tried = *root;
            result = m_target->SetParent(id, tried);
        }
    }
    if (PYX_FAILED(result))
        Fail(__LINE__, result, "Unable to set '" + S(tried) + "' as parent of '" + S(id) + "'.");
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Object '", tried,
                           "' set as parent of object '", id, "' in inventory.");
}

template <class T> std::optional<string8> Storage<T>::GetRoot()
{
    string8 root;
    if (!m_inventory || PYX_FAILED(m_inventory->GetRootMobId(root)))
        return std::nullopt;
    return root;
}

template <class T> void Storage<T>::SetRoot(const string8& id)
{
    if constexpr (!kIsUpdater<T>) {
        const pyx::result_t result = m_target->SetRoot(id);
        if (PYX_FAILED(result))
            Fail(__LINE__, result, "Unable to set '" + S(id) + "' as root inventory object.");
        pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__, ": Object '", id,
                               "' has been set as root inventory object.");
    } else {
        (void)id;
    }
}

template <class T> void Storage<T>::Commit()
{
    const pyx::result_t result = m_target->Commit();
    if (PYX_FAILED(result))
        Fail(__LINE__, result, "Inventory commit failed");
    pyx::detail::TraceLine(m_tracer.get(), 800, __PRETTY_FUNCTION__,
                           ": Inventory has been commited successfully.");
}

template <class T> void Storage<T>::GetInventory(inventory::IInventory** inventory)
{
    if (!inventory)
        throw pyx::InvalidArgumentException(kSource, __LINE__, u"Null");
    *inventory = m_inventory.Detach();
}

template class Storage<IInventoryBuilder>;
template class Storage<IInventoryUpdater>;

} // namespace vcenter_facade_detail
} // namespace vzm
