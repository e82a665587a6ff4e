// The settings profile: one settings structure of any described type with
// its mandatory and locked field lists, kept twice, as the current state
// that pages edit and as the saved state that mirrors what was last read
// from or written to the console. A profile is changed when the two differ.
//
// framework::Profile does not know the structure's type; framework::
// CProfile<T> does and supplies T's equality (ProfileEquality<T>). Profiles
// are created with boost::make_shared and owned by shared pointers; they are
// used on the GUI thread only.
//
// The structure copies take the allocator and the descriptor from the root
// service locator (GetServiceLocator): the settings exchange of the plug-in
// defines the functions of framework::detail below.
#pragma once

#include <framework/profile/fields.h>

#include <pyx/anydescrptr.h>
#include <pyx/contracts.h>
#include <pyx/descriptor.h>
#include <pyx/exceptions.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

namespace framework {

namespace detail {
// A holder owning a copy of `object`, allocated through the root locator's
// allocator and described by the descriptor registered for `typeId` with
// the root locator's meta-information provider. Throws
// pyx::GetInterfaceException without a locator, allocator or provider, and
// the descriptor look-up's "Can't get metainfo" error for an unknown type.
pyx::anydescrptr_holder_t<void> MakeDescribedCopy(const void* object, pyx::types::serid_t typeId);
// Whether two live instances of `descriptor`'s type are equal member by
// member through the descriptor. A member that cannot be compared throws
// pyx::CheckResultFailedException with the comparison's code.
bool DescribedEqual(const pyx::SerObjDescriptorEntry* descriptor, const void* first,
                    const void* second);
} // namespace detail

// The equality a CProfile<T> uses: the member-by-member comparison through
// T's descriptor, unless specialised.
template <class T> struct ProfileEquality
{
    static bool Equal(const pyx::anydescrptr_holder_t<void>& lv,
                      const pyx::anydescrptr_holder_t<void>& rv)
    {
        return detail::DescribedEqual(lv.descriptor(), lv.get(), rv.get());
    }
};

class Profile
{
public:
    struct State
    {
        pyx::anydescrptr_holder_t<void> structure;
        FieldsList mandatory;
        LockedFieldsList locked;
    };

    explicit Profile(const pyx::anydescrptr_holder_t<void>& structure)
    {
        m_current.structure = structure;
        m_saved = m_current;
    }
    Profile(const pyx::anydescrptr_holder_t<void>& structure,
            const FieldsDescriptionPtr& description)
    {
        m_current.structure = structure;
        m_current.mandatory.SetDescription(description);
        m_current.locked.SetDescription(description);
        m_saved = m_current;
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    virtual ~Profile() = default;

    // Copies the other profile's current state into this one's current
    // state. A profile of another type id is refused with
    // pyx::CheckFailedException "Profile: UpdateFrom wrong iid: <source>/<own>"
    // and nothing changes, so that both states keep one type.
    virtual void UpdateFrom(const Profile* profile)
    {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        const pyx::types::serid_t source = profile->m_current.structure.type_id();
        const pyx::types::serid_t own = m_current.structure.type_id();
        if (source != own)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "Profile: UpdateFrom wrong iid: " << source << "/" << own;
        m_current = profile->m_current;
    }
    virtual void UpdateFrom(const boost::shared_ptr<Profile>& profile)
    {
        CONTRACT_REQUIRE_NOT_NULL(profile);
        UpdateFrom(profile.get());
    }
    // A new profile over a copy of the current structure, with empty lists.
    virtual boost::shared_ptr<Profile> Clone() const
    {
        return boost::make_shared<Profile>(m_current.structure);
    }
    // Whether the two structures differ; the untyped profile cannot tell
    // and answers true.
    virtual bool IsDiffer(const pyx::anydescrptr_holder_t<void>& lv,
                          const pyx::anydescrptr_holder_t<void>& rv) const
    {
        (void)lv;
        (void)rv;
        return true;
    }

    // Replaces the current structure by a copy of `structure` when the two
    // differ; an equal structure leaves the held object untouched.
    void SetStructure(const pyx::anydescrptr_holder_t<void>& structure)
    {
        if (!structure)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "Profile: SetStructure wrong iid.";
        if (!m_current.structure)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "Profile: SetStructure wrong self iid.";
        if (structure.type_id() != m_current.structure.type_id())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "Profile: SetStructure wrong iid: " << structure.type_id() << "/"
                << m_current.structure.type_id();
        if (IsDiffer(structure, m_current.structure))
            m_current.structure.Assign(structure);
    }

    bool IsChanged() const
    {
        if (!m_saved.structure || !m_current.structure)
            return true;
        if (IsDiffer(m_saved.structure, m_current.structure))
            return true;
        return m_saved.mandatory != m_current.mandatory ||
               static_cast<const FieldsList&>(m_saved.locked) !=
                   static_cast<const FieldsList&>(m_current.locked);
    }
    // The saved state becomes a copy of the current state.
    void CommitState() { m_saved = m_current; }

    FieldPathList GetFieldsList1() const { return m_current.mandatory.ToPaths(); }
    FieldPathList GetFieldsList2() const { return m_current.locked.ToPaths(); }
    void SetFieldsList1(const FieldPathList& paths) { m_current.mandatory.SetFromPaths(paths); }
    void SetFieldsList2(const FieldPathList& paths) { m_current.locked.SetFromPaths(paths); }
    // The current mandatory list becomes the described ones among `ids`.
    template <class Ids> void FilterFieldIds(const Ids& ids)
    {
        m_current.mandatory.FilterFieldIds(ids);
    }
    void SetLockInfo(const FieldPath& path, const LockInfo& info)
    {
        m_current.locked.SetLockInfo(path, info);
    }

    // Direct access for the accessors, controllers and lock widgets.
    State& Current() { return m_current; }
    const State& Current() const { return m_current; }
    const State& Saved() const { return m_saved; }
    const pyx::anydescrptr_holder_t<void>& GetStructure() const { return m_current.structure; }

private:
    State m_current;
    State m_saved;
};

using ProfilePtr = boost::shared_ptr<Profile>;

template <class T>
class CProfile : public Profile, public boost::enable_shared_from_this<CProfile<T>>
{
public:
    CProfile(const T& settings, const FieldsDescriptionPtr& description)
        : Profile(detail::MakeDescribedCopy(&settings, pyx::SerObjId_Unqualified<T>::eIID),
                  description)
    {
    }
    explicit CProfile(const pyx::anydescrptr_holder_t<void>& structure) : Profile(structure) {}

