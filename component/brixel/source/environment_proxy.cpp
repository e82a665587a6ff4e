#include <brixel/environment_proxy.h>

#include <brixel/brenn_bridge.h>

#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/objclient.h>
#include <pyx/results.h>

#include <win32/thread.h>

#include <cstring>

namespace brixel {

namespace {

bool IsEnvironmentRequest(uint32_t messageId) noexcept
{
    return messageId == brenn::kMessageExpandEnvironment1 ||
           messageId == brenn::kMessageExpandEnvironment2 ||
           messageId == brenn::kMessageExpandEnvironment3 ||
           messageId == brenn::kMessageExpandEnvironment4;
}

bool IsStringObject(brenn::IBrennObject* object) noexcept
{
    return object && object->ReadProperty32(brenn::kPropertyObjectKind) == brenn::kKindString;
}

// A zero-filled UTF-16 buffer on the Brenn heap of the current root, given
// back when it goes.
class BrennHeapBuffer
{
public:
    explicit BrennHeapBuffer(brenn::IBrennObject* root) noexcept : m_root(root) {}
    BrennHeapBuffer(const BrennHeapBuffer&) = delete;
    BrennHeapBuffer& operator=(const BrennHeapBuffer&) = delete;
    ~BrennHeapBuffer()
    {
        if (m_data)
            m_root->FreeMemory(m_data);
    }

    // Makes room for `units` units: the old content is kept, the rest is 0.
    brenn::result_t Resize(uint32_t units) noexcept
    {
        if (!m_root)
            return brenn::kNullObject;
        if (units > 0x7FFFFFFFu)
            return brenn::kOutOfMemory;
        void* block = nullptr;
        const brenn::result_t allocated = m_root->AllocateMemory(&block, units * 2);
        if (allocated < 0)
            return allocated;
        if (!block)
            return brenn::kOutOfMemory;
        char16_t* data = static_cast<char16_t*>(block);
        const uint32_t kept = m_size < units ? m_size : units;
        if (kept)
            std::memcpy(data, m_data, kept * sizeof(char16_t));
        std::memset(data + kept, 0, (units - kept) * sizeof(char16_t));
        if (m_data)
            m_root->FreeMemory(m_data);
        m_data = data;
        m_size = units;
        return brenn::kOk;
    }

    char16_t* data() const noexcept { return m_data; }

private:
    brenn::IBrennObject* m_root;
    char16_t* m_data = nullptr;
    uint32_t m_size = 0;
};

} // namespace

EnvironmentProxy::EnvironmentProxy() : m_holderThread(0)
{
    Start(this);
    const pyx::result_t registered = brenn::BrennToPyxResult(GetObject()->RegisterMessageHandler(
        brenn::kMessageClassEnvironment, brenn::kHandlerPriority, brenn::GetCurrentRoot(), 0,
        nullptr, nullptr, 0));
    if (PYX_FAILED(registered)) {
        Stop();
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, registered);
    }
}

EnvironmentProxy::~EnvironmentProxy()
{
    if (brenn::IBrennObject* object = GetObject())
        object->UnregisterMessageHandler(brenn::kMessageClassEnvironment, brenn::GetCurrentRoot());
    Stop();
    m_environment.reset();
}

brenn::result_t EnvironmentProxy::HandleBrennMessage(uint32_t messageId,
                                                     brenn::IBrennObject* sender,
                                                     brenn::IBrennObject* context) noexcept
{
    try {
        if (!IsEnvironmentRequest(messageId))
            return pyx::eNotSupported;
        const pyx::objptr_t<pyx::IEnvironment> environment = GetEnvironment();
        if (!environment)
            return pyx::eClassNotFound;
        // A string object may send its own request.
        if (!context && IsStringObject(sender))
            context = sender;
        // Without a string object there is nothing to expand, and an object
        // of another kind has no text operations to call.
        if (!IsStringObject(context))
            return brenn::PyxToBrennResult(pyx::eInvalidArgument);
        const brenn::result_t expanded =
            ExpandInPlace(static_cast<brenn::IBrennString*>(context), environment.get());
        return expanded < 0 ? expanded : brenn::kOk;
    } catch (...) {
        return brenn::PyxToBrennResult(pyx::detail::ResultFromCurrentException());
    }
}

brenn::result_t EnvironmentProxy::ExpandInPlace(brenn::IBrennString* text,
                                                pyx::IEnvironment* environment)
{
    uint32_t bytes = 0;
    brenn::result_t result =
        text->MeasureText(&bytes, brenn::kRangeAll, brenn::kCodePageUtf16, brenn::kTransferFlags);
    if (result < 0)
        return result;
    if (bytes == 0)
        return 0;

    // One unit more than the text needs stays 0 and terminates it: the
    // environment reads the buffer as a NUL-terminated string.
    const uint32_t units = bytes / 2 + bytes % 2;
    BrennHeapBuffer buffer(brenn::GetCurrentRoot());
    result = buffer.Resize(units + 1);
    if (result < 0)
        return result;
    result = text->ExportText(0, brenn::kRangeAll, buffer.data(), units * 2, brenn::kCodePageUtf16,
                              brenn::kTransferFlags);
    if (result < 0)
        return result;

    pyx::string16_t expanded;
    const pyx::result_t replaced =
        environment->ExpandEnvironmentVars(buffer.data()[0] == 0 ? u"" : buffer.data(), &expanded);
    if (PYX_FAILED(replaced))
        return brenn::PyxToBrennResult(replaced);

    result = text->ImportText(0, expanded.c_str(), 0, brenn::kCodePageUtf16, brenn::kTransferFlags);
    if (result < 0)
        return result;
    return 0;
}

pyx::objptr_t<pyx::IEnvironment> EnvironmentProxy::GetEnvironment()
{
    std::lock_guard<std::mutex> lock(m_environmentLock);
    m_holderThread = win32::GetCurrentThreadId();
    struct HolderReset
    {
        uint32_t& holder;
        ~HolderReset() { holder = 0; }
    } holderReset{m_holderThread};

    if (m_environment)
        return m_environment;
    brenn::IBrennObject* root = brenn::GetCurrentRoot();
    if (!root)
        return nullptr;
    auto* locator = static_cast<pyx::IServiceLocator*>(
        root->ReadPointerProperty(brenn::kPropertyServiceLocator));
    if (!locator)
        return nullptr;
    pyx::objptr_t<pyx::IEnvironment> environment;
    if (PYX_FAILED(pyx::GetInterface(locator, 0, environment.Ref())))
        return nullptr;
    m_environment = environment;
    return environment;
}

} // namespace brixel
