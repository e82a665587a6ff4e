#include "services/events/events_helper.h"

#include <base_services.h>
#include <utils/params_utils.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>
#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace services {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr char16_t kComponent[] = u"Connector";

// One row of both tables: the position in each (0: not in that table).
struct TableRow
{
    const char16_t* id;
    uint32_t severity;
    int32_t days;
    int provider;
    int tenant;
};

const TableRow kEventTable[] = {
    {u"GNRL_EV_VIRUS_FOUND", 4, 30, 1, 1},
    {u"GNRL_EV_PASSWD_ARCHIVE_FOUND", 2, 0, 2, 2},
    {u"GNRL_EV_OBJECT_CURED", 2, 30, 3, 3},
    {u"GNRL_EV_OBJECT_DELETED", 2, 30, 4, 4},
    {u"GNRL_EV_OBJECT_NOTCURED", 4, 30, 5, 5},
    {u"GNRL_EV_OBJECT_BLOCKED", 2, 30, 6, 6},
    {u"GNRL_EV_OBJECT_PASSED", 2, 0, 7, 7},
    {u"GNRL_EV_WEB_URL_BLOCKED", 2, 30, 8, 0},
    {u"GNRL_EV_WEB_URL_BLOCKED_BY_NMR", 2, 30, 9, 0},
    {u"GNRL_EV_PTOTECTION_LEVEL_CHANGED", 1, 7, 10, 8},
    {u"GNRL_EV_ERROR", 3, 7, 11, 0},
    {u"GNRL_EV_INTERNAL_ERROR", 3, 0, 12, 9},
    {u"GNRL_EV_ANTIVIRAL_BASES_EXPIRED", 4, 30, 13, 0},
    {u"GNRL_EV_ATTACK_DETECTED", 4, 30, 14, 0},
    {u"GNRL_EV_WEB_URL_WARNING", 2, 15, 15, 0},
    {u"GNRL_EV_WEB_URL_WARNING_BY_NMR", 2, 15, 16, 0},
    {u"VZM_EV_PRODUCT_START", 1, 7, 17, 0},
    {u"VZM_EV_PRODUCT_STOP", 1, 7, 18, 0},
    {u"VZM_EV_PARAMETERS_WERE_CHANGED", 1, 30, 19, 0},
    {u"VZM_EV_ODS_STARTED", 1, 15, 20, 10},
    {u"VZM_EV_ODS_COMPLETED", 1, 30, 21, 11},
    {u"VZM_EV_SCANTASK_PRODUCT_COMPATIBILITY", 2, 7, 22, 12},
    {u"VZM_EV_ODS_ERROR", 3, 30, 23, 13},
    {u"VZM_EV_OBJECT_NOTDELETED", 3, 30, 24, 14},
    {u"VZM_EV_OBJECT_CORRUPTED", 2, 30, 25, 15},
    {u"VZM_EV_UPDATE_ERROR_DATABASES", 3, 30, 26, 0},
    {u"VZM_EV_UPDATE_ERROR", 3, 30, 27, 0},
    {u"VZM_EV_UPDATE_STARTED", 1, 7, 28, 0},
    {u"VZM_EV_UPDATE_COMPLETED", 1, 7, 29, 0},
    {u"VZM_EV_VCENTER_CONNECTION_ERROR", 2, 7, 30, 0},
    {u"VZM_EV_VCENTER_INVENTORYNOTFOUND_ERROR", 2, 30, 31, 0},
    {u"VZM_EV_VCENTER_CERTIFICATE_ERROR", 3, 7, 32, 0},
    {u"VZM_EV_VCENTER_CONNECTION_PARAMS_CHANGED", 1, 7, 33, 0},
    {u"VZM_EV_VCENTER_CONNECTION_RESTORED", 1, 7, 34, 0},
    {u"VZM_EV_BACKUP_OBJECT_ADDED", 1, 30, 35, 16},
    {u"VZM_EV_BACKUP_OBJECT_DELETED", 1, 30, 36, 17},
    {u"VZM_EV_URL_FILTERING_DETECTED", 4, 30, 37, 0},
    {u"VZM_EV_NETWORK_ADDRESS_BLOCKED", 4, 30, 38, 0},
    {u"VZM_EV_NETATTACK_AGGREGATED", 4, 30, 39, 0},
    {u"VZM_EV_NMRINPOLICY_PRODUCT_COMPATIBILITY", 2, 30, 40, 18},
    {u"VZM_EV_POLICY_PRODUCT_COMPATIBILITY", 2, 30, 41, 19},
    {u"VZM_EV_POLICY_APPLIED", 1, 3, 42, 0},
    {u"VZM_EV_POLICY_CHANGED", 1, 3, 43, 0},
    {u"VZM_EV_POLICY_APPLICATION_ERROR", 3, 3, 44, 0},
    {u"VZM_EV_POLICY_DIFFERENT_VCENTERS", 2, 7, 45, 0},
    {u"VZM_EV_UPDATE_DATABASE_RESTORE", 2, 30, 46, 0},
    {u"VZM_EV_PRODUCT_PROCESSING_ERROR", 3, 30, 47, 0},
    {u"VZM_EV_NMRFILTERING", 1, 30, 48, 0},
    {u"VZM_EV_SWITCH_NMR_TYPE", 1, 30, 49, 0},
    {u"VZM_EV_NETSEC_NOT_COMPATIBLE_SETTINGS", 2, 7, 50, 0},
    {u"VZM_EV_ODS_VM_STARTED", 1, 15, 51, 21},
    {u"VZM_EV_ODS_VM_COMPLETED", 1, 30, 52, 22},
    {u"VZM_EV_ODS_VM_ERROR", 3, 30, 53, 23},
    {u"VZM_EV_ODS_VM_STOPPED", 1, 30, 54, 24},
    {u"VZM_EV_ODS_VM_OFFLINE_ERROR", 1, 30, 55, 25},
    {u"VZM_EV_SVM_PATCHED", 1, 30, 56, 0},
    {u"VZM_EV_SVM_PATCH_AUTOROLLBACK", 2, 30, 57, 0},
    {u"VZM_EV_SVM_PATCH_ROLLBACK", 1, 30, 58, 0},
    {u"VZM_EV_SVM_PATCH_ROLLBACK_ERROR", 3, 30, 59, 0},
    {u"VZM_EV_SVM_PATCH_NOT_INSTALLED", 2, 30, 60, 0},
    {u"VZM_EV_SVM_NOT_PROTECT_VM", 2, 30, 61, 0},
    {u"VZM_EV_SVM_PROTECT_VM", 1, 30, 62, 0},
    {u"VZM_EV_LNMR_AUTHENTICATION_ERROR", 3, 30, 63, 0},
    {u"VZM_EV_NMR_SETTINGS_DONTMATCH_WDX", 2, 30, 64, 0},
    {u"VZM_EV_OBJECT_DETECTED_BYNMR", 4, 30, 65, 26},
    {u"VZM_EV_PRODUCT_SELFCHECK_OK", 1, 0, 66, 0},
    {u"VZM_EV_PRODUCT_SELFCHECK_ERROR", 3, 0, 67, 0},
    {u"VZM_EV_VMSHAREDSTORAGE_CONNECTION_ERROR", 2, 7, 68, 0},
    {u"VZM_EV_VMSHAREDSTORAGE_SYNCRONIZATION_DISABLED", 1, 7, 69, 0},
    {u"VZM_EV_VMSHAREDSTORAGE_CONNECTION_PARAMETERS_CHANGED", 1, 7, 70, 0},
    {u"VZM_EV_VMSHAREDSTORAGE_SUCCESS", 1, 7, 71, 0},
    {u"VZM_EV_POLICY_DIFFERENT_VCLOUDS", 2, 7, 0, 20},
    {u"VZM_EV_TENANT_NMR_SETTINGS_DONTMATCH_PROVIDER", 2, 30, 0, 27},
    {u"VZM_EV_TENANT_EXTENDED_NMR_SETTINGS_DONTMATCH_PROVIDER", 2, 30, 0, 28},
};

