// The link between the pyx world and the older Brenn framework's core: loading
// and unloading "brcore.so", the translation of results and trace levels, and
// the adapter that routes the core's trace output into the process tracer.
#pragma once

#include <brixel/brenn_core.h>

#include <pyx/base.h>
#include <pyx/objptr.h>
#include <pyx/string.h>

#include <win32/module.h>

#include <atomic>
#include <cstdint>

namespace pyx {
class ITracer;
} // namespace pyx

namespace brixel {
namespace brenn {

// The file name of the core inside its folder.
extern const char16_t* const kCoreFileName;
// Longest core path, in UTF-16 units with the terminator.
constexpr uint32_t kMaxCorePath = 32000;

// The root of the loaded core, or null. Set by a successful LoadCore and
// cleared by UnloadCore, which run on the thread that starts and shuts down
// the service host; the tracer adapter, the message receivers and the
// environment proxy read it from any thread.
IBrennObject* GetCurrentRoot() noexcept;

// Brenn result -> pyx result, and back.
pyx::result_t BrennToPyxResult(result_t result) noexcept;
result_t PyxToBrennResult(pyx::result_t result) noexcept;
// Trace levels: pyx -> Brenn (the adapter's installation), Brenn -> pyx
// (every Brenn trace record). Levels without a counterpart give 0x7FFFFFFF
// and 0 respectively.
uint32_t PyxToBrennTraceLevel(uint32_t level) noexcept;
uint32_t BrennToPyxTraceLevel(uint32_t level) noexcept;

// The core's path in `folder`: the folder, "/" unless it ends with one, and
// the core's file name. Brenn results: kOk; kInvalidArgument for an empty
// folder (the core is never looked for on the search path) or a path of
// more than kMaxCorePath units; kOutOfMemory.
result_t MakeCorePath(const pyx::string16_t& folder, pyx::string16_t& path) noexcept;

// Loads the core from `folder` and starts it. `module` and `root` must be
// null. Returns the Brenn result, also stored in `lastResult`:
// kCoreNotLoaded when the module cannot be loaded (nothing is held then),
// kNoLoadEntry when it lacks BrennLoad, else BrennLoad's result. The module
// stays loaded (in `module`) even when BrennLoad is missing or fails; on
// success `root` is the new root and also the current root.
result_t LoadCore(const pyx::string16_t& folder, win32::ModuleHandle& module, IBrennObject*& root,
                  result_t& lastResult) noexcept;

// Calls BrennUnload for a root that was obtained (its result goes to
// `lastResult`), clears the root and the current root, frees the module.
// Does nothing when no module is loaded.
void UnloadCore(win32::ModuleHandle& module, IBrennObject*& root, result_t& lastResult) noexcept;

// The tracer's current level through its pyx::ITracerConfigurator, for the
// adapter's installation. 0 (and a level-300 trace through the tracer) when
// it has no configurator or the level cannot be read; 0 for a null tracer.
uint32_t QueryPyxTraceLevel(pyx::ITracer* tracer) noexcept;

} // namespace brenn

// Routes the Brenn core's trace output into a pyx tracer. One per process,
// created on first use; it releases a tracer it still holds at process exit.
class PyxToBrennTracer
{
public:
    static PyxToBrennTracer& Instance() noexcept;

    // A level of 0 or a null tracer installs nothing. Otherwise sets the
    // current root's trace callback and trace level (the level translated
    // to Brenn) and holds the tracer. A failing step throws
    // pyx::CheckResultFailedException with the translated result (no current
    // root: kNullObject).
    void Install(uint32_t level, pyx::ITracer* tracer);

    // Clears the current root's trace callback (result ignored) and releases
    // the held tracer.
    void Reset() noexcept;

    bool HoldsTracer() const noexcept;

    // The callback the core calls for each record: written to the held
    // tracer at the translated level, text without its terminator. Dropped
    // when no tracer is held or the tracer refuses the record.
    static void TraceCallback(const char* text, void* unused, uint32_t level) noexcept;

private:
    PyxToBrennTracer() noexcept = default;
    ~PyxToBrennTracer();

    // Exchanges the held tracer under the spin lock; returns the old one,
    // whose reference the caller takes over.
    pyx::ITracer* Exchange(pyx::ITracer* tracer) noexcept;
    // A counted copy of the held tracer, or null.
    pyx::objptr_t<pyx::ITracer> Acquire() const noexcept;
    void Lock() const noexcept;
    void Unlock() const noexcept;

    mutable std::atomic<int32_t> m_lock{0};
    pyx::ITracer* m_tracer = nullptr; // one reference while held
};

} // namespace brixel
