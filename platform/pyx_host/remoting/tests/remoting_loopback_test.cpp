// Remote calls of a small interface over the loopback connection and the
// remoting serializer: in, out and in/out arguments, structures, vectors
// (also of elements that no registry lists) and objects passed by handle in
// both directions.
#include <pyx_host/remoting_loopback.h>

#include <pyx/refcount.h>
#include <pyx/remoting.h>
#include <pyx/serializable_vector.h>

#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

using pyx::result_t;
using pyx::types::string16_t;
using pyx::types::string8_t;
using pyx::types::vector_t;
using pyx_host::remoting::LoopbackConnection;

// Items travel in the order of kItemFields, not by memory layout: id, name, tags, flag. A member
// added here stays behind on the wire until that table gets a record for it.
struct Item
{
    int32_t id = 0;
    string8_t name;
    vector_t<string8_t> tags;
    bool flag = false;
};

// A structure whose list elements are described only by this file: no
// registry lists Part, so they can be found through the vector helper alone.
struct Part
{
    int32_t weight = 0;
    string8_t label;
};

struct Bundle
{
    string8_t title;
    vector_t<Part> parts;
};

} // namespace

// The id is written again in kItemDescriptor below, and the two must stay equal. The same holds
// for Part and Bundle.
template <> struct pyx::SerObjId_Unqualified<Item>
{
    static constexpr pyx::types::serid_t eIID = 0x17E30001u;
};
template <> struct pyx::SerObjId_Unqualified<Part>
{
    static constexpr pyx::types::serid_t eIID = 0x17E30002u;
};
template <> struct pyx::SerObjId_Unqualified<Bundle>
{
    static constexpr pyx::types::serid_t eIID = 0x17E30003u;
};

