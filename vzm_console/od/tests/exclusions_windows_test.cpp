// The file exclusion windows end to end, offscreen: the plug-in folder's
// real skin (main.ini, forms, the page script, the "exclusions" texts) read
// through the real lexicon_host.so, forms built by the real formhost.so and
// processed by the script engine, windows made by the real view manager.
// The list window is driven through its widgets, its child windows are
// answered through theirs, and the edited profile is checked. Screenshots
// of every window in "en" and "ru" are kept in
// <build>/screenshots/exclusions/.
#include <qt/viewmodels/exclusions/tests/exclusions_test_support.h>

#include "framework/localizer/tests/localization_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "od/tests/modal_answers.h"
#include "od/tests/window_shots.h"

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <scriptengineservice/script_engine_service.h>

#include <base_services.h>
#include <framework/ui/base/view_model_registry.h>
#include <services/exportimport/exclusion_list.h>
#include <testsupport/temp_env.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

using exclusionstest::Describe;
using exclusionstest::ExclusionsPageTest;
using exclusionstest::MakeSettings;
using exclusionstest::Settings;
using exclusionstest::Texts;
using Strings = std::vector<std::string>;
namespace fs = framework::services;
namespace xfile = ::services::export_import;

std::string PluginFolder()
{
    return localizertest::PluginFolder();
}

using odtest::Find;

using odtest::ModalAnswers;

// The application comes first: the windows need QApplication.
class ExclusionsWindowsTest : public uitest::ApplicationGuard, public ExclusionsPageTest
{
protected:
    // The real window stack in `language`.
    void StartGui(const std::string& language)
    {
        // Each service is set up after those it builds on: localisation first, then the Qt wrapper
        // that takes its localizer factory, and the view manager last. StopGui undoes the steps in
        // reverse, so a new step needs its counterpart there.
        const std::string skin = PluginFolder() + "/skin";
        ASSERT_TRUE(fs::InitLocalization(GetServiceLocator(), localizertest::W(PluginFolder()),
                                         localizertest::W(skin), language));
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), localizertest::W(skin));
        framework::InitQtUiLoader(localizertest::W(PluginFolder()));
        auto engine = fs::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/exclusions.js");
        // The call returns the creation object that was in force, which StopGui puts back.
        m_previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
        // These names identify view models, not windows. The list window itself is opened as
        // "ProfileFileExclusions".
        registry->RegisterFactory("FileExclusionList",
                                  ui::FileExclusionListViewModelFactory::Make());
        registry->RegisterFactory("ExclusionPath", ui::ExclusionPathViewModelFactory::Make());
        fs::InitViewManager(registry, localizertest::W(skin + "/resources/neutral/decl/main.ini"));
    }
    // Releases the window before the services that it and its view model use, then frees them in
    // the reverse order of StartGui.
    void StopGui()
    {
        window.reset();
        fs::FreeViewManager();
        framework::ui::SetViewCreation(m_previousCreation);
        fs::FreeScriptEngineService();
        framework::FreeQtUiLoader();
        fs::FreeQtLocaliserWrapper();
        fs::FreeLocalization();
    }
    // Cleans up when a test ends early through a failed assertion, and while QApplication still
    // exists, since that belongs to a base class. After a test that has already called StopGui it
    // runs a second time, so every step in there must cope with having nothing left to free.
    ~ExclusionsWindowsTest() override { StopGui(); }

    // The returned widget belongs to the view held in `window`, so the pointer is good only until
    // StopGui. The profile stays in the fixture, where a test can read what the OK button wrote.
    QWidget* OpenList(const Settings& settings, bool readOnly = false)
    {
        profile = boost::make_shared<framework::CProfile<Settings>>(
            settings, framework::FieldsDescriptionPtr());
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(
            boost::shared_ptr<framework::Profile>(profile));
        // Set only when asked for, so the editable case also covers parameters without this
        // property.
        if (readOnly)
            parameters->SetProperty("IsReadOnly", true);
        window = fs::GetViewManager()->Create("ProfileFileExclusions", parameters);
        EXPECT_TRUE(window);
        auto* widget = dynamic_cast<QWidget*>(window.get());
        widget->show();
        // Delivers the pending show, layout and paint events before a test reads the widgets or
        // takes a picture.
        QApplication::processEvents();
        return widget;
    }
    // Passes the current language along, so the pictures of the two passes are kept apart.
    void Shoot(QWidget* widget, const std::string& name)
    {
        odtest::Shoot(widget, "exclusions", name, language);
    }
    // Clicking a disabled button does nothing in Qt and reports nothing, so the state is asserted
    // first to make such a click fail visibly.
    static void Click(QWidget* window, const char* button)
    {
        QPushButton* pushButton = Find<QPushButton>(window, button);
        ASSERT_TRUE(pushButton->isEnabled()) << button;
        pushButton->click();
    }
    // Files live in the temporary folder. The second language pass writes the same names again.
    QString FileName(const std::string& name) const
    {
        return QString::fromStdString(folder / name);
    }

    std::string language;
    testsupport::TempFolder folder;
    // Points the user's configuration folder at the temporary one, so a run neither reads nor
    // changes real settings. It takes its path from `folder` and must stay declared after it.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder.Path()};
    // Stands in for the desktop's file dialogs: its `choice` is the path the next import or export
    // gets.
    uitest::ScopedDesktopServices desktop;
    boost::shared_ptr<framework::ui::IView> window;

