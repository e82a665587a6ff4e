// A policy wrapper's ReadProfileFromStorage of a policy of the samples'
// benchmark shape (200 profiles with 10 exclusion paths each, 50
// infrastructures of 1,000 profile assignments) without locked fields,
// against the params converter's PolicyParamsToStructure of the same tree
// alone, timed in the same run. The console's storage holds the three
// sections of a real policy: "VZM_POLICY", and the event-notification list
// and the network lists as the product's helpers build them. The wrapper
// runs over the base services with the plug-in folder's tracing module, the
// real schema modules and stand-ins of the product services that change
// nothing. Counters: "ratio_b2", the read over the conversion, and the
// times of both ("read_ms", "conversion_ms"); argument: the trace level (0,
// and 1000, where the trees are dumped).
#include <testsupport/host_fakes.h>

#include <base_services.h>
#include <od/detail/policy_controller.h>
#include <services/events/events_helper.h>
#include <services/networklist/network_list_helper.h>
#include <settingsaccessor/settings_storage.h>
#include <testsupport/default_settings_stub.h>
#include <testsupport/nmr_info_provider_stub.h>

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>
#include <testsupport/memory_text_catalog.h>
#include <testsupport/meta_info.h>
#include <testsupport/policy_samples.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using VDPAR::Params;
using VDSTD::CAutoPtr;
using vzm::VzmPolicy;

constexpr const char16_t kProduct[] = u"Product";
constexpr const char16_t kVersion[] = u"1.0.0";
const policy_samples::Sizes kSizes{200, 10, 50, 1000};