constexpr uint32_t kSeverities[] = {EventSeverity::Info, EventSeverity::Warning,
                                    EventSeverity::Error, EventSeverity::Critical};

struct EventDescription
{
    std::u16string eventId;
    std::u16string component;
    std::u16string nameKey;
};

using EntriesById = std::map<std::u16string, CAutoPtr<Params>>;
using NotificationMap = std::map<uint32_t, EntriesById>;

void Put(Params* params, const char16_t* name, Value* adopted)
{
    CAutoPtr<Value> value(adopted);
    params->SetValue(name, value.get());
}

[[noreturn]] void RaiseMalformed(const char* why)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                           "EventHelper: EventParamsMapFromEventsSettings failed: ", why);
    VDERR_throwError("VDSTD", VDERR::kFailure, __FILE__, __LINE__);
}

std::vector<std::u16string> SeverityPath(uint32_t severity)
{
    return {u"VDPRSS_Val", u"VDPRSS_EVPNotifications", u"VDPRSS_Val", EventsLogSeverity(severity)};
}

class EventsHelper final : public IEventsHelper
{
public:
    EventsHelper()
    {
        InitLocalization();
        m_factory.Attach(VDPAR_CreateValuesFactory());
        CONTRACT_INVARIANT_NOT_NULL(m_factory.get());

        const bool tenant = product_detail::initialization::IsTenantEdition();
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Info, "UI\t",
                               tenant ? "EventHelper: Initing tenant event list"
                                      : "EventHelper: Initing provider event list");
        for (const EventTypeRow& row : EventTypes(tenant))
            Register(row.severity, kComponent, row.id, row.daysToStore);
        BuildDefaults();
    }

    void GetEvents(Params* console) override
    {
        CONTRACT_REQUIRE_NOT_NULL(console);
        std::vector<CAutoPtr<Value>> events;
        for (const auto& severity : m_eventsBySeverity)
            for (const EventDescription& event : severity.second) {
                CAutoPtr<Params> entry(VDPAR_CreateParams());
                Put(entry.get(), u"Component", VDPAR::CreateValue(event.component.c_str()));
                Put(entry.get(), u"EventID", VDPAR::CreateValue(event.eventId.c_str()));
                const std::u16string name = LocalizeEventName(event.nameKey);
                Put(entry.get(), u"LocalizedEventIDName", VDPAR::CreateValue(name.c_str()));
                Put(entry.get(), u"Severity",
                    VDPAR::CreateValue(static_cast<int32_t>(severity.first)));
                events.emplace_back(VDPAR::CreateValue(entry.get()));
            }
        // An array's size is set once: the elements are made first.
        const CAutoPtr<Value> array = utils::CreateParamsWithFactory();
        array->SetSize(static_cast<uint32_t>(events.size()));
        for (uint32_t i = 0; i < events.size(); ++i)
            array->SetAt(i, events[i].get());
        console->SetValue(u"Events", array.get());

        pyx::detail::TraceRecord record;
        if (record.Begin(GetTracer(), pyx::trace_level::Info))
            pyx::detail::WriteTraceRecord(record, "UI\t", "EventHelper: GetEvents params:\n",
                                          utils::DumpVDParams(u"", u"", console, true));
    }

    pyx::result_t BuildNotificationParams(Params* given, CAutoPtr<Params>& out) override
    {
        // The stored section is read before anything is built, so that a
        // caller passing the same container in and out keeps it whole, and a
        // malformed one leaves `out` untouched.
        NotificationMap merged = m_defaultNotificationsBySeverity;
        for (auto& severity : EventParamsMapFromEventsSettings(given))
            for (auto& entry : severity.second)
                merged[severity.first][entry.first] = entry.second;

        CAutoPtr<Params> section(VDPAR_CreateParams());
        for (const auto& severity : merged) {
            const CAutoPtr<Params> container = utils::GetParamsByPath(
                SeverityPath(severity.first), section.get(), utils::LookupPathAction::Create);
            if (!container)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "EventHelper: cannot create the severity container";
            std::vector<CAutoPtr<Value>> elements;
            for (const auto& entry : severity.second) {
                CAutoPtr<Params> element(VDPAR_CreateParams());
                Put(element.get(), u"VDPRSS_Val", m_factory->CreateParamsValue(entry.second.get()));
                Put(element.get(), u"VDPRSS_Mnd", m_factory->CreateBool(false));
                elements.emplace_back(m_factory->CreateParamsValue(element.get()));
            }
            const CAutoPtr<Value> array(m_factory->CreateArray(0));
            array->SetSize(static_cast<uint32_t>(elements.size()));
            for (uint32_t i = 0; i < elements.size(); ++i)
                array->SetAt(i, elements[i].get());
            container->SetValue(u"VDPRSS_Val", array.get());
            Put(container.get(), u"VDPRSS_Mnd", VDPAR::CreateValue(true));
        }
        out = section;
        return pyx::sOK;
    }

    std::u16string LocalizeEventName(const std::u16string& eventId) override
    {
        try {
            pyx::string16_t text;
            m_dictionary->GetString(pyx::string16_t(eventId.data(), eventId.size()), text);
            return std::u16string(text.data(), text.size());
        } catch (...) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "EventHelper: FAILED (unexpected) to localize");
            return std::u16string();
        }
    }

