// The proxy engine: one method call as one request and its reply, and the
// remote QueryInterface.
#include <pyx/remoting_proxy.h>

#include "remoting_internal.h"

#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <algorithm>
#include <new>

namespace pyx {
namespace remoting {

namespace {

using internal::GetWord;
using internal::PutWord;
using internal::RequestBuffer;

constexpr uint32_t kQueryReplySize = 12;

// The tail of every call record: the method, the interface, the static
// attributes and the handle.
struct CallParts
{
    const MethodDescriptor& method;
    uint64_t handle;
};

pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const CallParts& parts)
{
    stream << ". methodId = " << static_cast<unsigned>(parts.method.methodId)
           << ", interface = " << static_cast<unsigned>(parts.method.interfaceId)
           << ", staticAttr = " << static_cast<unsigned>(parts.method.staticAttributes)
           << ", handle = " << HandleText{parts.handle};
    return stream;
}

// A record whose message ends in "errCode = ": the code, then the parts.
void TraceCallFailure(ITracer* tracer, const char* message, result_t code,
                      const MethodDescriptor& method, uint64_t handle) noexcept
{
    pyx::detail::TraceLine(tracer, trace_level::Detail, message, pyx::detail::TraceResult{code},
                           CallParts{method, handle});
}

// A record of plain text and values, then the parts.
template <class... Values>
void TraceCall(ITracer* tracer, const MethodDescriptor& method, uint64_t handle,
               const Values&... values) noexcept
{
    pyx::detail::TraceLine(tracer, trace_level::Detail, values..., CallParts{method, handle});
}

// What the engine answers for a transport failure: the transport's own code
// when it is the remoting layer's, else a request failure.
result_t TransportResult(result_t code) noexcept
{
    return ResultFacility(code) == kRemotingFacility ? code : eRemotingRequestFailed;
}

// Releases what the deserializer left in a target.
struct TargetGuard
{
    RemotingTarget& target;
    ~TargetGuard()
    {
        if (target.object) {
            target.object->Release();
            target.object = nullptr;
        }
    }
};

} // namespace

result_t ProxyBase4::Initialize(const ProxyStubContext& context, uint64_t handle) noexcept
{
    m_connection = context.connection;
    m_handleService = context.handleService;
    m_serializer = context.serializer;
    m_allocator = context.allocator;
    m_tracer = context.tracer;
    m_metaInfo = context.metaInfo;
    m_options = context.options;
    m_handle = handle;
    return sOK;
}

bool ProxyBase4::KeptByHandleService() noexcept
{
    if (!m_handleService)
        return false;
    return m_handleService->OnProxyFinalRelease(static_cast<uint32_t>(m_handle & 0xFFFFFFFFu),
                                                static_cast<uint32_t>(m_handle >> 32)) != 0;
}

result_t ProxyBase4::SyncMethodProxy5(const MethodDescriptor& method,
                                      detail::IArgumentsAbstraction5& arguments) noexcept
{
    ITracer* tracer = m_tracer.get();
    const bool nullFlags = (m_options & kOptionNullFlags) != 0;
    MarshalContext context{
        m_handleService.get(), m_allocator.get(), tracer, m_metaInfo.get(), 0, 0, nullFlags};

    // 1. Input arguments to handles and null flags.
    result_t step = arguments.Marshal(context);
    if (PYX_FAILED(step)) {
        TraceCallFailure(tracer,
                         "PYX remoting, SyncMethodProxy5: Cannot marshal input arguments. "
                         "errCode = ",
                         step, method, m_handle);
        return eRemotingRequestFailed;
    }

    // 2. The request block.
    void* block = nullptr;
    uint32_t blockSize = 0;
    step = m_serializer ? m_serializer->SerializeBlock(arguments.GetSendData(),
                                                       arguments.GetSendDescriptor(),
                                                       m_allocator.get(), &block, &blockSize)
                        : eNotInitialized;
    RequestBuffer request(m_allocator.get(), PYX_SUCCEEDED(step) ? block : nullptr,
                          PYX_SUCCEEDED(step) ? blockSize : 0);
    if (PYX_FAILED(step)) {
        TraceCallFailure(tracer,
                         "PYX remoting, SyncMethodProxy5: Serialization of input arguments "
                         "failed, errCode = ",
                         step, method, m_handle);
        return eRemotingRequestFailed;
    }

    // 3. The null-flags word.
    if (nullFlags) {
        unsigned char word[4];
        PutWord(word, context.nullFlags);
        step = context.argIndex >= 31 ? eMoreThan : request.Append(word, 4);
        if (PYX_FAILED(step)) {
            TraceCallFailure(tracer,
                             "PYX remoting, SyncMethodProxy5: Cannot append a collection of null "
                             "flags to the serialized in-arguments, errCode = ",
                             step, method, m_handle);
            return eRemotingRequestFailed;
        }
    }

    // 4. and 5. The method word and the caller's priorities.
    uint32_t methodWord = method.methodId & kMethodIdMask;
    if (method.staticAttributes & static_attr::AnyPriority) {
        unsigned char record[4];
        if (internal::CapturePriorities(method.staticAttributes, record)) {
            TraceCall(tracer, method, m_handle,
                      "PYX remoting, SyncMethodProxy5: priority will be set for call");
            step = request.Append(record, 4);
            if (PYX_SUCCEEDED(step))
                methodWord |= kPriorityRecordFlag;
            else
                TraceCallFailure(tracer,
                                 "PYX remoting, SyncMethodProxy5: Failed to include thread "
                                 "priority in the request, errCode = ",
                                 step, method, m_handle);
        }
    }

    // 6. The call.
    types::vector_t<unsigned char> reply;
    IRemoteConnection* connection = static_cast<IRemoteConnection*>(m_connection.get());
    step = connection ? connection->SendReceive(static_cast<uint32_t>(m_handle & 0xFFFFFFFFu),
                                                static_cast<uint32_t>(m_handle >> 32), methodWord,
                                                request.size(), request.data(), reply)
                      : eNotInitialized;
    request.Free();

    // 7. and 8.
    if (PYX_FAILED(step)) {
        TraceCallFailure(tracer,
                         "PYX remoting, SyncMethodProxy5: SendReceive failed, errCode = ", step,
                         method, m_handle);
        return TransportResult(step);
    }
    uint32_t replySize = reply.size();
    if (replySize == 0) {
        TraceCall(tracer, method, m_handle,
                  "PYX remoting, SyncMethodProxy5: Illegal reply size = 0");
        return eRemotingReplyFailed;
    }

    // 9. The null flags of the output arguments.
    if (nullFlags) {
        context.nullFlags = 0;
        context.argIndex = 0;
        step = sOK;
        if (replySize < 4) {
            step = eInvalidSize;
        } else {
            const uint32_t word = GetWord(reply.data() + replySize - 4);
            if (word & 0x80000000u)
                step = eInvalidVersion;
            else
                context.nullFlags = word;
        }
        if (PYX_FAILED(step)) {
            TraceCallFailure(tracer,
                             "PYX remoting, SyncMethodProxy5: Cannot read the collection of null "
                             "flags of the reply, errCode = ",
                             step, method, m_handle);
            return eRemotingRequestFailed;
        }
        replySize -= 4;
    }

    // 10. and 11. Output arguments.
    RemotingTarget target{arguments.GetReceiveData(), arguments.GetReceiveDescriptor(), nullptr};
    TargetGuard targetGuard{target};
    uint32_t consumed = 0;
    const RemotingByteRange range{reply.data(), reply.data() + replySize};
    step = m_serializer->DeserializeBlock(range, target, &consumed, kDeserializeFlags);
    if (PYX_FAILED(step)) {
        TraceCallFailure(tracer,
                         "PYX remoting, SyncMethodProxy5: Failed to deserialize output "
                         "arguments, errCode = ",
                         step, method, m_handle);
        return eRemotingReplyFailed;
    }
    if (consumed != replySize) {
        TraceCall(tracer, method, m_handle,
                  "PYX remoting, SyncMethodProxy5: Deserialization of output arguments consumed ",
                  static_cast<unsigned>(consumed), " bytes, while reply size is ",
                  static_cast<unsigned>(replySize), " bytes");
        return eRemotingReplyFailed;
    }

    // 12. Handles to proxies.
    step = arguments.Demarshal(context);
    if (PYX_FAILED(step)) {
        TraceCallFailure(tracer,
                         "PYX remoting, SyncMethodProxy5: Failed to demarshal output arguments, "
                         "errCode = ",
                         step, method, m_handle);
        return eRemotingReplyFailed;
    }
    return sOK;
}

result_t ProxyBase4::InternalQueryInterface(iid_t iid, void** out) noexcept
{
    if (std::find(std::begin(kLocalOnlyInterfaceIds), std::end(kLocalOnlyInterfaceIds), iid) !=
        std::end(kLocalOnlyInterfaceIds))
        return eNotSupported;
    if (!out)
        return eInvalidArgument;
    ITracer* tracer = m_tracer.get();

    unsigned char request[4];
    PutWord(request, iid);
    types::vector_t<unsigned char> reply;
    IRemoteConnection* connection = static_cast<IRemoteConnection*>(m_connection.get());
    const result_t sent =
        connection ? connection->SendReceive(static_cast<uint32_t>(m_handle & 0xFFFFFFFFu),
                                             static_cast<uint32_t>(m_handle >> 32),
                                             kQueryInterfaceMethodId, 4, request, reply)
                   : eNotInitialized;
    if (PYX_FAILED(sent)) {
        pyx::detail::TraceLine(tracer, trace_level::Detail,
                               "PYX remoting, InternalQueryInterface: Cannot send a request to "
                               "remote party, errCode = ",
                               pyx::detail::TraceResult{sent}, ", handle = ", HandleText{m_handle},
                               ", queried interface = ", static_cast<unsigned>(iid));
        return TransportResult(sent);
    }
    if (reply.size() < kQueryReplySize) {
        pyx::detail::TraceLine(
            tracer, trace_level::Detail,
            "PYX remoting, InternalQueryInterface: QueryInterface reply is too short: ",
            static_cast<unsigned>(reply.size()), " of ", static_cast<unsigned>(kQueryReplySize),
            " expected bytes.", ", handle = ", HandleText{m_handle},
            ", queried interface = ", static_cast<unsigned>(iid));
        return eRemotingReplyFailed;
    }
    const result_t remote = static_cast<result_t>(GetWord(reply.data()));
    if (PYX_FAILED(remote)) {
        if (remote != eNotFound)
            pyx::detail::TraceLine(tracer, trace_level::Detail,
                                   "PYX remoting, InternalQueryInterface: QueryInterface failed on "
                                   "remote side, errCode = ",
                                   pyx::detail::TraceResult{remote},
                                   ", handle = ", HandleText{m_handle},
                                   ", queried interface = ", static_cast<unsigned>(iid));
        return remote;
    }
    const uint32_t facetLow = GetWord(reply.data() + 4);
    const uint32_t facetHigh = GetWord(reply.data() + 8);
    const result_t created =
        m_handleService ? m_handleService->CreateProxyForHandle(facetLow, facetHigh, iid, out)
                        : eNotInitialized;
    if (PYX_FAILED(created)) {
        const unsigned long long facet =
            (static_cast<unsigned long long>(facetHigh) << 32) | facetLow;
        pyx::detail::TraceLine(
            tracer, trace_level::Detail,
            "PYX remoting, InternalQueryInterface: Cannot create a proxy for a "
            "queried interface, errCode = ",
            pyx::detail::TraceResult{created}, ", handle = ", HandleText{m_handle},
            ", queried interface = ", static_cast<unsigned>(iid), ", facet handle = ", facet);
        return eRemotingReplyFailed;
    }
    return sOK;
}

} // namespace remoting
} // namespace pyx
