// The windows of the connection to the integration server end to end,
// offscreen: the plug-in folder's real skin (main.ini, forms, the page
// scripts, the "connection" and "common" texts) read through the real
// lexicon_host.so, forms built by the real formhost.so, windows made by the
// real view manager over the registration table's rows. The certificate and
// proxy windows are opened by the real prompts, asked from a thread of
// their own as the network services ask them; the login and list dialogs
// by a connection page's own operations. Each window is answered through
// its widgets, and what its caller gets is checked. Screenshots of every
// window in "en" and "ru" are kept in <build>/screenshots/connection/.
#include "framework/localizer/tests/localization_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "od/tests/modal_answers.h"
#include "od/tests/window_shots.h"
#include "qt/actions/tests/proxy_test_support.h"

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/sync_context.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/sync_context_helper.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <inetservice/iproxyservice.h>
#include <od/detail/product_services.h>
#include <qt/actions/certificate_validation_user_prompt.h>
#include <qt/actions/connection_prompts.h>
#include <qt/actions/user_proxy_auth_callback_action.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/pagemodels/page_models.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>
#include <qt/viewmodels/intaro/intaro_view_model.h>
#include <qt/viewmodels/vcenter/vcenter_view_model.h>
#include <qt/viewmodels/view_model_rows.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/intaro/intaroservice.h>
#include <testsupport/default_settings_stub.h>
#include <testsupport/fake_intaro_service.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/test_certificates.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <pyx/iserviceregistry.h>

#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>

namespace {

namespace fs = framework::services;
using services::intaro::InfrastructureData;
using testsupport::FakeIntaroService;
using State = services::intaro::InfrastructureConnectionState;
using namespace std::chrono_literals;

using odtest::Find;

using odtest::ModalAnswers;

// A connection page with the base's dialogs in reach, as the next pages
// will use them.
class ConnectionPage : public ui::IntaroViewModel
{
public:
    using IntaroViewModel::EditConnectionSettings;
    using IntaroViewModel::IntaroViewModel;
    using IntaroViewModel::SelectInfrastructure;
};

// The visible name goes into serverName, while name just repeats the id. Entry("vc-1", ...)
// therefore gets the id and name "vc-1" and the serverId "uuid-vc-1", and the lists show the text
// passed as `name`.
InfrastructureData Entry(const char* id, const char16_t* name, const char* address, int32_t state)
{
    InfrastructureData data;
    data.id = id;
    data.name = id;
    data.serverName = name;
    data.serverId = (std::string("uuid-") + id).c_str();
    data.address = address;
    data.connectionState = state;
    return data;
}

// Wraps the first certificate of a PEM file in a chain of one. A file that cannot be opened or
// parsed gives an empty chain instead of an error, so the test asserts certificates.Ok() before it
// relies on the result.
services::CertificateHolder HolderOf(const std::string& pemFile)
{
    FILE* file = std::fopen(pemFile.c_str(), "r");
    X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file)
        std::fclose(file);
    auto* chain = new services::detail::CertificateChainContext();
    chain->certificates = sk_X509_new_null();
    // sk_X509_push stores the pointer without adding a reference, so the reference from
    // PEM_read_X509 passes to the chain and must not be freed here.
    if (certificate)
        sk_X509_push(chain->certificates, certificate);
    return services::CertificateHolder(chain);
}

