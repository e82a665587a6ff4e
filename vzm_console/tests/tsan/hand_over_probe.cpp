// What ThreadSanitizer reports, with the suite's suppression file, about a
// value that a worker thread and the GUI thread both write. Each case is one
// run of this program (CTest checks the sanitizer's output):
//   timer-race     the GUI thread writes in a timer's slot;
//   task-race      ... in a task posted to the GUI thread's sync context,
//   call-race      ... in a call posted with PostQueuedCall,
//                  each posted before the worker writes: a race of ours;
//   task-ordered   the worker writes, then posts the task that writes;
//   call-ordered   the worker writes, then posts the call that writes:
//                  the hand-over orders the writes, nothing is reported;
//   initialiser-race  the worker reads the value, then the GUI thread loads
//                  a module whose static initialiser writes it (through
//                  an inlined constructor): a race of ours, whatever the
//                  loader orders between loads and frees;
//   reload-ordered the worker frees that module, and while its destructor
//                  runs the GUI thread loads it again (at the same address,
//                  as a rule): the new copy's initialiser writes what the
//                  old copy's destructor read, ordered by the loader;
//   release-race   the worker reads a counted console value, then the GUI
//                  thread drops its last reference, which frees it: a race
//                  of ours.
// The worker tells the GUI thread that it wrote (or read) through a relaxed
// atomic, which orders nothing, so that the race cases have their two
// accesses unordered however the threads run.
#include "framework/ui/base/queued_call.h"
#include "framework/ui/base/sync_context_helper.h"

#include <console/vdpar.h>
#include <win32/module.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

int g_value = 0;
std::atomic<bool> g_written{false};

// Waits until `flag` is set, through relaxed loads, which order nothing.
void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

void WriteOnWorker()
{
    g_value = 1;
    g_written.store(true, std::memory_order_relaxed);
}

// On the GUI thread, once the worker has written; ends the event loop.
void WriteOnGui()
{
    WaitFor(g_written);
    g_value = 2;
    QCoreApplication::exit(0);
}

void ReadOnWorker()
{
    std::printf("hand_over_probe: the worker reads %d\n", g_value);
    g_written.store(true, std::memory_order_relaxed);
}

// On the GUI thread, once the worker has read: the module's initialiser
// writes the value.
void LoadOnGui()
{
    WaitFor(g_written);
    QCoreApplication::exit(win32::LoadModule(VZM_HAND_OVER_MODULE) != nullptr ? 0 : 4);
}

// The reload-ordered case: the module loaded before the worker starts, and
// the steps of its free and its second load.
win32::ModuleHandle g_module = nullptr;
bool g_reloading = false;
std::atomic<bool> g_freeing{false};
std::atomic<bool> g_loading{false};

void FreeOnWorker()
{
    win32::FreeModule(g_module);
}

// On the GUI thread, while the worker's free runs the module's destructor.
void LoadAgainOnGui()
{
    WaitFor(g_freeing);
    g_loading.store(true, std::memory_order_relaxed);
    QCoreApplication::exit(win32::LoadModule(VZM_HAND_OVER_MODULE) != nullptr ? 0 : 4);
}

// The release-race case: a console value whose one reference the GUI
// thread holds.
VDPAR::Value* g_counted = nullptr;

void ReadCountedOnWorker()
{
    std::printf("hand_over_probe: the worker reads %d\n", g_counted->GetInt());
    g_written.store(true, std::memory_order_relaxed);
}

// On the GUI thread, once the worker has read.
void ReleaseOnGui()
{
    WaitFor(g_written);
    g_counted->Release();
    QCoreApplication::exit(0);
}

} // namespace

// What the module's initialiser writes.
extern "C" __attribute__((visibility("default"))) int* HandOverProbeValue();
int* HandOverProbeValue()
{
    return &g_value;
}

// Called by the module's destructor. In the reload-ordered case it returns
// once the GUI thread is about to load the module again, so that the load
// starts while the free is still running.
extern "C" __attribute__((visibility("default"))) void HandOverProbeUnloading();
void HandOverProbeUnloading()
{
    if (!g_reloading)
        return;
    g_freeing.store(true, std::memory_order_relaxed);
    WaitFor(g_loading);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hand_over_probe CASE\n");
        return 2;
    }
    const char* const name = argv[1];
    // A case that never reaches the GUI thread's write fails.
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(3); });

    std::function<void()> worker;
    if (std::strcmp(name, "timer-race") == 0) {
        QTimer::singleShot(0, &app, &WriteOnGui);
        worker = &WriteOnWorker;
    } else if (std::strcmp(name, "task-race") == 0 || std::strcmp(name, "task-ordered") == 0) {
        const auto context =
            framework::synccontext::SyncContextHelper::Instance().GetCurrentSyncContext();
        const bool ordered = std::strcmp(name, "task-ordered") == 0;
        worker = [context, ordered] {
            if (ordered)
                WriteOnWorker();
            context->Post(&WriteOnGui);
            if (!ordered)
                WriteOnWorker();
        };
    } else if (std::strcmp(name, "call-race") == 0 || std::strcmp(name, "call-ordered") == 0) {
        const bool ordered = std::strcmp(name, "call-ordered") == 0;
        QObject* target = &app;
        worker = [target, ordered] {
            if (ordered)
                WriteOnWorker();
            framework::ui::PostQueuedCall(target, &WriteOnGui);
            if (!ordered)
                WriteOnWorker();
        };
    } else if (std::strcmp(name, "initialiser-race") == 0) {
        QTimer::singleShot(0, &app, &LoadOnGui);
        worker = &ReadOnWorker;
    } else if (std::strcmp(name, "reload-ordered") == 0) {
        g_module = win32::LoadModule(VZM_HAND_OVER_MODULE);
        if (g_module == nullptr)
            return 4;
        g_reloading = true;
        QTimer::singleShot(0, &app, &LoadAgainOnGui);
        worker = &FreeOnWorker;
    } else if (std::strcmp(name, "release-race") == 0) {
        g_counted = VDPAR::CreateValue(int32_t{7});
        QTimer::singleShot(0, &app, &ReleaseOnGui);
        worker = &ReadCountedOnWorker;
    } else {
        std::fprintf(stderr, "hand_over_probe: unknown case %s\n", name);
        return 2;
    }
    std::thread thread(worker);
    const int result = QCoreApplication::exec();
    thread.join();
    std::printf("hand_over_probe %s: exit %d, value %d\n", name, result, g_value);
    return result;
}
