// Fakes for the configurators' tests: a settings wrapper with steerable
// results, a localizer that answers "<scope>:<key>", an Intaro service, a
// page view with steerable state, a view manager that hands them out, a
// console page window that records the registered messages it receives,
// and an environment of fakes.
#pragma once

#include <od/detail/policy_controller.h>
#include <od/detail/task_controllers.h>
#include <od/pages_environment.h>
#include <testsupport/nmr_info_provider_stub.h>

#include <framework/tests/queue_sync_context.h>
#include <framework/tests/service_host_fixture.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/views/iview_win_extension.h>
#include <settingsaccessor/settings_meta_service.h>
#include <settingsaccessor/tests/settings_fixture.h>

#include <console/console_objects.h>
#include <console/vderr.h>
#include <win32/window.h>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace odtest {

// Lets a test check which key was asked for in which scope without any text files: scope "nodes"
// and key "title" give "nodes:title". The overloads drop the default text and the resolver and end
// in the one const GetString, so the format is decided in one place.
class FakeLocalizer : public framework::localization::ILocalizer
{
public:
    explicit FakeLocalizer(std::string scope) : m_scope(std::move(scope)) {}

    std::u16string GetString(const std::u16string& key, const std::u16string&,
                             framework::localization::IParamResolver&) override
    {
        return GetString(key);
    }
    std::u16string GetString(const std::u16string& key,
                             framework::localization::IParamResolver&) override
    {
        return GetString(key);
    }
    std::u16string GetString(const std::u16string& key, const std::u16string&) override
    {
        return GetString(key);
    }
    std::u16string GetString(const std::u16string& key) const override
    {
        // The scope is widened char by char, which is right for ASCII scope names.
        return std::u16string(m_scope.begin(), m_scope.end()) + u":" + key;
    }
    // Streams stay empty and a resolver is ignored; only string lookups have a meaningful answer
    // here.
    std::string ReadStream(const std::u16string&) override { return {}; }
    void GetStream(const std::u16string&, pyx::objptr_t<pyx::IIO>&) override {}
    void
    SetParamResolver(const boost::shared_ptr<framework::localization::IParamResolver>&) override
    {
    }

private:
    std::string m_scope;
};

// Results come from public fields that a test sets, and the counters count attempts, including
// those that return a failure. The methods don't change the profile or the modified flag, so a
// test that needs another state afterwards sets it itself.
class FakeWrapper : public wd::settings::ISettingsWrapper
{
public:
    void Init(VDPlugin::IEnumInterfaces* pIfaces) override
    {
        // The call and its argument are recorded before the error is raised, so a test can still
        // see that Init was reached. ConsoleError below turns the raised error into its code.
        ++initCalls;
        initWith = pIfaces;
        if (initError)
            VDERR_throwError("VDSTD", initError, "test", __LINE__);
    }
    boost::shared_ptr<framework::Profile> GetProfile() override { return profile; }
    pyx::result_t CreateDefaultProfile() override
    {
        // Only counts and answers: the profile stays the one the test or the environment put in.
        ++defaultCalls;
        return defaultResult;
    }
    pyx::result_t UpgradeProfileFromStorage() override { return 0; }
    pyx::result_t ReadProfileFromStorage() override
    {
        ++readCalls;
        return readResult;
    }
    pyx::result_t SaveProfile() override
    {
        // A successful save leaves `modified` as it is; clear it in the test if the code under
        // test asks again.
        ++saveCalls;
        return saveResult;
    }
    bool IsModified() override { return modified; }
    const framework::FieldPathList& GetMessages() override { return messages; }
    pyx::result_t GetFieldIdList1(framework::FieldPathList& paths) override
    {
        // A result of zero or more means success, and only then is the output written. With a
        // negative accessResult the caller keeps what it passed in, which shows whether it checks
        // the result before using the list.
        if (accessResult >= 0)
            paths = rbacPaths;
        return accessResult;
    }
    pyx::result_t GetFieldIdList2(framework::FieldPathList& paths) override
    {
        // Shares accessResult with the other two questions, so they succeed or fail together; only
        // the list differs.
        if (accessResult >= 0)
            paths = lockedPaths;
        return accessResult;
    }
    pyx::result_t GetIsRbackReadonly(bool& readOnly) override
    {
        if (accessResult >= 0)
            readOnly = rbacReadOnly;
        return accessResult;
    }