// Runs `ask` on a thread of its own, as the network services ask the
// prompts, and keeps the GUI thread's events moving until it is answered.
template <class F> auto AskFromWorker(F ask) -> decltype(ask())
{
    // The launch policy matters: a deferred call would never become ready, and the loop below
    // would spin for ever.
    auto running = std::async(std::launch::async, std::move(ask));
    // The window is opened and answered on this thread while the worker waits for the verdict.
    // Blocking in get() right away would leave both threads waiting for each other.
    while (running.wait_for(1ms) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Reached once the call has finished, so get() does not block. An exception thrown by `ask`
    // comes out here, on the test's thread.
    return running.get();
}

// Puts the fake service, the real prompts and the GUI sync context in place for one test and
// restores the previous ones afterwards. The window stack is separate: a test starts it with
// StartGui, after any settings it needs. ApplicationGuard is the first base, so it is constructed
// before the members and destroyed after them.
class ConnectionWindowsTest : public uitest::ApplicationGuard, public ::testing::Test
{
protected:
    ConnectionWindowsTest()
    {
        // Each of these three calls hands back what was installed before. The values are kept so
        // that the destructor can restore them for the tests that follow.
        m_previousContext = framework::SetGuiSyncContext(
            framework::synccontext::SyncContextHelper::Instance().GetCurrentSyncContext());
        m_previousPrompts = ui::SetConnectionPrompts(ui::actions::MakeConnectionPrompts());
        m_previousService = services::intaro::ReplaceIntaroService(service);
        // The login dialogs start from these settings. With the address, user and password all
        // filled in, their OK button is enabled as soon as they open.
        service->settings.address = "intaro.lab:7271";
        service->settings.login = "admin";
        service->settings.password = "s3cret";
        service->lastResult = 0;
        // Given out of name order and with one entry not connected, so the lists have something to
        // sort and a row to refuse. On screen the order is vc-2, vc-1, vc-3.
        service->list.push_back(Entry("vc-1", u"vCenter Moscow", "vc1.lab", State::Connected));
        service->list.push_back(Entry("vc-2", u"vCenter Kazan", "vc2.lab", State::NetworkError));
        service->list.push_back(Entry("vc-3", u"vCenter Tver", "vc3.lab", State::Connected));
    }
    ~ConnectionWindowsTest() override
    {
        // The windows go first, while the service, prompts and sync context they work with are
        // still installed. The replacements are then undone in the reverse order of the
        // constructor.
        StopGui();
        services::intaro::ReplaceIntaroService(m_previousService);
        ui::SetConnectionPrompts(m_previousPrompts);
        framework::SetGuiSyncContext(m_previousContext);
    }

    // The real window stack in `language`, with a shown page over which the
    // windows open.
    void StartGui(const std::string& lang)
    {
        // Kept for Shoot, which files the screenshots by language.
        language = lang;
        const std::string plugin = localizertest::PluginFolder();
        const std::string skin = plugin + "/skin";
        ASSERT_TRUE(fs::InitLocalization(GetServiceLocator(), localizertest::W(plugin),
                                         localizertest::W(skin), language));
        // Needs the localizer factory that InitLocalization has just set up, so it cannot move
        // above it.
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), localizertest::W(skin));
        framework::InitQtUiLoader(localizertest::W(plugin));
        auto engine = fs::InitScriptEngineService();
        // As the GUI start does: the common script, then every page script.
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/");
        framework::ui::RegisterScriptableEnums();
        // The previous view creation is kept because StopGui has to put it back.
        m_previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        // The registry must exist before the page models are registered in it, and the view
        // manager below receives it with those rows.
        framework::ui::CreateViewModelRegistry();
        ui::RegisterPageViewModels();
        fs::InitViewManager(framework::ui::GetViewModelRegistry(),
                            localizertest::W(skin + "/resources/neutral/decl/main.ini"));
        // Set before the first window is made, so that StopGui also takes the stack down when
        // creating the page fails and the assertion below leaves this method.
        m_started = true;
        page = fs::GetViewManager()->Create(
            "FakeEmptyWindow", boost::make_shared<framework::ui::CreationParameters>());
        ASSERT_TRUE(page);
        page->Show();
        QApplication::processEvents();
    }
    void StopGui()
    {
        // Makes the call harmless for a test that never started the GUI, and for a second call.
        if (!m_started)
            return;
        m_started = false;
        // Page models and the shown page are released before the view manager and registry they
        // came from. The rest follows in roughly the reverse order of StartGui, with the
        // localization last because the parts above it use it.
        m_pages.clear();
        page.reset();
        fs::FreeViewManager();
        framework::ui::ReleaseViewModelRegistry();
        framework::ui::SetViewCreation(m_previousCreation);
        fs::FreeScriptEngineService();
        framework::FreeQtUiLoader();
        fs::FreeQtLocaliserWrapper();
        fs::FreeLocalization();
    }

    // A connection page over the service, its dialogs opened over `page`.
    ConnectionPage& MakePage(bool policy)
    {
        // One flag fills both parameters, so a page is either a policy's or a task's and never
        // both or neither.
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        parameters->SetProperty(QStringLiteral("IsPolicy"), policy);
        parameters->SetProperty(QStringLiteral("IsOds"), !policy);
        // The raw pointer is adopted at once and kept in m_pages. The returned reference stays
        // valid until StopGui clears that list. A second MakePage does not disturb it, since the
        // list holds pointers and not the models themselves.
        auto* model = new ConnectionPage(parameters, service, service->settings, nullptr);
        m_pages.push_back(ui::factory_kit::AdoptViewModel(model));
        model->Initialize();
        model->SetDialog(page);
        return *model;
    }

    void Shoot(QWidget* widget, const std::string& name)
    {
        odtest::Shoot(widget, "connection", name, language);
    }
    static void Click(QWidget* window, const char* button)
    {
        // click() does nothing on a disabled button, so without the assertion a test would go on
        // as if the button had been pressed. The assertion leaves only this helper, not the test
        // that called it.
        QPushButton* pushButton = Find<QPushButton>(window, button);
        ASSERT_TRUE(pushButton->isEnabled()) << button;
        pushButton->click();
    }
    // The text of `key` in `scope`, in the language of the run.
    static QString Text(const char* key, const char* scope = "connection")
    {
        // An empty text fails here. Otherwise a missing key would compare equal to a label that
        // shows nothing.
        framework::QtLocalizer localizer{QLatin1String(scope)};
        const QString text = localizer.Localize(QLatin1String(key));
        EXPECT_FALSE(text.isEmpty()) << key;
        return text;
    }

    // The order of these members counts: `config` takes its path from `temp`, so `temp` has to be
    // constructed first and is destroyed last. The user's configuration folder thus points into
    // the temporary one before the services below are made.
    testsupport::TempUserEnvironment temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", temp.Folder().Path()};
    boost::shared_ptr<proxytest::ProxyEnvironmentService> environment =
        proxytest::InstallEnvironment();
    vzm_test::ScopedBaseServices base;
    // Made by its initializer, so it already exists when the constructor's body installs it and
    // fills in its settings.
    boost::shared_ptr<FakeIntaroService> service = boost::make_shared<FakeIntaroService>();
    std::string language;
    boost::shared_ptr<framework::ui::IView> page;
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();

private:
    // True from the moment the view manager exists until StopGui runs.
    bool m_started = false;
    std::vector<boost::shared_ptr<QObject>> m_pages;
    const ui::PageModels m_pageModels;
    boost::shared_ptr<framework::ISyncContext> m_previousContext;
    boost::shared_ptr<ui::IConnectionPrompts> m_previousPrompts;
    boost::shared_ptr<services::intaro::IIntaroService> m_previousService;
    boost::shared_ptr<framework::ui::IViewCreation> m_previousCreation;
};

// Adds the language as the parameter: a test passes GetParam() to StartGui, and its expected texts
// come from Text(), so one body serves both languages.
class ConnectionWindowsByLanguage : public ConnectionWindowsTest,
                                    public ::testing::WithParamInterface<const char*>
{
};

