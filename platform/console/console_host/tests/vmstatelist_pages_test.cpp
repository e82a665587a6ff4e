// The VM state list of the real plug-in in the cluster configurator's sheet,
// over the console stand-in's VM view serving the generator's 45,000
// machines, tried as an administrator would: the list while it is being
// read, filled, filtered by text and check boxes, sorted by name and by
// bases age, the extended table with both protection types, an export to
// CSV and to XML read back, and a pass that fails. Every state is grabbed
// in English and Russian into the test's folder (or VZM_SCREENSHOTS_DIR).
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_pages.h"
#include "console_host_support.h"

#include <console/params_file.h>
#include <console/srv_views.h>
#include <console/vm_records.h>
#include <testsupport/vm_list_files.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The waits below end as soon as what they wait for is there; under the
// address sanitizer's debug build and under the thread sanitizer a pass
// over 45,000 machines and the page's fills take several times longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlack = 8;
#else
constexpr int kSlack = 1;
#endif
// The longest wait for a state of the page: a pass over the cluster, a
// fill, a filter or an export on a loaded machine takes far less.
constexpr int kPassWaitMs = 120000 * kSlack;

using console_host::Host;
using console_host::Sheet;
using console_host_test::Child;
using VDPlugin::IVDConfigurator;
using VDSTD::CAutoPtr;

// The list's columns, in the model's order.
constexpr int kCommonStatus = 0;
constexpr int kNetworkStatus = 1;
constexpr int kNsx = 3;
constexpr int kName = 5;
constexpr int kPath = 6;
constexpr int kBases = 10;
constexpr int kNetworkSvm = 12;

