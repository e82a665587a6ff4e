#include "settings_storage.h"

#include <brixel/omnideck/params_utils.h>

#include <string>
#include <vector>

namespace {

using framework::detail::MessageOf;
using framework::detail::TraceWithTree;
using VDSTD::CAutoPtr;

constexpr const char16_t kTaskSettingsBase[] = u"TASK_SETTINGS_BASE";

bool IsNotFound(int code)
{
    return code == VDERR::kSectionNotFound || code == VDERR::kValueNotFound;
}

} // namespace

pyx::result_t IsSSPresent(VDSS::SettingsStorage* storage, const char16_t* product,
                          const char16_t* version, const char16_t* section)
{
    if (!storage || !product || !version || !section)
        return pyx::eInvalidArgument;
    try {
        VDPAR::Params* read = nullptr;
        storage->ReadSection(product, version, section, &read);
        CAutoPtr<VDPAR::Params> held(read);
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        return IsNotFound(error->GetCode()) ? pyx::eNotFound : pyx::eUnexpected;
    }
}

pyx::result_t ReadSS(VDSS::SettingsStorage* storage, const char16_t* product,
                     const char16_t* version, const char16_t* section,
                     VDSTD::CAutoPtr<VDPAR::Params>* out)
{
    if (!storage || !product || !version || !section || !out)
        return pyx::eInvalidArgument;
    try {
        VDPAR::Params* read = nullptr;
        storage->ReadSection(product, version, section, &read);
        *out = CAutoPtr<VDPAR::Params>(read);
        TraceWithTree(pyx::trace_level::Info, out->get(), "OD: ReadSS params", ": product='",
                      product, "'", ": version='", version, "'", ", section='", section, "'");
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning, "UI\t", "OD: ReadSS failed",
                               ": product='", product, "'", ", version='", version, "'",
                               ", section='", section, "'", ", Error: ", MessageOf(error.get()));
        return IsNotFound(error->GetCode()) ? pyx::eNotFound : pyx::eUnexpected;
    }
}

pyx::result_t SaveSS(VDSS::SettingsStorage* storage, const char16_t* product,
                     const char16_t* version, const char16_t* section, VDPAR::Params* params)
{
    if (!storage || !product || !version || !section || !params)
        return pyx::eInvalidArgument;
    TraceWithTree(pyx::trace_level::Info, params, "OD: SaveSS params", ": product='", product, "'",
                  ": version='", version, "'", ", section='", section, "'");
    try {
        const char16_t* const levels[][3] = {
            {product, u"", u""}, {product, version, u""}, {product, version, section}};
        for (const auto& level : levels) {
            try {
                storage->CreateLevel(level[0], level[1], level[2]);
            } catch (VDERR::Error* raised) {
                if (!raised || raised->GetCode() != VDERR::kLevelExists)
                    throw;
                raised->Release();
            }
        }
        storage->WriteSection(product, version, section, params);
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t", "OD: SaveSS failed. ",
                               MessageOf(error.get()));
        return error->GetCode() == VDERR::kAccessDenied ? pyx::eAccessDenied : pyx::eUnexpected;
    }
}

pyx::result_t ReadTaskSettings(VDPAR::Params* taskParams, VDSTD::CAutoPtr<VDPAR::Params>* out)
{
    if (!taskParams || !out)
        return pyx::eInvalidArgument;
    try {
        if (taskParams->GetCount() == 0) {
            TraceWithTree(pyx::trace_level::Warning, out->get(),
                          "OD: ReadTaskSettings params failed, - no task params present:\n");
            return pyx::eNotFound;
        }
        *out = CAutoPtr<VDPAR::Params>(taskParams->Clone());
        TraceWithTree(pyx::trace_level::Info, out->get(), "OD: ReadTaskSettings params:\n");
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t",
                               "OD: ReadTaskSettings failed: ", MessageOf(error.get()));
        return pyx::eUnexpected;
    }
}

pyx::result_t SaveTaskSettings(VDPAR::Params* target, VDPAR::Params* source)
{
    if (!target || !source)
        return pyx::eInvalidArgument;
    try {
        VDSTD::AKWSTRARR names;
        source->GetNames(&names);
        struct NamesGuard
        {
            VDSTD::AKWSTRARR* names;
            ~NamesGuard() { utils::FreeWstrArray(names); }
        } guard{&names};
        for (uint32_t i = 0; i < names.count; ++i) {
            if (!names.items[i])
                continue;
            VDPAR::Value* value = nullptr;
            if (!source->TryGetValue(names.items[i], &value))
                continue;
            CAutoPtr<VDPAR::Value> held(value);
            target->SetValue(names.items[i], value);
        }
        if (!source->HasValue(kTaskSettingsBase))
            target->DeleteValue(kTaskSettingsBase);
        TraceWithTree(pyx::trace_level::Info, target, "OD: SaveTaskSettings params:\n");
        return pyx::sOK;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t",
                               "OD: SaveTaskSettings failed: ", MessageOf(error.get()));
        return pyx::eUnexpected;
    }
}