// The warning of a certificate with faults, its details, and the verdict
// that reaches the validator's thread; the warning of a server without
// certificate.
TEST_P(ConnectionWindowsByLanguage, CertificateWarningsAnswerThePrompt)
{
    // HolderOf turns an unreadable file into an empty chain, so missing test certificates have to
    // stop the test here.
    ASSERT_TRUE(certificates.Ok());
    StartGui(GetParam());
    const boost::shared_ptr<services::ICertificateValidityLogic> prompt =
        ui::actions::CreateCertificateValidationUserPrompt(page);
    const services::CertificateHolder holder = HolderOf(certificates.CertificateFile("expired"));
    // The findings are handed to the prompt and not derived from the certificate. The window has
    // to list these three whatever the certificate itself looks like.
    const services::CertificateValidateResults findings = {
        services::CertificateValidateResult::NotTimeValid,
        services::CertificateValidateResult::UntrustedRoot,
        services::CertificateValidateResult::RemoteCertificateNameMismatch};

    ModalAnswers answers;
    // The steps are queued in the order in which the windows appear. The details window opens on
    // top of the warning, so its step runs inside the click on viewButton, and the warning's step
    // then continues with sessionButton.
    answers.Expect("SSLCertificateWarning", [&](QWidget* warning) {
        EXPECT_EQ(warning->windowTitle(), Text("connection.cert.title"));
        const QString text = Find<QLabel>(warning, "warningText")->text();
        EXPECT_TRUE(text.contains("intaro.lab:7271")) << text.toStdString();
        const QString listed = Find<QLabel>(warning, "findings")->text();
        for (const char* key :
             {"connection.cert.result.4", "connection.cert.result.10", "connection.cert.result.12"})
            EXPECT_TRUE(listed.contains(Text(key))) << key << ": " << listed.toStdString();
        EXPECT_EQ(Find<QLabel>(warning, "issuedTo")->text(), QStringLiteral("expired"));
        // Nineteen colons separate twenty bytes, the length of a SHA-1 thumbprint.
        EXPECT_EQ(Find<QLabel>(warning, "thumbprint")->text().count(':'), 19);
        EXPECT_FALSE(Find<QLabel>(warning, "installedText")->isVisible());
        // Pressing Enter without reading must refuse the connection, not accept it.
        EXPECT_TRUE(Find<QPushButton>(warning, "refuseButton")->isDefault());
        Shoot(warning, "SSLCertificateWarning");
        Click(warning, "viewButton"); // answered by the next step
        Click(warning, "sessionButton");
    });
    answers.Expect("CertificateDetails", [&](QWidget* details) {
        EXPECT_EQ(details->windowTitle(), Text("connection.details.title"));
        EXPECT_EQ(Find<QLabel>(details, "subjectValue")->text(), QStringLiteral("CN = expired"));
        EXPECT_TRUE(Find<QLabel>(details, "namesValue")->text().contains("DNS:localhost"));
        // The fixture's end of validity, 2021-01-01 00:00 UTC, in the
        // process's time zone (the day before it west of UTC).
        const QDateTime validTo(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC);
        // The label shows local time, so the expected text is converted in the same way. At UTC+3,
        // for example, it must read 2021-01-01 03:00:00.
        EXPECT_EQ(Find<QLabel>(details, "validToValue")->text(),
                  validTo.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QPlainTextEdit* pem = Find<QPlainTextEdit>(details, "pemText");
        EXPECT_TRUE(pem->toPlainText().startsWith("-----BEGIN CERTIFICATE-----"));
        Shoot(details, "CertificateDetails");
        Click(details, "copyButton");
        // Compared with the text on screen, so what is copied is exactly the PEM block the window
        // shows.
        EXPECT_EQ(QApplication::clipboard()->text(), pem->toPlainText());
        Click(details, "closeButton");
    });
    answers.Arm();
    // CheckValidity returns on the worker only after the window has been closed, and its result is
    // the verdict of the button that closed it, here sessionButton.
    const auto verdict = AskFromWorker([&] {
        return prompt->CheckValidity(findings, u"intaro.lab:7271", u"expired", holder, {});
    });
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(verdict, services::CertificateValidityLogicResult::Ignore);

    // "Always trust" installs; "Do not connect" refuses.
    for (const auto& [button, expected] :
         {std::make_pair("alwaysButton",
                         services::CertificateValidityLogicResult::IgnoreAndInstall),
          std::make_pair("onceButton", services::CertificateValidityLogicResult::Ok),
          std::make_pair("refuseButton", services::CertificateValidityLogicResult::Cancel)}) {
        // Each button closes its window, so each round needs a new window and a new set of
        // answers.
        ModalAnswers again;
        // The button's name is copied with an init-capture because a lambda cannot capture a
        // structured binding directly before C++20.
        again.Expect("SSLCertificateWarning",
                     [&, name = button](QWidget* warning) { Click(warning, name); });
        again.Arm();
        EXPECT_EQ(AskFromWorker([&] {
                      return prompt->CheckValidity(findings, u"intaro.lab:7271", u"expired", holder,
                                                   {});
                  }),
                  expected)
            << button;
    }

    // Findings without a certificate to show: its details cannot be opened.
    ModalAnswers empty;
    // The same findings with an empty holder still open the ordinary warning; only the way to the
    // details is closed.
    empty.Expect("SSLCertificateWarning", [&](QWidget* warning) {
        EXPECT_FALSE(Find<QPushButton>(warning, "viewButton")->isEnabled());
        Click(warning, "refuseButton");
    });
    empty.Arm();
    EXPECT_EQ(AskFromWorker([&] {
                  return prompt->CheckValidity(findings, u"intaro.lab:7271", u"expired",
                                               services::CertificateHolder(), {});
              }),
              services::CertificateValidityLogicResult::Cancel);
    EXPECT_TRUE(empty.Done());

    // No certificate at all: connect once or not at all.
    ModalAnswers none;
    none.Expect("SSLNoCertificateWarning", [&](QWidget* warning) {
        EXPECT_TRUE(Find<QLabel>(warning, "warningText")->text().contains("intaro.lab:7271"));
        // This window has no choice for the session: there is no certificate to remember, so only
        // a single connection can be allowed.
        EXPECT_EQ(warning->findChild<QPushButton*>("sessionButton"), nullptr);
        Shoot(warning, "SSLNoCertificateWarning");
        Click(warning, "onceButton");
    });
    none.Arm();
    EXPECT_EQ(AskFromWorker([&] {
                  // This finding, given alone, selects the other window. There is no subject and
                  // no certificate to pass along with it.
                  return prompt->CheckValidity(
                      {services::CertificateValidateResult::RemoteCertificateNotAvailable},
                      u"intaro.lab:7271", u"", services::CertificateHolder(), {});
              }),
              services::CertificateValidityLogicResult::Ok);
    EXPECT_TRUE(none.Done());
}

// The proxy's question: the credentials typed in the window reach the
// network thread that asked.
TEST_P(ConnectionWindowsByLanguage, ProxyCredentialsReachTheCaller)
{
    StartGui(GetParam());
    const auto callback = ui::actions::CreateUserProxyAuthCallbackAction(page);
    ModalAnswers answers;
    answers.Expect("ProxyAuth", [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), Text("connection.proxy.title"));
        EXPECT_TRUE(Find<QLabel>(window, "proxyText")->text().contains("proxy.lab:3128"));
        EXPECT_FALSE(Find<QPushButton>(window, "okButton")->isEnabled()) << "no user name yet";
        // The spaces around the user name are typed on purpose: the caller must receive "alice"
        // without them.
        Find<QLineEdit>(window, "userEdit")->setText(" alice ");
        Find<QLineEdit>(window, "passwordEdit")->setText("pa ss");
        Find<QCheckBox>(window, "savePassword")->setChecked(true);
        Shoot(window, "ProxyAuth");
        Click(window, "okButton");
    });
    answers.Arm();
    network_services::ProxySettings proxy;
    proxy.address = u"proxy.lab";
    proxy.port = 3128;
    // The callback writes the credentials into `proxy`, which the worker uses by reference. It
    // must outlive the call, and it does, because AskFromWorker does not return before the worker
    // has finished. The checks below therefore read the finished values.
    const pyx::result_t result = AskFromWorker([&] { return callback->QueryUserProxyAuth(proxy); });
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::u16string(proxy.userName.data(), proxy.userName.size()), u"alice");
    EXPECT_EQ(std::u16string(proxy.password.data(), proxy.password.size()), u"pa ss");
}

