// The connection page of the real plug-in against the integration server's
// stand-in, started here on an ephemeral port with the generator's
// inventories and a self-signed certificate: in the policy wizard the
// administrator connects through the login dialog, lets the certificate
// through after a look at its details, chooses one of three infrastructures
// (one of them unreachable) and finishes; the saved parameter tree is read
// back. In the tenant edition, in a virtual server's console, the tenant's
// page connects by address alone. Every window is grabbed in English and
// Russian into the test's folder (or VZM_SCREENSHOTS_DIR). And what the
// connection committed last, after the last timed save of the inventory
// store, is stored when the console closes, for the next start to read.
// The inventory store's own headers before Qt's, whose keywords are macros.
#include <testsupport/inventory_fixture.h>
#include <testsupport/vault_storage.h>

#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"
#include "intaro_pages.h"

#include <console/params_file.h>
#include <intaro_server/intaro_server.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace {

using console_host::Host;
using console_host::ObjectFiles;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

using console_host_test::Child;
using console_host_test::Click;
using console_host_test::Enter;
using console_host_test::ExpectConnectionWindows;
using console_host_test::HostStopper;
using console_host_test::kStateWaitMs;
using console_host_test::Member;
using console_host_test::ModalScript;
using console_host_test::StartServer;
using console_host_test::Stored;
using console_host_test::Text;
using console_host_test::Type;
using console_host_test::WaitUntil;

class VCenterPagesTest : public console_host_test::ConnectingPagesTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/true, /*keepLoaded=*/true); }

    // With the default trust file, the test CA, the page has to ask about
    // the server's certificate.
    std::unique_ptr<intaro_server::IntaroServer> Serve() override
    {
        return StartServer(/*basic=*/true);
    }

    // Loads a new group policy's defaults, its file `name` in the test's
    // folder, and opens the policy's wizard; waits until it is idle.
    void OpenPolicyWizard(Host& host, console_host::ObjectFiles& files, const std::string& name)
    {
        files.policy = m_temp / name;
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::WIZARD_PAGES, ""))
            << host.GetReport().Text();
        ASSERT_TRUE(host.CurrentSheet()->WaitIdle(kStateWaitMs));
    }

    // Waits until the page's state line reads `text`.
    static bool WaitState(QWidget* page, const QString& text)
    {
        return console_host_test::WaitLabel(page, "stateText", text);
    }
};

// Next without a connection stays on the page and says what is missing,
// until a connection starts.
TEST_F(VCenterPagesTest, NextWithoutAConnectionSaysWhatIsMissing)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
        ASSERT_NO_FATAL_FAILURE(OpenPolicyWizard(host, files, "unconnected-" + lang + ".params"));
        Sheet& sheet = *host.CurrentSheet();
        auto* hint = Child<QLabel>(&sheet, "nextHint");
        ASSERT_NE(nullptr, hint);
        EXPECT_FALSE(hint->isVisible());
        EXPECT_FALSE(sheet.Next());
        EXPECT_EQ(0, sheet.Current());
        EXPECT_TRUE(WaitUntil([&] { return hint->isVisible(); }));
        EXPECT_EQ(Text(lang, "To go on, connect to the integration server: click Connect.",
                       "Чтобы продолжить, подключитесь к серверу интеграции: нажмите "
                       "«Подключиться»."),
                  hint->text());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        Shoot(&sheet, lang + "-vCenterLogin-next-refused");
    });
}

// The login dialog refuses an address it cannot use and says which part
// is wrong, until the address is mended.
TEST_F(VCenterPagesTest, TheLoginDialogRefusesAnAddressItCannotUseSayingWhy)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper&, ObjectFiles& files) {
        ASSERT_NO_FATAL_FAILURE(OpenPolicyWizard(host, files, "mistyped-" + lang + ".params"));
        Sheet& sheet = *host.CurrentSheet();
        ModalScript modals;
        const std::string address = m_server->Address();
        modals.Expect("vCenterLoginDlg", [&](QWidget* dialog) {
            // The address pasted twice: its port is no number.
            console_host_test::FillLogin(dialog, address + address, console_host_test::kUser,
                                         console_host_test::kPassword);
            auto* fault = Child<QLabel>(dialog, "addressFault");
            auto* ok = Child<QPushButton>(dialog, "okButton");
            ASSERT_TRUE(fault && ok);
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_TRUE(fault->isVisible());
            EXPECT_EQ(Text(lang, "The port after \":\" must be a number from 1 to 65535.",
                           "Порт после «:» должен быть числом от 1 до 65535."),
                      fault->text());
            for (const std::string& problem : console_host_test::LayoutFaults(dialog))
                ADD_FAILURE() << problem;
            Shoot(dialog, lang + "-vCenterLoginDlg-wrong-port");
            console_host_test::FillLogin(dialog, address, console_host_test::kUser,
                                         console_host_test::kPassword);
            EXPECT_FALSE(fault->isVisible());
            EXPECT_TRUE(ok->isEnabled());
            Click(dialog, "cancelButton");
        });
        Click(&sheet, "connectButton");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
    });
}

