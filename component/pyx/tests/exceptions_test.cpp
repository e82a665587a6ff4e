#include <pyx/exceptions.h>

#include <pyx/contracts.h>
#include <pyx/itracer.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace {

using pyx::string16_t;

std::string Narrow(const string16_t& text)
{
    std::string out;
    for (char16_t unit : text)
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

// --- classes, descriptions, copies ---------------------------------------------

struct ClassCase
{
    std::function<void()> thrower;
    const char* what;
    const char* description;
};

TEST(ExceptionClassTest, NamesDescriptionsAndCodesOfEachClass)
{
    const ClassCase cases[] = {
        {[] { throw pyx::RuntimeError("f.cpp", 1, u"broken"); }, "RuntimeError", "broken"},
        {[] { throw pyx::CheckFailedException("f.cpp", 2); }, "CheckFailedException", ""},
        {[] { throw pyx::ResultCodeException(pyx::eInvalidArgument, u""); }, "ResultCodeException",
         "0x80000046 (Invalid argument)"},
        {[] { throw pyx::ResultCodeException("f.cpp", 3, pyx::eNotFound, u"x"); },
         "ResultCodeException", "x: 0x8000004c (Not found)"},
        {[] { throw pyx::CheckResultFailedException("f.cpp", 4, pyx::ePathNotFound); },
         "CheckResultFailedException", "0x80010103 (Path not found)"},
        {[] {
             throw pyx::GetInterfaceException(0x84B5BC07u, "f.cpp", 5, pyx::eInterfaceNotSupported);
         },
         "GetInterfaceException", "0x80000001 (Interface not supported): iid:84b5bc07"},
        {[] { throw pyx::CreateInstanceException(pyx::eNotImplemented); },
         "CreateInstanceException", "0x80000043 (Not implemented): iid:00000000"},
        {[] { throw pyx::InvalidArgumentException("f.cpp", 6, u"size"); },
         "InvalidArgumentException", "size: 0x80000046 (Invalid argument)"},
        {[] { throw pyx::SystemException(); }, "SystemException", "0x00000000 (No error)"},
        {[] { throw pyx::SystemException("f.cpp", 7, pyx::eSharingViolation, u"open"); },
         "SystemException", "open: 0x80010104 (Sharing violation)"},
        {[] { throw pyx::BadQueryInterfaceException(0x6EF3329Bu, "f.cpp", 8); },
         "BadQueryInterfaceException", "iid:6ef3329b"},
        {[] { throw pyx::BadQueryInterfaceException(0x9CCA5603u, "f.cpp", 9) << "no allocator"; },
         "BadQueryInterfaceException", "no allocator: iid:9cca5603"},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.thrower();
            ADD_FAILURE() << "no exception";
        } catch (const pyx::Exception& e) {
            EXPECT_STREQ(c.what, e.what());
            EXPECT_EQ(c.description, Narrow(e.GetDescription()));
            EXPECT_EQ(0, e.GetSubcode());
        }
    }
}

TEST(ExceptionClassTest, CodesAndLocationsOfTheConstructors)
{
    const pyx::CreateInstanceException create(pyx::eClassNotFound);
    EXPECT_EQ(pyx::eClassNotFound, create.GetCode());
    EXPECT_STREQ(pyx::detail::kObjectClientFile, create.GetFile());
    EXPECT_EQ(73, create.GetLine());
    EXPECT_EQ(0u, create.GetIid());

    EXPECT_EQ(pyx::eInvalidArgument, pyx::InvalidArgumentException("f", 1, u"").GetCode());
    EXPECT_EQ(0, pyx::SystemException().GetCode());
    EXPECT_EQ(nullptr, pyx::SystemException().GetFile());
}

TEST(ExceptionBuilderTest, AppendsValuesToTheDescriptionInOneThrowExpression)
{
    const pyx::types::string8_t narrow("n8");
    try {
        throw pyx::CheckFailedException("f.cpp", 10)
            << "a" << -5 << ' ' << 7u << string16_t(u" w") << narrow << 4000000000ull
            << static_cast<int64_t>(-9000000000);
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ("a-5 7 wn84000000000-9000000000", Narrow(e.GetDescription()));
    }
}

TEST(ExceptionBuilderTest, AttributesSetTheFieldsAfterConstruction)
{
    static const char kFile[] = "datetime.cpp";
    try {
        throw pyx::SystemException() << pyx::detail::ErrorDescription(u"first")
                                     << pyx::detail::ErrorDescription(u"Time conversion")
                                     << pyx::detail::ErrorResult(pyx::eInvalidArgument)
                                     << pyx::detail::ErrorFile(kFile) << pyx::detail::ErrorLine(42);
    } catch (const pyx::SystemException& e) {
        EXPECT_EQ("Time conversion: 0x80000046 (Invalid argument)", Narrow(e.GetDescription()));
        EXPECT_EQ(pyx::eInvalidArgument, e.GetCode());
        EXPECT_EQ(kFile, e.GetFile());
        EXPECT_EQ(42, e.GetLine());
    }
}