namespace {

// Each record gives wire type, name, flags, offset and size. The tags record also needs a vector
// helper, through which the serializer can handle the list without knowing its C++ type.
// SerFieldTableEnd closes the table and must stay last.
const pyx::SerObjFieldRecord kItemFields[] = {
    {pyx::sertype::Int32, "id", 0, offsetof(Item, id), sizeof(int32_t), nullptr, 0, nullptr, 0},
    {pyx::sertype::String8, "name", 0, offsetof(Item, name), sizeof(string8_t), nullptr, 0, nullptr,
     0},
    {pyx::sertype::String8, "tags", pyx::serflags::Vector, offsetof(Item, tags),
     sizeof(vector_t<string8_t>), nullptr, 0,
     pyx::SerVectorHelperImpl<vector_t<string8_t>>::Instance(), 0},
    {pyx::sertype::Bool, "flag", 0, offsetof(Item, flag), sizeof(bool), nullptr, 0, nullptr, 0},
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kItemDescriptor{0x17E30001u, "Item", sizeof(Item), kItemFields,
                                                 pyx::SerObjDescriptorImpl<Item>::Instance()};

const pyx::SerObjFieldRecord kPartFields[] = {
    {pyx::sertype::Int32, "weight", 0, offsetof(Part, weight), sizeof(int32_t), nullptr, 0, nullptr,
     0},
    {pyx::sertype::String8, "label", 0, offsetof(Part, label), sizeof(string8_t), nullptr, 0,
     nullptr, 0},
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kPartDescriptor{0x17E30002u, "Part", sizeof(Part), kPartFields,
                                                 pyx::SerObjDescriptorImpl<Part>::Instance()};

// The parts record puts Part's type id where plain fields have a pyx::sertype value, and
// StructVector marks it as a list of that structure. Its vector helper is the second way to Part's
// descriptor, and the one that works while Part is unregistered.
const pyx::SerObjFieldRecord kBundleFields[] = {
    {pyx::sertype::String8, "title", 0, offsetof(Bundle, title), sizeof(string8_t), nullptr, 0,
     nullptr, 0},
    {0x17E30002u, "parts", pyx::serflags::StructVector, offsetof(Bundle, parts),
     sizeof(vector_t<Part>), nullptr, 0, pyx::SerVectorHelperImpl<vector_t<Part>>::Instance(), 0},
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kBundleDescriptor{0x17E30003u, "Bundle", sizeof(Bundle),
                                                   kBundleFields,
                                                   pyx::SerObjDescriptorImpl<Bundle>::Instance()};

// Part is described the way a schema module describes its types at load
// time: its module-wide descriptor pointer names the entry.
void DescribeParts(const pyx::SerObjDescriptorEntry* descriptor)
{
    // This is state shared by all tests in the program. A test that sets it has to put null back,
    // or a later test that expects Part to be undescribed would find the old entry.
    pyx::SerObjDescriptorPointer<Part>::value = descriptor;
}

Part MakePart(int32_t weight, const char* label)
{
    Part part;
    part.weight = weight;
    part.label = string8_t(label);
    return part;
}

class ISink : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x17E30010u;
    virtual result_t Notify(const string8_t& text) = 0;

protected:
    // Protected, so code that holds an ISink pointer cannot delete it and has to end its use with
    // Release.
    ~ISink() = default;
};

// The method ids in the margin are a contract kept in three places: this order, the second number
// in the braces of each IDemo_Proxy call, and the position in IDemo_Stub::kMethods. A new method
// goes at the end of all three, with a matching tuple in decl.
class IDemo : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x17E30020u;
    virtual result_t Describe(const Item& in, Item& inout, vector_t<Item>& items,
                              const string16_t& label) = 0;               // id 0
    virtual result_t Find(const string8_t& name, Item* found) = 0;        // id 1
    virtual result_t Subscribe(ISink* sink) = 0;                          // id 2
    virtual result_t GetSink(ISink** sink) = 0;                           // id 3
    virtual result_t Exchange(Bundle& bundle, vector_t<Part>& loose) = 0; // id 4

protected:
    ~IDemo() = default;
};

namespace decl {
using namespace pyx::remoting::tags;
using Notify = pyx::remoting::Tuple2<Out<Scalar<int&>>, In<Scalar<const string8_t&>>>;
using Describe =
    pyx::remoting::Tuple5<Out<Scalar<int&>>, In<Struct<const Item&>>, InOut<Struct<Item&>>,
                          InOut<Scalar<vector_t<Item>&>>, In<Scalar<const string16_t&>>>;
using Find =
    pyx::remoting::Tuple3<Out<Scalar<int&>>, In<Scalar<const string8_t&>>, Out<Struct<Item*>>>;
using Subscribe = pyx::remoting::Tuple2<Out<Scalar<int&>>, In<Object<ISink*>>>;
using GetSink = pyx::remoting::Tuple2<Out<Scalar<int&>>, Out<Object<ISink**>>>;
using Exchange = pyx::remoting::Tuple3<Out<Scalar<int&>>, InOut<Struct<Bundle&>>,
                                       InOut<Scalar<vector_t<Part>&>>>;
} // namespace decl

// The caller's side. The tuple in decl starts with an Out entry for the returned result, followed
// by one entry per parameter in order, so the arguments passed on here are those of the method
// alone.
class ISink_Proxy : public ISink
{
public:
    result_t Notify(const string8_t& text) override
    {
        return pyx::remoting::CallProxyMethod<decl::Notify>(this, {IID, 0, 0}, text);
    }
};
class ISink_Stub : public pyx::remoting::StubBase4<ISink, pyx::remoting::NoController<ISink>>
{
public:
    // The position in this table is the method id that the proxy sends. Each entry pairs a decl
    // tuple with the method it calls, and the tuple must be the one that the proxy uses, since
    // both sides derive the wire layout from it.
    static constexpr pyx::remoting::StubInvoker<ISink> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<decl::Notify, &ISink::Notify>,
    };
};

class IDemo_Proxy : public IDemo
{
public:
    result_t Describe(const Item& in, Item& inout, vector_t<Item>& items,
                      const string16_t& label) override
    {
        return pyx::remoting::CallProxyMethod<decl::Describe>(this, {IID, 0, 0}, in, inout, items,
                                                              label);
    }
    result_t Find(const string8_t& name, Item* found) override
    {
        return pyx::remoting::CallProxyMethod<decl::Find>(this, {IID, 1, 0}, name, found);
    }
    result_t Subscribe(ISink* sink) override
    {
        return pyx::remoting::CallProxyMethod<decl::Subscribe>(this, {IID, 2, 0}, sink);
    }
    result_t GetSink(ISink** sink) override
    {
        return pyx::remoting::CallProxyMethod<decl::GetSink>(this, {IID, 3, 0}, sink);
    }
    result_t Exchange(Bundle& bundle, vector_t<Part>& loose) override
    {
        return pyx::remoting::CallProxyMethod<decl::Exchange>(this, {IID, 4, 0}, bundle, loose);
    }
};
class IDemo_Stub : public pyx::remoting::StubBase4<IDemo, pyx::remoting::NoController<IDemo>>
{
public:
    // Must stay in the order of the ids 0 to 4 that IDemo_Proxy sends. Swapping two entries would
    // still compile but would unpack one method's arguments as another's.
    static constexpr pyx::remoting::StubInvoker<IDemo> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<decl::Describe, &IDemo::Describe>,
        &pyx::remoting::InvokeStubMethod<decl::Find, &IDemo::Find>,
        &pyx::remoting::InvokeStubMethod<decl::Subscribe, &IDemo::Subscribe>,
        &pyx::remoting::InvokeStubMethod<decl::GetSink, &IDemo::GetSink>,
        &pyx::remoting::InvokeStubMethod<decl::Exchange, &IDemo::Exchange>,
    };
};

