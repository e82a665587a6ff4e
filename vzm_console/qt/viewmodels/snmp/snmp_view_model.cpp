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
using framework::ui::detail::TraceCurrentError;
using framework::ui::detail::TraceUi;

constexpr int kSnmpSettingsField = 10;
constexpr uint32_t kIpV6 = 1;

const char kAddress[] = "address";
const char kAddressType[] = "addressType";
const char kStatus[] = "aclItemErrorStatus";

// A check that the list model took a request; the failure names the call.
void Require(bool done, const char* call, const char* function)
{
    code_contracts::VerifyInvariant(
        code_contracts::detail::BoolCheck{done, {call, function, CONTRACT_FILE, __LINE__}});
}

} // namespace

SnmpViewModel::SnmpViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_locks(profile, {kSnmpSettingsField}, this)
{
    m_aclTree = CONTRACT_INVARIANT_NOT_NULL(framework::ui::CreateTreeModel(this));
    m_aclTreeObject = m_aclTree->GetItemModel();
}

SnmpViewModel::~SnmpViewModel() = default;

framework::ui::ITreeModel& SnmpViewModel::Tree() const
{
    CONTRACT_INVARIANT_NOT_NULL(m_aclTreeObject.data());
    return *m_aclTree;
}

QObject* SnmpViewModel::CreateNewData(const vzm::snmp::AccessControlListItem& item)
{
    auto* data = new QObject(this);
    data->setProperty(kAddress, framework::utils::PyxStringToQString(item.address));
    data->setProperty(kAddressType, static_cast<int>(item.addressType));
    data->setProperty(kStatus, static_cast<int>(SnmpAclItemStatus::Ok));
    return data;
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
    const SnmpModelStatus::Type outcome = ReadList(entries, invalid);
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
    const QString text = data->property(kAddress).toString().trimmed();
    vzm::snmp::AccessControlListItem parsed;
    SnmpAclItemStatus::Type status = SnmpAclItemStatus::Ok;
    if (PYX_FAILED(
            services::ParseNetworkAddressInfo(framework::utils::QStringToPyxString(text), parsed)))
        status = SnmpAclItemStatus::NotMatched;
    else if (parsed.addressType == kIpV6)
        status = SnmpAclItemStatus::IpV6NotSupported;
    data->setProperty(kStatus, static_cast<int>(status));
    if (status == SnmpAclItemStatus::Ok && entry != nullptr) {
        entry->addressType = 0;
        entry->address = parsed.address;
    }
    return status;
}

SnmpModelStatus::Type SnmpViewModel::ReadList(Entries& entries, QModelIndexList& invalid)
{
    const QAbstractItemModel* rows = Tree().GetItemModel();
    const int count = rows->rowCount();
    if (count == 0)
        return SnmpModelStatus::Empty;
    SnmpModelStatus::Type outcome = SnmpModelStatus::Ok;
    entries.reserve(static_cast<uint32_t>(count));
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = rows->index(row, 0);
        vzm::snmp::AccessControlListItem entry;
        if (CheckRow(index, &entry) == SnmpAclItemStatus::Ok) {
            entries.push_back(std::move(entry));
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
    Entries entries;
    QModelIndexList invalid;
    const SnmpModelStatus::Type outcome = ReadList(entries, invalid);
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
        TraceCurrentError("UI\tSnmpViewModel::OnTreeDataChanged: ");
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
        TraceCurrentError("UI\tSnmpViewModel::AddNewItem: ");
    }
}

void SnmpViewModel::EditItem()
{
    try {
        Require(Tree().EditCurrentItem(), "GetAclTree()->EditCurrentItem()", __PRETTY_FUNCTION__);
    } catch (const std::exception&) {
        TraceCurrentError("UI\tSnmpViewModel::EditItem: ");
    }
}

void SnmpViewModel::RemoveItem()
{
    try {
        Tree().RemoveSelectedRows();
    } catch (const std::exception&) {
        TraceCurrentError("UI\tSnmpViewModel::RemoveItem: ");
    }
}

} // namespace ui
