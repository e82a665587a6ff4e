#include "plugin.h"

#include "plugin_trace.h"
#include "product_initialization.h"

#include <framework/localizer/localizer.h>
#include <od/accessor.h>
#include <od/plugin_objects.h>

#include <console/vderr.h>
#include <pyx/exceptions.h>
#include <win32/thread.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace product_detail {
namespace initialization {
namespace {

// Guards the initialisation object, the reference count, both flags and
// the GUI thread id.
std::recursive_mutex g_pluginLock;
// Set while the last DeinitPlugin waits for the GUI thread to release the
// services: the lock is free then, and callers wait for the end instead.
bool g_teardownRunning = false;
uint32_t g_teardownGuiThread = 0;
std::condition_variable_any g_teardownEnded;

std::shared_ptr<ProductInitializationHelper> g_helper;
volatile long g_referenceCount = 0;

// The plug-in lock, taken once no teardown runs. On the GUI thread during
// a teardown it is not taken (the teardown waits for that thread) and the
// caller answers its failure.
class PluginLock
{
public:
    explicit PluginLock(const char* caller) : m_lock(g_pluginLock)
    {
        while (g_teardownRunning) {
            if (win32::GetCurrentThreadId() == g_teardownGuiThread) {
                m_lock.unlock();
                TraceUi(kTraceError, caller,
                        ": refused on the GUI thread while the plug-in is being released");
                return;
            }
            g_teardownEnded.wait(m_lock);
        }
    }
    explicit operator bool() const { return m_lock.owns_lock(); }
    std::unique_lock<std::recursive_mutex>& Lock() { return m_lock; }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

// A function of this module, to find the module by address.
void ModuleAnchor() {}

// Creates the initialisation object once per load; under the plug-in lock.
// Done at the first export call rather than at load, since an exception out
// of a module's static initialisation aborts the loading process.
bool InitializeEnvironment()
{
    if (g_helper)
        return true;
    try {
        const win32::ModuleHandle module =
            win32::GetModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor));
        g_helper = std::make_shared<ProductInitializationHelper>(module, GetPluginFolder(module));
        return true;
    } catch (...) {
        TraceCurrentException(kTraceError, "InitializeEnvironment: ");
        return false;
    }
}

bool Equal(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

void* CreateInterface(const char* name)
{
    using namespace VDPlugin;
    if (Equal(name, ICompatibilityInfo::kInterfaceName))
        return static_cast<ICompatibilityInfo*>(new CCompatibilityInfo());
    if (Equal(name, IPropGrouping2::kInterfaceName))
        return od::CreatePropGrouping();
    const bool defaults = Equal(name, IDefaultsProvider::kInterfaceName);
    if (defaults || Equal(name, IDefaultsProvider2::kInterfaceName)) {
        if (!EnsureGuiInitialized())
            throw pyx::CheckFailedException(__FILE__, __LINE__) << "EnsureGuiInitialized()";
        IDefaultsProvider2* provider = od::CreateDefaultProvider();
        return defaults ? static_cast<void*>(static_cast<IDefaultsProvider*>(provider))
                        : static_cast<void*>(provider);
    }
    if (Equal(name, IFirstTimeProductSetup::kInterfaceName)) {
        if (!EnsureGuiInitialized())
            throw pyx::CheckFailedException(__FILE__, __LINE__) << "EnsureGuiInitialized()";
        return od::CreateFirstTimeProductSetup(framework::services::CreateLocalizer("common"));
    }
    if (Equal(name, "VDPlugin::IInitialPageIndex")) {
        TraceUi(kTraceError, "OD: VDPlugin::IInitialPageIndex not yet supported");
        return nullptr;
    }
    if (Equal(name, "VDPlugin::IProductEvents")) {
        TraceUi(kTraceError, "OD: VDPlugin::IProductEvents not yet supported");
        return nullptr;
    }
    TraceUi(kTraceError, "OD: interface not found: ", name);
    return nullptr;
}

} // namespace

bool CCompatibilityInfo::QueryInterface(const char* name, void** out)
{
    if (!out)
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__, u"ppObject");
    if (name && (Equal(name, VDSTD::VDBaseQI::kInterfaceName) ||
                 Equal(name, VDPlugin::ICompatibilityInfo::kInterfaceName))) {
        *out = static_cast<VDPlugin::ICompatibilityInfo*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

bool CCompatibilityInfo::QueryCompatibility(void*, void*, void*, void*)
{
    return false;
}

long GetPluginReferenceCountForTest()
{
    std::lock_guard<std::recursive_mutex> lock(g_pluginLock);
    return g_referenceCount;
}

std::shared_ptr<ProductInitializationHelper> GetInitializationHelper()
{
    std::lock_guard<std::recursive_mutex> lock(g_pluginLock);
    return g_helper;
}

bool IsInitialized()
{
    PluginLock lock("IsInitialized");
    return lock && g_helper && g_helper->IsMainInitialized();
}

bool EnsureGuiInitialized()
{
    PluginLock lock("EnsureGuiInitialized");
    return lock && g_helper && g_helper->InitializeGuiSubsystem();
}

} // namespace initialization
} // namespace product_detail

using namespace product_detail;
using namespace product_detail::initialization;

bool InitPlugin()
{
    PluginLock lock("InitializePlugin");
    if (!lock)
        return false;
    TraceUi(kTraceDetail, "InitializePlugin ...");
    if (!InitializeEnvironment())
        return false;
    if (VDSTD_InterlockedIncrement(&g_referenceCount) == 1)
        return g_helper->InitializeMainSubsystem() && g_helper->IsMainInitialized();
    return g_helper->IsMainInitialized();
}

void DeinitPlugin()
{
    TraceUi(kTraceDetail, "UninitializePlugin ...");
    PluginLock lock("UninitializePlugin");
    if (!lock)
        return;
    // A count below zero would make the next InitPlugin skip the start for
    // good; an unmatched call is only reported.
    if (!g_helper || g_referenceCount <= 0) {
        TraceUi(kTraceWarning, "UninitializePlugin: called without InitializePlugin, ignored");
        return;
    }
    if (VDSTD_InterlockedDecrement(&g_referenceCount) != 0)
        return;
    g_teardownRunning = true;
    g_teardownGuiThread = g_helper->GetGuiThreadId();
    g_helper->UninitializeAll([&lock] { lock.Lock().unlock(); }, [&lock] { lock.Lock().lock(); });
    g_teardownRunning = false;
    g_teardownGuiThread = 0;
    g_teardownEnded.notify_all();
}

VDPlugin::IVDAccessor* GetAccessor()
{
    return od::GetAccessorInstance();
}

int32_t QueryPluginInterface(const char* name, void** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    const char* shown = TraceName(name);
    try {
        if (!GetCurrentProductConfiguration().valid) {
            TraceUi(kTraceError, "OD: Query interface: ", shown, " failed (invalid configuration)");
            return 0;
        }
        if (!IsInitialized()) {
            TraceUi(kTraceError, "OD: Query interface: ", shown, " failed (not initialized)");
            return 0;
        }
        TraceUi(kTraceInfo, "OD: Query interface: ", shown);
        if (!name) {
            TraceUi(kTraceError, "OD: interface not found: ", shown);
            return 0;
        }
        *out = CreateInterface(name);
        return *out ? 1 : 0;
    } catch (...) {
        TraceCurrentException(kTraceError,
                              std::string("UI\tOD: Query interface ") + shown + " failed: ");
        return 0;
    }
}