// Ties each interface to its proxy and stub class. ISink needs an entry although the test never
// connects to it directly, because sinks are passed as arguments of Subscribe and GetSink.
const pyx::remoting::ProxyStubMapEntry kEntries[] = {
    pyx::remoting::MakeProxyStubMapEntry<IDemo, IDemo_Proxy, IDemo_Stub>(),
    pyx::remoting::MakeProxyStubMapEntry<ISink, ISink_Proxy, ISink_Stub>(),
};
// Hands the map to the factory template as a type, so the map has to be a static member.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};
// The 2 is the number of entries in kEntries and has to grow with it.
const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries, 2};
using StaticFactory = pyx::Object<pyx::remoting::detail::ProxyStubStaticFactoryImpl<Parameters>,
                                  pyx::LocatorObjectFactory>;

// Counts references; lives on the stack.
template <class I> class Local : public I
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Reaching zero deletes nothing, since the object belongs to the scope that declared it. The
    // count serves the tests, which compare it with 1, the value of an object that nobody else
    // holds.
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // Answers to id 0 and to the interface's own IID. Any other id is refused, which is how
        // the demo comes to refuse ISink in RemoteQueryInterface.
        if (iid == 0 || iid == I::IID) {
            *out = static_cast<I*>(this);
            // The pointer handed out carries its own reference, which the receiver has to release.
            AddRef();
            return pyx::sOK;
        }
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    uint32_t Refs() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs;
};

class Sink final : public Local<ISink>
{
public:
    result_t Notify(const string8_t& text) override
    {
        last = text;
        // Returning the length lets the caller check that the result made the way back as well:
        // "hello" gives 5.
        return static_cast<result_t>(text.size());
    }
    string8_t last;
};

class Demo final : public Local<IDemo>
{
public:
    result_t Describe(const Item& in, Item& inout, vector_t<Item>& items,
                      const string16_t& label) override
    {
        // Changes inout in ways that depend on its old value, so the test can tell that it
        // travelled in as well as out: 1 + 5 gives 6, and "n-" with "abc" gives "n-abc".
        inout.id += in.id;
        inout.name.append(in.name);
        inout.tags.append(string8_t("seen"));
        for (Item& item : items)
            item.id *= 2;
        // Appended after the doubling, so the copy of in keeps its own id. Two items with ids 10
        // and 20 become three with 20, 40 and 5, and the result is 3.
        items.append(in);
        labelSize = label.size();
        return static_cast<result_t>(items.size());
    }
    result_t Find(const string8_t& name, Item* found) override
    {
        // Recorded before the early return, so the test can read it after a refused call too.
        gotNull = found == nullptr;
        if (!found)
            return pyx::eInvalidArgument;
        found->name = name;
        found->flag = true;
        return 1;
    }
    result_t Subscribe(ISink* sink) override
    {
        // The 0 tells a null sink apart from a real one, where the result is the length that the
        // sink returned.
        if (!sink)
            return 0;
        // Back through the loopback to the caller's own sink.
        return sink->Notify(string8_t("hello"));
    }
    result_t GetSink(ISink** sink) override
    {
        if (sink) {
            *sink = &own;
            // The caller gets a reference of its own. Without this call, the release on the other
            // side would take away the count that own started with.
            own.AddRef();
        }
        return 0;
    }
    // Swaps the two lists, marking every element that passes through.
    result_t Exchange(Bundle& bundle, vector_t<Part>& loose) override
    {
        // Keeps the list as it arrived, before the swap, so the test can check the way in
        // separately from the way out.
        received = bundle.parts;
        // A copy is needed because the next line overwrites bundle.parts.
        vector_t<Part> fromBundle = bundle.parts;
        bundle.parts = loose;
        loose = fromBundle;
        // Runs after the swap and so touches just the elements that came from loose: a weight of 7
        // returns as 107, while the parts that moved to loose keep theirs.
        for (Part& part : bundle.parts)
            part.weight += 100;
        bundle.title.append("!");
        // Packs both new sizes into one number: one part in the bundle and two in loose give 1 *
        // 10 + 2 = 12.
        return static_cast<result_t>(bundle.parts.size() * 10 + loose.size());
    }

