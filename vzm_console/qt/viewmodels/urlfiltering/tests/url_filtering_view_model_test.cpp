/*
 * Drives the URL filtering page over policy profiles read from parameter files and checks what it
 * shows, what it writes back and how it treats locks, list requests and the modal category window.
 * A test typically loads a profile, opens a page on it, edits through properties, slots or list
 * signals, calls OnSyncData and then reads the profile's settings. Exclusions are read from the
 * row objects of the page's list model. The category window is answered by a function in
 * `answers`, whose return value is the dialog result, and the windows asked for are recorded in
 * `opened`.
 */
#include <qt/viewmodels/urlfiltering/url_filtering_view_model.h>

#include "qt/viewmodels/policy/tests/policy_pages_test_support.h"

#include <framework/ui/base/itree_model.h>

#include <pyx/contracts.h>

#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using policytest::CAutoPtr;
using policytest::Difference;
using ui::UrlFilteringViewModel;
using Strings = std::vector<std::string>;

// Property names of the locks that follow the main switch's lock. The lock test walks this list
// and checks the action and list locks separately.
const char* const kCategoryLocks[] = {
    "UrlFilteringWmufEnabledLock", "UrlFilteringPhishingEnabledLock",
    "UrlFilteringWmufAdwareEnabledLock", "UrlFilteringWmufOtherEnabledLock"};

// Fixture that makes the category window available to the page and wraps the repeated access to
// the list, the locks and the saved exclusions.
class UrlFilteringTest : public policytest::PolicyPagesTest
{
protected:
    UrlFilteringTest()
    {
        // The window uses the same view model class as the page, built over the profile found in
        // its creation parameters. That profile is the copy made by EditThreatTypes, so a test's
        // answer edits the copy and not the page.
        models["UrlThreatTypesSettings"] =
            [](const boost::shared_ptr<framework::ui::CreationParameters>& p) {
                return boost::make_shared<UrlFilteringViewModel>(
                    p, framework::ProfileCast<vzm::VzmPolicy>(p->GetProfile()), nullptr);
            };
    }

    // The URLs are appended to the list from the default file. The exact row lists expected by the
    // tests therefore rely on that file having no exclusions of its own.
    boost::shared_ptr<policytest::PolicyProfile> With(const Strings& urls, uint32_t action = 2)
    {
        auto profile = Load("default_policy.params");
        vzm::NetUrlFilterSettings& settings = profile->Get()->netUrlFilterSettings;
        settings.action = action;
        for (const std::string& url : urls) {
            vzm::UrlFilterWhiteListItem item;
            item.url = policytest::Text16(url);
            settings.whiteList.push_back(item);
        }
        // Direct edits of the profile are committed before a page is opened on it.
        profile->CommitState();
        return profile;
    }
    // Read through the Qt property because the getter behind it is private.
    static QAbstractItemModel* Model(UrlFilteringViewModel& page)
    {
        return qobject_cast<QAbstractItemModel*>(
            page.property("UrlExclusionsList").value<QObject*>());
    }
    // The list object is both an item model and an ITreeModel, so this casts across from one
    // interface to the other.
    static framework::ui::ITreeModel& List(UrlFilteringViewModel& page)
    {
        return *dynamic_cast<framework::ui::ITreeModel*>(Model(page));
    }
    // The top-level rows in model order, untrimmed, so that blanks around a URL show up in a
    // comparison.
    static Strings Rows(UrlFilteringViewModel& page)
    {
        Strings rows;
        for (int row = 0; row < Model(page)->rowCount(); ++row)
            rows.push_back(List(page)
                               .GetData(Model(page)->index(row, 0))
                               ->property("url")
                               .toString()
                               .toStdString());
        return rows;
    }
    // Reads the profile and not the page, so page edits appear here only after they have been
    // synced.
    static Strings Saved(const policytest::PolicyProfile& profile)
    {
        Strings saved;
        for (const auto& item : profile.Get()->netUrlFilterSettings.whiteList)
            saved.push_back(policytest::Utf8(item.url));
        return saved;
    }
    // The name is looked up at run time and must match a lock property declared by the page;
    // anything else yields null.
    static ui::QLockFieldData* Lock(UrlFilteringViewModel& page, const char* name)
    {
        return qobject_cast<ui::QLockFieldData*>(page.property(name).value<QObject*>());
    }
    // The row objects the page owns (a Qt child for each row and root).
    static int RowObjects(UrlFilteringViewModel& page)
    {
        // Rows and roots are bare QObjects, so comparing the exact meta-object leaves out children
        // of derived classes such as the list model.
        int count = 0;
        for (QObject* child : page.children())
            if (child->metaObject() == &QObject::staticMetaObject)
                ++count;
        return count;
    }
};

