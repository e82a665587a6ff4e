#include <qt/viewmodels/snmp/snmp_view_model.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <utils/network_utils/network_address.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/itracer.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>
#include <QtCore/QVariant>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;

constexpr int kSnmpSettingsField = 10;
constexpr uint32_t kIpV6 = 1;

// A check that the list model took a request; the failure names the call.
void Require(bool done, const char* call, const char* function)
{
    code_contracts::VerifyInvariant(
        code_contracts::detail::BoolCheck{done, {call, function, CONTRACT_FILE, __LINE__}});
}

} // namespace

SnmpAclRow::SnmpAclRow(const vzm::snmp::AccessControlListItem& item, QObject* parent)
    : QObject(parent), m_address(framework::utils::PyxStringToQString(item.address)),
      m_addressType(static_cast<int>(item.addressType))
{
}

SnmpAclItemStatus::Type SnmpAclRow::Check(pyx::string16_t& scratch, pyx::string16_t* address)
{
    const bool fresh =
        m_checked && m_checkedText == m_address &&
        (address == nullptr || m_checkedStatus != SnmpAclItemStatus::Ok || m_hasCheckedAddress);
    if (!fresh) {
        vzm::snmp::AccessControlListItem parsed;
        const QString text = m_address.trimmed();
        scratch.assign(reinterpret_cast<const char16_t*>(text.utf16()),
                       static_cast<pyx::string16_t::size_type>(text.size()));
        m_checkedText = m_address;
        m_checkedStatus = SnmpAclItemStatus::Ok;
        if (PYX_FAILED(services::ParseNetworkAddressInfo(scratch, parsed)))
            m_checkedStatus = SnmpAclItemStatus::NotMatched;
        else if (parsed.addressType == kIpV6)
            m_checkedStatus = SnmpAclItemStatus::IpV6NotSupported;
        else
            m_checkedAddress = std::move(parsed.address);
        m_hasCheckedAddress = m_checkedStatus == SnmpAclItemStatus::Ok;
        m_checked = true;
    }
    m_status = m_checkedStatus;
    if (address != nullptr && m_checkedStatus == SnmpAclItemStatus::Ok) {
        *address = std::move(m_checkedAddress);
        m_hasCheckedAddress = false;
    }
    return m_checkedStatus;
}

SnmpViewModel::SnmpViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_locks(profile, {kSnmpSettingsField}, this)
{
    m_aclTree = CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this));
    m_aclTreeObject = m_aclTree->GetItemModel();
}

SnmpViewModel::~SnmpViewModel()
{
    // The list model hands the rows it still holds to deleteLater as it
    // goes, and each row deleted with a deferred delete pending searches the
    // queue of posted events, a time that grows with the square of the rows.
    // Rows deleted first leave the model nothing to post.
    qDeleteAll(findChildren<SnmpAclRow*>(QString(), Qt::FindDirectChildrenOnly));
}

framework::ui::ITreeModel& SnmpViewModel::Tree() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_aclTreeObject.data());
    return *m_aclTree;
}

QObject* SnmpViewModel::CreateNewData(const vzm::snmp::AccessControlListItem& item)
{
    return new SnmpAclRow(item, this);
}

bool SnmpViewModel::GetIsSnmpEnabled()
{
    return m_isSnmpEnabled;
}

bool SnmpViewModel::GetIsAclEnabled()
{
    return m_isAclEnabled;
}

QLockFieldData* SnmpViewModel::GetSnmpSettingsLock()
{
    return m_locks.Find(kSnmpSettingsField);
}

void SnmpViewModel::SetIsSnmpEnabled(bool value)
{
    SetPropertyValue(m_isSnmpEnabled, value, [&] { emit IsSnmpEnabledChanged(); });
}

void SnmpViewModel::SetIsAclEnabled(bool value)
{
    SetPropertyValue(m_isAclEnabled, value, [&] { emit IsAclEnabledChanged(); });
}

SnmpModelStatus::Type SnmpViewModel::GetModelState()
{
    return m_modelState;
}

void SnmpViewModel::SetModelState(SnmpModelStatus::Type value)
{
    SetPropertyValue(m_modelState, value, [&] { emit ModelStateChanged(); });
}

framework::ui::TreeModelBase* SnmpViewModel::GetAclTree()
{
    return m_aclTreeObject ? m_aclTree->GetTreeModel() : nullptr;
}

QObject* SnmpViewModel::GetAclTreeObject()
{
    return m_aclTreeObject.data();
}

// Load and store.

void SnmpViewModel::OnInitDataImpl()
{
    const vzm::snmp::SnmpSettings& settings =
        CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->snmpSettings;
    SetIsSnmpEnabled(settings.isEnabled);
    SetIsAclEnabled(settings.accessControlListSettings.isEnabled);
    m_locks.UpdateFromProfile(m_profile);
    framework::ui::ITreeModel& tree = Tree();
    for (const vzm::snmp::AccessControlListItem& item :
         settings.accessControlListSettings.accessControlList)
        tree.AppendData(CreateNewData(item), QModelIndex());
}

