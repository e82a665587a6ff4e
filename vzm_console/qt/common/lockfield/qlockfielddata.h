// The lock state of one lockable settings field, for page scripts: whether
// another policy or the user's role locks it (and who), and whether this
// policy enforces it. A page owns one per lockable field group, as its Qt
// child, loads it with UpdateFromProfile and writes the mandatory flag back
// with SyncToProfile. GUI thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace framework {
class Profile;
}

namespace ui {

class QLockFieldData : public QObject
{
    Q_OBJECT
    Q_ENUMS(TypeOfLock)
    Q_PROPERTY(TypeOfLock LockType READ GetLockType WRITE SetLockType NOTIFY LockTypeChanged)
    Q_PROPERTY(bool IsLocked READ GetIsLocked WRITE SetIsLocked NOTIFY IsLockedChanged)
    Q_PROPERTY(bool IsMandatory READ GetIsMandatory WRITE SetIsMandatory NOTIFY IsMandatoryChanged)
    Q_PROPERTY(QString LockedPolicyName READ GetLockedPolicyName WRITE SetLockedPolicyName NOTIFY
                   LockedPolicyNameChanged)
    Q_PROPERTY(
        QString LockedGroup READ GetLockedGroup WRITE SetLockedGroup NOTIFY LockedGroupChanged)

public:
    enum TypeOfLock : int
    {
        Unknown = 0,
        Policy = 1,
        Rbac = 2
    };

    // `profile` must not be empty (precondition; no object is made then).
    // Starts unlocked, not mandatory, Unknown, with empty names, then loads
    // `field` from the profile.
    QLockFieldData(const boost::shared_ptr<framework::Profile>& profile, const int field,
                   QObject* parent);

    // Reloads the five values of the field from the profile's current state;
    // each value that changed announces itself, in declaration order. An
    // empty profile is an invariant failure and reads nothing.
    void UpdateFromProfile(const boost::shared_ptr<framework::Profile>& profile);
    // Writes only the mandatory flag into the profile's current state; the
    // lock itself is made elsewhere and never written back. An empty
    // profile is an invariant failure and writes nothing.
    void SyncToProfile(const boost::shared_ptr<framework::Profile>& profile) const;

signals:
    void IsMandatoryChanged();
    void LockTypeChanged();
    void IsLockedChanged();
    void LockedPolicyNameChanged();
    void LockedGroupChanged();

public slots:
    TypeOfLock GetLockType();
    bool GetIsLocked();
    bool GetIsMandatory();
    QString GetLockedPolicyName();
    QString GetLockedGroup();
    void SetIsMandatory(bool value);
    void SetLockType(TypeOfLock value);
    void SetIsLocked(bool value);
    void SetLockedPolicyName(QString value);
    void SetLockedGroup(QString value);

private:
    const int m_field;
    TypeOfLock m_lockType = Unknown;
    bool m_isLocked = false;
    bool m_isMandatory = false;
    QString m_lockedPolicyName;
    QString m_lockedGroup;
};

} // namespace ui