    Sink own;
    vector_t<Part> received;
    uint32_t labelSize = 0;
    bool gotNull = false;
};

// The parameter is the option word given to the loopback connection, so each TEST_P body runs once
// per option value. The fixture plays both parties: demo is the remote object and remote is the
// proxy through which the tests reach it.
class LoopbackTest : public ::testing::TestWithParam<uint32_t>
{
protected:
    // The order matters: the serializer is created and served by the locator before the factory
    // and the connection, which are given that same locator. Part is described but deliberately
    // left out of the registry.
    void SetUp() override
    {
        services.registry.Register(&kItemDescriptor);
        services.registry.Register(&kBundleDescriptor);
        DescribeParts(&kPartDescriptor);
        pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
        ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()),
                  pyx::sOK);
        services.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());
        StaticFactory* factory = nullptr;
        ASSERT_EQ(StaticFactory::CreateObject(&services.locator, &factory), pyx::sOK);
        LoopbackConnection* made = nullptr;
        ASSERT_EQ(LoopbackConnection::Create(&services.locator, factory, GetParam(), &made),
                  pyx::sOK);
        // Gives up the reference that CreateObject returned; the test does not use the factory
        // again.
        factory->Release();
        connection.Attach(made);
        pyx::IObject* proxy = nullptr;
        ASSERT_EQ(connection->Connect(IDemo::IID, &demo, &proxy), pyx::sOK);
        // The cast is valid because Connect was asked for IDemo::IID, for which kEntries names
        // IDemo_Proxy.
        remote = static_cast<IDemo*>(proxy);
    }
    // Takes things down from the outside in, checking for leaks at each step: first the proxy,
    // then the handles, then the connection, then the references on demo, then the allocator's
    // blocks. Checking the blocks before the connection is gone would count its own memory.
    void TearDown() override
    {
        // Still null when Connect failed, because the fixture is torn down after a failed SetUp
        // too.
        if (remote)
            remote->Release();
        EXPECT_EQ(connection->LiveHandles(), 0u);
        connection.reset();
        // 1 is the count that demo started with. A higher value means that a stub still holds it.
        EXPECT_EQ(demo.Refs(), 1u);
        EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
        DescribeParts(nullptr);
    }
    bool NullFlags() const { return GetParam() & pyx::remoting::kOptionNullFlags; }

    // Declared first and therefore destroyed last, after demo and connection, which may still need
    // the allocator or the locator while they go.
    testsupport::SerializationServices services;
    Demo demo;
    pyx::objptr_t<LoopbackConnection> connection;
    // An owning raw pointer: it carries the reference that Connect gave out, and TearDown releases
    // it.
    IDemo* remote = nullptr;
};

TEST_P(LoopbackTest, InOutAndInOutArgumentsWithStructures)
{
    Item in;
    in.id = 5;
    in.name = string8_t("abc");
    in.tags.append(string8_t("x"));
    Item inout;
    inout.id = 1;
    inout.name = string8_t("n-");
    vector_t<Item> items;
    items.resize(2);
    items[0].id = 10;
    items[1].id = 20;
    items[1].tags.append(string8_t("t"));
    // Three UTF-16 units, two of them outside ASCII. The demo reports the size it received, so 3
    // shows that units were counted, not UTF-8 bytes, of which there would be five.
    const string16_t label(u"\u00e9t\u00e9");

    EXPECT_EQ(remote->Describe(in, inout, items, label), 3);
    EXPECT_EQ(inout.id, 6);
    EXPECT_EQ(std::string(inout.name.c_str()), "n-abc");
    ASSERT_EQ(inout.tags.size(), 1u);
    EXPECT_EQ(std::string(inout.tags[0].c_str()), "seen");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 20);
    EXPECT_EQ(items[1].id, 40);
    ASSERT_EQ(items[1].tags.size(), 1u);
    EXPECT_EQ(std::string(items[2].name.c_str()), "abc");
    EXPECT_EQ(demo.labelSize, 3u);
    // The caller's input is untouched.
    EXPECT_EQ(in.id, 5);
    // The tracer must stay silent on a successful call. Its last text is printed on failure, to
    // show what was reported.
    EXPECT_EQ(services.tracer.Lines().size(), 0u) << services.tracer.LastText();
}

