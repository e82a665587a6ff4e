// The group policy's own pages of the real plug-in inside its property
// sheet, used as an administrator uses them: the general page with its main
// profile, URL filtering with its threat categories window, SNMP, the
// reputation network with its agreement window and its switch-off warning,
// and backup, each edited through its widgets; the sheet applied and the
// saved parameter tree read back, which differs from the one before in the
// edited fields only; Cancel, which leaves the file as it was; the tenant
// edition's reputation network; and a policy saved by release 0, whose
// upgrade warning opens once. Every page and window is grabbed in English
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using console_host::Host;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

using console_host_test::Child;
using console_host_test::Enter;
using console_host_test::Field;
using console_host_test::kStateWaitMs;
using console_host_test::Member;
using console_host_test::ModalScript;
using console_host_test::PageOf;
using console_host_test::Restore;
using console_host_test::Stored;
using console_host_test::WaitUntil;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The policy section of a policy file's tree.
CAutoPtr<VDPAR::Params> Section(VDPAR::Params* root, const char16_t* product)
{
    return Enter(root, {product, u"5.0.0.0", u"VZM_POLICY"});
}

// A member of the element `index` of an array of containers.
std::u16string ElementText(VDPAR::Value* array, uint32_t index, const char16_t* member)
{
    CAutoPtr<VDPAR::Value> element(array->GetAt(index));
    CAutoPtr<VDPAR::Params> container(element->GetParams());
    return Member(container.get(), member)->GetString();
}

std::vector<std::u16string> Strings(VDPAR::Value* array)
{
    std::vector<std::u16string> texts;
    for (uint32_t i = 0; i < array->GetSize(); ++i)
        texts.push_back(CAutoPtr<VDPAR::Value>(array->GetAt(i))->GetString());
    return texts;
}

// The plug-in stays loaded between the runs, and this file is a test
// program of its own (see ProductPluginTest::CopyPluginFolders).
class PolicyPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/true, /*keepLoaded=*/true); }

    console_host::HostOptions Options(const std::string& language, bool tenant = false) const
    {
        console_host::HostOptions options =
            HostOptionsFor(m_temp / ((tenant ? "tenant-" : "host-") + language), language, tenant);
        options.traceLevel = 700;
        return options;
    }
    // The policy of the run, made from the plug-in's defaults as the console
    // makes a new one, with a private network that has a statement in both
    // languages.
    console_host::ObjectFiles Files(Host& host, const std::string& name)
    {
        console_host::ObjectFiles files;
        files.policy = m_temp / (name + ".params");
        files.privateNetwork = m_temp / (name + "-private.params");
        CAutoPtr<VDPAR::Params> network(VDPAR_CreateParams());
        network->SetValue(u"Enabled", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(true)).get());
        CAutoPtr<VDPAR::Params> texts(VDPAR_CreateParams());
        texts->SetValue(u"en", CAutoPtr<VDPAR::Value>(
                                   VDPAR::CreateValue(
                                       u"Requests go to the reputation network of Example Corp."))
                                   .get());
        texts->SetValue(
            u"ru", CAutoPtr<VDPAR::Value>(
                       VDPAR::CreateValue(u"Запросы отправляются в сеть репутации Example Corp."))
                       .get());
        network->SetValue(u"NNmrEula",
                          CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(texts.get())).get());
        VDPAR::WriteParamsFile(files.privateNetwork, network.get());
        LoadWithDefaults(host, files, "");
        return files;
    }
    // Selects the page, waits until it is idle and grabs the sheet.
    QWidget* Visit(Sheet& sheet, const std::string& windowId, const std::string& shot)
    {
        const long page = PageOf(sheet, windowId);
        EXPECT_GE(page, 0) << windowId;
        EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, shot);
        return &sheet;
    }
    static void Click(QWidget* parent, const char* name)
    {
        if (auto* button = Child<QAbstractButton>(parent, name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        }
    }
    // Key events that carry their text, so that any script types.
    static void Type(QWidget* widget, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }
    // Adds a row to the list `tree` with its Add button, types `text` into
    // the row's editor and closes it with Return.
    static void AddRow(QWidget* sheet, const char* addButton, const char* tree, const QString& text)
    {
        auto* view = Child<QTreeView>(sheet, tree);
        ASSERT_NE(nullptr, view);
        Click(sheet, addButton);
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (editor = view->findChild<QLineEdit*>()) != nullptr; }))
            << "the new row is in edit";
        Type(editor, text);
        console_host_test::ReturnInto(editor);
    }
    static QString Row(QWidget* sheet, const char* tree, int row)
    {
        auto* view = Child<QTreeView>(sheet, tree);
        return view ? view->model()->index(row, 0).data().toString() : QString();
    }
};

