// The network protection pages, each against a baseline timed in the same
// run:
//   ratio_exclusions_save  the validation and the write back of 10,000
//                          exclusion rows of the page, over parsing the
//                          same texts with StrToNetworkAddressInfo in a
//                          plain loop;
//   ratio_rules_save       the same for 10,000 excluded rules and
//                          ParseSuricataRuleId;
//   ratio_network_page     creating the window "NetworkIpsIdsGeneralSettings"
//                          through the view manager (its form through the
//                          form host, the view model with its four children,
//                          the page scripts), over loading the same form
//                          with a bare, reused QUiLoader; page_ms is one
//                          page.
// Targets: bench/targets.txt.
// The list benchmarks change a row's data before each round, so that the
// page writes back as after an edit, with the rows that the page's loads
// replaced gone, as the event loop lets them go.
#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/qt_ui_loader.h>
#include <framework/ui/view_creation.h>
#include <framework/ui/view_manager.h>
#include <framework/ui/views/form_view_creation.h>
#include <qt/scriptableenums/register_scriptable_enums.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/networkprotectionsettings/network_protection_settings_view_model.h>
#include <scriptengineservice/script_engine_service.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/null_view.h>
#include <testsupport/schema_module.h>
#include <testsupport/tree_models.h>
#include <utils/network_utils/network_address.h>
#include <utils/network_utils/suricata_rule_id.h>

#include "support/one_page_views.h"

#include <base_services.h>

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QUiLoader>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;
namespace fs = framework::services;

// Number of list entries built, rows expected in the page and texts that must parse; the three
// checks rely on it being one value.
constexpr int kRows = 10000;

// Ends the whole process with an error code, so a broken set-up gives no figures at all. std::exit
// does not run the destructors of local objects, so the window stack or a page on the stack is not
// torn down.
void Fail(const char* what)
{
    std::fprintf(stderr, "network_pages_bench: %s\n", what);
    std::exit(1);
}

// For ASCII only: each byte becomes one UTF-16 unit, so a character of several UTF-8 bytes would
// turn into several wrong ones. The text also ends at the first null character, because it is
// passed on as a C string.
pyx::string16_t Text(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's base services over the host's fake tracing and service
// manager modules, the policy's descriptors, and the widgets layer's list
// models.
class Services
{
public:
    // The members are built before this body runs, so the registry, the environment and the page
    // models are in place when the base services start.
    Services()
    {
        // The fake service manager serves no descriptors of its own: the
        // root locator answers with the registry below.
        fs::BaseServicesSettings settings;
        settings.tracerModulePath = Text(VZM_FAKE_PROBE_MODULE);
        settings.serviceManagerModulePath = Text(VZM_FAKE_SERVICE_MANAGER_MODULE);
        settings.keyValueModulePath = Text("/nonexistent/pair_vault.so");
        fs::InitBaseServices(settings);
        // The result lists what went wrong, so anything but an empty one is a failure.
        if (!testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, m_registry).empty())
            Fail("a schema module cannot be loaded");
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        // The ids are passed as a begin and end pointer, here a range of one. The cast selects the
        // provider interface within the registry object, whose address need not be that of the
        // object itself. Zero means success.
        if (pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
                ->RegisterService(kKey, &iid, &iid + 1,
                                  static_cast<pyx::IMetaInfoProvider*>(&m_registry)) != 0)
            Fail("the descriptors cannot be served");
    }
    ~Services()
    {
        // Has to come first: the service registry is reached through the locator of the base
        // services that the next line frees.
        pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(kKey);
        fs::FreeBaseServices();
    }

private:
    // The registration and its removal must use the same key.
    static constexpr uint32_t kKey = 0x7E590201u;
    testsupport::MetaInfoRegistry m_registry; // outlives the base services
    const hosttest::ScopedEnvironmentService m_environment;
    const testsupport::ScopedPageModels m_pageModels;
};

// Brings up the application and the services on the first call and returns the same ones later, so
// the benchmarks can run in any order or singly. Each of them calls it before anything else.
Services& TheServices()
{
    static int argc = 1;
    static char name[] = "network_pages_bench";
    static char* argv[] = {name, nullptr};
    // Only a default, so a platform chosen by the caller is kept. It must be set before the
    // QApplication is made, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    // Messages above debug level still go to stderr; dropping the rest keeps console output from
    // being timed with the page.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg) // the processing writes each script at debug level
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    static Services* services = new Services;
    return *services;
}