// Runs `step` once on the next modal window that opens and that `wanted`
// takes (from the event loop, as the console's windows open). Another modal
// window seen first (a loaded machine runs the timer before the awaited
// window opens) is passed over, so that the awaited one is still answered.
void OnNextModal(const std::function<bool(QWidget*)>& wanted,
                 const std::function<void(QWidget*)>& step)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, wanted, step, since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (since->elapsed() > kPassWaitMs) {
            // Ends the wait, and with it a window nobody would answer, so
            // that the test fails instead of hanging.
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the awaited modal window did not open";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (modal == nullptr || !modal->isVisible() || !wanted(modal))
            return;
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

// Puts `file` into the chooser's name field. The chooser's own selectFile
// leaves that field alone while it has the focus, which it has once the
// window is active (a loaded machine activates it before the test's step
// runs), and then accepting goes into the folder instead of choosing.
void PutFile(QFileDialog* chooser, const QString& file)
{
    chooser->selectFile(file);
    if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(file);
}

// Chooses `path` in the file chooser `modal`.
void ChooseFile(QWidget* modal, const std::string& path)
{
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(nullptr, chooser) << modal->metaObject()->className();
    const QString file = QString::fromStdString(path);
    PutFile(chooser, file);
    static_cast<QDialog*>(chooser)->accept(); // the chooser's own accept, as its button
    // On a loaded machine the chooser may still be reading its folder and
    // keep itself open: choose again while it is, and end it with a failure
    // rather than leave the test waiting on it.
    QPointer<QFileDialog> open(chooser);
    auto* retry = new QTimer;
    retry->setInterval(500);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(retry, &QTimer::timeout, [retry, open, file, since] {
        if (!open || !open->isVisible()) {
            retry->stop();
            retry->deleteLater();
            return;
        }
        if (since->elapsed() > kPassWaitMs) {
            retry->stop();
            retry->deleteLater();
            ADD_FAILURE() << "the file chooser did not take " << file.toStdString();
            open->reject();
            return;
        }
        PutFile(open.data(), file);
        static_cast<QDialog*>(open.data())->accept();
    });
    retry->start();
}

// The number in a machine's name ("vm 123"), -1 for another name.
long NumberOf(const QString& name)
{
    bool ok = false;
    const long number = name.startsWith(QLatin1String("vm ")) ? name.mid(3).toLong(&ok) : -1;
    return ok ? number : -1;
}

class VmStateListPagesTest : public console_host_test::ProductPluginTest
{
protected:
    static void SetUpTestSuite() { CopyPluginFolders(/*tenant=*/false, /*keepLoaded=*/true); }

    // The cluster's nodes and the context naming the cluster, as files of
    // the host. The generator's records (above the size a parameter file may
    // have) are given to the host's VM view once it is loaded.
    console_host::ObjectFiles Files()
    {
        console_host::ObjectFiles files;
        files.cluster = true;
        files.clusterNodes = m_temp / "cluster_nodes.params";
        files.context = m_temp / "context.params";
        if (generated.records.empty()) {
            console_vm_records::RecordShape shape;
            shape.anomalies = false; // the reader's own tests cover them
            generated = console_vm_records::Generate(shape);
            VDPAR::WriteParamsFile(files.clusterNodes,
                                   console_vm_records::ClusterNodes(shape.svms).get());
            CAutoPtr<VDPAR::Params> context(VDPAR_CreateParams());
            context->AddValue(
                u"HOSTID",
                CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(shape.clusterId.c_str())).get());
            VDPAR::WriteParamsFile(files.context, context.get());
            for (const auto& machine : generated.expected) {
                const QString name = QString::fromStdU16String(machine.vmName);
                basesDate[name] = machine.file.basesDate;
            }
        }
        return files;
    }

    // A grab once the layouts that the last changes asked for are done.
    void Grab(QWidget* widget, const std::string& name)
    {
        EXPECT_TRUE(console_host_test::WaitSettled());
        Shoot(widget, name);
    }

    static VDSRV::TestableServerViews* ServerViews(Host& host)
    {
        CAutoPtr<VDSRV::ServerViewProxy> views =
            VDPlugin::GetTypedInterface<VDSRV::ServerViewProxy>(host.Objects(), u"SRV_VIEWS");
        return dynamic_cast<VDSRV::TestableServerViews*>(views.get());
    }

    static void Click(QWidget* parent, const char* name)
    {
        if (auto* button = Child<QAbstractButton>(parent, name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        }
    }
    // Key events that carry their text, as the keyboard sends them.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
    }
    static bool WaitRows(QTreeView* list, const std::function<bool(int)>& rows,
                         int ms = kPassWaitMs)
    {
        return QTest::qWaitFor([&] { return rows(list->model()->rowCount()); }, ms);
    }
    static QString Cell(QTreeView* list, int row, int column)
    {
        return list->model()->index(row, column).data().toString();
    }
    // Sorts by a click on the column's header section, as the mouse does.
    static void ClickHeader(QTreeView* list, int column)
    {
        QHeaderView* header = list->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    console_vm_records::GeneratedRecords generated;
    std::map<QString, int64_t> basesDate;
};

TEST_F(VmStateListPagesTest, TheClustersMachinesListedFilteredSortedExportedInBothLanguages)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        console_host::HostOptions options = HostOptionsFor(m_temp / ("host-" + lang), lang);
        options.traceLevel = 700;
        Host host(options);
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(Files())) << host.GetReport().Text();
        VDSRV::TestableServerViews* views = ServerViews(host);
        ASSERT_NE(nullptr, views);
        views->SetRecords(generated.Pointers());
        // The first pass waits in its first chunk, so that the page is seen
        // while it loads.
        views->ScriptChunk(0, VDSRV::ChunkOutcome::Hold);

        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::CLUSTER_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_EQ(1, sheet.PageCount());
        ASSERT_TRUE(sheet.Select(0)) << host.GetReport().Text();
        ASSERT_EQ("VmStateList", sheet.WindowId(0)) << sheet.CreationError(0);
        auto* list = Child<QTreeView>(&sheet, "vmList");
        auto* state = Child<QLabel>(&sheet, "stateText");
        auto* exportButton = Child<QPushButton>(&sheet, "exportButton");
        auto* extendedButton = Child<QPushButton>(&sheet, "extendedButton");
        ASSERT_TRUE(list && state && exportButton && extendedButton);

        // Loading.
        ASSERT_TRUE(views->WaitHeld(kPassWaitMs));
        // The page hears of the pass through the event loop.
        EXPECT_TRUE(console_host_test::WaitUntil(
            [&] { return state->isVisible() && !state->text().isEmpty(); }));
        EXPECT_EQ(0, list->model()->rowCount());
        EXPECT_FALSE(exportButton->isEnabled());
        EXPECT_FALSE(extendedButton->isEnabled());
        Grab(&sheet, lang + "-VmStateList-loading");
        views->ClearScript();
        views->ReleaseHeld();

        // Filled: every machine of the cluster but the SVMs, templates and
        // managed ones.
        ASSERT_TRUE(WaitRows(list, [](int rows) { return rows > 40000; }))
            << list->model()->rowCount();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->isVisible(); }, kPassWaitMs));
        const int all = list->model()->rowCount();
        EXPECT_LE(all, 45000);
        EXPECT_TRUE(exportButton->isEnabled());
        EXPECT_TRUE(extendedButton->isEnabled());
        EXPECT_FALSE(list->isColumnHidden(kCommonStatus));
        EXPECT_TRUE(list->isColumnHidden(kNetworkStatus));
        EXPECT_FALSE(list->model()->index(0, kCommonStatus).data(Qt::DecorationRole).isNull())
            << "the shield of the first row";
        EXPECT_TRUE(list->model()->headerData(kName, Qt::Horizontal).toString() ==
                    (lang == "en" ? QString("Name") : QString::fromUtf8("Имя")));

        // Sorted by name (natural order), then by bases age: no date
        // first, then the newest bases.
        ClickHeader(list, kName);
        ASSERT_EQ(kName, list->header()->sortIndicatorSection());
        long previous = -1;
        for (int row = 0; row < 200; ++row) {
            const long number = NumberOf(Cell(list, row, kName));
            ASSERT_GE(number, previous) << "row " << row;
            previous = number;
        }
        Grab(&sheet, lang + "-VmStateList-filled");
        ClickHeader(list, kBases);
        ASSERT_EQ(kBases, list->header()->sortIndicatorSection());
        ASSERT_EQ(Qt::AscendingOrder, list->header()->sortIndicatorOrder());
        // Bases dated ahead of the clock count as fresh; dates a minute apart
        // or less may have been read on either side of the list's clock.
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        bool dated = false;
        int64_t newest = INT64_MAX;
        for (int row = 0; row < 2000; ++row) {
            const int64_t date = basesDate.at(Cell(list, row, kName));
            if (date == 0) {
                ASSERT_FALSE(dated) << "an undated row after dated ones, row " << row;
                continue;
            }
            dated = true;
            const int64_t fresh = std::min(date, now);
            ASSERT_LE(fresh - 60, newest) << "row " << row;
            newest = std::min(newest, fresh);
        }

        // The check boxes and the filter text.
        auto* protectedBox = Child<QCheckBox>(&sheet, "filterProtected");
        Click(&sheet, "filterProtected");
        ASSERT_TRUE(protectedBox->isChecked());
        ASSERT_TRUE(WaitRows(list, [all](int rows) { return rows > 0 && rows < all; }));
        const int protectedRows = list->model()->rowCount();
        Click(&sheet, "filterProtected");
        ASSERT_TRUE(WaitRows(list, [all](int rows) { return rows == all; }));

        auto* filter = Child<QLineEdit>(&sheet, "filterText");
        Type(filter, "vm 4444");
        ASSERT_TRUE(WaitRows(list, [](int rows) { return rows > 0 && rows <= 11; }));
        for (int row = 0; row < list->model()->rowCount(); ++row)
            EXPECT_TRUE(Cell(list, row, kName).startsWith("vm 4444")) << row;
        filter->selectAll();
        Type(filter, "no such machine");
        ASSERT_TRUE(WaitRows(list, [](int rows) { return rows == 0; }));
        EXPECT_FALSE(exportButton->isEnabled());
        EXPECT_TRUE(extendedButton->isEnabled());
        Grab(&sheet, lang + "-VmStateList-filtered-to-nothing");
        // The filter box's own button empties it.
        QTest::mouseClick(filter, Qt::LeftButton, {},
                          QPoint(filter->width() - 10, filter->height() / 2));
        EXPECT_TRUE(filter->text().isEmpty());
        ASSERT_TRUE(WaitRows(list, [all](int rows) { return rows == all; }));

        // The extended table over the page's service, in both protection
        // types; a new pass follows when it closes.
        const size_t requestsBefore = views->Requests().size();
        bool extendedSeen = false;
        OnNextModal(
            [](QWidget* window) { return window->objectName() == QLatin1String("VmStateListEx"); },
            [&](QWidget* window) {
                extendedSeen = true;
                EXPECT_EQ("VmStateListEx", window->objectName().toStdString());
                // The window opens as wide as its form, the table's columns
                // side by side.
                EXPECT_EQ(1100, window->width());
                auto* table = Child<QTreeView>(window, "vmList");
                if (table && WaitRows(table, [all](int rows) { return rows == all; })) {
                    EXPECT_FALSE(table->isColumnHidden(kNsx));
                    EXPECT_TRUE(table->isColumnHidden(kNetworkSvm));
                    Grab(window, lang + "-VmStateListEx-file");
                    Click(window, "typeNetwork");
                    EXPECT_TRUE(table->isColumnHidden(kNsx));
                    EXPECT_FALSE(table->isColumnHidden(kNetworkSvm));
                    EXPECT_FALSE(table->isColumnHidden(kNetworkStatus));
                    Grab(window, lang + "-VmStateListEx-network");
                }
                Click(window, "closeButton");
            });
        Click(&sheet, "extendedButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return extendedSeen; }, kPassWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return views->Requests().size() > requestsBefore && !state->isVisible(); },
            kPassWaitMs));
        ASSERT_TRUE(WaitRows(list, [all](int rows) { return rows == all; }));

        // Export of the shown rows (the protected ones, by name).
        Click(&sheet, "filterProtected");
        ASSERT_TRUE(WaitRows(list, [=](int rows) { return rows == protectedRows; }));
        ClickHeader(list, kName);
        for (const char* name : {"machines.csv", "machines.xml"}) {
            SCOPED_TRACE(name);
            const std::string path = m_temp / (lang + "-" + name);
            OnNextModal(
                [](QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; },
                [&](QWidget* chooser) { ChooseFile(chooser, path); });
            Click(&sheet, "exportButton");
            // The file appears whole (written aside, then renamed); the page
            // ends the export through the event loop.
            ASSERT_TRUE(QTest::qWaitFor([&] { return std::ifstream(path).good(); }, kPassWaitMs));
            EXPECT_TRUE(console_host_test::WaitSettled());
            const auto rows = std::string(name).find(".csv") != std::string::npos
                                  ? testsupport::ReadCsvRows(path)
                                  : testsupport::ReadXmlRows(path);
            ASSERT_EQ(static_cast<size_t>(protectedRows), rows.size());
            for (int row = 0; row < protectedRows; row += 97) {
                EXPECT_EQ(Cell(list, row, kPath).toStdString(), rows[row].at("FullPath"));
                EXPECT_EQ("Protected", rows[row].at("ProtectionState"));
            }
        }
        EXPECT_FALSE(Child<QLabel>(&sheet, "fileResult")->isVisible());
        Click(&sheet, "filterProtected");

        // A pass that fails keeps the rows and says so.
        views->Raise(VDSRV::ViewOperation::Open, 1182, false);
        Click(&sheet, "refreshButton");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return state->isVisible() && host.GetReport().Text().size() > 0 &&
                       list->model()->rowCount() == all;
            },
            kPassWaitMs));
        // The state line first says the list is being received, then that
        // it could not be.
        const QString loading = state->text();
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->text() != loading; }, kPassWaitMs));
        EXPECT_EQ(all, list->model()->rowCount());
        Grab(&sheet, lang + "-VmStateList-failed");
        views->ClearScript();
    }
}

