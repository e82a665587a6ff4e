// The proxy-credentials prompt end to end, offscreen: the network services'
// authentication caller asks the real proxy service from its own thread;
// the service asks the connection page's callback on a helper thread; the
// callback shows a "ProxyAuth" form dialog through the real view manager on
// the Qt GUI thread, over the shown page; the credentials are kept in a
// private registry with the data protection of a private folder.
#include "qt/actions/user_proxy_auth_callback_action.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/iview.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/base/view_model_registry.h"
#include "framework/ui/qt_installation.h"
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/tests/fake_view_creation.h"
#include "framework/ui/view_manager.h"
#include "framework/ui/views/form_view_creation.h"
#include "framework/ui/views/tests/views_test_support.h"
#include "qt/actions/tests/proxy_test_support.h"
#include "tools/service_registry.h"

#include <framework/sync_context.h>
#include <inetservice/iproxyservice.h>
#include <network_services/proxy_authentication_caller.h>
#include <network_services/proxy_settings_provider.h>
#include <pyx/results.h>
#include <testsupport/table_localizer.h>

#include <QApplication>
#include <QDialog>
#include <QSettings>
#include <QTimer>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace {

namespace fs = framework::services;
using namespace std::chrono_literals;
using network_services::ProxyAuthenticationOutcome;
using network_services::ProxySettings;

constexpr uint32_t kProviderKey = 0x7EEC0002u;
constexpr pyx::result_t kCancelled = static_cast<pyx::result_t>(0x80000051u);

// The credentials window's view model, as the login dialog's offers it.
class ProxyAuthModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString ProxyUrl MEMBER m_proxyUrl)
    Q_PROPERTY(QString Login MEMBER m_login)
    Q_PROPERTY(QString Password MEMBER m_password)
    Q_PROPERTY(bool SavePassword MEMBER m_savePassword)
public:
    using BaseViewModel::BaseViewModel;

private:
    QString m_proxyUrl;
    QString m_login;
    QString m_password;
    bool m_savePassword = false;
};

// What one window showed when it opened, and on which thread.
struct Shown
{
    QString proxyUrl;
    QString login;
    QString password;
    bool savePassword = false;
    std::thread::id thread;
};

// The administrator: once the window is on screen, `answer` is asked every
// few milliseconds until it gives the window's result, having typed into
// the view model what it wants.
using Answer = std::function<std::optional<int>(ProxyAuthModel&)>;

class ProxyAuthFactory : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        auto model = boost::make_shared<ProxyAuthModel>(parameters);
        viewModel = model;
        Watch(model);
    }

    Answer answer;
    std::vector<Shown> shown;

private:
    // Polls the model's window: records it once it is on screen, then
    // asks `answer`.
    void Watch(const boost::weak_ptr<ProxyAuthModel>& weak, bool recorded = false)
    {
        const auto watched = weak.lock();
        if (!watched)
            return;
        // The model is the timer's context: its end stops the watch.
        QTimer::singleShot(5, watched.get(), [this, weak, recorded] {
            const auto model = weak.lock();
            if (!model)
                return;
            const auto view = model->GetDialog();
            auto* dialog = dynamic_cast<QDialog*>(view.get());
            if (dialog == nullptr || !dialog->isVisible())
                return Watch(weak, recorded);
            if (!recorded)
                shown.push_back(
                    {model->property("ProxyUrl").toString(), model->property("Login").toString(),
                     model->property("Password").toString(),
                     model->property("SavePassword").toBool(), std::this_thread::get_id()});
            const std::optional<int> result = answer(*model);
            if (!result)
                return Watch(weak, true);
            dialog->done(*result);
        });
    }
};

