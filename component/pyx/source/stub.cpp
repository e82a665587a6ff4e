// The stub engine: one request as a call on the local object, and the remote
// QueryInterface.
#include <pyx/remoting_stub.h>

#include "remoting_internal.h"

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

#include <cassert>
#include <new>

namespace pyx {
namespace remoting {

namespace {

using internal::GetWord;
using internal::PutWord;
using internal::RequestBuffer;

// The tail of every stub record: the method, the interface and the static
// attributes.
struct StubParts
{
    const MethodDescriptor& method;
};

pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const StubParts& parts)
{
    stream << ". methodId = " << static_cast<unsigned>(parts.method.methodId)
           << ", interface = " << static_cast<unsigned>(parts.method.interfaceId)
           << ", staticAttr = " << static_cast<unsigned>(parts.method.staticAttributes);
    return stream;
}

void TraceStubFailure(ITracer* tracer, uint32_t level, const char* message, result_t code,
                      const MethodDescriptor& method) noexcept
{
    pyx::detail::TraceLine(tracer, level, message, pyx::detail::TraceResult{code},
                           StubParts{method});
}

// The remote QueryInterface records name the method and interface only.
struct QueryParts
{
    const MethodDescriptor& method;
};

pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const QueryParts& parts)
{
    stream << ". methodId = " << static_cast<unsigned>(parts.method.methodId)
           << ", interface = " << static_cast<unsigned>(parts.method.interfaceId);
    return stream;
}

void WriteQueryReply(types::vector_t<unsigned char>& reply, result_t result,
                     uint64_t handle) noexcept
{
    PutWord(reply.data(), static_cast<uint32_t>(result));
    PutWord(reply.data() + 4, static_cast<uint32_t>(handle & 0xFFFFFFFFu));
    PutWord(reply.data() + 8, static_cast<uint32_t>(handle >> 32));
}

} // namespace

uint32_t AbstractStub4::Release()
{
    const uint32_t count = m_refCount.Decrement();
    if (count != 0)
        return count;
    objptr_t<IAllocator> allocator(m_allocator);
    void* block = DestroyStub();
    if (allocator)
        allocator->Free(block);
    return 0;
}

result_t AbstractStub4::QueryInterface(iid_t iid, void** out)
{
    if (!out)
        return eInvalidArgument;
    if (iid == 0 || iid == IObjectStub2::IID) {
        *out = static_cast<IObjectStub2*>(this);
        AddRef();
        return sOK;
    }
    *out = nullptr;
    return eInterfaceNotSupported;
}

result_t AbstractStub4::InitializeStub(const ProxyStubContext& context) noexcept
{
    m_locator = context.locator;
    m_allocator = context.allocator;
    m_tracer = context.tracer;
    m_serializer = context.serializer;
    m_metaInfo = context.metaInfo;
    m_options = context.options;
    return sOK;
}

void AbstractStub4::ReleaseStubReferences() noexcept
{
    m_locator.reset();
    m_allocator.reset();
    m_tracer.reset();
    m_serializer.reset();
    m_metaInfo.reset();
}