// Part elements are listed by no registry: they travel, in a structure's
// list and in a list argument, out to the stub and back, on the descriptor
// that their vector helper carries.
TEST_P(LoopbackTest, ListElementsDescribedButNotRegisteredTravelBothWays)
{
    Bundle bundle;
    bundle.title = string8_t("kit");
    bundle.parts.append(MakePart(1, "bolt"));
    // A negative weight and an empty label are edge cases: the sign must survive, and an empty
    // string must not shift the fields that follow it.
    bundle.parts.append(MakePart(-2, ""));
    vector_t<Part> loose;
    loose.append(MakePart(7, "nut"));

    // Afterwards the bundle holds the single "nut" and loose holds the two former parts, hence 12.
    EXPECT_EQ(remote->Exchange(bundle, loose), 12) << services.tracer.LastText();
    ASSERT_EQ(demo.received.size(), 2u);
    EXPECT_EQ(demo.received[0].weight, 1);
    EXPECT_EQ(std::string(demo.received[0].label.c_str()), "bolt");
    EXPECT_EQ(demo.received[1].weight, -2);
    EXPECT_TRUE(demo.received[1].label.empty());
    EXPECT_EQ(std::string(bundle.title.c_str()), "kit!");
    ASSERT_EQ(bundle.parts.size(), 1u);
    EXPECT_EQ(bundle.parts[0].weight, 107);
    EXPECT_EQ(std::string(bundle.parts[0].label.c_str()), "nut");
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_EQ(loose[0].weight, 1);
    EXPECT_EQ(std::string(loose[1].label.c_str()), "");
    EXPECT_EQ(services.tracer.Lines().size(), 0u) << services.tracer.LastText();

    // Empty lists on both sides come back empty.
    Bundle empty;
    vector_t<Part> none;
    // Zero parts on both sides give 0 * 10 + 0.
    EXPECT_EQ(remote->Exchange(empty, none), 0);
    EXPECT_TRUE(empty.parts.empty());
    EXPECT_TRUE(none.empty());
}

TEST_P(LoopbackTest, OutStructuresAndNullPointers)
{
    Item found;
    EXPECT_EQ(remote->Find(string8_t("ab"), &found), 1);
    EXPECT_EQ(std::string(found.name.c_str()), "ab");
    EXPECT_TRUE(found.flag);
    // The request: the name as a 4-byte length and its bytes, then the
    // null-flags word when the call carries one.
    pyx::types::vector_t<unsigned char> expected;
    // The length 2 with its low byte first, then the characters without a terminator. The out
    // argument found adds nothing to the request.
    const unsigned char name[] = {2, 0, 0, 0, 'a', 'b'};
    expected.append(name, 6);
    // Four zero bytes: no argument of this call is null, so no flag is set.
    if (NullFlags())
        expected.append(4, 0);
    // Taken before the second Find, which sends a request of its own.
    const auto sent = connection->LastRequest();
    EXPECT_EQ(std::vector<unsigned char>(sent.begin(), sent.end()),
              std::vector<unsigned char>(expected.begin(), expected.end()));

    // A null out pointer: with null flags the method sees it, without them it
    // gets the stub's own structure; the caller receives nothing either way.
    const result_t answer = remote->Find(string8_t("ab"), nullptr);
    EXPECT_EQ(demo.gotNull, NullFlags());
    // With null flags the demo's own eInvalidArgument comes back as the result of the call.
    // Without them it fills the stub's structure and returns 1, although the caller passed null.
    EXPECT_EQ(answer, NullFlags() ? pyx::eInvalidArgument : 1);
}

TEST_P(LoopbackTest, ObjectsTravelByHandleBothWays)
{
    // Proxy to stub: the demo calls back into the caller's sink.
    Sink sink;
    // A nested call: while Subscribe is still running, the demo calls Notify on a proxy for sink,
    // and the 5 returns through both calls.
    EXPECT_EQ(remote->Subscribe(&sink), 5);
    EXPECT_EQ(std::string(sink.last.c_str()), "hello");
    // Back to 1 once the call is over, so sink can safely leave scope: nothing on the other side
    // still refers to it.
    EXPECT_EQ(sink.Refs(), 1u);
    // A null object pointer arrives as null under both options; otherwise the demo would have
    // called Notify.
    EXPECT_EQ(remote->Subscribe(nullptr), 0);

    // Stub to proxy: the demo hands out its own sink.
    ISink* got = nullptr;
    EXPECT_EQ(remote->GetSink(&got), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, static_cast<ISink*>(&demo.own)); // a proxy
    EXPECT_EQ(got->Notify(string8_t("abcd")), 4);
    EXPECT_EQ(std::string(demo.own.last.c_str()), "abcd");
    EXPECT_EQ(demo.own.Refs(), 2u); // held by the stub behind the proxy
    // Releasing the proxy also ends the stub's hold on the demo's sink, which brings its count
    // from 2 back to 1.
    got->Release();
    EXPECT_EQ(demo.own.Refs(), 1u);
}