    // May be null: the environment below passes an empty profile for cluster settings and for
    // tasks other than the two scans.
    boost::shared_ptr<framework::Profile> profile;
    int initError = 0; // a console error Init raises
    pyx::result_t readResult = 0;
    pyx::result_t saveResult = 0;
    pyx::result_t defaultResult = 0;
    // The answer of the three questions about locks and access rights; a
    // failure leaves their outputs untouched.
    pyx::result_t accessResult = 0;
    bool modified = false;
    bool rbacReadOnly = false;
    framework::FieldPathList rbacPaths;
    framework::FieldPathList lockedPaths;
    framework::FieldPathList messages;
    int initCalls = 0;
    int readCalls = 0;
    int saveCalls = 0;
    int defaultCalls = 0;
    VDPlugin::IEnumInterfaces* initWith = nullptr;
};

// Answers only whether the console works for a tenant (a virtual
// administration server); the loads are the Intaro service's own tests'.
class FakeIntaro : public services::intaro::IIntaroService
{
public:
    explicit FakeIntaro(bool virtualServer) : m_virtualServer(virtualServer) {}
    bool IsTenant() override { return m_virtualServer; }
    // Kept in step with IsTenant: the id is "tenant" for a virtual server and empty otherwise.
    std::string GetTenantId() override { return m_virtualServer ? "tenant" : ""; }

    void DecorateConnection() override {}
    pyx::result_t StopConnection() override { return 0; }
    boost::posix_time::ptime GetLastConnectionTime() override { return {}; }
    services::ConnectionSettings GetConnectionSettings() override { return {}; }
    void SetCertificateValidityLogic(
        const boost::shared_ptr<services::ICertificateValidityLogic>&) override
    {
    }
    // The four loads fail at once and fire no signal, so code that waits for a loaded list after
    // such a call gets no answer from this fake.
    pyx::result_t LoadInfrastructureListAsynk(const services::ConnectionSettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t LoadInfrastructureInfoListAsynk(const services::ConnectionSettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t LoadInventoryAsynk(const services::ConnectionSettings&,
                                     const std::string&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t LoadTenantInventoryAsync(const services::ConnectionSettings&) override
    {
        return pyx::eNotImplemented;
    }
    services::intaro::InfrastructureDataList GetInfrastructureDataList() override { return {}; }
    services::ConnectionSettings LoadConnectionSettings(const std::string&) override { return {}; }
    services::ConnectionSettings LoadConnectionSettings() override { return {}; }
    pyx::result_t GetLastResult() override { return pyx::eNotInitialized; }
    // The signal is returned by reference so that callers can connect to it; this class never
    // fires it.
    InfrastructureListLoadedSignal& GetInfrastructureListLoadedSignal() override
    {
        return m_signal;
    }
    uint64_t GetLastRequestNumber() override { return 0; }
    InfrastructureRequestAnsweredSignal& GetInfrastructureRequestAnsweredSignal() override
    {
        return m_answered;
    }

private:
    bool m_virtualServer;
    InfrastructureListLoadedSignal m_signal;
    InfrastructureRequestAnsweredSignal m_answered;
};

// Reads every policy's agreements as those of this release unless a test
// sets another verdict (nmr_settings_compatibility).
class FakeNmrProvider : public settingstest::StubNmrInfoProvider
{
public:
    // Reports success without touching the output, so the caller goes on with the switch settings
    // it passed in.
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings&,
                                           vzm::NmrSwitchSettings_5_0&) override
    {
        return 0;
    }
    // Only the verdict is filled, from the public field, so a test can drive the code that reacts
    // to agreements of another release.
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings&,
                                           vzm::NmrSwitchSettings_5_0&,
                                           vzm::nmr_settings_compatibility::Enum& verdict) override
    {
        verdict = compatibility;
        return 0;
    }
    // Overriding one overload hides the base's other overloads of the same name; the using line
    // below makes them visible again.
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0&,
                                         vzm::NmrPolicySettings&) override
    {
        return 0;
    }
    using StubNmrInfoProvider::BuildNmrPolicySettings;
    pyx::result_t GetSupportedAgreements(vzm::AcceptedNmrAgreementsInfo&) override { return 0; }
    pyx::result_t GetProductName(const vzm::AcceptedNmrAgreementsInfo&, const std::string&,
                                 std::u16string&) override
    {
        return 0;
    }

    vzm::nmr_settings_compatibility::Enum compatibility = vzm::nmr_settings_compatibility::Exact;
};