TEST_F(PolicyPagesTest, EditEveryPageApplyAndReadTheSavedTreeBack)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(Options(lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        const console_host::ObjectFiles files = Files(host, "policy-" + lang);
        CAutoPtr<VDPAR::Params> before(VDPAR::ReadParamsFile(files.policy));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        ModalScript modals;

        // General: on-access protection off, the interface language German.
        Visit(sheet, "MainProfileSummary", lang + "-MainProfileSummary");
        auto* oas = Child<QCheckBox>(&sheet, "oasEnabled");
        ASSERT_NE(nullptr, oas);
        EXPECT_TRUE(oas->isChecked());
        Click(&sheet, "oasEnabled");
        auto* language = Child<QComboBox>(&sheet, "uiLang");
        ASSERT_NE(nullptr, language);
        EXPECT_EQ(6, language->count()) << "only languages with a code";
        EXPECT_EQ(-1, language->findData("zh_Hant"));
        // A new policy takes the console's language.
        EXPECT_EQ(lang == "en" ? QString("English") : QString::fromUtf8("Русский"),
                  language->currentText());
        language->setCurrentIndex(language->findData("de"));
        EXPECT_TRUE(WaitUntil([&] { return sheet.IsModified(); }));
        Shoot(&sheet, lang + "-MainProfileSummary-edited");

        // URL filtering: on, one trusted address, the "other" category.
        Visit(sheet, "UrlFilteringSettings", lang + "-UrlFilteringSettings");
        Click(&sheet, "urlEnabled");
        AddRow(&sheet, "urlAddButton", "urlExclusions", "  intranet.example.test ");
        EXPECT_EQ(1, Child<QTreeView>(&sheet, "urlExclusions")->model()->rowCount());
        modals.Expect("UrlThreatTypesSettings", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-UrlThreatTypesSettings");
            auto* other = Child<QCheckBox>(dialog, "wmufOtherEnabled");
            ASSERT_NE(nullptr, other);
            EXPECT_TRUE(other->isEnabled());
            EXPECT_FALSE(other->isChecked());
            Click(dialog, "wmufOtherEnabled");
            Click(dialog, "okButton");
        });
        Click(&sheet, "categoriesButton");
        EXPECT_TRUE(modals.Done());
        Shoot(&sheet, lang + "-UrlFilteringSettings-edited");

        // SNMP: on, restricted to one network; a host name is refused.
        Visit(sheet, "SnmpSettingsSettings", lang + "-SnmpSettingsSettings");
        Click(&sheet, "snmpEnabled");
        Click(&sheet, "aclEnabled");
        AddRow(&sheet, "aclAddButton", "aclList", "10.0.0.0/8");
        AddRow(&sheet, "aclAddButton", "aclList", "gateway.example.test");
        EXPECT_FALSE(sheet.Apply()) << "the bad row keeps the sheet from applying";
        EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-SnmpSettingsSettings-invalid");
        auto* acl = Child<QTreeView>(&sheet, "aclList");
        ASSERT_NE(nullptr, acl);
        EXPECT_EQ(1, acl->currentIndex().row()) << "the bad row is current";
        acl->selectionModel()->setCurrentIndex(acl->model()->index(1, 0),
                                               QItemSelectionModel::ClearAndSelect);
        QPointer<QLineEdit> editor = acl->findChild<QLineEdit*>();
        if (editor)
            QTest::keyClick(editor, Qt::Key_Escape);
        auto* remove = Child<QPushButton>(&sheet, "aclRemoveButton");
        ASSERT_NE(nullptr, remove);
        EXPECT_TRUE(WaitUntil([&] {
            return !editor && remove->isEnabled() && !console_host::PostedEventsPending();
        }));
        Click(&sheet, "aclRemoveButton");
        EXPECT_EQ(1, acl->model()->rowCount());

        // The reputation network: on, through its agreement window.
        Visit(sheet, "NMRAgreementSettings", lang + "-NMRAgreementSettings");
        EXPECT_TRUE(Child<QPlainTextEdit>(&sheet, "privateNetworkText")->isVisible());
        modals.Expect("NMRAgreementConfirmation", [&](QWidget* dialog) {
            EXPECT_FALSE(Child<QPushButton>(dialog, "okButton")->isEnabled());
            EXPECT_FALSE(Child<QCheckBox>(dialog, "statisticsAccepted")->isEnabled());
            Shoot(dialog, lang + "-NMRAgreementConfirmation");
            Click(dialog, "requestsAccepted");
            Click(dialog, "statisticsAccepted");
            Shoot(dialog, lang + "-NMRAgreementConfirmation-accepted");
            Click(dialog, "okButton");
        });
        Click(&sheet, "nmrEnabled");
        EXPECT_TRUE(modals.Done());
        EXPECT_TRUE(Child<QCheckBox>(&sheet, "nmrEnabled")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(&sheet, "extendedNmrEnabled")->isChecked());
        Shoot(&sheet, lang + "-NMRAgreementSettings-on");

        // Backup: objects kept for 45 days.
        Visit(sheet, "BackupSettings", lang + "-BackupSettings");
        auto* lifetime = Child<QSpinBox>(&sheet, "maxLifeTime");
        ASSERT_NE(nullptr, lifetime);
        EXPECT_EQ(30, lifetime->value());
        lifetime->selectAll();
        QTest::keyClicks(lifetime, "45");
        EXPECT_EQ(45, lifetime->value());

        EXPECT_TRUE(modals.Unexpected().empty());
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        host.CloseSheet();

        // Exactly the edited fields changed.
        CAutoPtr<VDPAR::Params> after(VDPAR::ReadParamsFile(files.policy));
        CAutoPtr<VDPAR::Params> saved = Section(after.get(), u"VZM");
        CAutoPtr<VDPAR::Params> original = Section(before.get(), u"VZM");
        EXPECT_FALSE(Field(saved.get(), {u"protectionPolicy", u"isOasEnabled"})->GetBool());
        EXPECT_EQ(u"de", std::u16string(Field(saved.get(), {u"uiSettings", u"lang"})->GetString()));
        EXPECT_TRUE(Field(saved.get(), {u"netUrlFilterSettings", u"enabled"})->GetBool());
        EXPECT_TRUE(Field(saved.get(), {u"netUrlFilterSettings", u"wmufOtherEnabled"})->GetBool());
        CAutoPtr<VDPAR::Value> urls = Field(saved.get(), {u"netUrlFilterSettings", u"whiteList"});
        ASSERT_EQ(1u, urls->GetSize());
        EXPECT_EQ(u"intranet.example.test", ElementText(urls.get(), 0, u"url"));
        EXPECT_TRUE(Field(saved.get(), {u"snmpSettings", u"isEnabled"})->GetBool());
        EXPECT_TRUE(
            Field(saved.get(), {u"snmpSettings", u"accessControlListSettings", u"isEnabled"})
                ->GetBool());
        CAutoPtr<VDPAR::Value> list = Field(
            saved.get(), {u"snmpSettings", u"accessControlListSettings", u"accessControlList"});
        ASSERT_EQ(1u, list->GetSize());
        EXPECT_EQ(u"10.0.0.0/8", ElementText(list.get(), 0, u"address"));
        EXPECT_EQ(45ll * 86400000, Field(saved.get(), {u"qbSettings", u"MaxLifeTime"})->GetLong());
        EXPECT_TRUE(
            Field(saved.get(), {u"nmrSettings", u"settings_5_0", u"isNmrEnabled"})->GetBool());
        EXPECT_TRUE(Field(saved.get(), {u"nmrSettings", u"settings_5_0", u"isExtendedNmrEnabled"})
                        ->GetBool());
        EXPECT_EQ(
            (std::vector<std::u16string>{u"VZM_TQ_NMRRequests_5_0", u"VZM_TQ_NMRStatistics_5_0",
                                         u"VZM_TQ_NMRRequests_6_0", u"VZM_TQ_NMRStatistics_6_0"}),
            Strings(Field(saved.get(), {u"nmrSettings", u"agreementsInfo", u"acceptedAgreements"})
                        .get()));
        for (const auto& path : std::vector<std::vector<const char16_t*>>{
                 {u"protectionPolicy", u"isOasEnabled"},
                 {u"uiSettings", u"lang"},
                 {u"netUrlFilterSettings", u"enabled"},
                 {u"netUrlFilterSettings", u"wmufOtherEnabled"},
                 {u"netUrlFilterSettings", u"whiteList"},
                 {u"snmpSettings", u"isEnabled"},
                 {u"snmpSettings", u"accessControlListSettings", u"isEnabled"},
                 {u"snmpSettings", u"accessControlListSettings", u"accessControlList"},
                 {u"qbSettings", u"MaxLifeTime"},
                 {u"nmrSettings", u"settings_5_0"},
                 {u"nmrSettings", u"agreementsInfo"},
             })
            Restore(saved.get(), original.get(), path);
        EXPECT_EQ(0, original->Compare(saved.get()))
            << "fields other than the edited ones changed:\n"
            << VDPAR::WriteParamsText(saved.get());

        // Cancel after edits and a refused switch-off leaves the file as it is.
        const std::string written = ReadText(files.policy);
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& again = *host.CurrentSheet();
        Visit(again, "NMRAgreementSettings", lang + "-NMRAgreementSettings-saved");
        Click(&again, "nmrEnabled");
        EXPECT_FALSE(Child<QCheckBox>(&again, "nmrEnabled")->isChecked());
        modals.Expect("NMRRejectWarningMessage", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-NMRRejectWarningMessage");
            Click(dialog, "cancelButton");
        });
        EXPECT_FALSE(again.Apply()) << "the switch-off was not confirmed";
        EXPECT_TRUE(modals.Done());
        again.Cancel();
        host.CloseSheet();
        EXPECT_EQ(written, ReadText(files.policy));
        EXPECT_TRUE(modals.Unexpected().empty());
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