// Form dialogs whose texts come from a table.
class TableFormCreation : public framework::ui::FormViewCreation
{
public:
    boost::shared_ptr<framework::localization::ILocalizerFactory> GetLocalizerFactory() override
    {
        return boost::make_shared<uitest::HeldLocalizerFactory>();
    }
    QSharedPointer<framework::QtLocalizer> CreateLocalizer(const QString&) override
    {
        return testsupport::MakeQtLocalizer(m_table);
    }

private:
    boost::shared_ptr<testsupport::TableLocalizer> m_table =
        boost::make_shared<testsupport::TableLocalizer>();
};

std::string Form(const std::string& name)
{
    return R"(<ui version="4.0"><class>)" + name + R"(</class>
<widget class="QWidget" name=")" +
           name + R"(">
 <layout class="QVBoxLayout" name="layout_)" +
           name + R"(">
  <item><widget class="QLabel" name="label_)" +
           name + R"("/></item>
 </layout>
</widget></ui>)";
}

ProxySettings Proxy(const char16_t* address, uint16_t port)
{
    ProxySettings proxy;
    proxy.address = address;
    proxy.port = port;
    proxy.authenticationType = network_services::kProxyAuthenticationBasic;
    return proxy;
}

std::u16string U(const pyx::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

class ProxyAuthEndToEndTest : public ::testing::Test
{
protected:
    ProxyAuthEndToEndTest()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(temp.Folder().Path()));
        const char* plugin = std::getenv("VZM_PLUGIN_DIR");
        framework::InitQtUiLoader(QString::fromUtf8(plugin ? plugin : "").toStdU16String());
        testsupport::WriteFile(temp.Folder() / "page.ui", Form("Page"));
        testsupport::WriteFile(temp.Folder() / "proxy_auth.ui", Form("ProxyAuthForm"));
        const std::string ini = temp.Folder() / "main.ini";
        testsupport::WriteFile(ini, "[Page]\n@=t(qtdialog) scope(connection) source(" +
                                        temp.Folder() / "page.ui" +
                                        ")\n[ProxyAuth]\n@=t(qtdialog) viewmodelid(ProxyAuth) "
                                        "scope(connection) source(" +
                                        temp.Folder() / "proxy_auth.ui" + ")\n");

        framework::InstallQt(QString(), true);
        m_previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<TableFormCreation>());
        auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
        registry->RegisterFactory("ProxyAuth", factory);
        fs::InitViewManager(registry, std::u16string(ini.begin(), ini.end()));

        page = fs::GetViewManager()->Create(
            "Page", boost::make_shared<framework::ui::CreationParameters>());
        if (page)
            page->Show();

        EXPECT_EQ(pyx::sOK, network_services::CreateProxySettingsProvider(provider));
        const pyx::iid_t iid = network_services::IProxySettingsProvider::IID;
        EXPECT_EQ(pyx::sOK, fs::RegisterService(kProviderKey, &iid, &iid + 1, provider.get()));
        // As the connection page does when it starts connecting.
        fs::GetProxyService()->SetUserProxyAuthCallback(
            ui::actions::CreateUserProxyAuthCallbackAction(page));
    }
    ~ProxyAuthEndToEndTest() override
    {
        fs::ReleaseProxyService();
        fs::detail::SetProxyCallbackTimeout(fs::detail::kDefaultProxyCallbackTimeout);
        fs::UnregisterService(kProviderKey);
        page.reset();
        fs::FreeViewManager();
        framework::ui::SetViewCreation(m_previousCreation);
        framework::UninstallQt();
        framework::FreeQtUiLoader();
        fs::ReleaseEnvironmentService();
    }

    // The network services' side: a new thread prompts, and reports the
    // proxy's acceptance of the credentials it got.
    std::future<ProxyAuthenticationOutcome> Start(const ProxySettings& proxy)
    {
        network_services::ProxyAuthenticationCaller caller(GetServiceLocator());
        return caller.Authenticate(u"http://server/", proxy,
                                   [](const ProxySettings&) { return pyx::sOK; });
    }
    // The GUI thread's side: keeps its events moving until the network
    // thread is done.
    static ProxyAuthenticationOutcome Finish(std::future<ProxyAuthenticationOutcome>& running)
    {
        while (running.wait_for(1ms) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return running.get();
    }
    ProxyAuthenticationOutcome Authenticate(const ProxySettings& proxy)
    {
        auto running = Start(proxy);
        return Finish(running);
    }

    std::u16string KeyPath(const std::u16string& key) const
    {
        return storagetest::kProductKey + u"ProxySettings\\" + key;
    }

    viewtest::ScopedProcessorFilter filter;
    viewtest::ScopedScriptEngine scriptEngine;
    testsupport::TempUserEnvironment temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", temp.Folder().Path()};
    boost::shared_ptr<proxytest::ProxyEnvironmentService> environment =
        proxytest::InstallEnvironment();
    vzm_test::ScopedBaseServices base;
    uitest::Watchdog watchdog{std::chrono::seconds(120)};
    boost::shared_ptr<ProxyAuthFactory> factory = boost::make_shared<ProxyAuthFactory>();
    boost::shared_ptr<framework::ui::IView> page;
    pyx::objptr_t<network_services::IProxySettingsProvider> provider;

private:
    boost::shared_ptr<framework::ui::IViewCreation> m_previousCreation;
};

