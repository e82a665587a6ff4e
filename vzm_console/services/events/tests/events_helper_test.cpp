#include "services/events/events_helper.h"
#include "services/serviceregistryhelper/serviceregistry.h"
#include "services/tests/services_fixture.h"

#include <pyx/exceptions.h>
#include <pyx/refcount.h>
#include <pyx/textconv.h>
#include <testsupport/temp_env.h>
#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>
#include <utils/params_utils.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using services::IEventsHelper;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

std::string Narrow(const std::u16string& text)
{
    std::string out;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    return out;
}

class FakeCatalog final : public vzm::ITextCatalog
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& value) override
    {
        const auto found = texts.find(std::u16string(key.data(), key.size()));
        if (found == texts.end())
            return pyx::eNotFound;
        value = pyx::string16_t(found->second.c_str());
        return pyx::sOK;
    }
    pyx::result_t GetStringWithNamedParams(const pyx::string16_t&, pyx::string16_t&,
                                           const pyx::types::vector_t<pyx::string16_t>&,
                                           const pyx::types::vector_t<pyx::string16_t>&,
                                           vzm::ITextCatalog*) override
    {
        return pyx::eNotImplemented;
    }
    std::map<std::u16string, std::u16string> texts;

private:
    pyx::detail::RefCount m_refs{1};
};

class FakeProvider final : public vzm::ITextCatalogProvider
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        *out = nullptr;
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<vzm::ITextCatalogProvider*>(this);
        AddRef();
        return pyx::sOK;
    }
    pyx::result_t SetDictionariesPath(const pyx::string16_t&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDictionary(const pyx::string16_t&, const pyx::string16_t&,
                                vzm::ITextCatalog**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDictionaryFromFile(const pyx::string16_t&, vzm::ITextCatalog**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDefaultDictionary(const pyx::string16_t& id,
                                       vzm::ITextCatalog** dictionary) override
    {
        asked = std::u16string(id.data(), id.size());
        if (PYX_FAILED(dictionaryResult))
            return dictionaryResult;
        catalog.AddRef();
        *dictionary = &catalog;
        return pyx::sOK;
    }
    FakeCatalog catalog;
    pyx::result_t dictionaryResult = pyx::sOK;
    std::u16string asked;

private:
    pyx::detail::RefCount m_refs{1};
};

// Reading the built trees.
CAutoPtr<Params> Child(Params* params, const char16_t* name)
{
    Value* value = nullptr;
    if (!params || !params->TryGetValue(name, &value))
        return CAutoPtr<Params>();
    CAutoPtr<Value> held(value);
    return value->GetType() == Value::PARAMS_T ? CAutoPtr<Params>(value->GetParams())
                                               : CAutoPtr<Params>();
}

CAutoPtr<Value> Get(Params* params, const char16_t* name)
{
    Value* value = nullptr;
    if (!params || !params->TryGetValue(name, &value))
        return CAutoPtr<Value>();
    return CAutoPtr<Value>(value);
}

CAutoPtr<Params> Severities(Params* section)
{
    return Child(Child(Child(section, u"VDPRSS_Val").get(), u"VDPRSS_EVPNotifications").get(),
                 u"VDPRSS_Val");
}

std::vector<std::u16string> Names(Params* params)
{
    VDSTD::AKWSTRARR names{};
    params->GetNames(&names);
    std::vector<std::u16string> out(names.items, names.items + names.count);
    VDSTD_FreeArrayWSTR(&names);
    return out;
}

// (event id, days to store) of a severity's entries, in order.
std::vector<std::pair<std::u16string, int32_t>> Entries(Params* section, const char16_t* severity)
{
    std::vector<std::pair<std::u16string, int32_t>> out;
    const CAutoPtr<Params> container = Child(Severities(section).get(), severity);
    const CAutoPtr<Value> array = Get(container.get(), u"VDPRSS_Val");
    if (!array)
        return out;
    EXPECT_TRUE(Get(container.get(), u"VDPRSS_Mnd")->GetBool());
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        const CAutoPtr<Value> element(array->GetAt(i));
        const CAutoPtr<Params> wrapper(element->GetParams());
        EXPECT_FALSE(Get(wrapper.get(), u"VDPRSS_Mnd")->GetBool());
        const CAutoPtr<Params> entry = Child(wrapper.get(), u"VDPRSS_Val");
        const CAutoPtr<Params> type = Child(entry.get(), u"VDEVP_ND_EVETN_TYPE");
        const CAutoPtr<Params> days = Child(entry.get(), u"VDEVP_ND_DAYS_TO_STORE_EVENT");
        out.emplace_back(Get(type.get(), u"VDPRSS_Val")->GetString(),
                         Get(days.get(), u"VDPRSS_Val")->GetInt());
    }
    return out;
}

// A stored entry of one event type.
CAutoPtr<Value> StoredElement(const char16_t* id, int32_t days, bool withType = true)
{
    CAutoPtr<Params> daysField(VDPAR_CreateParams());
    daysField->SetValue(u"VDPRSS_Val", CAutoPtr<Value>(VDPAR::CreateValue(days)).get());
    CAutoPtr<Params> typeField(VDPAR_CreateParams());
    typeField->SetValue(u"VDPRSS_Val", CAutoPtr<Value>(VDPAR::CreateValue(id)).get());
    CAutoPtr<Params> entry(VDPAR_CreateParams());
    entry->SetValue(u"VDEVP_ND_DAYS_TO_STORE_EVENT",
                    CAutoPtr<Value>(VDPAR::CreateValue(daysField.get())).get());
    if (withType)
        entry->SetValue(u"VDEVP_ND_EVETN_TYPE",
                        CAutoPtr<Value>(VDPAR::CreateValue(typeField.get())).get());
    CAutoPtr<Params> wrapper(VDPAR_CreateParams());
    wrapper->SetValue(u"VDPRSS_Val", CAutoPtr<Value>(VDPAR::CreateValue(entry.get())).get());
    return CAutoPtr<Value>(VDPAR::CreateValue(wrapper.get()));
}

// A stored section with the given elements under one severity.
CAutoPtr<Params> StoredSection(const char16_t* severity, std::vector<CAutoPtr<Value>> elements)
{
    CAutoPtr<Params> section(VDPAR_CreateParams());
    CAutoPtr<Params> container = utils::GetParamsByPath(
        std::vector<std::u16string>{u"VDPRSS_Val", u"VDPRSS_EVPNotifications", u"VDPRSS_Val",
                                    severity},
        section.get(), utils::LookupPathAction::Create);
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(static_cast<uint32_t>(elements.size())));
    for (uint32_t i = 0; i < elements.size(); ++i)
        array->SetAt(i, elements[i].get());
    container->SetValue(u"VDPRSS_Val", array.get());
    return section;
}

int RaisedCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (VDERR::Error* error) {
        const int code = error ? error->GetCode() : -1;
        if (error)
            error->Release();
        return code;
    }
    return 0;
}

class EventsHelperTest : public ::testing::Test
{
protected:
    EventsHelperTest()
    {
        provider.catalog.texts[u"GNRL_EV_VIRUS_FOUND"] = u"Malicious object detected";
        VDERR::SetFailureSink([](const VDERR::FailureRecord&) {});
        services::InitServiceRegistryHelper(u"/plugin");
    }
    ~EventsHelperTest() override
    {
        services::FreeEventsHelper();
        services::FreeServiceRegistryHelper();
        product_detail::initialization::SetTenantEdition(false);
        VDERR::SetFailureSink(nullptr);
    }
    boost::shared_ptr<IEventsHelper> Create(bool tenant = false)
    {
        product_detail::initialization::SetTenantEdition(tenant);
        if (!registered) {
            services.Register(static_cast<vzm::ITextCatalogProvider*>(&provider),
                              {vzm::ITextCatalogProvider::IID});
            registered = true;
        }
        services::FreeEventsHelper();
        return services::GetEventsHelper();
    }
    CAutoPtr<Params> Build(IEventsHelper& helper, Params* given)
    {
        CAutoPtr<Params> out;
        EXPECT_EQ(pyx::sOK, helper.BuildNotificationParams(given, out));
        return out;
    }

    FakeProvider provider; // outlives its registration
    bool registered = false;
    servicestest::ProductServicesHost services;
};

