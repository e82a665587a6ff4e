// Objects passed by handle: the text form of a handle and the two
// conversions between interface pointers and handles.
#include <pyx/remoting_args.h>

#include <pyx/trace.h>

#include <ios>

namespace pyx {
namespace remoting {

namespace {

constexpr uint64_t kCrossBit = 1ull << 63;
constexpr uint64_t kWholeBit = 1ull << 62;
constexpr uint64_t kNumberMask = (1ull << 60) - 1;

} // namespace

pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, HandleText text) noexcept
{
    stream << ((text.handle & kCrossBit) ? "Cr-" : "Lc-");
    stream << ((text.handle & kWholeBit) ? "Wh-" : "If-");
    // The number follows the stream's base and show-base flag.
    stream << static_cast<unsigned long long>(text.handle & kNumberMask);
    return stream;
}

result_t MarshalObjectToHandle(iid_t iid, IObject* object, uint64_t* handle,
                               const MarshalContext& context) noexcept
{
    if (!handle)
        return eInvalidArgument;
    if (!object) {
        *handle = 0;
        return sOK;
    }
    const result_t marshalled = context.handleService
                                    ? context.handleService->MarshalObject(iid, object, handle)
                                    : eNotInitialized;
    if (PYX_SUCCEEDED(marshalled))
        return marshalled;
    pyx::detail::TraceRecord record;
    if (record.Begin(context.tracer, trace_level::Error)) {
        pyx::detail::TraceStream stream(&record);
        stream << "PYX_remoting: Unable to marshal an object @" << std::hex << "0x"
               << static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object))
               << " with iid " << static_cast<unsigned>(iid);
    }
    return marshalled;
}

result_t CreateProxyFromHandle(iid_t iid, const uint64_t* handle, void** out,
                               const MarshalContext& context) noexcept
{
    if (!handle)
        return eInvalidArgument;
    if (*handle == 0) {
        if (out)
            *out = nullptr;
        return sOK;
    }
    const uint32_t low = static_cast<uint32_t>(*handle & 0xFFFFFFFFu);
    const uint32_t high = static_cast<uint32_t>(*handle >> 32);
    const result_t created = context.handleService
                                 ? context.handleService->CreateProxyForHandle(low, high, iid, out)
                                 : eNotInitialized;
    if (PYX_SUCCEEDED(created))
        return created;
    pyx::detail::TraceLine(context.tracer, trace_level::Error,
                           "PYX remoting: Unable to create a proxy object with iid ",
                           static_cast<unsigned>(iid), " for handle ", HandleText{*handle});
    return created;
}

} // namespace remoting
} // namespace pyx
