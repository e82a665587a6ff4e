/*
 * Drives the plug-in's exports InitPlugin, DeinitPlugin and QueryPluginInterface, together with
 * the GUI start, through whole life cycles, and checks reference count, step order, trace output
 * and thread. Steps go through a replaceable runner: the fixture records their names, can make the
 * one named in `failAt` fail, and `realSteps` names those whose bodies must run. The tests share
 * process-wide state (the count, the initialisation object, the GUI context, Qt's application
 * object), so a start has to be matched by a DeinitPlugin before a later start runs the steps
 * again. The last test needs no fixture and checks the compatibility object's own reference
 * counting.
 */
#include "plugin_test_support.h"

#include <environment/ienvironmentservice.h>
#include <od/accessor.h>
#include <testsupport/temp_env.h>

#include <framework/sync_context.h>

#include <console/vderr.h>
#include <win32/thread.h>

#include <QApplication>
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using plugintest::PluginFixture;
namespace init = product_detail::initialization;

using LifecycleTest = PluginFixture;

// Walks the count through 0, 1, 2, 1, 0 and 1. Only the moves from 0 to 1 and from 1 to 0 may run
// steps; the recorded steps are cleared in between, so that an empty list proves the inner calls
// did nothing but count.
TEST_F(LifecycleTest, CountsInitAndDeinitAndIgnoresAnUnmatchedDeinit)
{
    // An unmatched DeinitPlugin leaves the count at 0, so that the next
    // InitPlugin still starts the plug-in.
    DeinitPlugin();
    EXPECT_EQ(0, init::GetPluginReferenceCountForTest());
    EXPECT_TRUE(TracedAt(500, "UninitializePlugin: called without InitializePlugin"));
    EXPECT_FALSE(Ran("FreeAccessor"));

    // An assertion that stops the test, because the counts and steps checked below mean nothing
    // without a running main half.
    ASSERT_TRUE(InitPlugin());
    EXPECT_TRUE(Ran("CreateEnvironmentService"));
    EXPECT_NE(nullptr, GetAccessor());
    ClearSteps();
    EXPECT_TRUE(InitPlugin()); // only counts
    EXPECT_EQ(2, init::GetPluginReferenceCountForTest());
    EXPECT_TRUE(Steps().empty());

    DeinitPlugin();
    EXPECT_TRUE(Steps().empty()) << "one DeinitPlugin of two tears nothing down";
    EXPECT_NE(nullptr, GetAccessor());
    DeinitPlugin();
    EXPECT_EQ(nullptr, GetAccessor());
    EXPECT_TRUE(Ran("FreeAccessor"));
    EXPECT_EQ(0, init::GetPluginReferenceCountForTest());

    // A new start runs the whole main half again.
    ClearSteps();
    // The accessor and the services went with the last DeinitPlugin, so this start may not rely on
    // anything left over from the first one.
    ASSERT_TRUE(InitPlugin());
    EXPECT_TRUE(Ran("CreateEnvironmentService"));
}

