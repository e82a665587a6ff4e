#include "qt/actions/user_proxy_auth_callback_action.h"

#include "framework/tests/queue_sync_context.h"
#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "qt/actions/tests/proxy_test_support.h"

#include <framework/ui/base/creation_parameters.h>

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace {

namespace fs = framework::services;
using network_services::ProxySettings;

constexpr pyx::result_t kUnexpected = static_cast<pyx::result_t>(0x80000040u);
constexpr pyx::result_t kInvalidArgument = static_cast<pyx::result_t>(0x80000046u);
constexpr pyx::result_t kCancelled = static_cast<pyx::result_t>(0x80000051u);

class VisibleView : public uitest::FakeView
{
public:
    bool IsVisible() override { return true; }
};

ProxySettings Proxy(const char16_t* address, uint16_t port, const char16_t* user = u"",
                    const char16_t* password = u"")
{
    ProxySettings proxy;
    proxy.address = address;
    proxy.port = port;
    proxy.userName = user;
    proxy.password = password;
    return proxy;
}

std::u16string U(const pyx::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

class ProxyPromptTest : public ::testing::Test
{
protected:
    ProxyPromptTest()
    {
        framework::SetGuiSyncContext(context);
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            if (throwOnCreate)
                throw pyx::ResultCodeException(static_cast<pyx::result_t>(0x80000044u), u"x");
            if (id != "ProxyAuth" || noWindow)
                return boost::shared_ptr<framework::ui::IView>();
            shown = p->m_properties;
            auto model = boost::make_shared<QObject>();
            auto window = boost::make_shared<uitest::FakeView>(model);
            window->modalResult = accept ? 1 : 0;
            window->onModal = [this, model] {
                for (auto it = typed.begin(); it != typed.end(); ++it)
                    model->setProperty(it.key().toUtf8().constData(), it.value());
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
        action = ui::actions::CreateUserProxyAuthCallbackAction(parent);
    }
    ~ProxyPromptTest() override
    {
        framework::SetGuiSyncContext(nullptr);
        fs::ReleaseEnvironmentService();
    }

    template <class Call> pyx::result_t OnNetworkThread(Call call)
    {
        auto answer = std::async(std::launch::async, call);
        while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            context->RunAll();
        return answer.get();
    }
    pyx::result_t Query(ProxySettings& proxy)
    {
        return OnNetworkThread([&] { return action->QueryUserProxyAuth(proxy); });
    }
    pyx::result_t Restore(ProxySettings& proxy)
    {
        return OnNetworkThread([&] { return action->RestoreUserProxyAuth(proxy); });
    }
    pyx::result_t Store(const ProxySettings& proxy)
    {
        return OnNetworkThread([&] { return action->StoreUserProxyAuth(proxy); });
    }
    void Keep(const std::u16string& key, const std::u16string& text, bool flag)
    {
        auto plain = environment->GetUserSettingsStorage(u"");
        ASSERT_EQ(0, plain->SetBool(flag, u"StorePassword", (u"ProxySettings\\" + key).c_str()));
        ASSERT_EQ(0, environment->GetEncryptedUserSettingsStorage(u"")->SetWString(
                         text, nullptr, (u"ProxySettings\\" + key).c_str()));
    }
    std::u16string Kept(const std::u16string& key)
    {
        std::u16string text;
        environment->GetEncryptedUserSettingsStorage(u"")->GetWString(
            text, nullptr, (u"ProxySettings\\" + key).c_str());
        return text;
    }
    bool Flag(const std::u16string& key)
    {
        bool flag = false;
        environment->GetUserSettingsStorage(u"")->GetBool(flag, u"StorePassword",
                                                          (u"ProxySettings\\" + key).c_str());
        return flag;
    }
    testsupport::TempUserEnvironment temp;
    boost::shared_ptr<proxytest::ProxyEnvironmentService> environment =
        proxytest::InstallEnvironment();
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    boost::shared_ptr<vzm_test::QueueSyncContext> context =
        boost::make_shared<vzm_test::QueueSyncContext>();
    boost::shared_ptr<VisibleView> parent = boost::make_shared<VisibleView>();
    boost::shared_ptr<fs::IUserProxyAuthCallback> action;

    QVariantMap shown;
    QVariantMap typed;
    bool accept = true;
    bool noWindow = false;
    bool throwOnCreate = false;
};

TEST_F(ProxyPromptTest, StoredTextsRestore)
{
    struct Case
    {
        const char16_t* text;
        bool flag;
        const char16_t* user;
        const char16_t* password;
    };
    const Case cases[] = {
        {u"user;", true, u"user", u""},
        {u"user", true, u"user", u""},
        {u"user;pa;ss", true, u"user", u"pa;ss"},
        {u"user;secret", false, u"user", u"before"},
    };
    for (const Case& c : cases) {
        Keep(u"proxy.lab:3128", c.text, c.flag);
        ProxySettings proxy = Proxy(u"proxy.lab", 3128, u"", u"before");
        EXPECT_EQ(0, Restore(proxy));
        EXPECT_EQ(c.user, U(proxy.userName));
        EXPECT_EQ(c.password, U(proxy.password));
    }
    ProxySettings unknown = Proxy(u"other.lab", 0);
    EXPECT_LT(Restore(unknown), 0);
}

TEST_F(ProxyPromptTest, KeysAndRefusedAddresses)
{
    Keep(u"proxy.lab", u"u;p", true);
    EXPECT_EQ(0, Store(Proxy(u"proxy.lab", 0, u"alice", u"pw")));
    EXPECT_EQ(u"alice;pw", Kept(u"proxy.lab"));

    EXPECT_EQ(0, Store(Proxy(u"", 0, u"bob")));
    EXPECT_EQ(u"bob;", Kept(u""));

    // "proxy\lab" is no host name: it neither reads nor writes "proxy.lab".
    ProxySettings backslash = Proxy(u"proxy\\lab", 0);
    EXPECT_EQ(kInvalidArgument, Restore(backslash));
    EXPECT_TRUE(backslash.userName.empty());
    EXPECT_EQ(kInvalidArgument, Store(Proxy(u"proxy\\lab", 0, u"mallory", u"x")));
    EXPECT_EQ(u"alice;pw", Kept(u"proxy.lab"));

    // A user name with ";" could not be read back.
    EXPECT_EQ(kInvalidArgument, Store(Proxy(u"proxy.lab", 0, u"a;b", u"x")));
    EXPECT_EQ(u"alice;pw", Kept(u"proxy.lab"));
}

TEST_F(ProxyPromptTest, AnAcceptedWindowFillsAndKeepsTheCredentials)
{
    Keep(u"proxy.lab:3128", u"stored;old", true);
    typed = {{"Login", "  alice  "}, {"Password", " pa ss "}, {"SavePassword", false}};
    ProxySettings proxy = Proxy(u"proxy.lab", 3128);
    EXPECT_EQ(0, Query(proxy));
    EXPECT_EQ("proxy.lab:3128", shown.value("ProxyUrl").toString());
    EXPECT_EQ("stored", shown.value("Login").toString());
    EXPECT_EQ("old", shown.value("Password").toString());
    EXPECT_TRUE(shown.value("SavePassword").toBool());
    EXPECT_EQ(u"alice", U(proxy.userName));
    EXPECT_EQ(u" pa ss ", U(proxy.password));
    EXPECT_FALSE(Flag(u"proxy.lab:3128"));
    EXPECT_EQ(u"alice;", Kept(u"proxy.lab:3128"));

    // A given user name skips the stored credentials.
    ProxySettings given = Proxy(u"proxy.lab", 0, u"carol");
    typed.clear();
    EXPECT_EQ(0, Query(given));
    EXPECT_EQ("carol", shown.value("Login").toString());
    EXPECT_EQ("proxy.lab", shown.value("ProxyUrl").toString());
}

TEST_F(ProxyPromptTest, FailuresAnswerFailure)
{
    Keep(u"proxy.lab", u"stored;pw", true);
    accept = false;
    ProxySettings rejected = Proxy(u"proxy.lab", 0);
    EXPECT_EQ(kCancelled, Query(rejected));
    EXPECT_EQ(u"stored;pw", Kept(u"proxy.lab"));
    accept = true;

    noWindow = true;
    ProxySettings restoredOne = Proxy(u"proxy.lab", 0);
    EXPECT_EQ(0, Query(restoredOne)) << "a restore succeeded";
    ProxySettings nothingKept = Proxy(u"none.lab", 0);
    EXPECT_EQ(kUnexpected, Query(nothingKept));
    noWindow = false;

    throwOnCreate = true;
    ProxySettings thrown = Proxy(u"none.lab", 0);
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000044u), Query(thrown));
    throwOnCreate = false;

    views.manager->calls.clear(); // the recorded calls hold the page too
    parent.reset();
    ProxySettings orphan = Proxy(u"none.lab", 0);
    EXPECT_EQ(kCancelled, Query(orphan));
    EXPECT_EQ(500u, base.Find("due to the parent is invalid")[0].level);

    framework::SetGuiSyncContext(nullptr);
    ProxySettings noContext = Proxy(u"none.lab", 0);
    EXPECT_EQ(kUnexpected, action->QueryUserProxyAuth(noContext));
    EXPECT_EQ(kUnexpected, action->StoreUserProxyAuth(noContext));
}

TEST_F(ProxyPromptTest, ThePasswordStaysOutOfTracesAndThePlainStorage)
{
    const std::u16string password = u"Zq7-unique-secret";
    typed = {{"Login", "dave"},
             {"Password", QString::fromStdU16String(password)},
             {"SavePassword", true}};
    ProxySettings proxy = Proxy(u"proxy.lab", 8080);
    EXPECT_EQ(0, Query(proxy));
    EXPECT_EQ(u"dave;" + password, Kept(u"proxy.lab:8080"));
    EXPECT_TRUE(Flag(u"proxy.lab:8080"));

    const std::string utf8 = "Zq7-unique-secret";
    const std::string utf16 = proxytest::Utf16Bytes(utf8);
    const std::string files = proxytest::FileBytes(temp.RegistryRoot());
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(std::string::npos, files.find(utf8));
    EXPECT_EQ(std::string::npos, files.find(utf16));
    for (const vzm_test::TraceEntry& entry : base.Traces())
        EXPECT_EQ(std::string::npos, entry.text.find(utf8)) << entry.text;
    EXPECT_TRUE(base.Traced("with pasword"));
}

} // namespace
