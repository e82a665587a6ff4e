/*
 * Carries the lock state of one profile field between a profile and the Qt properties that scripts
 * read. Loading goes through the property setters, so a load and a script's write announce changes
 * by the same path. Going back, only the mandatory flag is stored, as the field's id being present
 * in or absent from the profile's mandatory list. The profile is passed to each call and not kept.
 */
#include <qt/common/lockfield/qlockfielddata.h>

#include <qt/common/text/utf16_text.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <framework/profile/profile.h>

#include <pyx/contracts.h>

namespace ui {
namespace {

// The precondition runs before the QObject exists, so that a refused
// construction leaves nothing under `parent`.
QObject* RequireProfile(const boost::shared_ptr<framework::Profile>& profile, QObject* parent)
{
    CONTRACT_REQUIRE_NOT_NULL(profile);
    return parent;
}

// Any kind other than 1 and 2 becomes Unknown, so a kind of 7 still yields a valid enumeration
// value.
QLockFieldData::TypeOfLock ToTypeOfLock(int32_t kind)
{
    switch (kind) {
    case 1:
        return QLockFieldData::Policy;
    case 2:
        return QLockFieldData::Rbac;
    default:
        return QLockFieldData::Unknown;
    }
}

QString FromUtf16(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

} // namespace

QLockFieldData::QLockFieldData(const boost::shared_ptr<framework::Profile>& profile,
                               const int field, QObject* parent)
    : QObject(RequireProfile(profile, parent)), m_field(field)
{
    // Signals raised by this first load reach nobody, because nothing can be connected to the
    // object yet.
    UpdateFromProfile(profile);
}

void QLockFieldData::UpdateFromProfile(const boost::shared_ptr<framework::Profile>& profile)
{
    CONTRACT_INVARIANT_NOT_NULL(profile);
    const framework::Profile::State& state = profile->Current();
    // The setters signal one after another. A directly connected slot for IsLockedChanged
    // therefore still reads the previous lock type, policy name and group.
    SetIsLocked(state.locked.Contains(m_field));
    SetIsMandatory(state.mandatory.Contains(m_field));
    // Read even when the field is not locked, so that the type and names of an earlier lock are
    // replaced after it is lifted.
    const framework::LockInfo lock = state.locked.GetLockInfo(m_field);
    SetLockType(ToTypeOfLock(lock.lockType));
    SetLockedPolicyName(FromUtf16(lock.policyName));
    SetLockedGroup(FromUtf16(lock.groupName));
}

void QLockFieldData::SyncToProfile(const boost::shared_ptr<framework::Profile>& profile) const
{
    CONTRACT_INVARIANT_NOT_NULL(profile);
    framework::FieldsList& mandatory = profile->Current().mandatory;
    if (m_isMandatory)
        mandatory.Insert(m_field);
    else
        mandatory.Erase(m_field);
}

QLockFieldData::TypeOfLock QLockFieldData::GetLockType()
{
    return m_lockType;
}

bool QLockFieldData::GetIsLocked()
{
    return m_isLocked;
}

bool QLockFieldData::GetIsMandatory()
{
    return m_isMandatory;
}

QString QLockFieldData::GetLockedPolicyName()
{
    return m_lockedPolicyName;
}

QString QLockFieldData::GetLockedGroup()
{
    return m_lockedGroup;
}

void QLockFieldData::SetIsMandatory(bool value)
{
    framework::ui::SetPropertyValue(m_isMandatory, value, [this] { emit IsMandatoryChanged(); });
}

void QLockFieldData::SetLockType(TypeOfLock value)
{
    framework::ui::SetPropertyValue(m_lockType, value, [this] { emit LockTypeChanged(); });
}

void QLockFieldData::SetIsLocked(bool value)
{
    framework::ui::SetPropertyValue(m_isLocked, value, [this] { emit IsLockedChanged(); });
}

void QLockFieldData::SetLockedPolicyName(QString value)
{
    framework::ui::SetPropertyValue(m_lockedPolicyName, std::move(value),
                                    [this] { emit LockedPolicyNameChanged(); });
}

void QLockFieldData::SetLockedGroup(QString value)
{
    framework::ui::SetPropertyValue(m_lockedGroup, std::move(value),
                                    [this] { emit LockedGroupChanged(); });
}

} // namespace ui