// Compares complete lists, so an added, dropped or moved step fails here and the list has to be
// changed along with the start or the teardown.
TEST_F(LifecycleTest, StartsAndReleasesTheServicesInOrder)
{
    ASSERT_TRUE(InitPlugin());
    const std::vector<std::string> main = {
        "SetReconnectVariable",    "CreateEnvironmentService",
        "InitBaseServices",        "InitServiceRegistryHelper",
        "InitTextCatalog",         "RegisterTaskSettingsMetaInfo",
        "InitLocalization",        "CreateDefaultSettingsService",
        "CreateNetworkListHelper", "CreateAccessor"};
    EXPECT_EQ(main, Steps());

    ClearSteps();
    // The main half is already up at this point. The GUI half has a list of its own, because it
    // runs on the first call that needs windows and not inside InitPlugin.
    ASSERT_TRUE(init::EnsureGuiInitialized());
    const std::vector<std::string> gui = {"InstallQt",
                                          "InitQtUiLoader",
                                          "InitCertificateValidationController",
                                          "InitEventsProcessingService",
                                          "InitQtLocaliserWrapper",
                                          "CreateViewModelRegistry",
                                          "InitViewManager",
                                          "InitHelpService",
                                          "RegisterScriptGlobals",
                                          "InitProxyService"};
    EXPECT_EQ(gui, Steps());

    // No GUI context exists (Qt was not really installed): the services go
    // on the calling thread, and Qt after them.
    ClearSteps();
    DeinitPlugin();
    // The teardown is not the two start lists read backwards. It mixes both halves, for example
    // FreeAccessor (main) before FreeViewManager (GUI), and it has steps without a start step of
    // their own, such as FreeScriptEngineService. The environment service outlives the other
    // services, and Qt goes after it.
    const std::vector<std::string> teardown = {"ReleaseLiveConsoleObjects",
                                               "FreeScriptEngineService",
                                               "FreeIntaroService",
                                               "ReleaseProxyService",
                                               "FreeAccessor",
                                               "FreeNetworkListHelper",
                                               "FreeEventsHelper",
                                               "ReleaseHelpService",
                                               "FreeViewManager",
                                               "ReleaseViewModelRegistry",
                                               "FreeDefaultSettingsService",
                                               "FreeNmrInfoProviderService",
                                               "FreeSettingsMetaService",
                                               "ReleaseEventsProcessingService",
                                               "FreeQtLocaliserWrapper",
                                               "FreeLocalization",
                                               "FreeCertificateValidationController",
                                               "FreeQtUiLoader",
                                               "FreeServiceRegistryHelper",
                                               "FreeBaseServices",
                                               "ReleaseEnvironmentService",
                                               "UninstallQt"};
    EXPECT_EQ(teardown, Steps());
    std::vector<std::string> groups;
    // `rfind` with position 0 can match only at the start of the text, so it works as a prefix
    // test. `substr(3)` then drops the two letters and the tab: "UI\tVZMPlugin: Closing windows"
    // becomes "VZMPlugin: Closing windows".
    for (const auto& line : tracer.Lines())
        if (line.level == 800 && line.text.rfind("UI\tVZMPlugin: ", 0) == 0)
            groups.push_back(line.text.substr(3));
    // The teardown announces itself in groups, not step by step: six level 800 lines stand for the
    // 22 steps above, and they have to come in this order.
    const std::vector<std::string> expectedGroups = {
        "VZMPlugin: Closing windows",       "VZMPlugin: Releasing services",
        "VZMPlugin: Freeing ViewManager",   "VZMPlugin: Freeing libraries",
        "VZMPlugin: Freeing base servives", "VZMPlugin: Free QtLib"};
    EXPECT_EQ(expectedGroups, groups);
}

TEST_F(LifecycleTest, AFailedMainStartReleasesWhatItStarted)
{
    // The environment service for real: a second creation while the first
    // stayed would be refused.
    testsupport::TempUserEnvironment user;
    // Only these two steps run their real bodies. Both are needed: with the creation alone real,
    // the service would stay behind and the later starts in this test would fail for the wrong
    // reason.
    realSteps.insert({"CreateEnvironmentService", "ReleaseEnvironmentService"});
    failAt = "InitLocalization";
    EXPECT_FALSE(InitPlugin());
    EXPECT_TRUE(TracedAt(300, "InitializeMainSubsystem: step failed: InitLocalization"));
    // The failing step is recorded too, but gets no release: FreeLocalization is absent because
    // InitLocalization did not complete. What follows runs backwards through the services that
    // were up, from the service registry helper to the environment service.
    const std::vector<std::string> expected = {
        "SetReconnectVariable",      "CreateEnvironmentService",  "InitBaseServices",
        "InitServiceRegistryHelper", "InitTextCatalog",           "RegisterTaskSettingsMetaInfo",
        "InitLocalization",          "FreeServiceRegistryHelper", "FreeBaseServices",
        "ReleaseEnvironmentService"};
    EXPECT_EQ(expected, Steps());
    // The count stays raised until the console's DeinitPlugin.
    EXPECT_EQ(1, init::GetPluginReferenceCountForTest());
    EXPECT_EQ(0, QueryPluginInterface("VDPlugin::ICompatibilityInfo", nullptr));

    EXPECT_FALSE(framework::services::GetEnvironmentService());

    // A start that fails inside the base services also shuts down what they
    // had started.
    DeinitPlugin();
    // Cleared after the DeinitPlugin, so that whatever steps that call ran do not stand in front
    // of the list compared below.
    ClearSteps();
    failAt = "InitBaseServices";
    EXPECT_FALSE(InitPlugin());
    // Unlike InitLocalization above, InitBaseServices is followed by its own release although it
    // failed, since it may have started part of its services before the error. Its release must
    // therefore cope with a half-finished start.
    const std::vector<std::string> partial = {"SetReconnectVariable", "CreateEnvironmentService",
                                              "InitBaseServices", "FreeBaseServices",
                                              "ReleaseEnvironmentService"};
    EXPECT_EQ(partial, Steps());

    // Brings the count, which the failed start left raised, back to 0, so that the next InitPlugin
    // is a first one again and really runs the steps.
    DeinitPlugin();
    failAt.clear();
    EXPECT_TRUE(InitPlugin());
    EXPECT_TRUE(framework::services::GetEnvironmentService());
}