result_t AbstractStub4::InvokeAbstractedMethod5(const MethodDescriptor& method,
                                                detail::IArgumentsAbstraction5& arguments,
                                                const unsigned char* request, uint32_t requestSize,
                                                IObject* connection,
                                                types::vector_t<unsigned char>& reply,
                                                IObject* target) noexcept
{
    ITracer* tracer = m_tracer.get();
    // 1. The handle service of the connection.
    if (!connection)
        return eRemotingRequestFailed;
    objptr_t<IRemoteObjectManager> handleService;
    if (PYX_FAILED(pyx::QueryInterface(connection, handleService.Ref())) || !handleService)
        return eRemotingRequestFailed;
    if (!request)
        requestSize = 0;

    // 2. The caller's priorities, for the bits this method carries.
    internal::PrioritySaver priorities;
    if (method.methodId & kPriorityRecordFlag) {
        if (requestSize < 4) {
            TraceStubFailure(tracer, trace_level::Error,
                             "PYX remoting, InvokeAbstractedMethod5: Failed to read the thread "
                             "priority record, errCode = ",
                             eInvalidSize, method);
            return eRemotingRequestFailed;
        }
        requestSize -= 4;
        pyx::detail::TraceLine(tracer, trace_level::Detail,
                               "PYX remoting, InvokeAbstractedMethod5: priority flag detected in "
                               "method.",
                               StubParts{method});
        priorities.SaveAndApply(method.staticAttributes, request + requestSize);
    }

    // 3.
    const bool nullFlags = (m_options & kOptionNullFlags) != 0;
    MarshalContext context{
        handleService.get(), m_allocator.get(), tracer, m_metaInfo.get(), 0, 0, nullFlags};

    // 4. The null flags of the input arguments.
    if (nullFlags) {
        result_t read = sOK;
        if (requestSize < 4) {
            read = eInvalidSize;
        } else {
            const uint32_t word = GetWord(request + requestSize - 4);
            if (word & 0x80000000u)
                read = eInvalidVersion;
            else
                context.nullFlags = word;
        }
        if (PYX_FAILED(read)) {
            TraceStubFailure(tracer, trace_level::Error,
                             "PYX remoting, InvokeAbstractedMethod5: Failed to read the array of "
                             "null argument flags, errCode = ",
                             read, method);
            return eRemotingRequestFailed;
        }
        requestSize -= 4;
    }

    if (!m_serializer)
        return eRemotingReplyFailed;

    // 5. and 6. Input arguments.
    {
        RemotingTarget received{arguments.GetReceiveData(), arguments.GetReceiveDescriptor(),
                                nullptr};
        uint32_t consumed = 0;
        const RemotingByteRange range{request, request + requestSize};
        const result_t read =
            m_serializer->DeserializeBlock(range, received, &consumed, kDeserializeFlags);
        if (received.object)
            received.object->Release();
        if (PYX_FAILED(read)) {
            TraceStubFailure(tracer, trace_level::Detail,
                             "PYX remoting, InvokeAbstractedMethod5: Failed to deserialize input "
                             "arguments, errCode = ",
                             read, method);
            return eRemotingReplyFailed;
        }
        if (consumed != requestSize) {
            pyx::detail::TraceLine(tracer, trace_level::Detail,
                                   "PYX remoting, InvokeAbstractedMethod5: Deserialization of "
                                   "input arguments consumed ",
                                   static_cast<unsigned>(consumed), " bytes, while data size is ",
                                   static_cast<unsigned>(requestSize), " bytes", StubParts{method});
            return eRemotingReplyFailed;
        }
    }

    // 7. Handles to proxies, null flags to null pointers.
    result_t step = arguments.Demarshal(context);
    if (PYX_FAILED(step)) {
        TraceStubFailure(tracer, trace_level::Detail,
                         "PYX remoting, InvokeAbstractedMethod5: Failed to demarshal input "
                         "arguments, errCode = ",
                         step, method);
        return eRemotingReplyFailed;
    }

    // 8. The call.
    try {
        arguments.Invoke(target);
    } catch (...) {
        pyx::detail::TraceLine(tracer, trace_level::Detail,
                               "PYX remoting, InvokeAbstractedMethod5: Invoked method has thrown "
                               "an exception",
                               StubParts{method});
        return eRemotingReplyFailed;
    }

    // 9. Output objects to handles.
    context.nullFlags = 0;
    context.argIndex = 0;
    step = arguments.Marshal(context);
    if (PYX_FAILED(step)) {
        TraceStubFailure(tracer, trace_level::Detail,
                         "PYX remoting, InvokeAbstractedMethod5: Failed to marshal output "
                         "arguments, errCode = ",
                         step, method);
        return eRemotingReplyFailed;
    }

    // 10. The reply block.
    void* block = nullptr;
    uint32_t blockSize = 0;
    const result_t serialized =
        m_serializer->SerializeBlock(arguments.GetSendData(), arguments.GetSendDescriptor(),
                                     m_allocator.get(), &block, &blockSize);
    RequestBuffer out(m_allocator.get(), PYX_SUCCEEDED(serialized) ? block : nullptr,
                      PYX_SUCCEEDED(serialized) ? blockSize : 0);
    if (PYX_FAILED(serialized)) {
        TraceStubFailure(tracer, trace_level::Detail,
                         "PYX remoting, InvokeAbstractedMethod5: Failed to serialize output "
                         "arguments, errCode = ",
                         serialized, method);
        return eRemotingReplyFailed;
    }

    // 11. The null flags of the output arguments.
    if (nullFlags) {
        unsigned char word[4];
        PutWord(word, context.nullFlags);
        step = context.argIndex >= 31 ? eMoreThan : out.Append(word, 4);
        if (PYX_FAILED(step)) {
            TraceStubFailure(tracer, trace_level::Detail,
                             "PYX remoting, InvokeAbstractedMethod5: Failed to append a "
                             "collection of null flags to the serialized out-arguments, "
                             "errCode = ",
                             step, method);
            return eRemotingReplyFailed;
        }
    }

    // 12. The reply.
    try {
        reply.clear();
        reply.append(out.data(), out.size());
    } catch (...) {
        return eRemotingReplyFailed;
    }
    return serialized;
}