// Lets the caller fill a default policy and then wraps it in a profile. The filling comes first
// because the profile is constructed from the finished policy. The description pointer handed over
// is null.
boost::shared_ptr<PolicyProfile> Policy(const std::function<void(vzm::VzmPolicy&)>& fill)
{
    vzm::VzmPolicy policy;
    fill(policy);
    return boost::make_shared<PolicyProfile>(policy, framework::FieldsDescriptionPtr());
}

// The page over `profile`, with a view of its own for its dialogs.
struct Page
{
    // The order matters: the factory creates the model over the profile, the view is made for that
    // model, and the view is set as its dialog before Initialize runs.
    explicit Page(const boost::shared_ptr<PolicyProfile>& policy) : profile(policy)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(
            boost::shared_ptr<framework::Profile>(profile));
        ui::NetworkProtectionSettingsViewModelFactory::Make()->Create(model, parameters);
        view = boost::make_shared<testsupport::NullView>(model);
        Root().SetDialog(view);
        Root().Initialize();
    }
    framework::ui::BaseViewModel& Root()
    {
        // An unchecked cast, valid only as long as the factory makes a class derived from
        // BaseViewModel.
        return *static_cast<framework::ui::BaseViewModel*>(model.get());
    }
    QObject* Child(QObject* parent, const char* name)
    {
        // Gives null when the property is missing or holds no object, so a misspelt name surfaces
        // only where the result is used.
        return parent->property(name).value<QObject*>();
    }

    // Destruction runs from the last member back: the view, then the model, then this hold on the
    // profile.
    boost::shared_ptr<PolicyProfile> profile;
    boost::shared_ptr<QObject> model;
    boost::shared_ptr<framework::ui::IView> view;
};

// The list's validation and write back after an edit of its first row,
// against the parser over the rows' texts.
template <class Parse>
void MeasureList(benchmark::State& state, QObject* list, const char* listProperty,
                 const char* textProperty, Parse parse, const char* counter)
{
    // The property holds a plain QObject pointer; the cast finds the tree interface beside it and
    // gives null if there is none.
    auto* tree =
        dynamic_cast<framework::ui::ITreeModel*>(list->property(listProperty).value<QObject*>());
    if (tree == nullptr || tree->GetItemModel()->rowCount() != kRows)
        Fail("the list is not loaded");
    // Collected before the timing, so the baseline covers parsing alone and not reading properties
    // or converting strings.
    std::vector<pyx::string16_t> texts;
    for (int row = 0; row < kRows; ++row)
        texts.push_back(framework::utils::QStringToPyxString(
            tree->GetData(tree->GetItemModel()->index(row, 0))->property(textProperty).toString()));
    // Taken once and used in each round, so the model must keep its first row in place through the
    // edits and the write back.
    const QModelIndex first = tree->GetItemModel()->index(0, 0);
    // Deferred deletions are delivered by hand because no event loop runs here; otherwise the rows
    // replaced during loading would still exist while the page is timed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    double pageSeconds = 0;
    double parseSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        // An edit of the first row's comment or description, untimed.
        QObject* data = tree->GetData(first);
        // Edits a field that is not the parsed one: "comment" when the text is "address", else
        // "description". The rising round number makes the value differ each time, so there is a
        // real change to write.
        data->setProperty(std::string(textProperty) == "address" ? "comment" : "description",
                          QString::number(++round));
        // Hands the changed object back through the model, so that the edit goes through the list
        // and not only into the row's data.
        tree->ReplaceData(first, data);

        Clock::time_point start = Clock::now();
        // Called by name, so the list's class need not be known here. The list lives on this
        // thread, so the call completes before the write back starts.
        QMetaObject::invokeMethod(list, "UpdateDataValidity");
        static_cast<framework::ui::BaseViewModel*>(list)->OnSyncData();
        pageSeconds += Seconds(start);
        // Both flags are needed: a list judged invalid or left out of step with the profile would
        // give a short time for work not done.
        if (!list->property("IsDataValid").toBool() ||
            !list->property("DataIsSynchronised").toBool())
            Fail("the list was not written");

        start = Clock::now();
        int parsed = 0;
        // The parser returns 0 for success, so each comparison adds one for a text that parsed.
        for (const pyx::string16_t& text : texts)
            parsed += parse(text) == 0;
        parseSeconds += Seconds(start);
        // Needs all 10,000 to succeed, since a text rejected early would make the baseline too
        // cheap. Using the count also keeps the loop from being optimized away.
        if (parsed != kRows)
            Fail("a text does not parse");
    }
    state.counters[counter] = pageSeconds / parseSeconds;
    // Milliseconds per round: 0.5 s over 10 rounds gives 50.
    state.counters["page_ms"] = 1000 * pageSeconds / state.iterations();
    state.counters["parse_ms"] = 1000 * parseSeconds / state.iterations();
}

