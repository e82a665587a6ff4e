/*
 * Runs the service against scripted server views and a clock moved by hand, and checks the states
 * it signals, the list it hands out, its trace lines and the failures told to the console.
 * Creating a service starts its worker at once, so records and held chunks are set up before
 * MakeService. A test that needs the first signal holds chunk 0, connects its recorder and then
 * releases the pass. Later passes start when the clock is advanced or a request is made. The
 * helpers ahead of the tests build cluster nodes, raise console errors during creation and keep
 * threads from starting.
 */
#include "vmstatelist_fixture.h"

#include <framework/tests/queue_sync_context.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <pthread.h>

#include <functional>

namespace {

using namespace vmstatelisttest;
using VDSRV::ChunkOutcome;

// What creating a service threw: the framework's display text or what(),
// or empty when it worked.
std::string CreationError(const std::function<void()>& create)
{
    try {
        create();
    } catch (const pyx::Exception& error) {
        // The text is narrowed unit by unit, which leaves ASCII intact; the parts the tests look
        // for are plain ASCII.
        const pyx::string16_t text = error.GetDisplayText();
        return std::string(text.begin(), text.end());
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// An interface table that raises a console error (null when `code` is 0)
// when asked for one name, and answers the others from a table.
class RaisingInterfaces final : public VDSTD::VDBaseImpl<VDPlugin::IEnumInterfaces, 1>
{
public:
    RaisingInterfaces(VDPlugin::IEnumInterfaces* table, const char16_t* name, int code)
        : m_table(CAutoPtr<VDPlugin::IEnumInterfaces>::Share(table)), m_name(name), m_code(code)
    {
    }
    bool GetInterface(const char16_t* name, VDSTD::VDBaseQI** out) override
    {
        // The name is compared by content. The null check comes first because a string cannot be
        // compared with a null pointer; a null name goes on to the table.
        if (name && m_name == name) {
            // Console errors are thrown as pointers, and the cast gives this null one that type.
            // Whoever catches it has no object to read a code from, and the test expects
            // kNullError to stand in.
            if (m_code == 0)
                throw static_cast<VDERR::Error*>(nullptr);
            VDERR_throwError("VDSTD", m_code, __FILE__, __LINE__);
        }
        return m_table->GetInterface(name, out);
    }

private:
    CAutoPtr<VDPlugin::IEnumInterfaces> m_table;
    std::u16string m_name;
    int m_code;
};

// While it lives, no thread of the process can start: the stack every new
// thread asks for by default is larger than any address space.
class UnstartableThreads
{
public:
    // Changes the default thread attributes of the whole process, so it also hits threads the test
    // does not know of. Keep its scope as short as the call under test.
    UnstartableThreads()
    {
        // Saved before anything is changed, since the destructor puts exactly these attributes
        // back.
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        // Setting the size reserves no memory. The stack is mapped only when a thread starts; that
        // mapping fails, pthread_create returns an error and std::thread throws std::system_error.
        pthread_attr_setstacksize(&huge, size_t{1} << 62);
        // The C library may refuse the new default. Tests assert armed() first, as otherwise
        // threads would start normally and the check would be about nothing.
        m_armed = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~UnstartableThreads()
    {
        // Restored before the saved attributes are destroyed; threads started after this line get
        // their usual stack again.
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    // A copy would restore and destroy the same saved attributes a second time.
    UnstartableThreads(const UnstartableThreads&) = delete;
    UnstartableThreads& operator=(const UnstartableThreads&) = delete;
    bool armed() const { return m_armed; }

private:
    pthread_attr_t m_saved;
    bool m_armed = false;
};

// Wraps the elements the way the service reads CLUSTER_NODES: a container whose array sits under
// kIteratorArray. Two nodes give an array of size 2 with indices 0 and 1. Without `withArray` the
// container stays empty, which differs from an array of no elements.
CAutoPtr<Params> Nodes(std::vector<CAutoPtr<Value>> elements, bool withArray = true)
{
    CAutoPtr<Params> nodes(VDPAR_CreateParams());
    if (!withArray)
        return nodes;
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(static_cast<uint32_t>(elements.size())));
    for (uint32_t i = 0; i < elements.size(); ++i)
        array->SetAt(i, elements[i].get());
    nodes->AddValue(VDSRV::kIteratorArray, array.get());
    return nodes;
}

// One cluster node as a value that holds a container. Node(u"SVM-1", u"svm-1.local") is later
// traced as "SVM-1(svm-1.local)".
CAutoPtr<Value> Node(const char16_t* name, const char16_t* host)
{
    CAutoPtr<Params> node(VDPAR_CreateParams());
    node->AddValue(u"VDHST_WKS_DN", CAutoPtr<Value>(VDPAR::CreateValue(name)).get());
    node->AddValue(u"VDHST_WKS_HOSTNAME", CAutoPtr<Value>(VDPAR::CreateValue(host)).get());
    return CAutoPtr<Value>(VDPAR::CreateValue(node.get()));
}

TEST_F(VmStateListTest, CreationNeedsTheConsolesObjects)
{
    struct Case
    {
        const char* name;
        // Runs on a complete table and context just before creation, and spoils or adds what the
        // case is about.
        std::function<void(VDPlugin::InterfaceTable&, Params&)> prepare;
        std::vector<std::string> error; // parts of the text; none: it works
    };
    const Case cases[] = {
        {"all there, no cluster nodes", [](VDPlugin::InterfaceTable&, Params&) {}, {}},
        {"no GUI-call factory",
         [](VDPlugin::InterfaceTable& t, Params&) { t.Set(u"GUICALLS_FAC", nullptr); },
         {"m_guiCallFactory", "unexpected null pointer"}},
        {"no server views",
         [](VDPlugin::InterfaceTable& t, Params&) { t.Set(u"SRV_VIEWS", nullptr); },
         {"m_srvViewProxy", "unexpected null pointer"}},
        {"no host context",
         [](VDPlugin::InterfaceTable& t, Params&) { t.Set(u"NH_CONTEXT", nullptr); },
         {"m_ContextParams", "unexpected null pointer"}},
        {"an object of another kind under a name",
         [](VDPlugin::InterfaceTable& t, Params& context) { t.Set(u"SRV_VIEWS", &context); },
         {"m_srvViewProxy"}},
        {"cluster nodes",
         [](VDPlugin::InterfaceTable& t, Params&) {
             t.Set(u"CLUSTER_NODES",
                   Nodes({Node(u"SVM-1", u"svm-1.local"), Node(u"SVM-2", u"svm-2.local")}).get());
         },
         {}},
        {"cluster nodes without their array",
         [](VDPlugin::InterfaceTable& t, Params&) {
             t.Set(u"CLUSTER_NODES", Nodes({}, false).get());
         },
         {"VmStateListService: Failed in creating SVM list", "0x8000004c"}},
        {"a node that is no container",
         [](VDPlugin::InterfaceTable& t, Params&) {
             t.Set(u"CLUSTER_NODES", Nodes({Node(u"SVM-1", u"svm-1.local"),
                                            CAutoPtr<Value>(VDPAR::CreateValue(u"SVM-2"))})
                                         .get());
         },
         {"VmStateListService: Failed in creating SVM list", "0x8000004b"}},
        {"a host context without the cluster id",
         [](VDPlugin::InterfaceTable&, Params& context) { context.DeleteValue(u"HOSTID"); },
         {"VmStateListService: VDERR::Error has been catched: "}},
        {"a node without its host name",
         [](VDPlugin::InterfaceTable& t, Params&) {
             CAutoPtr<Params> node(VDPAR_CreateParams());
             node->AddValue(u"VDHST_WKS_DN", CAutoPtr<Value>(VDPAR::CreateValue(u"S")).get());
             t.Set(u"CLUSTER_NODES",
                   Nodes({CAutoPtr<Value>(VDPAR::CreateValue(node.get()))}).get());
         },
         {"VmStateListService: VDERR::Error has been catched: "}},
    };
    // Every round first puts back all the entries, because earlier cases nulled or replaced them
    // and one deleted HOSTID. A new case that touches another entry must have it reset here too.
    for (const Case& c : cases) {
        table->Set(u"GUICALLS_FAC", factory.get());
        table->Set(u"SRV_VIEWS", views.get());
        table->Set(u"NH_CONTEXT", context.get());
        table->Set(u"CLUSTER_NODES", nullptr);
        context->SetValue(u"HOSTID", CAutoPtr<Value>(VDPAR::CreateValue(u"domain-c1")).get());
        c.prepare(*table, *context);
        // Declared inside the loop so that a created service is gone before the next round changes
        // the table it was built from.
        boost::shared_ptr<IVmStateListService> service;
        const std::string error = CreationError([&] { service = MakeService(); });
        if (c.error.empty()) {
            EXPECT_EQ(error, "") << c.name;
            ASSERT_TRUE(service) << c.name;
            // Only Undefined is ruled out: the worker is already running, so the state may be
            // Requesting or may have moved on by now.
            EXPECT_NE(service->GetState(), IVmStateListService::Undefined) << c.name;
        }
        for (const std::string& part : c.error)
            EXPECT_NE(error.find(part), std::string::npos) << c.name << ": " << error;
    }
    // The tracer lives as long as the test, so these lines may come from any of the cases above.
    EXPECT_TRUE(Traced(800, "VmStateListService: Add SVM to SVM list: SVM-1(svm-1.local)"));
    EXPECT_TRUE(Traced(300, "VmStateListService: Get SVM list failed: "));
    EXPECT_TRUE(Traced(300, "value && (value->GetType() == VDPAR::Value::PARAMS_T)")) << Traces();
    EXPECT_TRUE(Traced(700, "ExtractClusterId: clusterId: domain-c1"));

    const std::string missing =
        CreationError([&] { services::CreateVmStateListService(nullptr, Host()); });
    EXPECT_NE(missing.find("pIfaces"), std::string::npos) << missing;
}

TEST_F(VmStateListTest, AConsoleErrorDuringCreationIsReportedAndBecomesItsText)
{
    // Code 0 makes the table throw a null error pointer, so both ways a console error can arrive
    // are covered.
    for (const int code : {int(VDERR::kAccessDenied), 0}) {
        CAutoPtr<RaisingInterfaces> raising(
            new RaisingInterfaces(table.get(), u"CLUSTER_NODES", code));
        const std::string error =
            CreationError([&] { services::CreateVmStateListService(raising.get(), Host()); });
        // A code may have no default message; the expected text then ends after the prefix.
        const char16_t* message = VDERR::DefaultMessage(code ? code : VDERR::kNullError);
        EXPECT_EQ(error, "VmStateListService: VDERR::Error has been catched: " +
                             VDSTD::W2A(message ? message : u""));
        const std::vector<VDERR::FailureRecord> failures = Failures();
        ASSERT_FALSE(failures.empty());
        // Failures of both rounds pile up in the fixture, so the last one belongs to this round.
        EXPECT_EQ(failures.back().level, 5);
        EXPECT_EQ(failures.back().code, code ? code : VDERR::kNullError);
    }
}

TEST_F(VmStateListTest, StatesOfTheFirstPass)
{
    SetRecords(PlainRecords(3));
    // Keeps the first pass in the console. Without it the pass could end before the recorder is
    // connected, and its only signal would be missed.
    views->ScriptChunk(0, ChunkOutcome::Hold);
    auto service = MakeService();
    StateRecorder states(service->GetStateChangedSignal());
    ASSERT_TRUE(views->WaitHeld(5000));
    EXPECT_EQ(service->GetState(), kRequesting);
    services::VmStateList list;
    // A marker item: the refused call must neither clear nor fill the caller's list.
    list.push_back(services::VmStateListItem());
    EXPECT_EQ(service->GetVmStateList(list), pyx::eInvalidState);
    EXPECT_EQ(list.size(), 1u); // left alone

    views->ReleaseHeld();
    ASSERT_TRUE(states.Wait(1));
    EXPECT_EQ(states.States(), (std::vector<IVmStateListService::StateType>{kCompleted}));
    EXPECT_NE(states.Threads()[0], std::this_thread::get_id());
    EXPECT_EQ(service->GetState(), kCompleted);
    list = ListOf(*service);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].vmName, u"vm 1");
    EXPECT_EQ(list[0].fileProtection.protectionState, services::ProtectionState::Protected);
    // Once the worker waits, the pass is over, so the count below cannot miss a late second
    // signal.
    ASSERT_TRUE(clock->WaitUntilWaiting());
    EXPECT_EQ(states.States().size(), 1u); // once
}

TEST_F(VmStateListTest, AFailedPassIsRefusedUntilAPassSucceeds)
{
    SetRecords(PlainRecords(2));
    Started started = StartService();
    IVmStateListService& service = *started.service;
    StateRecorder& states = *started.states;
    ASSERT_EQ(ListOf(service).size(), 2u);

    // The error is spent by one pass: the pass after it succeeds without the test taking anything
    // back.
    views->Raise(VDSRV::ViewOperation::Count, VDERR::kFailure, false);
    // Five records instead of two, so the final count tells a new list from the one of the first
    // pass.
    SetRecords(PlainRecords(5));
    clock->Advance(300000);
    ASSERT_TRUE(states.Wait(2));
    EXPECT_EQ(states.States()[1], kFailed);
    services::VmStateList list;
    // The two machines of the first pass are withheld as well: after a failure the service does
    // not fall back on its older list.
    EXPECT_EQ(service.GetVmStateList(list), pyx::eInvalidState);
    EXPECT_TRUE(Traced(300, "UI\tGetVmStateList: exception: "));

    // The next pass comes on time and replaces the list.
    ASSERT_TRUE(clock->WaitUntilWaiting());
    // The clock fixes a wait's end when the wait begins, as its current time plus the length. An
    // advance made before the worker waits would not count towards it, and the pass would never
    // come.
    clock->Advance(300000);
    ASSERT_TRUE(states.Wait(3));
    EXPECT_EQ(states.States()[2], kCompleted);
    EXPECT_EQ(ListOf(service).size(), 5u);
}

TEST_F(VmStateListTest, PassesRepeatEveryFiveMinutesAfterThePreviousEnded)
{
    SetRecords(PlainRecords(2));
    Started started = StartService();
    StateRecorder& states = *started.states;
    EXPECT_EQ(views->Requests().size(), 1u);
    // One millisecond short of the interval of 300000, so the wait must go on.
    clock->Advance(299999);
    // Two checks guarantee that the worker has compared its end with the advanced time. Without
    // them, seeing no new request would prove nothing.
    ASSERT_TRUE(clock->WaitUntilChecked());
    EXPECT_TRUE(clock->Waiting());
    EXPECT_EQ(views->Requests().size(), 1u);
    EXPECT_EQ(states.States().size(), 1u);
    // Now exactly 300000 ms have passed; the wait ends when the time reaches its end, not only
    // beyond it.
    clock->Advance(1);
    ASSERT_TRUE(states.Wait(2));
    EXPECT_EQ(views->Requests().size(), 2u);
    // Later passes do not go through Requesting.
    EXPECT_EQ(states.States()[1], kCompleted);
    EXPECT_EQ(started.service->GetState(), kCompleted);
}

TEST_F(VmStateListTest, ARequestWhileTheWorkerWaitsStartsAnewWithoutASignal)
{
    SetRecords(PlainRecords(2));
    Started started = StartService();
    StateRecorder& states = *started.states;
    // Holds the requested pass, so that Requesting can be read before the pass completes.
    views->ScriptChunk(0, ChunkOutcome::Hold);
    EXPECT_EQ(started.service->RequestVmStateListAsynk(), 0);
    EXPECT_EQ(started.service->GetState(), kRequesting);
    ASSERT_TRUE(views->WaitHeld(5000));
    // Still only the first pass's signal: going back to Requesting is visible through GetState but
    // is not signalled.
    EXPECT_EQ(states.States().size(), 1u);
    views->ReleaseHeld();
    ASSERT_TRUE(states.Wait(2));
    EXPECT_EQ(states.States(),
              (std::vector<IVmStateListService::StateType>{kCompleted, kCompleted}));
    EXPECT_EQ(views->Requests().size(), 2u);
}

TEST_F(VmStateListTest, ARequestDuringAPassEndsItAsFailed)
{
    SetRecords(PlainRecords(2));
    views->ScriptChunk(0, ChunkOutcome::Hold);
    auto service = MakeService();
    StateRecorder states(service->GetStateChangedSignal());
    ASSERT_TRUE(views->WaitHeld(5000));
    // The new request's pass waits in the console too.
    views->ScriptChunk(0, ChunkOutcome::Hold);
    // Ends the held pass through the factory's stop and starts a new one. The hold scripted just
    // before is for that new pass.
    EXPECT_EQ(service->RequestVmStateListAsynk(), 0);
    EXPECT_GE(factory->StopCalls(), 1u);
    ASSERT_TRUE(states.Wait(1));
    EXPECT_EQ(states.States()[0], kFailed);
    // The failed signal was the old pass's, while the state already belongs to the new request.
    // The second hold keeps it from completing before this line.
    EXPECT_EQ(service->GetState(), kRequesting);
    ASSERT_TRUE(views->WaitHeld(5000));
    views->ReleaseHeld();
    ASSERT_TRUE(states.Wait(2));
    EXPECT_EQ(states.States(), (std::vector<IVmStateListService::StateType>{kFailed, kCompleted}));
    // The stopped pass ended with the console's stop: a step of the life
    // cycle, of which the console is not told as of a failure.
    EXPECT_TRUE(Traced(700, "GetNetworkVmListAsynk: VM requesting has been stopped..."));
    EXPECT_TRUE(Failures().empty());
    EXPECT_EQ(ListOf(*service).size(), 2u);
}

TEST_F(VmStateListTest, StopReleasesAPassHeldInTheConsole)
{
    SetRecords(PlainRecords(2));
    views->ScriptChunk(0, ChunkOutcome::Hold);
    auto service = MakeService();
    StateRecorder states(service->GetStateChangedSignal());
    ASSERT_TRUE(views->WaitHeld(5000));
    service->Stop();
    // Checked without waiting: Stop returns only after the held pass has ended and its signal has
    // been sent.
    EXPECT_EQ(states.States(), (std::vector<IVmStateListService::StateType>{kFailed}));
    EXPECT_EQ(service->GetState(), kFailed);
    // No pass after a stop.
    clock->Advance(600000);
    // Real time, not the test clock's: a worker that had outlived the stop would have a chance to
    // start a pass and be noticed. The clock has moved by two intervals.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(views->Requests().size(), 1u);
    service->Stop(); // again: nothing left to end
    EXPECT_EQ(states.States().size(), 1u);
}

// A page slot queued on the GUI thread while the page stops its service
// runs after Stop, not inside it (where it could start a second worker).
TEST_F(VmStateListTest, StopRunsNoGuiWorkWhileItWaits)
{
    vzm_test::ScopedGuiContext gui;
    SetRecords(PlainRecords(2));
    views->ScriptChunk(0, ChunkOutcome::Hold);
    auto service = MakeService();
    ASSERT_TRUE(views->WaitHeld(5000));
    bool slotRan = false;
    // Queued before Stop, so a Stop that ran the thread's queue while waiting would run it and
    // make a request in the middle of the stop.
    gui->Post([&] {
        slotRan = true;
        service->RequestVmStateListAsynk();
    });
    // The console lets the held call go only a while after the stop.
    factory->SetStopReleases(false);
    // Stop blocks this thread until the pass ends, so another one has to release the call. It
    // first waits for the stop to reach the console, then leaves 50 ms in which queued work could
    // wrongly run.
    std::thread console([&] {
        factory->WaitStopCalls(1, 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        views->ReleaseHeld();
    });
    service->Stop();
    console.join();
    EXPECT_FALSE(slotRan);
    // The slot is still queued, neither run nor dropped.
    EXPECT_EQ(gui->Pending(), 1u);
    EXPECT_EQ(service->GetState(), kFailed);

    // Connected after the stop, so the failed state of the stopped pass is not recorded and the
    // first entry is the slot's own pass. This also shows that a stopped service accepts a new
    // request.
    StateRecorder states(service->GetStateChangedSignal());
    EXPECT_EQ(gui->RunAll(), 1u);
    EXPECT_TRUE(slotRan);
    ASSERT_TRUE(states.Wait(1));
    EXPECT_EQ(states.States()[0], kCompleted);
}

TEST_F(VmStateListTest, AStopAfterARecordEndsThePassAsStopped)
{
    SetRecords(PlainRecords(1200));
    Started started = StartService();
    IVmStateListService& service = *started.service;
    StateRecorder& states = *started.states;
    ASSERT_EQ(ListOf(service).size(), 1200u);

    // The console does not end the held call; it goes on once the stop flag
    // is set, and the pass ends after its first record.
    factory->SetStopReleases(false);
    // Chunks count from 0, and the first two bring 1000 of the 1200 records. The third starts with
    // vm 819 because the order is that of text: 312 numbers begin with 1, 666 with 2 to 7, then
    // come 8, 80 and 800 to 809 (990 so far), 81, and 810 to 819, which ends at 1001.
    views->ScriptChunk(2, ChunkOutcome::Hold);
    clock->Advance(300000);
    ASSERT_TRUE(views->WaitHeld(5000));
    // Releases the chunk only after the stop has been counted, so that the pass goes on with the
    // stop already asked for.
    std::thread console([&] {
        factory->WaitStopCalls(1, 5000);
        views->ReleaseHeld();
    });
    service.Stop();
    console.join();
    EXPECT_EQ(states.States(), (std::vector<IVmStateListService::StateType>{kCompleted, kFailed}));
    // The first record of the third chunk: the 1001st in the server's order.
    EXPECT_TRUE(Traced(700, "GetNetworkVmListAsynk: VM requesting has been stopped on: vm 819"))
        << Traces();
    const char16_t* cancelled = VDERR::DefaultMessage(VDERR::kCancelled);
    // Level 700, not 300: the cancel error that ends a stopped pass is traced as a normal step.
    EXPECT_TRUE(Traced(700, "GetVmStateList: stopped: " + VDSTD::W2A(cancelled)));
    // Nothing failed: no error line and no console failure.
    EXPECT_EQ(0u, CountTraced("GetVmStateList: exception: "));
    EXPECT_TRUE(Failures().empty());
}

// The console's own cancel of a reading the page did not stop is a failure
// like any other.
TEST_F(VmStateListTest, ACancelThePageDidNotAskForIsAFailure)
{
    SetRecords(PlainRecords(2));
    Started started = StartService();
    StateRecorder& states = *started.states;
    // Raises the same code a stopped pass ends with, but no stop was asked for. The service must
    // therefore go by its own stop and not by the code alone.
    views->Raise(VDSRV::ViewOperation::Count, VDERR::kCancelled, false);
    clock->Advance(300000);
    ASSERT_TRUE(states.Wait(2));
    EXPECT_EQ(states.States()[1], kFailed);
    const char16_t* cancelled = VDERR::DefaultMessage(VDERR::kCancelled);
    EXPECT_TRUE(Traced(300, "GetVmStateList: exception: " + VDSTD::W2A(cancelled)));
    const std::vector<VDERR::FailureRecord> failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, VDERR::kCancelled);
}

TEST_F(VmStateListTest, RecordsThatCannotBeShownAreSkippedAndThePassGoesOn)
{
    std::vector<CAutoPtr<Params>> records = PlainRecords(3);
    // Three records that fail in different ways: a power state with no mapping, a protection mode
    // with no mapping, and one without "vm_id".
    records.push_back(RecordBuilder(u"vm-4").Int(u"vm_powerstate", 7));
    records.push_back(RecordBuilder(u"vm-5").Extra().Int(u"NetworkProtectionMode", -1));
    records.push_back(RecordBuilder(nullptr).String(u"vm_name", u"no id"));
    SetRecords(records);
    Started started = StartService();
    EXPECT_EQ(started.states->States()[0], kCompleted);
    const services::VmStateList list = ListOf(*started.service);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].vmId, u"vm-3");
    EXPECT_TRUE(Traced(300, "ExtractSrvViewVmStateItem: unknown code 7 of \"vm_powerstate\": "
                            "Mapping for value 7 is not defined in "))
        << Traces();
    EXPECT_TRUE(Traced(300, "unknown code -1 of \"NetworkProtectionMode\""));
    EXPECT_TRUE(Traced(300, "ExtractSrvViewVmStateItem: exception: "));
    // One line for each bad record; the three good ones leave none.
    EXPECT_EQ(CountTraced("GetNetworkVmListAsynk: failed to extract info from: "), 3u);
    // The record itself is traced with it.
    bool recordTraced = false;
    // All three parts must be in one line; spread over several lines they would not show that the
    // record was traced with its failure.
    for (const testsupport::TracedLine& line : tracer.Lines())
        recordTraced |= line.text.find("failed to extract info from: ") != std::string::npos &&
                        line.text.find("vm-4") != std::string::npos &&
                        line.text.find("vm_powerstate") != std::string::npos;
    EXPECT_TRUE(recordTraced) << Traces();
}

