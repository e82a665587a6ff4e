// The stub engine: the state of a stub, its dispatch through a table of
// invokers and the stub creator of a map entry.
#pragma once

#include <pyx/object.h>
#include <pyx/refcount.h>
#include <pyx/remoting_args.h>

#include <cstdint>
#include <new>

namespace pyx {
namespace remoting {
// --- stub engine --------------------------------------------------------------------

// The state of one stub.
class AbstractStub4 : public IObjectStub2
{
public:
    AbstractStub4() noexcept = default;
    AbstractStub4(const AbstractStub4&) = delete;
    AbstractStub4& operator=(const AbstractStub4&) = delete;

    uint32_t AddRef() override { return m_refCount.Increment(); }
    // At 0: destroys the stub through DestroyStub and frees it through its
    // allocator.
    uint32_t Release() override;
    // 0 and IObjectStub2::IID: the stub itself; anything else 0x80000001.
    result_t QueryInterface(iid_t iid, void** out) override;
    result_t Reserved4() override { return sOK; }

    // Takes a reference to each of context words 0, 1, 2, 3 and 6 (null
    // words stay null) and copies word 7. Returns 0.
    result_t InitializeStub(const ProxyStubContext& context) noexcept;

    // Carries out one method call for `target`.
    result_t InvokeAbstractedMethod5(const MethodDescriptor& method,
                                     detail::IArgumentsAbstraction5& arguments,
                                     const unsigned char* request, uint32_t requestSize,
                                     IObject* connection, types::vector_t<unsigned char>& reply,
                                     IObject* target) noexcept;
    // The remote QueryInterface of `target`: the reply is 12 bytes {result;
    // handle low word, high word}, little-endian.
    result_t InvokeSpecialMethod3(const MethodDescriptor& method, const unsigned char* request,
                                  uint32_t requestSize, types::vector_t<unsigned char>& reply,
                                  IObject* connection, IObject* target) noexcept;

    IServiceLocator* GetServiceLocator() const noexcept { return m_locator.get(); }
    IAllocator* GetAllocator() const noexcept { return m_allocator.get(); }
    ITracer* GetTracer() const noexcept { return m_tracer.get(); }
    IRemotingSerializer* Serializer() const noexcept { return m_serializer.get(); }
    IMetaInfoProvider* MetaInfo() const noexcept { return m_metaInfo.get(); }
    uint32_t Options() const noexcept { return m_options; }

protected:
    ~AbstractStub4() = default;
    // Releases the five references; the derived destroy calls it.
    void ReleaseStubReferences() noexcept;

private:
    objptr_t<IServiceLocator> m_locator;
    objptr_t<IAllocator> m_allocator;
    objptr_t<ITracer> m_tracer;
    objptr_t<IRemotingSerializer> m_serializer;
    objptr_t<IMetaInfoProvider> m_metaInfo;
    uint32_t m_options = 0;
    pyx::detail::RefCount m_refCount;
};

// Holds the stub's target as interface I.
template <class I> class NoController
{
public:
    I* GetTarget() const noexcept { return m_target.get(); }
    void SetTarget(I* target) noexcept { m_target = target; }
    void ReleaseTarget() noexcept { m_target.reset(); }

private:
    objptr_t<I> m_target;
};

// One request as a method invoker of a stub receives it.
template <class I> struct StubCall
{
    AbstractStub4& stub;
    MethodDescriptor& method;
    const unsigned char* request;
    uint32_t requestSize;
    types::vector_t<unsigned char>& reply;
    IObject* connection;
    I* target;
};
template <class I> using StubInvoker = result_t (*)(StubCall<I>& call);

// The stub base of interface I: a stub class S derives from it and lists its
// invokers by method id in `static constexpr StubInvoker<I> kMethods[]`.
template <class I, class Controller> class StubBase4 : public AbstractStub4, public Controller
{
public:
    using Interface = I;

protected:
    ~StubBase4() = default;
};

// The method invoker of one method: the holders and the call abstraction,
// then the stub engine. `StaticAttributes` are the method's own.
template <class Decl, auto Method, uint16_t StaticAttributes = 0, class I>
result_t InvokeStubMethod(StubCall<I>& call) noexcept
{
    using TupleT = typename detail::TuplesOf<Decl>::Stub;
    call.method.staticAttributes = StaticAttributes;
    result_t result;
    try {
        TupleT tuple;
        typename detail::CallAbstraction5<I, 0, Decl, TupleT>::Instance arguments(
            &tuple, &detail::StubThunk<Method, I, TupleT>::Call);
        result = call.stub.InvokeAbstractedMethod5(call.method, arguments, call.request,
                                                   call.requestSize, call.connection, call.reply,
                                                   static_cast<IObject*>(call.target));
    } catch (...) {
        // A holder that cannot be constructed (no memory for a default
        // structure) fails the call like any other stub failure.
        result = eRemotingReplyFailed;
    }
    return result;
}

namespace detail {

// The stub of one interface over its stub class S.
template <class S> class StubObject3 final : public S
{
    using I = typename S::Interface;

public:
    StubObject3() noexcept = default;

    result_t Dispatch(uint32_t methodWord, const unsigned char* request, uint32_t requestSize,
                      types::vector_t<unsigned char>& reply, IObject* connection) override
    {
        MethodDescriptor method{I::IID, static_cast<uint16_t>(methodWord & 0xFFFFu), 0};
        const uint32_t id = methodWord & kMethodIdMask;
        constexpr uint32_t count =
            static_cast<uint32_t>(sizeof(S::kMethods) / sizeof(S::kMethods[0]));
        if (id < count) {
            StubCall<I> call{*this, method,     request,          requestSize,
                             reply, connection, this->GetTarget()};
            return S::kMethods[id](call);
        }
        if (id == kQueryInterfaceMethodId)
            return this->InvokeSpecialMethod3(method, request, requestSize, reply, connection,
                                              static_cast<IObject*>(this->GetTarget()));
        return eMethodNotFound;
    }
    void* DestroyStub() override
    {
        this->ReleaseTarget();
        this->ReleaseStubReferences();
        void* block = this;
        this->~StubObject3();
        return block;
    }

private:
    ~StubObject3() = default;
};

} // namespace detail

// The stub creator of a map entry: constructs the stub in `memory` around
// `local` (which must answer I).
template <class S>
result_t CreateStubObject(void* memory, const ProxyStubContext* context, IObject* local,
                          IObject** out) noexcept
{
    using I = typename S::Interface;
    *out = nullptr;
    if (!context || !local)
        return eInvalidArgument;
    auto* object = ::new (memory) detail::StubObject3<S>();
    object->InitializeStub(*context);
    I* target = nullptr;
    const result_t found = local->QueryInterface(I::IID, reinterpret_cast<void**>(&target));
    if (PYX_FAILED(found) || !target) {
        // No target was taken; the block is the factory's to free.
        object->DestroyStub();
        return PYX_FAILED(found) ? found : eInterfaceNotSupported;
    }
    object->SetTarget(target);
    target->Release();
    *out = static_cast<IObject*>(static_cast<IObjectStub2*>(object));
    return sOK;
}
} // namespace remoting
} // namespace pyx
