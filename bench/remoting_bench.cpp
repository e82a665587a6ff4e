// One remote call over the loopback connection carrying 1,000 items (an
// in/out vector of structures, marshalled, serialized, dispatched to the stub
// and back) against a hand-written binary encoder and decoder doing the same
// work: the items encoded into a request, decoded on the other side, touched,
// encoded into the reply and decoded back, both timed in the same run.
// Counter "ratio" is the loopback call's time over the hand-written one's.
#include <pyx/remoting.h>
#include <pyx/serializable_vector.h>

#include <pyx_host/remoting_loopback.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::vector_t;

constexpr uint32_t kItems = 1000;

// A new member also needs a record in kItemFields for the loopback call and a matching step in
// Encode and Decode, or the two sides no longer carry the same data.
struct Item
{
    int32_t id = 0;
    string8_t name;
    bool flag = false;
};

} // namespace

template <> struct pyx::SerObjId_Unqualified<Item>
{
    // Must equal the type id in kItemDescriptor, because Provider finds the descriptor by that
    // number and answers eNotFound for others.
    static constexpr pyx::types::serid_t eIID = 0xBE7C0201u;
};

namespace {

// Each record ties a member's type and name to its offset and size in Item, and the end record
// closes the table, so it has to stay last.
const pyx::SerObjFieldRecord kItemFields[] = {
    {pyx::sertype::Int32, "id", 0, offsetof(Item, id), sizeof(int32_t), nullptr, 0, nullptr, 0},
    {pyx::sertype::String8, "name", 0, offsetof(Item, name), sizeof(string8_t), nullptr, 0, nullptr,
     0},
    {pyx::sertype::Bool, "flag", 0, offsetof(Item, flag), sizeof(bool), nullptr, 0, nullptr, 0},
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kItemDescriptor{0xBE7C0201u, "Item", sizeof(Item), kItemFields,
                                                 pyx::SerObjDescriptorImpl<Item>::Instance()};

// --- the services a call needs ----------------------------------------------------

template <class I> class Static : public I
{
public:
    // The derived services are locals of the benchmark and are not owned by their references. The
    // counts are constants, so Release never reports zero and nothing is deleted.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // Id 0 is answered like the interface's own id. No AddRef is needed here because counting
        // has no effect in this class.
        if (iid == 0 || iid == I::IID) {
            *out = static_cast<I*>(this);
            return pyx::sOK;
        }
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
};

class HeapAllocator final : public Static<pyx::IAllocator>
{
public:
    // malloc(0) may return null, which a caller could take for a lack of memory, so at least one
    // byte is requested.
    void* Alloc(uint32_t size) override { return std::malloc(size ? size : 1); }
    void* Realloc(void* block, uint32_t size) override { return std::realloc(block, size); }
    void Free(void* block) override { std::free(block); }
};

class Provider final : public Static<pyx::IMetaInfoProvider>
{
public:
    result_t GetMetaInfo(pyx::types::serid_t typeId,
                         const pyx::SerObjDescriptorEntry** descriptor) override
    {
        if (typeId != kItemDescriptor.typeId)
            return pyx::eNotFound;
        *descriptor = &kItemDescriptor;
        return pyx::sOK;
    }
    result_t Reserved4() override { return pyx::eNotImplemented; }
    result_t RegisterMetaInfo(pyx::types::serid_t, const pyx::SerObjDescriptorEntry*) override
    {
        return pyx::eNotImplemented;
    }
};

class Locator final : public Static<pyx::IServiceLocator>
{
public:
    result_t GetInterface(pyx::iid_t iid, uint32_t, void** out) override
    {
        const auto found = services.find(iid);
        if (found == services.end()) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        // The caller receives a reference of its own and will release it. For the Static services
        // this changes nothing, but the serializer in the same map is a separately created object
        // held by a smart pointer.
        found->second->AddRef();
        *out = found->second;
        return pyx::sOK;
    }
    // Holds plain pointers without owning them, so whoever enters a service must keep it alive
    // while lookups can happen.
    std::map<pyx::iid_t, pyx::IObject*> services;
};

// --- the interface ----------------------------------------------------------------

class IItems : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xBE7C0202u;
    virtual result_t Touch(vector_t<Item>& items) = 0;

protected:
    ~IItems() = default;
};

using TouchDecl =
    pyx::remoting::Tuple2<pyx::remoting::tags::Out<pyx::remoting::tags::Scalar<int&>>,
                          pyx::remoting::tags::InOut<pyx::remoting::tags::Scalar<vector_t<Item>&>>>;

class IItems_Proxy : public IItems
{
public:
    result_t Touch(vector_t<Item>& items) override
    {
        // TouchDecl puts the result first, as an out value, and then the items as in/out. The
        // stub's kMethods entry uses the same declaration, and both ends must agree on it to read
        // each other's data.
        return pyx::remoting::CallProxyMethod<TouchDecl>(this, {IID, 0, 0}, items);
    }
};
class IItems_Stub : public pyx::remoting::StubBase4<IItems, pyx::remoting::NoController<IItems>>
{
public:
    static constexpr pyx::remoting::StubInvoker<IItems> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<TouchDecl, &IItems::Touch>,
    };
};

const pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<IItems, IItems_Proxy, IItems_Stub>(),
};
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};
// The 1 is the number of entries in kEntries and has to grow with that table. The factory template
// gets at the map through the Parameters type.
const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries, 1};
using StaticFactory = pyx::Object<pyx::remoting::detail::ProxyStubStaticFactoryImpl<Parameters>,
                                  pyx::LocatorObjectFactory>;

class Items final : public Static<IItems>
{
public:
    result_t Touch(vector_t<Item>& items) override
    {
        // The change to every id has to travel back to the caller, which makes the reply carry all
        // items again. The result is the item count, 1,000 here.
        for (Item& item : items)
            ++item.id;
        return static_cast<result_t>(items.size());
    }
};

class NullTracer final : public Static<pyx::ITracer>
{
public:
    result_t BeginRecord(uint32_t, pyx::detail::TraceRecord*, uint32_t) override
    {
        // Refusing to open a record keeps trace output out of the timing.
        return pyx::eNotSupported;
    }
    result_t CommitRecord(char*, uint32_t) override { return pyx::sOK; }
};

// --- the hand-written baseline ---------------------------------------------------------

void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    // Lowest byte first, whatever the machine's own byte order: 1000 is written as E8 03 00 00.
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
}

// Little-endian fields in order, strings and the vector with a 32-bit count.
void Encode(const vector_t<Item>& items, std::vector<unsigned char>& out)
{
    // Clearing a vector keeps its capacity, so once the buffer has grown, later messages of this
    // size need no new allocation.
    out.clear();
    PutU32(out, items.size());
    for (const Item& item : items) {
        PutU32(out, static_cast<uint32_t>(item.id));
        PutU32(out, item.name.size());
        out.insert(out.end(), item.name.data(), item.name.data() + item.name.size());
        out.push_back(item.flag ? 1 : 0);
    }
}

// Reads one number and moves p past it. With fewer than four bytes left it returns false and
// leaves both p and value as they were.
bool GetU32(const unsigned char*& p, const unsigned char* end, uint32_t& value)
{
    if (end - p < 4)
        return false;
    // Each byte is widened to an unsigned 32-bit value before the shift, because shifting a byte
    // of 0x80 or more by 24 as an int would reach the sign bit.
    value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return true;
}

bool Decode(const std::vector<unsigned char>& in, vector_t<Item>& items)
{
    const unsigned char* p = in.data();
    const unsigned char* end = p + in.size();
    uint32_t count = 0;
    // The smallest item takes 9 bytes: 4 for the id, 4 for the length of an empty name and 1 for
    // the flag. A count that the remaining bytes cannot hold is refused before resize allocates
    // for it. The 1,000 items here take 18 bytes each, so 18,000 / 9 = 2,000 lets them pass.
    if (!GetU32(p, end, count) || count > static_cast<size_t>(end - p) / 9)
        return false;
    items.clear();
    items.resize(count);
    for (Item& item : items) {
        uint32_t id = 0;
        uint32_t length = 0;
        // The extra byte is the flag behind the name, so "item-name" needs 10 bytes left. This one
        // check covers both the assign and the flag read below.
        if (!GetU32(p, end, id) || !GetU32(p, end, length) ||
            static_cast<size_t>(end - p) < size_t(length) + 1)
            return false;
        item.id = static_cast<int32_t>(id);
        item.name.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        item.flag = *p++ != 0;
    }
    // Bytes left over after the last item make the message invalid too.
    return p == end;
}

