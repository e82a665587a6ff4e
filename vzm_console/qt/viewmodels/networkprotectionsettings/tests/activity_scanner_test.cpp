// The activity scanner with its detection categories, the attack blocker
// and packet capture: the category flags, actions the page cannot show
// kept until another is chosen, and what the dialog of categories and
// excluded rules hands back.
#include "qt/viewmodels/networkprotectionsettings/tests/network_pages_test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace networktest;
using ActivityScannerTest = NetworkPagesTest;

// The key under which the tests put their answer to the dialog into `answers`.
const char kDialog[] = "NetworkProtectionScanActivitiesSettings";

// The flags are bits of one number: Other is 1, Adware 2 and Trojan 4. The default policy starts
// with Trojan alone, that is 4.
TEST_F(ActivityScannerTest, TheCategoryFlagsFollowTheirBits)
{
    Page& page = MakePage(ReadPolicy("default_policy"));
    QObject* categories = Categories(page);
    EXPECT_TRUE(categories->property("Trojan").toBool());
    EXPECT_FALSE(categories->property("Adware").toBool());
    EXPECT_FALSE(categories->property("Other").toBool());

    struct Step
    {
        const char* flag;
        bool value;
        int categories;
        int announced;
    };
    // The steps share one page, so each starts from the sum the previous one left: 4 + 2 = 6,
    // unchanged at 6 without a signal, 6 - 4 = 2, 2 + 1 = 3 and back to 2. Reordering them changes
    // the expected numbers.
    const Step steps[] = {
        {"Adware", true, 6, 1}, {"Adware", true, 6, 0}, {"Trojan", false, 2, 1},
        {"Other", true, 3, 1},  {"Other", false, 2, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.flag) + (step.value ? " on" : " off"));
        // A fresh spy per step counts the signals of that step alone.
        QSignalSpy announced(categories, SIGNAL(DetectCategoriesChanged()));
        categories->setProperty(step.flag, step.value);
        EXPECT_EQ(step.categories, categories->property("DetectCategories").toInt());
        EXPECT_EQ(step.announced, announced.count());
    }
}

// Stored values the page cannot show survive a save that did not touch
// them: bits other than 1, 2 and 4, and actions without a UI value.
// Choosing another value writes that one.
TEST_F(ActivityScannerTest, StoredValuesThePageCannotShowStayUntilAnotherIsChosen)
{
    {
        auto profile = ReadPolicy("extra_category_bits_policy");
        Page& page = MakePage(profile);
        page.OnSyncData();
        // 12 is 8 + 4: the page can show the 4 as Trojan but has no flag for the 8. Switching
        // Adware on adds 2, and the 8 must still be there in the 14.
        EXPECT_EQ(12u, profile->Get()->netActivityScannerSettings.categories);
        Categories(page)->setProperty("Adware", true);
        page.OnSyncData();
        EXPECT_EQ(14u, profile->Get()->netActivityScannerSettings.categories);
    }
    auto profile = ReadPolicy("unknown_values_policy");
    Page& page = MakePage(profile);
    // Values without a UI counterpart are traced as soon as the page reads them.
    EXPECT_TRUE(base.Traced("UI\tMappers: "));
    page.OnSyncData();
    const vzm::VzmPolicy& policy = *profile->Get();
    // 7, 9 and 5 are the numbers as stored: the write back must not replace them with whatever the
    // page displays in their place.
    EXPECT_EQ(7u, policy.netAttackBlockerSettings.action);
    EXPECT_EQ(9u, policy.netActivityScannerSettings.action);
    EXPECT_EQ(5u, policy.netFilterSettings.excludeSettings.excludesList[0].action);

    // Each action gets a value the page knows, stored as 2, 1 and 3 in the order of these edits.
    Blocker(page)->setProperty("Action", AttackBlockerAction::BlockConnection);
    Scanner(page)->setProperty("Action", ActivityScannerAction::Allow);
    EditRow(TreeOf(ExcludeList(page), "AddressList"), 0, "excludeAction",
            NetworkFilterExcludeAction::AlwaysAllowThisSource);
    page.OnSyncData();
    EXPECT_EQ(2u, policy.netAttackBlockerSettings.action);
    EXPECT_EQ(1u, policy.netActivityScannerSettings.action);
    EXPECT_EQ(3u, policy.netFilterSettings.excludeSettings.excludesList[0].action);
}

TEST_F(ActivityScannerTest, TheAttackBlockersActionIsStoredAndAnnouncedOnce)
{
    auto profile = ReadPolicy("default_policy");
    Page& page = MakePage(profile);
    QObject* blocker = Blocker(page);
    // Sets a known, different value before the spy exists, so that this change is not counted. Of
    // the two equal assignments that follow, the first alone may announce.
    blocker->setProperty("Action", AttackBlockerAction::Allow);
    QSignalSpy announced(blocker, SIGNAL(ActionChanged()));
    blocker->setProperty("Action", AttackBlockerAction::BlockConnectionAndSender);
    blocker->setProperty("Action", AttackBlockerAction::BlockConnectionAndSender);
    EXPECT_EQ(1, announced.count());
    page.OnSyncData();
    EXPECT_EQ(3u, profile->Get()->netAttackBlockerSettings.action);
}