void BM_ExclusionsSave(benchmark::State& state)
{
    TheServices();
    Page page(Policy([](vzm::VzmPolicy& policy) {
        auto& list = policy.netFilterSettings.excludeSettings.excludesList;
        for (int n = 0; n < kRows; ++n) {
            vzm::network_protection::NetworkFilterExcludeItem item;
            // Two IPv4 rows, then one IPv6 row: n = 0 and 1 are IPv4, n = 2 is IPv6, which makes
            // 3333 IPv6 rows of the 10,000. The byte count must fit the type, 4 or 16, as the
            // branches below see to.
            const bool v6 = n % 3 == 2;
            item.addressMask.type = v6 ? 1 : 0;
            if (v6)
                for (int b = 0; b < 16; ++b)
                    item.addressMask.bytes.push_back(b == 0   ? 0xfe
                                                     : b == 1 ? 0x80
                                                              : uint8_t(n + b));
            else
                for (int b : {10, n / 65536, (n / 256) % 256, n % 256})
                    item.addressMask.bytes.push_back(uint8_t(b));
            // By n % 3 the value is 255, 24 or 64, so 255 occurs in IPv4 rows only, and the
            // remaining IPv4 rows have 24.
            item.addressMask.subnetBitsAmount = n % 3 == 0 ? 255 : (v6 ? 64 : 24);
            // Cycles through 0 to 3, and the tag follows it: 4095 for 1, 7 for 2, else 0. Together
            // with n % 3 the combinations repeat after 12 rows.
            item.addressMask.vlanMatch = uint8_t(n % 4);
            item.addressMask.vlanTag = item.addressMask.vlanMatch == 1   ? 4095
                                       : item.addressMask.vlanMatch == 2 ? 7
                                                                         : 0;
            item.action = uint32_t(n % 4);
            item.comment = Text("host " + std::to_string(n));
            list.push_back(item);
        }
    }));
    // The list sits two levels down, so the filter settings child must exist before its own child
    // can be asked for.
    QObject* list =
        page.Child(page.Child(page.model.get(), "NetworkFilterSettings"), "ExcludeSettingsList");
    // "address" is the column whose texts are parsed, and it also makes the round's edit go to
    // "comment".
    MeasureList(
        state, list, "AddressList", "address",
        [](const pyx::string16_t& text) {
            vzm::network_protection::NetworkAddressInfo info;
            return services::StrToNetworkAddressInfo(text, info);
        },
        "ratio_exclusions_save");
}
// A fixed number of rounds, so the library does not repeat the costly page set-up to find one.
BENCHMARK(BM_ExclusionsSave)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RulesSave(benchmark::State& state)
{
    TheServices();
    Page page(Policy([](vzm::VzmPolicy& policy) {
        // The second number is unique to each row, while the first and third repeat in cycles of 3
        // and 9: n = 5 gives 3, 2000005, 6 and "rule 5".
        for (int n = 0; n < kRows; ++n)
            policy.netActivityScannerSettings.rulesToExclude.push_back(
                {uint32_t(1 + n % 3), uint32_t(2000000 + n), uint32_t(1 + n % 9),
                 Text("rule " + std::to_string(n))});
    }));
    QObject* list =
        page.Child(page.Child(page.model.get(), "ActivityScannerSettings"), "ExcludeRulesList");
    // With "ruleId" as the text, the edit in each round goes to "description".
    MeasureList(
        state, list, "NetworkScanRulesList", "ruleId",
        [](const pyx::string16_t& text) {
            vzm::network_protection::activity_scanner::RuleExcludeItem rule;
            return services::ParseSuricataRuleId(text, rule);
        },
        "ratio_rules_save");
}
BENCHMARK(BM_RulesSave)->Unit(benchmark::kMillisecond)->Iterations(10);

