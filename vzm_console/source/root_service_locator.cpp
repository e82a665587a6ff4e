#include "root_service_locator.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <win32/environment.h>
#include <win32/file_system.h>
#include <win32/guid.h>
#include <win32/last_error.h>

#include <cstring>
#include <string>

namespace framework {
namespace services {

namespace {

constexpr uint32_t kMaxPath = 260;

std::string ToUtf8(const pyx::string16_t& text)
{
    std::string result;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), result, 0);
    if (PYX_FAILED(converted))
        throw std::bad_alloc();
    return result;
}

bool EndsWithSeparator(const pyx::string16_t& path) noexcept
{
    return !path.empty() && (path[path.size() - 1] == u'/' || path[path.size() - 1] == u'\\');
}

// The temporary folder, with a trailing separator: TMPDIR when it is set,
// else /tmp.
pyx::result_t GetTempFolder(pyx::string16_t& folder)
{
    const std::string chosen = win32::GetTempPath();
    pyx::string16_t result;
    const pyx::result_t converted =
        pyx::text::Utf8ToUtf16(chosen.data(), chosen.data() + chosen.size(), result, 0);
    if (PYX_FAILED(converted))
        return pyx::ResultFromWin32Error(win32::kErrorNoUnicodeTranslation);
    if (!EndsWithSeparator(result))
        result.push_back(u'/');
    folder.swap(result);
    return pyx::sOK;
}

// The folder must exist as a directory itself, not through a symbolic link.
pyx::result_t CheckPlainDirectory(const pyx::string16_t& folder)
{
    std::string path = ToUtf8(folder);
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    const uint32_t attributes = win32::GetFileAttributes(path.c_str());
    if (attributes == win32::kInvalidFileAttributes) {
        const uint32_t error = win32::GetLastError();
        if (error == win32::kErrorFileNotFound || error == win32::kErrorPathNotFound)
            return pyx::ePathNotFound;
        return pyx::ResultFromWin32Error(error);
    }
    if (attributes != win32::kFileAttributeDirectory)
        return pyx::ePathNotFound;
    return pyx::sOK;
}

} // namespace

namespace detail {

pyx::string16_t GuidText(const uint8_t (&bytes)[16])
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    pyx::string16_t text;
    text.reserve(36);
    for (uint32_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(u'-');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

void SplitTracePath(const pyx::string16_t& path, pyx::string16_t& folder, pyx::string16_t& fileName)
{
    uint32_t separator = pyx::string16_t::npos;
    for (uint32_t i = 0; i < path.size(); ++i)
        if (path[i] == u'/' || path[i] == u'\\')
            separator = i;
    if (separator == pyx::string16_t::npos) {
        folder.clear();
        fileName = path;
        return;
    }
    folder.assign(path.data(), separator);
    fileName.assign(path.data() + separator + 1, path.size() - separator - 1);
}

} // namespace detail

pyx::result_t MakeUniqueTempPath(pyx::string16_t& path)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        if (path.empty()) {
            const pyx::result_t found = GetTempFolder(path);
            if (PYX_FAILED(found))
                return found;
        }
        if (path.size() > kMaxPath)
            return pyx::eBufferTooSmall;
        const pyx::result_t checked = CheckPlainDirectory(path);
        if (PYX_FAILED(checked))
            return checked;

        win32::Guid guid;
        const int32_t created = win32::CoCreateGuid(&guid);
        if (created < 0)
            return pyx::ResultFromWin32Error(static_cast<uint32_t>(created) & 0xFFFFu);
        uint8_t bytes[16];
        static_assert(sizeof(bytes) == sizeof(guid), "GUID size");
        std::memcpy(bytes, &guid, sizeof(bytes));

        if (!EndsWithSeparator(path))
            path.push_back(u'/');
        path.append(u"vzm");
        path.append(detail::GuidText(bytes));
        if (path.size() > kMaxPath)
            return pyx::eBufferTooSmall;
        return pyx::sOK;
    });
}

pyx::result_t CreateTraceFile(pyx::string16_t& path)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        pyx::string16_t fresh;
        const pyx::result_t made = MakeUniqueTempPath(fresh);
        if (PYX_FAILED(made))
            return made;
        // Traces are private to the user: the file is made for the owner only.
        const uint32_t error = win32::CreateNewPrivateFile(ToUtf8(fresh).c_str());
        if (error != win32::kErrorSuccess)
            return pyx::ResultFromWin32Error(error);
        path.swap(fresh);
        return pyx::sOK;
    });
}

// --- RootServiceLocator -----------------------------------------------------------