TEST_F(ProxyAuthEndToEndTest, TypedCredentialsReachTheCallerAndAreKeptProtected)
{
    ASSERT_TRUE(page && page->IsVisible());
    const std::string password = "Wq9;unique pass";
    factory->answer = [&](ProxyAuthModel& model) -> std::optional<int> {
        model.setProperty("Login", "  alice ");
        model.setProperty("Password", QString::fromStdString(password));
        model.setProperty("SavePassword", true);
        return 1;
    };
    const auto first = Authenticate(Proxy(u"proxy.lab", 3128));
    EXPECT_EQ(pyx::sOK, first.promptResult);
    EXPECT_EQ(u"alice", U(first.proxy.userName));
    EXPECT_EQ(std::u16string(password.begin(), password.end()), U(first.proxy.password));
    EXPECT_TRUE(first.completed);
    EXPECT_EQ(pyx::sOK, first.completionResult);
    ASSERT_EQ(1u, factory->shown.size());
    EXPECT_EQ("proxy.lab:3128", factory->shown[0].proxyUrl);
    EXPECT_TRUE(factory->shown[0].login.isEmpty());
    EXPECT_FALSE(factory->shown[0].savePassword);
    // The window ran on the GUI thread, the caller on its own.
    EXPECT_EQ(std::this_thread::get_id(), factory->shown[0].thread);
    EXPECT_NE(std::this_thread::get_id(), first.thread);

    // The flag in clear, the text only as a protected value.
    uint32_t type = 0;
    storagetest::Bytes bytes;
    ASSERT_TRUE(storagetest::GetRaw(win32::kRegCurrentUser, KeyPath(u"proxy.lab:3128"),
                                    u"StorePassword", type, bytes));
    EXPECT_EQ(win32::kRegDword, type);
    EXPECT_EQ((storagetest::Bytes{1, 0, 0, 0}), bytes);
    ASSERT_TRUE(storagetest::GetRaw(win32::kRegCurrentUser, KeyPath(u"proxy.lab:3128"), nullptr,
                                    type, bytes));
    EXPECT_EQ(win32::kRegBinary, type);
    std::u16string kept;
    ASSERT_EQ(0, environment->GetEncryptedUserSettingsStorage(u"")->GetWString(
                     kept, nullptr, u"ProxySettings\\proxy.lab:3128"));
    EXPECT_EQ(u"alice;" + std::u16string(password.begin(), password.end()), kept);
    const std::string files = proxytest::FileBytes(temp.RegistryRoot());
    ASSERT_NE(std::string::npos, files.find(proxytest::Utf16Bytes("StorePassword")));
    for (const std::string& secret :
         {password, proxytest::Utf16Bytes(password), proxytest::Utf16Bytes("alice;")})
        EXPECT_EQ(std::string::npos, files.find(secret));
    for (const vzm_test::TraceEntry& entry : base.Traces())
        EXPECT_EQ(std::string::npos, entry.text.find(password)) << entry.text;

    // The next prompt for that proxy shows what was kept; accepted as it is.
    factory->answer = [](ProxyAuthModel&) -> std::optional<int> { return 1; };
    const auto second = Authenticate(Proxy(u"proxy.lab", 3128));
    ASSERT_EQ(2u, factory->shown.size());
    EXPECT_EQ("alice", factory->shown[1].login);
    EXPECT_EQ(QString::fromStdString(password), factory->shown[1].password);
    EXPECT_TRUE(factory->shown[1].savePassword);
    EXPECT_EQ(pyx::sOK, second.promptResult);
    EXPECT_EQ(u"alice", U(second.proxy.userName));
    EXPECT_EQ(std::u16string(password.begin(), password.end()), U(second.proxy.password));
}

