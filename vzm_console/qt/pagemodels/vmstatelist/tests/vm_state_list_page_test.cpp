// The VM state list page over its real list model and a service stand-in
// that signals from a worker thread, as the real service does: the states of
// the service, the buttons, the protection type, the extended window, the
// export read back (CSV by a small parser, XML with pugixml), and a page
// released while the worker signals.
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>
#include <qt/viewmodels/vmstatelist/vm_state_list_view_model.h>

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview_model_registry.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <qt/viewmodels/vmstatelist/tests/vm_list_test_support.h>
#include <services/exportimport/vm_list_export.h>
#include <services/vmlist/vmstatelistservice.h>
#include <testsupport/tree_models.h>
#include <testsupport/vm_list_files.h>
#include <testsupport/vm_state_list_stand_in.h>

#include <pyx/results.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using services::IVmStateListService;
using ui::VmStateListViewModel;
using vmlisttest::List;
using vmlisttest::Record;
using State = IVmStateListService::StateType;
using testsupport::StandInService;

// One machine of the three is set protected and the names are out of alphabetical order, so the
// tests can tell list order from a sorted one, and a protection filter that works leaves exactly
// "charlie".
services::VmStateList ThreeMachines()
{
    return List({Record(u"charlie").Protected(), Record(u"alpha"),
                 Record(u"bravo").Power(services::PowerState::PowerOff)});
}

class VmStateListPageTest : public ::testing::Test
{
protected:
    VmStateListPageTest()
    {
        uitest::EnsureApplication();
        service = boost::make_shared<StandInService>();
        // Takes the place of the real window factory. Each window asked for is recorded with its
        // id and the service found in its parameters, and a fake view is returned. The lambda
        // reads `service` when it runs, so it follows a test that puts another service there.
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            opened.push_back({id, services::GetVmStateListService(p)});
            auto window = boost::make_shared<uitest::FakeView>(
                boost::make_shared<framework::ui::BaseViewModel>(p));
            // Takes the request count at the moment the window is modal. Compared with the count
            // after the call, it shows on which side of the window's closing a request was made.
            window->onModal = [this] { requestsWhileOpen = service->requests; };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }

    // The page as the registry's factory makes it, shown with `localizer`.
    void Open()
    {
        // Rows of a pass that completed earlier are there when Open() returns: tests read Names()
        // right after it without Deliver(). The service must therefore have its state before this
        // call.
        auto parameters = boost::make_shared<services::VmStateListCreationParameters>();
        parameters->vmStateListService = service;
        boost::shared_ptr<QObject> made;
        ui::MakeVmStateListViewModelFactory()->Create(made, parameters);
        // On a second Open() in one test this assignment drops the fixture's reference to the
        // former page.
        pageObject = made;
        // The cast is unchecked and relies on the factory making this type. `page` only borrows
        // the object: it is valid as long as `pageObject` holds it.
        page = static_cast<VmStateListViewModel*>(made.get());
        // The localizer goes in before Initialize(), so that rows taken there already find it in
        // the model.
        Model()->SetLocalizer(localizer.localizer);
        page->SetDialog(pageView);
        page->Initialize();
    }

    ui::VmListTreeModel* Model() { return page->GetVmList(); }

    // Delivers the queued state signals.
    static void Deliver() { QCoreApplication::sendPostedEvents(); }

    // Reads the name column through the model's rows, after filter and sort. It gives what a user
    // would see, which can differ from the page's own list in GetVmStateList().
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int row = 0; row < Model()->rowCount(); ++row)
            names.push_back(Model()
                                ->index(row, ui::vmlist_detail::kColumnName)
                                .data()
                                .toString()
                                .toStdString());
        return names;
    }

    // One window request as the view manager received it: the id asked for and the service its
    // creation parameters carried.
    struct Opened
    {
        std::string id;
        boost::shared_ptr<IVmStateListService> service;
    };

    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    uitest::ScopedViewManager views;
    testsupport::ScopedPageModels models;
    vmlisttest::ListLocalizer localizer;
    boost::shared_ptr<StandInService> service;
    boost::shared_ptr<uitest::FakeView> pageView = boost::make_shared<uitest::FakeView>();
    // The fixture's owning reference. A test that resets it must stop using `page` as well.
    boost::shared_ptr<QObject> pageObject;
    VmStateListViewModel* page = nullptr;
    std::vector<Opened> opened;
    // Stays -1 until a window is shown modally, so an expected 0 also proves that the modal call
    // took place.
    int requestsWhileOpen = -1;
};

