// The SNMP page of a group policy: whether the protected machines answer
// SNMP requests, and whether only the addresses of an access list may ask.
// The list is a tree model with one row object per entry (SnmpAclRow);
// every row is checked as an IPv4 address or network, and IPv6 is
// recognised and refused. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QModelIndex>
#include <QtCore/QModelIndexList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

// A row of the access list as the list's columns and scripts see it:
// "address" as typed, "addressType" as loaded, "aclItemErrorStatus" the
// last check (SnmpAclItemStatus). It keeps that check's outcome with the
// text checked, so that a save right after a validation does not parse a
// row again; any other text is checked anew.
class SnmpAclRow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ GetAddress WRITE SetAddress)
    Q_PROPERTY(int addressType READ GetAddressType WRITE SetAddressType)
    Q_PROPERTY(int aclItemErrorStatus READ GetStatus WRITE SetStatus)

public:
    SnmpAclRow(const vzm::snmp::AccessControlListItem& item, QObject* parent);

    QString GetAddress() const { return m_address; }
    void SetAddress(const QString& value) { m_address = value; }
    int GetAddressType() const { return m_addressType; }
    void SetAddressType(int value) { m_addressType = value; }
    int GetStatus() const { return m_status; }
    void SetStatus(int value) { m_status = value; }

    // The check of the address shown, made now or kept from the last one
    // of the same text; the status shown follows it. For an Ok row
    // `address` (may be null) receives the entry's address as written,
    // moved out of the check kept (the next call asking for it parses
    // again). `scratch` is a buffer the caller keeps across rows, so that
    // checking a list does not allocate a text for each.
    SnmpAclItemStatus::Type Check(pyx::string16_t& scratch, pyx::string16_t* address);

private:
    QString m_address;
    int m_addressType = 0;
    int m_status = SnmpAclItemStatus::Ok;
    // The last check: its text, outcome and, until taken, address.
    bool m_checked = false;
    QString m_checkedText;
    SnmpAclItemStatus::Type m_checkedStatus = SnmpAclItemStatus::Ok;
    pyx::string16_t m_checkedAddress;
    bool m_hasCheckedAddress = false;
};

class SnmpViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(
        bool IsSnmpEnabled READ GetIsSnmpEnabled WRITE SetIsSnmpEnabled NOTIFY IsSnmpEnabledChanged)
    Q_PROPERTY(
        bool IsAclEnabled READ GetIsAclEnabled WRITE SetIsAclEnabled NOTIFY IsAclEnabledChanged)
    Q_PROPERTY(QObject* AclTree READ GetAclTreeObject CONSTANT)
    Q_PROPERTY(QObject* SnmpSettingsLock READ GetSnmpSettingsLock CONSTANT)
    Q_PROPERTY(SnmpModelStatus::Type ModelState READ GetModelState WRITE SetModelState NOTIFY
                   ModelStateChanged)

public:
    using Profile = framework::CProfile<vzm::VzmPolicy>;
    using Entries = pyx::types::vector_t<vzm::snmp::AccessControlListItem>;

    // `profile` must not be empty (precondition "profile").
    SnmpViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
                  const boost::shared_ptr<Profile>& profile, QObject* parent);
    ~SnmpViewModel() override;

    // A new row object (SnmpAclRow) for `item`, status Ok, a Qt child of
    // the page.
    QObject* CreateNewData(const vzm::snmp::AccessControlListItem& item);

signals:
    void IsSnmpEnabledChanged();
    void IsAclEnabledChanged();
    void ModelStateChanged();

public slots:
    bool GetIsSnmpEnabled();
    bool GetIsAclEnabled();
    QLockFieldData* GetSnmpSettingsLock();
    void SetIsSnmpEnabled(bool value);
    void SetIsAclEnabled(bool value);
    SnmpModelStatus::Type GetModelState();
    void SetModelState(SnmpModelStatus::Type value);
    // Null once the list model is gone.
    framework::ui::TreeModelBase* GetAclTree();
    // A blank row, current and in edit (the list's Insert).
    void AddNewItem();
    void EditItem();
    // The selected rows (the list's Delete).
    void RemoveItem();
    // Checks the changed row at once.
    void OnTreeDataChanged(QModelIndex index);
    void UpdateDataValidity();
    void ResetModelState();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    // Writes the switches and the rows shown that are IPv4 addresses or
    // networks, trimmed. While SNMP and the restriction are both on, a list
    // that is empty or holds a bad row refuses the write as a failed
    // validation does (pyx::CheckFailedException; nothing is written).
    void OnSyncDataImpl() override;

private:
    QObject* GetAclTreeObject();
    framework::ui::ITreeModel& Tree() const;
    // Checks the row behind `index` and stores its status; on Ok `entry`
    // (may be null) receives it.
    SnmpAclItemStatus::Type CheckRow(const QModelIndex& index,
                                     vzm::snmp::AccessControlListItem* entry);
    // Every row in order: the entries of the good rows into `entries` (may
    // be null), the indexes of the others into `invalid`.
    SnmpModelStatus::Type ReadList(Entries* entries, QModelIndexList& invalid);
    // What a failed validation shows: the outcome, the page invalid, the
    // first bad row current and in edit.
    void ShowInvalid(SnmpModelStatus::Type outcome, const QModelIndexList& invalid);
    bool IsRestricted() const { return m_isSnmpEnabled && m_isAclEnabled; }

    boost::shared_ptr<Profile> m_profile;
    framework::ui::FieldLocks m_locks;
    bool m_isSnmpEnabled = false;
    bool m_isAclEnabled = false;
    SnmpModelStatus::Type m_modelState = SnmpModelStatus::Ok;
    framework::ui::ITreeModel* m_aclTree = nullptr;
    // Cleared when the list model dies (a Qt child of the page).
    QPointer<QObject> m_aclTreeObject;
    pyx::string16_t m_scratch;
};

// Registered under "SnmpSettings".
using SnmpViewModelFactory = factory_kit::ProfileViewModelFactory<SnmpViewModel, vzm::VzmPolicy>;

} // namespace ui