void SnmpViewModel::OnSyncDataImpl()
{
    Entries entries;
    QModelIndexList invalid;
    const SnmpModelStatus::Type outcome = ReadList(&entries, invalid);
    if (IsRestricted() && outcome != SnmpModelStatus::Ok) {
        ShowInvalid(outcome, invalid);
        static const char kRefused[] =
            "SnmpViewModel: access is restricted to a list that is empty or holds rows that are "
            "not IPv4 addresses or networks; the SNMP settings are not saved";
        TraceUi(pyx::trace_level::Warning, kRefused);
        throw pyx::CheckFailedException(__FILE__, __LINE__) << kRefused;
    }
    vzm::snmp::SnmpSettings& settings = CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->snmpSettings;
    settings.isEnabled = m_isSnmpEnabled;
    settings.accessControlListSettings.isEnabled = m_isAclEnabled;
    settings.accessControlListSettings.accessControlList = std::move(entries);
    m_locks.SyncToProfile(m_profile);
}

void SnmpViewModel::OnInitConnectionsImpl()
{
    QAbstractItemModel* tree = Tree().GetItemModel();
    ConnectChecked(this, SIGNAL(IsSnmpEnabledChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(IsAclEnabledChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(tree, SIGNAL(DataIsChanged()), this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
    ConnectChecked(tree, SIGNAL(InsertRequest()), this, SLOT(AddNewItem()));
    ConnectChecked(tree, SIGNAL(DeleteRequest()), this, SLOT(RemoveItem()));
    ConnectChecked(tree, SIGNAL(RawChangedSignal(QModelIndex)), this,
                   SLOT(OnTreeDataChanged(QModelIndex)));
    ConnectChecked(this, SIGNAL(ValidateInputData()), this, SLOT(UpdateDataValidity()));
    ConnectChecked(tree, SIGNAL(DataIsChanged()), this, SLOT(ResetModelState()));
}

// Checks.

SnmpAclItemStatus::Type SnmpViewModel::CheckRow(const QModelIndex& index,
                                                vzm::snmp::AccessControlListItem* entry)
{
    QObject* data = index.isValid() ? Tree().GetData(index) : nullptr;
    if (data == nullptr)
        return SnmpAclItemStatus::Empty;
    // Every row of the list is made by CreateNewData.
    SnmpAclRow* row = CONTRACT_INVARIANT_NOT_NULL(qobject_cast<SnmpAclRow*>(data));
    if (entry != nullptr)
        entry->addressType = 0;
    return row->Check(m_scratch, entry != nullptr ? &entry->address : nullptr);
}

SnmpModelStatus::Type SnmpViewModel::ReadList(Entries* entries, QModelIndexList& invalid)
{
    const QAbstractItemModel* rows = Tree().GetItemModel();
    const int count = rows->rowCount();
    if (count == 0)
        return SnmpModelStatus::Empty;
    SnmpModelStatus::Type outcome = SnmpModelStatus::Ok;
    if (entries != nullptr)
        entries->reserve(static_cast<uint32_t>(count));
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = rows->index(row, 0);
        vzm::snmp::AccessControlListItem entry;
        if (CheckRow(index, entries != nullptr ? &entry : nullptr) == SnmpAclItemStatus::Ok) {
            if (entries != nullptr)
                entries->push_back(std::move(entry));
        } else {
            outcome = SnmpModelStatus::ErrorInAcl;
            invalid.append(index);
        }
    }
    return outcome;
}

void SnmpViewModel::ShowInvalid(SnmpModelStatus::Type outcome, const QModelIndexList& invalid)
{
    SetModelState(outcome);
    SetIsDataValid(false);
    if (invalid.isEmpty())
        return;
    framework::ui::ITreeModel& tree = Tree();
    // Editing asks for the current row, which the view takes from this.
    if (tree.SetCurrentIndex(invalid.first()))
        tree.EditCurrentItem();
}

void SnmpViewModel::UpdateDataValidity()
{
    QModelIndexList invalid;
    const SnmpModelStatus::Type outcome = ReadList(nullptr, invalid);
    if (!IsRestricted()) {
        SetIsDataValid(true);
        return;
    }
    if (outcome != SnmpModelStatus::Ok) {
        ShowInvalid(outcome, invalid);
        return;
    }
    SetModelState(outcome);
    SetIsDataValid(true);
}

void SnmpViewModel::ResetModelState()
{
    SetModelState(SnmpModelStatus::Ok);
    SetIsDataValid(true);
}

// The list's requests.

void SnmpViewModel::OnTreeDataChanged(QModelIndex index)
{
    try {
        TraceUi(pyx::trace_level::Info, "SnmpViewModel::OnTreeDataChanged: ", "(", index.column(),
                ", ", index.row(), ")");
        CheckRow(index, nullptr);
    } catch (const std::exception&) {
        TraceCaught("SnmpViewModel::OnTreeDataChanged: ");
    }
}

void SnmpViewModel::AddNewItem()
{
    try {
        const vzm::snmp::AccessControlListItem item;
        QPointer<QObject> data = CreateNewData(item);
        const bool added = Tree().EditNewItem(data);
        if (!added && data)
            data->deleteLater();
        Require(added, "GetAclTree()->EditNewItem(CreateNewData(item))", __PRETTY_FUNCTION__);
    } catch (const std::exception&) {
        TraceCaught("SnmpViewModel::AddNewItem: ");
    }
}

void SnmpViewModel::EditItem()
{
    try {
        Require(Tree().EditCurrentItem(), "GetAclTree()->EditCurrentItem()", __PRETTY_FUNCTION__);
    } catch (const std::exception&) {
        TraceCaught("SnmpViewModel::EditItem: ");
    }
}

void SnmpViewModel::RemoveItem()
{
    try {
        Tree().RemoveSelectedRows();
    } catch (const std::exception&) {
        TraceCaught("SnmpViewModel::RemoveItem: ");
    }
}

} // namespace ui
