// The proxy engine: the state of a proxy, the body of a proxy method and the
// proxy creator of a map entry.
#pragma once

#include <pyx/object.h>
#include <pyx/refcount.h>
#include <pyx/remoting_args.h>

#include <cstdint>
#include <new>
#include <utility>

namespace pyx {
namespace remoting {
// --- proxy engine ---------------------------------------------------------------

// The state of one proxy.
class ProxyBase4
{
public:
    ProxyBase4() noexcept = default;
    ProxyBase4(const ProxyBase4&) = delete;
    ProxyBase4& operator=(const ProxyBase4&) = delete;
    ~ProxyBase4() = default;

    // Takes a reference to each of context words 4, 5, 3, 1, 2 and 6 (null
    // words stay null), copies word 7 and the handle. Returns 0.
    result_t Initialize(const ProxyStubContext& context, uint64_t handle) noexcept;

    // Carries out one method call: marshal, serialize, send, check and
    // deserialize the reply, demarshal.
    result_t SyncMethodProxy5(const MethodDescriptor& method,
                              detail::IArgumentsAbstraction5& arguments) noexcept;
    // The remote QueryInterface; refuses kLocalOnlyInterfaceIds with
    // 0x80000042 without sending anything.
    result_t InternalQueryInterface(iid_t iid, void** out) noexcept;

    uint32_t AddRef() noexcept { return m_refCount.Increment(); }
    // The count after the decrement.
    uint32_t DecrementRef() noexcept { return m_refCount.Decrement(); }
    // Asked at count 0: true when the handle service keeps the proxy.
    bool KeptByHandleService() noexcept;

    IObject* Connection() const noexcept { return m_connection.get(); }
    IRemoteObjectManager* HandleService() const noexcept { return m_handleService.get(); }
    IRemotingSerializer* Serializer() const noexcept { return m_serializer.get(); }
    IAllocator* GetAllocator() const noexcept { return m_allocator.get(); }
    ITracer* GetTracer() const noexcept { return m_tracer.get(); }
    IMetaInfoProvider* MetaInfo() const noexcept { return m_metaInfo.get(); }
    uint64_t GetHandle() const noexcept { return m_handle; }
    uint32_t Options() const noexcept { return m_options; }

private:
    objptr_t<IObject> m_connection;
    objptr_t<IRemoteObjectManager> m_handleService;
    objptr_t<IRemotingSerializer> m_serializer;
    objptr_t<IAllocator> m_allocator;
    objptr_t<ITracer> m_tracer;
    objptr_t<IMetaInfoProvider> m_metaInfo;
    uint64_t m_handle = 0;
    uint32_t m_options = 0;
    pyx::detail::RefCount m_refCount;
    ObjectModuleAutoLockTyped<ProxyBase4> m_moduleLock;
};

namespace detail {

// The proxy of one interface: its proxy class P (derived from the interface)
// and the proxy state. Allocated by a factory from the context's allocator;
// its final release frees it there.
template <class P> class ProxyObject3 final : public P
{
public:
    ProxyObject3() noexcept = default;

    uint32_t AddRef() override { return m_proxy.AddRef(); }
    uint32_t Release() override
    {
        const uint32_t count = m_proxy.DecrementRef();
        if (count != 0)
            return count;
        if (m_proxy.KeptByHandleService())
            return 1;
        objptr_t<IAllocator> allocator(m_proxy.GetAllocator());
        void* block = this;
        this->~ProxyObject3();
        if (allocator)
            allocator->Free(block);
        return 0;
    }
    result_t QueryInterface(iid_t iid, void** out) override
    {
        return m_proxy.InternalQueryInterface(iid, out);
    }

    ProxyBase4& Base() noexcept { return m_proxy; }
    // For a creator whose initialisation failed: the block stays allocated.
    void DestroyInPlace() noexcept { this->~ProxyObject3(); }

private:
    ~ProxyObject3() = default;

    ProxyBase4 m_proxy;
};

} // namespace detail

// The proxy state behind a proxy class's `this`.
template <class P> ProxyBase4& GetProxyBase(P* self) noexcept
{
    return static_cast<detail::ProxyObject3<P>*>(self)->Base();
}

// The body of a proxy method: builds the tuple (the result first, initialised
// to 0, then the caller's arguments) and its abstraction, calls
// SyncMethodProxy5, and answers its code when negative, else the method's
// result.
template <class Decl, class P, class... Args>
result_t CallProxyMethod(P* self, const MethodDescriptor& method, Args&&... args) noexcept
{
    using TupleT = typename detail::TuplesOf<Decl>::Proxy;
    static_assert(TupleT::kSize == 1 + sizeof...(Args), "one argument per declared parameter");
    int32_t result = 0;
    TupleT tuple(result, std::forward<Args>(args)...);
    typename detail::ArgumentsAbstraction5<TupleT>::Instance arguments(&tuple);
    const result_t code = GetProxyBase(self).SyncMethodProxy5(method, arguments);
    return PYX_FAILED(code) ? code : result;
}

// The proxy creator of a map entry: constructs the proxy in `memory`,
// initialises it from the context and the handle.
template <class P>
result_t CreateProxyObject(void* memory, const ProxyStubContext* context, const uint64_t* handle,
                           IObject** out) noexcept
{
    *out = nullptr;
    if (!context || !handle)
        return eInvalidArgument;
    auto* object = ::new (memory) detail::ProxyObject3<P>();
    const result_t initialised = object->Base().Initialize(*context, *handle);
    if (PYX_FAILED(initialised)) {
        // Nothing is kept: the block is the factory's to free.
        object->DestroyInPlace();
        return initialised;
    }
    *out = static_cast<IObject*>(static_cast<P*>(object));
    return sOK;
}
} // namespace remoting
} // namespace pyx