// A page's view whose state the test sets; `onValidate` runs inside
// ValidateInput (a validation that starts a long operation sets busy).
class FakePageView : public framework::ui::IView, public framework::ui::IViewWinExtension
{
public:
    // Actions are appended to `calls` in the order they arrive, so a test can check the sequence
    // as well as the number. The state queries and DoModal leave no trace there.
    void Show() override { calls.push_back("Show"); }
    int DoModal() override { return 0; }
    void HideWindow() override { calls.push_back("HideWindow"); }
    void SetReadonlyMode(bool readOnly) override
    {
        // The argument is part of the recorded name, so switching read-only on and off can be
        // counted apart.
        calls.push_back(readOnly ? "SetReadonlyMode(true)" : "SetReadonlyMode(false)");
    }
    boost::signals2::signal<void()>& GetDataChangedSignal() override { return dataChanged; }
    // Clears `dirty` as a successful commit would. With `commits` false the view stays dirty, and
    // the caller has to notice that by asking IsDataDirty after the apply.
    void OnApply() override
    {
        calls.push_back("OnApply");
        if (commits)
            dirty = false;
    }
    bool IsDataDirty() override { return dirty; }
    void ValidateInput() override
    {
        // Recorded before the hook runs, so calls that the hook causes come after it in the list.
        // The hook may change `valid` or `busy`, so the state that counts is the one read after
        // this method returns.
        calls.push_back("ValidateInput");
        if (onValidate)
            onValidate();
    }
    bool IsDataValid() override { return valid; }
    bool IsDataComplete() override { return complete; }
    bool GetProcessLongOperation() override { return busy; }
    bool IsVisible() override { return false; }
    // Fixed and not null, so a check for a missing window passes; no real window is created for
    // it.
    quintptr GetWinId() override { return 0x1234; }
    boost::shared_ptr<framework::ui::IView> GetParentView() override { return {}; }
    void EmbedIntoWindow(win32::HWND parent) override
    {
        calls.push_back("EmbedIntoWindow");
        embeddedInto = parent;
    }

    int Count(const std::string& call) const
    {
        // Compares whole names: "SetReadonlyMode" alone matches nothing, while
        // "SetReadonlyMode(true)" does. Each match adds 1, since a bool converts to 0 or 1.
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    bool busy = false;
    // The defaults describe an idle page with good input and nothing to apply, so a test sets only
    // what it is about.
    bool valid = true;
    bool complete = true;
    bool dirty = false;
    // False: the apply keeps the changes (the view could not commit them).
    bool commits = true;
    std::function<void()> onValidate;
    std::vector<std::string> calls;
    win32::HWND embeddedInto = nullptr;
    // Nothing in this class fires it, not even OnApply; a test fires it to play a change made by
    // the user.
    boost::signals2::signal<void()> dataChanged;
};

// Hands out a new FakePageView per request and keeps them, with what was
// current as settings metadata at each creation.
class FakeViewManager : public framework::ui::IViewManager
{
public:
    void AddWindow(const std::string&, const QVariantMap&) override {}
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
           const boost::shared_ptr<framework::ui::IView>&) override
    {
        // The request is recorded before it can be refused. The first three lists therefore share
        // their indexes, while `views` holds only the views really made: after one refusal, the
        // next request is windowIds[1] but views[0].
        windowIds.push_back(windowId);
        // The parameter hides the member of the same name, hence the explicit this.
        this->parameters.push_back(parameters);
        // Taken at this moment, because the process-wide service may be replaced or freed before
        // the test looks.
        metaAtCreation.push_back(services::GetSettingsMetaService());
        if (refuse)
            return {};
        auto view = boost::make_shared<FakePageView>();
        views.push_back(view);
        return view;
    }
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        // Forwards to the full overload, so a request is recorded once and in the same way
        // whichever one is called.
        return Create(windowId, parameters, {});
    }
    void RemoveWindow(const boost::shared_ptr<framework::ui::IView>&) override {}

    bool refuse = false;
    std::vector<std::string> windowIds;
    std::vector<boost::shared_ptr<framework::ui::CreationParameters>> parameters;
    std::vector<services::SettingsMetaServicePtr> metaAtCreation;
    // The shared pointers keep the views alive after the code under test has let go of them, so
    // their calls can still be read.
    std::vector<boost::shared_ptr<FakePageView>> views;
};

// The console's page window: records each registered page message by name.
class ConsoleWindow
{
public:
    // Keeps the name and wParam only; lParam is dropped, so it cannot be checked through this
    // record.
    struct Message
    {
        std::string name;
        uintptr_t wParam;
        // Lets a test compare the whole `messages` vector with an expected list.
        bool operator==(const Message& other) const
        {
            return name == other.name && wParam == other.wParam;
        }
    };