TEST_F(LifecycleTest, AFailedGuiStartReleasesWhatItCreatedAndCanStartAgain)
{
    // Qt for real: a second installation would be refused while the first
    // stayed.
    realSteps.insert({"InstallQt", "UninstallQt"});
    ASSERT_TRUE(InitPlugin());
    ClearSteps();
    failAt = "InitViewManager";
    EXPECT_FALSE(init::EnsureGuiInitialized());
    EXPECT_TRUE(TracedAt(300, "InitializeGuiSubsystem: step failed: InitViewManager"));
    // The exact reverse of the six steps completed before InitViewManager, which is itself not
    // released. This order differs from the regular teardown, where the events processing service
    // goes before the localiser wrapper.
    const std::vector<std::string> released = {"ReleaseViewModelRegistry",
                                               "FreeQtLocaliserWrapper",
                                               "ReleaseEventsProcessingService",
                                               "FreeCertificateValidationController",
                                               "FreeQtUiLoader",
                                               "UninstallQt"};
    const auto all = Steps();
    // Guards the iterator arithmetic below: with fewer recorded steps, `end() - released.size()`
    // would point before the beginning. Only the tail is compared, as the steps of the start
    // itself come first in the list.
    ASSERT_GE(all.size(), released.size());
    EXPECT_EQ(released, std::vector<std::string>(all.end() - released.size(), all.end()));
    EXPECT_FALSE(init::GetInitializationHelper()->IsGuiInitialized());

    failAt.clear();
    // After the failure the GUI half must count as not started, and the main half must still be
    // usable, because no new InitPlugin comes between the two attempts.
    EXPECT_TRUE(init::EnsureGuiInitialized());
    EXPECT_TRUE(init::EnsureGuiInitialized()) << "a second start on the same thread";
}

