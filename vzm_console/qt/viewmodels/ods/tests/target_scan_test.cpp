// The scan targets of a targeted scan: the target dialog's validity and
// network-path warning, the list's load and write-back, the add and edit
// flows through the dialog, the button states and the remove guard.
#include "ods_test_support.h"

#include <qt/viewmodels/ods/ods_factories.h>
#include <qt/viewmodels/ods/target_scan_item_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <vzm_external_schema/structures.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace ps = vzm::profile_store;
using ui::TargetScanItemViewModel;
using ui::TargetScanListViewModel;

// The kind is a plain number, so a test may also pass a bare 0 where the kind does not matter, as
// the button state test does.
ps::ScanTargetItem Item(uint32_t type, const std::u16string& name)
{
    ps::ScanTargetItem item;
    item.targetType = type;
    item.targetName = pyx::types::string16_t(name.data(), name.size());
    return item;
}

// Copies by pointer and length, which gives the expectations a standard string to compare with u""
// literals.
std::u16string Text(const pyx::types::string16_t& text)
{
    return std::u16string(text.c_str(), text.size());
}

// Returns the dialog initialised but not attached to the fixture; a test that needs the fixture to
// answer the dialog's own windows attaches it itself.
boost::shared_ptr<TargetScanItemViewModel>
MakeDialog(const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    auto dialog = boost::make_shared<TargetScanItemViewModel>(parameters);
    dialog->Initialize();
    return dialog;
}

class TargetScanTest : public ::testing::Test
{
protected:
    // Each call replaces the `profile` member, so Written() reads what the list of the latest call
    // has stored. A test that makes a second list can no longer check the first one through it.
    boost::shared_ptr<TargetScanListViewModel>
    MakeList(const std::vector<ps::ScanTargetItem>& items, bool readOnly = false)
    {
        ps::ScanTarget target;
        for (const ps::ScanTargetItem& item : items)
            target.items.push_back(item);
        // Kept in the test and not only in the list, because syncing writes the targets back into
        // this same profile, where Written() looks for them.
        profile = boost::make_shared<TargetScanListViewModel::Profile>(
            target, framework::FieldsDescriptionPtr());
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(profile);
        // The flag has to be in the parameters before the list is constructed from them and
        // initialised.
        if (readOnly)
            parameters->SetProperty(QStringLiteral("IsReadOnly"), true);
        auto list = boost::make_shared<TargetScanListViewModel>(parameters, profile);
        list->Initialize();
        fixture.Attach(*list);
        return list;
    }

    // The dialogs are real target dialogs; `edit` plays the administrator.
    void AnswerDialogs(std::function<int(TargetScanItemViewModel&)> edit)
    {
        // Whatever the window id, the list gets a real target dialog built from the parameters it
        // passed. Keeping the dialog in `lastDialog` lets a test inspect its path and reserved
        // lists after the flow has ended.
        fixture.makeDialog = [this](const std::string&,
                                    const boost::shared_ptr<framework::ui::CreationParameters>& p) {
            auto dialog = MakeDialog(p);
            lastDialog = dialog;
            return dialog;
        };
        // `edit` is captured by value because it runs later, when the list opens a dialog and
        // AnswerDialogs has long returned. The static cast holds because the maker above creates
        // nothing but target dialogs; replacing one of the two callbacks alone would break that
        // pairing.
        fixture.answer = [edit](QObject& dialog) {
            return edit(static_cast<TargetScanItemViewModel&>(dialog));
        };
    }

    // Syncs first, since the rows reach the profile only then, and returns a copy of the stored
    // items. Pass the list made by the latest MakeList call, as the profile read here is that
    // one's.
    std::vector<ps::ScanTargetItem> Written(TargetScanListViewModel& list)
    {
        list.OnSyncData();
        return {profile->Get()->items.begin(), profile->Get()->items.end()};
    }

    odstest::PageFixture fixture;
    boost::shared_ptr<TargetScanListViewModel::Profile> profile;
    boost::shared_ptr<TargetScanItemViewModel> lastDialog;
};