TEST_F(EventsHelperTest, ConstructionFailuresKeepNoHelper)
{
    const auto failure = [] {
        try {
            services::GetEventsHelper();
        } catch (const pyx::CheckResultFailedException& e) {
            return Narrow(
                std::u16string(e.GetDescriptionText().data(), e.GetDescriptionText().size()));
        }
        return std::string("created");
    };
    EXPECT_NE(std::string::npos, failure().find("EventHelper: failed to get TextCatalog"));
    services.Register(static_cast<vzm::ITextCatalogProvider*>(&provider),
                      {vzm::ITextCatalogProvider::IID});
    registered = true;
    provider.dictionaryResult = pyx::eFileNotFound;
    EXPECT_NE(std::string::npos, failure().find("EventHelper: FAILED to get ITextCatalog for."));
    EXPECT_EQ(u"event_types", provider.asked);
    provider.dictionaryResult = pyx::sOK;
    const auto helper = services::GetEventsHelper();
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper, services::GetEventsHelper());
    EXPECT_FALSE(services.host.Find("EventHelper: Initing provider event list").empty());

    // Without the creator of the product services' start-up there is none.
    services::FreeEventsHelper();
    services::FreeServiceRegistryHelper();
    EXPECT_FALSE(services::GetEventsHelper());
}

TEST_F(EventsHelperTest, EventListsOfBothEditions)
{
    for (bool tenant : {false, true}) {
        SCOPED_TRACE(tenant ? "tenant" : "provider");
        const auto helper = Create(tenant);
        CAutoPtr<Params> console(VDPAR_CreateParams());
        helper->GetEvents(console.get());
        const CAutoPtr<Value> events = Get(console.get(), u"Events");
        ASSERT_TRUE(events);
        ASSERT_EQ(tenant ? 28u : 71u, events->GetSize());

        // Severities ascending; within one, the table's order.
        const std::vector<services::EventTypeRow> rows = services::EventTypes(tenant);
        std::vector<std::u16string> expected;
        for (uint32_t severity = 1; severity <= 4; ++severity)
            for (const auto& row : rows)
                if (row.severity == severity)
                    expected.push_back(row.id);
        int32_t previous = 0;
        for (uint32_t i = 0; i < events->GetSize(); ++i) {
            const CAutoPtr<Value> element(events->GetAt(i));
            const CAutoPtr<Params> event(element->GetParams());
            EXPECT_EQ(expected[i], Get(event.get(), u"EventID")->GetString());
            EXPECT_EQ(u"Connector", std::u16string(Get(event.get(), u"Component")->GetString()));
            const int32_t severity = Get(event.get(), u"Severity")->GetInt();
            EXPECT_LE(previous, severity);
            previous = severity;
            const std::u16string name = Get(event.get(), u"LocalizedEventIDName")->GetString();
            // Only one id has a text in the fake dictionary.
            EXPECT_EQ(expected[i] == u"GNRL_EV_VIRUS_FOUND" ? u"Malicious object detected" : u"",
                      name);
        }
    }
    EXPECT_EQ(u"", services::EventsLogSeverity(0));
    EXPECT_EQ(u"", services::EventsLogSeverity(5));
}

TEST_F(EventsHelperTest, DefaultSectionOfBothEditions)
{
    for (bool tenant : {false, true}) {
        SCOPED_TRACE(tenant ? "tenant" : "provider");
        const auto helper = Create(tenant);
        const CAutoPtr<Params> section = Build(*helper, nullptr);
        EXPECT_FALSE(Get(section.get(), u"VDPRSS_Mnd")->GetBool());
        EXPECT_EQ((std::vector<std::u16string>{u"INF", u"WRN", u"ERR", u"CRT"}),
                  Names(Severities(section.get()).get()));

        std::map<std::u16string, std::pair<uint32_t, int32_t>> table;
        for (const auto& row : services::EventTypes(tenant))
            table[row.id] = {row.severity, row.daysToStore};
        size_t total = 0;
        const char16_t* const names[] = {u"INF", u"WRN", u"ERR", u"CRT"};
        for (uint32_t severity = 1; severity <= 4; ++severity) {
            const auto entries = Entries(section.get(), names[severity - 1]);
            for (size_t i = 0; i < entries.size(); ++i) {
                SCOPED_TRACE(Narrow(entries[i].first));
                if (i) {
                    EXPECT_LT(entries[i - 1].first, entries[i].first); // ids ascending
                }
                ASSERT_TRUE(table.count(entries[i].first));
                EXPECT_EQ(severity, table[entries[i].first].first);
                EXPECT_EQ(table[entries[i].first].second, entries[i].second);
            }
            total += entries.size();
        }
        EXPECT_EQ(tenant ? 28u : 71u, total);
    }
}

