/*
 * Starts and stops the plug-in's services as named steps, in a main stage and a GUI stage that
 * belongs to one thread. The GUI stage needs the environment service of the main stage and fails
 * without it. While a stage starts, the steps that need undoing put their release on a list, and a
 * failure runs that list backwards so the stage can be tried again. After success the list is
 * dropped, and a full teardown follows the fixed order in FreeServices, with Qt uninstalled last.
 * Steps pass through RunStep, where a test can step in.
 */
#include "product_initialization.h"

#include "plugin_trace.h"
#include "product_configuration.h"

#include <base_services.h>
#include <certificatevalidator.h>
#include <certificatevaliditylogic.h>
#include <environment/ienvironmentservice.h>
#include <events/ieventsprocessingservice.h>
#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/sync_context.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/base/iview_model_registry.h>
#include <framework/ui/base/settings_meta_data.h>
#include <framework/ui/desktop_services_qt.h>
#include <framework/ui/qt_installation.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <help/ihelpservice.h>
#include <inetservice/iproxyservice.h>
#include <od/accessor.h>
#include <od/detail/product_services.h>
#include <od/live_objects.h>
#include <qt/actions/connection_prompts.h>
#include <qt/common/text/utf16_text.h>
#include <qt/pagemodels/page_models.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/view_model_rows.h>
#include <scriptengineservice/script_engine_service.h>
#include <services/defaultsettingsprovider/defaultsettingsprovider.h>
#include <services/intaro/iintaroservice.h>
#include <services/networklist/network_list_helper.h>
#include <services/serviceregistryhelper/serviceregistry.h>
#include <settingsaccessor/settings_meta_service.h>
#include <settingsaccessor/task_settings_accessor.h>

#include <pyx/exceptions.h>
#include <win32/thread.h>
#include <win32/version.h>

#include <QObject>
#include <QString>
#include <QVariant>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace product_detail {
namespace initialization {
namespace {

// Guards g_runner, and is held only while the runner is copied or swapped.
std::mutex g_runnerLock;
StepRunner g_runner;

pyx::string16_t P16(const std::u16string& text)
{
    return pyx::string16_t(text.c_str());
}

QString Q(const std::u16string& text)
{
    return framework::utils::Utf16ToQString(text);
}

// Turns a missing service into an exception, so that the step using it fails and its stage is
// rolled back, instead of a null pointer being dereferenced.
boost::shared_ptr<framework::services::IEnvironmentService> Environment()
{
    auto environment = framework::services::GetEnvironmentService();
    if (!environment)
        throw std::runtime_error("the environment service is not started");
    return environment;
}

} // namespace

StepRunner SetStepRunnerForTest(StepRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerLock);
    // After the swap `runner` holds the previous one, which the caller can pass back in to restore
    // it.
    std::swap(runner, g_runner);
    return runner;
}

void RunStep(const char* name, const std::function<void()>& body)
{
    StepRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerLock);
        // The copy lets the step run without the lock. The mutex isn't recursive, so a step that
        // itself came to RunStep or changed the runner would otherwise deadlock.
        runner = g_runner;
    }
    // A set runner decides whether and when the body runs; it can also throw in its place to make
    // the step fail.
    if (runner)
        runner(name, body);
    else
        body();
}

std::u16string MakeProductKey(const std::u16string& productCode, const std::u16string& version)
{
    return u"Components\\34\\Products\\" + productCode + u"\\" + version + u"\\";
}

std::u16string GetPluginFolder(win32::ModuleHandle module)
{
    const std::u16string file = win32::GetModuleFileName(module);
    // Both kinds of separator count, and the last one is cut off too: "/opt/app/plugin.so" gives
    // "/opt/app". That is why paths built from this folder add their own "/".
    const size_t separator = file.find_last_of(u"/\\");
    if (file.empty() || separator == std::u16string::npos)
        throw std::runtime_error("Filed to initialize plugin folder");
    return file.substr(0, separator);
}

ProductInitializationHelper::ProductInitializationHelper(win32::ModuleHandle module,
                                                         std::u16string pluginFolder)
    : m_module(module), m_pluginFolder(std::move(pluginFolder))
{
}

ProductInitializationHelper::~ProductInitializationHelper()
{
    // Does no release work when the plug-in was already torn down, as both flags are false then.
    // No callbacks are passed, so no lock is given up for the wait.
    UninitializeAll();
}