// The login dialog of a page: what it shows, when it can be accepted, and
// the login data the page has afterwards.
TEST_P(ConnectionWindowsByLanguage, TheLoginDialogsGiveThePageItsLoginData)
{
    StartGui(GetParam());
    ConnectionPage& model = MakePage(true);
    // Has to be set before the dialog opens: the dialog picks its explanation by the name of the
    // reason, here the key ending in "ChangeAssignment".
    model.SetConnectionRequestReason(IntaroConnectionRequestReason::ChangeAssignment);
    ModalAnswers answers;
    answers.Expect("vCenterLoginDlg", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), Text("connection.login.title"));
        EXPECT_EQ(Find<QLabel>(dialog, "reasonText")->text(),
                  Text("connection.login.reason.ChangeAssignment"));
        // Nothing has been typed yet: the address comes from the settings the fixture gave the
        // service.
        EXPECT_EQ(Find<QLineEdit>(dialog, "addressEdit")->text(),
                  QStringLiteral("intaro.lab:7271"));
        EXPECT_FALSE(Find<QRadioButton>(dialog, "domainAccount")->isEnabled()) << "no domain";
        EXPECT_TRUE(Find<QRadioButton>(dialog, "ownAccount")->isChecked());
        EXPECT_TRUE(Find<QPushButton>(dialog, "okButton")->isEnabled());
        // Only the password is taken away, so the disabled button can be put down to it alone. The
        // address and the user are still there.
        Find<QLineEdit>(dialog, "passwordEdit")->clear();
        EXPECT_FALSE(Find<QPushButton>(dialog, "okButton")->isEnabled()) << "no password";
        // The spaces belong to the password. Unlike the proxy's user name it must not be trimmed,
        // and the check after the dialog expects " new pass " unchanged.
        Find<QLineEdit>(dialog, "passwordEdit")->setText(" new pass ");
        Find<QLineEdit>(dialog, "userEdit")->setText("operator");
        Shoot(dialog, "vCenterLoginDlg");
        Click(dialog, "okButton");
    });
    answers.Arm();
    ASSERT_TRUE(model.EditConnectionSettings());
    EXPECT_TRUE(answers.Done());
    const services::ConnectionSettings settings =
        model.GetConnectionSettingsModel()->GetConnectionSettings();
    EXPECT_EQ(settings.login, "operator");
    EXPECT_EQ(settings.password, " new pass ");

    // Cancelled: the page keeps what it had.
    ModalAnswers cancelled;
    // A name is typed before cancelling, so the check below would notice if the dialog wrote its
    // fields through to the page.
    cancelled.Expect("vCenterLoginDlg", [&](QWidget* dialog) {
        Find<QLineEdit>(dialog, "userEdit")->setText("nobody");
        Click(dialog, "cancelButton");
    });
    cancelled.Arm();
    EXPECT_FALSE(model.EditConnectionSettings());
    // "operator" is what the first, accepted dialog left behind.
    EXPECT_EQ(model.GetConnectionSettingsModel()->GetLogin(), QStringLiteral("operator"));

    // The tenant edition asks for the address alone.
    product_detail::initialization::SetTenantEdition(true);
    ModalAnswers tenant;
    tenant.Expect("vCenterLoginTenantDlg", [&](QWidget* dialog) {
        EXPECT_EQ(Find<QLabel>(dialog, "reasonText")->text(),
                  Text("connection.login.tenant.reason"));
        EXPECT_EQ(dialog->findChild<QLineEdit*>("userEdit"), nullptr);
        // A single space counts as no address, so the field is not judged by its length alone.
        Find<QLineEdit>(dialog, "addressEdit")->setText(" ");
        EXPECT_FALSE(Find<QPushButton>(dialog, "okButton")->isEnabled()) << "a blank address";
        Find<QLineEdit>(dialog, "addressEdit")->setText("tenant.intaro.lab");
        Shoot(dialog, "vCenterLoginTenantDlg");
        Click(dialog, "okButton");
    });
    tenant.Arm();
    // The result is kept and the edition switched back before anything is checked. The edition is
    // set outside the fixture, whose destructor does not reset it, and the tests that follow
    // expect the ordinary one.
    const bool accepted = model.EditConnectionSettings();
    product_detail::initialization::SetTenantEdition(false);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(model.GetConnectionSettingsModel()->GetAddress(),
              QStringLiteral("tenant.intaro.lab"));
}