TEST_F(EventsHelperTest, StoredEntriesMergeWithTheDefaults)
{
    const auto helper = Create();
    const CAutoPtr<Params> defaults = Build(*helper, nullptr);
    const auto defaultWarnings = Entries(defaults.get(), u"WRN");

    // An empty stored array leaves the defaults.
    CAutoPtr<Params> empty = StoredSection(u"WRN", {});
    EXPECT_EQ(defaultWarnings, Entries(Build(*helper, empty.get()).get(), u"WRN"));

    // A changed days value replaces the default; an id the table lacks stays;
    // a repeated id keeps its first entry.
    std::vector<CAutoPtr<Value>> elements;
    elements.push_back(StoredElement(u"GNRL_EV_OBJECT_CURED", 90));
    elements.push_back(StoredElement(u"ZZ_OLD_EVENT", 5));
    elements.push_back(StoredElement(u"GNRL_EV_OBJECT_CURED", 1));
    CAutoPtr<Params> stored = StoredSection(u"WRN", std::move(elements));
    const auto merged = Entries(Build(*helper, stored.get()).get(), u"WRN");
    ASSERT_EQ(defaultWarnings.size() + 1, merged.size());
    std::map<std::u16string, int32_t> byId(merged.begin(), merged.end());
    EXPECT_EQ(90, byId[u"GNRL_EV_OBJECT_CURED"]);
    EXPECT_EQ(5, byId[u"ZZ_OLD_EVENT"]);
    EXPECT_EQ(u"ZZ_OLD_EVENT", merged.back().first);
    EXPECT_EQ(Entries(defaults.get(), u"CRT"), Entries(Build(*helper, stored.get()).get(), u"CRT"));

    // The same container in and out: the stored settings are read first.
    CAutoPtr<Params> same = stored;
    ASSERT_EQ(pyx::sOK, helper->BuildNotificationParams(same.get(), same));
    EXPECT_EQ(merged, Entries(same.get(), u"WRN"));
}

TEST_F(EventsHelperTest, MalformedStoredSectionLeavesTheOutContainer)
{
    const auto helper = Create();
    std::vector<CAutoPtr<Value>> elements;
    elements.push_back(StoredElement(u"GNRL_EV_OBJECT_CURED", 90));
    elements.push_back(StoredElement(u"GNRL_EV_OBJECT_DELETED", 9, false));
    CAutoPtr<Params> stored = StoredSection(u"WRN", std::move(elements));
    CAutoPtr<Params> out(VDPAR_CreateParams());
    out->SetValue(u"kept", CAutoPtr<Value>(VDPAR::CreateValue(true)).get());
    Params* before = out.get();
    EXPECT_EQ(VDERR::kFailure,
              RaisedCode([&] { helper->BuildNotificationParams(stored.get(), out); }));
    EXPECT_EQ(before, out.get());
    EXPECT_EQ(std::vector<std::u16string>{u"kept"}, Names(out.get()));
    EXPECT_FALSE(
        services.host.Find("EventHelper: EventParamsMapFromEventsSettings failed: ").empty());

    // An element that is no container fails the same way.
    CAutoPtr<Params> notContainer =
        StoredSection(u"INF", {CAutoPtr<Value>(VDPAR::CreateValue(int32_t{1}))});
    EXPECT_EQ(VDERR::kFailure,
              RaisedCode([&] { helper->BuildNotificationParams(notContainer.get(), out); }));
}

// Every event type of both editions has a text in the shipped dictionaries.
TEST(EventTypesDictionary, NamesEveryEventInEnglishAndRussian)
{
    std::set<std::u16string> ids;
    for (bool tenant : {false, true})
        for (const auto& row : services::EventTypes(tenant))
            ids.insert(row.id);
    EXPECT_EQ(74u, ids.size());
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        std::ifstream file(std::string(VZM_EVENT_TYPES_DIR) + "/event_types_" + language + ".conf");
        ASSERT_TRUE(file);
        std::map<std::string, std::string> texts;
        for (std::string line; std::getline(file, line);) {
            const size_t equals = line.find(" = ");
            if (equals != std::string::npos)
                texts[line.substr(0, equals)] = line.substr(equals + 3);
        }
        for (const std::u16string& id : ids) {
            const auto found = texts.find(Narrow(id));
            ASSERT_NE(texts.end(), found) << Narrow(id);
            EXPECT_FALSE(found->second.empty()) << Narrow(id);
        }
        EXPECT_EQ(ids.size(), texts.size());
    }
}

} // namespace
