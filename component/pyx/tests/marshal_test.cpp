// Call and argument marshalling: the run-time argument descriptors and the
// marshal and demarshal passes of both sides.
#include "remoting_fakes.h"

#include <pyx/serializable_vector.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace remoting_fakes;
using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::vector_t;

// Holds a string besides the number, so it can't be treated as plain bytes when it is passed by
// value or in a vector.
struct Point
{
    int32_t x = 0;
    string8_t name;
};

} // namespace

// An explicit specialization has to stand outside the unnamed namespace and before the first
// template that uses it is instantiated. Its value is the type id that the descriptors below
// report for Point.
template <> struct pyx::SerObjId_Unqualified<Point>
{
    static constexpr pyx::types::serid_t eIID = 0x0BADF00Du;
};

namespace {

// The methods cover the ways a structure can travel: inside a vector, by pointer, by reference,
// and as an output pointer. The protected destructor stops callers from deleting through the
// interface.
class IShapes : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5A5A0002u;
    virtual result_t Set(const string8_t& id, const vector_t<Point>& points) = 0;
    virtual result_t Put(const Point* point) = 0;
    virtual result_t Take(const Point& point) = 0;
    virtual result_t Get(Point* point) = 0;

protected:
    ~IShapes() = default;
};

namespace d {
using namespace pyx::remoting::tags;
using Set = pyx::remoting::Tuple3<Out<Scalar<int&>>, In<Scalar<const string8_t&>>,
                                  In<Scalar<const vector_t<Point>&>>>;
using Put = pyx::remoting::Tuple2<Out<Scalar<int&>>, In<Struct<const Point*>>>;
using Take = pyx::remoting::Tuple2<Out<Scalar<int&>>, In<Struct<const Point&>>>;
using Get = pyx::remoting::Tuple2<Out<Scalar<int&>>, Out<Struct<Point*>>>;
} // namespace d

// Each marshalled call that the tests make returns its own number (Put 1, Take 2, Get 3), so the
// result alone tells which method ran. The pointer received is kept for null checks: on the stub
// side it points into holders that are gone once StubCall returns, so it must not be dereferenced
// later.
class Shapes final : public Counted<IShapes>
{
public:
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    result_t Set(const string8_t&, const vector_t<Point>&) override { return 0; }
    result_t Put(const Point* point) override
    {
        received = point;
        return 1;
    }
    result_t Take(const Point& point) override
    {
        received = &point;
        return 2;
    }
    result_t Get(Point* point) override
    {
        received = point;
        if (point)
            point->x = 42;
        return 3;
    }
    const Point* received = nullptr;
};

// One call declaration yields two tuples: the proxy's is built from the caller's values, the
// stub's is default-constructed and supplies holders of its own.
template <class Decl> using ProxyTuple = typename pyx::remoting::detail::TuplesOf<Decl>::Proxy;
template <class Decl> using StubTuple = typename pyx::remoting::detail::TuplesOf<Decl>::Stub;
template <class T>
using ProxyAbstraction = typename pyx::remoting::detail::ArgumentsAbstraction5<T>::Instance;

// Scalars, strings and structures need no handle service, so null pointers are enough for them.
// Object arguments need a context with a connection, as the last test has.
pyx::remoting::MarshalContext EmptyContext()
{
    return {nullptr, nullptr, nullptr, nullptr, 0, 0, true};
}

// A field as {type, flags, size}.
struct Field
{
    uint32_t type;
    uint32_t flags;
    uint32_t size;
    // Lets whole vectors of fields be compared in one check.
    bool operator==(const Field& o) const
    {
        return type == o.type && flags == o.flags && size == o.size;
    }
};

// Reduces a descriptor to the values that don't depend on layout. Offsets are left out because
// they vary with the tuple's storage, and helpers because they are addresses; tests that care read
// them from the entry directly.
std::vector<Field> Fields(const pyx::SerObjDescriptorEntry* entry)
{
    EXPECT_EQ(entry->typeId, 0u);
    EXPECT_EQ(entry->name, nullptr);
    EXPECT_EQ(entry->size, 0u);
    EXPECT_EQ(entry->helper, nullptr);
    std::vector<Field> fields;
    const pyx::SerObjFieldRecord* field = entry->fields;
    for (; !pyx::SerIsTableEnd(*field); ++field) {
        EXPECT_STREQ(field->name, "");
        EXPECT_EQ(field->transformator, nullptr);
        fields.push_back({field->type, field->flags, field->size});
    }
    // The loop stops at the table's end record, so field still points at it and its null name can
    // be checked.
    EXPECT_EQ(field->name, nullptr);
    return fields;
}

