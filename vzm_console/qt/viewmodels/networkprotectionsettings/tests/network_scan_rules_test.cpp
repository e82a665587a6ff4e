// The excluded detection rules: the rule-id texts accepted and refused,
// validation that opens only the first bad row, a correction checked at
// once, and a write back that takes the rows shown and refuses bad ones.
#include "qt/viewmodels/networkprotectionsettings/tests/network_pages_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace networktest;
using vzm::network_protection::activity_scanner::RuleExcludeItem;
using NetworkScanRulesTest = NetworkPagesTest;

// Opens the rules page over a policy of its own, so each test states its rules and then works on
// the rows. The tests compare two sides: the rows, through tree and Status(), and the stored
// rules, through Rules().
class RulesPage
{
public:
    RulesPage(NetworkScanRulesTest& test, const std::vector<RuleExcludeItem>& rules)
        : profile(test.ReadPolicy("default_policy"))
    {
        // The rules go into the policy before MakePage, because the tests edit the rows with no
        // load in between. They are appended to what the policy read already holds; the tests
        // address them from index 0 and so count on it bringing none of its own.
        for (const RuleExcludeItem& rule : rules)
            Rules().push_back(rule);
        page = &test.MakePage(profile);
        list = ::networktest::Rules(*page);
        tree = &TreeOf(list, "NetworkScanRulesList");
        test.FollowCurrentRow(*tree);
    }
    // Refers to the vector inside the profile, not to the rows, so after OnSyncData it shows what
    // was really written.
    pyx::types::vector_t<RuleExcludeItem>& Rules()
    {
        return profile->Get()->netActivityScannerSettings.rulesToExclude;
    }
    // The slot is called by its name, so renaming it would still compile; the call would merely
    // fail at run time and the checks after it would see the earlier state.
    void Validate() { QMetaObject::invokeMethod(list, "UpdateDataValidity"); }
    int State() const { return list->property("ModelState").toInt(); }
    int Status(int row) const { return RowOf(*tree, row)->property("status").toInt(); }

    boost::shared_ptr<PolicyProfile> profile;
    Page* page = nullptr;
    QObject* list = nullptr;
    framework::ui::ITreeModel* tree = nullptr;
};

