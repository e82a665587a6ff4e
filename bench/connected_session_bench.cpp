// The connected road in the console host as the administrator waits for it:
// the real plug-in over a copy of the plug-in folder, offscreen, against the
// integration server's stand-in serving the generator's vCenter (45,000 VMs,
// VZM_BENCH_VMS to change), at the trace level an administrator leaves on
// (500). Each step is timed from the administrator's action to what the
// page shows; the connection's windows are answered as soon as they show:
//   login_list_s        the certificate warning answered → the list of
//                       infrastructures shown (the login before it);
//   choose_connected_s  the infrastructure chosen (OK) → the page connected;
//   next_s              the wizard's Next → its next page;
//   nodes_refresh_s     the protected-nodes page's Refresh → its tree;
//   scope_connect_s     the scan task's scope page: Connect → its tree;
//   delta_saved_s       a delta of 1% of the VMs on the server, Connect on
//                       the scope page → the tree connected again, the
//                       host stopped (which stores what is not stored yet).
// The floor, measured in the same run before the host starts: the road alone
// (road_s, the client's poll of the first batch up to the committed
// inventory, as inventory_build_bench's whole road), and the same delta
// polled and committed plus the inventory's save over the stored one into a
// pair_vault file (save_floor_s). ratio_<step> is the step against the
// road; ratio_delta_saved is the last step against the road plus the save,
// since each inventory request of the console polls a new synchronizer
// from an empty version, so that the delta reaches the page as a whole
// reload before it is saved. nodes_peak_ratio: the growth of the process's
// resident size while the protected-nodes tree loads, against the decoded
// answer. The wizard, the protected-nodes page and the scope page each run
// in a host of their own over one host folder, as an administrator opens
// them one after the other. VZM_BENCH_TRACE_LEVEL sets another trace level
// for a look at what the plug-in does.
#include "support/inventory_road.h"
#include "vzm_server_handler.h"

#include <console/params_file.h>
#include <console_host/host.h>
#include <console_host/sheet.h>
#include <intaro_server/intaro_server.h>
#include <inventory/iinventory_loader.h>
#include <testsupport/params_tree.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>
#include <testsupport/vault_storage.h>
#include <win32/module.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using bench::Clock;
using bench::Seconds;
using console_host::Host;
using console_host::Sheet;
using testsupport::Enter;
using testsupport::Member;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

constexpr const char* kTaskType = "VmListScannerTaskType";
constexpr const char* kInfrastructureId = "vc-1";
// The longest wait for one step.
constexpr int kStepWaitMs = 600000;

constexpr const char* kUser = "administrator";
constexpr const char* kPassword = "Pa55 word";

// The one application of the process, made on first use: the GUI thread.
void App()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "connected_session_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

// Runs the event loop once, then until `done` holds; whether it did.
template <class Done> bool Wait(Done done)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::qWaitFor(done, kStepWaitMs);
}

// Selects the page of `windowId`; whether there is one. A page's window id
// is known once it is created, on its first selection.
bool SelectPage(Sheet& sheet, const std::string& windowId)
{
    for (long i = 0; i < sheet.PageCount(); ++i)
        if (sheet.IsCreated(i) && sheet.WindowId(i) == windowId)
            return sheet.Select(i);
    for (long i = 0; i < sheet.PageCount(); ++i)
        if (!sheet.IsCreated(i) && sheet.Select(i) && sheet.WindowId(i) == windowId)
            return true;
    return false;
}

// The stand-in's TLS: the self-signed certificate of the test set, which
// the administrator is asked about.
intaro_server::ServerOptions SelfSignedTls()
{
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    intaro_server::ServerOptions tls;
    tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kSelfSigned);
    tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kSelfSigned);
    return tls;
}

void TypeInto(QWidget* dialog, const char* name, const std::string& text)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name))) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
}

intaro_server::InventoryShape Shape()
{
    intaro_server::InventoryShape shape;
    if (const char* vms = std::getenv("VZM_BENCH_VMS"))
        shape.vms = static_cast<uint32_t>(std::strtoul(vms, nullptr, 10));
    return shape;
}