// The lists of three infrastructures, one in NetworkError: a row that is
// not connected cannot be chosen, and a change of assignment is confirmed.
TEST_P(ConnectionWindowsByLanguage, TheInfrastructureListsChooseAndConfirm)
{
    StartGui(GetParam());
    ConnectionPage& model = MakePage(true);
    // This decides which dialog opens: with support for the mode it is the list with the
    // additional choice, without it the plain list used at the end of this test.
    model.SetIsIntaroModeSupported(true);
    ModalAnswers answers;
    answers.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), Text("connection.list.title"));
        QTreeView* tree = Find<QTreeView>(dialog, "infrastructureList");
        ASSERT_EQ(tree->model()->rowCount(), 3);
        EXPECT_EQ(tree->model()->columnCount(), 3);
        EXPECT_FALSE(Find<QLabel>(dialog, "emptyText")->isVisible());
        EXPECT_FALSE(Find<QRadioButton>(dialog, "intaroMode")->isChecked());
        // Sorted by name: Kazan (NetworkError), Moscow (the original), Tver.
        const QAbstractItemModel* rows = tree->model();
        // The fixture adds Moscow first, so finding Kazan in row 0 shows that the dialog sorts by
        // name.
        EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("vCenter Kazan"));
        EXPECT_EQ(rows->index(0, 2).data().toString(), Text("connection.list.state.3"));
        EXPECT_EQ(rows->index(1, 2).data().toString(), Text("connection.list.state.1"));
        EXPECT_FALSE(rows->index(0, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
        // The id passed to SelectInfrastructure is "vc-1", which sorting has moved to row 1. The
        // preselection must follow the id and not the position in the service's list.
        EXPECT_EQ(tree->currentIndex().row(), 1) << "the original infrastructure";
        // A row selected across its cells: one row, not connected.
        tree->selectionModel()->select(rows->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        // Three selected indexes are the three cells of one row. The button is disabled because
        // that row is not connected, not because more than one row was chosen.
        EXPECT_EQ(tree->selectionModel()->selectedIndexes().size(), 3);
        EXPECT_FALSE(Find<QPushButton>(dialog, "okButton")->isEnabled());
        Shoot(dialog, "IntaroModeSupportedInfrastructureList-networkerror");
        // Starts from the middle cell; the Rows flag widens the selection to the whole row. So the
        // choice must not depend on which column was hit.
        tree->selectionModel()->select(rows->index(2, 1), QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        EXPECT_TRUE(Find<QPushButton>(dialog, "okButton")->isEnabled());
        Shoot(dialog, "IntaroModeSupportedInfrastructureList");
        Click(dialog, "okButton"); // another one than before: confirmed next
    });
    // Opens inside the click on okButton above, because the chosen vc-3 differs from the assigned
    // vc-1. The list closes only after this box is accepted.
    answers.Expect("MessageBox", [&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(),
                  Text("VcenterChanged_SettingsWillBeLost_PolicyWarningMessage_Header", "common"));
        EXPECT_EQ(Find<QLabel>(box, "messageText")->text(),
                  Text("VcenterChanged_SettingsWillBeLost_PolicyWarningMessage", "common"));
        EXPECT_TRUE(Find<QLabel>(box, "warningIcon")->isVisible());
        EXPECT_FALSE(Find<QPushButton>(box, "yesButton")->isVisible());
        Shoot(box, "MessageBox");
        Click(box, "okButton");
    });
    answers.Arm();
    // Goes in as the present assignment and comes out as the chosen one: "vc-1" in, "vc-3" out.
    QString id = QStringLiteral("vc-1");
    bool intaroMode = false;
    EXPECT_EQ(model.SelectInfrastructure(id, intaroMode), 0);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(id, QStringLiteral("vc-3"));
    EXPECT_FALSE(intaroMode);

    // Intaro mode through its choice; a cancelled confirmation keeps the
    // dialog open, which is then cancelled.
    ModalAnswers mode;
    mode.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
        // click() is used because it acts like the user's click and emits clicked, which
        // setChecked() does not.
        Find<QRadioButton>(dialog, "intaroMode")->click();
        // The whole server takes the place of a single infrastructure, so the list is locked and
        // OK no longer depends on a selected row.
        EXPECT_FALSE(Find<QTreeView>(dialog, "infrastructureList")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(dialog, "okButton")->isEnabled());
        Shoot(dialog, "IntaroModeSupportedInfrastructureList-intaro");
        Click(dialog, "okButton");
        // The click returns after the message box has been answered, so at this point the refusal
        // has already been handled and the list must still be open.
        ASSERT_TRUE(dialog->isVisible()) << "the confirmation was cancelled";
        Click(dialog, "cancelButton");
    });
    mode.Expect("MessageBox", [&](QWidget* box) {
        EXPECT_EQ(Find<QLabel>(box, "messageText")->text(),
                  Text("VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage", "common"));
        Click(box, "cancelButton");
    });
    mode.Arm();
    // `id` still holds "vc-3" from the first dialog, so this switch also starts from an existing
    // assignment and asks for confirmation.
    EXPECT_EQ(model.SelectInfrastructure(id, intaroMode), pyx::eOperationCancelled);
    EXPECT_TRUE(mode.Done());

    // The list without Intaro mode, over a task that had nothing assigned.
    ConnectionPage& task = MakePage(false);
    ModalAnswers plain;
    plain.Expect("IntaroInfrastructureList", [&](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QRadioButton*>("intaroMode"), nullptr);
        QTreeView* tree = Find<QTreeView>(dialog, "infrastructureList");
        // With an empty id no row is preselected, so there is nothing to accept yet.
        EXPECT_FALSE(Find<QPushButton>(dialog, "okButton")->isEnabled());
        // Row 1 is Moscow after sorting, which gives the "vc-1" expected below.
        tree->selectionModel()->select(tree->model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        Shoot(dialog, "IntaroInfrastructureList");
        Click(dialog, "okButton");
    });
    plain.Arm();
    QString taskId;
    bool taskMode = false;
    // No MessageBox step is queued: where nothing was assigned before, no settings can be lost and
    // the choice is taken without a question.
    EXPECT_EQ(task.SelectInfrastructure(taskId, taskMode), 0);
    EXPECT_TRUE(plain.Done());
    EXPECT_EQ(taskId, QStringLiteral("vc-1"));
}