    ConsoleWindow()
    {
        // The system assigns the numbers of registered messages at run time, so they are looked up
        // here and mapped back to names. The map is filled before the window exists, because the
        // handler reads it from the first message on.
        for (const char* name : {"RWM_VDODCON_PPN_PAGE_MODIFIED", "RWM_PPN_PAGE_SET_WIZBUTTON",
                                 "RWM_PPN_PAGE_PRESS_WIZBUTTON"})
            m_names[win32::RegisterWindowMessageA(name)] = name;
        // The handler captures this, so the object must stay at its address and outlive the
        // window; the destructor takes care of the latter.
        m_window = win32::CreateWindowEx(
            0, nullptr, win32::RECT{},
            [this](win32::HWND window, win32::UINT message, win32::WPARAM wParam,
                   win32::LPARAM lParam) -> win32::LRESULT {
                // Other messages go to the default procedure and leave no record. A registered one
                // is stored and answered with 0.
                const auto found = m_names.find(message);
                if (found == m_names.end())
                    return win32::DefWindowProc(window, message, wParam, lParam);
                messages.push_back({found->second, wParam});
                return 0;
            });
    }
    ~ConsoleWindow() { Destroy(); }
    // A test may call this early to see how the code copes with a page window that is gone. The
    // handle is cleared, so the destructor's second call does nothing and Handle returns null.
    void Destroy()
    {
        if (m_window)
            win32::DestroyWindow(m_window);
        m_window = nullptr;
    }
    win32::HWND Handle() const { return m_window; }

    std::vector<Message> messages;

private:
    std::map<win32::UINT, std::string> m_names;
    win32::HWND m_window = nullptr;
};

// The conditions a test steers, read by the environment at every call.
struct Conditions
{
    // Answers the environment's isTenant. It is separate from virtualServer, which only reaches
    // the fake Intaro service, so a test that needs both to agree sets both.
    bool tenant = false;
    bool fstec = false;
    bool virtualServer = false;
    // From here on the defaults let everything succeed. Clearing `gui`, `intaro` or `nmr` makes
    // that one step fail or return null.
    bool vista = true;
    bool gui = true;
    bool intaro = true;
    bool nmr = true;
    // The verdict of the reputation-network provider on a policy's
    // agreements.
    vzm::nmr_settings_compatibility::Enum nmrCompatibility = vzm::nmr_settings_compatibility::Exact;
    // Given to every new wrapper.
    bool rbacReadOnly = false;
    framework::FieldPathList rbacPaths;
    framework::FieldPathList lockedPaths;
    // Holds every wrapper the environment made, oldest first, so a test can change its results or
    // read its counters after the code under test has taken it.
    std::vector<boost::shared_ptr<FakeWrapper>> wrappers;
    std::vector<std::u16string> taskWrapperNames;
};

// Wraps a default-constructed S with a null fields description, so these profiles carry values but
// no field table.
template <class S> boost::shared_ptr<framework::Profile> Profile()
{
    return boost::make_shared<framework::CProfile<S>>(S(), framework::FieldsDescriptionPtr());
}