// The tenant edition's reputation network: the extended mode and the
// private network follow the main switch, the extended mode only with the
// statement on statistics.
TEST_F(PolicyPagesTest, TheTenantEditionRecordsTheAgreementsGiven)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(Options(lang, /*tenant=*/true));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        const console_host::ObjectFiles files = Files(host, "tenant-" + lang);
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        Visit(sheet, "MainProfileSummary", lang + "-tenant-MainProfileSummary");
        Visit(sheet, "TenantNMRAgreementSettings", lang + "-TenantNMRAgreementSettings");
        ModalScript modals;
        modals.Expect("NMRAgreementConfirmation", [&](QWidget* dialog) {
            Click(dialog, "requestsAccepted");
            Shoot(dialog, lang + "-tenant-NMRAgreementConfirmation");
            Click(dialog, "okButton");
        });
        Click(&sheet, "nmrEnabled");
        EXPECT_TRUE(modals.Done());
        Shoot(&sheet, lang + "-TenantNMRAgreementSettings-on");
        ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));

        CAutoPtr<VDPAR::Params> after(VDPAR::ReadParamsFile(files.policy));
        CAutoPtr<VDPAR::Params> saved = Section(after.get(), u"VZMT");
        EXPECT_TRUE(
            Field(saved.get(), {u"nmrSettings", u"settings_5_0", u"isNmrEnabled"})->GetBool());
        EXPECT_FALSE(Field(saved.get(), {u"nmrSettings", u"settings_5_0", u"isExtendedNmrEnabled"})
                         ->GetBool());
        EXPECT_TRUE(
            Field(saved.get(), {u"nmrSettings", u"settings_5_0", u"isLnmrEnabled"})->GetBool());
        EXPECT_EQ(
            (std::vector<std::u16string>{u"VZM_TQ_NMRRequests_5_0", u"VZM_TQ_NMRRequests_6_0"}),
            Strings(Field(saved.get(), {u"nmrSettings", u"agreementsInfo", u"acceptedAgreements"})
                        .get()));
    }
}

