#include "console_support.h"

#include <od/detail/policy_controller.h>
#include <od/detail/product_services.h>
#include <od/detail/task_controllers.h>
#include <utils/params_utils.h>

namespace od {

SettingsWrapperFactory ProductSettingsWrappers()
{
    SettingsWrapperFactory factory;
    factory.createPolicy = [] { return wd::settings::CreatePolicySettingsWrapper(); };
    factory.createTask = [](const pyx::string16_t& taskType) {
        return wd::settings::CreateTaskSettingsWrapper(taskType);
    };
    return factory;
}

NmrProviderScope::NmrProviderScope(VDPlugin::IEnumInterfaces* interfaces,
                                   const char* releaseFailure)
    : m_releaseFailure(releaseFailure)
{
    services::CreateNmrInfoProviderService(interfaces);
}

NmrProviderScope::~NmrProviderScope()
{
    try {
        services::FreeNmrInfoProviderService();
    } catch (...) {
        pyx::detail::TraceError(GetTracer(), m_releaseFailure);
    }
}

void TraceParamsDump(const char* text, VDPAR::Params* params)
{
    pyx::detail::TraceRecord record;
    if (!record.Begin(GetTracer(), pyx::trace_level::Debug))
        return;
    // A begun record must be committed, so a dump that fails is traced as
    // such rather than leaving the record open.
    std::u16string dump;
    try {
        dump = utils::DumpVDParams(u"", u"", params, true);
    } catch (...) {
        dump = u"(the parameters cannot be rendered)";
    }
    pyx::detail::WriteTraceRecord(record, "UI\t", text, dump);
}

void MergeValues(VDPAR::Params* source, VDPAR::Params* target)
{
    CONTRACT_REQUIRE_NOT_NULL(source);
    CONTRACT_REQUIRE_NOT_NULL(target);
    VDSTD::AKWSTRARR names;
    source->GetNames(&names);
    struct Names
    {
        VDSTD::AKWSTRARR* names;
        ~Names() { VDSTD_FreeArrayWSTR(names); }
    } held{&names};
    for (uint32_t i = 0; i < names.count; ++i) {
        VDSTD::CAutoPtr<VDPAR::Value> value(source->GetValue(names.items[i]));
        target->SetValue(names.items[i], value.get());
    }
}

} // namespace od
