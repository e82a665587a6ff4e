// Field descriptions and field lists of a settings structure: the
// translation between field paths (member names joined by ".", as the params
// converter names them) and the small field ids that pages and lock widgets
// use, the id sets a settings profile keeps (mandatory and locked fields)
// and the lock information of a locked field.
//
// Used on the GUI thread only. A description never changes after
// construction and is shared by every list built over it.
#pragma once

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <set>

namespace framework {

using FieldPath = pyx::string16_t;
using FieldPathList = pyx::types::vector_t<FieldPath>;
using FieldId = int32_t;

// Same length and equal paths position by position.
inline bool SamePaths(const FieldPathList& a, const FieldPathList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Who locks a field. Type 1: locked by a policy above (the only kind this
// subsystem stores); 0: nothing set it.
struct LockInfo
{
    LockInfo() = default;
    LockInfo(const pyx::string16_t& group, const pyx::string16_t& policy, int32_t type)
        : groupName(group), policyName(policy), lockType(type)
    {
    }

    pyx::string16_t groupName;
    pyx::string16_t policyName;
    int32_t lockType = 0;
};

struct FieldsDescriptionEntry
{
    FieldId id;
    const char16_t* path;
};

class FieldsDescription
{
public:
    // A later entry with an equal path or id replaces the earlier mapping.
    FieldsDescription(const FieldsDescriptionEntry* entries, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const FieldPath path(entries[i].path);
            m_ids[path] = entries[i].id;
            m_paths[entries[i].id] = path;
        }
    }
    FieldsDescription() = default;
    FieldsDescription(const FieldsDescription&) = delete;
    FieldsDescription& operator=(const FieldsDescription&) = delete;

    // False (and `id` untouched) when the path is not described. Paths
    // compare case-sensitively.
    bool Id(const FieldPath& path, FieldId& id) const
    {
        const auto found = m_ids.find(path);
        if (found == m_ids.end())
            return false;
        id = found->second;
        return true;
    }
    // Precondition: the path is described (code_contracts::
    // RequireViolationException otherwise).
    FieldId Id(const FieldPath& path) const
    {
        FieldId id = 0;
        CONTRACT_REQUIRE(Id(path, id));
        return id;
    }
    // pyx::CheckFailedException "FieldsDescriptor: Wrong id: <id>" for an id
    // that is not described.
    const FieldPath& Path(FieldId id) const
    {
        const auto found = m_paths.find(id);
        if (found == m_paths.end())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "FieldsDescriptor: Wrong id: " << id;
        return found->second;
    }
    bool HasId(FieldId id) const { return m_paths.count(id) != 0; }

private:
    std::map<FieldPath, FieldId> m_ids;
    std::map<FieldId, FieldPath> m_paths;
};

using FieldsDescriptionPtr = boost::shared_ptr<FieldsDescription>;

// A set of field ids over a shared description. A list without a
// description gets an empty one of its own; a list over an empty
// description is inert.
class FieldsList
{
public:
    explicit FieldsList(const FieldsDescriptionPtr& description = FieldsDescriptionPtr())
    {
        SetDescription(description);
    }

    // The paths of the ids in ascending id order.
    FieldPathList ToPaths() const
    {
        FieldPathList paths;
        if (!m_description)
            return paths;
        paths.reserve(m_ids.size());
        for (FieldId id : m_ids)
            paths.push_back(m_description->Path(id));
        return paths;
    }
    // Replaces the ids by those of the described paths; other paths are
    // skipped, repeats collapse.
    void SetFromPaths(const FieldPathList& paths)
    {
        if (!m_description)
            return;
        m_ids.clear();
        for (const FieldPath& path : paths) {
            FieldId id = 0;
            if (m_description->Id(path, id))
                m_ids.insert(id);
        }
    }
    // Replaces the ids by the described ones among `ids`.
    template <class Ids> void FilterFieldIds(const Ids& ids)
    {
        if (!m_description)
            return;
        m_ids.clear();
        for (FieldId id : ids)
            if (m_description->HasId(id))
                m_ids.insert(id);
    }
    void Clear() { m_ids.clear(); }
    // Takes `description` (an empty pointer: a new empty one) and clears
    // the ids.
    void SetDescription(const FieldsDescriptionPtr& description)
    {
        m_description = description ? description : boost::make_shared<FieldsDescription>();
        m_ids.clear();
    }
    const FieldsDescriptionPtr& GetDescription() const { return m_description; }

    bool Contains(FieldId id) const { return m_ids.count(id) != 0; }
    void Insert(FieldId id) { m_ids.insert(id); }
    void Erase(FieldId id) { m_ids.erase(id); }
    const std::set<FieldId>& Ids() const { return m_ids; }

    // Equal only over the same description object with the same ids.
    friend bool operator==(const FieldsList& a, const FieldsList& b)
    {
        return a.m_description == b.m_description && a.m_ids == b.m_ids;
    }
    friend bool operator!=(const FieldsList& a, const FieldsList& b) { return !(a == b); }

private:
    FieldsDescriptionPtr m_description;
    std::set<FieldId> m_ids;
};

// The locked fields and who locks them. Comparison ignores the lock
// information.
class LockedFieldsList : public FieldsList
{
public:
    using FieldsList::FieldsList;

    // Records the lock of a described path; an undescribed path changes
    // nothing. The id set is not changed.
    void SetLockInfo(const FieldPath& path, const LockInfo& info)
    {
        FieldId id = 0;
        try {
            id = GetDescription()->Id(path);
        } catch (const std::exception&) {
            return;
        }
        LockInfo& entry = m_locks[id];
        entry.groupName = info.groupName;
        entry.policyName = info.policyName;
        entry.lockType = info.lockType;
    }
    // The stored information, or a default one.
    LockInfo GetLockInfo(FieldId id) const
    {
        const auto found = m_locks.find(id);
        return found == m_locks.end() ? LockInfo() : found->second;
    }
    const std::map<FieldId, LockInfo>& Locks() const { return m_locks; }

private:
    std::map<FieldId, LockInfo> m_locks;
};

} // namespace framework