// The message box localizes its text with the parameters it is given.
TEST_P(ConnectionWindowsByLanguage, TheMessageBoxShowsItsParameters)
{
    StartGui(GetParam());
    ConnectionPage& model = MakePage(true);
    ModalAnswers answers;
    answers.Expect("MessageBox", [&](QWidget* box) {
        const QString text = Find<QLabel>(box, "messageText")->text();
        EXPECT_TRUE(text.contains("Vezmir 4.2")) << text.toStdString();
        EXPECT_TRUE(text.contains("Vezmir 5.0")) << text.toStdString();
        // Only "Ok" is asked for in the call, so the box must not offer a way to cancel.
        EXPECT_FALSE(Find<QPushButton>(box, "cancelButton")->isVisible());
        Shoot(box, "MessageBox-parameters");
        Click(box, "okButton");
    });
    answers.Arm();
    // The keys are the names of the placeholders in the localized text. The box must show both
    // values in either language, wherever the sentence puts them.
    QVariantMap parameters;
    parameters.insert(QStringLiteral("SavedPublicReleaseName"), QStringLiteral("Vezmir 4.2"));
    parameters.insert(QStringLiteral("CurrentPublicReleaseName"), QStringLiteral("Vezmir 5.0"));
    EXPECT_EQ(model.DoWarningMessageBox(QStringLiteral("PolicySettingsVersionUpgradeWarningText"),
                                        QStringLiteral("PolicySettingsVersionUpgradeWarningText"),
                                        QStringLiteral("Ok"), parameters),
              framework::ui::DialogResult::Accepted);
    EXPECT_TRUE(answers.Done());
}

// The policy's and the task's settings structures behind the root locator,
// for the connection page's profiles; default settings with the main
// profile; and, at the end, the release of the proxy service that the page's
// requests made, while the base services still run.
class ScopedPageSettings
{
public:
    class Defaults : public settingstest::StubDefaultSettings
    {
    public:
        pyx::types::string8_t GetMainProfileId() override { return "MainProfile"; }
        pyx::types::string8_t GetUnassignedProfileId() override { return "NotProtected"; }
        // Starts from a fresh policy so that nothing the caller had in it survives. The profile
        // name set here is what the attachment test finds in the written policy at its end.
        pyx::result_t GetDefaultPolicy(vzm::VzmPolicy& policy) override
        {
            policy = vzm::VzmPolicy();
            policy.protectionPolicy.profileAssignments.profileAssignedToIntaro = "MainProfile";
            return 0;
        }
    };
    ScopedPageSettings()
    {
        // The helper answers with an error text, which is empty on success, so a failure prints
        // its own reason.
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR_PATH, m_registry));
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        // The two pointers form a range of one interface id. The registry is passed as a raw
        // pointer into this object, so the registration must not outlast it.
        EXPECT_EQ(0, Services()->RegisterService(
                         kKey, &iid, &iid + 1, static_cast<pyx::IMetaInfoProvider*>(&m_registry)));
        services::SetDefaultSettingsService(boost::make_shared<Defaults>());
    }
    // Declared first in a test's body, the object is destroyed after the view and the profile
    // declared later, but before the fixture takes the GUI and the base services down.
    ~ScopedPageSettings()
    {
        fs::ReleaseProxyService();
        services::SetDefaultSettingsService(nullptr);
        // Runs in the destructor's body, so the registration is gone before the member m_registry
        // is destroyed. The key has to be the one used when registering.
        Services()->UnregisterService(kKey);
    }

private:
    static constexpr uint32_t kKey = 0x7E5C0002u;
    static pyx::objptr_t<pyx::IServiceRegistry> Services()
    {
        return pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
    }
    testsupport::MetaInfoRegistry m_registry;
};