TEST_F(TargetScanTest, DialogValidity)
{
    // Exactly at the limit, to show that it is inclusive: this path is valid and the same path
    // with one more character is not.
    const QString longest(TargetScanItemViewModel::kMaxPathLength, QLatin1Char('a'));
    const struct
    {
        QString path;
        ScanTargetType::Type type;
        bool valid;
    } cases[] = {
        {QStringLiteral("C:\\data"), ScanTargetType::Directory, true},
        {QStringLiteral("   "), ScanTargetType::File, false},
        {QString(), ScanTargetType::File, false},
        {longest, ScanTargetType::File, true},
        {longest + QLatin1Char('a'), ScanTargetType::File, false},
        // Reserved per kind, compared exactly after trimming.
        {QStringLiteral(" C:\\a.exe "), ScanTargetType::File, false},
        {QStringLiteral("C:\\a.exe"), ScanTargetType::Directory, true},
        {QStringLiteral("C:\\A.EXE"), ScanTargetType::File, true},
        {QStringLiteral("C:\\dir"), ScanTargetType::Directory, false},
        {QStringLiteral("C:\\dir"), ScanTargetType::File, true},
    };
    for (const auto& c : cases) {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        // Both reserved lists are the same in every case, so the kind alone decides which one
        // applies: C:\a.exe is refused as a file and accepted as a directory, and C:\dir the other
        // way round.
        parameters->SetProperty(QStringLiteral("ReservedFilePaths"),
                                QStringList{QStringLiteral("C:\\a.exe")});
        parameters->SetProperty(QStringLiteral("ReservedFolderPaths"),
                                QStringList{QStringLiteral("C:\\dir")});
        parameters->SetProperty(QStringLiteral("Path"), c.path);
        parameters->SetProperty(QStringLiteral("TargetType"), static_cast<int>(c.type));
        auto dialog = MakeDialog(parameters);
        EXPECT_EQ(c.type, dialog->GetTargetType());
        // Raised before the flag is read, so that the expectation covers the validity after an
        // explicit request to update it.
        emit dialog->UpdateDataIsValidSignal();
        // The message shows at most 20 characters of the path, as the longest cases would
        // otherwise flood the output.
        EXPECT_EQ(c.valid, dialog->GetIsDataValid()) << c.path.left(20).toStdString();
    }
}

TEST_F(TargetScanTest, ReservedPathsFollowTheKind)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    auto dialog = MakeDialog(parameters);
    QSignalSpy reserved(dialog.get(), SIGNAL(ReservedPathsChanged()));
    QSignalSpy changed(dialog.get(), SIGNAL(DataIsChanged()));
    // The dialog still has its default kind here, which is not a directory, so the folder list is
    // stored but the effective list stays empty until the kind is switched below.
    dialog->SetReservedFolderPaths({QStringLiteral("D:\\")});
    EXPECT_TRUE(dialog->GetReservedPaths().isEmpty());
    dialog->SetTargetType(ScanTargetType::Directory);
    EXPECT_EQ(QStringList{QStringLiteral("D:\\")}, dialog->GetReservedPaths());
    dialog->SetTargetType(ScanTargetType::Directory);
    // Three setter calls but exactly two announcements: setting the same kind again is expected to
    // add none. DataIsChanged has only a lower bound, so extra notifications of it do not fail the
    // test.
    EXPECT_EQ(2, reserved.count());
    EXPECT_LE(2, changed.count());
}

TEST_F(TargetScanTest, NetworkPathNeedsTheWarningAccepted)
{
    for (int answer : {1, 0}) {
        // The fixture outlives the loop's turns, so the windows recorded for the first answer must
        // go before the second one is checked.
        fixture.opened.clear();
        fixture.answer = [answer](QObject&) { return answer; };
        auto dialog = MakeDialog(boost::make_shared<framework::ui::CreationParameters>());
        fixture.Attach(*dialog);
        // The leading blanks are deliberate: the path must be recognised as a network path in
        // spite of them.
        dialog->SetPath(QStringLiteral("  \\\\server\\share"));
        EXPECT_EQ(answer == 1, dialog->IsTargetPathAccepted());
        // Comparing the whole vector also proves that the warning was opened once and that no
        // other window was.
        EXPECT_EQ(std::vector<std::string>{"TargetScanNetworkPathSelectedWarning"}, fixture.opened);
    }
    fixture.opened.clear();
    auto dialog = MakeDialog(boost::make_shared<framework::ui::CreationParameters>());
    // One leading backslash does not make a network path, so this one is accepted as it stands.
    dialog->SetPath(QStringLiteral("\\server\\share"));
    EXPECT_TRUE(dialog->IsTargetPathAccepted());
    EXPECT_TRUE(fixture.opened.empty());
}

TEST_F(TargetScanTest, LoadsAndWritesTrimmedTargetsDroppingBlankOnes)
{
    auto list = MakeList({Item(ps::scan_target_type::Directory, u"C:\\data"),
                          Item(ps::scan_target_type::File, u" C:\\x.exe "),
                          Item(ps::scan_target_type::File, u" \t ")});
    // The blank row is loaded like the others and still counts here; it disappears only on
    // writing, which turns three rows into two.
    EXPECT_EQ(3, list->GetTargetScanListCount());
    const std::vector<ps::ScanTargetItem> written = Written(*list);
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(uint32_t(ps::scan_target_type::Directory), written[0].targetType);
    EXPECT_EQ(u"C:\\data", Text(written[0].targetName));
    EXPECT_EQ(uint32_t(ps::scan_target_type::File), written[1].targetType);
    EXPECT_EQ(u"C:\\x.exe", Text(written[1].targetName));
}