TEST_P(LoopbackTest, RemoteQueryInterface)
{
    void* out = nullptr;
    ASSERT_EQ(remote->QueryInterface(IDemo::IID, &out), pyx::sOK);
    IDemo* again = static_cast<IDemo*>(out);
    // A successful query makes a second proxy with its own reference. It is used and released
    // below while remote stays valid for the rest of the test.
    EXPECT_NE(again, remote);
    Item found;
    EXPECT_EQ(again->Find(string8_t("q"), &found), 1);
    again->Release();
    // The demo has no sink interface: the remote party's own code.
    out = &found;
    EXPECT_EQ(remote->QueryInterface(ISink::IID, &out), pyx::eInterfaceNotSupported);
    // Local-only interfaces are never asked.
    const uint32_t requests = connection->Requests();
    EXPECT_EQ(remote->QueryInterface(pyx::ITracer::IID, &out), pyx::eNotSupported);
    EXPECT_EQ(connection->Requests(), requests);
}

TEST_P(LoopbackTest, AnUnknownMethodIdIsRefused)
{
    pyx::types::vector_t<unsigned char> reply;
    // The handle of the demo's stub is the first one made.
    EXPECT_EQ(connection->SendReceive(1, 0, 9, 0, nullptr, reply), pyx::eMethodNotFound);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(connection->SendReceive(77, 0, 0, 0, nullptr, reply), pyx::eInvalidHandle);
}

// Runs the fixture's tests with option 0 and option 1, and names the runs so that a failure shows
// which one it was.
INSTANTIATE_TEST_SUITE_P(Options, LoopbackTest, ::testing::Values(0u, 1u), [](const auto& info) {
    return info.param ? std::string("NullFlags") : std::string("Plain");
});

TEST(RemotingSerializerTest, RefusesTruncatedAndOversizedInput)
{
    testsupport::SerializationServices services;
    services.registry.Register(&kItemDescriptor);
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()),
              pyx::sOK);
    Item item;
    // Four different bytes, so the block shows the byte order: 4, 3, 2, 1.
    item.id = 0x01020304;
    item.name = string8_t("hi");
    item.tags.append(string8_t("t"));
    item.flag = true;
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(
        serializer->SerializeBlock(&item, &kItemDescriptor, &services.allocator, &block, &size),
        pyx::sOK);
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    // id, name, tags (count and each string), flag.
    const std::vector<unsigned char> expected{4, 3, 2, 1, 2, 0, 0, 0, 'h', 'i',
                                              1, 0, 0, 0, 1, 0, 0, 0, 't', 1};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size), expected);

    // Tries each proper prefix of the 20 bytes, from nothing at all to the block without its last
    // byte, the flag. Every cut must give eInvalidSize, wherever in a field it falls. A fresh Item
    // per round keeps one failed load from affecting the next.
    for (uint32_t cut = 0; cut < size; ++cut) {
        Item back;
        pyx::remoting::RemotingTarget target{&back, &kItemDescriptor, nullptr};
        uint32_t consumed = 0;
        EXPECT_EQ(serializer->DeserializeBlock({bytes, bytes + cut}, target, &consumed, 0x10000),
                  pyx::eInvalidSize)
            << cut;
    }
    Item back;
    pyx::remoting::RemotingTarget target{&back, &kItemDescriptor, nullptr};
    uint32_t consumed = 0;
    ASSERT_EQ(serializer->DeserializeBlock({bytes, bytes + size}, target, &consumed, 0x10000),
              pyx::sOK);
    EXPECT_EQ(consumed, size);
    EXPECT_EQ(back.id, item.id);
    EXPECT_TRUE(back.flag);
    ASSERT_EQ(back.tags.size(), 1u);

    // A count far beyond the bytes left is refused before anything grows.
    std::vector<unsigned char> huge(expected);
    // Bytes 10 to 13 hold the tag count, after 4 bytes of id and 6 of name. They now read
    // 0x7FFFFFFF, about two billion strings, with 6 bytes left to read.
    huge[10] = 0xFF;
    huge[11] = 0xFF;
    huge[12] = 0xFF;
    huge[13] = 0x7F;
    EXPECT_EQ(serializer->DeserializeBlock({huge.data(), huge.data() + huge.size()}, target,
                                           &consumed, 0x10000),
              pyx::eInvalidSize);
    // The block came from this allocator, so it has to go back to the same one.
    services.allocator.Free(block);
}