    // A new profile with this one's whole current state, reporting no
    // change.
    boost::shared_ptr<Profile> Clone() const override
    {
        boost::shared_ptr<CProfile> clone = boost::make_shared<CProfile>(GetStructure());
        clone->UpdateFrom(this);
        clone->CommitState();
        return clone;
    }

    bool IsDiffer(const pyx::anydescrptr_holder_t<void>& lv,
                  const pyx::anydescrptr_holder_t<void>& rv) const override
    {
        code_contracts::VerifyInvariant(code_contracts::detail::BoolCheck{
            lv.get() != nullptr, {"lv.IsValid()", __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}});
        code_contracts::VerifyInvariant(code_contracts::detail::BoolCheck{
            rv.get() != nullptr, {"rv.IsValid()", __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}});
        if (lv.type_id() != rv.type_id())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "CProfile: IsDiffer wrong iid: " << lv.type_id() << "/" << rv.type_id();
        return !ProfileEquality<T>::Equal(lv, rv);
    }

    // Equal structures by T's equality and equal mandatory and locked paths.
    // A profile without a structure equals only another without one, so
    // that an empty holder is compared, never dereferenced.
    bool IsEqual(const CProfile& other) const
    {
        const bool held = GetStructure().get() != nullptr;
        const bool otherHeld = other.GetStructure().get() != nullptr;
        if (held != otherHeld)
            return false;
        if (held && IsDiffer(GetStructure(), other.GetStructure()))
            return false;
        return SamePaths(GetFieldsList1(), other.GetFieldsList1()) &&
               SamePaths(GetFieldsList2(), other.GetFieldsList2());
    }

    // The current structure as T (null when none is held).
    T* Get() { return static_cast<T*>(GetStructure().get()); }
    const T* Get() const { return static_cast<const T*>(GetStructure().get()); }
};

template <class T> boost::shared_ptr<CProfile<T>> ProfileCast(const ProfilePtr& profile)
{
    return boost::dynamic_pointer_cast<CProfile<T>>(profile);
}

template <class T>
boost::shared_ptr<CProfile<T>> CloneProfile(const boost::shared_ptr<CProfile<T>>& profile)
{
    return ProfileCast<T>(profile->Clone());
}

// Copies `fromProfile`'s current state into `toProfile` unless they are
// equal; true when it copied.
template <class T>
bool UpdateProfile(const boost::shared_ptr<CProfile<T>>& fromProfile,
                   const boost::shared_ptr<CProfile<T>>& toProfile)
{
    CONTRACT_REQUIRE_NOT_NULL(fromProfile);
    CONTRACT_REQUIRE_NOT_NULL(toProfile);
    if (toProfile->IsEqual(*fromProfile))
        return false;
    toProfile->UpdateFrom(fromProfile.get());
    return true;
}

} // namespace framework
