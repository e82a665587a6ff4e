// The connection page of the real plug-in against the integration server's
// stand-in, started here on an ephemeral port with the generator's
// inventories and a self-signed certificate: in the policy wizard the
// administrator connects through the login dialog, lets the certificate
// through after a look at its details, chooses one of three infrastructures
// (one of them unreachable) and finishes; the saved parameter tree is read
// back. In the tenant edition, in a virtual server's console, the tenant's
// page connects by address alone. Every window is grabbed in English and
// Russian into the test's folder (or VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_intaro.h"
#include "console_host_pages.h"
#include "console_host_support.h"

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

#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace {

using console_host::Host;
using console_host::Sheet;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

using console_host_test::Child;
using console_host_test::Enter;
using console_host_test::Member;
using console_host_test::ModalScript;
using console_host_test::Stored;

constexpr const char* kUser = "administrator";
constexpr const char* kPassword = "Pa55 word";

// The integration server with three infrastructures: Kazan unreachable,
// Moscow and Tver connected, each with a small generated inventory; with
// `basic`, it asks for the administrator's credentials.
std::unique_ptr<intaro_server::IntaroServer> StartServer(bool basic)
{
    intaro_server::IntaroOptions options;
    if (basic) {
        options.user = kUser;
        options.password = kPassword;
    }
    auto server =
        std::make_unique<intaro_server::IntaroServer>(console_host_test::SelfSignedTls(), options);
    const struct
    {
        const char* id;
        const char* name;
        const char* state;
        const char* cause;
    } infrastructures[] = {{"vc-1", "vCenter Moscow", "CONNECTED", "NONE"},
                           {"vc-2", "vCenter Kazan", "RECONNECTING", "NETWORK_ERROR"},
                           {"vc-3", "vCenter Tver", "CONNECTED", "NONE"}};
    intaro_server::InventoryShape shape;
    shape.datacenters = 1;
    shape.clusters = 2;
    shape.hosts = 4;
    shape.resourcePools = 2;
    shape.folders = 4;
    shape.vms = 20;
    for (const auto& item : infrastructures) {
        intaro_server::InfrastructureEntry entry;
        entry.id = item.id;
        entry.name = item.name;
        entry.serverId = std::string("server-") + item.id;
        entry.state = item.state;
        entry.cause = item.cause;
        server->AddInfrastructure(entry);
        server->SetInventoryBatches(item.id, {intaro_server::GenerateFirstBatch(shape, "1", false)},
                                    {"1"});
    }
    return server;
}

class VCenterPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/true, /*keepLoaded=*/true); }

    void SetUp() override
    {
        ProductPluginTest::SetUp();
        ASSERT_TRUE(testsupport::TestCertificates::Shared().Ok());
        // The trust file holds the test CA, not the server's self-signed
        // certificate: the page has to ask.
        m_trust = std::make_unique<testsupport::ScopedEnv>(
            "VZM_NETWORK_SERVICES_CA_FILE", testsupport::TestCertificates::Shared().CaFile());
        m_server = StartServer(/*basic=*/true);
    }

    console_host::HostOptions Options(const std::string& language) const
    {
        console_host::HostOptions options = HostOptionsFor(m_temp / ("host-" + language), language);
        options.traceLevel = 700;
        return options;
    }
    static void Click(QWidget* parent, const char* name)
    {
        if (auto* button = Child<QPushButton>(parent, name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    static void Type(QWidget* parent, const char* name, const QString& text)
    {
        if (auto* edit = Child<QLineEdit>(parent, name)) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
    }
    static QString Text(const std::string& language, const char* en, const char* ru)
    {
        return language == "en" ? QString::fromUtf8(en) : QString::fromUtf8(ru);
    }
    // Waits until the page's state line reads `text`.
    static bool WaitState(QWidget* page, const QString& text)
    {
        auto* state = Child<QLabel>(page, "stateText");
        return state && QTest::qWaitFor([&] { return state->text() == text; }, 20000);
    }

    std::unique_ptr<testsupport::ScopedEnv> m_trust;
    std::unique_ptr<intaro_server::IntaroServer> m_server;
};

// The login dialog, the certificate warning with its details, and the list
// of infrastructures, answered as an administrator answers them: the
// unreachable row cannot be chosen, Tver is.
void ExpectConnectionWindows(ModalScript& modals, const std::string& address,
                             const std::string& lang,
                             const std::function<void(QWidget*, const std::string&)>& shoot)
{
    modals.Expect("vCenterLoginDlg", [=](QWidget* dialog) {
        console_host_test::FillLogin(dialog, address, kUser, kPassword);
        shoot(dialog, lang + "-vCenterLoginDlg");
        console_host_test::Press(dialog, "okButton");
    });
    modals.Expect("SSLCertificateWarning", [=](QWidget* warning) {
        EXPECT_TRUE(Child<QLabel>(warning, "warningText")
                        ->text()
                        .contains(QString::fromStdString(address.substr(0, address.rfind(':')))));
        shoot(warning, lang + "-SSLCertificateWarning");
        // The details first (answered by the next step), then connect once:
        // each language's run asks afresh (a wider trust would outlive the
        // run in this process). From the event loop, once this step has
        // returned, so that the script sees the details window.
        QTimer::singleShot(0, warning, [warning] {
            QTest::mouseClick(Child<QPushButton>(warning, "viewButton"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(warning, "onceButton"), Qt::LeftButton);
        });
    });
    modals.Expect("CertificateDetails", [=](QWidget* details) {
        EXPECT_EQ(QStringLiteral("CN = selfsigned"),
                  Child<QLabel>(details, "subjectValue")->text());
        shoot(details, lang + "-CertificateDetails");
        QTest::mouseClick(Child<QPushButton>(details, "closeButton"), Qt::LeftButton);
    });
    modals.Expect("IntaroModeSupportedInfrastructureList", [=](QWidget* dialog) {
        auto* tree = Child<QTreeView>(dialog, "infrastructureList");
        ASSERT_NE(nullptr, tree);
        const QAbstractItemModel* rows = tree->model();
        ASSERT_EQ(3, rows->rowCount());
        // Sorted by name: Kazan (unreachable), Moscow, Tver.
        EXPECT_EQ(QStringLiteral("vCenter Kazan"), rows->index(0, 0).data().toString());
        tree->selectionModel()->select(rows->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        auto* ok = Child<QPushButton>(dialog, "okButton");
        ASSERT_NE(nullptr, ok);
        EXPECT_FALSE(ok->isEnabled()) << "an unreachable infrastructure cannot be chosen";
        shoot(dialog, lang + "-IntaroModeSupportedInfrastructureList-networkerror");
        tree->selectionModel()->select(rows->index(2, 0), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        EXPECT_EQ(QStringLiteral("vCenter Tver"), rows->index(2, 0).data().toString());
        EXPECT_TRUE(ok->isEnabled());
        shoot(dialog, lang + "-IntaroModeSupportedInfrastructureList");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

TEST_F(VCenterPagesTest, ThePolicyWizardAttachesThePolicyToTheChosenInfrastructure)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        Host host(Options(lang));
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.policy = (m_temp / ("policy-" + lang + ".params"));
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::WIZARD_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ("vCenterLogin", sheet.WindowId(0));
        ASSERT_TRUE(sheet.WaitIdle(5000));
        ASSERT_TRUE(
            WaitState(&sheet, Text(lang, "Not connected yet", "Подключение еще не выполнялось")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString();
        Shoot(&sheet, lang + "-vCenterLogin-notconnected");

        ModalScript modals;
        ExpectConnectionWindows(modals, m_server->Address(), lang,
                                [this](QWidget* w, const std::string& name) { Shoot(w, name); });
        Click(&sheet, "connectButton");
        EXPECT_TRUE(QTest::qWaitFor([&] { return modals.Done(); }, 20000))
            << host.GetReport().Text();
        ASSERT_TRUE(WaitState(&sheet, Text(lang, "Connected", "Подключено")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString() << "\n"
            << host.GetReport().Text();
        EXPECT_EQ(QStringLiteral("vCenter Tver"), Child<QLabel>(&sheet, "attachmentText")->text());
        Shoot(&sheet, lang + "-vCenterLogin-connected");
        // Connected, the page lets the wizard go on; the other pages keep
        // their defaults.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.NextEnabled(); }, 5000))
            << host.GetReport().Text();
        // Next checks the connection once more (the certificate let through
        // for this connection is not asked again): the list comes back with
        // the chosen infrastructure, and the page goes on by itself once
        // its inventory is loaded again.
        modals.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
            auto* tree = Child<QTreeView>(dialog, "infrastructureList");
            ASSERT_NE(nullptr, tree);
            EXPECT_EQ(QStringLiteral("vCenter Tver"), tree->currentIndex().data().toString());
            Click(dialog, "okButton");
        });
        EXPECT_FALSE(sheet.Next()) << "the page validates by connecting";
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.Current() == 1; }, 20000))
            << host.GetReport().Text();
        EXPECT_TRUE(modals.Done());
        while (sheet.Current() + 1 < sheet.PageCount())
            ASSERT_TRUE(sheet.Next()) << sheet.WindowId(sheet.Current());
        ASSERT_TRUE(sheet.WaitIdle(5000));
        // The last page leaves the network monitoring off, which it asks
        // the administrator to confirm.
        modals.Expect("NMRRejectWarningMessage",
                      [&](QWidget* dialog) { Click(dialog, "okButton"); });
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
    }
    std::cout << "screenshots: " << Screenshots() << std::endl;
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
        files.policy = (m_temp / ("tenant-policy-" + lang + ".params"));
        files.virtualServer = "w1";
        LoadWithDefaults(host, files, "");
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                                                        IVDConfigurator::WIZARD_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ("vCenterLoginTenant", sheet.WindowId(0));
        ASSERT_TRUE(sheet.WaitIdle(5000));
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
        EXPECT_TRUE(QTest::qWaitFor([&] { return modals.Done(); }, 20000))
            << host.GetReport().Text();
        ASSERT_TRUE(WaitState(&sheet, Text(lang, "Connected", "Подключено")))
            << Child<QLabel>(&sheet, "stateText")->text().toStdString() << ": "
            << Child<QLabel>(&sheet, "errorText")->text().toStdString();
        for (const std::string& id : modals.Unexpected())
            ADD_FAILURE() << "unexpected window " << id;
        Shoot(&sheet, lang + "-vCenterLoginTenant-connected");
    }
}

} // namespace