RootServiceLocator::RootServiceLocator(const BaseServicesSettings& settings) : m_settings(settings)
{
    const uint32_t error = m_tracingModule.Load(m_settings.tracerModulePath);
    if (error != 0)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::ResultFromWin32Error(error))
            << "Failed to load the tracing module: " << m_settings.tracerModulePath;

    // Members that are already made are released by their own destructors
    // when a later one fails, and the module handle frees the module last.
    m_allocator = pyx::CreateSimpleObjectOrThrow<pyx::AllocStd>();
    m_locatorRegistry = pyx::CreateSimpleObjectOrThrow<pyx::ServiceLocatorRegistry>();
    m_serviceRegistry = pyx::CreateSimpleObjectOrThrow<pyx::ServiceRegistry>();
    m_environment = pyx::CreateSimpleObjectOrThrow<EnvironmentSubsystem>();
    if (!m_allocator || !m_locatorRegistry || !m_serviceRegistry || !m_environment)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "Root service locator member missing";
}

RootServiceLocator::~RootServiceLocator()
{
    ReleaseMembers();
    // Every object of the tracing module is gone now; only then is it unmapped.
    m_tracingModule.Free();
}

uint32_t RootServiceLocator::AddRef()
{
    return m_refCount.Increment();
}

uint32_t RootServiceLocator::Release()
{
    const uint32_t count = m_refCount.Decrement();
    if (count == 0)
        delete this;
    return count;
}

pyx::result_t RootServiceLocator::QueryInterface(pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    if (iid != 0 && iid != pyx::IServiceLocator::IID)
        return pyx::eInterfaceNotSupported;
    *out = static_cast<pyx::IServiceLocator*>(this);
    AddRef();
    return pyx::sOK;
}

pyx::result_t RootServiceLocator::GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    if (iid == pyx::ITracer::IID || iid == pyx::IAllocator::IID) {
        pyx::IObject* member = iid == pyx::ITracer::IID
                                   ? static_cast<pyx::IObject*>(m_tracer.get())
                                   : static_cast<pyx::IObject*>(m_allocator.get());
        if (member)
            return member->QueryInterface(iid, out);
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    pyx::IServiceLocator* const askedInOrder[] = {
        m_serviceRegistry ? static_cast<pyx::IServiceLocator*>(m_serviceRegistry.get()) : nullptr,
        m_environment ? static_cast<pyx::IServiceLocator*>(m_environment.get()) : nullptr,
        m_locatorRegistry ? static_cast<pyx::IServiceLocator*>(m_locatorRegistry.get()) : nullptr,
    };
    for (pyx::IServiceLocator* locator : askedInOrder) {
        if (!locator)
            continue;
        const pyx::result_t answer = locator->GetInterface(iid, serviceId, out);
        if (answer != pyx::eInterfaceNotSupported)
            return answer;
    }
    *out = nullptr;
    return pyx::eInterfaceNotSupported;
}

pyx::IServiceLocator* RootServiceLocator::GetServiceLocator()
{
    return static_cast<pyx::IServiceLocator*>(this);
}

pyx::ITracer* RootServiceLocator::GetTracer()
{
    return m_publishedTracer.load(std::memory_order_acquire);
}

void RootServiceLocator::CreateTracingObject(pyx::clsid_t classId, pyx::iid_t iid, void** out)
{
    *out = nullptr;
    pyx::GetObjectFactoryFunction function = nullptr;
    if (m_tracingModule.GetObjectFactoryFunction(function) == 0)
        CreateModuleObject(function, this, iid, classId, out);
    if (!*out) {
        pyx::CheckFailedException failure(__FILE__, __LINE__);
        failure << "The tracing module gave no object of class ";
        pyx::string16_t id;
        pyx::detail::FormatSpec spec;
        spec.radix = 16;
        spec.width = 8;
        spec.alignment = 0;
        spec.fill = u'0';
        spec.showBase = true;
        pyx::detail::FormatAppendUnsigned(id, spec, classId);
        failure << id;
        throw failure;
    }
}

void RootServiceLocator::CreateTracer()
{
    pyx::objptr_t<pyx::ITracer> tracer;
    CreateTracingObject(pyx::tracing::kTracerClassId, pyx::ITracer::IID,
                        reinterpret_cast<void**>(tracer.Ref().get()));
    m_publishedTracer.store(tracer.get(), std::memory_order_release);
    m_tracer = std::move(tracer);
}

pyx::objptr_t<pyx::ITracerConfigurator> RootServiceLocator::GetTraceConfigurator()
{
    pyx::objptr_t<pyx::ITracerConfigurator> configurator;
    const pyx::result_t found =
        m_tracer ? m_tracer->QueryInterface(pyx::ITracerConfigurator::IID, configurator.Ref())
                 : pyx::eInterfaceNotSupported;
    if (PYX_FAILED(found)) {
        configurator.Detach(); // never counted on failure
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, found)
            << "No trace configurator has been found";
    }
    return configurator;
}

