#include <brixel/brenn_bridge.h>

#include <pyx/exceptions.h>
#include <pyx/itracer.h>
#include <pyx/itracer_config.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

#include <win32/thread.h>

#include <cstring>
#include <new>

namespace brixel {
namespace brenn {

const char16_t* const kCoreFileName = u"brcore.so";

namespace {

std::atomic<IBrennObject*> g_currentRoot{nullptr};

} // namespace

IBrennObject* GetCurrentRoot() noexcept
{
    return g_currentRoot.load(std::memory_order_acquire);
}

pyx::result_t BrennToPyxResult(result_t result) noexcept
{
    switch (static_cast<uint32_t>(result)) {
    case 1:
    case 2:
        return pyx::sOK;
    case 3:
        return pyx::sFalse;
    case 0x8000D002u:
        return pyx::eNotFound;
    case 0x800000D1u:
        return pyx::eAlreadyExists;
    case 0x800000C2u:
        return pyx::eNotInitialized;
    case 0x800000C5u:
        return pyx::eNotFound;
    default:
        return result;
    }
}

result_t PyxToBrennResult(pyx::result_t result) noexcept
{
    switch (static_cast<uint32_t>(result)) {
    case 1:
        return kFalse;
    case 0x80010105u:
        return kAlreadyExists;
    case 0x80010102u:
    case 0x80010103u:
    case 0x8000004Cu:
        return kNotFound;
    case 0x8000006Bu:
        return kNotInitialized;
    default:
        return result;
    }
}

uint32_t PyxToBrennTraceLevel(uint32_t level) noexcept
{
    switch (level) {
    case 0:
    case 100:
        return 0;
    case 200:
        return 100;
    case 300:
    case 400:
        return 300;
    case 500:
        return 350;
    case 600:
        return 400;
    case 700:
        return 500;
    case 800:
        return 700;
    case 900:
        return 800;
    case 1000:
        return 900;
    default:
        return 0x7FFFFFFFu;
    }
}

uint32_t BrennToPyxTraceLevel(uint32_t level) noexcept
{
    switch (level) {
    case 0:
        return 100;
    case 100:
        return 200;
    case 200:
    case 300:
        return 300;
    case 350:
        return 500;
    case 400:
        return 600;
    case 500:
        return 700;
    case 600:
    case 700:
    case 750:
        return 800;
    case 800:
        return 900;
    case 900:
        return 1000;
    default:
        return 0;
    }
}

result_t MakeCorePath(const pyx::string16_t& folder, pyx::string16_t& path) noexcept
{
    // An empty folder would load the bare name from the system's search
    // path, which may hold any module of that name.
    if (folder.empty())
        return kInvalidArgument;
    const uint32_t nameLength = pyx::char_traits<char16_t>::length(kCoreFileName);
    const bool needsSeparator = folder[folder.size() - 1] != u'/';
    const uint64_t length =
        static_cast<uint64_t>(folder.size()) + (needsSeparator ? 1 : 0) + nameLength;
    if (length + 1 > kMaxCorePath)
        return kInvalidArgument;
    try {
        pyx::string16_t made;
        made.reserve(static_cast<uint32_t>(length));
        made.append(folder);
        if (needsSeparator)
            made.push_back(u'/');
        made.append(kCoreFileName, nameLength);
        path = static_cast<pyx::string16_t&&>(made);
    } catch (...) {
        return kOutOfMemory;
    }
    return kOk;
}

result_t LoadCore(const pyx::string16_t& folder, win32::ModuleHandle& module, IBrennObject*& root,
                  result_t& lastResult) noexcept
{
    pyx::string16_t path;
    const result_t made = MakeCorePath(folder, path);
    if (made < 0) {
        lastResult = made;
        return made;
    }
    module = win32::LoadModule(path.c_str());
    if (!module) {
        lastResult = kCoreNotLoaded;
        return lastResult;
    }
    lastResult = kNoLoadEntry;
    const auto load =
        reinterpret_cast<BrennLoadFunction>(win32::GetProcAddress(module, "BrennLoad"));
    if (load) {
        IBrennObject* loaded = nullptr;
        lastResult = load(&loaded, kLoadFlags, nullptr, nullptr, nullptr);
        // A success without a root would leave every later step without one.
        if (lastResult >= 0 && !loaded)
            lastResult = kNullObject;
        if (lastResult >= 0) {
            root = loaded;
            g_currentRoot.store(loaded, std::memory_order_release);
        }
    }
    return lastResult;
}

void UnloadCore(win32::ModuleHandle& module, IBrennObject*& root, result_t& lastResult) noexcept
{
    if (!module)
        return;
    // Readers of the current root stop finding it before it goes.
    g_currentRoot.store(nullptr, std::memory_order_release);
    if (root) {
        const auto unload =
            reinterpret_cast<BrennUnloadFunction>(win32::GetProcAddress(module, "BrennUnload"));
        if (unload)
            lastResult = unload(root);
        root = nullptr;
    }
    win32::FreeModule(module);
    module = nullptr;
}

uint32_t QueryPyxTraceLevel(pyx::ITracer* tracer) noexcept
{
    if (!tracer)
        return 0;
    try {
        pyx::objptr_t<pyx::ITracerConfigurator> configurator;
        if (PYX_FAILED(pyx::QueryInterface(tracer, configurator.Ref())) || !configurator) {
            pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                                   "Tracer have to support ITracerConfigurator interface");
            return 0;
        }
        uint32_t level = 0;
        if (PYX_FAILED(configurator->GetTraceLevel(&level))) {
            pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                                   "Failed to get PYX trace level");
            return 0;
        }
        return level;
    } catch (...) {
        pyx::detail::TraceLine(tracer, pyx::trace_level::Error, "Failed to get PYX trace level");
        return 0;
    }
}

} // namespace brenn

