// The excluded detection rules: the rule-id texts accepted and refused,
// validation that opens only the first bad row, a correction checked at
// once, and a write back that takes the rows shown and refuses bad ones.
#include "qt/viewmodels/networkprotectionsettings/tests/network_pages_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace networktest;
using vzm::network_protection::activity_scanner::RuleExcludeItem;
using NetworkScanRulesTest = NetworkPagesTest;

class RulesPage
{
public:
    RulesPage(NetworkScanRulesTest& test, const std::vector<RuleExcludeItem>& rules)
        : profile(test.ReadPolicy("default_policy"))
    {
        for (const RuleExcludeItem& rule : rules)
            Rules().push_back(rule);
        page = &test.MakePage(profile);
        list = ::networktest::Rules(*page);
        tree = &TreeOf(list, "NetworkScanRulesList");
        test.FollowCurrentRow(*tree);
    }
    pyx::types::vector_t<RuleExcludeItem>& Rules()
    {
        return profile->Get()->netActivityScannerSettings.rulesToExclude;
    }
    void Validate() { QMetaObject::invokeMethod(list, "UpdateDataValidity"); }
    int State() const { return list->property("ModelState").toInt(); }
    int Status(int row) const { return RowOf(*tree, row)->property("status").toInt(); }

    boost::shared_ptr<PolicyProfile> profile;
    Page* page = nullptr;
    QObject* list = nullptr;
    framework::ui::ITreeModel* tree = nullptr;
};

std::string Describe(const RuleExcludeItem& rule)
{
    return std::to_string(rule.generatorId) + "/" + std::to_string(rule.ruleId) + "/" +
           std::to_string(rule.revision) + " " +
           QString::fromStdU16String(
               std::u16string(rule.description.data(), rule.description.size()))
               .toStdString();
}

TEST_F(NetworkScanRulesTest, EachRuleTextIsAcceptedOrRefused)
{
    struct Case
    {
        const char* text;
        const char* rule; // Describe() of the stored rule, empty when refused
    };
    const Case cases[] = {
        {"1:2:3", "1/2/3 note"},
        {"0001:2:3", "1/2/3 note"},
        {"+1:2:3", "1/2/3 note"},
        {"4294967295:0:0", "4294967295/0/0 note"},
        {"1:2", ""},
        {"1:2:3:4", ""},
        {"1::3", ""},
        {"a:2:3", ""},
        {" 1:2:3", ""},
        {"1:2:3 ", ""},
        {"4294967296:2:3", ""},
        {"-1:2:3", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        RulesPage page(*this, {{9, 9, 9, u"note"}});
        EditRow(*page.tree, 0, "ruleId", QString::fromUtf8(c.text));
        const bool ok = *c.rule != '\0';
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.Status(0));
        page.Validate();
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.Status(0));
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.State());
        EXPECT_EQ(ok, page.page->GetIsDataValid());
        page.page->OnSyncData();
        ASSERT_EQ(1u, page.Rules().size());
        EXPECT_EQ(ok ? c.rule : "9/9/9 note", Describe(page.Rules()[0]));
        if (ok) {
            // The next load shows the rule in its plain form.
            page.page->OnUpdateData();
            const RuleExcludeItem& rule = page.Rules()[0];
            EXPECT_EQ(QString("%1:%2:%3").arg(rule.generatorId).arg(rule.ruleId).arg(rule.revision),
                      RowOf(*page.tree, 0)->property("ruleId").toString());
        }
    }
}

