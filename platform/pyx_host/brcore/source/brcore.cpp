// The Brenn core: the root object and its properties, message receivers and
// the delivery of messages to them, string objects, the core's heap and name
// table, and the core's own trace output through the root's trace callback.
// The operations and their results are described in brixel/brenn_core.h.
//
// One mutex guards all of the core's state. Callbacks (messages, trace
// records) are called with it released; an object being closed waits until
// the messages being delivered to it have returned.
#include <brixel/brenn_core.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace brixel::brenn;

class CoreObject;

struct Registration
{
    uint32_t messageClass;
    uint32_t priority;
    CoreObject* handler;
    uint64_t sequence;
};

// The state of a loaded core.
struct Core
{
    CoreObject* root = nullptr;
    uint32_t loads = 0;
    std::set<CoreObject*> objects;           // every open object but the root
    std::vector<Registration> registrations; // ordered by priority, then sequence
    uint64_t nextSequence = 1;
    bool traceLevelSet = false;
    uint32_t traceLevel = 0;
    std::unordered_map<void*, uint32_t> heap;
    std::map<std::pair<uint32_t, std::string>, uint32_t> names;
    uint32_t nextAtom = 1;
    uint32_t activeDeliveries = 0;
};

std::mutex g_mutex;
std::condition_variable g_idle; // a delivery ended
Core* g_core = nullptr;

// The objects whose messages this thread is delivering, innermost first.
struct DeliveryFrame
{
    CoreObject* object;
    DeliveryFrame* next;
};
thread_local DeliveryFrame* t_deliveries = nullptr;

bool IsDeliveringOnThisThread(const CoreObject* object) noexcept
{
    for (DeliveryFrame* frame = t_deliveries; frame; frame = frame->next)
        if (frame->object == object)
            return true;
    return false;
}

