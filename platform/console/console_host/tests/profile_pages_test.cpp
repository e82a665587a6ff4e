// The protection profile windows of the real plug-in inside a group
// policy's property sheet: a custom profile added through "AddNewProfile"
// and "ProfileSettings" (with a scan setting changed in the nested
// "AvScanSettings"), renamed through "SetProfileName", the sheet applied and
// the saved parameter tree read back; then, assigned to the Intaro server,
// removed after "RemoveProfileWarning". Every window is grabbed in English
// and Russian into the test's folder (or VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"

#include <console/params_file.h>
#include <testsupport/temp_env.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <iostream>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using console_host_test::kStateWaitMs;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

using console_host_test::Child;
using console_host_test::Enter;
using console_host_test::Member;
using console_host_test::ModalScript;
using console_host_test::Stored;

// The policy's protection settings in a policy file's tree.
CAutoPtr<VDPAR::Params> Protection(VDPAR::Params* root)
{
    return Enter(root, {u"VZM", u"5.0.0.0", u"VZM_POLICY", u"protectionPolicy"});
}

// The custom profile `index` of the policy (the elements of the profile
// vector are plain containers); `count` receives the vector's size.
CAutoPtr<VDPAR::Params> CustomProfile(VDPAR::Params* root, uint32_t index, uint32_t* count)
{
    CAutoPtr<VDPAR::Params> profiles = Enter(Protection(root).get(), {u"profiles"});
    CAutoPtr<VDPAR::Value> array = Stored(profiles.get(), u"profiles");
    *count = array->GetSize();
    if (index >= *count)
        return CAutoPtr<VDPAR::Params>();
    CAutoPtr<VDPAR::Value> element(array->GetAt(index));
    return CAutoPtr<VDPAR::Params>(element->GetParams());
}

// The plug-in stays loaded between the runs, and this file is a test
// program of its own (see ProductPluginTest::CopyPluginFolders).
class ProfilePagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    console_host::HostOptions Options(const std::string& language) const
    {
        console_host::HostOptions options = HostOptionsFor(m_temp / ("host-" + language), language);
        options.traceLevel = 700;
        return options;
    }
    static long PageOf(Sheet& sheet, const std::string& windowId)
    {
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
        if (auto* button = Child<QPushButton>(parent, name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    static void TypeInto(QWidget* parent, const char* name, const QString& text)
    {
        // Key events that carry their text, so that any script types (the
        // test library's clicks are Latin-1 only).
        if (auto* edit = Child<QLineEdit>(parent, name)) {
            edit->selectAll();
            for (QChar c : text) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &release);
            }
        }
    }
};