// The dialog works on a copy: only categories and rules come back, only
// when accepted and only when they differ.
TEST_F(ActivityScannerTest, TheDialogHandsBackOnlyChangedCategoriesAndRules)
{
    // `result` is what the dialog returns, 1 for accepted. `categories`, `rules` (a count) and
    // `enabled` are the state expected on the page afterwards, and `changed` tells whether the
    // page announces a change.
    struct Case
    {
        const char* name;
        int result;
        std::function<void(Page&)> edit;
        int categories;
        int rules;
        bool changed;
        bool enabled;
    };
    // The policy starts with categories 4, one rule "1:2003:7" and the scanner off. Adding Other
    // gives 4 + 1 = 5; Enabled set in the copy must not reach the page, whether the dialog is
    // accepted or not.
    const Case cases[] = {
        {"accepted unchanged", 1, [](Page&) {}, 4, 1, false, false},
        {"rules only", 1,
         [](Page& copy) {
             framework::ui::ITreeModel& rules = TreeOf(Rules(copy), "NetworkScanRulesList");
             EditRow(rules, 0, "ruleId", "1:2003:8");
         },
         4, 1, true, false},
        {"categories", 1, [](Page& copy) { Categories(copy)->setProperty("Other", true); }, 5, 1,
         true, false},
        {"the switch is not taken", 1,
         [](Page& copy) { Scanner(copy)->setProperty("Enabled", true); }, 4, 1, false, false},
        {"rejected", 0,
         [](Page& copy) {
             Categories(copy)->setProperty("Other", true);
             Scanner(copy)->setProperty("Enabled", true);
         },
         4, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = ReadPolicy("unknown_values_policy");
        Page& page = MakePage(profile);
        answers[kDialog] = [&c](Dialog& dialog) {
            Page& copy = *static_cast<Page*>(dialog.model.get());
            c.edit(copy);
            // Runs in the rejected case too, so that there the result alone must keep the copy's
            // changes from the page.
            copy.OnSyncData(); // what the accepted window commits
            return c.result;
        };
        QObject* rulesList = Rules(page);
        // Taken before the dialog opens: the checks below read the page's own list and so show
        // that its rows follow what was handed back.
        framework::ui::ITreeModel& rules = TreeOf(rulesList, "NetworkScanRulesList");
        QSignalSpy changed(&page, SIGNAL(DataIsChanged()));
        QMetaObject::invokeMethod(Scanner(page), "ShowNetworkProtectionScanActivitiesSettings",
                                  Q_ARG(bool, true));
        ASSERT_EQ(1u, dialogs.size());
        // Emptied so that the next case again expects exactly one dialog.
        dialogs.clear();
        EXPECT_EQ(c.changed, changed.count() > 0);
        EXPECT_EQ(c.categories, Categories(page)->property("DetectCategories").toInt());
        const vzm::VzmPolicy& policy = *profile->Get();
        // The policy is compared without a write back by the test: accepted changes are stored by
        // the command itself.
        EXPECT_EQ(c.categories, static_cast<int>(policy.netActivityScannerSettings.categories));
        ASSERT_EQ(static_cast<uint32_t>(c.rules),
                  policy.netActivityScannerSettings.rulesToExclude.size());
        EXPECT_EQ(c.rules, rules.GetItemModel()->rowCount());
        // The row count is 1 in each case, so an edited rule shows only in its revision, 7
        // becoming 8, both in the policy and in the row's text.
        const bool edited = std::string(c.name) == "rules only";
        EXPECT_EQ(edited ? 8u : 7u, policy.netActivityScannerSettings.rulesToExclude[0].revision);
        EXPECT_EQ(edited ? "1:2003:8" : "1:2003:7", RowOf(rules, 0)->property("ruleId").toString());
        EXPECT_EQ(c.enabled, Scanner(page)->property("Enabled").toBool());
    }
}

// The dialog's "IsReadOnly": read-only when the page is, or when the
// caller does not allow editing.
TEST_F(ActivityScannerTest, TheDialogIsReadOnlyWhenThePageIsOrEditingIsNotAllowed)
{
    // All four combinations: the dialog is editable only for a writable page with editing allowed.
    const struct
    {
        bool pageReadOnly;
        bool isEnableForEdit;
        bool dialogReadOnly;
    } cases[] = {
        {false, true, false}, {false, false, true}, {true, true, true}, {true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageReadOnly) + std::to_string(c.isEnableForEdit));
        Page& page = MakePage(ReadPolicy("default_policy"), c.pageReadOnly);
        // Starts as the opposite of what is expected, so the test fails if the answer is never
        // run.
        bool readOnly = !c.dialogReadOnly;
        answers[kDialog] = [&readOnly](Dialog& dialog) {
            readOnly = dialog.parameters->m_properties.value(QStringLiteral("IsReadOnly")).toBool();
            // The flag passed in the parameters and the state of the dialog's model must agree.
            EXPECT_EQ(readOnly, static_cast<Page*>(dialog.model.get())->GetIsReadOnly());
            return 1;
        };
        QMetaObject::invokeMethod(Scanner(page), "ShowNetworkProtectionScanActivitiesSettings",
                                  Q_ARG(bool, c.isEnableForEdit));
        EXPECT_EQ(c.dialogReadOnly, readOnly);
    }
}

} // namespace