// Writes one record of the core's own trace output when the root has a trace
// callback and the level is enabled. Called without g_mutex held.
void Trace(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The UTF-16 length of a NUL-terminated UTF-8 text; false for broken UTF-8
// (overlong forms, surrogates, values above U+10FFFF, cut sequences).
bool Utf16LengthOfUtf8(const char* text, uint64_t& units) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    units = 0;
    while (*p) {
        const unsigned char lead = *p;
        uint32_t codePoint;
        int extra;
        if (lead < 0x80) {
            codePoint = lead;
            extra = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            codePoint = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            codePoint = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            codePoint = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (*p & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < kSmallest[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        units += codePoint > 0xFFFF ? 2 : 1;
    }
    return true;
}

class CoreObject final : public IBrennString
{
public:
    explicit CoreObject(uint32_t kind) noexcept : m_kind(kind) {}

    uint32_t ReadProperty32(uint32_t id) override { return id == kPropertyObjectKind ? m_kind : 0; }

    result_t CreateObject(IBrennObject** object, uint32_t kind, uint32_t, void*) override
    {
        if (m_kind != kKindRoot || !object)
            return kInvalidArgument;
        if (kind != kKindMessageReceiver && kind != kKindString)
            return kInvalidArgument;
        CoreObject* created = new (std::nothrow) CoreObject(kind);
        if (!created)
            return kOutOfMemory;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            try {
                g_core->objects.insert(created);
            } catch (...) {
                delete created;
                return kOutOfMemory;
            }
        }
        *object = created;
        Trace(level::Detail, "brcore: object %p of kind %u created", static_cast<void*>(created),
              kind);
        return kOk;
    }

    result_t FinishCreation() override
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (m_finished)
            return kOkExisting;
        if (m_kind == kKindMessageReceiver && !m_properties.count(kPropertyCallback))
            return kNotInitialized;
        m_finished = true;
        return kOk;
    }

    void Close() override
    {
        if (m_kind == kKindRoot)
            return;
        {
            std::unique_lock<std::mutex> lock(g_mutex);
            auto& registrations = g_core->registrations;
            registrations.erase(
                std::remove_if(registrations.begin(), registrations.end(),
                               [this](const Registration& r) { return r.handler == this; }),
                registrations.end());
            m_closing = true;
            g_core->objects.erase(this);
            if (IsDeliveringOnThisThread(this)) {
                // Closed from inside its own message: the delivery that
                // returns last deletes it.
                m_deleteWhenIdle = true;
                return;
            }
            g_idle.wait(lock, [this] { return m_inFlight == 0; });
        }
        Trace(level::Detail, "brcore: object %p closed", static_cast<void*>(this));
        delete this;
    }

    result_t RegisterMessageHandler(uint32_t messageClass, uint32_t priority, IBrennObject* root,
                                    uint32_t, void*, void*, uint32_t) override
    {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (!g_core || root != g_core->root || m_kind == kKindRoot || m_closing)
                return kInvalidArgument;
            auto& registrations = g_core->registrations;
            for (const Registration& r : registrations)
                if (r.handler == this && r.messageClass == messageClass)
                    return kAlreadyExists;
            const Registration added{messageClass, priority, this, g_core->nextSequence++};
            try {
                const auto at = std::upper_bound(registrations.begin(), registrations.end(), added,
                                                 [](const Registration& a, const Registration& b) {
                                                     return a.priority < b.priority;
                                                 });
// g++ 12 reports a dangling pointer inside vector::insert's copy of `added`,
// which lives until the end of this block: a known false positive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
                registrations.insert(at, added);
#pragma GCC diagnostic pop
            } catch (...) {
                return kOutOfMemory;
            }
        }
        Trace(level::Info, "brcore: object %p handles message class 0x%08x",
              static_cast<void*>(this), messageClass);
        return kOk;
    }

    result_t UnregisterMessageHandler(uint32_t messageClass, IBrennObject* root) override
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_core || root != g_core->root)
            return kInvalidArgument;
        auto& registrations = g_core->registrations;
        const auto found =
            std::find_if(registrations.begin(), registrations.end(), [&](const Registration& r) {
                return r.handler == this && r.messageClass == messageClass;
            });
        if (found == registrations.end())
            return kNotFound;
        registrations.erase(found);
        return kOk;
    }

    result_t SetTraceLevel(uint32_t channel, uint32_t traceLevel, uint32_t) override
    {
        if (m_kind != kKindRoot || channel != kTraceChannelCore)
            return kInvalidArgument;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_core->traceLevel = traceLevel;
            g_core->traceLevelSet = true;
        }
        Trace(level::Info, "brcore: trace level %u", traceLevel);
        return kOk;
    }

    result_t NameOperation(uint32_t* value, const char* name, uint32_t length,
                           uint32_t scope) override
    {
        if (m_kind != kKindRoot || !value || !name)
            return kInvalidArgument;
        uint64_t units = 0;
        if (!Utf16LengthOfUtf8(name, units) || units != length)
            return kInvalidArgument;
        std::lock_guard<std::mutex> lock(g_mutex);
        try {
            const auto inserted =
                g_core->names.emplace(std::make_pair(scope, std::string(name)), g_core->nextAtom);
            *value = inserted.first->second;
            if (!inserted.second)
                return kOkExisting;
        } catch (...) {
            return kOutOfMemory;
        }
        ++g_core->nextAtom;
        return kOk;
    }

    result_t AllocateMemory(void** block, uint32_t size) override
    {
        if (m_kind != kKindRoot || !block)
            return kInvalidArgument;
        void* allocated = std::malloc(size ? size : 1);
        if (!allocated)
            return kOutOfMemory;
        std::lock_guard<std::mutex> lock(g_mutex);
        try {
            g_core->heap.emplace(allocated, size);
        } catch (...) {
            std::free(allocated);
            return kOutOfMemory;
        }
        *block = allocated;
        return kOk;
    }

    void FreeMemory(void* block) override
    {
        if (m_kind != kKindRoot || !block)
            return;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            const auto found = g_core->heap.find(block);
            if (found != g_core->heap.end()) {
                g_core->heap.erase(found);
                std::free(block);
                return;
            }
        }
        Trace(level::Error, "brcore: FreeMemory(%p): not a block of this heap", block);
    }

    void* ReadPointerProperty(uint32_t id) override
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto found = m_properties.find(id);
        return found == m_properties.end() ? nullptr : found->second;
    }

    result_t SetPointerProperty(uint32_t id, void* value) override
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!value) {
            m_properties.erase(id);
            return kOk;
        }
        try {
            m_properties[id] = value;
        } catch (...) {
            return kOutOfMemory;
        }
        return kOk;
    }

    result_t SendMessage(uint32_t messageClass, uint32_t messageId, IBrennObject* sender,
                         IBrennObject* context) override
    {
        if (m_kind != kKindRoot)
            return kInvalidArgument;
        const result_t answer = Deliver(messageClass, messageId, sender, context);
        Trace(level::Detail, "brcore: message 0x%08x:0x%08x answered 0x%08x", messageClass,
              messageId, static_cast<uint32_t>(answer));
        return answer;
    }

    result_t ExportText(uint32_t first, uint32_t count, char16_t* buffer, uint32_t bufferBytes,
                        uint32_t codePage, uint32_t flags) override
    {
        if (!IsTransfer(codePage, flags))
            return kInvalidArgument;
        std::lock_guard<std::mutex> lock(g_mutex);
        if (first > m_text.size())
            return kInvalidArgument;
        const size_t units = Span(m_text.size() - first, count);
        if (units == 0)
            return kOk;
        if (!buffer || bufferBytes / 2 < units)
            return kBufferTooSmall;
        std::memcpy(buffer, m_text.data() + first, units * sizeof(char16_t));
        return kOk;
    }

    result_t ImportText(uint32_t position, const char16_t* text, uint32_t length, uint32_t codePage,
                        uint32_t flags) override
    {
        if (!IsTransfer(codePage, flags) || !text)
            return kInvalidArgument;
        size_t units = length;
        if (units == 0)
            while (text[units])
                ++units;
        std::lock_guard<std::mutex> lock(g_mutex);
        if (position > m_text.size())
            return kInvalidArgument;
        try {
            std::u16string replaced(m_text, 0, position);
            replaced.append(text, units);
            m_text.swap(replaced);
        } catch (...) {
            return kOutOfMemory;
        }
        return kOk;
    }

    result_t MeasureText(uint32_t* bytes, uint32_t count, uint32_t codePage,
                         uint32_t flags) override
    {
        if (!IsTransfer(codePage, flags) || !bytes)
            return kInvalidArgument;
        std::lock_guard<std::mutex> lock(g_mutex);
        const size_t units = Span(m_text.size(), count);
        if (units > 0x7FFFFFFFu)
            return kBufferTooSmall;
        *bytes = static_cast<uint32_t>(units * sizeof(char16_t));
        return kOk;
    }

    // Called with g_mutex held by the core's unload: no delivery runs.
    static void DestroyUnlocked(CoreObject* object) noexcept
    {
        delete object;
    }