TEST(ExceptionDisplayTest, ClassDescriptionFileAndLineOnOneLine)
{
    EXPECT_EQ("CheckFailedException - . At F(306) ",
              Narrow(pyx::CheckFailedException("F", 306).GetDisplayText()));
    EXPECT_EQ("SystemException - 0x00000000 (No error). At (0) ",
              Narrow(pyx::SystemException().GetDisplayText()));
    EXPECT_EQ("RuntimeError - x. At a/b.cpp(-1) ",
              Narrow(pyx::RuntimeError("a/b.cpp", -1, u"x").GetDisplayText()));
}

TEST(ExceptionDisplayTest, IsEmptyWhenMemoryRunsOut)
{
    testsupport::CountingAllocator allocator;
    const pyx::Allocator<char16_t> handle(&allocator);
    const pyx::RuntimeError e("f.cpp", 1, string16_t(u"a description on the heap", handle));
    allocator.FailAll(true);
    // GetDescription copies the description with its allocator.
    EXPECT_THROW(e.GetDescription(), std::bad_alloc);
    EXPECT_TRUE(e.GetDisplayText().empty());
    allocator.FailAll(false);
}

TEST(ExceptionCopyTest, CloneAndRethrowKeepTheMostDerivedTypeAndTheFields)
{
    pyx::GetInterfaceException source(0x6EF3329Bu, "f.cpp", 12, pyx::eNotFound);
    source << "lookup";
    source.SetNested(pyx::RuntimeError("inner.cpp", 3, u"inner"));

    std::unique_ptr<pyx::Exception> clone(static_cast<const pyx::Exception&>(source).Clone());
    EXPECT_EQ(typeid(pyx::GetInterfaceException), typeid(*clone));
    EXPECT_EQ(Narrow(source.GetDescription()), Narrow(clone->GetDescription()));
    EXPECT_EQ(source.GetFile(), clone->GetFile());
    EXPECT_EQ(12, clone->GetLine());

    try {
        static_cast<const pyx::Exception&>(source).Rethrow();
    } catch (const pyx::GetInterfaceException& e) {
        EXPECT_EQ(0x6EF3329Bu, e.GetIid());
        EXPECT_EQ(pyx::eNotFound, e.GetCode());
        ASSERT_NE(nullptr, e.GetNested());
        EXPECT_NE(source.GetNested(), e.GetNested());
    } catch (...) {
        ADD_FAILURE() << "rethrown as another type";
    }
}

TEST(ExceptionCopyTest, NestedExceptionsAreClonedWithTheirOwner)
{
    pyx::RuntimeError middle("b.cpp", 2, u"b");
    middle.SetNested(pyx::InvalidArgumentException("c.cpp", 3, u"c"));
    pyx::RuntimeError source("a.cpp", 1, u"a");
    source.SetNested(middle);

    {
        std::unique_ptr<pyx::Exception> clone(source.Clone());
        ASSERT_NE(nullptr, clone->GetNested());
        ASSERT_NE(nullptr, clone->GetNested()->GetNested());
        EXPECT_NE(source.GetNested(), clone->GetNested());
        EXPECT_NE(source.GetNested()->GetNested(), clone->GetNested()->GetNested());
        EXPECT_EQ(typeid(pyx::InvalidArgumentException), typeid(*clone->GetNested()->GetNested()));
    }
    // Destroying the clone left the source whole.
    ASSERT_NE(nullptr, source.GetNested());
    ASSERT_NE(nullptr, source.GetNested()->GetNested());
    EXPECT_EQ("c: 0x80000046 (Invalid argument)",
              Narrow(source.GetNested()->GetNested()->GetDescription()));

    pyx::RuntimeError assigned("z.cpp", 9, u"z");
    assigned = source;
    EXPECT_EQ("a", Narrow(assigned.GetDescription()));
    EXPECT_NE(source.GetNested(), assigned.GetNested());
}

// --- exception in flight to result code ------------------------------------------

struct BorderCase
{
    const char* name;
    std::function<void()> thrower;
    uint32_t result;
    // The traced text after the prefix; null: nothing is traced.
    const char* traced;
};

