/*
 * Holds the one accessor of the process and answers the console's calls on it. Operations that
 * need a running plug-in go through Guarded, which checks the state, runs the body and turns any
 * failure into a single kind of console error. The product name and version bypass that guard and
 * are cached as C strings that the accessor owns. CreateAccessor has to come before the first
 * GetAccessorInstance that expects an object.
 */
#include "accessor.h"

#include "od/detail/product_services.h"
#include "od/plugin_objects.h"
#include "od/plugin_state.h"
#include "od/statistics_localizer.h"

#include <main/configuration/plugin_trace.h>

#include <console/vderr.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace od {
namespace {

std::atomic<Accessor*> g_accessor{nullptr};

// The product is checked first, so with neither condition met the trace names the configuration.
void CheckState()
{
    if (!product_detail::GetCurrentProductConfiguration().valid)
        throw pyx::CheckFailedException("od\\accessor", __LINE__)
            << "Accessor: Invalid product configuration";
    if (!product_detail::initialization::IsInitialized())
        throw pyx::CheckFailedException("od\\accessor", __LINE__) << "Accessor: Not initialized";
}

// Runs a guarded operation: the state check, then `body`; a failure is
// traced behind `text` and becomes the console error 1182.
template <class Body> auto Guarded(const char* text, Body&& body) -> decltype(body())
{
    try {
        CheckState();
        return body();
    } catch (VDERR::Error* error) {
        // A console error from below: its message, and the reference the
        // catch owns goes.
        const char16_t* message = error ? error->GetMessage() : nullptr;
        // Traced before the release, since the message may point into the error object.
        product_detail::TraceUi(product_detail::kTraceError, text, message ? message : u"");
        if (error)
            error->Release();
    } catch (...) {
        product_detail::TraceCurrentException(product_detail::kTraceError,
                                              std::string("UI\t") + text);
    }
    // Both handlers fall through to here. The throw stands outside the try block, so the handlers
    // above cannot catch it and trace it again.
    VDERR_throwError("VDSTD", VDERR::kFailure, __FILE__, __LINE__);
}

// A malloc'ed copy of `text`, or null for an empty text or no memory.
char16_t* CacheCopy(const std::u16string& text)
{
    if (text.empty())
        return nullptr;
    // The extra unit is for the terminator: "VZM" takes 4 units, 8 bytes.
    auto* copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    if (copy)
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return copy;
}

} // namespace

Accessor::Accessor() : m_localizer(CreateStatisticsLocalizer())
{
    CONTRACT_INVARIANT_NOT_NULL(m_localizer.get());
}

Accessor::~Accessor()
{
    std::free(m_productName);
    std::free(m_productVersion);
}

VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
Accessor::GetConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                          VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType,
                          const char16_t* taskTypeName)
{
    return Guarded("OD: Configurator creating failed: ",
                   [&] { return CreateConfigurator(type, pageType, taskTypeName); });
}

VDPlugin::IVDLocalizer* Accessor::GetLocalizer()
{
    // The accessor keeps ownership; the pointer is good until FreeAccessor.
    return Guarded("OD: GetLocalizer failed: ", [this] { return m_localizer.get(); });
}

bool Accessor::GetTasks(void*)
{
    return Guarded("OD: Configurator GetTasks failed: ", [] { return true; });
}

bool Accessor::GetEvents(VDPAR::Params* events)
{
    return Guarded("OD: Configurator GetEvents failed: ", [events] {
        const auto helper = services::GetEventsHelper();
        if (!helper)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "the events helper is not available";
        helper->GetEvents(events);
        return true;
    });
}

// The first non-empty answer stays for the accessor's lifetime: once "VZM" was returned, a later
// selection of VZMT does not show until a new accessor is created. An empty code is not cached, so
// the next call looks again.
const char16_t* Accessor::GetProductName()
{
    if (!m_productName)
        m_productName = CacheCopy(product_detail::GetCurrentProductConfiguration().productCode);
    return m_productName;
}

const char16_t* Accessor::GetProductVersion()
{
    if (!m_productVersion)
        m_productVersion = CacheCopy(product_detail::GetCurrentProductConfiguration().version);
    return m_productVersion;
}

void CreateAccessor()
{
    if (!g_accessor.load())
        g_accessor.store(new Accessor());
}

// The exchange clears the global before the destructor runs, so GetAccessorInstance does not
// return an object that is being deleted. A second call deletes null, which does nothing.
void FreeAccessor()
{
    delete g_accessor.exchange(nullptr);
}

Accessor* GetAccessorInstance()
{
    return g_accessor.load();
}

} // namespace od
