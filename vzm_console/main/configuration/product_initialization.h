// The one initialisation object of the plug-in process, its lock and
// reference count, the two halves of the start (main services on the first
// InitPlugin, GUI services on the first call that needs windows) and the
// ordered teardown.
#pragma once

#include <framework/services/base_services_settings.h>
#include <od/plugin_state.h>
#include <win32/module.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace framework {
namespace ui {
class IViewModelRegistry;
} // namespace ui
} // namespace framework

namespace ui {
class PageModels;
} // namespace ui

namespace product_detail {
namespace initialization {

// Every start and release step runs through the step runner under its name
// ("CreateEnvironmentService", "ReleaseEnvironmentService" ...). The default
// runs the body; a test puts a runner in its place to record the order, to
// fail a step (by throwing) or to skip the real services. Answers the runner
// set before; an empty runner restores the default.
using StepRunner = std::function<void(const char* name, const std::function<void()>& body)>;
StepRunner SetStepRunnerForTest(StepRunner runner);
void RunStep(const char* name, const std::function<void()>& body);

class ProductInitializationHelper
{
public:
    ProductInitializationHelper(win32::ModuleHandle module, std::u16string pluginFolder);
    ProductInitializationHelper(const ProductInitializationHelper&) = delete;
    ProductInitializationHelper& operator=(const ProductInitializationHelper&) = delete;
    // Runs UninitializeAll.
    ~ProductInitializationHelper();

    // The main half: product configuration, then the main services. True
    // once they run; a failed start releases what it started and answers
    // false.
    bool InitializeMainSubsystem();
    // The GUI half on the calling thread, which becomes the GUI thread;
    // true when it runs on this thread. Another thread, or a failed start
    // (whose services are released again), answers false.
    bool InitializeGuiSubsystem();
    // Releases both halves when either ran, then clears the flags. Never
    // throws. `unlock`/`relock` are called around the wait for the GUI
    // thread, so that the plug-in lock is not held while that thread works.
    void UninitializeAll(const std::function<void()>& unlock = {},
                         const std::function<void()>& relock = {});

    const std::u16string& GetPluginFolder() const { return m_pluginFolder; }
    win32::ModuleHandle GetModule() const { return m_module; }
    bool IsMainInitialized() const { return m_mainInitialized; }
    bool IsGuiInitialized() const { return m_guiInitialized; }
    uint32_t GetGuiThreadId() const { return m_guiThreadId; }

    // The object of the script global "global.Env": the nine properties in
    // their order. Parent: the Qt root object.
    QObject* CreateEnvObject();
    // The base services record as the main half fills it (kept by the
    // service manager for its lifetime).
    const framework::services::BaseServicesSettings& GetBaseServicesSettings() const
    {
        return m_baseSettings;
    }

private:
    struct Release
    {
        const char* name;
        std::function<void()> body;
    };

    void ConfigureMainServices(std::vector<Release>& started);
    void CreateGuiServices(std::vector<Release>& started);
    void RegisterScriptGlobals();
    void ReleaseAll(const std::function<void()>& unlock, const std::function<void()>& relock);
    void FreeServices();
    static void ReleaseStarted(std::vector<Release>& started) noexcept;

    win32::ModuleHandle m_module;
    std::u16string m_pluginFolder;
    bool m_mainInitialized = false;
    bool m_guiInitialized = false;
    uint32_t m_guiThreadId = 0;
    framework::services::BaseServicesSettings m_baseSettings;
    boost::shared_ptr<framework::ui::IViewModelRegistry> m_viewModelRegistry;
    // The pages' item models' factories, from "InitViewManager" to
    // "FreeViewManager".
    std::unique_ptr<ui::PageModels> m_pageModels;
};

// "Components\34\Products\" + code + "\" + version + "\".
std::u16string MakeProductKey(const std::u16string& productCode, const std::u16string& version);

// The folder part of `module`'s file name, without the separator; throws
// std::runtime_error "Filed to initialize plugin folder" without one.
std::u16string GetPluginFolder(win32::ModuleHandle module);

// The initialisation object: null until the first export call created it.
std::shared_ptr<ProductInitializationHelper> GetInitializationHelper();

} // namespace initialization

// True when the running system is at least that version
// (major.minor, service pack).
bool IsWindowsVersionOrGreater(uint32_t major, uint32_t minor, uint16_t servicePackMajor);

} // namespace product_detail