private:
    ~CoreObject() = default;

    bool IsTransfer(uint32_t codePage, uint32_t flags) const noexcept
    {
        return m_kind == kKindString && codePage == kCodePageUtf16 && flags == kTransferFlags;
    }
    static size_t Span(size_t available, uint32_t count) noexcept
    {
        return count == kRangeAll ? available : std::min<size_t>(available, count);
    }

    result_t Deliver(uint32_t messageClass, uint32_t messageId, IBrennObject* sender,
                     IBrennObject* context)
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        std::vector<uint64_t> order;
        try {
            for (const Registration& r : g_core->registrations)
                if (r.messageClass == messageClass)
                    order.push_back(r.sequence);
        } catch (...) {
            return kOutOfMemory;
        }
        ++g_core->activeDeliveries;
        result_t answer = kNotHandled;
        for (const uint64_t sequence : order) {
            // Handlers may have gone or come while the lock was released.
            const auto found =
                std::find_if(g_core->registrations.begin(), g_core->registrations.end(),
                             [sequence](const Registration& r) { return r.sequence == sequence; });
            if (found == g_core->registrations.end())
                continue;
            CoreObject* handler = found->handler;
            const auto callback = handler->m_properties.find(kPropertyCallback);
            if (!handler->m_finished || handler->m_closing ||
                callback == handler->m_properties.end())
                continue;
            const auto function = reinterpret_cast<MessageCallback>(callback->second);

            ++handler->m_inFlight;
            DeliveryFrame frame{handler, t_deliveries};
            t_deliveries = &frame;
            lock.unlock();
            answer = function(handler, messageClass, messageId, sender, context, nullptr, 0);
            lock.lock();
            t_deliveries = frame.next;
            if (--handler->m_inFlight == 0) {
                if (handler->m_deleteWhenIdle)
                    delete handler;
                g_idle.notify_all();
            }
            if (answer != kNotHandled)
                break;
        }
        if (--g_core->activeDeliveries == 0)
            g_idle.notify_all();
        return answer;
    }

    const uint32_t m_kind;
    // Guarded by g_mutex.
    bool m_finished = m_kind == kKindRoot;
    bool m_closing = false;
    bool m_deleteWhenIdle = false;
    uint32_t m_inFlight = 0;
    std::map<uint32_t, void*> m_properties;
    std::u16string m_text;

    friend void Trace(uint32_t, const char*, ...);
};

void Trace(uint32_t traceLevel, const char* format, ...)
{
    TraceCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_core || !g_core->traceLevelSet || traceLevel > g_core->traceLevel)
            return;
        const auto found = g_core->root->m_properties.find(kPropertyCallback);
        if (found == g_core->root->m_properties.end())
            return;
        callback = reinterpret_cast<TraceCallback>(found->second);
    }
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    text[sizeof text - 1] = '\0'; // a cut record is still terminated
    callback(text, nullptr, traceLevel);
}

} // namespace

extern "C" __attribute__((visibility("default"))) result_t BrennLoad(IBrennObject** root, uint32_t,
                                                                     void*, void*, void*)
{
    if (!root)
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_core) {
        ++g_core->loads;
        *root = g_core->root;
        return kOkExisting;
    }
    Core* core = new (std::nothrow) Core();
    CoreObject* created = new (std::nothrow) CoreObject(kKindRoot);
    if (!core || !created) {
        delete core;
        if (created)
            CoreObject::DestroyUnlocked(created);
        return kOutOfMemory;
    }
    core->root = created;
    core->loads = 1;
    g_core = core;
    *root = created;
    return kOk;
}

extern "C" __attribute__((visibility("default"))) result_t BrennUnload(IBrennObject* root)
{
    std::unique_lock<std::mutex> lock(g_mutex);
    if (!g_core || root != g_core->root || t_deliveries)
        return kInvalidArgument;
    if (--g_core->loads > 0)
        return kOk;
    g_idle.wait(lock, [] { return g_core->activeDeliveries == 0; });
    Core* core = g_core;
    g_core = nullptr;
    // What the core's clients left open goes with the core.
    for (CoreObject* object : core->objects)
        CoreObject::DestroyUnlocked(object);
    for (const auto& block : core->heap)
        std::free(block.first);
    CoreObject::DestroyUnlocked(core->root);
    delete core;
    return kOk;
}