result_t AbstractStub4::InvokeSpecialMethod3(const MethodDescriptor& method,
                                             const unsigned char* request, uint32_t requestSize,
                                             types::vector_t<unsigned char>& reply,
                                             IObject* connection, IObject* target) noexcept
{
    ITracer* tracer = m_tracer.get();
    if (!connection)
        return eInvalidArgument;
    if (method.methodId != kQueryInterfaceMethodId) {
        pyx::detail::TraceLine(tracer, trace_level::Detail,
                               "PYX remoting, InvokeSpecialMethod3: Unknown method id",
                               QueryParts{method});
        return eMethodNotFound;
    }
    try {
        reply.resize(12);
    } catch (...) {
        return eOutOfMemory;
    }
    WriteQueryReply(reply, eRemotingRequestFailed, 0);

    if (!request || requestSize < 4) {
        pyx::detail::TraceLine(
            tracer, trace_level::Detail,
            "PYX remoting, InvokeSpecialMethod3: invalid size of request data = ",
            static_cast<unsigned>(request ? requestSize : 0), QueryParts{method});
        return eRemotingRequestFailed;
    }
    const iid_t iid = GetWord(request);

    objptr_t<IRemoteObjectManager> handleService;
    result_t step = pyx::QueryInterface(connection, handleService.Ref());
    if (PYX_FAILED(step))
        return step;
    objptr_t<IObject> queryService;
    step = connection->QueryInterface(kConnectionQueryServiceIid,
                                      reinterpret_cast<void**>(queryService.Ref().get()));
    if (PYX_FAILED(step)) {
        queryService.Detach();
        return step;
    }

    if (!target)
        return eInvalidArgument;
    objptr_t<IObject> facet;
    step = target->QueryInterface(iid, reinterpret_cast<void**>(facet.Ref().get()));
    if (PYX_FAILED(step)) {
        // Objects that fail may leave what was there; it is not ours.
        facet.Detach();
        pyx::detail::TraceLine(
            tracer, trace_level::Detail, "PYX remoting, InvokeSpecialMethod3: QueryInterface(",
            static_cast<unsigned>(iid), ") failed with errCode = ", pyx::detail::TraceResult{step},
            QueryParts{method});
        return step;
    }

    uint64_t handle = 0;
    step = handleService->MarshalObject(iid, facet.get(), &handle);
    if (PYX_FAILED(step)) {
        pyx::detail::TraceLine(tracer, trace_level::Detail,
                               "PYX remoting, InvokeSpecialMethod3: Cannot create stub handle for "
                               "the requested interface ",
                               static_cast<unsigned>(iid),
                               ", errCode = ", pyx::detail::TraceResult{step}, QueryParts{method});
        return step;
    }
    WriteQueryReply(reply, step, handle);
    return sOK;
}

} // namespace remoting
} // namespace pyx