// The window stack of the GUI start over the plug-in folder's skin.
class Windows
{
public:
    // Needs the base services running, since the localization is started with their locator. Each
    // step builds on those before it: the wrapper takes the factory of the started localization,
    // and the views come last.
    Windows()
    {
        const std::string skin = VZM_PLUGIN_DIR "/skin";
        if (!fs::InitLocalization(GetServiceLocator(), Wide(VZM_PLUGIN_DIR), Wide(skin), "en"))
            Fail("the localization does not start");
        fs::InitQtLocaliserWrapper(fs::GetLocalizerFactory(), Wide(skin));
        framework::InitQtUiLoader(Wide(VZM_PLUGIN_DIR));
        m_views = std::make_unique<benchsupport::OnePageViews>(
            "NetworkProtectionSettings", ui::NetworkProtectionSettingsViewModelFactory::Make(),
            Wide(skin + "/resources/neutral/decl/main.ini"));
    }
    ~Windows()
    {
        // The views are released first by hand, because as a member they would otherwise outlive
        // the loader and localization freed below. The rest follows in the reverse order of the
        // constructor.
        m_views.reset();
        framework::FreeQtUiLoader();
        fs::FreeQtLocaliserWrapper();
        fs::FreeLocalization();
    }

private:
    std::unique_ptr<benchsupport::OnePageViews> m_views;
};

void BM_NetworkPage(benchmark::State& state)
{
    TheServices();
    // The Designer widgets, for the bare loader too.
    QCoreApplication::addLibraryPath(QStringLiteral(VZM_PLUGIN_DIR "/plugins"));
    QFile file(QStringLiteral(
        VZM_PLUGIN_DIR "/skin/resources/neutral/decl/forms/network_ips_ids_general_settings.ui"));
    if (!file.open(QIODevice::ReadOnly))
        Fail("the form cannot be read");
    const QByteArray form = file.readAll();
    // Made after the library path is added, because QUiLoader collects its plug-in folders when it
    // is constructed. One loader serves all rounds, so its construction is not in the baseline.
    QUiLoader loader;
    {
        // Declared before the profile in an inner block, so the window stack outlasts the windows
        // made in the loop and is taken down before the loader.
        const Windows windows;
        const auto profile = Policy([](vzm::VzmPolicy& policy) {
            policy.netActivityScannerSettings.categories = 4;
            policy.netFilterSettings.blockerSettings.blockTimeoutSeconds = 3600;
        });
        double pageSeconds = 0;
        double loadSeconds = 0;
        for (auto _ : state) {
            // New parameters for each window, made before the clock starts, while the profile
            // behind them is shared by all rounds.
            auto parameters = boost::make_shared<framework::ui::CreationParameters>(
                boost::shared_ptr<framework::Profile>(profile));
            Clock::time_point start = Clock::now();
            boost::shared_ptr<framework::ui::IView> window =
                fs::GetViewManager()->Create("NetworkIpsIdsGeneralSettings", parameters);
            pageSeconds += Seconds(start);
            auto* widget = dynamic_cast<QWidget*>(window.get());
            // Finding a button of the form shows that the form was really built; a null window
            // fails here too, as the cast then gives null.
            if (widget == nullptr || widget->findChild<QWidget*>(QStringLiteral(
                                         "activityScannerSettingsButton")) == nullptr)
                Fail("the window was not made");
            // The window and its deferred deletions are dealt with before the bare load starts, so
            // neither timing includes the teardown.
            window.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            // A new buffer in each round, because loading reads it to the end and a second load
            // would find nothing left.
            QBuffer buffer;
            buffer.setData(form);
            buffer.open(QIODevice::ReadOnly);
            start = Clock::now();
            // Owned here and destroyed at the end of the round, after the clock has been read.
            std::unique_ptr<QWidget> loaded(loader.load(&buffer));
            loadSeconds += Seconds(start);
            if (!loaded)
                Fail("the bare loader refused the form");
        }
        state.counters["ratio_network_page"] = pageSeconds / loadSeconds;
        state.counters["page_ms"] = 1000 * pageSeconds / state.iterations();
        state.counters["anchor_ms"] = 1000 * loadSeconds / state.iterations();
    }
}
BENCHMARK(BM_NetworkPage)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