TEST_F(TargetScanTest, AddAppendsWhatTheDialogAccepted)
{
    auto list = MakeList({Item(ps::scan_target_type::File, u"C:\\a.exe")});
    QSignalSpy count(list.get(), SIGNAL(TargetScanListCountChanged()));
    QSignalSpy changed(list.get(), SIGNAL(DataIsChanged()));
    AnswerDialogs([](TargetScanItemViewModel& dialog) {
        // The same text as a folder is another target.
        dialog.SetPath(QStringLiteral(" C:\\a.exe "));
        dialog.SetTargetType(ScanTargetType::Directory);
        return 1;
    });
    list->AddTargetScanItems();
    ASSERT_TRUE(lastDialog);
    // The existing row is a file, so its path is reserved for files only. That is why the dialog
    // can return the same text as a directory without being refused as a duplicate.
    EXPECT_EQ(QStringList{QStringLiteral("C:\\a.exe")}, lastDialog->GetReservedFilePaths());
    EXPECT_TRUE(lastDialog->GetReservedFolderPaths().isEmpty());
    EXPECT_EQ(2, list->GetTargetScanListCount());
    // The count follows the model's changes, which mark the page changed.
    EXPECT_LE(1, count.count());
    EXPECT_LE(1, changed.count());
    // The new target comes second, after the row that was there, and its blanks are gone: "
    // C:\a.exe " is stored as C:\a.exe.
    const auto written = Written(*list);
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(uint32_t(ps::scan_target_type::Directory), written[1].targetType);
    EXPECT_EQ(u"C:\\a.exe", Text(written[1].targetName));
}

// The first two dialogs answer 1 although their paths are unusable, so the list must check the
// result itself instead of relying on the dialog's validity. The three cases share one list, whose
// count has to stay at 1 after each.
TEST_F(TargetScanTest, AddRefusesEmptyDuplicateAndCancelled)
{
    auto list = MakeList({Item(ps::scan_target_type::File, u"C:\\a.exe")});
    const struct
    {
        QString path;
        int answer;
        uint32_t level;
        const char* trace;
    } cases[] = {
        {QStringLiteral("C:\\a.exe"), 1, 300, "Add new target path failed: already exists"},
        {QStringLiteral("  "), 1, 300, "Add new target path failed: path is empty"},
        {QStringLiteral("C:\\b.exe"), 0, 800,
         "TargetScanListViewModel: QueryParamsForItem canceled..."},
    };
    for (const auto& c : cases) {
        // Drops the traces of the case before, so that a match can only come from this one.
        fixture.settings.host.Clear();
        // Capturing `c` by reference works because the dialog is answered inside the
        // AddTargetScanItems call below, while this case is still current.
        AnswerDialogs([&c](TargetScanItemViewModel& dialog) {
            dialog.SetPath(c.path);
            return c.answer;
        });
        list->AddTargetScanItems();
        EXPECT_EQ(1, list->GetTargetScanListCount()) << c.trace;
        const auto traces = fixture.TracesAt(c.level);
        // A recorded trace is "UI", a tab and the text, and it is compared whole, so a change of
        // wording in the list breaks this test.
        EXPECT_NE(traces.end(),
                  std::find(traces.begin(), traces.end(), std::string("UI\t") + c.trace))
            << c.trace;
    }
}

TEST_F(TargetScanTest, EditKeepsItsOwnPathAndReplacesTheRow)
{
    auto list = MakeList({Item(ps::scan_target_type::File, u"C:\\a.exe"),
                          Item(ps::scan_target_type::File, u"C:\\b.exe")});
    // Selects the second row alone; editing needs exactly one selected row, as the button state
    // test shows.
    odstest::SelectRows(list->property("TargetScanList").value<QObject*>(), {1});
    ASSERT_TRUE(list->GetTargetScanListEditEnabled());
    AnswerDialogs([](TargetScanItemViewModel&) {
        // Unchanged, the path is not its own duplicate.
        return 1;
    });
    list->EditTargetScanItems();
    ASSERT_TRUE(lastDialog);
    EXPECT_EQ(QStringLiteral("C:\\b.exe"), lastDialog->GetPath());
    // Only the other row's path is reserved. Were C:\b.exe in the list too, accepting the dialog
    // unchanged would count as a duplicate.
    EXPECT_EQ(QStringList{QStringLiteral("C:\\a.exe")}, lastDialog->GetReservedFilePaths());
    AnswerDialogs([](TargetScanItemViewModel& dialog) {
        dialog.SetPath(QStringLiteral("D:\\"));
        dialog.SetTargetType(ScanTargetType::Directory);
        return 1;
    });
    // Nothing is selected again before this second edit, so it also shows that the selection
    // survives the first replacement of the row.
    list->EditTargetScanItems();
    const auto written = Written(*list);
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ(u"D:\\", Text(written[1].targetName));
    EXPECT_EQ(uint32_t(ps::scan_target_type::Directory), written[1].targetType);
}

