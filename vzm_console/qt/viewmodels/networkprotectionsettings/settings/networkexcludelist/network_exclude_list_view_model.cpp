#include <qt/viewmodels/networkprotectionsettings/settings/networkexcludelist/network_exclude_list_view_model.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <utils/network_utils/network_address.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <utility>

namespace ui {

namespace {

using framework::mappers::NetworkFilterExcludeActionValue;
using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using framework::utils::PyxStringToQString;
using framework::utils::QStringToPyxString;
using vzm::network_protection::NetworkFilterExcludeItem;

const char kExcludeAction[] = "excludeAction";
const char kAddress[] = "address";
const char kComment[] = "comment";
// The action as the policy stored it, on the rows made from the policy:
// a stored action that the list cannot show stays unless another one is
// chosen.
const char kStoredAction[] = "storedAction";

} // namespace

NetworkExcludeListViewModel::NetworkExcludeListViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_rows(this)
{
}

NetworkExcludeListViewModel::~NetworkExcludeListViewModel() = default;

framework::ui::TreeModelBase* NetworkExcludeListViewModel::GetAddressList()
{
    return m_rows.Model();
}

QObject* NetworkExcludeListViewModel::GetAddressListObject()
{
    return m_rows.ItemModel();
}

ResultCode::Type NetworkExcludeListViewModel::GetModelState()
{
    return m_modelState;
}

int NetworkExcludeListViewModel::GetCount()
{
    return static_cast<int>(PolicyExclusions().size());
}

void NetworkExcludeListViewModel::SetModelState(ResultCode::Type value)
{
    SetPropertyValue(m_modelState, value, [this] { emit ModelStateChanged(); });
}

void NetworkExcludeListViewModel::OnSelectionChanged() {}

// Life cycle.

NetworkExcludeListViewModel::Exclusions& NetworkExcludeListViewModel::PolicyExclusions() const
{
    return CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())
        ->netFilterSettings.excludeSettings.excludesList;
}

void NetworkExcludeListViewModel::OnInitDataImpl()
{
    FillList();
}

void NetworkExcludeListViewModel::OnUpdateDataImpl()
{
    FillList();
}

void NetworkExcludeListViewModel::OnInitConnectionsImpl()
{
    m_rows.Connect(*this);
}

void NetworkExcludeListViewModel::OnSyncDataImpl()
{
    if (m_collectedAt == m_rows.Changes()) {
        PolicyExclusions() = std::move(m_collected);
        m_collectedAt.reset();
        return;
    }
    Exclusions items;
    const QModelIndexList invalid = Collect(items);
    m_rows.ShowOutcome(*this, invalid);
    if (!invalid.isEmpty()) {
        TraceUi(300, "NetworkExcludeListViewModel: the exclusions are not written: row ",
                invalid.first().row(), " holds no valid address mask");
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "NetworkExcludeListViewModel: the exclusions are not written";
    }
    PolicyExclusions() = std::move(items);
}

void NetworkExcludeListViewModel::FillList()
{
    const Exclusions& exclusions = PolicyExclusions();
    QList<QObject*> rows;
    rows.reserve(static_cast<int>(exclusions.size()));
    for (const NetworkFilterExcludeItem& exclusion : exclusions) {
        QObject* data = CreateAddressListData();
        UpdateAddressListData(
            data, PyxStringToQString(services::NetworkAddressTypeToStr(exclusion.addressMask)),
            PyxStringToQString(exclusion.comment),
            framework::mappers::ToUiNetworkFilterExcludeAction(
                NetworkFilterExcludeActionValue::FromValue(exclusion.action)),
            ResultCode::Ok);
        data->setProperty(kStoredAction, static_cast<uint>(exclusion.action));
        rows.append(data);
    }
    m_rows.Fill(rows);
}

// Rows.

QObject* NetworkExcludeListViewModel::CreateAddressListData()
{
    auto* data = new QObject(this);
    UpdateAddressListData(data, QString(), QString(), NetworkFilterExcludeAction::UseDefaultAction,
                          ResultCode::Ok);
    return data;
}

