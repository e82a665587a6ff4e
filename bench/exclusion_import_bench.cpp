// Importing an exclusion file of 10,000 folders and 10,000 masks, half of
// each already listed, into a file exclusions page that holds 10,000 of
// each, adding to the list (the question answered by a stand-in window):
// the file read, the page's sync, the merge and the reload of the list,
// against the page's own load of a profile of the merged size (15,000 of
// each), timed in the same run. The read of the file alone (the XML
// storage's parse) is timed too: counter "read_ratio" is it over the load,
// "ratio_without_read" the rest of the import over the load. The page is not synchronised before
// each import, so the import also stores the page's rows into its profile. Counter "ratio": the
// import over the load, each also as a time ("import_ms", "load_ms").
#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <profile_store_schema/structures.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <services/exportimport/exclusion_list.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/null_view.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>
#include <testsupport/tree_models.h>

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

namespace {

using Settings = vzm::profile_store::FileFilterProfile;
using Clock = std::chrono::steady_clock;

constexpr int kListed = 10000;

void Fail(const char* what)
{
    std::fprintf(stderr, "exclusion_import_bench: %s\n", what);
    std::exit(1);
}

pyx::string16_t Text(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

// Folders "C:\Data\<n>" and masks "*.<n>" for n in [first, last).
Settings Exclusions(int first, int last)
{
    Settings settings;
    for (int n = first; n < last; ++n) {
        vzm::profile_store::FileFilterPath folder;
        folder.isRecursive = true;
        folder.path = Text("C:\\Data\\" + std::to_string(n));
        settings.paths.push_back(folder);
        settings.excludeMasks.push_back(Text("*." + std::to_string(n)));
    }
    return settings;
}

struct Page
{
    explicit Page(const Settings& settings, const boost::shared_ptr<framework::ui::IView>& view)
        : profile(boost::make_shared<framework::CProfile<Settings>>(
              settings, framework::FieldsDescriptionPtr())),
          model(new ui::FileExclusionListViewModel(
              boost::make_shared<framework::ui::CreationParameters>(), profile))
    {
        model->SetDialog(view);
        model->Initialize();
    }
    boost::shared_ptr<framework::CProfile<Settings>> profile;
    std::unique_ptr<ui::FileExclusionListViewModel> model;
};

// Every window is the question, answered "add".
class AddingViewManager : public framework::ui::IViewManager
{
public:
    void AddWindow(const std::string&, const QVariantMap&) override {}
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string&, const boost::shared_ptr<framework::ui::CreationParameters>& p,
           const boost::shared_ptr<framework::ui::IView>&) override
    {
        auto model = boost::make_shared<framework::ui::BaseViewModel>(p);
        model->Initialize();
        model->setProperty("DoAddImport", true);
        // Accepted at once with the view model's properties as they are.
        return boost::make_shared<testsupport::NullView>(model);
    }
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& id,
           const boost::shared_ptr<framework::ui::CreationParameters>& p) override
    {
        return Create(id, p, {});
    }
    void RemoveWindow(const boost::shared_ptr<framework::ui::IView>&) override {}
};

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The rows that the last reloads disposed of.
void DropDisposedRows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ImportIntoListedPage(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "exclusion_import_bench";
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
        ->RegisterService(0x7E59u, &iid, &iid + 1, static_cast<pyx::IMetaInfoProvider*>(&registry));
    {
        framework::services::SetViewManager(boost::make_shared<AddingViewManager>());
        const auto view = boost::make_shared<testsupport::NullView>();

        const Settings listed = Exclusions(0, kListed);
        const Settings file = Exclusions(kListed / 2, kListed + kListed / 2);
        const Settings merged = Exclusions(0, kListed + kListed / 2);
        const std::string path = folder / "exclusions.xml";
        services::export_import::ExclusionList list;
        list.paths = file.paths;
        list.excludeMasks = file.excludeMasks;
        if (services::export_import::SaveExclusionsToXml(
                GetServiceLocator(), framework::utils::QStringToPyxString(path.c_str()), list) != 0)
            Fail("the exclusion file cannot be written");

        Page importing(listed, view);
        Page loading(merged, view);
        const QString filePath = QString::fromStdString(path);
        double importSeconds = 0;
        double loadSeconds = 0;
        double readSeconds = 0;
        for (auto _ : state) {
            Clock::time_point start = Clock::now();
            if (importing.model->ImportExclusionPathsImpl(filePath) != ResultCode::Ok)
                Fail("the import failed");
            importSeconds += Seconds(start);
            if (importing.model->GetExclusionList()->rowCount() != 2 * (kListed + kListed / 2))
                Fail("the import did not merge");

            start = Clock::now();
            loading.model->OnUpdateData();
            loadSeconds += Seconds(start);

            services::export_import::ExclusionList read;
            start = Clock::now();
            if (services::export_import::LoadExclusionsFromXml(
                    GetServiceLocator(), framework::utils::QStringToPyxString(filePath), read) != 0)
                Fail("the file cannot be read");
            readSeconds += Seconds(start);

            // Back to the listed page, untimed; it stays unsynchronised, so
            // that each import stores the page's rows first, as after an edit.
            *importing.profile->Get() = listed;
            importing.model->OnUpdateData();
            DropDisposedRows();
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["import_ms"] = importSeconds / n * 1e3;
        state.counters["load_ms"] = loadSeconds / n * 1e3;
        state.counters["ratio"] = importSeconds / loadSeconds;
        state.counters["read_ratio"] = readSeconds / loadSeconds;
        state.counters["ratio_without_read"] = (importSeconds - readSeconds) / loadSeconds;
    }
    framework::services::FreeViewManager();
    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(0x7E59u);
    framework::services::FreeBaseServices();
}
BENCHMARK(BM_ImportIntoListedPage)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