private:
    boost::shared_ptr<framework::ui::IViewCreation> m_previousCreation;
};

// Texts expected in one language, stored as UTF-8, which is why the checks convert them with
// fromUtf8. The counts belong to the profile the test opens, with one folder and one mask.
struct LanguageCase
{
    const char* language;
    const char* listGroup;
    const char* counts;
    const char* folderKind;
    const char* pathTitle;
    const char* wildcardState;
};

const LanguageCase kLanguages[] = {
    {"en", "Excluded folders and files", "Folders: 1, file masks: 1", "Folder", "Exclusion",
     "A folder path cannot contain * or ?. Add it as a file mask."},
    {"ru", "Исключённые папки и маски файлов", "Папок: 1, масок файлов: 1", "Папка", "Исключение",
     "Путь к папке не может содержать * или ?. Добавьте его как маску файлов."},
};

TEST_F(ExclusionsWindowsTest, TheListWindowItsItemWindowAndItsQuestions)
{
    // The whole window stack is started and stopped for each language, because the language is
    // fixed when localisation is set up.
    for (const LanguageCase& lang : kLanguages) {
        SCOPED_TRACE(lang.language);
        language = lang.language;
        StartGui(language);
        QWidget* list = OpenList(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}, {u"exe"}));
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(QString::fromUtf8(lang.listGroup), Find<QGroupBox>(list, "listGroup")->title());
        EXPECT_EQ(QString::fromUtf8(lang.counts), Find<QLabel>(list, "listCounts")->text());
        QTreeView* tree = Find<QTreeView>(list, "exclusionList");
        ASSERT_NE(nullptr, tree->model());
        ASSERT_EQ(2, tree->model()->rowCount());
        // Collects the kind column of both rows instead of checking one position, so the test does
        // not depend on how the tree is sorted.
        QStringList kinds;
        for (int row = 0; row < 2; ++row)
            kinds << tree->model()->index(row, 1).data().toString();
        EXPECT_TRUE(kinds.contains(QString::fromUtf8(lang.folderKind)))
            << kinds.join(",").toStdString();
        // No row has been selected yet, so there is nothing to edit.
        EXPECT_FALSE(Find<QPushButton>(list, "editButton")->isEnabled());
        Shoot(list, "ProfileFileExclusions");

        // The file-type filter through its widgets.
        Find<QLineEdit>(list, "typesText")->setText("exe \"old copy\"");
        // Moves away from the wanted choice and back, so that the final state results from a real
        // change of the radio buttons.
        Find<QRadioButton>(list, "typesScanOnly")->click();
        Find<QRadioButton>(list, "typesExclude")->click();
        Find<QCheckBox>(list, "caseSensitive")->setChecked(true);

        // Add: a wildcard folder is refused in the window, then entered as a
        // file mask.
        ModalAnswers answers;
        // The dialog is modal, so the click that opens it does not return until it is closed. Its
        // answer must therefore be registered and armed before the click, and Done afterwards
        // confirms that the dialog did appear.
        answers.Expect("ExclusionPath", [&](QWidget* dialog) {
            EXPECT_EQ(QString::fromUtf8(lang.pathTitle), dialog->windowTitle());
            EXPECT_FALSE(Find<QPushButton>(dialog, "okButton")->isEnabled()) << "no path yet";
            Find<QLineEdit>(dialog, "pathEdit")->setText("C:\\Logs\\*.log");
            EXPECT_EQ(QString::fromUtf8(lang.wildcardState),
                      Find<QLabel>(dialog, "stateText")->text());
            EXPECT_FALSE(Find<QPushButton>(dialog, "okButton")->isEnabled());
            Shoot(dialog, "ExclusionPath");
            // The text stays in the field, and only the kind changes. The same path that was
            // refused as a folder is now accepted, and the subfolder option no longer applies.
            Find<QRadioButton>(dialog, "kindFileMask")->click();
            EXPECT_FALSE(Find<QCheckBox>(dialog, "recursive")->isEnabled());
            EXPECT_TRUE(Find<QLabel>(dialog, "stateText")->text().isEmpty());
            Click(dialog, "okButton");
        });
        answers.Arm();
        Click(list, "addButton");
        EXPECT_TRUE(answers.Done());

        // Import into the list that has rows: add, and a folder listed with
        // the other subfolder setting.
        xfile::ExclusionList file;
        // C:\Data is already listed with subfolders and comes here without them, which provokes
        // the second question. D:\New and *.bak are simply new.
        file.paths = MakeSettings({{u"C:\\Data", false}, {u"D:\\New", true}}, {}).paths;
        file.excludeMasks = MakeSettings({}, {u"*.bak"}).excludeMasks;
        ASSERT_EQ(0, xfile::SaveExclusionsToXml(
                         GetServiceLocator(),
                         framework::utils::QStringToPyxString(FileName("in.xml")), file));
        desktop.services->choice = FileName("in.xml");
        // The answers are listed in the order the questions come up: first how to import, then
        // what to do about the conflicting folder.
        answers.Expect("ImportExclusionsQueryAddImport", [&](QWidget* dialog) {
            Shoot(dialog, "ImportExclusionsQueryAddImport");
            Click(dialog, "addButton");
        });
        answers.Expect("ImportExclusionsQueryOverwriteExistance", [&](QWidget* dialog) {
            EXPECT_TRUE(Find<QLabel>(dialog, "questionText")->text().contains("C:\\Data"));
            EXPECT_TRUE(Find<QCheckBox>(dialog, "doNotNotify")->isEnabled());
            Shoot(dialog, "ImportExclusionsQueryOverwriteExistance");
            Click(dialog, "overwriteButton");
        });
        answers.Arm();
        Click(list, "importButton");
        EXPECT_TRUE(answers.Done());
        EXPECT_FALSE(Find<QLabel>(list, "fileResult")->isVisible());
        // Three rows were there: C:\Data, *.tmp and C:\Logs\*.log. The import adds D:\New and
        // *.bak, while the overwritten C:\Data keeps its single row, which makes five.
        EXPECT_EQ(5, tree->model()->rowCount());

        // Export of the selected rows.
        tree->selectionModel()->select(tree->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        desktop.services->choice = FileName("out.xml");
        answers.Expect("ExportExclusionsQueryIsSelected", [&](QWidget* dialog) {
            Shoot(dialog, "ExportExclusionsQueryIsSelected");
            Click(dialog, "selectedButton");
        });
        answers.Arm();
        Click(list, "exportButton");
        EXPECT_TRUE(answers.Done());
        xfile::ExclusionList written;
        ASSERT_EQ(0, xfile::LoadExclusionsFromXml(
                         GetServiceLocator(),
                         framework::utils::QStringToPyxString(FileName("out.xml")), written));
        // One selected row must give one entry. The sum is checked because the first row may be a
        // folder or a mask, depending on the sorting.
        EXPECT_EQ(1u, written.paths.size() + written.excludeMasks.size());

        // A file that is no exclusion file is reported on the page.
        testsupport::WriteFile(folder / "other.xml", "<?xml version=\"1.0\"?><Other/>");
        desktop.services->choice = FileName("other.xml");
        answers.Expect("ImportExclusionsQueryAddImport",
                       [&](QWidget* dialog) { Click(dialog, "addButton"); });
        answers.Arm();
        Click(list, "importButton");
        // The same label was hidden after the successful import above, so its being visible now
        // marks the failure.
        EXPECT_TRUE(Find<QLabel>(list, "fileResult")->isVisible());
        Shoot(list, "ProfileFileExclusions-result");

        // OK writes the page into the profile.
        Click(list, "okButton");
        const Settings& stored = *profile->Get();
        // The quotation marks keep the space inside one entry, so the typed text gives two file
        // types and not three.
        EXPECT_EQ((Strings{"exe", "old copy"}), Texts(stored.extensions));
        EXPECT_TRUE(stored.isExtensionsExcluded);
        EXPECT_TRUE(stored.isCaseSensitive);
        // "F+" is a folder with its subfolders, "F-" one without, and "M" a file mask. C:\Data
        // began as "F+" and became "F-" through the overwrite. The rejected file has added and
        // removed nothing.
        EXPECT_EQ((Strings{"F- C:\\Data", "F+ D:\\New", "M *.tmp", "M C:\\Logs\\*.log", "M *.bak"}),
                  Describe(stored));
        // Destroys the window, so `list` and `tree` must not be used after this. The next pass
        // starts from a clean stack.
        StopGui();
    }
}

TEST_F(ExclusionsWindowsTest, AReadOnlyListOffersOnlyItsExport)
{
    language = "en";
    StartGui(language);
    QWidget* list = OpenList(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}, {u"exe"}), true);
    ASSERT_NE(nullptr, list);
    // The edit button would be disabled without a selection in any case, so the other three carry
    // the proof that the read-only property is honoured.
    for (const char* button : {"addButton", "editButton", "removeButton", "importButton"})
        EXPECT_FALSE(Find<QPushButton>(list, button)->isEnabled()) << button;
    // Export only reads the list, so it stays available.
    EXPECT_TRUE(Find<QPushButton>(list, "exportButton")->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(list, "typesText")->isEnabled());
    EXPECT_FALSE(Find<QRadioButton>(list, "typesExclude")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(list, "caseSensitive")->isEnabled());
    Shoot(list, "ProfileFileExclusions-readonly");
}

} // namespace