// Blank entries are neither shown nor stored; stored URLs are shown as
// written and saved trimmed.
TEST_F(UrlFilteringTest, TheExclusionListShowsAndStoresNonBlankUrls)
{
    // The third case shows where trimming happens: " spaced.example.test " keeps its blanks in the
    // row, because loading trims only to test for emptiness, and loses them when the list is
    // stored.
    const struct
    {
        Strings stored;
        Strings shown;
        Strings saved;
    } cases[] = {
        {{"a", "", "b"}, {"a", "b"}, {"a", "b"}},
        {{"a", "   ", "b"}, {"a", "b"}, {"a", "b"}},
        {{" spaced.example.test "}, {" spaced.example.test "}, {"spaced.example.test"}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        auto profile = With(c.stored);
        auto page = Open<UrlFilteringViewModel>(profile);
        EXPECT_EQ(c.shown, Rows(*page));
        // Nothing was edited, yet the sync rewrites the stored list from the rows, which is what
        // removes the blank entries.
        page->OnSyncData();
        EXPECT_EQ(c.saved, Saved(*profile));
    }
}

// A row added and left blank is no exclusion; a URL typed with blanks is
// stored trimmed.
TEST_F(UrlFilteringTest, AddedRowsAreStoredTrimmedAndBlankOnesNot)
{
    auto profile = With({"a"});
    auto page = Open<UrlFilteringViewModel>(profile);
    // The page code does not handle a selection itself. The list model is given one here, and the
    // deletion at the end goes by the row selected in it.
    QItemSelectionModel selection(Model(*page));
    Model(*page)->setProperty("SelectionModel", QVariant::fromValue<QObject*>(&selection));
    policytest::CurrentRowFollower follower(Model(*page), &selection);
    page->AddUrlExclusion();
    ASSERT_EQ(2, Model(*page)->rowCount());
    EXPECT_TRUE(page->GetDataIsDirty());
    EXPECT_EQ(1, selection.currentIndex().row());
    // Invoking the signal by name runs AddUrlExclusion through the connection made by the page,
    // whereas the first row was added by calling the slot directly.
    QMetaObject::invokeMethod(Model(*page), "InsertRequest");
    ASSERT_EQ(3, Model(*page)->rowCount());
    // Row 1 stays blank and row 2 gets a padded URL, so three rows become two stored entries.
    List(*page).GetData(Model(*page)->index(2, 0))->setProperty("url", "  typed.example.test ");
    page->OnSyncData();
    EXPECT_EQ((Strings{"a", "typed.example.test"}), Saved(*profile));
    // The reload rebuilds the rows from the stored list, so the blank row disappears from the page
    // too.
    page->OnUpdateData();
    EXPECT_EQ((Strings{"a", "typed.example.test"}), Rows(*page));

    // Selects only "a", which leaves the typed URL as the single row after the deletion.
    selection.setCurrentIndex(Model(*page)->index(0, 0), QItemSelectionModel::ClearAndSelect);
    QMetaObject::invokeMethod(Model(*page), "DeleteRequest");
    EXPECT_EQ(Strings{"typed.example.test"}, Rows(*page));
}

// Actions load as the UI values of the same number and save back
// unchanged; an action the page has no value for stays stored.
TEST_F(UrlFilteringTest, ActionsShowAndSaveBack)
{
    // The last case has no UI value: 7 is shown as Automatic, whose own number is 0, and must
    // still be 7 after the sync.
    const struct
    {
        uint32_t stored;
        UrlFilterActionType::Type shown;
    } cases[] = {{0, UrlFilterActionType::Automatic},
                 {1, UrlFilterActionType::Skip},
                 {2, UrlFilterActionType::Block},
                 {7, UrlFilterActionType::Automatic}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto profile = With({}, c.stored);
        auto page = Open<UrlFilteringViewModel>(profile);
        EXPECT_EQ(c.shown, page->GetUrlFilterAction());
        page->OnSyncData();
        EXPECT_EQ(c.stored, profile->Get()->netUrlFilterSettings.action);
    }
    // Once the user picks a real value the unknown number gives way: 7 is shown as Automatic, set
    // to Skip and stored as 1.
    auto profile = With({}, 7);
    auto page = Open<UrlFilteringViewModel>(profile);
    page->SetUrlFilterAction(UrlFilterActionType::Skip);
    page->OnSyncData();
    EXPECT_EQ(1u, profile->Get()->netUrlFilterSettings.action);
}

// Unedited pages write back exactly what they loaded, also the action
// without a value and the blank entry's neighbours; blank entries go.
TEST_F(UrlFilteringTest, AnUneditedSaveLeavesTheTreeAsLoaded)
{
    {
        // The tree is kept so that the profile can be turned back into a tree after the sync and
        // compared with it; an empty difference means that nothing changed.
        CAutoPtr<VDPAR::Params> tree = ReadTree("default_policy.params");
        auto profile = ProfileOf(tree.get());
        auto page = Open<UrlFilteringViewModel>(profile);
        EXPECT_FALSE(page->GetDataIsDirty()) << "the first load marks nothing modified";
        page->OnSyncData();
        EXPECT_EQ("", Difference(tree.get(), TreeOf(*profile).get()));
    }
    // The sync drops this file's blank entry, so the whole tree cannot be expected to match; the
    // action and the remaining URLs are checked instead.
    auto profile = Load("odd_policy.params");
    auto page = Open<UrlFilteringViewModel>(profile);
    page->OnSyncData();
    EXPECT_EQ(7u, profile->Get()->netUrlFilterSettings.action);
    EXPECT_EQ(
        (Strings{"https://intranet.example.test/", "files.example.test", "portal.example.test"}),
        Saved(*profile));
}

// The main switch's lock passes its enforcement to the category locks that
// are not locked; the action and list locks keep theirs.
TEST_F(UrlFilteringTest, TheMainLockPropagatesToTheUnlockedCategoryLocks)
{
    for (bool lockedPhishing : {false, true}) {
        SCOPED_TRACE(lockedPhishing);
        auto profile = Load("default_policy.params");
        if (lockedPhishing) {
            // 13 is the field number of the phishing switch. Below, 11 is the main switch and 16
            // the action, the same numbers as the constants in the page's source.
            profile->Current().locked.Insert(13);
            profile->CommitState();
        }
        auto page = Open<UrlFilteringViewModel>(profile);
        // Set on the lock object and not in the profile, because the page's slot runs on the
        // lock's change signal.
        Lock(*page, "UrlFilteringEnabledLock")->SetIsMandatory(true);
        // With phishing unlocked all four locks become mandatory; with it locked the other three
        // do and phishing stays as it was.
        for (const char* name : kCategoryLocks)
            EXPECT_EQ(!(lockedPhishing && std::string(name) == "UrlFilteringPhishingEnabledLock"),
                      Lock(*page, name)->GetIsMandatory())
                << name;
        EXPECT_FALSE(Lock(*page, "UrlFilteringActionLock")->GetIsMandatory());
        EXPECT_FALSE(Lock(*page, "UrlExclusionsListLock")->GetIsMandatory());
        EXPECT_TRUE(page->GetDataIsDirty());
        page->OnSyncData();
        // The same outcome has to reach the profile, whose mandatory set is indexed by field
        // number.
        EXPECT_TRUE(profile->Current().mandatory.Contains(11));
        EXPECT_EQ(!lockedPhishing, profile->Current().mandatory.Contains(13));
        EXPECT_FALSE(profile->Current().mandatory.Contains(16));
        // Switching the enforcement off is passed on in the same way as switching it on.
        Lock(*page, "UrlFilteringEnabledLock")->SetIsMandatory(false);
        EXPECT_FALSE(Lock(*page, "UrlFilteringWmufEnabledLock")->GetIsMandatory());
    }
}

// The window is read-only when the page is, when filtering is off or when
// the main switch is locked; an accepted change reloads the page.
TEST_F(UrlFilteringTest, TheThreatCategoriesWindowEditsACopy)
{
    // The first three flags are inputs; the last is the IsReadOnly value that the window must
    // receive.
    const struct
    {
        const char* name;
        bool enabled;
        bool locked;
        bool readOnlyPage;
        bool readOnly;
    } cases[] = {
        {"filtering on", true, false, false, false},
        {"filtering off", false, false, false, true},
        {"main switch locked", true, true, false, true},
        {"read-only page", true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and would otherwise still hold the previous case's
        // window, so that opened[0] would be the wrong one.
        opened.clear();
        auto profile = Load("default_policy.params");
        profile->Get()->netUrlFilterSettings.enabled = c.enabled;
        if (c.locked)
            profile->Current().locked.Insert(11);
        profile->CommitState();
        QVariantMap properties;
        if (c.readOnlyPage)
            properties.insert("IsReadOnly", true);
        auto page = Open<UrlFilteringViewModel>(profile, properties);
        // 0 stands for a window that was not accepted, so these cases end without touching the
        // page's profile.
        answers["UrlThreatTypesSettings"] = [](QObject*) { return 0; };
        page->EditThreatTypes();
        ASSERT_EQ(1u, opened.size());
        EXPECT_EQ(c.readOnly, opened[0].parameters->m_properties.value("IsReadOnly").toBool());
        // The window must work on another profile object, or its edits would take effect before
        // they are accepted.
        EXPECT_NE(profile, opened[0].parameters->GetProfile());
    }

    auto profile = Load("default_policy.params");
    profile->Get()->netUrlFilterSettings.enabled = true;
    profile->CommitState();
    auto page = Open<UrlFilteringViewModel>(profile);
    // This edit is still only on the page. EditThreatTypes syncs before it clones, so the copy
    // starts with the same value and an unchanged copy has nothing to give back.
    page->SetIsUrlFilteringWmufOtherEnabled(false);
    // Accepted without changes: nothing is taken back.
    answers["UrlThreatTypesSettings"] = [](QObject*) { return 1; };
    // Attached after the setter call, so that only emissions caused by a reload are counted.
    QSignalSpy reloaded(page.get(), SIGNAL(IsUrlFilteringWmufOtherEnabledChanged(bool)));
    page->EditThreatTypes();
    EXPECT_EQ(0, reloaded.count());
    // Accepted with a category switched: the page shows it.
    answers["UrlThreatTypesSettings"] = [](QObject* model) {
        // `model` is the window's own view model. Both switches have to travel from it through the
        // copy and the page's profile before the page shows them.
        model->setProperty("IsUrlFilteringWmufOtherEnabled", true);
        model->setProperty("IsUrlFilteringPhishingEnabled", false);
        return 1;
    };
    page->EditThreatTypes();
    EXPECT_TRUE(page->GetIsUrlFilteringWmufOtherEnabled());
    EXPECT_FALSE(page->GetIsUrlFilteringPhishingEnabled());
    EXPECT_TRUE(profile->Get()->netUrlFilterSettings.wmufOtherEnabled);
    // Rejected: the page keeps its state.
    answers["UrlThreatTypesSettings"] = [](QObject* model) {
        // The window's model is changed but the result is 0, so the copy is dropped along with the
        // change.
        model->setProperty("IsUrlFilteringWmufOtherEnabled", false);
        return 0;
    };
    page->EditThreatTypes();
    EXPECT_TRUE(page->GetIsUrlFilteringWmufOtherEnabled());
}

// The page's own value starts false, marks the page and is never stored;
// switches set to themselves emit nothing.
TEST_F(UrlFilteringTest, SwitchesAndThePagesOwnValue)
{
    // Kept for the comparison after the sync, which shows that the page's own value reaches no
    // part of the policy.
    CAutoPtr<VDPAR::Params> tree = ReadTree("default_policy.params");
    auto profile = ProfileOf(tree.get());
    auto page = Open<UrlFilteringViewModel>(profile);
    QSignalSpy spy(page.get(), SIGNAL(IsUrlFilteringEnabledChanged(bool)));
    page->SetIsUrlFilteringEnabled(page->GetIsUrlFilteringEnabled());
    page->SetUrlFilterAction(page->GetUrlFilterAction());
    EXPECT_EQ(0, spy.count());
    EXPECT_FALSE(page->GetDataIsDirty());
    EXPECT_FALSE(page->GetUrlFilteringAction());
    // This bool is separate from UrlFilterAction, the enum set above. Its change signal marks the
    // page as modified although there is nothing to store.
    page->SetUrlFilteringAction(true);
    EXPECT_TRUE(page->GetDataIsDirty());
    page->OnSyncData();
    EXPECT_EQ("", Difference(tree.get(), TreeOf(*profile).get()));

    // Switches that have a stored field do reach the profile, one turned on and one turned off.
    page->SetIsUrlFilteringEnabled(true);
    page->SetIsUrlFilteringWmufAdwareEnabled(false);
    page->OnSyncData();
    EXPECT_TRUE(profile->Get()->netUrlFilterSettings.enabled);
    EXPECT_FALSE(profile->Get()->netUrlFilterSettings.wmufAdwareEnabled);
}

// Reloads replace the rows: the page holds as many row objects after a
// hundred reloads as after the first.
TEST_F(UrlFilteringTest, ReloadsDoNotPileUpRowObjects)
{
    auto profile = With({"a", "b", "c"});
    auto page = Open<UrlFilteringViewModel>(profile);
    // Pending deletions are run before both counts, so that replaced objects still waiting to be
    // deleted are not counted.
    FlushDeletes();
    // The count after the first load is the baseline; a root or row left behind by a reload would
    // raise the later count.
    const int first = RowObjects(*page);
    for (int i = 0; i < 100; ++i)
        page->OnUpdateData();
    FlushDeletes();
    EXPECT_EQ(first, RowObjects(*page));
    EXPECT_EQ((Strings{"a", "b", "c"}), Rows(*page));
}

TEST_F(UrlFilteringTest, AMissingProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    // The profile is checked in the constructor's initializer list, so no page object comes into
    // being.
    EXPECT_THROW(UrlFilteringViewModel(parameters, nullptr, nullptr),
                 code_contracts::ContractViolationException);
}

} // namespace