TEST(ResultFromExceptionTest, MapsEachCaughtTypeToItsCodeAndTracesIt)
{
    const BorderCase cases[] = {
        {"require violation", [] { throw pyx::contract::RequireViolation("r.cpp", 1, u"r"); },
         0x80000073u, "RequireViolation - r. At r.cpp(1) "},
        {"invariant violation", [] { throw pyx::contract::InvariantViolation("i.cpp", 2, u""); },
         0x80000074u, "InvariantViolation - . At i.cpp(2) "},
        {"ensure violation", [] { throw pyx::contract::EnsureViolation("e.cpp", 3, u""); },
         0x80000075u, "EnsureViolation - . At e.cpp(3) "},
        {"result code", [] { throw pyx::ResultCodeException(pyx::eNotFound, u""); }, 0x8000004Cu,
         "ResultCodeException - 0x8000004c (Not found). At (0) "},
        {"result code 0", [] { throw pyx::ResultCodeException(0, u""); }, 0x80000040u,
         "ResultCodeException - 0x00000000 (No error). At (0) "},
        {"result code 1", [] { throw pyx::ResultCodeException(1, u""); }, 0x00000001u,
         "ResultCodeException - 0x00000001 (False). At (0) "},
        {"derived result code",
         [] { throw pyx::GetInterfaceException(0x6EF3329Bu, "g.cpp", 4, pyx::eAccessDenied); },
         0x80000045u,
         "GetInterfaceException - 0x80000045 (Access denied): iid:6ef3329b. At g.cpp(4) "},
        {"other pyx exception", [] { throw pyx::RuntimeError("x.cpp", 5, u"x"); }, 0x80000072u,
         "RuntimeError - x. At x.cpp(5) "},
        {"bad_alloc", [] { throw std::bad_alloc(); }, 0x80000041u, "std::bad_alloc"},
        {"length_error", [] { throw std::length_error("pyx::basic_string_t::insert"); },
         0x80000041u, "pyx::basic_string_t::insert"},
        {"standard exception", [] { throw std::out_of_range("position"); }, 0x80000072u,
         "position"},
        {"contract library",
         [] {
             throw code_contracts::RequireViolationException({"p", "S", "F", 1}, "d");
         },
         0x80000072u, "Contract Violation! Violated argument 'p' at S at F:1Description: d"},
        {"anything else", [] { throw 42; }, 0x80000072u, nullptr},
    };
    for (const BorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingTracer tracer;
        pyx::result_t untraced = 0;
        pyx::result_t traced = 0;
        try {
            c.thrower();
        } catch (...) {
            untraced = pyx::detail::ResultFromCurrentException();
            traced = pyx::detail::TraceError(&tracer, "Exception during object construction: ");
        }
        EXPECT_EQ(static_cast<pyx::result_t>(c.result), untraced);
        EXPECT_EQ(untraced, traced);
        const auto lines = tracer.Lines();
        if (!c.traced) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(300u, lines[0].level);
        EXPECT_EQ(std::string("Exception during object construction: ") + c.traced, lines[0].text);
    }
}

pyx::result_t MapThrown(const std::function<pyx::result_t()>& mapper)
{
    try {
        throw pyx::CheckResultFailedException("c.cpp", 8, pyx::eNotReady);
    } catch (...) {
        return mapper();
    }
}

TEST(ResultFromExceptionTest, TracesAtTheGivenLevelWithAnEmptyNullPrefix)
{
    testsupport::RecordingTracer tracer;
    EXPECT_EQ(pyx::eNotReady, MapThrown([&] {
                  return pyx::detail::ResultFromCurrentException(&tracer, 700, nullptr);
              }));
    ASSERT_EQ(1u, tracer.Lines().size());
    EXPECT_EQ(700u, tracer.Lines()[0].level);
    EXPECT_EQ("CheckResultFailedException - 0x80000063 (Not ready). At c.cpp(8) ",
              tracer.Lines()[0].text);
}

TEST(ResultFromExceptionTest, GivesTheSameCodeWithoutARecord)
{
    testsupport::RecordingTracer tracer;
    tracer.RefuseAll(true);
    EXPECT_EQ(pyx::eNotReady, MapThrown([&] { return pyx::detail::TraceError(&tracer, "p"); }));
    EXPECT_EQ(pyx::eNotReady, MapThrown([] { return pyx::detail::TraceError(nullptr, "p"); }));
    EXPECT_TRUE(tracer.Lines().empty());
    EXPECT_EQ(0u, tracer.OpenRecords());
}

TEST(ResultFromExceptionTest, OutsideACatchBlockIsAnUnknownException)
{
    EXPECT_EQ(pyx::eUnknownException, pyx::detail::ResultFromCurrentException());
}

TEST(ResultFromExceptionTest, ThroughTheLocatorTracesWithItsTracerAndReleasesIt)
{
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::ITracer::IID, &tracer);
    const uint32_t refs = tracer.RefCount();

    EXPECT_EQ(pyx::eNotReady, MapThrown([&] {
                  return pyx::detail::TraceErrorThroughLocator(&locator, "aildr\t");
              }));
    EXPECT_EQ(refs, tracer.RefCount());
    ASSERT_EQ(1u, tracer.Lines().size());
    EXPECT_EQ(300u, tracer.Lines()[0].level);
    EXPECT_EQ(0u, tracer.Lines()[0].text.find("aildr\tCheckResultFailedException - "));
    locator.Withdraw(pyx::ITracer::IID);
}

TEST(ResultFromExceptionTest, ThroughALocatorWithoutTracerOnlyMaps)
{
    testsupport::FakeLocator locator;
    EXPECT_EQ(pyx::eNotReady,
              MapThrown([&] { return pyx::detail::TraceErrorThroughLocator(&locator, "p"); }));
    EXPECT_EQ(1u, locator.Lookups());
    locator.FailWith(pyx::ITracer::IID, pyx::eNotFound);
    EXPECT_EQ(pyx::eNotReady,
              MapThrown([&] { return pyx::detail::TraceErrorThroughLocator(&locator, "p"); }));
    EXPECT_EQ(pyx::eNotReady,
              MapThrown([] { return pyx::detail::TraceErrorThroughLocator(nullptr, "p"); }));
}

} // namespace