// The private network's switch can be turned on only when the console has
// a private network; a policy that has it on keeps it until it is turned
// off. Neither asks about switching the reputation network off, which was
// never on.
TEST_F(PolicyPagesTest, ThePrivateNetworkSwitchFollowsTheConsolesPrivateNetwork)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(Options(lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files = Files(host, "private-" + lang);
        auto privateSwitch = [&](bool apply, bool expectEnabled, bool expectChecked) {
            ASSERT_EQ(console_host::kExitOk,
                      host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                     IVDConfigurator::PROPERTY_PAGES, ""));
            Sheet& sheet = *host.CurrentSheet();
            Visit(sheet, "NMRAgreementSettings",
                  lang + "-NMRAgreementSettings-private-" + (expectEnabled ? "on" : "off"));
            auto* box = Child<QCheckBox>(&sheet, "lnmrEnabled");
            ASSERT_NE(nullptr, box);
            EXPECT_EQ(expectEnabled, box->isEnabled());
            EXPECT_EQ(expectChecked, box->isChecked());
            if (apply) {
                ModalScript modals;
                Click(&sheet, "lnmrEnabled");
                ASSERT_TRUE(sheet.Apply()) << host.GetReport().Text();
                EXPECT_TRUE(modals.Unexpected().empty()) << modals.Unexpected()[0];
            }
            host.CloseSheet();
        };
        // With a private network: on, and applied without a question.
        privateSwitch(/*apply=*/true, true, false);
        // Without one, a policy that has it on can still turn it off.
        unlink(files.privateNetwork.c_str());
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        privateSwitch(/*apply=*/true, true, true);
        // Off, it stays off.
        privateSwitch(/*apply=*/false, false, false);
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));

        CAutoPtr<VDPAR::Params> after(VDPAR::ReadParamsFile(files.policy));
        CAutoPtr<VDPAR::Params> saved = Section(after.get(), u"VZM");
        EXPECT_FALSE(
            Field(saved.get(), {u"nmrSettings", u"settings_5_0", u"isLnmrEnabled"})->GetBool());
    }
}