TEST_F(VmStateListTest, AWorkerThatCannotStartEndsTheRequestAsFailed)
{
    SetRecords(PlainRecords(2));
    boost::shared_ptr<IVmStateListService> service;
    {
        UnstartableThreads refuse;
        ASSERT_TRUE(refuse.armed());
        // Creation itself does not throw when the worker cannot start; the service exists and
        // reports the failure as its state.
        service = MakeService();
        EXPECT_EQ(service->GetState(), kFailed);
    }
    // Connected after creation, so only the failure of the request below is recorded. Threads can
    // start again here.
    StateRecorder states(service->GetStateChangedSignal());
    pyx::result_t refused = 0;
    {
        UnstartableThreads refuse;
        refused = service->RequestVmStateListAsynk();
    }
    EXPECT_LT(refused, 0);
    EXPECT_EQ(service->GetState(), kFailed);
    EXPECT_EQ(states.States(), (std::vector<IVmStateListService::StateType>{kFailed}));
    // With no worker to send it, the failed state is signalled on the thread that made the
    // request, before the call returns.
    EXPECT_EQ(states.Threads()[0], std::this_thread::get_id());
    EXPECT_TRUE(Traced(300, "VmStateListService: Failed to start the worker thread: "));

    // A failed start leaves nothing behind that blocks the next request.
    EXPECT_EQ(service->RequestVmStateListAsynk(), 0);
    ASSERT_TRUE(states.Wait(2));
    EXPECT_EQ(states.States()[1], kCompleted);
}

TEST_F(VmStateListTest, TheCreationParametersCarryTheService)
{
    SetRecords(PlainRecords(1));
    boost::shared_ptr<framework::ui::CreationParameters> parameters =
        services::CreateVmStateListCreationParameters(table.get(), Host());
    boost::shared_ptr<IVmStateListService> service = services::GetVmStateListService(parameters);
    ASSERT_TRUE(service);
    EXPECT_TRUE(dynamic_cast<services::VmStateListCreationParameters*>(parameters.get()));
    // Parameters of another kind, like null ones, give an empty pointer instead of an error.
    EXPECT_FALSE(
        services::GetVmStateListService(boost::make_shared<framework::ui::CreationParameters>()));
    EXPECT_FALSE(services::GetVmStateListService(nullptr));
    // Ensures that the worker has reached its wait; otherwise the last check would also hold for
    // one that had not got there yet.
    ASSERT_TRUE(clock->WaitUntilWaiting());
    // Letting go of every share ends the worker.
    service.reset();
    // The parameters hold a share too, so the service goes only here. The check follows without a
    // wait, since letting go of the last share on this thread returns after the worker has left
    // its wait.
    parameters.reset();
    EXPECT_FALSE(clock->Waiting());
}

} // namespace