private:
    void InitLocalization()
    {
        pyx::objptr_t<vzm::ITextCatalogProvider> provider;
        pyx::result_t result = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "EventHelper: failed to get TextCatalog";
        result =
            provider->GetDefaultDictionary(pyx::string16_t(u"event_types"), m_dictionary.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "EventHelper: FAILED to get ITextCatalog for.";
        CONTRACT_INVARIANT_NOT_NULL(m_dictionary.get());
    }

    void Register(uint32_t severity, const char16_t* component, const char16_t* id, int32_t days)
    {
        m_eventsBySeverity[severity].push_back(EventDescription{id, component, id});
        int32_t& stored = m_daysToStoreBySeverity[severity][id];
        stored = std::max(stored, days);
    }

    void BuildDefaults()
    {
        for (const auto& severity : m_daysToStoreBySeverity) {
            EntriesById& entries = m_defaultNotificationsBySeverity[severity.first];
            for (const auto& event : severity.second)
                if (!entries.count(event.first))
                    entries.emplace(event.first, DefaultEntry(event.first, event.second));
        }
    }

    CAutoPtr<Params> DefaultEntry(const std::u16string& id, int32_t days)
    {
        CAutoPtr<Params> daysField(VDPAR_CreateParams());
        Put(daysField.get(), u"VDPRSS_Val", m_factory->CreateInt(days));
        Put(daysField.get(), u"VDPRSS_Mnd", m_factory->CreateBool(false));
        CAutoPtr<Params> typeField(VDPAR_CreateParams());
        Put(typeField.get(), u"VDPRSS_Val", m_factory->CreateString(id.c_str()));
        Put(typeField.get(), u"VDPRSS_Mnd", m_factory->CreateBool(false));
        CAutoPtr<Params> entry(VDPAR_CreateParams());
        Put(entry.get(), u"VDEVP_ND_DAYS_TO_STORE_EVENT",
            m_factory->CreateParamsValue(daysField.get()));
        Put(entry.get(), u"VDEVP_ND_EVETN_TYPE", m_factory->CreateParamsValue(typeField.get()));
        return entry;
    }

    // The stored entries by severity and id; the first entry of an id in a
    // severity wins.
    NotificationMap EventParamsMapFromEventsSettings(Params* stored) const
    {
        NotificationMap result;
        if (!stored)
            return result;
        for (uint32_t severity : kSeverities) {
            const CAutoPtr<Params> container = utils::GetParamsByPath(
                SeverityPath(severity), stored, utils::LookupPathAction::None);
            if (!container)
                continue;
            Value* raw = nullptr;
            if (!container->TryGetValue(u"VDPRSS_Val", &raw))
                RaiseMalformed("a severity without its array");
            const CAutoPtr<Value> array(raw);
            if (array->GetType() != Value::ARRAY_T)
                RaiseMalformed("a severity's value is no array");
            EntriesById& entries = result[severity];
            for (uint32_t i = 0; i < array->GetSize(); ++i) {
                const CAutoPtr<Value> element(array->GetAt(i));
                if (!element || element->GetType() != Value::PARAMS_T)
                    RaiseMalformed("an element is no container");
                const CAutoPtr<Params> elementParams(element->GetParams());
                if (!elementParams)
                    RaiseMalformed("an element without a container");
                const CAutoPtr<Params> entry =
                    utils::GetParamsByPath(std::vector<std::u16string>{u"VDPRSS_Val"},
                                           elementParams.get(), utils::LookupPathAction::None);
                if (!entry)
                    RaiseMalformed("an element without its event entry");
                const CAutoPtr<Params> type =
                    utils::GetParamsByPath(std::vector<std::u16string>{u"VDEVP_ND_EVETN_TYPE"},
                                           entry.get(), utils::LookupPathAction::None);
                if (!type)
                    RaiseMalformed("an event entry without its event type");
                std::u16string id;
                Value* idValue = nullptr;
                if (type->TryGetValue(u"VDPRSS_Val", &idValue)) {
                    const CAutoPtr<Value> held(idValue);
                    if (idValue->GetType() == Value::STRING_T && idValue->GetString())
                        id = idValue->GetString();
                }
                if (!entries.count(id))
                    entries.emplace(id, CAutoPtr<Params>(entry->Clone()));
            }
        }
        return result;
    }

    pyx::objptr_t<vzm::ITextCatalog> m_dictionary;
    CAutoPtr<VDPAR::ValuesFactory> m_factory;
    std::map<uint32_t, std::vector<EventDescription>> m_eventsBySeverity;
    std::map<uint32_t, std::map<std::u16string, int32_t>> m_daysToStoreBySeverity;
    NotificationMap m_defaultNotificationsBySeverity;
};

} // namespace

std::u16string EventsLogSeverity(uint32_t severity)
{
    switch (severity) {
    case EventSeverity::Info:
        return u"INF";
    case EventSeverity::Warning:
        return u"WRN";
    case EventSeverity::Error:
        return u"ERR";
    case EventSeverity::Critical:
        return u"CRT";
    default:
        return std::u16string();
    }
}

boost::shared_ptr<IEventsHelper> CreateEventsHelper()
{
    return boost::make_shared<EventsHelper>();
}

void FreeEventsHelper()
{
    SetEventsHelper(nullptr);
}

std::vector<EventTypeRow> EventTypes(bool tenant)
{
    std::vector<std::pair<int, EventTypeRow>> positioned;
    for (const TableRow& row : kEventTable) {
        const int position = tenant ? row.tenant : row.provider;
        if (position)
            positioned.emplace_back(position, EventTypeRow{row.id, row.severity, row.days});
    }
    std::sort(positioned.begin(), positioned.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<EventTypeRow> rows;
    rows.reserve(positioned.size());
    for (const auto& entry : positioned)
        rows.push_back(entry.second);
    return rows;
}

} // namespace services