// Builds the environment from lambdas that look the conditions up at each call, so a test may
// change most of them after this returns. Values handed to a made object, such as a wrapper's
// paths, are copied and need changing on that object.
inline od::PagesEnvironmentPtr MakeEnvironment(const std::shared_ptr<Conditions>& conditions)
{
    auto environment = std::make_shared<od::PagesEnvironment>();
    // The lambdas hold the conditions weakly, so the environment does not keep them alive. The
    // test must own them for as long as anything may call the environment; get reports a breach as
    // a failed expectation.
    std::weak_ptr<Conditions> weak = conditions;
    auto get = [weak]() {
        std::shared_ptr<Conditions> c = weak.lock();
        EXPECT_TRUE(c) << "conditions released before the environment";
        return c;
    };
    environment->createLocalizer = [](const std::string& scope) {
        return boost::make_shared<FakeLocalizer>(scope);
    };
    environment->helpFilePath = []() { return std::u16string(u"/plugin/help/en/help.chm"); };
    environment->isTenant = [get]() { return get()->tenant; };
    environment->isFstec = [get]() { return get()->fstec; };
    environment->isWindowsVistaOrGreater = [get]() { return get()->vista; };
    environment->ensureGuiInitialized = [get]() { return get()->gui; };
    // virtualServer is copied into the service here; setting it later affects only services made
    // after that.
    environment->createIntaroService = [get](VDPlugin::IEnumInterfaces*) {
        const auto c = get();
        return c->intaro ? boost::make_shared<FakeIntaro>(c->virtualServer)
                         : boost::shared_ptr<FakeIntaro>();
    };
    // Installed process-wide, as the product's own is, for the code that
    // takes it from there (the settings upgrade notifier).
    environment->createNmrInfoProviderService =
        [get](VDPlugin::IEnumInterfaces*) -> boost::shared_ptr<services::INmrInfoProviderService> {
        const auto c = get();
        // With `nmr` false the answer is null even if a provider is already installed.
        if (!c->nmr)
            return {};
        // Only the first call makes a provider; later calls return the installed one.
        // nmrCompatibility is therefore read once, so set it before that call. The fixture's
        // destructor removes the provider, and the next test starts with a new one.
        if (!services::GetNmrInfoProviderService()) {
            auto made = boost::make_shared<FakeNmrProvider>();
            made->compatibility = c->nmrCompatibility;
            services::SetNmrInfoProviderService(made);
        }
        return services::GetNmrInfoProviderService();
    };
    auto plain = [](VDPlugin::IEnumInterfaces*) {
        return boost::make_shared<framework::ui::CreationParameters>();
    };
    environment->createSvmPropParameters = plain;
    environment->createVmStateListParameters = plain;
    // Shared by the policy, cluster and task factories below. It copies the access settings at
    // creation and keeps the wrapper in the conditions as well as returning it.
    auto wrapper = [get](boost::shared_ptr<framework::Profile> profile) {
        const auto c = get();
        auto w = boost::make_shared<FakeWrapper>();
        w->profile = std::move(profile);
        w->rbacReadOnly = c->rbacReadOnly;
        w->rbacPaths = c->rbacPaths;
        w->lockedPaths = c->lockedPaths;
        c->wrappers.push_back(w);
        return w;
    };
    environment->createPolicySettingsWrapper = [wrapper]() {
        return wrapper(Profile<vzm::VzmPolicy>());
    };
    // The cluster wrapper has a null profile, unlike the policy wrapper, which starts with default
    // values.
    environment->createClusterSettingsWrapper = [wrapper]() { return wrapper({}); };
    environment->createTaskSettingsWrapper = [get, wrapper](const pyx::string16_t& name) {
        get()->taskWrapperNames.emplace_back(name.c_str());
        const std::u16string type(name.c_str());
        // Only these two scan types get a profile. Another name, say u"OtherTask", is still
        // recorded in taskWrapperNames but gets a wrapper with a null profile.
        if (type == u"VmAllScannerTaskType" || type == u"VmListScannerTaskType")
            return wrapper(Profile<wd::settings::ScanTaskSettings>());
        return wrapper({});
    };
    return environment;
}

// The console error code `body` raised, 0 when it raised none.
template <class Body> int ConsoleError(Body body)
{
    try {
        body();
    } catch (VDERR::Error* error) {
        // The console's errors are thrown as pointers, and whoever catches one has to release it.
        // The code is read first, since the object may be gone after Release. Exceptions of other
        // types pass through to the test.
        const int code = error->GetCode();
        error->Release();
        return code;
    }
    return 0;
}

// The process services every configurator test runs over: the base
// services with their recorded traces, a GUI context and the view manager.
class OdFixture : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration, so the conditions exist by the
    // time MakeEnvironment receives them.
    OdFixture()
        : conditions(std::make_shared<Conditions>()), environment(MakeEnvironment(conditions)),
          views(boost::make_shared<FakeViewManager>()), table(VDPlugin_CreateInterfaceTable())
    {
        framework::services::SetViewManager(views);
    }
    ~OdFixture() override
    {
        // Clears what was installed for the whole process, including the reputation provider that
        // a factory may have made during the test; otherwise the next test would inherit its
        // verdict.
        framework::services::FreeViewManager();
        services::FreeSettingsMetaService();
        services::SetNmrInfoProviderService(nullptr);
    }

    // The base services, and the descriptors the profiles are made of.
    settingstest::SettingsServices services;
    // A shorthand bound to a part of `services`, so it has to be declared after it. The member
    // does not get in the way of the namespace: before a `::` the name lookup ignores objects.
    vzm_test::ScopedBaseServices& host = services.host;
    vzm_test::ScopedGuiContext gui;
    std::shared_ptr<Conditions> conditions;
    // Declared after the conditions, so it is destroyed before them.
    od::PagesEnvironmentPtr environment;
    boost::shared_ptr<FakeViewManager> views;
    VDSTD::CAutoPtr<VDPlugin::InterfaceTable> table;
};

} // namespace odtest