bool ProductInitializationHelper::InitializeMainSubsystem()
{
    if (m_mainInitialized)
        return true;
    std::vector<Release> started;
    try {
        // An unsupported product doesn't stop this stage: the call traces it, resets the selection
        // and returns. The services then start with an empty code and version, and
        // QueryPluginInterface refuses on the selection's `valid` flag.
        InitProductConfiguration(m_pluginFolder);
        ConfigureMainServices(started);
    } catch (...) {
        TraceCurrentException(kTraceError, "InitializeMainSubsystem: ");
        // A later start must find nothing left of this one.
        ReleaseStarted(started);
        return false;
    }
    // Set only after the last step, so a failed start leaves it false and the next call tries
    // everything again. `started` is dropped here without being run; from now on FreeServices does
    // the releasing.
    m_mainInitialized = true;
    return true;
}

// Undoes a failed start from the newest step to the oldest, so that a service goes before those it
// was built on.
void ProductInitializationHelper::ReleaseStarted(std::vector<Release>& started) noexcept
{
    while (!started.empty()) {
        Release release = std::move(started.back());
        // Taken off the list before it runs, so a release that throws is traced and not tried
        // again, and the loop still reaches the older ones.
        started.pop_back();
        try {
            RunStep(release.name, release.body);
        } catch (...) {
            TraceCurrentException(kTraceError, std::string(release.name) + ": ");
        }
    }
}

// Starts the services that need no GUI, in the order of their needs: the environment first, then
// the base services configured from it, then what is built on those. An exception from a step
// leaves through here, and `started` then tells the caller what to undo.
void ProductInitializationHelper::ConfigureMainServices(std::vector<Release>& started)
{
    namespace fs = framework::services;
    // `partial`: the step can fail half-way, and its release also cleans
    // up after that.
    auto start = [&started](const char* name, const std::function<void()>& body,
                            const char* releaseName, std::function<void()> release,
                            bool partial = false) {
        // A partial step registers its release before it runs, so that release is called even when
        // the body throws. For the other steps a throwing body leaves nothing on the list, so they
        // have to clean up after themselves.
        if (partial)
            started.push_back({releaseName, std::move(release)});
        RunStep(name, body);
        // Steps with a null release name have nothing to undo.
        if (releaseName && !partial)
            started.push_back({releaseName, std::move(release)});
    };

    // Read by the infrastructure module; set before the plug-in starts any
    // thread of its own, since setenv races with getenv elsewhere.
    start("SetReconnectVariable", [] { ::setenv("VCENTER_RECONNECT", "1", 1); }, nullptr, {});

    // A reference to the shared selection, which InitProductConfiguration has just set or reset.
    const CurrentProductConfiguration& product = GetCurrentProductConfiguration();
    const std::u16string organization = u"ValdrinWorks";
    const std::u16string productKey = MakeProductKey(product.productCode, product.version);
    // The body may capture locals by reference because it runs inside this call. A release runs
    // later, after this function has been left, so it may capture `this` but no local.
    start(
        "CreateEnvironmentService",
        [&] { fs::CreateEnvironmentService(m_pluginFolder, organization, productKey); },
        "ReleaseEnvironmentService", [] { fs::ReleaseEnvironmentService(); });

    start(
        "InitBaseServices",
        [this] {
            auto environment = Environment();
            fs::BaseServicesSettings settings;
            settings.baseFolder = P16(m_pluginFolder);
            // The manifests are read from the plug-in's own folder, while the two databases below
            // go to the folder the environment names.
            for (const char16_t* manifest :
                 {u"main.pyxsm", u"probe.pyxsm", u"infra_manager.pyxsm", u"vzm.pyxsm"})
                settings.manifests.push_back(P16(m_pluginFolder + u"/" + manifest));
            const std::u16string storage = environment->GetPyxsmFolder();
            settings.settingsStorage = {P16(storage + u"/vzm_console_settings.kvdb"), false};
            settings.persistentStorage = {P16(storage + u"/vzm_console_persistent_storage.kvdb"),
                                          false};
            settings.traceLevel = environment->GetTraceLevel();
            settings.traceFilePath = P16(environment->GetTraceFilePath());
            // The service manager keeps the record's address while it runs.
            m_baseSettings = settings;
            fs::InitBaseServices(m_baseSettings);
        },
        "FreeBaseServices", [] { fs::FreeBaseServices(); }, true);

    start(
        "InitServiceRegistryHelper",
        [this] { services::InitServiceRegistryHelper(m_pluginFolder); },
        "FreeServiceRegistryHelper", [] { services::FreeServiceRegistryHelper(); });
    // The dictionary provider lives in the service manager and goes with it.
    start("InitTextCatalog", [] { services::InitTextCatalog(); }, nullptr, {});
    // No schema module describes the task settings' envelope; the task
    // settings wrappers need its descriptor.
    start("RegisterTaskSettingsMetaInfo",
          [] {
              // Failure comes back as a result code. It has to become an exception here, or the
              // start would carry on without the descriptor.
              const pyx::result_t registered = framework::RegisterTaskSettingsMetaInfo();
              if (PYX_FAILED(registered))
                  throw pyx::CheckResultFailedException(__FILE__, __LINE__, registered)
                      << "Failed to register the task settings' descriptor";
          },
          nullptr, {});
    // Takes the service locator as well as the skin path and language, so it follows both the
    // environment and the base services.
    start(
        "InitLocalization",
        [this] {
            auto environment = Environment();
            fs::InitLocalization(GetServiceLocator(), m_pluginFolder, environment->GetSkinPath(),
                                 environment->GetLanguage());
        },
        "FreeLocalization", [] { fs::FreeLocalization(); });
    start(
        "CreateDefaultSettingsService", [] { services::CreateDefaultSettingsService(); },
        "FreeDefaultSettingsService", [] { services::FreeDefaultSettingsService(); });
    // The policy's settings wrappers build its network lists through it.
    start(
        "CreateNetworkListHelper", [] { services::CreateNetworkListHelper(); },
        "FreeNetworkListHelper", [] { services::FreeNetworkListHelper(); });
    start(
        "CreateAccessor", [] { od::CreateAccessor(); }, "FreeAccessor", [] { od::FreeAccessor(); });
}

