// The network protection windows of the real plug-in inside a group
// policy's property sheet, as an administrator uses them: the activity
// scanner switched on with another action, two rules excluded through
// "NetworkProtectionScanActivitiesSettings", three exclusions added (the
// first one invalid, shown with its status, then corrected), the sheet
// applied and the saved parameter tree read back: exactly the edited fields
// changed. Then the exclusions as the dialog of "PolicyOtherSettings", and a
// sheet cancelled after an edit, which leaves the file as it was; and the
// FSTEC configuration, whose sheet has no network protection pages. Every
// window is grabbed in English and Russian into the test's folder (or
// VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"

#include <console/params_file.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using console_host_test::Child;
using console_host_test::kStateWaitMs;
using console_host_test::WaitUntil;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

// The policy value below the section at `path`, each level entered through
// its "VDPRSS_Val": the wrapper container of the last name (whose
// "VDPRSS_Val" is the stored value), the tree's own.
VDPAR::Params* FieldIn(VDPAR::Params* root, std::initializer_list<const char16_t*> path)
{
    // These three levels are entered by name alone; from the section down, FieldIn steps into
    // "VDPRSS_Val" before each name.
    std::vector<const char16_t*> names = {u"VZM", u"5.0.0.0", u"VZM_POLICY"};
    VDPAR::Params* at = root;
    CAutoPtr<VDPAR::Params> held;
    for (const char16_t* name : names) {
        held = CAutoPtr<VDPAR::Params>(CAutoPtr<VDPAR::Value>(at->GetValue(name))->GetParams());
        at = held.get();
    }
    // For {netActivityScannerSettings, enabled} the walk is "VDPRSS_Val",
    // netActivityScannerSettings, "VDPRSS_Val", enabled. It ends at the wrapper of the last name
    // without entering its "VDPRSS_Val", so the same path serves for reading, through Stored, and
    // for replacing the value.
    for (const char16_t* name : path) {
        CAutoPtr<VDPAR::Params> inside(
            CAutoPtr<VDPAR::Value>(at->GetValue(u"VDPRSS_Val"))->GetParams());
        held = CAutoPtr<VDPAR::Params>(CAutoPtr<VDPAR::Value>(inside->GetValue(name))->GetParams());
        at = held.get();
    }
    return at;
}

// Takes the last step that FieldIn leaves out, from the wrapper to the value in it.
CAutoPtr<VDPAR::Value> Stored(VDPAR::Params* root, std::initializer_list<const char16_t*> path)
{
    return CAutoPtr<VDPAR::Value>(FieldIn(root, path)->GetValue(u"VDPRSS_Val"));
}

// Gives UTF-8, so the Russian descriptions and comments can stand in the same std::string as the
// numbers. The length is not passed, so the text must end with a null character.
std::string Narrow(const char16_t* text)
{
    return QString::fromUtf16(text).toStdString();
}

// "generator:rule:revision description" of each element of a rule list.
std::vector<std::string> Rules(VDPAR::Value* array)
{
    // Keeps the order of the stored array, which the test compares as well as the contents.
    std::vector<std::string> rules;
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        CAutoPtr<VDPAR::Params> rule(CAutoPtr<VDPAR::Value>(array->GetAt(i))->GetParams());
        // The cast prints a number with its top bit set as a positive one: a stored -1 would read
        // 4294967295.
        auto number = [&](const char16_t* name) {
            return std::to_string(uint32_t(CAutoPtr<VDPAR::Value>(rule->GetValue(name))->GetInt()));
        };
        // The space is written even when the description is empty, so a rule without one reads
        // "119:4:1 " and the expected text must end with that space too.
        rules.push_back(
            number(u"generatorId") + ":" + number(u"ruleId") + ":" + number(u"revision") + " " +
            Narrow(CAutoPtr<VDPAR::Value>(rule->GetValue(u"description"))->GetString()));
    }
    return rules;
}

