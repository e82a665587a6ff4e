// The detection rules that a group policy's activity scanner leaves out,
// as an editable list: one row per rule, its id as the text
// "generator:rule:revision" and a free description. Every row is checked
// against the id's form; a list with a malformed id cannot be written.
// A child of the activity scanner's view model, over the same policy, never
// a page of its own. GUI thread only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/viewmodels/networkprotectionsettings/settings/checked_rows.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

#include <optional>
#include <vector>

namespace ui {

class NetworkScanRulesViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* NetworkScanRulesList READ GetNetworkScanRulesListObject CONSTANT)
    Q_PROPERTY(
        ResultCode::Type ModelState READ GetModelState WRITE SetModelState NOTIFY ModelStateChanged)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;
    using Rules = pyx::types::vector_t<vzm::network_protection::activity_scanner::RuleExcludeItem>;

    // `profile` must not be empty (precondition "profile").
    NetworkScanRulesViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~NetworkScanRulesViewModel() override;

signals:
    void ModelStateChanged();

public slots:
    framework::ui::TreeModelBase* GetNetworkScanRulesList();
    ResultCode::Type GetModelState();
    void SetModelState(ResultCode::Type value);
    void OnSelectionChanged();
    void AddItem();
    void EditItem();
    void RemoveItem();
    void UpdateModelState();
    void UpdateDataValidity();
    void OnTreeDataChanged(QModelIndex index);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    // Writes the rules of the rows shown. A malformed row refuses the
    // write as a failed validation does (the page stays modified and
    // invalid, the first bad row current) and throws, so that the page is
    // not taken as synchronised.
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    QObject* GetNetworkScanRulesListObject();
    Rules& PolicyRules() const;
    void FillList();
    QObject* CreateNetworkScanRulesListData();
    void UpdateNetworkScanRulesListData(QObject* data, const QString& ruleId,
                                        const QString& description, ResultCode::Type status) const;
    // The check of one row: its status set, and on Ok the rule it names.
    ResultCode::Type
    CheckRow(QObject* data, vzm::network_protection::activity_scanner::RuleExcludeItem* rule) const;
    // Brings m_checked up to the rows shown: the rows edited since it last
    // was are checked, the others keep their outcomes.
    void CheckEdited();
    // The indexes of the rows m_checked holds as malformed, first to last.
    QModelIndexList InvalidRows() const;
    // The policy's rules become m_checked's, assigned in place so that a
    // rule already there keeps the block of its text. Called with every
    // row valid. Should an assignment run out of memory, the page is not
    // synchronised, so that the half-written list is not applied.
    void WriteRules() const;

    const boost::shared_ptr<PolicyProfile> m_profile;
    // The list model; its commands trace it as m_NetworkScanRulesList.
    detail::CheckedRows m_rows;
    ResultCode::Type m_modelState = ResultCode::Ok;
    // The list's change count at the last successful validation: while
    // it is the same the write back takes the rows' rules as checked then,
    // otherwise it checks the rows edited since.
    std::optional<quint64> m_validatedAt;
    // Each row, in the list's order, with the outcome of its last check and
    // on Ok its rule: a row not edited since is not read again.
    struct CheckedRule
    {
        const QObject* row;
        ResultCode::Type status;
        vzm::network_protection::activity_scanner::RuleExcludeItem rule;
    };
    CheckedRule Check(QObject* data) const;
    std::vector<CheckedRule> m_checked;
};

} // namespace ui
