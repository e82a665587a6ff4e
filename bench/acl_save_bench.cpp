// The SNMP page's validation and save of an access list of 10,000 rows
// (addresses and networks; SNMP and the restriction on, so that every row is
// checked and written) against parsing the same texts with
// ParseNetworkAddressInfo in a plain loop, in the same run:
//   ratio_acl_save  the page's validation and save over the loop;
//   page_ms, anchor_ms per run.
// Target: bench/targets.txt. Each run takes a page just loaded, so that no
// row has been checked before.
#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <od/detail/policy_field_ids.h>
#include <qt/viewmodels/snmp/snmp_view_model.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/null_view.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>
#include <testsupport/tree_models.h>
#include <utils/network_utils/network_address.h>

#include <base_services.h>

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;

void Fail(const char* what)
{
    std::fprintf(stderr, "acl_save_bench: %s\n", what);
    std::exit(1);
}

pyx::string16_t Text(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

double Ms(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Addresses "10.a.b.c", every tenth a network "10.a.b.0/24".
std::vector<pyx::string16_t> Rows()
{
    std::vector<pyx::string16_t> rows;
    for (int n = 0; n < kRows; ++n) {
        const std::string prefix =
            "10." + std::to_string(n / 65536) + "." + std::to_string(n / 256 % 256) + ".";
        rows.push_back(Text(n % 10 == 0 ? prefix + "0/24" : prefix + std::to_string(n % 256)));
    }
    return rows;
}

void BM_AclValidationAndSave(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "acl_save_bench";
    static char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    testsupport::TempFolder folder;
    testsupport::MetaInfoRegistry registry;
    const hosttest::ScopedEnvironmentService environment;
    framework::services::BaseServicesSettings settings;
    settings.tracerModulePath = Text(VZM_PLUGIN_DIR "/probe_services.so");
    settings.serviceManagerModulePath = Text(VZM_PLUGIN_DIR "/brixel.so");
    settings.keyValueModulePath = Text("/nonexistent/pair_vault.so");
    settings.traceLevel = 0;
    settings.traceFilePath = Text(folder.Path() + "/trace.");
    framework::services::InitBaseServices(settings);
    // The page's list is the widgets layer's tree model, as in the console.
    const testsupport::ScopedPageModels pageModels;
    if (!testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, registry).empty())
        Fail("a schema module cannot be loaded");
    const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
        ->RegisterService(0x7E5Au, &iid, &iid + 1, static_cast<pyx::IMetaInfoProvider*>(&registry));
    {
        const std::vector<pyx::string16_t> rows = Rows();
        vzm::VzmPolicy policy;
        policy.snmpSettings.isEnabled = true;
        policy.snmpSettings.accessControlListSettings.isEnabled = true;
        for (const pyx::string16_t& row : rows) {
            vzm::snmp::AccessControlListItem item;
            item.address = row;
            policy.snmpSettings.accessControlListSettings.accessControlList.push_back(item);
        }
        const auto fields =
            boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount);

        double pageMs = 0;
        double anchorMs = 0;
        for (auto _ : state) {
            // A page just loaded, then unsynchronised as after an edit, so
            // that every row is checked and the save writes.
            state.PauseTiming();
            auto profile = boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(policy, fields);
            auto parameters = boost::make_shared<framework::ui::CreationParameters>(
                boost::shared_ptr<framework::Profile>(profile));
            auto page = std::make_unique<ui::SnmpViewModel>(parameters, profile, nullptr);
            page->SetDialog(boost::make_shared<testsupport::NullView>());
            page->Initialize();
            emit page->DataIsChanged();
            state.ResumeTiming();

            Clock::time_point start = Clock::now();
            emit page->ValidateInputData();
            page->OnSyncData();
            pageMs += Ms(start);
            if (!page->GetIsDataValid() ||
                profile->Get()->snmpSettings.accessControlListSettings.accessControlList.size() !=
                    static_cast<uint32_t>(kRows))
                Fail("the page did not take the list");

            int parsed = 0;
            start = Clock::now();
            for (const pyx::string16_t& row : rows) {
                vzm::snmp::AccessControlListItem item;
                parsed += services::ParseNetworkAddressInfo(row, item) == 0 ? 1 : 0;
            }
            anchorMs += Ms(start);
            benchmark::DoNotOptimize(parsed);
            if (parsed != kRows)
                Fail("the loop did not parse every row");

            state.PauseTiming();
            page.reset();
            // The events the list model posted to its rows, as the console's
            // event loop would deliver them.
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        const double n = double(state.iterations());
        state.counters["page_ms"] = pageMs / n;
        state.counters["anchor_ms"] = anchorMs / n;
        state.counters["ratio_acl_save"] = pageMs / anchorMs;
    }
    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(0x7E5Au);
    framework::services::FreeBaseServices();
}
BENCHMARK(BM_AclValidationAndSave)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