pyx::string16_t Wide(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

// Product services that leave the policy as it is.
class Unchanging : public settingstest::StubDefaultSettings,
                   public services::IEventsHelper,
                   public services::INetworkListHelper,
                   public settingstest::StubNmrInfoProvider
{
public:
    pyx::result_t GetDefaultPolicy(VzmPolicy&) override { return pyx::sOK; }
    pyx::result_t GetDefaultPolicyWithoutProductInfo(VzmPolicy&) override { return pyx::sOK; }
    pyx::result_t NormalizePolicyOnLoad(VzmPolicy&, services::MessageList*) override
    {
        return pyx::sOK;
    }
    pyx::result_t NormalizePolicyOnSave(VzmPolicy&, services::MessageList*) override
    {
        return pyx::sOK;
    }
    pyx::result_t
    GetDefaultTaskSettings(const pyx::string16_t&,
                           vzm::vm_list_scanner_task::VmListScannerTaskSettings&) override
    {
        return pyx::sOK;
    }
    pyx::result_t NormalizeTaskSettingsOnLoad(vzm::vm_list_scanner_task::VmListScannerTaskSettings&,
                                              services::MessageList*) override
    {
        return pyx::sOK;
    }
    pyx::result_t NormalizeTaskSettingsOnSave(vzm::vm_list_scanner_task::VmListScannerTaskSettings&,
                                              services::MessageList*) override
    {
        return pyx::sOK;
    }
    void GetEvents(Params*) override {}
    std::u16string LocalizeEventName(const std::u16string&) override { return {}; }
    pyx::result_t BuildNotificationParams(Params* given, CAutoPtr<Params>& out) override
    {
        out = CAutoPtr<Params>(given ? given->Clone() : VDPAR_CreateParams());
        return pyx::sOK;
    }
    pyx::result_t BuildNetworkListParams(Params* given, CAutoPtr<Params>& out) override
    {
        return BuildNotificationParams(given, out);
    }
    // The reputation-network operations all fail (the stub's answers): a
    // failed extraction leaves the settings unchanged.
};

void Fail(const char* what)
{
    std::fprintf(stderr, "settings_read_bench: %s\n", what);
    std::exit(1);
}

// Stores the event-notification list and the network lists of a new policy,
// as the product's helpers build them, beside "VZM_POLICY". The events
// helper takes its "event_types" dictionary through the service locator;
// the names it would localize are not asked for here.
void StoreConsoleSections(VDSS::SettingsStorage* storage)
{
    testsupport::MemoryTextCatalog eventTypes;
    testsupport::MemoryTextCatalogProvider catalogs;
    catalogs.dictionaries[u"event_types"] = &eventTypes;
    const pyx::iid_t iid = vzm::ITextCatalogProvider::IID;
    const auto registry = pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
    registry->RegisterService(0x7E58u, &iid, &iid + 1,
                              static_cast<vzm::ITextCatalogProvider*>(&catalogs));
    // The product's network-list helper is made in the process-wide slot,
    // where the bench's stand-in sits during the reads.
    const auto standIn = services::GetNetworkListHelper();
    services::SetNetworkListHelper(nullptr);
    {
        CAutoPtr<Params> events, networks;
        if (services::CreateEventsHelper()->BuildNotificationParams(nullptr, events) != pyx::sOK ||
            services::CreateNetworkListHelper()->BuildNetworkListParams(nullptr, networks) !=
                pyx::sOK ||
            SaveSS(storage, kProduct, kVersion, u"VDEVP_NF_SECTION", events.get()) != pyx::sOK ||
            SaveSS(storage, kProduct, kVersion, u".NETWORKLISTS", networks.get()) != pyx::sOK)
            Fail("the console sections cannot be stored");
    }
    services::FreeNetworkListHelper();
    services::SetNetworkListHelper(standIn);
    registry->UnregisterService(0x7E58u);
}

void BM_ReadProfileFromStorage(benchmark::State& state)
{
    testsupport::TempFolder folder;
    testsupport::MetaInfoRegistry registry;
    const hosttest::ScopedEnvironmentService environment;
    framework::services::BaseServicesSettings settings;
    settings.tracerModulePath = Wide(VZM_PLUGIN_DIR "/probe_services.so");
    settings.serviceManagerModulePath = Wide(VZM_PLUGIN_DIR "/brixel.so");
    settings.keyValueModulePath = Wide("/nonexistent/pair_vault.so");
    settings.traceLevel = static_cast<uint32_t>(state.range(0));
    settings.traceFilePath = Wide(folder.Path() + "/trace.");
    framework::services::InitBaseServices(settings);
    {
        if (!testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry).empty())
            Fail("a schema module cannot be loaded");
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
            ->RegisterService(0x7E57u, &iid, &iid + 1,
                              static_cast<pyx::IMetaInfoProvider*>(&registry));
    }
    const auto product = boost::make_shared<Unchanging>();
    services::SetDefaultSettingsService(product);
    services::SetEventsHelper(product);
    services::SetNetworkListHelper(product);
    services::SetNmrInfoProviderService(product);
    product_detail::initialization::SetProductConfiguration(pyx::string16_t(kProduct),
                                                            pyx::string16_t(kVersion));
    {
        const auto converter = utils::CreateParamsConverter(GetServiceLocator());
        CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(nullptr));
        CAutoPtr<VDPlugin::InterfaceTable> table(VDPlugin_CreateInterfaceTable());
        table->Set(u"POLICY_SETTINGS", storage.get());

        VzmPolicy policy;
        policy_samples::FillPolicy(policy, kSizes);
        const auto holder = framework::detail::MakeDescribedCopy(
            &policy, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
        CAutoPtr<Params> params;
        if (converter->StructureToPolicyParams(holder, framework::FieldPathList(),
                                               framework::FieldPathList(), params) != pyx::sOK ||
            SaveSS(storage.get(), kProduct, kVersion, u"VZM_POLICY", params.get()) != pyx::sOK)
            Fail("the policy cannot be stored");
        StoreConsoleSections(storage.get());

        wd::settings::SettingsWrapperPtr wrapper = wd::settings::CreatePolicySettingsWrapper();
        wrapper->Init(table.get());
        double readSeconds = 0;
        double anchorSeconds = 0;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            if (wrapper->ReadProfileFromStorage() != pyx::sOK)
                Fail("the read failed");
            readSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

            VzmPolicy empty;
            auto target = framework::detail::MakeDescribedCopy(
                &empty, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
            framework::FieldPathList mandatory, locked;
            CAutoPtr<Params> unsupported;
            start = std::chrono::steady_clock::now();
            if (converter->PolicyParamsToStructure(params, 1, target, mandatory, locked,
                                                   unsupported) != pyx::sOK)
                Fail("the conversion failed");
            anchorSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["read_ms"] = readSeconds / n * 1e3;
        state.counters["conversion_ms"] = anchorSeconds / n * 1e3;
        state.counters["ratio_b2"] = readSeconds / anchorSeconds;
        wrapper.reset();
    }
    services::SetDefaultSettingsService(nullptr);
    services::SetEventsHelper(nullptr);
    services::SetNetworkListHelper(nullptr);
    services::SetNmrInfoProviderService(nullptr);
    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(0x7E57u);
    framework::services::FreeBaseServices();
}
BENCHMARK(BM_ReadProfileFromStorage)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