// The teardown is asked for on a worker while the services belong to this thread. The worker waits
// for this thread to release them, so this thread has to keep pumping, and neither may wait for
// the other while holding the plug-in lock.
TEST_F(LifecycleTest, DeinitFromAWorkerDoesNotBlockTheGuiThread)
{
    // The console's own application object, which the plug-in reuses and
    // leaves in place.
    int argc = 1;
    char name[] = "console";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    realSteps.insert({"InstallQt", "UninstallQt"});
    StartWithProduct();
    // Makes the test's thread the GUI thread; the sync context fetched next is what the worker's
    // teardown is handed over through.
    ASSERT_TRUE(init::EnsureGuiInitialized());
    const auto context = framework::GetGuiSyncContext();
    ASSERT_TRUE(context);
    const uint32_t gui = win32::GetCurrentThreadId();
    uint32_t freedOn = 0;
    // Takes the place of the runner set before, so steps are no longer recorded from here on. It
    // notes the thread that reaches FreeAccessor and still runs the real Qt steps. `freedOn` needs
    // no atomic, as it is read only after the worker has been joined.
    init::SetStepRunnerForTest([&](const char* name, const std::function<void()>& body) {
        if (std::string(name) == "FreeAccessor")
            freedOn = win32::GetCurrentThreadId();
        if (realSteps.count(name))
            body();
    });

    // A guard against a teardown that never ends, not a bound on its pace.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        DeinitPlugin();
        done = true;
    });
    // The count, read under the plug-in lock, is 0 once the worker has begun
    // the teardown and let the lock go to wait for this thread to release
    // the services; a call that needs the plug-in lock must not wait for
    // the worker in turn.
    while (init::GetPluginReferenceCountForTest() != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Pointing the variable at itself gives it a value other than null, so the check below proves
    // that the refused call cleared it.
    void* object = &object;
    EXPECT_EQ(0, QueryPluginInterface("VDPlugin::IDefaultsProvider2", &object));
    EXPECT_EQ(nullptr, object);
    // The GUI start is refused at once during the release, even on the GUI thread. Waiting here
    // would be a deadlock, since the worker needs this very thread to go on.
    EXPECT_FALSE(init::EnsureGuiInitialized());
    // This loop is what lets the teardown progress: the release work runs inside the pumping on
    // this thread. Both the context and Qt's own queue are served.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        context->ProcessMessage();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(done.load()) << "the teardown did not complete";
    // The worker uses `done` by reference, and destroying a `std::thread` that is still joinable
    // ends the process. A late teardown is therefore reported first and then still pumped to its
    // end.
    if (!done) {
        // Let the worker finish before the fixture goes.
        while (!done) {
            context->ProcessMessage();
            QCoreApplication::processEvents();
        }
    }
    worker.join();
    // `freedOn` starts as 0, so this also fails when FreeAccessor did not run at all.
    EXPECT_EQ(gui, freedOn) << "the services go on the GUI thread";
    EXPECT_TRUE(TracedAt(300, "refused on the GUI thread while the plug-in is being released"));
    EXPECT_FALSE(framework::GetGuiSyncContext());
    EXPECT_EQ(0, init::GetPluginReferenceCountForTest());
}

// The console owns no Qt: the plug-in creates the application object and,
// with a DeinitPlugin from a worker, must take it down on the GUI thread
// outside the event processing of its own dispatcher. The GUI thread pumps
// through its context, as the console pumps its window messages; a GUI
// thread that runs Qt's own processEvents keeps the application instead.
// Run in a process of its own, which no other test gave an application.
TEST_F(LifecycleTest, DeinitFromAWorkerTakesDownTheApplicationThePluginCreated)
{
    // In this style the child process starts the test program anew and runs this test from its
    // beginning, instead of carrying on from a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Called only inside the exit check, so the real Qt steps happen in the child alone. Each
    // return value other than 0 names the stage that failed: 10 the start, 11 the GUI half or the
    // application object, 12 the context, 13 the state after the teardown.
    const auto rounds = [this]() -> int {
        realSteps.insert({"InstallQt", "UninstallQt"});
        const auto& standard = product_detail::SupportedProductConfigurations()[0];
        for (int run = 0; run < 50; ++run) {
            // True for runs 9, 19, 29, 39 and 49. The round after such a one, for example run 10,
            // starts with the application still there and must nevertheless end without one.
            const bool qtPump = run % 10 == 9;
            if (!InitPlugin() || !product_detail::SelectProductConfiguration(
                                     standard, standard.productCode, standard.version))
                return 10;
            if (!init::EnsureGuiInitialized() || QCoreApplication::instance() == nullptr)
                return 11;
            const auto context = framework::GetGuiSyncContext();
            if (!context)
                return 12;
            std::atomic<bool> done{false};
            std::thread worker([&] {
                DeinitPlugin();
                done = true;
            });
            // The thread pumps in one way only per round, since the way of pumping decides whether
            // the application can be destroyed: from within Qt's own event processing it must
            // stay.
            while (!done) {
                if (qtPump)
                    QCoreApplication::processEvents();
                else
                    context->ProcessMessage();
            }
            worker.join();
            // Fails when the two sides differ: a round pumped by Qt must leave the application in
            // place, any other must have removed it. With `qtPump` false and an instance left,
            // false != true gives 13.
            if (qtPump != (QCoreApplication::instance() != nullptr))
                return 13;
        }
        return 0;
    };
    EXPECT_EXIT(std::exit(rounds()), ::testing::ExitedWithCode(0), "");
}