// "type bytes/prefix vlanMatch vlanTag action comment" of each exclusion.
std::vector<std::string> Exclusions(VDPAR::Value* array)
{
    std::vector<std::string> exclusions;
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        CAutoPtr<VDPAR::Params> item(CAutoPtr<VDPAR::Value>(array->GetAt(i))->GetParams());
        CAutoPtr<VDPAR::Params> mask(
            CAutoPtr<VDPAR::Value>(item->GetValue(u"addressMask"))->GetParams());
        // Takes the container as a parameter because one line mixes two of them: the action
        // belongs to the exclusion, the other numbers to its address mask.
        auto number = [](VDPAR::Params* from, const char16_t* name) {
            return std::to_string(CAutoPtr<VDPAR::Value>(from->GetValue(name))->GetInt());
        };
        uint32_t size = 0;
        const unsigned char* bytes =
            CAutoPtr<VDPAR::Value>(mask->GetValue(u"bytes"))->GetBlob(&size);
        std::ostringstream text;
        text << number(mask.get(), u"type") << " ";
        // The cast to int prints each byte as a decimal number; without it the stream would write
        // the raw character. IPv6 addresses get the same dotted form, so fe80:: starts with
        // "254.128".
        for (uint32_t b = 0; b < size; ++b)
            text << (b ? "." : "") << int(bytes[b]);
        text << "/" << number(mask.get(), u"subnetBitsAmount") << " "
             << number(mask.get(), u"vlanMatch") << " " << number(mask.get(), u"vlanTag") << " "
             << number(item.get(), u"action") << " "
             << Narrow(CAutoPtr<VDPAR::Value>(item->GetValue(u"comment"))->GetString());
        exclusions.push_back(text.str());
    }
    return exclusions;
}

// Zero or fewer times gives an empty string.
std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Reads in binary mode, so that two calls compare the exact bytes of the file. A file that cannot
// be opened gives an empty string, not an error.
std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What differs between the two runs of the editing test. The char texts are UTF-8 and are looked
// for in the windows; the char16_t texts are typed into the lists and then expected in the saved
// tree.
struct Language
{
    // Chooses the host's language and also names its folder, the policy file and the screenshots,
    // which keeps the two runs apart.
    const char* code;
    const char* group;
    const char* invalidStatus;
    // The summary expected on the page after the dialog is closed, so it must agree with the
    // categories that the test leaves checked there.
    const char* categories;
    // The number in it is the number of rules the test adds in the dialog; adding another rule
    // there means changing both languages.
    const char* rulesCount;
    const char16_t* ruleDescription;
    const char16_t* comment;
};

// The fields are filled by position, so a new member of Language must be added at the same place
// in both rows.
const Language kLanguages[] = {
    {"en", "Network threat protection", "Write the address, then novlan, vlan and a tag, or vlan *",
     "Detected: trojans, other threats", "Excluded rules: 2", u"False alarm on the backup network",
     u"Backup servers"},
    {"ru", "Защита от сетевых угроз", "Запишите адрес, затем novlan, vlan и тег или vlan *",
     "Обнаруживаются: троянские программы, прочие угрозы", "Исключённых правил: 2",
     u"Ложное срабатывание в резервной сети", u"Серверы резервного копирования"},
};

class NetworkPagesTest : public console_host_test::ProductPluginTest
{
protected:
    // Runs once, before the first test of the suite, so the tests share the copied plug-in
    // folders.
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    // Each combination gets a host folder of its own: "host-en" and "host-en-fstec", for example,
    // so a standard and an FSTEC host do not share one.
    console_host::HostOptions Options(const std::string& language, bool fstec = false) const
    {
        console_host::HostOptions options =
            HostOptionsFor(m_temp / ("host-" + language + (fstec ? "-fstec" : "")), language);
        options.traceLevel = 700;
        options.fstec = fstec;
        return options;
    }
    // Selects the page of `windowId`, creating the pages before it on the
    // way; -1 when the sheet has none.
    static long PageOf(Sheet& sheet, const std::string& windowId)
    {
        // A page that refuses to be selected is passed over. The window id is read after the
        // selection, and the page that is found stays the selected one, so callers can go on to
        // work with it.
        for (long i = 0; i < sheet.PageCount(); ++i) {
            if (!sheet.Select(i))
                continue;
            if (sheet.WindowId(i) == windowId)
                return i;
        }
        return -1;
    }
    static void Click(QWidget* parent, const char* name)
    {
        // Clicks near the left edge, not in the middle: a check box wider than its text does not
        // react to a click beyond the text, while its indicator is at the left. The same point is
        // good for push buttons.
        if (auto* button = Child<QAbstractButton>(parent, name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        }
    }
    // Opens the cell's editor, as a double click does, and enters `text`.
    static void Type(QTreeView* view, int row, int column, const QString& text)
    {
        // For a cell that already exists. A row just made by "addButton" has its editor open, and
        // there the tests call EnterIntoEditor directly.
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);
        view->edit(index);
        EnterIntoEditor(view, text);
    }
    // Enters `text` into the cell editor that is open and closes it with
    // Return, until the edit has ended.
    static void EnterIntoEditor(QTreeView* view, const QString& text)
    {
        // An editor that was closed earlier can remain a child of the viewport, hidden, until its
        // deferred deletion runs, so just a visible one counts.
        QLineEdit* editor = nullptr;
        for (QLineEdit* candidate : view->viewport()->findChildren<QLineEdit*>())
            if (candidate->isVisible())
                editor = candidate;
        // A failed ASSERT returns from this function alone; the test that called it goes on and
        // reports its own failures after this one.
        ASSERT_NE(nullptr, editor);
        // Replaces whatever the cell held, so correcting a row needs the whole new text, not the
        // difference.
        editor->setText(text);
        console_host_test::ReturnInto(editor);
    }
    // The view of the page of `windowId` (the pages of a sheet share names
    // such as "addButton").
    static QWidget* PageView(Sheet& sheet, const char* windowId)
    {
        // The view's object name is the window id. Looking up fields below this view, not below
        // the sheet, is what keeps equal names on different pages apart. EXPECT is used because
        // the ASSERT macros cannot stand in a function that returns a value.
        QWidget* view = sheet.findChild<QWidget*>(QString::fromLatin1(windowId));
        EXPECT_NE(nullptr, view) << windowId;
        return view;
    }
    static QString Cell(QTreeView* view, int row, int column)
    {
        return view->model()->index(row, column).data().toString();
    }
};

