// The anti-malware scan settings and threat types windows end to end,
// offscreen: the plug-in folder's real main.ini, forms, common script and
// texts, served by the real lexicon_host.so and formhost.so, windows made by
// the view manager through the registration table. The settings dialog is
// run modally and driven through its widgets; its threat types button opens
// the real nested dialog, answered through its widgets as well; OK writes
// the edits into the profile. Screenshots of both windows in "en" and "ru"
// are kept in <build>/screenshots/avscan_windows/.
#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/tests/widgets_test_support.h"

#include <settingsaccessor/tests/settings_fixture.h>
#include <testsupport/screenshots.h>

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/viewmodels/view_model_rows.h>
#include <scriptengineservice/script_engine_service.h>

#include <profile_store_schema/structures.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace services = framework::services;
using vzm::profile_store::AvProtectionSettings;

// The folder comes from the build as a macro. The windows under test and the files read by
// ReadSkinFile are both found below it.
const std::string kPluginFolder = VZM_PLUGIN_DIR_PATH;

// Widens byte by byte, which is correct for ASCII text only.
std::u16string W(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// What the windows must show in one language. The language field is also what localization is
// started with and the suffix of the screenshot names. The malwareKind text is a fragment looked
// for inside the detected threats label; the other texts are compared whole.
struct Texts
{
    const char* language;
    QString settingsTitle;
    QString threatsTitle;
    QString scanArchives;
    QString heuristicDeep;
    QString malwareKind;
    QString ok;
};

const Texts kTexts[] = {
    {"en", "Scan settings", "Threat types", "Scan archives", "Deep", "malicious tools", "OK"},
    {"ru", QString::fromUtf8("Параметры проверки"), QString::fromUtf8("Типы угроз"),
     QString::fromUtf8("Проверять архивы"), QString::fromUtf8("Глубокий"),
     QString::fromUtf8("вредоносные утилиты"), QString::fromUtf8("ОК")},
};

// Searches all descendants by type and object name. A failed search is recorded but does not end
// the test, and null is returned, so code that goes on with several widgets checks them first.
// Inside this template W is the widget type and hides the function W above.
template <class W> W* Child(QWidget* window, const char* name)
{
    W* found = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(nullptr, found) << name;
    return found;
}

// Runs `step` on the modal window named `windowId` once it is the active
// modal window (polled on the event loop, at most 10 s).
void WhenModal(const QString& windowId, std::function<void(QWidget*)> step)
{
    // Both objects live on the heap because this function returns before the modal loop that fires
    // the timer has even started. The handler owns them and frees them on the one tick that gets
    // past its first check.
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    // The window name and the step are copied into the handler, but whatever the step itself
    // captured by reference has to live until the step has run.
    QObject::connect(timer, &QTimer::timeout, [timer, clock, windowId, step] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool expired = clock->elapsed() > 10000;
        if ((modal == nullptr || modal->objectName() != windowId) && !expired)
            return;
        // The timer must stop before the step runs. A step may click a button that opens a nested
        // modal loop, and a timer still running there would fire again and use the deleted clock.
        // The timer is deleted later because it is still emitting its signal at this point.
        timer->stop();
        timer->deleteLater();
        delete clock;
        // Past the limit the step is not run, even if the right window has just appeared. The
        // modal window that is open then is told to reject, so that DoModal returns and the test
        // ends with this failure instead of waiting for the watchdog.
        if (expired) {
            ADD_FAILURE() << windowId.toStdString() << " never became the modal window";
            if (modal)
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        step(modal);
    });
    timer->start(20);
}

// The named widgets in the order Tab visits them, starting at `first`.
QStringList TabOrder(QWidget* first, const QStringList& names)
{
    QStringList visited;
    QWidget* widget = first;
    // The focus chain is a ring, so the walk ends when it is back at its first widget; the body
    // has to run once before that comparison makes sense. Widgets not in the list are stepped
    // over: a chain of a, x, b with the names a and b gives a, b.
    do {
        if (names.contains(widget->objectName()) && !visited.contains(widget->objectName()))
            visited.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != nullptr && widget != first);
    return visited;
}

void Shoot(QWidget* window, const QString& name)
{
    const QString folder = QString::fromStdString(testsupport::ScreenshotFolder("avscan_windows"));
    EXPECT_TRUE(window->grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

class AvScanWindowsTest : public ::testing::Test
{
protected:
    // The order follows what each step takes: the Qt localizer wrapper needs the factory that
    // localization provides, and the view manager needs the view model registry, which is filled
    // before it is handed over. The ASSERT leaves only this function, so a test goes on after a
    // failed start.
    void Start(const std::string& language)
    {
        const std::u16string plugin = W(kPluginFolder);
        const std::u16string skin = plugin + u"/skin";
        ASSERT_TRUE(services::InitLocalization(GetServiceLocator(), plugin, skin, language));
        services::InitQtLocaliserWrapper(services::GetLocalizerFactory(), skin);
        framework::InitQtUiLoader(plugin);
        services::InitScriptEngineService()->AddScript("/decl/common/scripts/common_script.js");
        framework::ui::CreateViewModelRegistry();
        ui::RegisterPageViewModels();
        framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        services::InitViewManager(framework::ui::GetViewModelRegistry(),
                                  skin + u"/resources/neutral/decl/main.ini");
    }
    // The two-language test has already called Stop at the end of its last round, so Stop has to
    // cope with services that are gone. After an early return from a test, this call is the one
    // that cleans up.
    void TearDown() override { Stop(); }
    void Stop()
    {
        // The exact reverse of Start: the view manager goes before the registry it was given, and
        // localization, on which the wrapper was built, goes last.
        services::FreeViewManager();
        framework::ui::SetViewCreation({});
        framework::ui::ReleaseViewModelRegistry();
        services::FreeScriptEngineService();
        framework::FreeQtUiLoader();
        services::FreeQtLocaliserWrapper();
        services::FreeLocalization();
    }

    // Members are built from top to bottom and destroyed from bottom to top, so the application
    // exists before the settings services and outlives them.
    uitest::ApplicationGuard application;
    // A modal window that never closes ends the program instead of hanging.
    uitest::Watchdog watchdog{std::chrono::seconds(120)};
    settingstest::SettingsServices settings;
};

TEST_F(AvScanWindowsTest, SettingsAndThreatTypesAreDrivenThroughTheirWidgetsInBothLanguages)
{
    // The language is fixed when localization starts, so each round brings all services up and
    // takes them down again.
    for (const Texts& texts : kTexts) {
        SCOPED_TRACE(texts.language);
        Start(texts.language);

        // The values are chosen so that the checks at the end can tell an edit from a kept value.
        // Archives, the size limit, its number and the heuristic level are changed in the window,
        // while scanLevel 1, nmrMode 2 and forInfected 6 must come through as they are.
        AvProtectionSettings stored;
        stored.scanLevel = 1;
        stored.scanSettings.scanArchives = false;
        stored.scanSettings.enablePackedObjectsSizeLimit = false;
        stored.scanSettings.packedObjectsSizeLimit = 8;
        stored.scanSettings.enableHeuristic = true;
        stored.scanSettings.heuristicLevel = 1;
        // 3 | 8 is 11, a mask without the bit 4. Ticking the malware box in the nested dialog is
        // the one change made to it, so after OK the mask must be 3 | 4 | 8, which is 15.
        stored.scanSettings.detectFilter = 3 | 8;
        stored.scanSettings.nmrMode = 2;
        stored.actions.forInfected = 6;
        auto profile = boost::make_shared<framework::CProfile<AvProtectionSettings>>(
            stored, framework::FieldsDescriptionPtr());

        const auto view = services::GetViewManager()->Create(
            "AvScanSettings", framework::MakeCreationParameters(profile));
        ASSERT_TRUE(view);
        auto* window = dynamic_cast<QWidget*>(view.get());
        ASSERT_NE(nullptr, window);

        bool threatsShown = false;
        // Armed before DoModal, which blocks until the window is closed; the step then runs inside
        // its event loop. Capturing locals by reference works because DoModal returns while they
        // are still in scope.
        WhenModal("AvScanSettings", [&](QWidget* settingsWindow) {
            EXPECT_EQ(texts.settingsTitle, settingsWindow->windowTitle());
            auto* archives = Child<QCheckBox>(settingsWindow, "scanArchives");
            auto* sizeLimit = Child<QCheckBox>(settingsWindow, "enablePackedObjectsSizeLimit");
            auto* size = Child<QSpinBox>(settingsWindow, "packedObjectsSizeLimit");
            auto* level = Child<QComboBox>(settingsWindow, "heuristicLevel");
            auto* detected = Child<QLabel>(settingsWindow, "detectedThreats");
            // Going on would dereference null, and simply returning would leave the window open
            // with DoModal waiting. The queued reject closes it once this handler is done.
            if (!archives || !sizeLimit || !size || !level || !detected) {
                QMetaObject::invokeMethod(settingsWindow, "reject", Qt::QueuedConnection);
                return;
            }
            EXPECT_EQ(texts.scanArchives, archives->text());
            EXPECT_FALSE(archives->isChecked());
            EXPECT_EQ(8, size->value());
            EXPECT_FALSE(size->isEnabled()) << "follows its check box";
            EXPECT_TRUE(level->isEnabled());
            EXPECT_EQ(1, level->currentIndex());
            EXPECT_FALSE(detected->text().contains(texts.malwareKind));
            // The same list serves as filter and as expected order, so a widget that is absent or
            // out of place fails the comparison. The size box is disabled at this moment but still
            // has its place in the focus chain.
            const QStringList tabs = {"scanArchives",
                                      "scanOLE",
                                      "tryDeleteContainer",
                                      "enablePackedObjectsSizeLimit",
                                      "packedObjectsSizeLimit",
                                      "maxRecursionDepth",
                                      "enableHeuristic",
                                      "heuristicLevel",
                                      "editThreatTypes",
                                      "okButton",
                                      "cancelButton"};
            EXPECT_EQ(tabs, TabOrder(archives, tabs));
            // Taken before the first click, so the picture shows the stored values.
            Shoot(settingsWindow, QStringLiteral("AvScanSettings_%1").arg(texts.language));

            archives->click();
            sizeLimit->click();
            EXPECT_TRUE(size->isEnabled());
            size->setValue(16);
            // The third entry is chosen by index and then checked by its text, which ties the word
            // for the deep level to the number 2 expected in the profile.
            level->setCurrentIndex(2);
            EXPECT_EQ(texts.heuristicDeep, level->currentText());

            // Has to be armed before the button is clicked. The click opens the nested dialog and
            // comes back only after it has closed, which is why threatsShown and the reloaded
            // label can be checked right behind it.
            WhenModal("ThreatTypes", [&](QWidget* threatsWindow) {
                threatsShown = true;
                EXPECT_EQ(texts.threatsTitle, threatsWindow->windowTitle());
                auto* virware = Child<QCheckBox>(threatsWindow, "virware");
                auto* adware = Child<QCheckBox>(threatsWindow, "adware");
                auto* malware = Child<QCheckBox>(threatsWindow, "malware");
                auto* ok = Child<QPushButton>(threatsWindow, "okButton");
                if (!virware || !adware || !malware || !ok) {
                    QMetaObject::invokeMethod(threatsWindow, "reject", Qt::QueuedConnection);
                    return;
                }
                EXPECT_TRUE(virware->isChecked());
                EXPECT_FALSE(virware->isEnabled()) << "always detected";
                EXPECT_TRUE(adware->isChecked());
                EXPECT_FALSE(malware->isChecked());
                EXPECT_EQ(texts.ok, ok->text());
                Shoot(threatsWindow, QStringLiteral("ThreatTypes_%1").arg(texts.language));
                malware->click();
                ok->click();
            });
            Child<QPushButton>(settingsWindow, "editThreatTypes")->click();
            EXPECT_TRUE(threatsShown);
            EXPECT_TRUE(detected->text().contains(texts.malwareKind)) << "reloaded after OK";
            Child<QPushButton>(settingsWindow, "okButton")->click();
        });
        // 1 is the answer of a window closed with OK; the read-only test below gets 0 from Cancel.
        EXPECT_EQ(1, view->DoModal());

        // Read from the same profile object the window was created with, which shows that OK wrote
        // the edits back into it.
        const AvProtectionSettings& edited = *profile->Get();
        EXPECT_TRUE(edited.scanSettings.scanArchives);
        EXPECT_TRUE(edited.scanSettings.enablePackedObjectsSizeLimit);
        EXPECT_EQ(16u, edited.scanSettings.packedObjectsSizeLimit);
        EXPECT_EQ(2u, edited.scanSettings.heuristicLevel);
        EXPECT_EQ(3 | 4 | 8, edited.scanSettings.detectFilter);
        EXPECT_EQ(2u, edited.scanSettings.nmrMode);
        EXPECT_EQ(1u, edited.scanLevel);
        EXPECT_EQ(6u, edited.actions.forInfected) << "not shown here, kept";

        Stop();
    }
}

// A read-only settings window: every edit is off, the threat types stay
// reachable and open read-only, and Cancel leaves the profile.
TEST_F(AvScanWindowsTest, AReadOnlyWindowOffersNoEdits)
{
    Start("en");
    AvProtectionSettings stored;
    stored.scanSettings.detectFilter = 3;
    auto profile = boost::make_shared<framework::CProfile<AvProtectionSettings>>(
        stored, framework::FieldsDescriptionPtr());
    auto parameters = framework::MakeCreationParameters(profile);
    // Has to be set before Create, because that call is where the window receives its parameters.
    parameters->SetProperty("IsReadOnly", true);
    const auto view = services::GetViewManager()->Create("AvScanSettings", parameters);
    ASSERT_TRUE(view);

    // If the nested dialog did not open, the checks inside its step would be skipped without a
    // sound; this flag turns that into a failure.
    bool threatsShown = false;
    WhenModal("AvScanSettings", [&](QWidget* settingsWindow) {
        EXPECT_FALSE(Child<QCheckBox>(settingsWindow, "scanArchives")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(settingsWindow, "okButton")->isEnabled());
        auto* edit = Child<QPushButton>(settingsWindow, "editThreatTypes");
        EXPECT_TRUE(edit->isEnabled());
        WhenModal("ThreatTypes", [&](QWidget* threatsWindow) {
            threatsShown = true;
            EXPECT_FALSE(Child<QCheckBox>(threatsWindow, "malware")->isEnabled());
            EXPECT_FALSE(Child<QPushButton>(threatsWindow, "okButton")->isEnabled());
            // OK is disabled in both windows, so the test leaves both through Cancel.
            Child<QPushButton>(threatsWindow, "cancelButton")->click();
        });
        edit->click();
        Child<QPushButton>(settingsWindow, "cancelButton")->click();
    });
    EXPECT_EQ(0, view->DoModal());
    EXPECT_TRUE(threatsShown);
    EXPECT_EQ(3, profile->Get()->scanSettings.detectFilter);
}

// A file that cannot be opened is recorded as a failure and gives an empty array, so the checks
// that use the content fail as well.
QByteArray ReadSkinFile(const std::string& relative)
{
    QFile file(QString::fromStdString(kPluginFolder + "/skin/resources/" + relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

// Every text key the two forms name, and the level names the heuristic
// combo box asks for, has a text in English and its own text in Russian.
TEST(AvScanTexts, EveryKeyOfTheFormsHasItsTextInBothLanguages)
{
    QStringList keys = {"avscan.heuristic.Low", "avscan.heuristic.Medium", "avscan.heuristic.High"};
    // Matches the loc and tt properties in the form's XML and captures the key alone. An optional
    // tail, an escaped => followed by a word, is matched but not captured: some.key=>text gives
    // some.key.
    const QRegularExpression named(
        R"re(<property name="(?:loc|tt)" stdset="0">\s*<string>([^<=]+)(?:=&gt;\w+)?</string>)re");
    // Finds keys passed to tr in the forms' embedded scripts. It accepts letters and dots only; a
    // key with a digit or an underscore would not be collected.
    const QRegularExpression scripted(R"re(tr\("([A-Za-z.]+)"\))re");
    for (const char* form :
         {"neutral/decl/forms/av_scan_settings.ui", "neutral/decl/forms/threat_types.ui"}) {
        const QString text = QString::fromUtf8(ReadSkinFile(form));
        for (const QRegularExpression& pattern : {named, scripted})
            for (auto match = pattern.globalMatch(text); match.hasNext();)
                keys.append(match.next().captured(1));
    }
    keys.removeDuplicates();
    // Guards against patterns that find next to nothing, for then the loop below would pass
    // without having tested the forms.
    EXPECT_GT(keys.size(), 50);
    const QJsonObject english =
        QJsonDocument::fromJson(ReadSkinFile("en/lexicon/avscan.json")).object();
    const QJsonObject russian =
        QJsonDocument::fromJson(ReadSkinFile("ru/lexicon/avscan.json")).object();
    for (const QString& key : keys) {
        // A key that is absent from the lexicon gives an undefined value, whose string is empty,
        // so absent and empty texts fail alike.
        EXPECT_FALSE(english.value(key).toString().isEmpty()) << key.toStdString();
        EXPECT_FALSE(russian.value(key).toString().isEmpty()) << key.toStdString();
        EXPECT_NE(english.value(key).toString(), russian.value(key).toString())
            << key.toStdString();
    }
    // The keys of a QJsonObject come sorted, so the two lists compare directly. This also finds an
    // entry that exists in one language only and that neither form uses.
    EXPECT_EQ(english.keys(), russian.keys());
}

} // namespace