struct Batches
{
    const intaro_server::InventoryShape shape = Shape();
    const std::string xml = intaro_server::GenerateFirstBatch(shape, "1", false);
    std::string delta; // made on the floor's committed inventory
};

struct Floor
{
    double road = 0;      // poll of the first batch → committed inventory
    double saveDelta = 0; // the delta polled and committed, then saved over the stored one
    std::string error;
};

// The road alone, in the bench's own store; also makes the delta.
Floor MeasureFloor(Batches& batches, const std::string& folder)
{
    Floor floor;
    bench::InventoryRoad road({batches.xml}, {"1"});
    road.store.tracer.SetMaxLevel(300);
    using Handler = pyx::Object<vzm::VzmServerHandler, pyx::LocatorObjectFactory>;
    Handler* handler = nullptr;
    Handler::CreateObject(&road.store.locator, &handler);
    {
        bench::InventoryRoad::Synchronizer sync = road.OpenSynchronizer();
        pyx::objptr_t<vzm::inventory::IInventory> inventory;
        {
            vzm::ObjectUpdates batch;
            const auto start = Clock::now();
            sync.client->PollInventorySync(sync.id, pyx::types::string8_t(), batch);
            handler->ProcessUpdates(std::move(batch), sync.info, true, inventory.Ref());
            floor.road = Seconds(start);
        }
        if (!inventory) {
            floor.error = "the floor's first batch built nothing";
        } else {
            batches.delta = bench::OnePercentDelta(inventory.get(), batches.shape.vms);
            inventory_test::VaultStorage vault(road.store, folder + "/floor.kvdb");
            pyx::objptr_t<vzm::inventory::IInventoryLoader> loader;
            pyx::QueryInterface(inventory, loader.Ref());
            vault.UseVault();
            if (batches.delta.empty() || PYX_FAILED(vault.opened()) || !loader ||
                PYX_FAILED(loader->SaveToFile(pyx::string16_t()))) {
                floor.error = "the floor's first save failed";
            } else {
                road.intaro->SetInventoryBatches("vc-1", {batches.xml, batches.delta}, {"1", "2"});
                vzm::ObjectUpdates batch;
                const auto start = Clock::now();
                sync.client->PollInventorySync(sync.id, pyx::types::string8_t("1"), batch);
                pyx::objptr_t<vzm::inventory::IInventory> updated;
                handler->ProcessUpdates(std::move(batch), sync.info, false, updated.Ref());
                pyx::objptr_t<vzm::inventory::IInventoryLoader> saver;
                if (updated)
                    pyx::QueryInterface(updated, saver.Ref());
                if (!saver || PYX_FAILED(saver->SaveToFile(pyx::string16_t())))
                    floor.error = "the floor's delta was not saved";
                floor.saveDelta = Seconds(start);
            }
            vault.UseMemory();
        }
    }
    handler->Release();
    return floor;
}

// Answers the connection's windows as soon as they show, noting when.
class Windows : public QObject
{
public:
    explicit Windows(std::string address) : m_address(std::move(address))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    Clock::time_point certificateAnswered, listShown, listAccepted;
    int lists = 0;
    std::vector<std::string> unexpected;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_last || !modal->isVisible())
            return;
        m_last = modal;
        const std::string id = modal->objectName().toStdString();
        if (id == "vCenterLoginDlg") {
            TypeInto(modal, "addressEdit", m_address);
            TypeInto(modal, "userEdit", kUser);
            TypeInto(modal, "passwordEdit", kPassword);
            Click(modal, "okButton");
        } else if (id == "SSLCertificateWarning") {
            certificateAnswered = Clock::now();
            Click(modal, "onceButton");
        } else if (id == "IntaroModeSupportedInfrastructureList" ||
                   id == "IntaroInfrastructureList") {
            listShown = Clock::now();
            ++lists;
            auto* tree = modal->findChild<QTreeView*>("infrastructureList");
            if (tree && tree->model() && tree->model()->rowCount() > 0)
                tree->selectionModel()->setCurrentIndex(tree->model()->index(0, 0),
                                                        QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
            listAccepted = Clock::now();
            Click(modal, "okButton");
        } else if (id == "NMRRejectWarningMessage" || id == "MessageBox") {
            Click(modal, "okButton");
        } else {
            unexpected.push_back(id);
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    }
    static void Click(QWidget* parent, const char* name)
    {
        if (auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(name)))
            QTest::mouseClick(button, Qt::LeftButton);
    }

    const std::string m_address;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