// Two malformed rows: both marked, only the first opened; nothing written
// until both are corrected, each correction checked at once.
TEST_F(NetworkScanRulesTest, OnlyTheFirstBadRowIsOpenedAndCorrectionsAreCheckedAtOnce)
{
    RulesPage page(*this, {{1, 1, 1, u"a"}, {1, 2, 1, u"b"}, {1, 3, 1, u"c"}});
    EditRow(*page.tree, 0, "ruleId", "1:1");
    EditRow(*page.tree, 2, "ruleId", "x:3:1");
    QSignalSpy current(page.tree->GetItemModel(), SIGNAL(OnSetCurrentIndex(QModelIndex)));
    QSignalSpy edit(page.tree->GetItemModel(), SIGNAL(OnEditRequest(QModelIndex)));
    page.Validate();
    EXPECT_EQ(ResultCode::NotMatched, page.State());
    EXPECT_FALSE(page.page->GetIsDataValid());
    EXPECT_EQ(ResultCode::NotMatched, page.Status(0));
    EXPECT_EQ(ResultCode::Ok, page.Status(1));
    EXPECT_EQ(ResultCode::NotMatched, page.Status(2));
    ASSERT_EQ(1, current.count());
    EXPECT_EQ(0, current.at(0).at(0).value<QModelIndex>().row());
    ASSERT_EQ(1, edit.count());
    EXPECT_EQ(0, edit.at(0).at(0).value<QModelIndex>().row());

    page.page->OnSyncData();
    EXPECT_EQ("1/1/1 a", Describe(page.Rules()[0]));
    EXPECT_TRUE(page.page->GetDataIsDirty());
    EXPECT_FALSE(page.page->GetIsDataValid());

    EditRow(*page.tree, 0, "ruleId", "1:1:2");
    EXPECT_EQ(ResultCode::Ok, page.Status(0));
    EXPECT_EQ(ResultCode::Ok, page.State());
    EXPECT_TRUE(page.page->GetIsDataValid());
    EditRow(*page.tree, 2, "ruleId", "1:3:2");
    // No validation in between: the write back checks the rows shown.
    page.page->OnSyncData();
    EXPECT_EQ("1/1/2 a", Describe(page.Rules()[0]));
    EXPECT_EQ("1/3/2 c", Describe(page.Rules()[2]));
}

TEST_F(NetworkScanRulesTest, AnEmptyListIsValidAndWrittenEmpty)
{
    RulesPage page(*this, {{1, 1, 1, u"a"}});
    page.tree->GetItemModel()->setProperty("IsRemoveEnabled", true);
    QItemSelectionModel* selection = qobject_cast<QItemSelectionModel*>(
        page.tree->GetItemModel()->property("SelectionModel").value<QObject*>());
    selection->select(page.tree->GetItemModel()->index(0, 0), QItemSelectionModel::Select);
    QMetaObject::invokeMethod(page.list, "RemoveItem");
    EXPECT_EQ(0, page.tree->GetItemModel()->rowCount());
    page.Validate();
    EXPECT_EQ(ResultCode::Ok, page.State());
    page.page->OnSyncData();
    EXPECT_EQ(0u, page.Rules().size());
}

TEST_F(NetworkScanRulesTest, ANewRowIsEmptyAndARefusedAddIsTraced)
{
    RulesPage page(*this, {});
    QMetaObject::invokeMethod(page.list, "AddItem");
    ASSERT_EQ(1, page.tree->GetItemModel()->rowCount());
    EXPECT_EQ("", RowOf(*page.tree, 0)->property("ruleId").toString());
    EXPECT_EQ("", RowOf(*page.tree, 0)->property("description").toString());
    page.Validate();
    EXPECT_EQ(ResultCode::NotMatched, page.Status(0));

    Page& readOnly = MakePage(ReadPolicy("default_policy"), true);
    base.Clear();
    QMetaObject::invokeMethod(::networktest::Rules(readOnly), "AddItem");
    EXPECT_EQ(
        0,
        TreeOf(::networktest::Rules(readOnly), "NetworkScanRulesList").GetItemModel()->rowCount());
    EXPECT_TRUE(
        base.Traced("m_NetworkScanRulesList->EditNewItem(CreateNetworkScanRulesListData())"));
    EXPECT_TRUE(base.Traced("UI\tAddItem"));
}

} // namespace