TEST(MarshalTest, DescriptorsOfAProxyCall)
{
    int32_t result = 0;
    const string8_t id("svm");
    const vector_t<Point> points;
    ProxyTuple<d::Set> tuple(result, id, points);
    ProxyAbstraction<ProxyTuple<d::Set>> arguments(&tuple);

    const pyx::SerObjDescriptorEntry* send = arguments.GetSendDescriptor();
    // An argument that doesn't travel in this direction keeps its row as {0x25, 0x0F, 0}. The
    // result has that row when sending; id and points have it when receiving. Row numbers
    // therefore match argument positions both ways: 0 result, 1 id, 2 points.
    EXPECT_EQ(Fields(send), (std::vector<Field>{
                                {0x25, 0x0F, 0},
                                {0x21, 0x10, sizeof(string8_t)},
                                {0x0BADF00D, 0x1A000, sizeof(vector_t<Point>)},
                            }));
    // The parts point at the caller's values.
    const unsigned char* base = reinterpret_cast<const unsigned char*>(arguments.GetSendData());
    const string8_t* sentId;
    // The slot holds the address of the string rather than the string, even though the field's
    // size is that of string8_t. Copying the bytes out avoids reading a pointer through an
    // unrelated type.
    std::memcpy(&sentId, base + send->fields[1].offset, sizeof(sentId));
    EXPECT_EQ(sentId, &id);
    EXPECT_EQ(send->fields[2].helper, pyx::SerVectorHelperImpl<vector_t<Point>>::Instance());

    // Built in the same storage: the receive descriptor overwrites it.
    const pyx::SerObjDescriptorEntry* receive = arguments.GetReceiveDescriptor();
    // Because both descriptors share one storage, whatever is needed from the send descriptor has
    // to be checked before the receive descriptor is requested.
    EXPECT_EQ(receive, send);
    EXPECT_EQ(Fields(receive), (std::vector<Field>{
                                   {0x12, 0x10, 4},
                                   {0x25, 0x0F, 0},
                                   {0x25, 0x0F, 0},
                               }));
    EXPECT_EQ(arguments.GetReceiveData(), arguments.GetSendData());

    auto context = EmptyContext();
    EXPECT_EQ(arguments.Marshal(context), pyx::sOK);
    // The result and both inputs take one index each, which gives 3.
    EXPECT_EQ(context.argIndex, 3u);
    EXPECT_EQ(context.nullFlags, 0u);
}

TEST(MarshalTest, StructurePointersCarryNullFlags)
{
    int32_t result = 0;
    {
        ProxyTuple<d::Put> tuple(result, static_cast<const Point*>(nullptr));
        ProxyAbstraction<ProxyTuple<d::Put>> arguments(&tuple);
        auto context = EmptyContext();
        EXPECT_EQ(arguments.Marshal(context), pyx::sOK);
        // One argument besides the result: index 2 afterwards.
        EXPECT_EQ(context.argIndex, 2u);
        // The flag's bit is the argument's index: the result is 0 and the structure pointer is 1,
        // so a null pointer sets 1 << 1 = 2.
        EXPECT_EQ(context.nullFlags, 2u);
        const pyx::SerObjDescriptorEntry* send = arguments.GetSendDescriptor();
        EXPECT_EQ(Fields(send)[1],
                  (Field{0x0BADF00D, 0x20000, sizeof(pyx::SerOwnedPointerRecord)}));
        // Unlike the string's slot, this one holds the record itself, so the offset leads straight
        // to it without another pointer to follow.
        const auto* record = reinterpret_cast<const pyx::SerOwnedPointerRecord*>(
            static_cast<const unsigned char*>(arguments.GetSendData()) + send->fields[1].offset);
        EXPECT_EQ(record->object, nullptr);
        EXPECT_EQ(record->typeId, 0u);
        EXPECT_EQ(record->allocator, nullptr);
    }
    {
        const Point point;
        ProxyTuple<d::Put> tuple(result, &point);
        ProxyAbstraction<ProxyTuple<d::Put>> arguments(&tuple);
        auto context = EmptyContext();
        EXPECT_EQ(arguments.Marshal(context), pyx::sOK);
        EXPECT_EQ(context.nullFlags, 0u);
        const pyx::SerObjDescriptorEntry* send = arguments.GetSendDescriptor();
        const auto* record = reinterpret_cast<const pyx::SerOwnedPointerRecord*>(
            static_cast<const unsigned char*>(arguments.GetSendData()) + send->fields[1].offset);
        // The record refers to the caller's structure without copying it, so the structure has to
        // stay alive until the data has been sent.
        EXPECT_EQ(record->object, &point);
        EXPECT_EQ(record->typeId, 0x0BADF00Du);
    }
}

