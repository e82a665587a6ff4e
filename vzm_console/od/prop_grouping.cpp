// Page grouping by configurator kind: a configurator of that kind is made
// for each request and answers through its own grouping interface.
#include <od/configurator.h>
#include <od/plugin_objects.h>

#include <base_services.h>
#include <console/vderr.h>
#include <pyx/exceptions.h>
#include <pyx/itracer.h>
#include <pyx/trace.h>

#include <cstring>

namespace od {

namespace {

// Holds no grouping of its own: each request builds a configurator, asks it for its grouping
// interface and lets both go on return. Nothing is cached between requests, so the answer follows
// the type and task name passed in.
class CPropGrouping : public VDSTD::VDBaseImpl<VDPlugin::IPropGrouping2, 1>
{
public:
    explicit CPropGrouping(PagesEnvironmentPtr environment) : m_environment(std::move(environment))
    {
    }

    bool QueryInterface(const char* name, void** out) override
    {
        // A null out pointer is thrown as a console error, while a null or unknown name is an
        // ordinary false with the out pointer cleared.
        if (!out)
            VDERR_throwError("VDSTD", 1187, "od\\propgrouping", __LINE__, u"ppObject");
        if (name && (std::strcmp(name, VDSTD::VDBaseQI::kInterfaceName) == 0 ||
                     std::strcmp(name, VDPlugin::IPropGrouping2::kInterfaceName) == 0)) {
            *out = static_cast<VDPlugin::IPropGrouping2*>(this);
            // The caller gets a counted reference and has to release it.
            AddRef();
            return true;
        }
        *out = nullptr;
        return false;
    }

    VDSTD::CAutoPtr<VDPAR::Params>
    GetGrouping(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                const char16_t* taskTypeName) override
    {
        // Both handlers trace and answer an empty result, so to the console a failed configurator
        // looks the same as a kind without grouping.
        try {
            const VDSTD::CAutoPtr<VDPlugin::IVDConfigurator> configurator =
                detail::CreateConfigurator(type, VDPlugin::IVDConfigurator::tagPAGE_TYPES(0),
                                           taskTypeName, m_environment);
            // The cast of an empty configurator is null too, so kinds that are not served also
            // leave here.
            VDSTD::VDBaseQI* const base = dynamic_cast<VDSTD::VDBaseQI*>(configurator.get());
            if (!base)
                return {};
            VDSTD::CAutoPtr<VDPlugin::IPropGrouping> grouping;
            if (!base->QueryInterface(VDPlugin::IPropGrouping::kInterfaceName,
                                      reinterpret_cast<void**>(grouping.Out())) ||
                !grouping)
                return {};
            // Must come before the grouping is asked for, since the pages controllers read their
            // settings when the interfaces arrive.
            configurator->SetInterfaces(m_pIfaces);
            return grouping->GetGrouping(type, 0);
        } catch (VDERR::Error* error) {
            const char16_t* message = error ? error->GetMessage() : nullptr;
            pyx::detail::TraceLine(
                GetTracer(), pyx::trace_level::Error,
                "UI\tCPropGrouping: Configurator creating failed: ", message ? message : u"(null)");
            // Released only after the trace, which still uses the message taken from the error.
            if (error)
                error->Release();
            return {};
        } catch (...) {
            pyx::detail::ResultFromCurrentException(
                GetTracer(), pyx::trace_level::Error,
                "UI\tCPropGrouping: Configurator creating failed: ");
            return {};
        }
    }

    // Stored without adding a reference: the interfaces must stay alive for as long as GetGrouping
    // may be called.
    void SetInterfaces(VDPlugin::IEnumInterfaces* interfaces) override { m_pIfaces = interfaces; }

private:
    ~CPropGrouping() override = default;

    PagesEnvironmentPtr m_environment;
    VDPlugin::IEnumInterfaces* m_pIfaces = nullptr;
};

} // namespace

namespace detail {

VDPlugin::IPropGrouping2* CreatePropGrouping(PagesEnvironmentPtr environment)
{
    return new CPropGrouping(std::move(environment));
}

} // namespace detail

VDPlugin::IPropGrouping2* CreatePropGrouping()
{
    return detail::CreatePropGrouping(ProcessPagesEnvironment());
}

} // namespace od