// The cluster's page as the program's --cluster run opens it, over the
// files of --make-vm-records: busy while its first pass runs, so that the
// sheet's wait for an idle page (before each screenshot of a headless run)
// ends with the list shown; and a page closed during a pass stops the pass
// without a console failure or an error line in the trace.
TEST_F(VmStateListPagesTest, TheSheetWaitsForThePassAndClosingDuringOneFailsNothing)
{
    for (const std::string lang : {"en", "ru"}) {
        SCOPED_TRACE(lang);
        const std::string folder = m_temp / ("cluster-" + lang);
        console_host::Report made;
        ASSERT_EQ(console_host::kExitOk, console_host::MakeVmRecords(2000, folder, made))
            << made.Text();
        console_host_test::ConsoleFailures failures;
        Host host(HostOptionsFor(folder, lang)); // the default trace level
        ASSERT_EQ(console_host::kExitOk, host.Start());
        console_host_test::HostStopper stopper{host};
        console_host::ObjectFiles files;
        files.cluster = true;
        files.vmRecords = folder + "/vm_records.params";
        files.clusterNodes = folder + "/cluster_nodes.params";
        files.context = folder + "/context.params";
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
        VDSRV::TestableServerViews* views = ServerViews(host);
        views->ScriptChunk(0, VDSRV::ChunkOutcome::Hold);
        ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::CLUSTER_CONFIGURATOR,
                                                        IVDConfigurator::PROPERTY_PAGES, ""))
            << host.GetReport().Text();
        Sheet& sheet = *host.CurrentSheet();
        ASSERT_TRUE(sheet.Select(0)) << host.GetReport().Text();
        auto* list = Child<QTreeView>(&sheet, "vmList");
        auto* state = Child<QLabel>(&sheet, "stateText");
        ASSERT_TRUE(list && state);

        // The pass waits in the console: the page stays busy.
        ASSERT_TRUE(views->WaitHeld(kPassWaitMs));
        EXPECT_TRUE(console_host_test::WaitUntil([&] { return sheet.IsBusy(); }))
            << host.GetReport().Text();
        EXPECT_FALSE(sheet.WaitIdle(100));
        EXPECT_TRUE(host.GetReport().Has("message RWM_PPN_PAGE_SET_WIZBUTTON page=0 wParam=0"))
            << host.GetReport().Text();

        // Once it is idle, the page shows the list.
        views->ClearScript();
        views->ReleaseHeld();
        ASSERT_TRUE(sheet.WaitIdle(kPassWaitMs)) << host.GetReport().Text();
        EXPECT_GT(list->model()->rowCount(), 1000);
        EXPECT_FALSE(state->isVisible()) << state->text().toStdString();
        Grab(&sheet, lang + "-VmStateList-idle");

        // Closed while a refresh's pass waits in the console.
        views->ScriptChunk(0, VDSRV::ChunkOutcome::Hold);
        Click(&sheet, "refreshButton");
        ASSERT_TRUE(views->WaitHeld(kPassWaitMs));
        EXPECT_TRUE(console_host_test::WaitUntil([&] { return sheet.IsBusy(); }));
        host.CloseSheet();
        stopper.stopped = true;
        ASSERT_EQ(console_host::kExitOk, host.Stop(false)) << host.GetReport().Text();
        EXPECT_EQ(std::vector<std::string>(), failures.Lines());
        EXPECT_EQ(std::vector<std::string>(),
                  console_host_test::TracedFailures(host.TraceFolder()));
    }
}