TEST_F(VmStateListPageTest, FollowsTheServicesStates)
{
    // Opened while the first pass runs: no rows yet.
    service->Set(IVmStateListService::Requesting);
    Open();
    EXPECT_TRUE(Names().empty());
    EXPECT_TRUE(host.Traced("VMList: Updating skipped. Request is not complete"));
    // The button for the extended window depends on the list having rows, and no list has been
    // taken yet.
    EXPECT_FALSE(page->GetExtentTableEnabled());

    // The cases run in order on one page, and each starts from the rows the one before it left. A
    // failed pass, for instance, can only be seen to keep rows because the first case brought
    // three.
    struct Case
    {
        const char* what;
        State state;
        services::VmStateList rows;
        bool refuseList; // a new request begins between the page's two calls
        std::vector<std::string> shown;
        const char* traced;
    };
    // Reordering breaks the expectations: "delta" is refused and so never shown, the three names
    // stay, and "echo" then replaces them and is still there for the last case.
    const Case cases[] = {
        {"a completed pass shows its rows",
         IVmStateListService::RequestIsCompleted,
         ThreeMachines(),
         false,
         {"charlie", "alpha", "bravo"},
         "changed: RequestIsCompleted"},
        {"a failed pass keeps them",
         IVmStateListService::RequestIsFailed,
         {},
         false,
         {"charlie", "alpha", "bravo"},
         "changed: RequestIsFailed"},
        {"a list refused after the state was read keeps them",
         IVmStateListService::RequestIsCompleted,
         List({Record(u"delta")}),
         true,
         {"charlie", "alpha", "bravo"},
         "Updating skipped. Request is not complete"},
        {"the next completed pass replaces them",
         IVmStateListService::RequestIsCompleted,
         List({Record(u"echo")}),
         false,
         {"echo"},
         "changed: RequestIsCompleted"},
        {"a state outside the type is named so",
         static_cast<State>(7),
         {},
         false,
         {"echo"},
         "changed: Failed state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the wait below could end at once on an older trace: two cases wait for the
        // same "changed: RequestIsCompleted", and the skipped update was already traced while the
        // page opened.
        host.Clear();
        // Set before Finish(), because the signal sent there may lead the page to ask for the
        // list.
        service->refuseNextList = c.refuseList;
        service->Finish(c.state, c.rows);
        // The state reaches the page, then its children, through the event
        // queue: the page has taken it once it traces it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.Traced(c.traced); }, 5000));
        EXPECT_EQ(c.shown, Names());
        EXPECT_TRUE(host.Traced(c.traced));
        // No filter is on, so the list the page keeps and the rows the model shows must have the
        // same size. This catches one being updated without the other.
        EXPECT_EQ(c.shown.size(), page->GetVmStateList().size());
        // Holds in each case, as the first one fills the list and none of the later ones empties
        // it.
        EXPECT_TRUE(page->GetExtentTableEnabled());
    }
}

// A pass that ended before the page opened sent its signal to nobody: the
// page answers the service's state as it is when asked, with the list of a
// completed pass taken, so that its state line starts from there, and then
// follows the passes that come.
TEST_F(VmStateListPageTest, APassThatEndedBeforeThePageOpenedIsItsStartingState)
{
    // The two empty results differ in state only: a failed pass and a completed pass with no
    // machine both show 0 rows, yet the page must report them apart.
    const struct
    {
        const char* what;
        State state;
        services::VmStateList rows;
        size_t shown;
    } cases[] = {
        {"failed", IVmStateListService::RequestIsFailed, {}, 0},
        {"found no machine", IVmStateListService::RequestIsCompleted, {}, 0},
        {"found three", IVmStateListService::RequestIsCompleted, ThreeMachines(), 3},
        {"not asked yet", IVmStateListService::Undefined, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh service for each case, so that no state or list is carried over from the last
        // one. Open() then makes a new page over it.
        service = boost::make_shared<StandInService>();
        // Finished before Open(), so no page is connected when the signal goes out. What the page
        // reports afterwards must come from asking the service.
        service->Finish(c.state, c.rows);
        Open();
        // Runs whatever Open() may have queued, to show that the starting state survives the event
        // queue.
        Deliver();
        EXPECT_EQ(static_cast<int>(c.state), page->GetServiceState());
        EXPECT_EQ(c.shown, page->GetVmStateList().size());
        // Enabled exactly when the list has rows: a completed pass that found nothing leaves the
        // button off, just as a failed one does.
        EXPECT_EQ(c.shown != 0, page->GetExtentTableEnabled());
    }
    // The answer follows the next pass.
    service->Finish(IVmStateListService::RequestIsFailed);
    Deliver();
    EXPECT_EQ(static_cast<int>(IVmStateListService::RequestIsFailed), page->GetServiceState());
}

TEST_F(VmStateListPageTest, UserRefreshAsksForANewPassAndKeepsTheRowsWhenRefused)
{
    service->Set(IVmStateListService::RequestIsCompleted, ThreeMachines());
    Open();
    ASSERT_EQ(3u, Names().size());

    page->UpdateVmList();
    EXPECT_EQ(1, service->requests);
    EXPECT_EQ(IVmStateListService::Requesting, service->GetState());
    EXPECT_EQ(3u, Names().size()) << "the rows stay until the pass ends";
    EXPECT_TRUE(host.Traced("VMList: update VM list request ends..."));

    host.Clear();
    service->requestAnswer = pyx::eMediaError;
    // The accepted request above left the service in Requesting. It is put back to a completed
    // pass so that the second request is refused for its answer alone.
    service->Set(IVmStateListService::RequestIsCompleted, ThreeMachines());
    page->UpdateVmList();
    const auto failed = host.Find("VMList: Failed to run update VM list: ");
    // One entry holds both the outer text and the inner reason, so a failure that is traced twice,
    // or without its cause, fails here.
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(300u, failed[0].level);
    EXPECT_NE(std::string::npos, failed[0].text.find("VMList: Failed in quering VM list"));
    EXPECT_FALSE(host.Traced("VMList: update VM list request ends..."));
    EXPECT_EQ(3u, Names().size());
}

TEST_F(VmStateListPageTest, ButtonsFollowTheShownRowsAndTheList)
{
    service->Set(IVmStateListService::RequestIsCompleted, ThreeMachines());
    Open();
    EXPECT_TRUE(page->GetVmListExportEnabled());
    EXPECT_TRUE(page->GetExtentTableEnabled());

    // Created after the page has its rows, so it counts changes made by the filter and not those
    // of opening.
    QSignalSpy exportChanged(page, SIGNAL(VmListExportEnabledChanged()));
    Model()->SetFilterString(QStringLiteral("no such machine"));
    Model()->OnDoFilterStringApplyed();
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(page->GetVmListExportEnabled());
    EXPECT_TRUE(page->GetExtentTableEnabled()) << "the list itself is not empty";
    // Going from three shown rows to none is one change of the button and must give one
    // notification.
    EXPECT_EQ(1, exportChanged.count());

    Model()->SetFilterString(QString());
    Model()->OnDoFilterStringApplyed();
    EXPECT_TRUE(page->GetVmListExportEnabled());
    // The check boxes reach the model through the page's connections.
    page->GetProtectionStateFilter()->SetFilterProtected(true);
    // "charlie" is the one machine of the three that was set protected.
    EXPECT_EQ(std::vector<std::string>{"charlie"}, Names());
}

// Each machine is protected in one way only, so the same check box must pick a different one when
// the type changes.
TEST_F(VmStateListPageTest, ProtectionTypeReachesTheFilterAndTheModel)
{
    service->Set(IVmStateListService::RequestIsCompleted,
                 List({Record(u"file").Protected(),
                       Record(u"net").Network(services::NetworkProtectionStatus::Protected,
                                              services::NetworkProtectionMode::Normal)}));
    Open();
    page->GetProtectionStateFilter()->SetFilterProtected(true);
    // The page starts with the file type, so the check box looks at file protection and leaves
    // "net" out.
    EXPECT_EQ(std::vector<std::string>{"file"}, Names());

    QSignalSpy changed(page, SIGNAL(ProtectionTypeChanged()));
    page->SetProtectionType(ProtectionType::Network);
    // Setting the same type again must change nothing: the spy below expects one signal for the
    // two calls.
    page->SetProtectionType(ProtectionType::Network);
    EXPECT_EQ(1, changed.count());
    // The type is kept in two places, the filter and the model. If one of them missed the change,
    // the rows and the searched columns would follow different types.
    EXPECT_EQ(ProtectionType::Network, page->GetProtectionStateFilter()->GetProtectionType());
    EXPECT_EQ(ProtectionType::Network, Model()->GetProtectionType());
    EXPECT_EQ(std::vector<std::string>{"net"}, Names());

    // In extended mode the filter text searches the columns of the type:
    // the network state is found only while the type is Network.
    Model()->SetIsExtendedMode(true);
    // Applies a filter text and returns the names left. The protection check box stays on
    // throughout, so both filters act together.
    const auto filtered = [this](const char* text) {
        Model()->SetFilterString(QString::fromUtf8(text));
        Model()->OnDoFilterStringApplyed();
        return Names();
    };
    EXPECT_EQ(std::vector<std::string>{"net"}, filtered("net normal"));
    // With the file type back, the check box alone already drops "net". The empty result that
    // follows therefore shows that "file" does not match the text, and the empty text after it
    // brings "file" back.
    page->SetProtectionType(ProtectionType::File);
    EXPECT_TRUE(filtered("net normal").empty());
    EXPECT_EQ(std::vector<std::string>{"file"}, filtered(""));
}

TEST_F(VmStateListPageTest, ExtendedWindowOpensOverThePagesServiceAndANewPassFollows)
{
    service->Set(IVmStateListService::RequestIsCompleted, ThreeMachines());
    Open();
    page->ShowExtendendVmListTable();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("VmStateListEx", opened[0].id);
    EXPECT_EQ(service, opened[0].service);
    // Zero, not -1: the window was modal, and no request had been made before or while it was
    // open.
    EXPECT_EQ(0, requestsWhileOpen);
    EXPECT_EQ(1, service->requests) << "a new pass when the window has closed";
}

TEST_F(VmStateListPageTest, FinishingTheActivityStopsTheService)
{
    service->Set(IVmStateListService::Requesting);
    Open();
    // Invoked by name through the meta-object. The page lives in the calling thread, so the call
    // runs directly and the stop count can be read on the next line.
    QMetaObject::invokeMethod(page, "OnFinishActivity");
    EXPECT_EQ(1, service->stops.load());
    EXPECT_TRUE(host.Traced("VMList: FinishActivity..."));
}

TEST_F(VmStateListPageTest, ParametersWithoutAServiceAreRefused)
{
    boost::shared_ptr<QObject> made;
    const auto factory = ui::MakeVmStateListViewModelFactory();
    // Two ways to lack a service: parameters of the base type, which have no place for one, and
    // parameters of the right type whose service was not set.
    for (const auto& parameters :
         {boost::shared_ptr<framework::ui::CreationParameters>(
              boost::make_shared<framework::ui::CreationParameters>()),
          boost::shared_ptr<framework::ui::CreationParameters>(
              boost::make_shared<services::VmStateListCreationParameters>())}) {
        EXPECT_THROW(factory->Create(made, parameters), pyx::CheckFailedException);
        // A refused creation must leave the caller's pointer empty, not holding a half-made page.
        EXPECT_FALSE(made);
    }
}

// Export.

std::string Date(int64_t seconds, const char* none)
{
    // The export's dates: the system locale's short format.
    const QLocale locale = QLocale::system();
    // Uses the export's own formatter, so the expected text fits the locale and time zone of the
    // machine running the test. What is checked is which time lands in which field, not how a date
    // is written.
    return services::export_import::detail::LocaleDateTimeText(
               locale, locale.dateTimeFormat(QLocale::ShortFormat), seconds,
               QString::fromUtf8(none))
        .toStdString();
}

// Starts each test from a list and a display that disagree. The list is zulu, hidden, alpha;
// filtered and sorted, the page shows alpha, zulu. Row 0 is thus list item 2 and row 1 is item 0,
// and an export that took row numbers as list positions would write zulu and hidden.
class VmStateListExportTest : public VmStateListPageTest
{
protected:
    // Two shown machines with every exported field set apart, and a third
    // that the protection filter hides.
    static services::VmStateList Machines()
    {
        Record zulu(u"zulu");
        // The comma and the quotes in the path force the CSV writer to quote the field and double
        // the inner quotes. The file and network values differ wherever both exist, so swapped
        // columns show up.
        zulu.Id(u"vm-9")
            .Path(u"/dc/folder, with \"quotes\"/zulu")
            .Tenant(u"blue")
            .Protected()
            .Profile(services::ProtectionProfileType::Custom, u"Strict")
            .Platform(services::PlatformType::Server)
            .Availability(services::AvailabilityStatus::Online,
                          services::NetworkAvailabilityStatus::Unavailable)
            .Nsx(services::NsxProtectableStatus::Applied,
                 services::NsxProtectableStatus::NotApplied)
            .Network(services::NetworkProtectionStatus::Protected,
                     services::NetworkProtectionMode::Mirrored)
            .BasesDate(1700000000)
            .LastScan(1700003600);
        // The three times of this machine lie one hour apart (1700000000, +3600, +7200), so a date
        // written to the wrong column gives another text.
        zulu.item.fileProtection.lastUpdateTime = 1700007200;
        Record alpha(u"alpha");
        // Everything else stays as Record makes it, including the id, which the export test
        // expects to be "vm-alpha".
        alpha.Protected().Platform(services::PlatformType::Desktop);
        Record hidden(u"hidden");
        return List({zulu, hidden, alpha});
    }

    void SetUp() override
    {
        service->Set(IVmStateListService::RequestIsCompleted, Machines());
        Open();
        page->GetProtectionStateFilter()->SetFilterProtected(true);
        Model()->sort(ui::vmlist_detail::kColumnName, Qt::AscendingOrder);
        // A fatal failure here keeps the test body from running, so later checks can rely on this
        // order.
        ASSERT_EQ((std::vector<std::string>{"alpha", "zulu"}), Names());
        ASSERT_TRUE(folder.isValid());
    }

    QString PathOf(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    QTemporaryDir folder;
};

TEST_F(VmStateListExportTest, ShownRowsInDisplayOrderReadBackFromCsvAndXml)
{
    // Field names and texts are the same in both formats, so one map serves the CSV and the XML
    // files.
    const std::map<std::string, std::string> zulu = {
        {"VmId", "vm-9"},
        {"NsxProtectableStatus", "Applied"},
        {"ProtectionState", "Protected"},
        {"PowerState", "On"},
        {"FullPath", "/dc/folder, with \"quotes\"/zulu"},
        {"ProtectionProfileName", "Strict"},
        {"PlatformType", "Server"},
        {"LastUpdateTime", Date(1700007200, "Undefined")},
        {"BaseDate", Date(1700000000, "Undefined")},
        {"LastScanTime", Date(1700003600, "Never started")},
        {"NetworkProtectionStatus", "Protected"},
        {"NetworkProtectionMode", "Mirrored"},
        {"NetworkNsxProtectableStatus", "NotApplied"},
        {"FileProtectionAvailabilityStatus", "Online"},
        {"NetworkProtectionAvailabilityStatus", "Unavailable"},
        {"TenantId", "tenant-blue"},
        {"TenantName", "blue"},
    };
    struct Case
    {
        const char* file;
        bool csv;
    };
    // The ending alone chooses the format, in any letter case: ".csv", ".CSV" and ".Csv" give CSV.
    // No ending, or ".csv" followed by another one, gives XML.
    for (const Case& c :
         {Case{"rows.csv", true}, Case{"ROWS.CSV", true}, Case{"rows.Csv", true},
          Case{"rows.xml", false}, Case{"rows", false}, Case{"rows.csv.txt", false}}) {
        SCOPED_TRACE(c.file);
        host.Clear();
        ASSERT_EQ(QString("Ok"), page->ExportVmList(PathOf(c.file)));
        EXPECT_TRUE(host.Traced("VmStateListViewModel: Exporting vmList to file: "));
        const std::string path = PathOf(c.file).toStdString();
        const auto rows = c.csv ? testsupport::ReadCsvRows(path) : testsupport::ReadXmlRows(path);
        // Two rows, not three: the machine hidden by the filter must not be exported.
        ASSERT_EQ(2u, rows.size());
        EXPECT_EQ("vm-alpha", rows[0].at("VmId"));
        EXPECT_EQ("Desktop", rows[0].at("PlatformType"));
        for (const auto& field : zulu) {
            // Checked before at(), so that a missing field is reported by its name and not as an
            // exception.
            ASSERT_EQ(1u, rows[1].count(field.first)) << field.first;
            EXPECT_EQ(field.second, rows[1].at(field.first)) << field.first;
        }
    }
}

TEST_F(VmStateListExportTest, BadInput)
{
    // Cancelled: nothing written, "Ok".
    EXPECT_EQ(QString("Ok"), page->ExportVmList(QString()));
    EXPECT_TRUE(host.Traced("VmStateListViewModel: ExportVmList canceled. File path is empty."));
    // "Ok" alone would not tell a cancelled export from a finished one; the empty folder does.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A folder that does not exist cannot be written.
    for (const char* name : {"missing/rows.csv", "missing/rows.xml"})
        EXPECT_EQ(QString("MediaError"), page->ExportVmList(PathOf(name))) << name;
}

TEST_F(VmStateListExportTest, AShownRowBeyondTheListIsAnInternalError)
{
    // The model shows a list that the page did not keep.
    Model()->UpdateTree(List({Record(u"a").Protected(), Record(u"b").Protected(),
                              Record(u"c").Protected(), Record(u"d").Protected()}));
    host.Clear();
    // The model shows four rows while the page still keeps three machines. Rows 0 to 2 find an
    // item; row 3, "d", is past the end and fails the whole export.
    EXPECT_EQ(QString("InternalError"), page->ExportVmList(PathOf("rows.csv")));
    const auto failed = host.Find("VMList: invalid index itemIndex ToVmStateListItem.");
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(300u, failed[0].level);
    // The rows before the bad one were valid, yet no partial file may be left behind.
    EXPECT_FALSE(QFile::exists(PathOf("rows.csv")));
}

// Release while the worker signals.

TEST_F(VmStateListPageTest, PageReleasedWhileTheWorkerSignalsDiesOnTheGuiThreadWithItsFilter)
{
    service->Set(IVmStateListService::RequestIsCompleted, ThreeMachines());
    // The overlap of release and signal depends on timing, so many rounds are run to meet
    // different moments of it.
    for (int round = 0; round < 1000; ++round) {
        Open();
        // A QPointer turns null when its object is destroyed, so the deaths can be watched without
        // holding the page alive.
        QPointer<QObject> pageAlive(page);
        QPointer<QObject> filterAlive(page->GetProtectionStateFilter());
        QPointer<QObject> modelAlive(Model());
        // Atomic because the destructor would write it from the worker if that thread were to
        // destroy the page, which is the very failure looked for.
        std::atomic<QThread*> destroyedOn{nullptr};
        // A connection to a lambda without a context object is direct: it runs in the thread that
        // executes the destructor and records that one.
        QObject::connect(page, &QObject::destroyed,
                         [&] { destroyedOn = QThread::currentThread(); });
        std::atomic<bool> stop{false};
        // The worker uses the round's locals by reference, so it must be joined before they go. No
        // ASSERT may stand between here and join(): it would return early and destroy a joinable
        // thread, which ends the process.
        std::thread worker([&] {
            for (int i = 0; i < 200 && !stop; ++i)
                service->signal(IVmStateListService::RequestIsCompleted);
        });
        // Odd rounds handle queued signals while the page is alive. Even rounds release it with
        // them still in the queue.
        if (round % 2)
            Deliver();
        page = nullptr;
        pageObject.reset();
        stop = true;
        // After the join no new signal can start; what remains is in the event queue.
        worker.join();
        QElapsedTimer timer;
        timer.start();
        // The event type must be named: a plain sendPostedEvents() at this loop level leaves
        // deferred deletions in the queue. The time limit turns a page that never dies into a
        // failed check instead of a hang.
        while (pageAlive && timer.elapsed() < 5000)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(pageAlive.isNull()) << "round " << round;
        ASSERT_TRUE(modelAlive.isNull());
        ASSERT_TRUE(filterAlive.isNull()) << "the filter goes with the page";
        ASSERT_EQ(QCoreApplication::instance()->thread(), destroyedOn.load());
        // Empties the queue before the next round, and shows that signals left over from the
        // released page do no harm.
        Deliver();
    }
}

} // namespace