// Starts Qt and the GUI services on the calling thread, which becomes the GUI thread. Later calls
// from that thread return true at once. A failed attempt is undone and answered with false, and no
// exception leaves.
bool ProductInitializationHelper::InitializeGuiSubsystem()
{
    std::vector<Release> started;
    try {
        const uint32_t current = win32::GetCurrentThreadId();
        if (m_guiInitialized) {
            if (current == m_guiThreadId)
                return true;
            // A call from another thread ends in the catch below with an empty `started`: it is
            // traced and answered with false, and the running GUI stage stays as it is.
            throw pyx::CheckFailedException(
                "main\\configuration\\product_detail\\product_initialization", __LINE__)
                << "Trying to initialize GUI from non GUI thread: " << m_guiThreadId << "/"
                << current;
        }
        RunStep("InstallQt", [this] { framework::InstallQt(Q(m_pluginFolder), true); });
        // The first release on the list, so Qt is uninstalled after every GUI service that came
        // after it.
        started.push_back({"UninstallQt", [] { framework::UninstallQt(); }});
        CreateGuiServices(started);
        // The thread is recorded only once everything stands, so a failed attempt doesn't tie the
        // GUI to its thread.
        m_guiThreadId = current;
        m_guiInitialized = true;
        return true;
    } catch (...) {
        TraceCurrentException(kTraceError, "InitializeGuiSubsystem: ");
        // What this attempt created goes again, so that a later call can
        // start from the beginning.
        ReleaseStarted(started);
        return false;
    }
}