// The element descriptor comes from the field: the provider is not asked
// while the vector helper names one, and is asked (and its refusal passed
// on, with nothing written and the target's list untouched) only when it
// does not.
TEST(RemotingSerializerTest, ListElementsTakeTheFieldsDescriptor)
{
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()),
              pyx::sOK);
    Bundle bundle;
    bundle.title = string8_t("k");
    bundle.parts.append(MakePart(0x0102, "ab"));
    bundle.parts.append(MakePart(-1, ""));

    DescribeParts(&kPartDescriptor);
    void* block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(
        serializer->SerializeBlock(&bundle, &kBundleDescriptor, &services.allocator, &block, &size),
        pyx::sOK);
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    // title, count, then each element's fields in descriptor order.
    const std::vector<unsigned char> expected{1,   0,    0,    0,    'k',  2, 0, 0, 0,
                                              2,   1,    0,    0,    2,    0, 0, 0, 'a',
                                              'b', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + size), expected);
    Bundle back;
    // An element already in the target shows that loading replaces the list: two parts are
    // expected afterwards, not three.
    back.parts.append(MakePart(9, "stale"));
    pyx::remoting::RemotingTarget target{&back, &kBundleDescriptor, nullptr};
    uint32_t consumed = 0;
    ASSERT_EQ(serializer->DeserializeBlock({bytes, bytes + size}, target, &consumed, 0x10000),
              pyx::sOK);
    EXPECT_EQ(consumed, size);
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[0].weight, 0x0102);
    EXPECT_EQ(std::string(back.parts[0].label.c_str()), "ab");
    EXPECT_EQ(back.parts[1].weight, -1);
    EXPECT_TRUE(back.parts[1].label.empty());
    // Neither the store nor the load asked the registry, as the vector helper had the descriptor.
    EXPECT_EQ(services.registry.Lookups(), 0u);

    // Neither described nor registered: refused both ways.
    DescribeParts(nullptr);
    void* refused = nullptr;
    // The calls below still read up to bytes + size, so this refused call must leave size at the
    // 27 of the first block.
    EXPECT_EQ(serializer->SerializeBlock(&bundle, &kBundleDescriptor, &services.allocator, &refused,
                                         &size),
              pyx::eMetaInfoNotFound);
    EXPECT_EQ(refused, nullptr);
    Bundle kept;
    // The element must outlive the refused load. The accepted load at the end then replaces it,
    // using the same target.
    kept.parts.append(MakePart(5, "kept"));
    pyx::remoting::RemotingTarget keptTarget{&kept, &kBundleDescriptor, nullptr};
    EXPECT_EQ(serializer->DeserializeBlock({bytes, bytes + size}, keptTarget, &consumed, 0x10000),
              pyx::eMetaInfoNotFound);
    ASSERT_EQ(kept.parts.size(), 1u);
    EXPECT_EQ(kept.parts[0].weight, 5);
    EXPECT_GT(services.registry.Lookups(), 0u);

    // Registered by type id only: the provider's descriptor serves.
    services.registry.Register(&kPartDescriptor);
    EXPECT_EQ(serializer->DeserializeBlock({bytes, bytes + size}, keptTarget, &consumed, 0x10000),
              pyx::sOK);
    ASSERT_EQ(kept.parts.size(), 2u);
    EXPECT_EQ(std::string(kept.parts[0].label.c_str()), "ab");
    services.allocator.Free(block);
}

} // namespace