// The first successful GUI start ties the GUI half to its thread. A call from elsewhere is refused
// and not passed on to that thread, both directly and through an interface that needs the GUI.
TEST_F(LifecycleTest, RefusesAGuiStartFromAnotherThread)
{
    StartWithProduct();
    ASSERT_TRUE(init::EnsureGuiInitialized());
    const uint32_t gui = win32::GetCurrentThreadId();
    // The starting values are the opposite of what is expected, so each check passes only if the
    // other thread really wrote its answer. The join right after the thread's creation makes these
    // plain variables readable here.
    bool started = true;
    int32_t answered = -1;
    void* object = &answered;
    uint32_t other = 0;
    std::thread([&] {
        other = win32::GetCurrentThreadId();
        started = init::EnsureGuiInitialized();
        answered = QueryPluginInterface("VDPlugin::IDefaultsProvider2", &object);
    }).join();
    EXPECT_FALSE(started);
    EXPECT_EQ(0, answered);
    EXPECT_EQ(nullptr, object);
    // The GUI thread's id comes first and the caller's second: with ids 1200 and 3400 the text
    // ends in "1200/3400".
    const std::string check =
        "Trying to initialize GUI from non GUI thread: " + std::to_string(gui) + "/" +
        std::to_string(other);
    EXPECT_TRUE(TracedAt(300, "InitializeGuiSubsystem: ")) << check;
    EXPECT_TRUE(tracer.Contains(check));
    EXPECT_TRUE(TracedAt(300, "OD: Query interface VDPlugin::IDefaultsProvider2 failed: "));
}