void ProductInitializationHelper::CreateGuiServices(std::vector<Release>& started)
{
    namespace fs = framework::services;
    // Like the helper in ConfigureMainServices but without partial steps: a release is listed only
    // after its body has succeeded.
    auto start = [&started](const char* name, const std::function<void()>& body,
                            const char* releaseName, std::function<void()> release) {
        RunStep(name, body);
        if (releaseName)
            started.push_back({releaseName, std::move(release)});
    };

    start(
        "InitQtUiLoader", [this] { framework::InitQtUiLoader(m_pluginFolder); }, "FreeQtUiLoader",
        [] { framework::FreeQtUiLoader(); });
    start(
        "InitCertificateValidationController",
        [] {
            services::InitCertificateValidationController(
                GetServiceLocator(),
                boost::make_shared<services::detail::CertificateValidityNotProtectLogic>());
        },
        "FreeCertificateValidationController",
        [] { services::FreeCertificateValidationController(); });
    start(
        "InitEventsProcessingService", [] { fs::InitEventsProcessingService(); },
        "ReleaseEventsProcessingService", [] { fs::ReleaseEventsProcessingService(); });
    start(
        "InitQtLocaliserWrapper",
        [] { fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), Environment()->GetSkinPath()); },
        "FreeQtLocaliserWrapper", [] { fs::FreeQtLocaliserWrapper(); });
    // The registry is filled before InitViewManager below receives it through m_viewModelRegistry,
    // so these two steps can't change places.
    start(
        "CreateViewModelRegistry",
        [this] {
            framework::ui::CreateViewModelRegistry();
            ui::RegisterPageViewModels();
            m_viewModelRegistry = framework::ui::GetViewModelRegistry();
        },
        "ReleaseViewModelRegistry",
        [this] {
            // The helper's own reference goes first; kept, it could hold the registry beyond its
            // release.
            m_viewModelRegistry.reset();
            framework::ui::ReleaseViewModelRegistry();
        });
    start(
        "InitViewManager",
        [this] {
            // The view manager makes its windows as form dialogs.
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
            // The pages' file choosers (exports and imports).
            framework::ui::SetDesktopServices(
                boost::make_shared<framework::ui::QtDesktopServices>());
            // The pages' item models, which their QtCore-only view models
            // make through their faces' factory slots. An earlier start that
            // failed after this step left its object: it goes first, so that
            // it cannot put back its own "before" over this one's factories.
            m_pageModels.reset();
            // Assigning without the reset above would build the new object first and destroy the
            // old one afterwards.
            m_pageModels = std::make_unique<ui::PageModels>();
            // The certificate and proxy questions of the connection pages.
            ui::SetConnectionPrompts(ui::actions::MakeConnectionPrompts());
            // Comes last in the step, when the window creation, desktop services, page models and
            // prompts are already in place.
            fs::InitViewManager(m_viewModelRegistry,
                                Environment()->GetSkinPath() + u"/resources/neutral/decl/main.ini");
        },
        "FreeViewManager",
        [this] {
            // The view manager goes before the factories it makes its windows with. FreeServices
            // repeats this sequence, so a change here belongs there as well.
            fs::FreeViewManager();
            framework::ui::SetViewCreation({});
            framework::ui::SetDesktopServices({});
            m_pageModels.reset();
            ui::SetConnectionPrompts(nullptr);
        });
    start(
        "InitHelpService",
        [] {
            // The tenant flag comes from the selected product, the folder and language from the
            // environment.
            auto environment = Environment();
            // The language is checked before it becomes part of a path.
            fs::InitHelpService(fs::MakeHelpFilePath(environment->GetCurrentDir(),
                                                     environment->GetLanguage(),
                                                     GetCurrentProductConfiguration().tenant));
        },
        "ReleaseHelpService", [] { fs::ReleaseHelpService(); });
    // The start and the release have different names because registering the globals also starts
    // the script engine service, and freeing that service is what undoes the step.
    start(
        "RegisterScriptGlobals", [this] { RegisterScriptGlobals(); }, "FreeScriptEngineService",
        [] { fs::FreeScriptEngineService(); });
    start(
        "InitProxyService", [] { fs::InitProxyService(); }, "ReleaseProxyService",
        [] { fs::ReleaseProxyService(); });
}

// Starts the script engine service and gives it what forms rely on: the shared scripts, the two
// `global` objects and the enumerations. It reads the environment and needs Qt's root object, so
// Qt must be installed.
void ProductInitializationHelper::RegisterScriptGlobals()
{
    auto engine = framework::services::InitScriptEngineService();
    engine->AddScript("/decl/common/scripts/common_script.js");
    // The pages' own scripts, loaded with every form after the common one:
    // every script of the skin's page-script folder, in name order, so that
    // a page's script is loaded by being put there.
    engine->AddScript("/decl/scripts/");
    engine->AddContextObject("global.Env", CreateEnvObject());
    engine->AddContextObject("global.Meta",
                             new ::ui::SettingsMetaData(framework::GetQtRootObject()));
    // Page scripts name enumeration values by key (ResultCode.Ok).
    framework::ui::RegisterScriptableEnums();
}