// The call by hand: request encoded and decoded, the method run on the
// decoded items, reply encoded and decoded into the caller's items.
int32_t HandWrittenTouch(IItems& target, vector_t<Item>& items, std::vector<unsigned char>& wire,
                         vector_t<Item>& received)
{
    // One wire buffer serves both directions. That works because the request is fully decoded into
    // received before the reply overwrites it. The method sees only the decoded copy, as a real
    // receiver would; items changes only when the reply is decoded, and a failed decode there can
    // leave it partly filled.
    Encode(items, wire);
    if (!Decode(wire, received))
        return -1;
    const int32_t result = target.Touch(received);
    Encode(received, wire);
    if (!Decode(wire, items))
        return -1;
    return result;
}

vector_t<Item> MakeItems()
{
    vector_t<Item> items;
    items.resize(kItems);
    for (uint32_t i = 0; i < kItems; ++i) {
        items[i].id = static_cast<int32_t>(i);
        items[i].name = string8_t("item-name");
        items[i].flag = (i & 1) != 0;
    }
    return items;
}

void BM_LoopbackCallOf1000Items(benchmark::State& state)
{
    HeapAllocator allocator;
    Provider provider;
    NullTracer tracer;
    Locator locator;
    // The allocator, descriptor provider and tracer are entered before the serializer is created
    // from this locator; the serializer is then entered itself, before the factory and the
    // connection are made.
    locator.services[pyx::IAllocator::IID] = &allocator;
    locator.services[pyx::IMetaInfoProvider::IID] = &provider;
    locator.services[pyx::ITracer::IID] = &tracer;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    pyx_host::remoting::CreateRemotingSerializer(&locator, serializer.Ref());
    locator.services[pyx::remoting::IRemotingSerializer::IID] = serializer.get();

    StaticFactory* factory = nullptr;
    pyx_host::remoting::LoopbackConnection* connection = nullptr;
    pyx::IObject* proxy = nullptr;
    Items local;
    // The order matters: the connection takes the factory, and Connect then yields a proxy that
    // stands for local. The || chain stops at the first failure, so no step runs on a missing
    // result.
    if (PYX_FAILED(StaticFactory::CreateObject(&locator, &factory)) ||
        PYX_FAILED(pyx_host::remoting::LoopbackConnection::Create(
            &locator, factory, pyx::remoting::kOptionNullFlags, &connection)) ||
        PYX_FAILED(connection->Connect(IItems::IID, &local, &proxy))) {
        state.SkipWithError("no loopback connection");
        return;
    }
    IItems* remote = static_cast<IItems*>(proxy);
    // Two equal but separate sets, so neither side works on the other's results. Both are carried
    // from one iteration to the next, and their ids rise by one each time.
    vector_t<Item> remoteItems = MakeItems();
    vector_t<Item> handItems = MakeItems();
    // Kept outside the loop so that the hand-written side can reuse its buffers between
    // iterations.
    std::vector<unsigned char> wire;
    vector_t<Item> received;

    double loopbackSeconds = 0;
    double handSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(remote->Touch(remoteItems));
        loopbackSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(HandWrittenTouch(local, handItems, wire, received));
        benchmark::ClobberMemory();
        handSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Item 0 starts with id 0, so after n iterations both sets must show n there. A call that
    // failed or lost the reply would leave the loopback set behind. The last item's name shows
    // that strings survive up to the end of the vector.
    if (remoteItems[0].id != handItems[0].id ||
        remoteItems[kItems - 1].name != handItems[kItems - 1].name)
        state.SkipWithError("the loopback call lost its results");
    // The proxy is released before the connection it came from, and the connection before the
    // factory it was given. The local services are still alive at this point.
    proxy->Release();
    connection->Release();
    factory->Release();

    const double n = static_cast<double>(state.iterations());
    state.counters["loopback_us"] = loopbackSeconds / n * 1e6;
    state.counters["hand_written_us"] = handSeconds / n * 1e6;
    state.counters["ratio"] = loopbackSeconds / handSeconds;
}
BENCHMARK(BM_LoopbackCallOf1000Items)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