// Answers the Intaro service's last request from its worker thread and
// lets the page take the answer.
void AnswerLastRequest(FakeIntaroService& service, int result,
                       const services::intaro::InfrastructureDataList& list)
{
    // The fake leaves a request open until it is answered here, which lets a test look at the page
    // in its waiting states first.
    service.Answer(service.GetLastRequestNumber(), result, list);
    // Several rounds, because handling one event may post the next. Dialogs that the answer brings
    // up open and are answered inside these calls, so their steps must be armed before.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The connection page of a policy as the administrator uses it: connect
// through the login dialog, choose an infrastructure whose inventory is not
// found, then change the assignment to the whole integration server and
// apply; each state on screen.
TEST_P(ConnectionWindowsByLanguage, TheConnectionPageAttachesAPolicy)
{
    // Comes before StartGui so that the schemas and default settings are in place before any page
    // asks for them.
    ScopedPageSettings settings;
    StartGui(GetParam());
    // The policy is already assigned to vc-1. The page can therefore show a name before it has
    // connected, and choosing another infrastructure later has to be confirmed.
    vzm::VzmPolicy stored;
    stored.infrastructureAttachment.infrastructureId = "vc-1";
    stored.infrastructureAttachment.infrastructureName = u"vCenter Moscow";
    // The profile is shared with the page. The test keeps its own pointer to read what the page
    // writes back at the end.
    auto profile = boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
        stored, framework::FieldsDescriptionPtr());
    const auto view = fs::GetViewManager()->Create(
        "vCenterLogin", boost::make_shared<framework::ui::CreationParameters>(profile));
    ASSERT_TRUE(view);
    auto* window = dynamic_cast<QWidget*>(view.get());
    ASSERT_NE(nullptr, window);
    // The page model is reached through the view's Qt extension, since the view was made by name
    // and does not expose the model directly.
    auto* extension = dynamic_cast<framework::ui::IViewQtExtension*>(view.get());
    ASSERT_NE(nullptr, extension);
    auto* model = qobject_cast<ui::VCenterViewModel*>(extension->GetContext().get());
    ASSERT_NE(nullptr, model);
    window->resize(560, 320);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(Find<QLabel>(window, "serverName")->text(), QStringLiteral("intaro.lab:7271"));
    EXPECT_EQ(Find<QLabel>(window, "stateText")->text(), Text("connection.state.NotConnected"));
    EXPECT_FALSE(Find<QLabel>(window, "errorText")->isVisible());
    EXPECT_EQ(Find<QLabel>(window, "attachmentDescription")->text(),
              Text("vcenter.attachment.policy"));
    EXPECT_EQ(Find<QLabel>(window, "attachmentText")->text(), QStringLiteral("vCenter Moscow"));
    EXPECT_TRUE(Find<QPushButton>(window, "connectButton")->isEnabled());
    Shoot(window, "vCenterLogin-notconnected");

    ModalAnswers login;
    // Accepted without typing: the dialog is already filled with the service's settings.
    login.Expect("vCenterLoginDlg", [&](QWidget* dialog) { Click(dialog, "okButton"); });
    login.Arm();
    Click(window, "connectButton");
    EXPECT_TRUE(login.Done());
    ASSERT_EQ(service->loads.back(), "list");
    // The request has been sent but not answered yet, so the page stays in this state, and its
    // button stays disabled against a second request.
    EXPECT_EQ(Find<QLabel>(window, "stateText")->text(), Text("connection.state.Connecting"));
    EXPECT_FALSE(Find<QPushButton>(window, "connectButton")->isEnabled());
    Shoot(window, "vCenterLogin-connecting");

    ModalAnswers choose;
    choose.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
        QTreeView* tree = Find<QTreeView>(dialog, "infrastructureList");
        // Row 2 is Tver, which is connected and is not the stored vc-1. That is why the
        // confirmation follows and the next request names vc-3.
        tree->selectionModel()->select(tree->model()->index(2, 0),
                                       QItemSelectionModel::ClearAndSelect |
                                           QItemSelectionModel::Rows);
        Click(dialog, "okButton");
    });
    choose.Expect("MessageBox", [&](QWidget* box) { Click(box, "okButton"); });
    choose.Arm();
    AnswerLastRequest(*service, 0, service->list);
    EXPECT_TRUE(choose.Done());
    // The list alone does not finish the connection: for a single infrastructure the page goes on
    // to request its inventory and shows Loading meanwhile.
    EXPECT_EQ(service->loads.back(), "inventory vc-3");
    EXPECT_EQ(Find<QLabel>(window, "stateText")->text(), Text("connection.state.Loading"));
    Shoot(window, "vCenterLogin-loading");

    // The code has its highest bit set and does not fit a positive int, hence the cast. The page
    // must turn it into the InfrastructureNotFound text.
    AnswerLastRequest(*service, static_cast<int>(0x8000004Cu), {});
    EXPECT_EQ(model->GetConnectionState(), ConnectionStatusType::Failed);
    EXPECT_TRUE(Find<QLabel>(window, "errorText")->isVisible());
    EXPECT_EQ(Find<QLabel>(window, "errorText")->text(),
              Text("connection.error.InfrastructureNotFound"));
    // A failed inventory must not lock the page: the administrator can still choose something
    // else.
    EXPECT_TRUE(Find<QPushButton>(window, "changeButton")->isEnabled());
    Shoot(window, "vCenterLogin-failed");

    // Change the assignment: straight to the list with the data the page
    // has; the whole integration server, confirmed.
    ModalAnswers change;
    change.Expect("IntaroModeSupportedInfrastructureList", [&](QWidget* dialog) {
        Find<QRadioButton>(dialog, "intaroMode")->click();
        Click(dialog, "okButton");
    });
    change.Expect("MessageBox", [&](QWidget* box) { Click(box, "okButton"); });
    // The click only sends the request. The list opens when the answer is delivered, so arming the
    // steps after it is early enough.
    Click(window, "changeButton");
    ASSERT_EQ(service->loads.back(), "list");
    change.Arm();
    AnswerLastRequest(*service, 0, service->list);
    EXPECT_TRUE(change.Done());
    // Reached with a single answer: for the whole server the page does not pass through Loading as
    // it did for vc-3.
    EXPECT_EQ(model->GetConnectionState(), ConnectionStatusType::Connected);
    EXPECT_EQ(Find<QLabel>(window, "stateText")->text(), Text("connection.state.Connected"));
    EXPECT_FALSE(Find<QLabel>(window, "errorText")->isVisible());
    EXPECT_EQ(Find<QLabel>(window, "attachmentText")->text(), Text("vcenter.attachment.intaro"));
    Shoot(window, "vCenterLogin-intaro");
    // The page's choice is written to the profile here, so the policy has to be read after this
    // call.
    model->OnSyncData();
    const vzm::VzmPolicy& written = *profile->Get();
    EXPECT_EQ(written.infrastructureAttachment.attachmentType, 1u);
    // The id stored at the start, "vc-1", must be cleared: an attachment to the whole server names
    // no single infrastructure.
    EXPECT_TRUE(written.infrastructureAttachment.infrastructureId.empty());
    // The value matches the profile that ScopedPageSettings offers as the default for the whole
    // server; the stored policy had not set one.
    EXPECT_EQ(
        std::string(written.protectionPolicy.profileAssignments.profileAssignedToIntaro.c_str()),
        "MainProfile");
}

// The tenant edition's page of a task connects with the tenant request.
TEST_P(ConnectionWindowsByLanguage, TheTenantConnectionPageConnectsWithTheTenantRequest)
{
    ScopedPageSettings settings;
    // A guard object and not a pair of calls, because a failing ASSERT leaves the test at once and
    // the edition must be reset then too.
    struct TenantEdition
    {
        TenantEdition() { product_detail::initialization::SetTenantEdition(true); }
        ~TenantEdition() { product_detail::initialization::SetTenantEdition(false); }
    } edition;
    // The fake is switched along with the edition, so that the service and the page agree on it.
    service->tenant = true;
    StartGui(GetParam());
    // Default settings mean a task without an assignment, and their type is what makes this a
    // task's page and not a policy's.
    auto profile = boost::make_shared<framework::CProfile<ui::VCenterViewModel::TaskSettings>>(
        ui::VCenterViewModel::TaskSettings(), framework::FieldsDescriptionPtr());
    const auto view = fs::GetViewManager()->Create(
        "vCenterLoginTenant", boost::make_shared<framework::ui::CreationParameters>(profile));
    ASSERT_TRUE(view);
    auto* window = dynamic_cast<QWidget*>(view.get());
    window->resize(560, 320);
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(Find<QLabel>(window, "attachmentText")->text(), Text("vcenter.tenant.task"));
    ModalAnswers login;
    login.Expect("vCenterLoginTenantDlg", [&](QWidget* dialog) { Click(dialog, "okButton"); });
    login.Arm();
    Click(window, "connectButton");
    EXPECT_TRUE(login.Done());
    EXPECT_EQ(service->loads.back(), "tenant");
    AnswerLastRequest(*service, 0, service->list);
    // One answer is enough here: no list dialog is expected between the request and the connected
    // state.
    EXPECT_EQ(Find<QLabel>(window, "stateText")->text(), Text("connection.state.Connected"));
    Shoot(window, "vCenterLoginTenant-connected");
}

// The values are also the names of the language folders under the skin's resources.
INSTANTIATE_TEST_SUITE_P(Languages, ConnectionWindowsByLanguage, ::testing::Values("en", "ru"));