QObject* ProductInitializationHelper::CreateEnvObject()
{
    namespace fs = framework::services;
    // The root object is the parent and deletes this one with itself, so nothing here frees it.
    auto* env = new QObject(framework::GetQtRootObject());
    // Each value is asked afresh, in the order the scripts list them.
    env->setProperty("CurrentDir", Q(Environment()->GetCurrentDir()));
    // These are dynamic properties holding copies of the values. A change in the environment after
    // this point doesn't reach the scripts until the object is made anew.
    env->setProperty("SkinPath", Q(Environment()->GetSkinPath()));
    env->setProperty("Lang", QString::fromStdString(Environment()->GetLanguage()));
    env->setProperty("IsWindowsVistaOrGreater", IsWindowsVersionOrGreater(6, 0, 0));
    env->setProperty("IsBeta", Environment()->IsBeta());
    // The exact opposite of IsBeta, so scripts can test either name.
    env->setProperty("IsRelease", !Environment()->IsBeta());
    env->setProperty("IsEncriptionEnabled", Environment()->IsEncryptionEnabled());
    // Comes from the product selection, not from the environment like its neighbours.
    env->setProperty("IsTenant", GetCurrentProductConfiguration().tenant);
    env->setProperty("IsFstec", Environment()->IsFstec());
    return env;
}

// Releases both stages and leaves the helper as if never started. The callbacks let a caller that
// holds a lock give it up while the GUI thread works; both may be empty.
void ProductInitializationHelper::UninitializeAll(const std::function<void()>& unlock,
                                                  const std::function<void()>& relock)
{
    // Either flag is enough, since the main stage can be up without the GUI stage.
    if (m_mainInitialized || m_guiInitialized) {
        try {
            ReleaseAll(unlock, relock);
        } catch (...) {
            TraceCurrentException(kTraceError, "UninitializeAll: ");
        }
    }
    // Cleared even when the release threw, so that a second call doesn't release again and a later
    // start runs all its steps.
    m_mainInitialized = false;
    m_guiInitialized = false;
    m_guiThreadId = 0;
}

void ProductInitializationHelper::ReleaseAll(const std::function<void()>& unlock,
                                             const std::function<void()>& relock)
{
    // Without a GUI sync context there is no thread to hand the work to, so the services are freed
    // on the calling thread and the lock is kept throughout.
    const auto context = framework::GetGuiSyncContext();
    if (!context) {
        FreeServices();
        TraceUi(kTraceDetail, "VZMPlugin: Free QtLib");
        RunStep("UninstallQt", [] { framework::UninstallQt(); });
        return;
    }
    // The GUI thread may need the plug-in lock while it works for us; the
    // lock is taken again however the wait ends.
    struct Relock
    {
        const std::function<void()>& relock;
        // Runs on a normal return and on an exception alike, so the caller gets its lock back in
        // both cases. An empty callback is skipped.
        ~Relock()
        {
            if (relock)
                relock();
        }
    };
    if (unlock)
        unlock();
    // Made after the unlock, so that the lock is only taken again once it has really been given
    // up. DeinitPlugin's teardown flag holds other callers back in the meantime.
    Relock again{relock};
    TraceUi(kTraceDetail, "VZMPlugin: FreeLib call free in gui thread");
    // The wait matters twice: the lambda uses `this`, and Qt may be uninstalled only when the
    // services built on it are gone.
    context->Post([this] { FreeServices(); })->Wait();
    TraceUi(kTraceDetail, "VZMPlugin: Free QtLib");
    // Still runs without the caller's lock, which `again` takes back when the function ends.
    RunStep("UninstallQt", [] { framework::UninstallQt(); });
}

