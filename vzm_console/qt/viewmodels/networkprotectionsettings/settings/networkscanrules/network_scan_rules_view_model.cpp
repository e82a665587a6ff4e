/*
 * Turns a policy's excluded detection rules into editable QObject rows and back: FillList builds
 * the rows from the stored rules, edits change the rows alone, and OnSyncDataImpl writes them into
 * the policy. Outcomes of row checks are kept in m_checked, one entry per row in list order;
 * CheckEdited must bring it up to date before InvalidRows or WriteRules reads it. A validation
 * without bad rows stores the list's change count in m_validatedAt, which lets the next write back
 * skip the check if the count is unchanged. A bad row ends the write back with an exception before
 * the policy is touched.
 */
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

#include <unordered_map>
#include <utility>

namespace ui {

namespace {

using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;
using framework::utils::PyxStringToQString;
using framework::utils::QStringToPyxString;
using vzm::network_protection::activity_scanner::RuleExcludeItem;

// Names of dynamic properties on plain QObject rows. Qt does not report a misspelt one:
// setProperty would create another property and property() would return an empty value, so writers
// and readers must share the exact text.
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

// The same list as GetNetworkScanRulesList, but as its Qt item model: this is what the
// NetworkScanRulesList property returns.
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
    // A reference into the live policy, fetched anew at each call. The method is const because the
    // profile pointer does not change, yet callers may alter the list through it, as WriteRules
    // does.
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
    // An empty m_validatedAt compares unequal to any count, so a list without a successful
    // validation is checked here.
    if (m_validatedAt != m_rows.Changes()) {
        CheckEdited();
        const QModelIndexList invalid = InvalidRows();
        // The outcome is shown before the throw, which leaves the policy's rules as they were
        // because WriteRules has not run yet.
        m_rows.ShowOutcome(*this, invalid);
        if (!invalid.isEmpty()) {
            TraceUi(300, "NetworkScanRulesViewModel: the excluded rules are not written: row ",
                    invalid.first().row(), " holds no valid rule id");
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "NetworkScanRulesViewModel: the excluded rules are not written";
        }
    }
    WriteRules();
    // A validation serves one write back; the next one goes through CheckEdited again, which
    // rereads just the rows edited meanwhile.
    m_validatedAt.reset();
}

void NetworkScanRulesViewModel::FillList()
{
    const Rules& rules = PolicyRules();
    QList<QObject*> rows;
    rows.reserve(static_cast<int>(rules.size()));
    // The rows replaced go with the outcomes of their checks. A row made
    // from a stored rule reads back as that rule (its id as formatted, its
    // description as converted), so that its check is known without it.
    m_checked.clear();
    m_checked.reserve(rules.size());
    for (const RuleExcludeItem& rule : rules) {
        QObject* data = CreateNetworkScanRulesListData();
        UpdateNetworkScanRulesListData(data,
                                       PyxStringToQString(services::SuricataRuleIdToString(
                                           rule.generatorId, rule.ruleId, rule.revision)),
                                       PyxStringToQString(rule.description), ResultCode::Ok);
        // Row and entry are appended together, since the position is what links m_checked to the
        // list later.
        rows.append(data);
        m_checked.push_back({data, ResultCode::Ok, rule});
    }
    m_rows.Fill(rows);
    // Follows Fill so that the new rows count as checked, not as edits waiting for a check.
    m_rows.TakeAsChecked();
}

// Rows.

QObject* NetworkScanRulesViewModel::CreateNetworkScanRulesListData()
{
    auto* data = new QObject(this);
    // Ok is a starting value here, not the result of a check: a new row with an empty id is judged
    // on its first edit or validation.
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

// A missing row gives NotFound. Otherwise the id text is parsed and the status stored on the row,
// good or bad; `rule` is filled on Ok alone and may be null when the status is all the caller
// wants.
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

NetworkScanRulesViewModel::CheckedRule NetworkScanRulesViewModel::Check(QObject* data) const
{
    // For a bad row the rule stays default-constructed, which is why WriteRules must not run while
    // InvalidRows finds any.
    CheckedRule checked{data, ResultCode::Ok, RuleExcludeItem()};
    checked.status = CheckRow(data, &checked.rule);
    return checked;
}

void NetworkScanRulesViewModel::CheckEdited()
{
    const detail::CheckedRows::Edits& edits = m_rows.EditsSinceChecked();
    const int count = m_rows.RowCount();
    // With rows in their old places, the position alone ties an outcome to its row: with three
    // rows and row 1 edited, just m_checked[1] is replaced. The size test keeps the subscripts
    // below within m_checked.
    if (!edits.all && !edits.rowsMoved && m_checked.size() == static_cast<size_t>(count)) {
        for (const auto& edit : edits.rows)
            if (edit.first < count)
                m_checked[static_cast<size_t>(edit.first)] = Check(m_rows.Row(edit.first));
        m_rows.TakeAsChecked();
        return;
    }
    // Rows came, went or moved: a row not edited finds its outcome by its
    // object.
    std::unordered_map<const QObject*, size_t> kept;
    if (!edits.all) {
        kept.reserve(m_checked.size());
        for (size_t at = 0; at < m_checked.size(); ++at)
            kept.emplace(m_checked[at].row, at);
        for (const auto& edit : edits.rows)
            kept.erase(edit.second);
    }
    std::vector<CheckedRule> checked;
    checked.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        QObject* data = m_rows.Row(row);
        const auto found = data != nullptr ? kept.find(data) : kept.end();
        // Null rows and edited rows find nothing here and are checked anew; with edits.all the map
        // is empty, so each row is.
        if (found == kept.end()) {
            checked.push_back(Check(data));
            continue;
        }
        // The outcome is moved out of the old vector, so its key is erased as well: a second
        // lookup must not reach the emptied entry.
        checked.push_back(std::move(m_checked[found->second]));
        kept.erase(found);
    }
    m_checked = std::move(checked);
    m_rows.TakeAsChecked();
}

QModelIndexList NetworkScanRulesViewModel::InvalidRows() const
{
    // Positions in m_checked are used as row numbers, which holds only after CheckEdited.
    QModelIndexList invalid;
    const QAbstractItemModel* model = m_rows.ItemModel();
    for (size_t row = 0; row < m_checked.size(); ++row)
        if (m_checked[row].status != ResultCode::Ok)
            invalid.append(model->index(static_cast<int>(row), 0));
    return invalid;
}

void NetworkScanRulesViewModel::WriteRules() const
{
    Rules& rules = PolicyRules();
    // The resize also drops the tail: with three stored rules and two rows left, the third rule
    // goes; with no rows the list becomes empty.
    rules.resize(static_cast<Rules::size_type>(m_checked.size()));
    for (Rules::size_type at = 0; at < rules.size(); ++at)
        rules[at] = m_checked[at].rule;
}

// Validation and commands.

void NetworkScanRulesViewModel::UpdateDataValidity()
{
    CheckEdited();
    const QModelIndexList invalid = InvalidRows();
    m_rows.ShowOutcome(*this, invalid);
    // Reset first, so that a failed validation cannot leave an earlier success behind. The count
    // is read after ShowOutcome, so it is the one that stands when the validation ends.
    m_validatedAt.reset();
    if (invalid.isEmpty())
        m_validatedAt = m_rows.Changes();
}

void NetworkScanRulesViewModel::UpdateModelState()
{
    // Clears the outcome without looking at any row; bad rows are reported again by the next
    // validation or write back.
    SetModelState(ResultCode::Ok);
    SetIsDataValid(true);
}

void NetworkScanRulesViewModel::OnTreeDataChanged(QModelIndex index)
{
    try {
        TraceUi(700, "NetworkScanRulesViewModel::OnTreeDataChanged: ", "(", index.column(), ", ",
                index.row(), ")");
        // Updates the status shown on the row but not m_checked; CheckEdited rereads an edited row
        // to obtain its rule.
        CheckRow(m_rows.RowAt(index), nullptr);
        m_rows.Refresh();
    } catch (const std::exception&) {
        TraceCaught("NetworkScanRulesViewModel::OnTreeDataChanged: ");
    }
}

void NetworkScanRulesViewModel::AddItem()
{
    try {
        // The text is the expression under which a failure is traced, so it keeps the list's
        // traced name and not that of m_rows.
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