QString LabelText(QWidget* page, const char* name)
{
    auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

int Rows(QWidget* page, const char* tree)
{
    auto* view = page->findChild<QTreeView*>(QString::fromLatin1(tree));
    return view && view->model() ? view->model()->rowCount() : 0;
}

void ClickButton(QWidget* page, const char* name)
{
    if (auto* button = page->findChild<QPushButton*>(QString::fromLatin1(name)))
        QTest::mouseClick(button, Qt::LeftButton);
}

// The scan task attached to the vCenter with nothing picked yet, as its
// scope page saves it.
void AttachTask(const std::string& file)
{
    CAutoPtr<VDPAR::Params> root(VDPAR::ReadParamsFile(file));
    CAutoPtr<VDPAR::Params> settings = Enter(root.get(), {u"TASK_SETTINGS_BASE", u"settings"});
    Member(settings.get(), u"infrastructureId")->SetString(u"vc-1");
    Member(settings.get(), u"infrastructureName")->SetString(u"vCenter Moscow");
    Member(settings.get(), u"scanScopeType")->SetInt(1);
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    const struct
    {
        const char16_t* list;
        const char16_t* ids;
    } lists[] = {{u"infraObjectsToScan", u"mobIds"},
                 {u"infraObjectsToExclude", u"mobIds"},
                 {u"infraNsxGroupsToScan", u"nsxGroups"}};
    for (const auto& list : lists) {
        CAutoPtr<VDPAR::Params> element(VDPAR_CreateParams());
        CAutoPtr<VDPAR::Value> id(VDPAR::CreateValue(u"vc-1"));
        element->SetValue(u"infrastructureId", id.get());
        CAutoPtr<VDPAR::Value> none(factory->CreateArray(0));
        element->SetValue(list.ids, none.get());
        CAutoPtr<VDPAR::Value> elements(factory->CreateArray(1));
        CAutoPtr<VDPAR::Value> item(VDPAR::CreateValue(element.get()));
        elements->SetAt(0, item.get());
        settings->SetValue(list.list, elements.get());
    }
    VDPAR::WriteParamsFile(file, root.get());
}

// The peak of the process's resident size above its size at construction,
// sampled every 5 ms on a thread of its own.
class ResidentPeak
{
public:
    ResidentPeak() : m_base(Now()), m_peak(m_base), m_thread([this] { Sample(); }) {}
    ~ResidentPeak() { Stop(); }
    double Stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return m_peak > m_base ? static_cast<double>(m_peak - m_base) : 0;
    }

private:
    static int64_t Now()
    {
        long pages = 0, resident = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;
            std::fclose(statm);
        }
        return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
    }
    void Sample()
    {
        while (!m_stop) {
            const int64_t now = Now();
            if (now > m_peak)
                m_peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const int64_t m_base;
    std::atomic<int64_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_ConnectedSession(benchmark::State& state)
{
    App();
    testsupport::TempFolder temp;
    Batches batches;
    const Floor floor = MeasureFloor(batches, temp.Path());
    if (!floor.error.empty()) {
        state.SkipWithError(floor.error.c_str());
        return;
    }

    // The console's own copy of the plug-in folder, its host folder, the
    // server with the administrator's account and a self-signed certificate
    // that the administrator is asked about.
    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    testsupport::ScopedEnv trust("VZM_NETWORK_SERVICES_CA_FILE", certificates.CaFile());
    const std::string plugin = temp / "plugin";
    std::filesystem::copy(VZM_PLUGIN_DIR, plugin, std::filesystem::copy_options::recursive);
    // The plug-in stays loaded between the runs, as in the console: Qt
    // keeps what it loaded from the folder (the form host, the Designer
    // widgets) to the end of the process.
    win32::LoadModule((plugin + "/vzm_console.so").c_str());
    intaro_server::IntaroOptions account;
    account.user = kUser;
    account.password = kPassword;
    intaro_server::IntaroServer server(SelfSignedTls(), account);
    intaro_server::InfrastructureEntry entry;
    entry.id = kInfrastructureId;
    entry.name = "vCenter Moscow";
    entry.serverId = "server-vc-1";
    server.AddInfrastructure(entry);
    server.SetInventoryBatches(kInfrastructureId, {batches.xml}, {"1"});

    double loginList = 0, chooseConnected = 0, next = 0, nodesRefresh = 0, scopeConnect = 0,
           deltaSaved = 0, nodesPeak = 0;
    std::string failure;
    console_host::ObjectFiles files;
    files.policy = temp / "policy.params";
    files.task = temp / "task.params";
    console_host::HostOptions options;
    options.pluginFolder = plugin;
    options.hostFolder = temp / "host";
    std::filesystem::create_directories(options.hostFolder);
    options.language = "en";
    options.traceLevel = 500;
    if (const char* level = std::getenv("VZM_BENCH_TRACE_LEVEL"))
        options.traceLevel = static_cast<uint32_t>(std::strtoul(level, nullptr, 10));
    // Each page in a run of the host of its own over the same host folder,
    // as the administrator opens them: a run's first commit finds the
    // inventory the run before stored.
    auto run = [&](const std::function<void(Host&, Windows&)>& steps) {
        Host host(options);
        if (host.Start() != console_host::kExitOk ||
            host.LoadObjects(files) != console_host::kExitOk) {
            failure = "the host did not start: " + host.GetReport().Text();
            return;
        }
        Windows windows(server.Address());
        steps(host, windows);
        for (const std::string& id : windows.unexpected)
            failure += "unexpected window " + id + "\n";
        if (!failure.empty())
            failure += "\n" + host.GetReport().Text();
    };
    for (auto _ : state) {
        // The policy wizard's connection page: login, certificate, list,
        // choice; then Next, and Finish, which attaches the policy.
        run([&](Host& host, Windows& windows) {
            if (host.ApplyDefaults(0, "") != console_host::kExitOk ||
                host.ApplyDefaults(0, kTaskType) != console_host::kExitOk ||
                host.LoadObjects(files) != console_host::kExitOk) {
                failure = "the defaults were not made";
                return;
            }
            if (host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                               IVDConfigurator::WIZARD_PAGES, "") != console_host::kExitOk) {
                failure = "no policy wizard";
                return;
            }
            Sheet& sheet = *host.CurrentSheet();
            sheet.WaitIdle(kStepWaitMs);
            ClickButton(&sheet, "connectButton");
            if (!Wait([&] { return windows.lists == 1; })) {
                failure = "no list of infrastructures";
                return;
            }
            loginList =
                std::chrono::duration<double>(windows.listShown - windows.certificateAnswered)
                    .count();
            if (!Wait([&] { return LabelText(&sheet, "stateText") == "Connected"; })) {
                failure = "the wizard's page did not connect: " +
                          LabelText(&sheet, "errorText").toStdString();
                return;
            }
            chooseConnected = Seconds(windows.listAccepted);
            if (!Wait([&] { return sheet.NextEnabled(); })) {
                failure = "Next stays off";
                return;
            }
            const auto pressed = Clock::now();
            sheet.Next();
            if (!Wait([&] { return sheet.Current() == 1; })) {
                failure = "Next did not go on";
                return;
            }
            next = Seconds(pressed);
            while (sheet.Current() + 1 < sheet.PageCount())
                if (!sheet.Next())
                    break;
            sheet.WaitIdle(kStepWaitMs);
            if (!sheet.Finish())
                failure = "the wizard did not finish";
            host.CloseSheet();
        });
        if (!failure.empty())
            break;

        // The protected-nodes page of the policy the wizard attached.
        run([&](Host& host, Windows&) {
            if (host.OpenSheet(IVDConfigurator::GROUP_POLICY_CONFIGURATOR,
                               IVDConfigurator::PROPERTY_PAGES, "") != console_host::kExitOk ||
                !SelectPage(*host.CurrentSheet(), "NodesTree")) {
                failure = "no protected-nodes page";
                return;
            }
            Sheet& sheet = *host.CurrentSheet();
            sheet.WaitIdle(kStepWaitMs);
            ResidentPeak peak;
            const auto pressed = Clock::now();
            ClickButton(&sheet, "refreshConnection");
            if (!Wait([&] {
                    return LabelText(&sheet, "connectionState") == "(connected)" &&
                           Rows(&sheet, "nodesTree") > 0;
                })) {
                failure = "the protected-nodes tree was not shown: " +
                          LabelText(&sheet, "connectionState").toStdString();
                return;
            }
            nodesRefresh = Seconds(pressed);
            nodesPeak = peak.Stop();
            host.CloseSheet();
        });
        if (!failure.empty())
            break;

        // The scan task's scope page, then the delta on the server, stored
        // when the host stops.
        AttachTask(files.task);
        run([&](Host& host, Windows&) {
            if (host.OpenSheet(IVDConfigurator::TASK_CONFIGURATOR, IVDConfigurator::PROPERTY_PAGES,
                               kTaskType) != console_host::kExitOk ||
                !SelectPage(*host.CurrentSheet(), "OdsNodesTree")) {
                failure = "no scope page";
                return;
            }
            Sheet& sheet = *host.CurrentSheet();
            sheet.WaitIdle(kStepWaitMs);
            auto connected = [&] {
                return LabelText(&sheet, "connectionState") == "Connected" &&
                       Rows(&sheet, "vmTree") > 0;
            };
            auto pressed = Clock::now();
            ClickButton(&sheet, "connectButton");
            if (!Wait(connected)) {
                failure = "the scope tree was not shown: " +
                          LabelText(&sheet, "connectionState").toStdString();
                return;
            }
            scopeConnect = Seconds(pressed);

            server.SetInventoryBatches(kInfrastructureId, {batches.xml, batches.delta}, {"1", "2"});
            pressed = Clock::now();
            ClickButton(&sheet, "connectButton");
            if (!Wait([&] { return !connected(); }) || !Wait(connected)) {
                failure = "the scope tree was not shown after the delta: " +
                          LabelText(&sheet, "connectionState").toStdString();
                return;
            }
            host.CloseSheet();
            host.Stop(false);
            deltaSaved = Seconds(pressed);
        });
        if (!failure.empty())
            break;
    }
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    auto ratio = [](double step, double base) { return base > 0 ? step / base : 0; };
    state.counters["road_s"] = floor.road;
    state.counters["save_floor_s"] = floor.saveDelta;
    state.counters["login_list_s"] = loginList;
    state.counters["choose_connected_s"] = chooseConnected;
    state.counters["next_s"] = next;
    state.counters["nodes_refresh_s"] = nodesRefresh;
    state.counters["scope_connect_s"] = scopeConnect;
    state.counters["delta_saved_s"] = deltaSaved;
    state.counters["ratio_login_list"] = ratio(loginList, floor.road);
    state.counters["ratio_choose_connected"] = ratio(chooseConnected, floor.road);
    state.counters["ratio_next"] = ratio(next, floor.road);
    state.counters["ratio_nodes_refresh"] = ratio(nodesRefresh, floor.road);
    state.counters["ratio_scope_connect"] = ratio(scopeConnect, floor.road);
    state.counters["ratio_delta_saved"] = ratio(deltaSaved, floor.road + floor.saveDelta);
    state.counters["nodes_peak_ratio"] = nodesPeak / static_cast<double>(batches.xml.size());
}
BENCHMARK(BM_ConnectedSession)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