// Releases everything in one fixed order, whichever stages were started. So each release here must
// also cope with a service that never ran, as after a start without GUI. The list also covers
// services that no step above starts, such as the Intaro service and the events helper. A new
// start step with a release needs its counterpart here too.
void ProductInitializationHelper::FreeServices()
{
    namespace fs = framework::services;
    auto release = [](const char* name, const std::function<void()>& body) {
        // Each release is caught by itself, so one that fails is traced and the rest still run.
        try {
            RunStep(name, body);
        } catch (...) {
            TraceCurrentException(kTraceError, std::string(name) + ": ");
        }
    };

    TraceUi(kTraceDetail, "VZMPlugin: Closing windows");
    // Configurators and pages the console still holds let go of their views
    // and settings now: released later, they would meet unloaded schema
    // modules and a view manager that is gone.
    release("ReleaseLiveConsoleObjects", [] {
        if (const int held = od::ReleaseLiveConsoleObjects())
            TraceUi(kTraceWarning, "VZMPlugin: console objects still held at the teardown: ",
                    static_cast<long long>(held));
    });
    // Freed while the view manager, view models and localisation are still there.
    release("FreeScriptEngineService", [] { fs::FreeScriptEngineService(); });

    TraceUi(kTraceDetail, "VZMPlugin: Releasing services");
    // Stops a load still running and lets go of the process-wide service
    // while the tracer and the registry it uses are still there.
    release("FreeIntaroService", [] { services::intaro::ReleaseIntaroService(); });
    release("ReleaseProxyService", [] { fs::ReleaseProxyService(); });
    release("FreeAccessor", [] { od::FreeAccessor(); });
    release("FreeNetworkListHelper", [] { services::FreeNetworkListHelper(); });
    // Passing null lets go of the helper held process-wide; the info provider below is dropped the
    // same way.
    release("FreeEventsHelper", [] { services::SetEventsHelper(nullptr); });
    release("ReleaseHelpService", [] { fs::ReleaseHelpService(); });

    TraceUi(kTraceDetail, "VZMPlugin: Freeing ViewManager");
    release("FreeViewManager", [this] {
        // The same order as in the release of InitViewManager: the manager first, then what it
        // works with.
        fs::FreeViewManager();
        framework::ui::SetViewCreation({});
        framework::ui::SetDesktopServices({});
        m_pageModels.reset();
        ui::SetConnectionPrompts(nullptr);
    });
    release("ReleaseViewModelRegistry", [this] {
        // As in the start step's release, the helper's reference goes before the registry itself.
        m_viewModelRegistry.reset();
        framework::ui::ReleaseViewModelRegistry();
    });
    release("FreeDefaultSettingsService", [] { services::FreeDefaultSettingsService(); });
    release("FreeNmrInfoProviderService", [] { services::SetNmrInfoProviderService(nullptr); });
    release("FreeSettingsMetaService", [] { services::FreeSettingsMetaService(); });
    release("ReleaseEventsProcessingService", [] { fs::ReleaseEventsProcessingService(); });
    // The Qt wrapper was given the localizer factory, so it goes before the localisation.
    release("FreeQtLocaliserWrapper", [] { fs::FreeQtLocaliserWrapper(); });
    release("FreeLocalization", [] { fs::FreeLocalization(); });
    release("FreeCertificateValidationController",
            [] { services::FreeCertificateValidationController(); });

    TraceUi(kTraceDetail, "VZMPlugin: Freeing libraries");
    release("FreeQtUiLoader", [] { framework::FreeQtUiLoader(); });
    // From here on the order mirrors the start of the main stage: registry helper, base services,
    // environment.
    release("FreeServiceRegistryHelper", [] { services::FreeServiceRegistryHelper(); });

    TraceUi(kTraceDetail, "VZMPlugin: Freeing base servives");
    // The process tracer goes with the base services. Records after this step, even of a failing
    // last release, reach only a tracer set by a test.
    release("FreeBaseServices", [] { fs::FreeBaseServices(); });
    release("ReleaseEnvironmentService", [] { fs::ReleaseEnvironmentService(); });
}

} // namespace initialization

// Asks whether the system is at least the given version, comparing the major number first, then
// the minor, then the service pack. For 6, 0, 0 a system 6.1 or 10.0 passes, while 5.2 fails
// although its minor number is larger.
bool IsWindowsVersionOrGreater(uint32_t major, uint32_t minor, uint16_t servicePackMajor)
{
    win32::OsVersionInfo wanted;
    wanted.majorVersion = major;
    wanted.minorVersion = minor;
    wanted.servicePackMajor = servicePackMajor;
    // Each call returns the mask with one more field's condition added, so the result has to be
    // fed into the next call.
    uint64_t mask = 0;
    for (uint32_t field :
         {win32::kVerMajorVersion, win32::kVerMinorVersion, win32::kVerServicePackMajor})
        mask = win32::VerSetConditionMask(mask, field, win32::kVerGreaterEqual);
    // Only the fields named here are compared; the rest of `wanted` plays no part.
    return win32::VerifyVersionInfo(
        wanted, win32::kVerMajorVersion | win32::kVerMinorVersion | win32::kVerServicePackMajor,
        mask);
}

} // namespace product_detail