// Reads the text file directly, without the localizer, so this check needs no GUI. A file that is
// missing or is not valid JSON gives an empty object, and the keys looked up later are then
// reported as missing.
QJsonObject Texts(const std::string& language, const char* scope)
{
    QFile file(QString::fromStdString(localizertest::PluginFolder() + "/skin/resources/" +
                                      language + "/lexicon/" + scope + ".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// prefix + each key (byName) or each value of a scriptable enum.
void AddEnumTexts(QStringList& needed, const QMetaObject& meta, const QString& prefix, bool byName,
                  const std::function<bool(int)>& shown = {})
{
    const QMetaEnum keys = meta.enumerator(meta.indexOfEnumerator("Type"));
    for (int i = 0; i < keys.keyCount(); ++i) {
        // An empty `shown` converts to false, so without a filter all keys of the enum are taken.
        if (shown && !shown(keys.value(i)))
            continue;
        // By name, the prefix "connection.state." gives "connection.state.Connecting"; by value,
        // "connection.list.state." gives "connection.list.state.3".
        needed << prefix +
                      (byName ? QString::fromLatin1(keys.key(i)) : QString::number(keys.value(i)));
    }
}

// The errors a connection page keeps; every other code reads InternalError.
bool IsShownConnectionError(int value)
{
    // The general codes are listed one by one, while the connection's own codes are taken as a
    // range with both ends included. A code added between the two ends is thereby required to have
    // a text in both languages.
    switch (value) {
    case ResultCode::Ok:
    case ResultCode::False:
    case ResultCode::AccessDenied:
    case ResultCode::InvalidArgument:
    case ResultCode::NotFound:
    case ResultCode::OperationCanceled:
    case ResultCode::MediaError:
    case ResultCode::Prohibited:
    case ResultCode::InternalError:
        return true;
    default:
        return value >= ResultCode::InvalidSslCertificatesPath &&
               value <= ResultCode::NotUnderTenant;
    }
}

// Both languages have every text of the connection's windows, of each
// connection state, request reason, certificate finding, infrastructure state
// and error a connection page shows, and the "common" texts of the message
// box and its confirmations.
TEST(ConnectionTexts, EveryTextIsThereInEnglishAndRussian)
{
    const QJsonObject en = Texts("en", "connection");
    const QJsonObject ru = Texts("ru", "connection");
    // QJsonObject returns its keys sorted, so the order within the files does not matter.
    // Comparing whole key lists also finds texts that exist in one language but are not among the
    // needed ones.
    EXPECT_EQ(en.keys(), ru.keys());
    QStringList needed;
    AddEnumTexts(needed, ConnectionStatusType::staticMetaObject,
                 QStringLiteral("connection.state."), true);
    AddEnumTexts(needed, ResultCode::staticMetaObject, QStringLiteral("connection.error."), true,
                 IsShownConnectionError);
    AddEnumTexts(needed, IntaroConnectionRequestReason::staticMetaObject,
                 QStringLiteral("connection.login.reason."), true);
    // Certificate findings and list states are looked up by number, the other enums by name, which
    // is why the last argument differs.
    AddEnumTexts(needed, CertificateValidationResult::staticMetaObject,
                 QStringLiteral("connection.cert.result."), false);
    AddEnumTexts(needed, IntaroConnectionStateType::staticMetaObject,
                 QStringLiteral("connection.list.state."), false);
    // The keys the forms and the script name.
    const QRegularExpression key(QStringLiteral("(connection\\.[A-Za-z0-9_.]+)"));
    const QString decl = QString::fromStdString(localizertest::PluginFolder()) +
                         QStringLiteral("/skin/resources/neutral/decl/");
    // A form or script that uses "connection." texts has to be in this list, otherwise its keys
    // are not searched for.
    for (const char* file :
         {"forms/intaro_login.ui", "forms/intaro_login_tenant.ui",
          "forms/intaro_infrastructure_list.ui", "forms/intaro_mode_infrastructure_list.ui",
          "forms/ssl_certificate_warning.ui", "forms/ssl_no_certificate_warning.ui",
          "forms/certificate_details.ui", "forms/proxy_auth.ui", "scripts/connection.js"}) {
        QFile source(decl + QLatin1String(file));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file;
        // The pattern takes dots as well, so a key the script puts together shows up as a bare
        // prefix such as "connection.cert.result.". The complete keys behind such prefixes come
        // from the enums above.
        auto found = key.globalMatch(QString::fromUtf8(source.readAll()));
        while (found.hasNext()) {
            QString name = found.next().captured(1);
            if (name.endsWith(QLatin1Char('.'))) // a prefix the script completes
                continue;
            needed << name;
        }
    }
    // The same key can be used by several forms and enums; without this a missing text would be
    // reported once for each use.
    needed.removeDuplicates();
    for (const QString& name : needed) {
        EXPECT_TRUE(en.contains(name)) << "en: " << name.toStdString();
        EXPECT_TRUE(ru.contains(name)) << "ru: " << name.toStdString();
        // Catches a text copied to the other language without being translated. As a result no
        // needed key may have the same wording in both.
        EXPECT_NE(en.value(name), ru.value(name)) << name.toStdString();
    }
    const QJsonObject commonEn = Texts("en", "common");
    const QJsonObject commonRu = Texts("ru", "common");
    // These are checked for presence only. The names follow the change they warn about: to Intaro
    // mode, from it, or between infrastructures, the last with separate texts for a policy and a
    // task.
    for (const char* name :
         {"MessageBoxOk", "MessageBoxCancel", "MessageBoxYes", "MessageBoxNo",
          "VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage",
          "VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage_Header",
          "VcenterChangedFromIntaro_SettingsWillBeLost_PolicyWarningMessage",
          "VcenterChangedFromIntaro_SettingsWillBeLost_PolicyWarningMessage_Header",
          "VcenterChanged_SettingsWillBeLost_PolicyWarningMessage",
          "VcenterChanged_SettingsWillBeLost_PolicyWarningMessage_Header",
          "VcenterChanged_SettingsWillBeLost_OdsWarningMessage",
          "VcenterChanged_SettingsWillBeLost_OdsWarningMessage_Header"}) {
        EXPECT_TRUE(commonEn.contains(QLatin1String(name))) << name;
        EXPECT_TRUE(commonRu.contains(QLatin1String(name))) << name;
    }
}

} // namespace