TEST_F(ProxyAuthEndToEndTest, ARejectedWindowMakesTheServiceSkip)
{
    factory->answer = [](ProxyAuthModel& model) -> std::optional<int> {
        model.setProperty("Login", "bob");
        return 0;
    };
    base.Clear();
    const auto outcome = Authenticate(Proxy(u"proxy.lab", 8080));
    EXPECT_EQ(kCancelled, outcome.promptResult);
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.proxy.userName.empty());
    EXPECT_EQ(1u, factory->shown.size());
    EXPECT_EQ(1u, base.Find("ProxyService: PromptAuthentication has been skipped...").size());
    uint32_t type = 0;
    storagetest::Bytes bytes;
    EXPECT_FALSE(storagetest::GetRaw(win32::kRegCurrentUser, KeyPath(u"proxy.lab:8080"),
                                     u"StorePassword", type, bytes));
    EXPECT_FALSE(storagetest::GetRaw(win32::kRegCurrentUser, KeyPath(u"proxy.lab:8080"), nullptr,
                                     type, bytes));
}

TEST_F(ProxyAuthEndToEndTest, AWindowLeftOpenTimesOutAndTheTeardownLetsTheCallerGo)
{
    // Nobody answers in time: the network thread is let go with the
    // settings as they were; the window closes later without effect.
    fs::detail::SetProxyCallbackTimeout(300ms);
    auto late = Start(Proxy(u"proxy.lab", 3128));
    factory->answer = [&](ProxyAuthModel& model) -> std::optional<int> {
        if (late.wait_for(0s) != std::future_status::ready)
            return std::nullopt;
        model.setProperty("Login", "too-late");
        return 0;
    };
    base.Clear();
    const auto timedOut = Finish(late);
    EXPECT_EQ(pyx::eOperationTimeout, timedOut.promptResult);
    EXPECT_TRUE(timedOut.proxy.userName.empty());
    EXPECT_FALSE(timedOut.completed);
    EXPECT_EQ(1u, base.Find("PromptAuthentication: no answer in time for proxy.lab").size());
    fs::detail::SetProxyCallbackTimeout(fs::detail::kDefaultProxyCallbackTimeout);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());

    // The console goes while a window is on screen: the waiting network
    // thread returns cancelled at once.
    auto waiting = Start(Proxy(u"proxy.lab", 3128));
    bool released = false;
    factory->answer = [&](ProxyAuthModel&) -> std::optional<int> {
        if (!released) {
            released = true;
            fs::ReleaseProxyService();
        }
        if (waiting.wait_for(0s) != std::future_status::ready)
            return std::nullopt;
        return 0;
    };
    const auto cancelled = Finish(waiting);
    EXPECT_EQ(pyx::eOperationCancelled, cancelled.promptResult);
    EXPECT_TRUE(cancelled.proxy.userName.empty());
    EXPECT_FALSE(cancelled.completed);
    EXPECT_EQ(2u, factory->shown.size());
}

} // namespace

#include "proxy_auth_end_to_end_test.moc"
