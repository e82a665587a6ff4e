/*
 * Makes a page's field locks and walks them in list order to load, sync and connect them. The
 * locks belong to their Qt parent and are only watched here through QPointer. The walks therefore
 * reach each one through Lock, which refuses a destroyed lock, while Find hands out null for it.
 */
#include <qt/common/viewmodel/field_table.h>

#include <qt/common/viewmodel/meta_object_support.h>

#include <framework/profile/profile.h>

#include <algorithm>

namespace framework {
namespace ui {

void ConnectFieldChanged(const QObject* page, const QByteArray& changed, const QObject* receiver,
                         const char* method)
{
    ConnectChecked(page, changed.constData(), receiver, method);
}

FieldLocks::FieldLocks(const boost::shared_ptr<Profile>& profile,
                       std::initializer_list<int> fieldIds, QObject* parent)
{
    // Checked before any lock exists, so that a refused list leaves nothing
    // under the page.
    CONTRACT_REQUIRE_NOT_NULL(profile);
    // Sorting a copy puts equal ids side by side: 7, 3, 7 becomes 3, 7, 7 and is refused. The
    // locks below still follow the caller's order.
    std::vector<int> sorted(fieldIds);
    std::sort(sorted.begin(), sorted.end());
    CONTRACT_REQUIRE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
    m_locks.reserve(fieldIds.size());
    for (int id : fieldIds)
        m_locks.emplace_back(id, new ::ui::QLockFieldData(profile, id, parent));
}

::ui::QLockFieldData* FieldLocks::Find(int fieldId) const
{
    const auto found = std::find_if(m_locks.begin(), m_locks.end(), [fieldId](const auto& entry) {
        return entry.first == fieldId;
    });
    CONTRACT_REQUIRE(found != m_locks.end());
    return found->second.data();
}

::ui::QLockFieldData& FieldLocks::Lock(const QPointer<::ui::QLockFieldData>& lock) const
{
    // A QPointer turns null when its object is deleted, so the check comes before the dereference.
    return *CONTRACT_INVARIANT_NOT_NULL(lock.data());
}

void FieldLocks::UpdateFromProfile(const boost::shared_ptr<Profile>& profile) const
{
    for (const auto& entry : m_locks)
        Lock(entry.second).UpdateFromProfile(profile);
}

void FieldLocks::SyncToProfile(const boost::shared_ptr<Profile>& profile) const
{
    for (const auto& entry : m_locks)
        Lock(entry.second).SyncToProfile(profile);
}

void FieldLocks::ConnectMandatoryChanged(const QObject* receiver, const char* method) const
{
    for (const auto& entry : m_locks)
        ConnectChecked(&Lock(entry.second), SIGNAL(IsMandatoryChanged()), receiver, method);
}

} // namespace ui
} // namespace framework