TEST_F(TargetScanTest, ButtonStatesAndTheRemoveGuard)
{
    auto list = MakeList({Item(0, u"a"), Item(0, u"b"), Item(0, u"c")});
    QObject* model = list->property("TargetScanList").value<QObject*>();
    EXPECT_TRUE(list->GetTargetScanListAddEnabled());
    EXPECT_FALSE(list->GetTargetScanListEditEnabled());
    EXPECT_FALSE(list->GetTargetScanListRemoveEnabled());
    // With two rows selected, removing is possible but editing is not, since the dialog takes one
    // target.
    odstest::SelectRows(model, {0, 2});
    EXPECT_TRUE(list->GetTargetScanListAddEnabled());
    EXPECT_FALSE(list->GetTargetScanListEditEnabled());
    EXPECT_TRUE(list->GetTargetScanListRemoveEnabled());
    // Removes both selected rows, the first and the third, and leaves one of the three.
    QMetaObject::invokeMethod(model, "DeleteRequest");
    EXPECT_EQ(1, list->GetTargetScanListCount());

    auto readOnly = MakeList({Item(0, u"a"), Item(0, u"b")}, true);
    QObject* readOnlyModel = readOnly->property("TargetScanList").value<QObject*>();
    odstest::SelectRows(readOnlyModel, {0});
    EXPECT_FALSE(readOnly->GetTargetScanListAddEnabled());
    EXPECT_FALSE(readOnly->GetTargetScanListEditEnabled());
    EXPECT_FALSE(readOnly->GetTargetScanListRemoveEnabled());
    // The model's own removing is on: only the page's flag keeps the rows.
    readOnlyModel->setProperty("IsRemoveEnabled", true);
    QMetaObject::invokeMethod(readOnlyModel, "DeleteRequest");
    // The slots are called directly, past the disabled buttons: each must check the read-only flag
    // itself, leaving both rows in place and opening no dialog.
    readOnly->RemoveTargetScanItems();
    readOnly->AddTargetScanItems();
    EXPECT_EQ(2, readOnly->GetTargetScanListCount());
    EXPECT_TRUE(fixture.opened.empty());
}

} // namespace

namespace {

// The three rows' factories make their view models from the creation
// parameters, and refuse a profile of another type.
TEST_F(TargetScanTest, FactoriesTakeTheirProfileTypes)
{
    namespace task = vzm::vm_list_scanner_task;
    // Reused for each factory; every Create call is followed by a check of the type it left here.
    boost::shared_ptr<QObject> made;
    auto targets = boost::make_shared<TargetScanListViewModel::Profile>(
        ps::ScanTarget(), framework::FieldsDescriptionPtr());
    ui::MakeTargetScanListViewModelFactory()->Create(
        made, boost::make_shared<framework::ui::CreationParameters>(targets));
    EXPECT_NE(nullptr, qobject_cast<TargetScanListViewModel*>(made.get()));

    auto settings = boost::make_shared<framework::CProfile<task::VmListScannerTaskSettings>>(
        task::VmListScannerTaskSettings(), framework::FieldsDescriptionPtr());
    ui::MakeOdsViewModelFactory()->Create(
        made, boost::make_shared<framework::ui::CreationParameters>(settings));
    // Compared by class name, which needs no definition of the page's class in this test.
    EXPECT_STREQ("ui::OdsViewModel", made->metaObject()->className());

    // The dialog's factory takes parameters without a profile, as its input comes from properties
    // such as "Path" and "TargetType".
    ui::MakeTargetScanItemViewModelFactory()->Create(
        made, boost::make_shared<framework::ui::CreationParameters>());
    EXPECT_NE(nullptr, qobject_cast<TargetScanItemViewModel*>(made.get()));

    // The task's settings are not a list of targets, nor the reverse.
    EXPECT_ANY_THROW(ui::MakeTargetScanListViewModelFactory()->Create(
        made, boost::make_shared<framework::ui::CreationParameters>(settings)));
    EXPECT_ANY_THROW(ui::MakeOdsViewModelFactory()->Create(
        made, boost::make_shared<framework::ui::CreationParameters>(targets)));
}

} // namespace