TEST_F(NetworkPagesTest, AnAdministratorEditsTheNetworkProtectionAndTheSavedTreeHoldsTheEdits)
{
    for (const Language& lang : kLanguages) {
        SCOPED_TRACE(lang.code);
        const std::string code = lang.code;
        Host host(Options(code));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.policy = m_temp / ("policy-" + code + ".params");
        LoadWithDefaults(host, files, "");
        // The baseline for the comparison at the end. It is read after LoadWithDefaults and before
        // the sheet opens, so that it differs from the saved file by the sheet's edits alone.
        CAutoPtr<VDPAR::Params> before(VDPAR::ReadParamsFile(files.policy));

        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        EXPECT_NE(std::string::npos, sheet.TreeText().find(lang.group)) << sheet.TreeText();

        // The attack blocker and the activity scanner.
        ASSERT_GE(PageOf(sheet, "NetworkIpsIdsGeneralSettings"), 0) << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, code + "-NetworkIpsIdsGeneralSettings");
        QWidget* ips = PageView(sheet, "NetworkIpsIdsGeneralSettings");
        auto* scannerAction = Child<QComboBox>(ips, "activityScannerAction");
        ASSERT_NE(nullptr, scannerAction);
        EXPECT_FALSE(scannerAction->isEnabled()); // the scanner is off
        // Must come before the action is chosen: the combo box is disabled until the scanner is
        // on.
        Click(ips, "activityScannerEnabled");
        EXPECT_TRUE(scannerAction->isEnabled());
        // The index is also the number expected in the saved "action" field, so reordering the
        // entries of this box would show up there.
        scannerAction->setCurrentIndex(3); // block the connection and the sender
        // Switching the scanner on must leave the other protection of the page alone.
        EXPECT_FALSE(Child<QCheckBox>(ips, "attackBlockerEnabled")->isChecked());

        console_host_test::ModalScript modals;
        // Registered before the button is clicked, because the dialog is modal and the script has
        // to work in it while it is open. An ASSERT that fails inside leaves the lambda, not the
        // test.
        modals.Expect("NetworkProtectionScanActivitiesSettings", [&](QWidget* dialog) {
            Shoot(dialog, code + "-NetworkProtectionScanActivitiesSettings");
            // The group titles are whole in either language.
            for (const std::string& problem : console_host_test::LayoutFaults(dialog))
                if (problem.find(": its title ") != std::string::npos)
                    ADD_FAILURE() << problem;
            EXPECT_TRUE(Child<QCheckBox>(dialog, "trojan")->isChecked());
            // Together with "trojan", which is checked from the start, this gives the two
            // categories of the label and the saved value 5.
            Click(dialog, "other");
            auto* rules = Child<QTreeView>(dialog, "rulesList");
            ASSERT_NE(nullptr, rules);
            Click(dialog, "addButton");
            // Adding a rule opens the editor of its first cell, which takes the three numbers as
            // one text: generator 1, rule 2003, revision 7.
            EnterIntoEditor(rules, "1:2003:7");
            Type(rules, 0, 2, QString::fromStdU16String(lang.ruleDescription));
            Click(dialog, "addButton");
            // This rule gets no description, which covers saving an empty one.
            EnterIntoEditor(rules, "119:4:1");
            ASSERT_EQ(2, rules->model()->rowCount());
            // The first rule must still be in row 0 after the second was added.
            EXPECT_EQ("1:2003:7", Cell(rules, 0, 0));
            Shoot(dialog, code + "-NetworkProtectionScanActivitiesSettings-rules");
            Click(dialog, "okButton");
        });
        Click(ips, "activityScannerSettingsButton");
        EXPECT_TRUE(modals.Done());
        EXPECT_TRUE(modals.Unexpected().empty());
        auto* categories = Child<QLabel>(ips, "activityScannerCategories");
        auto* rulesCount = Child<QLabel>(ips, "activityScannerRules");
        ASSERT_TRUE(categories && rulesCount);
        // The labels may follow the dialog with a delay, so they are waited for. The two
        // comparisons after it repeat the condition so that a failure prints the actual texts.
        EXPECT_TRUE(WaitUntil([&] {
            return categories->text() == QString::fromUtf8(lang.categories) &&
                   rulesCount->text() == QString::fromUtf8(lang.rulesCount);
        }));
        EXPECT_EQ(QString::fromUtf8(lang.categories), categories->text());
        EXPECT_EQ(QString::fromUtf8(lang.rulesCount), rulesCount->text());
        EXPECT_TRUE(sheet.IsModified());
        Shoot(&sheet, code + "-NetworkIpsIdsGeneralSettings-edited");

        // Here the page is just opened and grabbed; its exclusions button and an edit are tried in
        // the second sheet.
        ASSERT_GE(PageOf(sheet, "PolicyOtherSettings"), 0);
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, code + "-PolicyOtherSettings");

        // Three exclusions, the first one invalid until corrected.
        ASSERT_GE(PageOf(sheet, "NetworkExcludeListSettings"), 0);
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        QWidget* exclusions = PageView(sheet, "NetworkExcludeListSettings");
        // The same window serves as a page and as a dialog. As a page it leaves OK and Cancel to
        // the sheet; the second sheet checks that the dialog shows them.
        EXPECT_FALSE(Child<QWidget>(exclusions, "dialogButtons")->isVisible());
        auto* list = Child<QTreeView>(exclusions, "exclusionList");
        ASSERT_NE(nullptr, list);
        Click(exclusions, "addButton");
        EnterIntoEditor(list, "10.0.0.1");
        ASSERT_EQ(1, list->model()->rowCount());
        // An address without a VLAN part is refused, but its row stays in the list, with the
        // reason in column 1.
        EXPECT_EQ(QString::fromUtf8(lang.invalidStatus), Cell(list, 0, 1));
        Click(exclusions, "addButton");
        EnterIntoEditor(list, "192.168.1.0/24 novlan");
        Click(exclusions, "addButton");
        EnterIntoEditor(list, "fe80::/64 vlan *");
        ASSERT_EQ(3, list->model()->rowCount());
        // The action is set through the model, since EnterIntoEditor can fill a line edit but no
        // other kind of editor. The value 3 is what the saved "action" must hold.
        EXPECT_TRUE(list->model()->setData(list->model()->index(2, 2), 3)); // always allow
        Type(list, 2, 3, QString::fromStdU16String(lang.comment));
        // A validation, as the console's OK asks for, opens the bad row.
        EXPECT_FALSE(sheet.Apply());
        // The label is shown while the list has an invalid row and goes away as soon as the row is
        // corrected, before the next Apply.
        EXPECT_TRUE(Child<QLabel>(exclusions, "listState")->isVisible());
        Shoot(&sheet, code + "-NetworkExcludeListSettings-invalid");
        Type(list, 0, 0, "10.0.0.1 vlan 7");
        EXPECT_NE(QString::fromUtf8(lang.invalidStatus), Cell(list, 0, 1));
        EXPECT_FALSE(Child<QLabel>(exclusions, "listState")->isVisible());
        Shoot(&sheet, code + "-NetworkExcludeListSettings");

        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        host.CloseSheet();

        // The saved tree holds the edits and nothing else changed.
        CAutoPtr<VDPAR::Params> saved(VDPAR::ReadParamsFile(files.policy));
        EXPECT_TRUE(Stored(saved.get(), {u"netActivityScannerSettings", u"enabled"})->GetBool());
        EXPECT_EQ(3, Stored(saved.get(), {u"netActivityScannerSettings", u"action"})->GetInt());
        EXPECT_EQ(5, Stored(saved.get(), {u"netActivityScannerSettings", u"categories"})->GetInt());
        EXPECT_EQ(
            (std::vector<std::string>{"1:2003:7 " + Narrow(lang.ruleDescription), "119:4:1 "}),
            Rules(Stored(saved.get(), {u"netActivityScannerSettings", u"rulesToExclude"}).get()));
        EXPECT_EQ((std::vector<std::string>{"0 10.0.0.1/255 2 7 0 ", "0 192.168.1.0/24 0 0 0 ",
                                            "1 254.128" + Repeat(".0", 14) + "/64 3 0 3 " +
                                                Narrow(lang.comment)}),
                  Exclusions(Stored(saved.get(),
                                    {u"netFilterSettings", u"excludeSettings", u"excludesList"})
                                 .get()));
        // Puts the old values of the five edited fields back into the saved tree. What still
        // differs afterwards is a change nobody asked for. A test that edits another field must
        // add its path here. Each path spells out its type because the loop cannot deduce one from
        // nested braces.
        for (std::initializer_list<const char16_t*> path :
             {std::initializer_list<const char16_t*>{u"netActivityScannerSettings", u"enabled"},
              {u"netActivityScannerSettings", u"action"},
              {u"netActivityScannerSettings", u"categories"},
              {u"netActivityScannerSettings", u"rulesToExclude"},
              {u"netFilterSettings", u"excludeSettings", u"excludesList"}})
            FieldIn(saved.get(), path)->SetValue(u"VDPRSS_Val", Stored(before.get(), path).get());
        EXPECT_EQ(0, saved->Compare(before.get())) << VDPAR::WriteParamsText(saved.get()).size();

        // The exclusions as the dialog of "PolicyOtherSettings"; a sheet
        // cancelled after an edit writes nothing.
        const std::string applied = FileText(files.policy);
        // Loads the applied file again, so the second sheet starts from the saved exclusions and
        // not from what the first sheet held.
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& again = *host.CurrentSheet();
        ASSERT_GE(PageOf(again, "PolicyOtherSettings"), 0);
        ASSERT_TRUE(again.WaitIdle(kStateWaitMs));
        QWidget* other = PageView(again, "PolicyOtherSettings");
        modals.Expect("NetworkExcludeListSettings", [&](QWidget* dialog) {
            EXPECT_TRUE(Child<QWidget>(dialog, "dialogButtons")->isVisible());
            auto* rows = Child<QTreeView>(dialog, "exclusionList");
            ASSERT_NE(nullptr, rows);
            EXPECT_EQ(3, rows->model()->rowCount());
            // The stored form turns back into the text as it was typed: the 255 that stands for no
            // prefix is not shown.
            EXPECT_EQ("10.0.0.1 vlan 7", Cell(rows, 0, 0));
            Shoot(dialog, code + "-NetworkExcludeListSettings-dialog");
            Click(dialog, "cancelButton");
        });
        Click(other, "exclusionsButton");
        EXPECT_TRUE(modals.Done());
        // Any change would do to make the sheet modified; this one is above 2147483647, the
        // largest signed 32-bit number, and still fits an unsigned one.
        Child<QDoubleSpinBox>(other, "blockTimeout")->setValue(4000000000.0);
        // The page reports the change through the event loop.
        EXPECT_TRUE(WaitUntil([&] { return again.IsModified(); }));
        again.Cancel();
        host.CloseSheet();
        // Compares the bytes of the file, which is stricter than comparing the trees: even a
        // rewrite with the same values in another layout would fail.
        EXPECT_EQ(applied, FileText(files.policy));
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