TEST_F(VCenterPagesTest, ThePolicyWizardAttachesThePolicyToTheChosenInfrastructure)
{
    InEachLanguage([&](const std::string& lang, Host& host, HostStopper& stopper,
                       ObjectFiles& files) {
        ASSERT_NO_FATAL_FAILURE(OpenPolicyWizard(host, files, "policy-" + lang + ".params"));
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ("vCenterLogin", sheet.WindowId(0));
        ASSERT_TRUE(
            WaitState(&sheet, Text(lang, "Not connected yet", "Подключение ещё не выполнялось")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString();
        Shoot(&sheet, lang + "-vCenterLogin-notconnected");

        // The chosen infrastructure's inventory waits on the server: the
        // page names it while it loads.
        ModalScript modals;
        const uint32_t heldBefore = m_server->HeldPolls();
        ExpectConnectionWindows(
            modals, m_server->Address(), lang,
            [this](QWidget* w, const std::string& name) { Shoot(w, name); },
            "IntaroModeSupportedInfrastructureList", [this] { m_server->HoldPolls(true); });
        Click(&sheet, "connectButton");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        EXPECT_TRUE(WaitUntil([&] { return m_server->HeldPolls() > heldBefore; }))
            << host.GetReport().Text();
        EXPECT_TRUE(WaitState(
            &sheet, Text(lang, "Loading the infrastructure...", "Загрузка инфраструктуры...")));
        EXPECT_EQ(QStringLiteral("vCenter Tver"), Child<QLabel>(&sheet, "attachmentText")->text());
        Shoot(&sheet, lang + "-vCenterLogin-loading");
        m_server->HoldPolls(false);
        ASSERT_TRUE(WaitState(&sheet, Text(lang, "Connected", "Подключено")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString() << "\n"
            << host.GetReport().Text();
        EXPECT_EQ(QStringLiteral("vCenter Tver"), Child<QLabel>(&sheet, "attachmentText")->text());
        Shoot(&sheet, lang + "-vCenterLogin-connected");
        // Connected, the page lets the wizard go on; the other pages keep
        // their defaults.
        ASSERT_TRUE(WaitUntil([&] { return sheet.NextEnabled(); })) << host.GetReport().Text();
        // The page holds the server's answer for Tver: Next goes on at
        // once, without asking the server again.
        const uint32_t synchronizers = m_server->Synchronizers();
        EXPECT_TRUE(sheet.Next()) << host.GetReport().Text();
        EXPECT_EQ(1, sheet.Current());
        EXPECT_EQ(synchronizers, m_server->Synchronizers());
        while (sheet.Current() + 1 < sheet.PageCount())
            ASSERT_TRUE(sheet.Next()) << sheet.WindowId(sheet.Current());
        ASSERT_TRUE(sheet.WaitIdle(kStateWaitMs));
        // The last page leaves the reputation network off, which it asks
        // the administrator to confirm: a new policy never had it on, so
        // the question is whether to go on without it.
        modals.Expect("NMRRejectWarningMessage", [&](QWidget* dialog) {
            EXPECT_TRUE(Child<QLabel>(dialog, "warningText")
                            ->text()
                            .endsWith(Text(lang, "Leave the reputation network off in this policy?",
                                           "Не использовать сеть репутации в этой политике?")));
            EXPECT_EQ(Text(lang, "Leave it off", "Не использовать"),
                      Child<QPushButton>(dialog, "okButton")->text());
            Shoot(dialog, lang + "-NMRRejectWarningMessage-new-policy");
            Click(dialog, "okButton");
        });
        const bool finished = sheet.Finish();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        ASSERT_TRUE(finished) << host.GetReport().Text();
        EXPECT_TRUE(modals.Done());
        host.CloseSheet();
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));

        CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(files.policy));
        CAutoPtr<VDPAR::Params> policy = Enter(root.get(), {u"VZM", u"5.0.0.0", u"VZM_POLICY"});
        CAutoPtr<VDPAR::Params> attachment = Enter(policy.get(), {u"infrastructureAttachment"});
        EXPECT_EQ(std::u16string(u"vc-3"),
                  Stored(attachment.get(), u"infrastructureId")->GetString());
        EXPECT_EQ(std::u16string(u"vCenter Tver"),
                  Stored(attachment.get(), u"infrastructureName")->GetString());
        EXPECT_EQ(0, Stored(attachment.get(), u"attachmentType")->GetInt());
        CAutoPtr<VDPAR::Params> assignments =
            Enter(policy.get(), {u"protectionPolicy", u"profileAssignments"});
        CAutoPtr<VDPAR::Value> elements =
            Stored(assignments.get(), u"profilesAssignedToInfrastructures");
        ASSERT_EQ(1u, elements->GetSize());
        CAutoPtr<VDPAR::Value> element(elements->GetAt(0));
        CAutoPtr<VDPAR::Params> tver(element->GetParams());
        EXPECT_EQ(std::u16string(u"vc-3"), Member(tver.get(), u"infrastructureId")->GetString());
        CAutoPtr<VDPAR::Value> perObject = Member(tver.get(), u"profileAssignments");
        ASSERT_EQ(1u, perObject->GetSize());
        CAutoPtr<VDPAR::Value> first(perObject->GetAt(0));
        CAutoPtr<VDPAR::Params> rootAssignment(first->GetParams());
        EXPECT_EQ(std::u16string(u"group-d1"),
                  Member(rootAssignment.get(), u"objectId")->GetString());
        EXPECT_EQ(std::u16string(u"MainProfile"),
                  Member(rootAssignment.get(), u"profileId")->GetString());
    });
    std::cout << "screenshots: " << Screenshots() << std::endl;
}

// Every connection commits the inventories it reads (one per reachable
// infrastructure, then the chosen one again, each followed by the removal of
// the tenants' nodes); the store saves the first at once and skips the
// others within its interval. The close stores the last one, Tver's without
// its tenant's pool: a fresh store over the file then reads it, not
// Moscow's. A start and a close with nothing new leave the file alone.
TEST_F(VCenterPagesTest, TheLastCommitIsStoredAtTheCloseForTheNextStart)
{
    m_server->SetMappings("vc-3", "<mappings version=\"1\"><changes><addMapping><mapping "
                                  "vWdxId=\"w1\" vWdxName=\"Tenant server\"><resourcePool>"
                                  "resgroup-2</resourcePool></mapping></addMapping></changes>"
                                  "</mappings>");
    console_host::HostOptions options = Options("en");
    options.traceLevel = 800; // the store's saves and skips
    const std::string stored =
        options.hostFolder + "/data/pyxsm/vzm_console_persistent_storage.kvdb";
    const std::string trace = options.hostFolder + "/trace/trace.log";
    {
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        ASSERT_NO_FATAL_FAILURE(OpenPolicyWizard(host, files, "closed-policy.params"));
        Sheet& sheet = *host.CurrentSheet();
        ModalScript modals;
        ExpectConnectionWindows(modals, m_server->Address(), "en",
                                [](QWidget*, const std::string&) {});
        Click(&sheet, "connectButton");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        ASSERT_TRUE(WaitState(&sheet, QStringLiteral("Connected")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString();
        ASSERT_EQ(QStringLiteral("vCenter Tver"), Child<QLabel>(&sheet, "attachmentText")->text());
        host.CloseSheet();
        stopper.stopped = true;
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
    const std::string closed = testsupport::ReadFile(trace);
    EXPECT_EQ(std::vector<std::string>(),
              console_host_test::TracedFailures(options.hostFolder + "/trace"));
    // A commit came after the timed save, so the close had it to store.
    ASSERT_NE(std::string::npos, closed.find("Skip inventory persistent due to time not to come."));
    EXPECT_EQ(std::string::npos, closed.find("Can't persist inventory")) << trace;
    const size_t close = closed.find("UninitializePlugin");
    ASSERT_NE(std::string::npos, close);
    EXPECT_NE(std::string::npos, closed.find("Inventory successfully saved to file", close));

    // The next start's first reader.
    {
        inventory_test::Services services;
        inventory_test::VaultStorage vault(services, stored,
                                           pyx_host::IKeyValueStorageFactory::kReadOnly);
        ASSERT_EQ(pyx::sOK, vault.opened()) << stored;
        vault.UseVault();
        pyx::objptr_t<vzm::inventory::IInventoryManager> manager;
        ASSERT_EQ(pyx::sOK, inventory_test::CreateInventoryManager(&services.locator, manager));
        pyx::objptr_t<vzm::inventory::IInventory> inventory;
        ASSERT_EQ(pyx::sOK, manager->GetFullInventory(inventory.Ref()));
        EXPECT_TRUE(services.Traced("Persistent inventory loaded successfully."));
        const auto root = inventory_test::ReadRecord<vzm::vcenter::mob_info::VCenter>(
            inventory.get(), "group-d1");
        EXPECT_EQ(std::string("vc-3"), root.infrastructureId.c_str());
        pyx::types::vector_t<pyx::types::string8_t> ids;
        ASSERT_EQ(pyx::sOK, inventory->GetAllMobIds(ids));
        const std::vector<std::string> all = inventory_test::Ids(ids);
        EXPECT_EQ(1, std::count(all.begin(), all.end(), "resgroup-1"));
        EXPECT_EQ(0, std::count(all.begin(), all.end(), "resgroup-2")) << "the tenant's pool";
    }

    // A start and a close that commit nothing write nothing.
    const std::string before = testsupport::ReadFile(stored);
    {
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start());
        EXPECT_EQ(console_host::kExitOk, host.Stop(false));
    }
    EXPECT_TRUE(testsupport::ReadFile(stored) == before);
    const std::string again = testsupport::ReadFile(trace);
    ASSERT_GT(again.size(), closed.size()) << "the second run traces after the first";
    EXPECT_EQ(std::string::npos, again.find("Can't persist inventory", closed.size()));
    EXPECT_EQ(std::vector<std::string>(),
              console_host_test::TracedFailures(options.hostFolder + "/trace"));
    EXPECT_EQ(std::string::npos, again.find("saved to file", closed.size()));
}

// The tenant edition in the console of a virtual server: the policy
// wizard's "vCenterLoginTenant" asks for the address alone and connects
// with the tenant's request, under the console's own account (the server
// asks for no credentials here).
TEST_F(VCenterPagesTest, TheTenantPolicyWizardConnectsWithTheTenantRequest)
{
    m_server = StartServer(/*basic=*/false);
    m_server->SetMappings("vc-1", "<mappings version=\"1\"><changes><addMapping><mapping "
                                  "vWdxId=\"w1\" vWdxName=\"Tenant server\"><resourcePool>"
                                  "resgroup-4</resourcePool></mapping></addMapping></changes>"
                                  "</mappings>");
    m_server->SetTenantInventory("w1", "<tenantInventory><entry id=\"vc-1\"><tenant "
                                       "moRef=\"resgroup-4\" name=\"T1\"><object "
                                       "moRef=\"vm-3\" name=\"vm 3\"/></tenant></entry>"
                                       "</tenantInventory>");
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        console_host::HostOptions options =
            HostOptionsFor(m_temp / ("tenant-" + lang), lang, /*tenant=*/true);
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start()) << host.GetReport().Text();
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.virtualServer = "w1";
        ASSERT_NO_FATAL_FAILURE(OpenPolicyWizard(host, files, "tenant-policy-" + lang + ".params"));
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ("vCenterLoginTenant", sheet.WindowId(0));
        Shoot(&sheet, lang + "-vCenterLoginTenant-notconnected");
        ModalScript modals;
        const std::string address = m_server->Address();
        modals.Expect("vCenterLoginTenantDlg", [&](QWidget* dialog) {
            EXPECT_EQ(nullptr, dialog->findChild<QLineEdit*>("userEdit"));
            Type(dialog, "addressEdit", QString::fromStdString(address));
            Shoot(dialog, lang + "-vCenterLoginTenantDlg");
            Click(dialog, "okButton");
        });
        modals.Expect("SSLCertificateWarning",
                      [&](QWidget* warning) { Click(warning, "onceButton"); });
        Click(&sheet, "connectButton");
        EXPECT_TRUE(WaitUntil([&] { return modals.Done(); })) << host.GetReport().Text();
        ASSERT_TRUE(WaitState(&sheet, Text(lang, "Connected", "Подключено")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString() << ": "
            << Child<QLabel>(&sheet, "errorText")->text().toStdString();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        Shoot(&sheet, lang + "-vCenterLoginTenant-connected");
    }
}

} // namespace