void NetworkExcludeListViewModel::UpdateAddressListData(QObject* data, const QString& address,
                                                        const QString& comment,
                                                        NetworkFilterExcludeAction::Type action,
                                                        ResultCode::Type status) const
{
    CONTRACT_INVARIANT_NOT_NULL(data);
    data->setProperty(kExcludeAction, static_cast<int>(action));
    data->setProperty(kAddress, address);
    data->setProperty(kComment, comment);
    data->setProperty(detail::kRowStatus, static_cast<int>(status));
}

ResultCode::Type NetworkExcludeListViewModel::CheckRow(QObject* data,
                                                       NetworkFilterExcludeItem* item) const
{
    if (data == nullptr)
        return ResultCode::NotFound;
    vzm::network_protection::NetworkAddressInfo mask;
    const ResultCode::Type status =
        framework::mappers::ToUiResultCode(services::StrToNetworkAddressInfo(
            QStringToPyxString(data->property(kAddress).toString()), mask));
    detail::SetRowStatus(*data, status);
    if (status != ResultCode::Ok || item == nullptr)
        return status;
    const auto action =
        static_cast<NetworkFilterExcludeAction::Type>(data->property(kExcludeAction).toInt());
    const QVariant stored = data->property(kStoredAction);
    item->addressMask = std::move(mask);
    item->action =
        (stored.isValid() ? framework::mappers::FromUiNetworkFilterExcludeAction(
                                action, NetworkFilterExcludeActionValue::FromValue(stored.toUInt()))
                          : framework::mappers::FromUiNetworkFilterExcludeAction(action))
            .value();
    item->comment = QStringToPyxString(data->property(kComment).toString());
    return status;
}

QModelIndexList NetworkExcludeListViewModel::Collect(Exclusions& items) const
{
    Exclusions collected;
    collected.reserve(static_cast<uint32_t>(m_rows.RowCount()));
    const QModelIndexList invalid = m_rows.CheckAll([&](int, QObject* data) {
        NetworkFilterExcludeItem item;
        if (CheckRow(data, &item) != ResultCode::Ok)
            return false;
        collected.push_back(std::move(item));
        return true;
    });
    if (invalid.isEmpty())
        items = std::move(collected);
    return invalid;
}

// Validation and commands.

void NetworkExcludeListViewModel::UpdateDataValidity()
{
    Exclusions items;
    const QModelIndexList invalid = Collect(items);
    m_rows.ShowOutcome(*this, invalid);
    m_collectedAt.reset();
    if (!invalid.isEmpty())
        return;
    m_collected = std::move(items);
    m_collectedAt = m_rows.Changes();
}

void NetworkExcludeListViewModel::UpdateModelState()
{
    SetModelState(ResultCode::Ok);
    SetIsDataValid(true);
}

void NetworkExcludeListViewModel::OnTreeDataChanged(QModelIndex index)
{
    try {
        TraceUi(700, "NetworkExcludeListViewModel::OnTreeDataChanged: ", "(", index.column(), ", ",
                index.row(), ")");
        CheckRow(m_rows.RowAt(index), nullptr);
        m_rows.Refresh();
    } catch (const std::exception&) {
        TraceCaught("NetworkExcludeListViewModel::OnTreeDataChanged: ");
    }
}

void NetworkExcludeListViewModel::AddItem()
{
    try {
        m_rows.Add(CreateAddressListData(), "m_AddressList->EditNewItem(CreateAddressListData())");
    } catch (const std::exception&) {
        TraceCaught("AddItem");
    }
}

void NetworkExcludeListViewModel::EditItem()
{
    try {
        m_rows.EditCurrent("m_AddressList->EditCurrentItem()");
    } catch (const std::exception&) {
        TraceCaught("EditItem: ");
    }
}

void NetworkExcludeListViewModel::RemoveItem()
{
    try {
        m_rows.RemoveSelected();
    } catch (const std::exception&) {
        TraceCaught("RemoveItem: ");
    }
}

} // namespace ui