// Goes through the refusals in the order the state allows them: null out pointer, invalid
// configuration, main half not started, then unknown or unsupported names. With neither
// configuration nor start in place, the configuration is what gets reported.
TEST_F(LifecycleTest, QueryPluginInterfaceAnswersByNameAndState)
{
    void* object = &object;
    EXPECT_EQ(0, QueryPluginInterface("VDPlugin::ICompatibilityInfo", nullptr));
    EXPECT_TRUE(tracer.Lines().empty()) << "a null out pointer traces nothing";

    // Not started: the configuration is not valid yet.
    EXPECT_EQ(0, QueryPluginInterface("VDPlugin::ICompatibilityInfo", &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_TRUE(TracedAt(
        300, "OD: Query interface: VDPlugin::ICompatibilityInfo failed (invalid configuration)"));

    // A valid configuration without a started main half.
    const auto& standard = product_detail::SupportedProductConfigurations()[0];
    // Selects a product without InitPlugin, which separates the two states: the configuration is
    // now valid, yet the query is still refused.
    ASSERT_TRUE(product_detail::SelectProductConfiguration(standard, standard.productCode,
                                                           standard.version));
    EXPECT_EQ(0, QueryPluginInterface("VDPlugin::ICompatibilityInfo", &object));
    EXPECT_TRUE(TracedAt(
        300, "OD: Query interface: VDPlugin::ICompatibilityInfo failed (not initialized)"));

    StartWithProduct();
    struct Case
    {
        const char* name;
        const char* trace; // level 300
    } refused[] = {
        {nullptr, "OD: interface not found: (null)"},
        {"VDPlugin::IPropGrouping", "OD: interface not found: VDPlugin::IPropGrouping"},
        {"VDPlugin::IInitialPageIndex", "OD: VDPlugin::IInitialPageIndex not yet supported"},
        {"VDPlugin::IProductEvents", "OD: VDPlugin::IProductEvents not yet supported"},
        {"vdplugin::icompatibilityinfo", "OD: interface not found: vdplugin::icompat"},
    };
    // Trace and pointer are reset for each case, so that no case can pass on what the one before
    // it left. The names cover null, which is traced as "(null)", and a lower-case spelling, since
    // names are matched with regard to case.
    for (const Case& c : refused) {
        tracer.Clear();
        object = &object;
        EXPECT_EQ(0, QueryPluginInterface(c.name, &object)) << c.trace;
        EXPECT_EQ(nullptr, object);
        EXPECT_TRUE(TracedAt(300, c.trace)) << c.trace;
    }

    tracer.Clear();
    ASSERT_EQ(1, QueryPluginInterface("VDPlugin::ICompatibilityInfo", &object));
    EXPECT_TRUE(TracedAt(700, "OD: Query interface: VDPlugin::ICompatibilityInfo"));
    // The cast from `void*` is valid only because the call stores a pointer to exactly this
    // interface type; a pointer to another base of the object would be misread here.
    auto* info = static_cast<VDPlugin::ICompatibilityInfo*>(object);
    // A new object each call, owned by the caller.
    void* second = nullptr;
    ASSERT_EQ(1, QueryPluginInterface("VDPlugin::ICompatibilityInfo", &second));
    EXPECT_NE(object, second);
    // An answer of 0 shows that the caller held the only reference, so neither object may be
    // touched after its Release.
    EXPECT_EQ(0, info->Release());
    EXPECT_EQ(0, static_cast<VDPlugin::ICompatibilityInfo*>(second)->Release());
}

TEST_F(LifecycleTest, TheDefaultsProviderStartsTheGuiOnItsCaller)
{
    StartWithProduct();
    ClearSteps();
    void* object = nullptr;
    // The answer itself is left open, as this test is about the side effect: asking for the
    // interface starts the GUI half on the calling thread. An object that does come back still has
    // to be released.
    QueryPluginInterface("VDPlugin::IDefaultsProvider", &object);
    EXPECT_TRUE(Ran("InstallQt"));
    EXPECT_EQ(win32::GetCurrentThreadId(), init::GetInitializationHelper()->GetGuiThreadId());
    if (object)
        static_cast<VDPlugin::IDefaultsProvider*>(object)->Release();
}

TEST(CompatibilityInfoTest, AnswersItsOwnNamesAndNoCompatibility)
{
    // The new object starts with one reference. Each answered QueryInterface adds one, so the
    // Release in the loop gives 1, and the last Release of the test gives 0.
    auto* info = new init::CCompatibilityInfo();
    struct Case
    {
        const char* name;
        bool answered;
    } cases[] = {{"VDSTD::VDBaseQI", true},
                 {"VDPlugin::ICompatibilityInfo", true},
                 {"VDPlugin::IPropGrouping2", false},
                 {"vdstd::vdbaseqi", false},
                 {nullptr, false}};
    for (const Case& c : cases) {
        void* out = &out;
        EXPECT_EQ(c.answered, info->QueryInterface(c.name, &out)) << (c.name ? c.name : "null");
        if (c.answered) {
            EXPECT_EQ(static_cast<VDPlugin::ICompatibilityInfo*>(info), out);
            EXPECT_EQ(1, info->Release());
        } else {
            EXPECT_EQ(nullptr, out);
        }
    }
    // A null out pointer is treated differently here than in QueryPluginInterface, which just
    // answers 0: this method throws. The error is thrown as a pointer, so the handler catches a
    // pointer and has to release it.
    try {
        info->QueryInterface("VDSTD::VDBaseQI", nullptr);
        ADD_FAILURE() << "no console error";
    } catch (VDERR::Error* error) {
        EXPECT_STREQ("VDSTD", error->GetModule());
        EXPECT_EQ(1187, error->GetCode());
        EXPECT_EQ(std::u16string(u"ppObject"), error->GetParam());
        error->Release();
    }
    int a = 0;
    // One variable serves all four arguments because only the answer matters. The second call
    // shows that null is accepted for each of them.
    EXPECT_FALSE(info->QueryCompatibility(&a, &a, &a, &a));
    EXPECT_FALSE(info->QueryCompatibility(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, info->Release());
}

} // namespace
