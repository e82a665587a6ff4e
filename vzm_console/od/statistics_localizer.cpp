/*
 * Copies the installation statistics of the "Connector" component from one console parameter tree
 * into another. LocalizeStatistic has GetStatistics find the section, then sets each of its values
 * in the destination under the same name. The search path contains the product code of the current
 * configuration, so the result depends on what product initialisation selected. A section that is
 * not found is no error: the destination is then left as it was.
 */
#include "statistics_localizer.h"

#include "od/plugin_state.h"

#include <main/configuration/plugin_trace.h>
#include <utils/params_utils.h>

#include <console/vderr.h>

#include <exception>
#include <string>

namespace od {
namespace {

// Whole parameter trees are traced at the dump level only.
constexpr uint32_t kTraceDump = 1000;

void Dump(const char* title, VDPAR::Params* params)
{
    // Begin is asked first, so that the tree is turned into text only when the dump level is being
    // traced.
    pyx::detail::TraceRecord record;
    if (!record.Begin(product_detail::PluginTracer(), kTraceDump))
        return;
    pyx::detail::WriteTraceRecord(record, "UI\t", title,
                                  params ? utils::DumpVDParams(u"", u"", params, true)
                                         : std::u16string());
}

// A missing element, one of another type and a null string all give the empty text, so a caller's
// comparison simply fails.
std::u16string TextOf(VDPAR::Params* element, const char16_t* name)
{
    VDPAR::Value* raw = nullptr;
    if (!element->TryGetValue(name, &raw))
        return std::u16string();
    VDSTD::CAutoPtr<VDPAR::Value> value(raw);
    if (value->GetType() != VDPAR::Value::STRING_T || !value->GetString())
        return std::u16string();
    return value->GetString();
}

} // namespace

VDSTD::CAutoPtr<VDPAR::Params> GetStatistics(VDPAR::Params* source)
{
    // Console errors are thrown as VDERR::Error pointers, which the handler below does not match;
    // they pass on to LocalizeStatistic.
    try {
        const std::u16string& code = product_detail::GetCurrentProductConfiguration().productCode;
        VDSTD::CAutoPtr<VDPAR::Params> product =
            utils::LookupPath(std::vector<std::u16string>{u"vdhst-rt-InstInfo", code}, source,
                              utils::LookupPathAction::None);
        if (!product)
            return {};
        VDPAR::Value* rawArray = nullptr;
        if (!product->TryGetValue(u"vdhst-rt-InstInfoArray", &rawArray))
            return {};
        VDSTD::CAutoPtr<VDPAR::Value> array(rawArray);
        if (array->GetType() != VDPAR::Value::ARRAY_T)
            return {};
        for (uint32_t i = 0; i < array->GetSize(); ++i) {
            VDSTD::CAutoPtr<VDPAR::Value> element(array->GetAt(i));
            // An unusable element is skipped rather than ending the search, so it cannot hide a
            // good one after it.
            if (!element || element->GetType() != VDPAR::Value::PARAMS_T)
                continue;
            VDSTD::CAutoPtr<VDPAR::Params> component(element->GetParams());
            if (!component || TextOf(component.get(), u"vdhst-ComponentName") != u"Connector")
                continue;
            VDPAR::Value* rawStatistics = nullptr;
            // The search goes on past a "Connector" without statistics. If elements 1 and 2 both
            // carry that name and only 2 has the section, the section of 2 is returned.
            if (!component->TryGetValue(u"instStatistics", &rawStatistics))
                continue;
            VDSTD::CAutoPtr<VDPAR::Value> statistics(rawStatistics);
            if (statistics->GetType() != VDPAR::Value::PARAMS_T)
                continue;
            VDSTD::CAutoPtr<VDPAR::Params> found(statistics->GetParams());
            if (found)
                return found;
        }
    } catch (const std::exception& e) {
        product_detail::TraceUi(product_detail::kTraceError,
                                "OD: Localizer: GetStatistics failed: ", e.what());
    }
    return {};
}

void Localizer::Reserved3()
{
    VDERR_throwError("VDSTD", VDERR::kInvalidArgument, "od\\localizer", __LINE__);
}

void Localizer::LocalizeStatistic(VDPAR::Params* source, VDPAR::Params* destination)
{
    // A null tree is traced and otherwise ignored; the caller gets no error.
    if (!source || !destination) {
        product_detail::TraceUi(product_detail::kTraceError,
                                "OD: Localizer: LocalizeStatistic Statistics failed Target (or "
                                "Source) params is NULL");
        return;
    }
    // Declared outside the try block so that the error outlives its handler and its message can be
    // traced afterwards.
    VDSTD::CAutoPtr<VDERR::Error> kept;
    try {
        Dump("LocalizeStatistic Source params:\n", source);
        VDSTD::CAutoPtr<VDPAR::Params> statistics = GetStatistics(source);
        Dump("OD: Localizer: LocalizeStatistic Statistics params:\n", statistics.get());
        if (statistics) {
            VDSTD::AKWSTRARR names{};
            statistics->GetNames(&names);
            struct Names
            {
                VDSTD::AKWSTRARR& names;
                // Frees the name array on leaving the block, also when reading or setting a value
                // throws halfway.
                ~Names() { VDSTD_FreeArrayWSTR(&names); }
            } freeNames{names};
            for (uint32_t i = 0; i < names.count; ++i) {
                VDSTD::CAutoPtr<VDPAR::Value> value(statistics->GetValue(names.items[i]));
                // Values are set one by one with no rollback: if the second of three throws, the
                // first stays in the destination.
                destination->SetValue(names.items[i], value.get());
            }
        }
        Dump("OD: Localizer: LocalizeStatistic Destination params:\n", destination);
    } catch (VDERR::Error* error) {
        // The caught reference goes to the report, which answers it counted.
        kept = utils::ReportConsoleError(error, "od\\localizer", __LINE__);
    }
    if (kept) {
        const char16_t* message = kept->GetMessage();
        product_detail::TraceUi(product_detail::kTraceError,
                                "OD: Localizer: failed: ", message ? message : u"");
    }
}

VDPlugin::IVDLocalizer* CreateStatisticsLocalizer()
{
    return new Localizer();
}

} // namespace od