// Every case of the shared fixtures travels and comes back the same (held
// structures, variants holding one and vectors of holders included), or is
// refused with the code the case names: the serializer's direct paths for
// plain members and the walk's own for the rest give one wire form.
TEST(RemotingSerializerTest, FixtureStructuresComeBackTheSameOrAreRefused)
{
    testsupport::SerializationServices services;
    // Fixture structures can contain one another, so all descriptors are registered before any
    // case runs.
    for (const pyx::SerObjDescriptorEntry* entry : testsupport::rt::AllDescriptors())
        services.registry.Register(entry);
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()),
              pyx::sOK);
    int travelled = 0;
    for (const testsupport::RoundTripCase& c : testsupport::RoundTripCases()) {
        SCOPED_TRACE(c.name);
        // The structures use the fixtures' allocator and the serializer uses services.allocator,
        // so the block count below covers just what the serializer allocated.
        pyx::IAllocator* allocator = testsupport::rt::FixtureAllocator();
        pyx::anydescrptr_holder_t<void> sent;
        // The holder takes over the new structure together with the descriptor and allocator
        // needed to destroy it, so every way out of the loop body frees it.
        sent.Take(c.descriptor->helper->Create(nullptr, allocator), c.descriptor, allocator);
        c.fill(sent.get());
        void* block = nullptr;
        uint32_t size = 0;
        const pyx::result_t stored = serializer->SerializeBlock(sent.get(), c.descriptor,
                                                                &services.allocator, &block, &size);
        // A case that names a failure must yield exactly that code and no block, so there is
        // nothing to load or free.
        if (PYX_FAILED(c.storeResult)) {
            EXPECT_EQ(stored, c.storeResult);
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_EQ(stored, pyx::sOK);
        {
            // Lives in an inner scope so that it is destroyed before the live blocks are counted.
            pyx::anydescrptr_holder_t<void> received;
            received.Take(c.descriptor->helper->Create(nullptr, allocator), c.descriptor,
                          allocator);
            pyx::remoting::RemotingTarget target{received.get(), c.descriptor, nullptr};
            uint32_t consumed = 0;
            const auto* bytes = static_cast<const unsigned char*>(block);
            EXPECT_EQ(serializer->DeserializeBlock({bytes, bytes + size}, target, &consumed,
                                                   pyx::remoting::kDeserializeFlags),
                      pyx::sOK);
            EXPECT_EQ(consumed, size);
            EXPECT_TRUE(c.same(sent.get(), received.get()));
            // When loading leaves an object in the target, the test owns that reference and has to
            // release it before the count.
            if (target.object)
                target.object->Release();
        }
        services.allocator.Free(block);
        // What the receiving side created is freed with the structures.
        EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
        ++travelled;
    }
    // Exactly one fixture case is meant to be refused. Adding another such case means changing the
    // 1.
    EXPECT_EQ(travelled, static_cast<int>(testsupport::RoundTripCases().size()) - 1);
}

// A holder names the type it holds, so a message can nest a structure in
// itself: deep nesting is refused before the stack runs out.
TEST(RemotingSerializerTest, HoldersNestAtMostSixtyFourDeep)
{
    testsupport::SerializationServices services;
    for (const pyx::SerObjDescriptorEntry* entry : testsupport::rt::AllDescriptors())
        services.registry.Register(entry);
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()),
              pyx::sOK);
    const pyx::SerObjDescriptorEntry* holders =
        testsupport::rt::Descriptor(testsupport::rt::kHoldersId);
    // Holders {held: Holders {held: ... {held: empty}}, empty, after}.
    auto nested = [](int levels) {
        // Builds the message by hand. Each level opens with the byte 1 and the type id, low byte
        // first; the 0 after the loop is the innermost empty holder. With levels = 0 the message
        // is just 0 and one tail, 6 bytes.
        std::vector<unsigned char> bytes;
        for (int i = 0; i < levels; ++i) {
            bytes.push_back(1);
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<unsigned char>(testsupport::rt::kHoldersId >> (8 * b)));
        }
        bytes.push_back(0);
        // Closes the structures from the inside out, each with an empty second holder and the
        // number 7. It runs levels + 1 times because the outermost structure, which no holder
        // contains, needs its tail too: 64 levels give 320 + 1 + 325 = 646 bytes.
        for (int i = 0; i <= levels; ++i)
            bytes.insert(bytes.end(), {0, 7, 0, 0, 0});
        return bytes;
    };
    // The two values sit on either side of the limit. As both messages come from the same builder,
    // the accepted 64 shows that 65 is refused for its depth and not for a malformed message.
    for (const auto& [levels, expected] :
         std::vector<std::pair<int, pyx::result_t>>{{64, pyx::sOK}, {65, pyx::eInvalidSize}}) {
        SCOPED_TRACE(levels);
        const std::vector<unsigned char> bytes = nested(levels);
        {
            testsupport::rt::Holders received;
            pyx::remoting::RemotingTarget target{&received, holders, nullptr};
            uint32_t consumed = 0;
            EXPECT_EQ(serializer->DeserializeBlock({bytes.data(), bytes.data() + bytes.size()},
                                                   target, &consumed,
                                                   pyx::remoting::kDeserializeFlags),
                      expected);
            // A refused message must leave the outer holder empty, not with part of the chain
            // attached.
            EXPECT_EQ(received.held.get() != nullptr, expected == pyx::sOK);
        }
        // Counted after received is gone. For 65 levels this also shows that whatever was built
        // before the refusal has been freed.
        EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
    }
}