// With the FSTEC configuration the sheet offers no network protection.
TEST_F(NetworkPagesTest, TheFstecConfigurationHasNoNetworkProtectionPages)
{
    // Indexed by the loop's flag: pages[0] is the standard configuration, pages[1] the FSTEC one.
    long pages[2] = {0, 0};
    for (bool fstec : {false, true}) {
        SCOPED_TRACE(fstec ? "FSTEC" : "standard");
        Host host(Options("en", fstec));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles files;
        files.policy = m_temp / (fstec ? "policy-fstec.params" : "policy-standard.params");
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        pages[fstec] = sheet.PageCount();
        const std::string tree = sheet.TreeText();
        // Each title must be in the tree exactly when the configuration is not FSTEC. The standard
        // run proves that the titles are spelled as the sheet shows them; otherwise their absence
        // in the FSTEC run would mean nothing.
        for (const char* title : {"Network threat protection", "Web address filtering",
                                  "Other network settings", "Network exclusions"})
            EXPECT_EQ(!fstec, tree.find(title) != std::string::npos) << title << "\n" << tree;
        if (fstec)
            Shoot(&sheet, "en-GroupPolicy-fstec");
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
    // One page for each of the four titles above, so the FSTEC sheet must lack these and no
    // others.
    EXPECT_EQ(pages[0] - 4, pages[1]);
}

} // namespace
