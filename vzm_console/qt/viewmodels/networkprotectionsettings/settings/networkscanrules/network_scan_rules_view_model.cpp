#include <qt/viewmodels/networkprotectionsettings/settings/networkscanrules/network_scan_rules_view_model.h>

#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <utils/network_utils/suricata_rule_id.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <utility>

namespace ui {

namespace {

using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using framework::utils::PyxStringToQString;
using framework::utils::QStringToPyxString;
using vzm::network_protection::activity_scanner::RuleExcludeItem;

const char kRuleId[] = "ruleId";
const char kDescription[] = "description";

} // namespace

NetworkScanRulesViewModel::NetworkScanRulesViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_rows(this)
{
}

NetworkScanRulesViewModel::~NetworkScanRulesViewModel() = default;

framework::ui::TreeModelBase* NetworkScanRulesViewModel::GetNetworkScanRulesList()
{
    return m_rows.Model();
}

QObject* NetworkScanRulesViewModel::GetNetworkScanRulesListObject()
{
    return m_rows.ItemModel();
}

ResultCode::Type NetworkScanRulesViewModel::GetModelState()
{
    return m_modelState;
}

void NetworkScanRulesViewModel::SetModelState(ResultCode::Type value)
{
    SetPropertyValue(m_modelState, value, [this] { emit ModelStateChanged(); });
}

void NetworkScanRulesViewModel::OnSelectionChanged() {}

// Life cycle.

NetworkScanRulesViewModel::Rules& NetworkScanRulesViewModel::PolicyRules() const
{
    return CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->netActivityScannerSettings.rulesToExclude;
}

void NetworkScanRulesViewModel::OnInitDataImpl()
{
    FillList();
}

void NetworkScanRulesViewModel::OnUpdateDataImpl()
{
    FillList();
}

void NetworkScanRulesViewModel::OnInitConnectionsImpl()
{
    m_rows.Connect(*this);
}

void NetworkScanRulesViewModel::OnSyncDataImpl()
{
    if (m_collectedAt == m_rows.Changes()) {
        PolicyRules() = std::move(m_collected);
        m_collectedAt.reset();
        return;
    }
    Rules rules;
    const QModelIndexList invalid = Collect(rules);
    m_rows.ShowOutcome(*this, invalid);
    if (!invalid.isEmpty()) {
        TraceUi(300, "NetworkScanRulesViewModel: the excluded rules are not written: row ",
                invalid.first().row(), " holds no valid rule id");
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "NetworkScanRulesViewModel: the excluded rules are not written";
    }
    PolicyRules() = std::move(rules);
}

void NetworkScanRulesViewModel::FillList()
{
    const Rules& rules = PolicyRules();
    QList<QObject*> rows;
    rows.reserve(static_cast<int>(rules.size()));
    for (const RuleExcludeItem& rule : rules) {
        QObject* data = CreateNetworkScanRulesListData();
        UpdateNetworkScanRulesListData(data,
                                       PyxStringToQString(services::SuricataRuleIdToString(
                                           rule.generatorId, rule.ruleId, rule.revision)),
                                       PyxStringToQString(rule.description), ResultCode::Ok);
        rows.append(data);
    }
    m_rows.Fill(rows);
}

// Rows.

QObject* NetworkScanRulesViewModel::CreateNetworkScanRulesListData()
{
    auto* data = new QObject(this);
    UpdateNetworkScanRulesListData(data, QString(), QString(), ResultCode::Ok);
    return data;
}

void NetworkScanRulesViewModel::UpdateNetworkScanRulesListData(QObject* data, const QString& ruleId,
                                                               const QString& description,
                                                               ResultCode::Type status) const
{
    CONTRACT_INVARIANT_NOT_NULL(data);
    data->setProperty(kRuleId, ruleId);
    data->setProperty(kDescription, description);
    data->setProperty(detail::kRowStatus, static_cast<int>(status));
}

ResultCode::Type NetworkScanRulesViewModel::CheckRow(QObject* data, RuleExcludeItem* rule) const
{
    if (data == nullptr)
        return ResultCode::NotFound;
    RuleExcludeItem parsed;
    // The text is checked as typed: blanks around it make it malformed.
    const ResultCode::Type status =
        framework::mappers::ToUiResultCode(services::ParseSuricataRuleId(
            QStringToPyxString(data->property(kRuleId).toString()), parsed));
    detail::SetRowStatus(*data, status);
    if (status == ResultCode::Ok && rule != nullptr) {
        parsed.description = QStringToPyxString(data->property(kDescription).toString());
        *rule = std::move(parsed);
    }
    return status;
}

QModelIndexList NetworkScanRulesViewModel::Collect(Rules& rules) const
{
    Rules collected;
    collected.reserve(static_cast<uint32_t>(m_rows.RowCount()));
    const QModelIndexList invalid = m_rows.CheckAll([&](int, QObject* data) {
        RuleExcludeItem rule;
        if (CheckRow(data, &rule) != ResultCode::Ok)
            return false;
        collected.push_back(std::move(rule));
        return true;
    });
    if (invalid.isEmpty())
        rules = std::move(collected);
    return invalid;
}

// Validation and commands.

void NetworkScanRulesViewModel::UpdateDataValidity()
{
    Rules rules;
    const QModelIndexList invalid = Collect(rules);
    m_rows.ShowOutcome(*this, invalid);
    m_collectedAt.reset();
    if (!invalid.isEmpty())
        return;
    m_collected = std::move(rules);
    m_collectedAt = m_rows.Changes();
}

void NetworkScanRulesViewModel::UpdateModelState()
{
    SetModelState(ResultCode::Ok);
    SetIsDataValid(true);
}

void NetworkScanRulesViewModel::OnTreeDataChanged(QModelIndex index)
{
    try {
        TraceUi(700, "NetworkScanRulesViewModel::OnTreeDataChanged: ", "(", index.column(), ", ",
                index.row(), ")");
        CheckRow(m_rows.RowAt(index), nullptr);
        m_rows.Refresh();
    } catch (const std::exception&) {
        TraceCaught("NetworkScanRulesViewModel::OnTreeDataChanged: ");
    }
}

void NetworkScanRulesViewModel::AddItem()
{
    try {
        m_rows.Add(CreateNetworkScanRulesListData(),
                   "m_NetworkScanRulesList->EditNewItem(CreateNetworkScanRulesListData())");
    } catch (const std::exception&) {
        TraceCaught("AddItem");
    }
}

void NetworkScanRulesViewModel::EditItem()
{
    try {
        m_rows.EditCurrent("m_NetworkScanRulesList->EditCurrentItem()");
    } catch (const std::exception&) {
        TraceCaught("EditItem: ");
    }
}

void NetworkScanRulesViewModel::RemoveItem()
{
    try {
        m_rows.RemoveSelected();
    } catch (const std::exception&) {
        TraceCaught("RemoveItem: ");
    }
}

} // namespace ui
