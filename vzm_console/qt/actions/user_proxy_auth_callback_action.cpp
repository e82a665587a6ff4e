#include <qt/actions/user_proxy_auth_callback_action.h>

#include <environment/ienvironmentservice.h>
#include <framework/sync_context.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/text/utf16_text.h>
#include <storage/istorage.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <exception>
#include <mutex>
#include <string>

namespace ui {
namespace actions {
namespace {

using framework::ui::TraceUi;
using network_services::ProxySettings;

constexpr uint32_t kError = 300;
constexpr uint32_t kWarning = 500;
constexpr uint32_t kInfo = 700;
constexpr uint32_t kDetail = 800;
constexpr pyx::result_t kUnexpected = static_cast<pyx::result_t>(0x80000040u);
constexpr pyx::result_t kInvalidArgument = static_cast<pyx::result_t>(0x80000046u);
constexpr pyx::result_t kCancelled = static_cast<pyx::result_t>(0x80000051u);
constexpr char kPrefix[] = "ProxyService: UserProxyCallback: ";

std::u16string ToU16(const pyx::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

std::string ToUtf8(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(text).toStdString();
}

QString ToQString(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

pyx::string16_t FromQString(const QString& text)
{
    return pyx::string16_t(reinterpret_cast<const char16_t*>(text.utf16()),
                           static_cast<uint32_t>(text.size()));
}

// "address" or "address:port".
std::u16string ProxyUrl(const ProxySettings& proxy)
{
    std::u16string url = ToU16(proxy.address);
    if (proxy.port != 0) {
        url += u':';
        for (char c : std::to_string(proxy.port))
            url += static_cast<char16_t>(c);
    }
    return url;
}

// An address with a backslash is no host name; it would also leave the key
// path it names.
bool HasKey(const ProxySettings& proxy)
{
    return ToU16(proxy.address).find(u'\\') == std::u16string::npos;
}

std::u16string KeyPath(const ProxySettings& proxy)
{
    return u"ProxySettings\\" + ProxyUrl(proxy);
}

// "[empty]" or "["address:port", scheme, user="name / with pasword"]"; the
// password itself never appears.
std::string Description(const ProxySettings& proxy)
{
    if (proxy.address.empty())
        return "[empty]";
    const char* scheme =
        proxy.authenticationType == network_services::kProxyAuthenticationAuto    ? "Auto"
        : proxy.authenticationType == network_services::kProxyAuthenticationBasic ? "Basic"
        : proxy.authenticationType == network_services::kProxyAuthenticationNtlm  ? "NTLM"
                                                                                  : "unknown";
    std::string text =
        "[\"" + ToUtf8(proxy.address) + ":" + std::to_string(proxy.port) + "\", " + scheme;
    if (!proxy.userName.empty())
        text += ", user=\"" + ToUtf8(proxy.userName) + " / " +
                (proxy.password.empty() ? "with no password" : "with pasword") + "\"";
    return text + "]";
}

// One call's proxy description and answer, shared by the waiting caller
// and the GUI-thread body. The answer starts as failure, so that a body
// that never ran cannot report success.
struct Call
{
    std::mutex mutex;
    ProxySettings proxy;
    pyx::result_t answer = kCancelled;
    bool completed = false;
};

class UserProxyAuthCallbackAction
    : public framework::services::IUserProxyAuthCallback,
      public boost::enable_shared_from_this<UserProxyAuthCallbackAction>
{
public:
    UserProxyAuthCallbackAction(const boost::shared_ptr<framework::ui::IView>& parentView,
                                const boost::shared_ptr<framework::services::IStorage>& encrypted)
        : m_parentView(parentView), m_encryptedStorage(encrypted)
    {
    }

    pyx::result_t QueryUserProxyAuth(ProxySettings& proxy) override
    {
        return Marshal(proxy, &UserProxyAuthCallbackAction::Query);
    }
    pyx::result_t RestoreUserProxyAuth(ProxySettings& proxy) override
    {
        return Marshal(proxy, &UserProxyAuthCallbackAction::Restore);
    }
    pyx::result_t StoreUserProxyAuth(const ProxySettings& proxy) override
    {
        ProxySettings copy = proxy;
        return Marshal(copy, &UserProxyAuthCallbackAction::Store);
    }

private:
    using Body = pyx::result_t (UserProxyAuthCallbackAction::*)(ProxySettings&);

    pyx::result_t Marshal(ProxySettings& proxy, Body body)
    {
        const boost::shared_ptr<framework::ISyncContext> context = framework::GetGuiSyncContext();
        if (!context) {
            TraceUi(kError, kPrefix, "no GUI synchronisation context for ", Description(proxy));
            return kUnexpected;
        }
        auto call = boost::make_shared<Call>();
        call->proxy = proxy;
        const boost::weak_ptr<UserProxyAuthCallbackAction> self = shared_from_this();
        const boost::shared_ptr<framework::ITask> task = context->Post([self, call, body] {
            const auto action = self.lock();
            if (!action)
                return;
            ProxySettings working;
            {
                std::lock_guard<std::mutex> lock(call->mutex);
                working = call->proxy;
            }
            const pyx::result_t answer = action->Guarded(working, body);
            std::lock_guard<std::mutex> lock(call->mutex);
            call->proxy = working;
            call->answer = answer;
            call->completed = true;
        });
        task->Wait();
        std::lock_guard<std::mutex> lock(call->mutex);
        if (call->completed)
            proxy = call->proxy;
        return call->answer;
    }

    pyx::result_t Guarded(ProxySettings& proxy, Body body)
    {
        try {
            return (this->*body)(proxy);
        } catch (const pyx::ResultCodeException& error) {
            TraceUi(kError, kPrefix, "failed: ", error.what());
            return error.GetCode();
        } catch (const std::exception& error) {
            TraceUi(kError, kPrefix, "failed: ", error.what());
            return kUnexpected;
        }
    }

    boost::shared_ptr<framework::services::IStorage> PlainStorage()
    {
        const auto environment = framework::services::GetEnvironmentService();
        return environment ? environment->GetUserSettingsStorage(std::u16string())
                           : boost::shared_ptr<framework::services::IStorage>();
    }

    bool ReadFlag(const ProxySettings& proxy)
    {
        bool flag = false;
        const auto storage = PlainStorage();
        if (!storage || storage->GetBool(flag, u"StorePassword", KeyPath(proxy).c_str()) < 0)
            flag = false;
        TraceUi(kDetail, kPrefix, "GetSavePassword flag for proxy: \"",
                framework::utils::Utf16ToQString(ProxyUrl(proxy)), "\" is ", flag ? "yes" : "no");
        return flag;
    }

    void WriteFlag(const ProxySettings& proxy, bool flag)
    {
        TraceUi(kDetail, kPrefix, "SetSavePassword flag for proxy: \"",
                framework::utils::Utf16ToQString(ProxyUrl(proxy)), "\" is ", flag ? "yes" : "no");
        if (const auto storage = PlainStorage())
            storage->SetBool(flag, u"StorePassword", KeyPath(proxy).c_str());
    }

    pyx::result_t Restore(ProxySettings& proxy)
    {
        if (!HasKey(proxy)) {
            TraceUi(kError, kPrefix, "no credentials are kept for an address with a backslash: ",
                    Description(proxy));
            return kInvalidArgument;
        }
        std::u16string text;
        const pyx::result_t read =
            m_encryptedStorage->GetWString(text, nullptr, KeyPath(proxy).c_str());
        if (read < 0)
            return read;
        // The user name cannot hold ";" (Store refuses it), the password can.
        const size_t split = text.find(u';');
        const std::u16string user = text.substr(0, split);
        proxy.userName = pyx::string16_t(user.data(), static_cast<uint32_t>(user.size()));
        if (ReadFlag(proxy)) {
            const std::u16string password =
                split == std::u16string::npos ? std::u16string() : text.substr(split + 1);
            proxy.password =
                pyx::string16_t(password.data(), static_cast<uint32_t>(password.size()));
        }
        TraceUi(kInfo, kPrefix, "Restore from registry: ", Description(proxy));
        return 0;
    }

    pyx::result_t Store(ProxySettings& proxy)
    {
        if (!HasKey(proxy)) {
            TraceUi(kError, kPrefix, "no credentials are kept for an address with a backslash: ",
                    Description(proxy));
            return kInvalidArgument;
        }
        const std::u16string user = ToU16(proxy.userName);
        if (user.find(u';') != std::u16string::npos) {
            TraceUi(kError, kPrefix, "a user name with \";\" cannot be kept: ", Description(proxy));
            return kInvalidArgument;
        }
        std::u16string text = user + u";";
        if (ReadFlag(proxy))
            text += ToU16(proxy.password);
        TraceUi(kInfo, kPrefix, "Store in registry: ", Description(proxy));
        return m_encryptedStorage->SetWString(text, nullptr, KeyPath(proxy).c_str());
    }

    pyx::result_t Query(ProxySettings& proxy)
    {
        bool restored = false;
        if (proxy.userName.empty())
            restored = Restore(proxy) >= 0;

        const boost::shared_ptr<framework::ui::IView> parent = m_parentView.lock();
        if (!parent || !parent->IsVisible()) {
            TraceUi(kWarning, kPrefix,
                    "Failed to create dialog to query user for proxy Settings due to the parent "
                    "is invalid: ",
                    Description(proxy));
            return kCancelled;
        }
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        parameters->SetProperty("ProxyUrl", framework::utils::Utf16ToQString(ProxyUrl(proxy)));
        parameters->SetProperty("Login", ToQString(proxy.userName));
        parameters->SetProperty("Password", ToQString(proxy.password));
        parameters->SetProperty("SavePassword", HasKey(proxy) && ReadFlag(proxy));

        const auto manager = framework::services::GetViewManager();
        const boost::shared_ptr<framework::ui::IView> window =
            manager ? manager->Create("ProxyAuth", parameters, parent)
                    : boost::shared_ptr<framework::ui::IView>();
        if (!window) {
            TraceUi(kError, kPrefix, "Failed to create dialog to query user for proxy Settings: ",
                    Description(proxy));
            return restored ? 0 : kUnexpected;
        }
        TraceUi(kInfo, kPrefix, "Query user for proxy Settings: ", Description(proxy));
        if (window->DoModal() == 0) {
            TraceUi(kInfo, kPrefix,
                    "Cancel to query user for proxy Settings: ", Description(proxy));
            return kCancelled;
        }
        if (const boost::shared_ptr<QObject> model =
                framework::ui::ExtractQtExtensionModel(window)) {
            // Blanks around a login are typing slips; in a password they are
            // part of it.
            proxy.userName = FromQString(model->property("Login").toString().trimmed());
            proxy.password = FromQString(model->property("Password").toString());
            const bool save = model->property("SavePassword").toBool();
            TraceUi(kInfo, kPrefix, "Commit user proxy Settings: ", Description(proxy));
            if (HasKey(proxy)) {
                WriteFlag(proxy, save);
                Store(proxy);
            }
        }
        return 0;
    }

    boost::weak_ptr<framework::ui::IView> m_parentView;
    boost::shared_ptr<framework::services::IStorage> m_encryptedStorage;
};

} // namespace

boost::shared_ptr<framework::services::IUserProxyAuthCallback>
CreateUserProxyAuthCallbackAction(const boost::shared_ptr<framework::ui::IView>& parentView)
{
    CONTRACT_REQUIRE_NOT_NULL(parentView);
    const auto environment = framework::services::GetEnvironmentService();
    const boost::shared_ptr<framework::services::IStorage> encrypted =
        environment ? environment->GetEncryptedUserSettingsStorage(std::u16string())
                    : boost::shared_ptr<framework::services::IStorage>();
    code_contracts::RequireNotNull(code_contracts::detail::MakePointerCheck(
        encrypted,
        {"framework::services::GetEnvironmentService()->GetEncryptedUserSettingsStorage()",
         __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}));
    return boost::make_shared<UserProxyAuthCallbackAction>(parentView, encrypted);
}

} // namespace actions
} // namespace ui