// A pass that ends without a list says so, whether it ended before the page
// opened or after: one that failed with no list received yet, and one over
// a records file without records (its array misnamed, or empty).
TEST_F(VmStateListPagesTest, APassWithoutAListSaysHowItEnded)
{
    const struct
    {
        const char* name;
        const char* records; // the records file's body
        bool fails;
        const char* en;
        const char* ru;
    } cases[] = {
        {"failed", "", true, "The list of virtual machines could not be received.",
         "Не удалось получить список виртуальных машин."},
        {"empty", "  \"VDCSP_ITERATOR_ARRAY\": array 0 [\n  ]\n", false,
         "No virtual machines were found in the cluster.",
         "В кластере не найдено ни одной виртуальной машины."},
        {"misnamed", "  \"VDCSP_ITERATOR\": array 0 [\n  ]\n", false,
         "No virtual machines were found in the cluster.",
         "В кластере не найдено ни одной виртуальной машины."},
    };
    for (const std::string lang : {"en", "ru"})
        for (const auto& c : cases) {
            SCOPED_TRACE(lang + " " + c.name);
            Host host(HostOptionsFor(m_temp / ("host-none-" + lang), lang));
            ASSERT_EQ(console_host::kExitOk, host.Start());
            console_host_test::HostStopper stopper{host};
            console_host::ObjectFiles files;
            files.cluster = true;
            files.context = m_temp / "none-context.params";
            testsupport::WriteFile(files.context,
                                   "VDPARAMS 1\n{\n  \"HOSTID\": string \"domain-c1\"\n}\n");
            files.vmRecords = m_temp / (std::string(c.name) + "-records.params");
            testsupport::WriteFile(files.vmRecords,
                                   std::string("VDPARAMS 1\n{\n") + c.records + "}\n");
            ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files)) << host.GetReport().Text();
            if (c.fails)
                ServerViews(host)->Raise(VDSRV::ViewOperation::Open, 1182, true);
            ASSERT_EQ(console_host::kExitOk, host.OpenSheet(IVDConfigurator::CLUSTER_CONFIGURATOR,
                                                            IVDConfigurator::PROPERTY_PAGES, ""))
                << host.GetReport().Text();
            Sheet& sheet = *host.CurrentSheet();
            ASSERT_TRUE(sheet.Select(0)) << host.GetReport().Text();
            auto* state = Child<QLabel>(&sheet, "stateText");
            ASSERT_NE(nullptr, state);
            const QString expected = QString::fromUtf8(lang == "en" ? c.en : c.ru);
            EXPECT_TRUE(console_host_test::WaitUntil([&] {
                return state->isVisible() && state->text() == expected;
            })) << state->text().toStdString();
            EXPECT_EQ(0, Child<QTreeView>(&sheet, "vmList")->model()->rowCount());
            Grab(&sheet, lang + "-VmStateList-" + c.name);
        }
}

} // namespace