pyx::result_t RootServiceLocator::ApplyTraceFile(const pyx::string16_t& path)
{
    return pyx::Guarded(m_tracer.get(), nullptr, [&]() -> pyx::result_t {
        pyx::objptr_t<pyx::ITracerConfigurator> configurator = GetTraceConfigurator();

        pyx::objptr_t<pyx::ITracesChannel> channel;
        if (!path.empty()) {
            pyx::objptr_t<pyx::IFileChannelFactory> factory;
            CreateTracingObject(pyx::tracing::kFileChannelFactoryClassId,
                                pyx::IFileChannelFactory::IID,
                                reinterpret_cast<void**>(factory.Ref().get()));
            pyx::FileChannelSettings channelSettings;
            detail::SplitTracePath(path, channelSettings.folder, channelSettings.fileName);
            channelSettings.flags = 0;
            channelSettings.maxFileSize = 0x40000000u;
            channelSettings.maxFileCount = 100;
            channelSettings.maxTotalSize = 0x40000000u;
            channelSettings.reserved = 0;
            const pyx::result_t created =
                factory->CreateFileChannel(channelSettings, channel.Ref());
            if (PYX_FAILED(created))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, created)
                    << "Failed to create file channel for: " << path;
        } else {
            CreateTracingObject(pyx::tracing::kDefaultChannelClassId, pyx::ITracesChannel::IID,
                                reinterpret_cast<void**>(channel.Ref().get()));
        }

        pyx::objptr_t<pyx::IFormattingChannelConfig> formatting;
        CreateTracingObject(pyx::tracing::kFormattingChannelConfigClassId,
                            pyx::IFormattingChannelConfig::IID,
                            reinterpret_cast<void**>(formatting.Ref().get()));
        pyx::objptr_t<pyx::ITracesChannel> formattingChannel;
        const pyx::result_t queried =
            formatting->QueryInterface(pyx::ITracesChannel::IID, formattingChannel.Ref());
        if (PYX_FAILED(queried)) {
            formattingChannel.Detach();
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, queried);
        }

        const pyx::result_t inner = formatting->SetTracesChannel(channel.get());
        if (PYX_FAILED(inner))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, inner)
                << "Failed to set TracesChannel to formatingChannelConfig";
        const pyx::result_t outer = configurator->SetTracesChannel(formattingChannel.get());
        if (PYX_FAILED(outer))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, outer)
                << "Failed to set TracesChannel to current trace configurator";
        return pyx::sOK;
    });
}

pyx::result_t RootServiceLocator::SetTraceLevel(uint32_t level)
{
    return pyx::Guarded(m_tracer.get(), nullptr, [&]() -> pyx::result_t {
        return GetTraceConfigurator()->SetTraceLevel(level);
    });
}

pyx::result_t RootServiceLocator::SetTraceFile(const char16_t* path)
{
    return pyx::Guarded(m_tracer.get(), nullptr, [&]() -> pyx::result_t {
        const pyx::string16_t wanted(path);
        if (wanted == m_settings.traceFilePath)
            return pyx::sOK;
        return ApplyTraceFile(wanted);
    });
}

pyx::result_t RootServiceLocator::Start()
{
    CreateTracer();
    if (m_settings.traceLevel == 0)
        return pyx::sFalse;
    if (m_settings.traceFilePath.empty())
        return pyx::sOK;
    return pyx::Guarded(m_tracer.get(), nullptr, [&]() -> pyx::result_t {
        pyx::result_t applied = ApplyTraceFile(m_settings.traceFilePath);
        if (PYX_FAILED(applied)) {
            pyx::string16_t fresh;
            const pyx::result_t created = CreateTraceFile(fresh);
            if (PYX_FAILED(created))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, created)
                    << "Failed to create a temporary trace file";
            applied = ApplyTraceFile(fresh);
            if (PYX_FAILED(applied))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, applied)
                    << "Failed to trace to the temporary file: " << fresh;
        }
        const pyx::result_t levelSet = SetTraceLevel(m_settings.traceLevel);
        if (PYX_FAILED(levelSet))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, levelSet)
                << "Failed to set the trace level";
        return pyx::sOK;
    });
}

void RootServiceLocator::ReleaseRegisteredServices() noexcept
{
    if (m_locatorRegistry)
        m_locatorRegistry->Clear();
    if (m_serviceRegistry)
        m_serviceRegistry->Clear();
}

void RootServiceLocator::ReleaseMembers() noexcept
{
    m_locatorRegistry.reset();
    m_serviceRegistry.reset();
    m_environment.reset();
    m_publishedTracer.store(nullptr, std::memory_order_release);
    m_tracer.reset();
    m_allocator.reset();
}

} // namespace services
} // namespace framework