TEST_F(ProfilePagesTest, AddACustomProfileInTheGroupPolicySheetAndReadTheSavedTreeBack)
{
    const struct
    {
        const char* language;
        const char16_t* name;
        const char16_t* renamed;
    } runs[] = {{"en", u"Web servers", u"Front end"}, {"ru", u"Веб-серверы", u"Витрина"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.language);
        const std::string lang = run.language;
        Host host(Options(lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        // A failed step still closes the sheet and unloads the plug-in.
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.policy = (m_temp / ("policy-" + lang + ".params"));
        // The policy starts from the plug-in's defaults, as the console
        // makes a new one.
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        const long page = PageOf(sheet, "ProfileList");
        ASSERT_GE(page, 0) << host.GetReport().Text();
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        auto* list = Child<QTreeView>(&sheet, "profileList");
        ASSERT_NE(nullptr, list);
        Shoot(&sheet, lang + "-ProfileList");
        EXPECT_FALSE(Child<QPushButton>(&sheet, "renameButton")->isEnabled());

        const QString name = QString::fromStdU16String(run.name);
        ModalScript modals;
        modals.Expect("AddNewProfile", [&](QWidget* dialog) {
            EXPECT_FALSE(Child<QPushButton>(dialog, "okButton")->isEnabled());
            TypeInto(dialog, "profileName", "  " + name + " ");
            Shoot(dialog, lang + "-AddNewProfile");
            Click(dialog, "okButton");
        });
        modals.Expect("ProfileSettings", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-ProfileSettings");
            auto* disks = Child<QCheckBox>(dialog, "networkDisks");
            ASSERT_NE(nullptr, disks);
            EXPECT_TRUE(disks->isChecked()); // the defaults scan network drives
            QTest::mouseClick(disks, Qt::LeftButton, {}, QPoint(4, disks->height() / 2));
            EXPECT_FALSE(disks->isChecked());
            // The scan settings dialog opens from the event loop, once this
            // step has returned.
            QTimer::singleShot(0, dialog, [dialog] { Click(dialog, "scanSettingsButton"); });
        });
        modals.Expect("AvScanSettings", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-AvScanSettings");
            auto* archives = Child<QCheckBox>(dialog, "scanArchives");
            ASSERT_NE(nullptr, archives);
            EXPECT_FALSE(archives->isChecked());
            archives->click();
            Click(dialog, "okButton");
        });
        modals.Expect("ProfileSettings", [&](QWidget* dialog) {
            // A changed scan setting makes the level custom.
            EXPECT_EQ(lang == "en" ? QString("Custom") : QString::fromUtf8("Пользовательский"),
                      Child<QComboBox>(dialog, "scanLevel")->currentText());
            Shoot(dialog, lang + "-ProfileSettings-custom");
            Click(dialog, "okButton");
        });
        Click(&sheet, "addButton");
        EXPECT_TRUE(modals.Done());
        EXPECT_TRUE(modals.Unexpected().empty());
        ASSERT_EQ(1, list->model()->rowCount());
        EXPECT_EQ(name, list->model()->index(0, 0).data().toString());

        // Renamed through the dialog over the selected row.
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        modals.Expect("SetProfileName", [&](QWidget* dialog) {
            EXPECT_EQ(name, Child<QLineEdit>(dialog, "profileName")->text());
            TypeInto(dialog, "profileName", QString::fromStdU16String(run.renamed));
            Shoot(dialog, lang + "-SetProfileName");
            Click(dialog, "okButton");
        });
        Click(&sheet, "renameButton");
        EXPECT_TRUE(modals.Done());
        EXPECT_EQ(QString::fromStdU16String(run.renamed),
                  list->model()->index(0, 0).data().toString());

        EXPECT_TRUE(sheet.IsModified());
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        host.CloseSheet();

        // The saved tree holds the profile with its name, a new id and the
        // edited scan area.
        std::u16string id;
        {
            CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.policy));
            uint32_t count = 0;
            CAutoPtr<VDPAR::Params> profile = CustomProfile(root.get(), 0, &count);
            ASSERT_EQ(1u, count);
            EXPECT_EQ(std::u16string(run.renamed), Member(profile.get(), u"name")->GetString());
            id = Member(profile.get(), u"id")->GetString();
            EXPECT_EQ(38u, id.size());
            EXPECT_EQ(u'{', id.front());
            CAutoPtr<VDPAR::Params> area(Member(profile.get(), u"scanArea")->GetParams());
            EXPECT_FALSE(Member(area.get(), u"networkDisks")->GetBool());
            CAutoPtr<VDPAR::Params> protection(
                Member(profile.get(), u"protectionSettings")->GetParams());
            EXPECT_EQ(-1, Member(protection.get(), u"scanLevel")->GetInt());
            CAutoPtr<VDPAR::Params> scan(Member(protection.get(), u"scanSettings")->GetParams());
            EXPECT_TRUE(Member(scan.get(), u"scanArchives")->GetBool());

            // The console assigns the profile to the whole Intaro server.
            CAutoPtr<VDPAR::Params> assignments =
                Enter(Protection(root.get()).get(), {u"profileAssignments"});
            Stored(assignments.get(), u"profileAssignedToIntaro")->SetString(id.c_str());
            CAutoPtr<VDPAR::Params> attachment =
                Enter(root.get(), {u"VZM", u"5.0.0.0", u"VZM_POLICY", u"infrastructureAttachment"});
            Stored(attachment.get(), u"attachmentType")->SetInt(1);
            VDPAR::WriteParamsFile(files.policy, root.get());
        }

        // Removing the assigned profile asks first; the assignment returns
        // to the main profile.
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& again = *host.CurrentSheet();
        ASSERT_GE(PageOf(again, "ProfileList"), 0);
        list = Child<QTreeView>(&again, "profileList");
        ASSERT_EQ(1, list->model()->rowCount());
        list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        Shoot(&again, lang + "-ProfileList-assigned");
        modals.Expect("RemoveProfileWarning", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-RemoveProfileWarning");
            EXPECT_NE(-1, Child<QLabel>(dialog, "warningText")
                              ->text()
                              .indexOf(QString::fromStdU16String(run.renamed)));
            Click(dialog, "okButton");
        });
        Click(&again, "removeButton");
        EXPECT_TRUE(modals.Done());
        EXPECT_EQ(0, list->model()->rowCount());
        ASSERT_TRUE(again.Apply()) << host.GetReport().Text();
        host.CloseSheet();
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));

        CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.policy));
        uint32_t count = 1;
        CustomProfile(root.get(), 0, &count);
        EXPECT_EQ(0u, count);
        CAutoPtr<VDPAR::Params> assignments =
            Enter(Protection(root.get()).get(), {u"profileAssignments"});
        EXPECT_EQ(std::u16string(u"MainProfile"),
                  Stored(assignments.get(), u"profileAssignedToIntaro")->GetString());
    }
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

} // namespace