PyxToBrennTracer& PyxToBrennTracer::Instance() noexcept
{
    static PyxToBrennTracer instance;
    return instance;
}

PyxToBrennTracer::~PyxToBrennTracer()
{
    if (m_tracer)
        pyx::detail::ReleaseObject(m_tracer);
}

void PyxToBrennTracer::Lock() const noexcept
{
    while (m_lock.exchange(1, std::memory_order_acquire) == 1)
        win32::SwitchToThread();
}

void PyxToBrennTracer::Unlock() const noexcept
{
    m_lock.exchange(0, std::memory_order_release);
}

pyx::ITracer* PyxToBrennTracer::Exchange(pyx::ITracer* tracer) noexcept
{
    Lock();
    pyx::ITracer* old = m_tracer;
    m_tracer = tracer;
    Unlock();
    return old;
}

pyx::objptr_t<pyx::ITracer> PyxToBrennTracer::Acquire() const noexcept
{
    Lock();
    pyx::objptr_t<pyx::ITracer> tracer(m_tracer);
    Unlock();
    return tracer;
}

bool PyxToBrennTracer::HoldsTracer() const noexcept
{
    Lock();
    const bool holds = m_tracer != nullptr;
    Unlock();
    return holds;
}

void PyxToBrennTracer::Install(uint32_t level, pyx::ITracer* tracer)
{
    if (level == 0 || !tracer)
        return;
    brenn::IBrennObject* root = brenn::GetCurrentRoot();
    if (!root)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__,
                                              brenn::BrennToPyxResult(brenn::kNullObject));

    pyx::result_t result = brenn::BrennToPyxResult(root->SetPointerProperty(
        brenn::kPropertyCallback, reinterpret_cast<void*>(&PyxToBrennTracer::TraceCallback)));
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result);

    result = brenn::BrennToPyxResult(
        root->SetTraceLevel(brenn::kTraceChannelCore, brenn::PyxToBrennTraceLevel(level), 0));
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result);

    pyx::detail::AddRef(tracer);
    pyx::ITracer* old = Exchange(tracer);
    if (old)
        pyx::detail::ReleaseObject(old);
}

void PyxToBrennTracer::Reset() noexcept
{
    if (brenn::IBrennObject* root = brenn::GetCurrentRoot())
        root->SetPointerProperty(brenn::kPropertyCallback, nullptr);
    pyx::ITracer* old = Exchange(nullptr);
    if (old)
        pyx::detail::ReleaseObject(old);
}

void PyxToBrennTracer::TraceCallback(const char* text, void*, uint32_t level) noexcept
{
    pyx::objptr_t<pyx::ITracer> tracer = Instance().Acquire();
    if (!tracer || !text)
        return;
    const size_t length = std::strlen(text);
    if (length > 0x7FFFFFFFu)
        return;
    const uint32_t size = static_cast<uint32_t>(length);
    try {
        pyx::detail::TraceRecord record;
        record.tracer = tracer.get();
        if (tracer->BeginRecord(brenn::BrennToPyxTraceLevel(level), &record, size) != 0 ||
            !record.buffer)
            return;
        std::memcpy(record.buffer, text, size);
        tracer->CommitRecord(record.buffer, size);
    } catch (...) {
        // Nothing may leave a callback into the core: the record is dropped.
    }
}

} // namespace brixel