// A policy that release 0 saved: the corrections of its upgrade are shown
// once, over the first page selected, and the page is marked changed.
TEST_F(PolicyPagesTest, APolicyOfReleaseZeroShowsItsUpgradeWarningOnce)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(Options(lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host::ObjectFiles files = Files(host, "version0-" + lang);
        {
            // The group policy as release 0 saved it, with an attack blocker
            // action that this release corrects.
            CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.policy));
            CAutoPtr<VDPAR::Params> release = Enter(root.get(), {u"VZM", u"5.0.0.0"});
            CAutoPtr<VDPAR::Params> saved(
                VDPAR::ReadParamsFile(VZM_POLICY_PAGE_FIXTURES "/version0_policy.params"));
            ASSERT_TRUE(saved.get());
            release->SetValue(u"VZM_POLICY",
                              CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(saved.get())).get());
            VDPAR::WriteParamsFile(files.policy, root.get());
            CAutoPtr<VDPAR::Params> written(VDPAR::ReadParamsFile(files.policy));
            CAutoPtr<VDPAR::Params> section = Section(written.get(), u"VZM");
            ASSERT_EQ(0, Stored(section.get(), u"version")->GetInt());
            ASSERT_EQ(0, Field(section.get(), {u"netAttackBlockerSettings", u"action"})->GetInt());
        }
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ModalScript modals;
        modals.Expect("PolicySettingsVersionUpgradeWarning", [&](QWidget* dialog) {
            Shoot(dialog, lang + "-PolicySettingsVersionUpgradeWarning");
            Click(dialog, "okButton");
        });
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""));
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_TRUE(sheet.Select(0));
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); }));
        EXPECT_TRUE(sheet.WaitIdle(kStateWaitMs));
        EXPECT_TRUE(sheet.IsModified()) << "the upgraded settings are to be saved";
        Visit(sheet, "BackupSettings", lang + "-BackupSettings-upgraded");
        Visit(sheet, "MainProfileSummary", lang + "-MainProfileSummary-upgraded");
        EXPECT_TRUE(modals.Unexpected().empty()) << "the warning opened once";
        host.CloseSheet();
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
}

} // namespace