// The stub side of one call: holders, Demarshal with the given null flags,
// Invoke.
template <class Decl, auto Method>
result_t StubCall(Shapes& target, uint32_t nullFlags, const pyx::SerObjDescriptorEntry** receive)
{
    // The holders live in this local tuple, so pointers handed to the method are valid during
    // Invoke and no longer.
    StubTuple<Decl> tuple;
    typename pyx::remoting::detail::CallAbstraction5<IShapes, 0, Decl, StubTuple<Decl>>::Instance
        arguments(&tuple,
                  &pyx::remoting::detail::StubThunk<Method, IShapes, StubTuple<Decl>>::Call);
    // A non-null receive merely asks for this check. The expected row fits a call whose argument 1
    // is an incoming structure pointer, such as Put.
    if (receive) {
        EXPECT_EQ(Fields(arguments.GetReceiveDescriptor())[1],
                  (Field{0x0BADF00D, 0x28000, sizeof(pyx::SerOwnedPointerRecord)}));
    }
    auto context = EmptyContext();
    context.nullFlags = nullFlags;
    const result_t demarshalled = arguments.Demarshal(context);
    // Leaving before Invoke keeps the target untouched when an argument can't be rebuilt, which
    // the Take case relies on.
    if (PYX_FAILED(demarshalled))
        return demarshalled;
    arguments.Invoke(&target);
    // The head of the tuple holds the call's result, filled in by Invoke.
    return tuple.head.Value();
}

TEST(MarshalTest, StubHolders)
{
    // The calls below stand in extra parentheses because the commas in their template arguments
    // would otherwise split the macro's arguments. A nullFlags value of 2 marks argument 1 as
    // null.
    Shapes target;
    const pyx::SerObjDescriptorEntry* receive = nullptr;
    // A valid pointer: the holder's own structure.
    EXPECT_EQ((StubCall<d::Put, &IShapes::Put>(target, 0, &receive)), 1);
    EXPECT_NE(target.received, nullptr);
    // Its null flag: the method gets a null pointer.
    EXPECT_EQ((StubCall<d::Put, &IShapes::Put>(target, 2, nullptr)), 1);
    EXPECT_EQ(target.received, nullptr);
    // An output pointer follows the same rule as an input one: with the flag set the method still
    // runs and sees null, so it has to test the pointer before writing.
    EXPECT_EQ((StubCall<d::Get, &IShapes::Get>(target, 2, nullptr)), 3);
    EXPECT_EQ(target.received, nullptr);
    EXPECT_EQ((StubCall<d::Get, &IShapes::Get>(target, 0, nullptr)), 3);
    EXPECT_NE(target.received, nullptr);
    // A reference parameter cannot be handed a missing structure.
    target.received = nullptr;
    EXPECT_EQ((StubCall<d::Take, &IShapes::Take>(target, 2, nullptr)), pyx::eInvalidArgument);
    EXPECT_EQ(target.received, nullptr);
    EXPECT_EQ((StubCall<d::Take, &IShapes::Take>(target, 0, nullptr)), 2);
}

TEST(MarshalTest, TheFirstFailingVisitEndsThePass)
{
    RemotingServices services;
    services.connection.marshalResult = pyx::eAccessDenied;
    Calc a;
    int32_t result = 0;
    using Two = pyx::remoting::Tuple3<pyx::remoting::tags::Out<pyx::remoting::tags::Scalar<int&>>,
                                      pyx::remoting::tags::In<pyx::remoting::tags::Object<ICalc*>>,
                                      pyx::remoting::tags::In<pyx::remoting::tags::Object<ICalc*>>>;
    ProxyTuple<Two> tuple(result, static_cast<ICalc*>(&a), static_cast<ICalc*>(&a));
    ProxyAbstraction<ProxyTuple<Two>> arguments(&tuple);
    // Just the connection is supplied. The tracer is null, so the failing conversion also has to
    // cope without one.
    pyx::remoting::MarshalContext context{
        &services.connection, nullptr, nullptr, nullptr, 0, 0, false};
    EXPECT_EQ(arguments.Marshal(context), pyx::eAccessDenied);
    // Every argument still takes its index; only the first object was tried.
    EXPECT_EQ(context.argIndex, 3u);
    // Both arguments are the same object, so the count of attempts, rather than any value, shows
    // that the second was skipped.
    EXPECT_EQ(services.connection.marshals, 1u);
}

} // namespace