// Gives one comparable string for a whole rule, so a mismatch shows all four values: {9, 9, 9,
// u"note"} becomes "9/9/9 note".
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
    // Exactly three numbers are wanted, none empty and with no space at either end. Leading zeros
    // and a plus sign are dropped in the stored rule, a minus sign is refused. 4294967295 is the
    // largest unsigned 32-bit value, so 4294967296 fails on range alone.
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
        // A new page for each case keeps a refused text from affecting the next one.
        RulesPage page(*this, {{9, 9, 9, u"note"}});
        EditRow(*page.tree, 0, "ruleId", QString::fromUtf8(c.text));
        const bool ok = *c.rule != '\0';
        // The status is expected right after the edit, before any validation, and must not change
        // when one follows.
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.Status(0));
        page.Validate();
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.Status(0));
        EXPECT_EQ(ok ? ResultCode::Ok : ResultCode::NotMatched, page.State());
        EXPECT_EQ(ok, page.page->GetIsDataValid());
        page.page->OnSyncData();
        ASSERT_EQ(1u, page.Rules().size());
        // An accepted text replaces the three numbers and leaves the description "note"; a refused
        // one leaves the whole stored rule at "9/9/9 note". The size is asserted first because
        // index 0 is read here.
        EXPECT_EQ(ok ? c.rule : "9/9/9 note", Describe(page.Rules()[0]));
        if (ok) {
            // The next load shows the rule in its plain form.
            page.page->OnUpdateData();
            const RuleExcludeItem& rule = page.Rules()[0];
            // For the input "+1:2:3" the stored rule is 1/2/3, so after the load the row has to
            // read "1:2:3".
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
    // The spies are created after the two edits, so the single signal expected of each below can
    // come from the validation alone.
    QSignalSpy current(page.tree->GetItemModel(), SIGNAL(OnSetCurrentIndex(QModelIndex)));
    QSignalSpy edit(page.tree->GetItemModel(), SIGNAL(OnEditRequest(QModelIndex)));
    page.Validate();
    EXPECT_EQ(ResultCode::NotMatched, page.State());
    EXPECT_FALSE(page.page->GetIsDataValid());
    EXPECT_EQ(ResultCode::NotMatched, page.Status(0));
    EXPECT_EQ(ResultCode::Ok, page.Status(1));
    EXPECT_EQ(ResultCode::NotMatched, page.Status(2));
    ASSERT_EQ(1, current.count());
    // The first argument of the first emission is the index of the row made current. Row 2 is bad
    // as well, but only row 0 may be opened.
    EXPECT_EQ(0, current.at(0).at(0).value<QModelIndex>().row());
    ASSERT_EQ(1, edit.count());
    EXPECT_EQ(0, edit.at(0).at(0).value<QModelIndex>().row());

    // With bad rows the write back keeps the stored rule, and the page stays dirty and invalid, so
    // the edits are still pending.
    page.page->OnSyncData();
    EXPECT_EQ("1/1/1 a", Describe(page.Rules()[0]));
    EXPECT_TRUE(page.page->GetDataIsDirty());
    EXPECT_FALSE(page.page->GetIsDataValid());

    // Row 2 still holds "x:3:1" at this point; the states expected next are those that follow from
    // checking the corrected row.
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

// A validation checks the rows edited since the last one (through the
// model: data announced, rows added) and keeps the others' outcomes and
// rules, which follow their rows when rows come and go; the rows a load
// makes from the stored rules are those rules.
TEST_F(NetworkScanRulesTest, OnlyTheRowsEditedSinceTheLastValidationAreCheckedAgain)
{
    RulesPage page(*this, {{1, 1, 1, u"a"}, {1, 2, 1, u"b"}, {1, 3, 1, u"c"}, {1, 4, 1, u"d"}});
    const int ok = ResultCode::Ok;
    const int bad = ResultCode::NotMatched;
    // Sets the property on the row object itself, so the model announces nothing. EditRow is the
    // counterpart whose change a validation does notice.
    const auto behindTheModel = [&](int row, const char* text) {
        RowOf(*page.tree, row)->setProperty("ruleId", text);
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<int> statuses;
        std::vector<std::string> written; // after a write back; none: not written
    };
    // The steps build on each other: each starts from the rows and rules the one before left, so
    // their order matters. In the first, row 0 reads "x" but keeps its good outcome, and 1/1/1 is
    // written.
    const Step steps[] = {
        {"the rows loaded are the stored rules",
         [&] { behindTheModel(0, "x"); },
         {ok, ok, ok, ok},
         {"1/1/1 a", "1/2/1 b", "1/3/1 c", "1/4/1 d"}},
        {"an edited row is checked again",
         [&] { EditRow(*page.tree, 1, "ruleId", "1:2"); },
         {ok, bad, ok, ok},
         {}},
        {"a row the model announced no change of keeps its outcome",
         [&] { behindTheModel(1, "1:2:5"); },
         {ok, bad, ok, ok},
         {}},
        {"the correction is checked, the others' rules written as they were",
         [&] { EditRow(*page.tree, 1, "ruleId", "1:2:2"); },
         {ok, ok, ok, ok},
         {"1/1/1 a", "1/2/2 b", "1/3/1 c", "1/4/1 d"}},
        {"rows removed and inserted: the kept rules follow their rows",
         [&] {
             // Row 0, still reading "x", goes away and takes 1/1/1 with it. The new row then
             // enters at position 1, between 1/2/2 and 1/3/1, so a rule kept by position instead
             // of by row would end up in the wrong place.
             page.tree->GetItemModel()->removeRows(0, 1);
             auto* row = new QObject(page.list);
             row->setProperty("ruleId", "1:9:1");
             row->setProperty("description", "z");
             row->setProperty("status", ok);
             page.tree->InsertData(row, 1, QModelIndex());
         },
         {ok, ok, ok, ok},
         {"1/2/2 b", "1/9/1 z", "1/3/1 c", "1/4/1 d"}},
        {"an added row is checked",
         [&] { QMetaObject::invokeMethod(page.list, "AddItem"); },
         {ok, ok, ok, ok, bad},
         {}},
        {"a reload's rows are the stored rules again",
         [&] {
             // The row added in the step before was never written, so the load brings back four
             // rows, not five.
             page.page->OnUpdateData();
             behindTheModel(2, "x");
         },
         {ok, ok, ok, ok},
         {"1/2/2 b", "1/9/1 z", "1/3/1 c", "1/4/1 d"}},
        {"and an edit after it is checked",
         [&] { EditRow(*page.tree, 2, "ruleId", "x"); },
         {ok, ok, bad, ok},
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        page.Validate();
        std::vector<int> statuses;
        // The count comes from the model, so a row too many or too few also fails the comparison.
        for (int row = 0; row < page.tree->GetItemModel()->rowCount(); ++row)
            statuses.push_back(page.Status(row));
        EXPECT_EQ(step.statuses, statuses);
        const bool valid = std::find(statuses.begin(), statuses.end(), bad) == statuses.end();
        EXPECT_EQ(valid ? ok : bad, page.State());
        // An empty list means that no write back is run in this step, not that an empty list of
        // rules is expected.
        if (step.written.empty())
            continue;
        page.page->OnSyncData();
        std::vector<std::string> written;
        for (const RuleExcludeItem& rule : page.Rules())
            written.push_back(Describe(rule));
        EXPECT_EQ(step.written, written);
    }
}

TEST_F(NetworkScanRulesTest, AnEmptyListIsValidAndWrittenEmpty)
{
    RulesPage page(*this, {{1, 1, 1, u"a"}});
    // RemoveItem is given no row, so removal is enabled and row 0 selected in the model's own
    // selection first.
    page.tree->GetItemModel()->setProperty("IsRemoveEnabled", true);
    QItemSelectionModel* selection = qobject_cast<QItemSelectionModel*>(
        page.tree->GetItemModel()->property("SelectionModel").value<QObject*>());
    selection->select(page.tree->GetItemModel()->index(0, 0), QItemSelectionModel::Select);
    QMetaObject::invokeMethod(page.list, "RemoveItem");
    EXPECT_EQ(0, page.tree->GetItemModel()->rowCount());
    page.Validate();
    EXPECT_EQ(ResultCode::Ok, page.State());
    // The policy began with 1/1/1, so a size of 0 shows that the write back replaces the stored
    // list instead of adding to it.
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
    // An empty text is not three numbers, so a new row counts as bad until it is filled in.
    page.Validate();
    EXPECT_EQ(ResultCode::NotMatched, page.Status(0));

    Page& readOnly = MakePage(ReadPolicy("default_policy"), true);
    // Cleared just before the refused call, so the traces looked for below cannot stem from the
    // first AddItem.
    base.Clear();
    QMetaObject::invokeMethod(::networktest::Rules(readOnly), "AddItem");
    EXPECT_EQ(
        0,
        TreeOf(::networktest::Rules(readOnly), "NetworkScanRulesList").GetItemModel()->rowCount());
    // The expected trace quotes a source expression, so renaming the names in it has to be
    // followed here.
    EXPECT_TRUE(
        base.Traced("m_NetworkScanRulesList->EditNewItem(CreateNetworkScanRulesListData())"));
    EXPECT_TRUE(base.Traced("UI\tAddItem"));
}

} // namespace
