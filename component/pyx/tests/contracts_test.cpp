#include <pyx/contracts.h>

#include <pyx/exceptions.h>

#include <gtest/gtest.h>

#include <testsupport/recording_tracer.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using namespace code_contracts;

TEST(ContractTextTest, WhatConcatenatesTheSourceInformationWithoutSeparators)
{
    const SourceInfo info{"pIfaces", "long int S(IObject**)", "component/x/f.cpp", 26};
    const NullPointerException<RequireViolationException> e(info, "unexpected null pointer");

    EXPECT_STREQ("Contract Violation! Violated argument 'pIfaces' at long int S(IObject**) at "
                 "component/x/f.cpp:26Description: unexpected null pointer",
                 e.what());
    EXPECT_STREQ("pIfaces", e.GetSourceInfo().expression);
    EXPECT_EQ(26, e.GetSourceInfo().line);
    EXPECT_EQ("unexpected null pointer", e.GetDescription());

    // A copy keeps the source information, the description and the text.
    const RequireViolationException copy(e);
    EXPECT_STREQ(e.what(), copy.what());
    EXPECT_EQ(info.function, copy.GetSourceInfo().function);
    EXPECT_EQ(e.GetDescription(), copy.GetDescription());
}

// What a failed check throws: the exact class, the description and the
// expression as written at the check site.
struct FailedCheck
{
    const char* name;
    std::function<void()> check;
    const std::type_info& type;
    const char* expression;
    const char* description;
};

int* NullPointer()
{
    return nullptr;
}

TEST(ContractCheckTest, EachFailedCheckThrowsItsKindWithItsDescription)
{
    int value = 1;
    int* m_settingsStorage = nullptr;
    int* present = &value;
    const FailedCheck cases[] = {
        {"require", [&] { CONTRACT_REQUIRE(value == 2); }, typeid(RequireViolationException),
         "value == 2", "boolean value or expression result is false"},
        {"invariant", [&] { CONTRACT_INVARIANT(value > 5); }, typeid(InvariantViolationException),
         "value > 5", "boolean value or expression result is false"},
        {"invariant false", [&] { CONTRACT_INVARIANT_FALSE(!m_settingsStorage); },
         typeid(InvariantViolationException), "!m_settingsStorage",
         "boolean value or expression result is true"},
        {"require not null", [&] { CONTRACT_REQUIRE_NOT_NULL(m_settingsStorage); },
         typeid(NullPointerException<RequireViolationException>), "m_settingsStorage",
         "unexpected null pointer"},
        {"require not null of a call", [&] { CONTRACT_REQUIRE_NOT_NULL(NullPointer()); },
         typeid(NullPointerException<RequireViolationException>), "NullPointer()",
         "unexpected null pointer"},
        {"invariant not null", [&] { CONTRACT_INVARIANT_NOT_NULL(m_settingsStorage); },
         typeid(NullPointerException<InvariantViolationException>), "m_settingsStorage",
         "unexpected null pointer"},
        {"invariant null", [&] { CONTRACT_INVARIANT_NULL(present); },
         typeid(NotNullPointerException<InvariantViolationException>), "present",
         "unexpected not null pointer"},
    };
    for (const FailedCheck& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.check();
            ADD_FAILURE() << "no exception";
        } catch (const ContractViolationException& e) {
            EXPECT_EQ(c.type, typeid(e));
            EXPECT_STREQ(c.expression, e.GetSourceInfo().expression);
            EXPECT_EQ(c.description, e.GetDescription());
            const std::string what = e.what();
            EXPECT_EQ(0u, what.find("Contract Violation! Violated argument '"));
            EXPECT_NE(std::string::npos, what.find(":" + std::to_string(e.GetSourceInfo().line) +
                                                   "Description: " + c.description));
        }
    }
}

TEST(ContractCheckTest, KindsAreCaughtThroughTheirBases)
{
    int* none = nullptr;
    EXPECT_THROW(CONTRACT_REQUIRE_NOT_NULL(none), RequireViolationException);
    EXPECT_THROW(CONTRACT_INVARIANT_NOT_NULL(none), InvariantViolationException);
    EXPECT_THROW(CONTRACT_REQUIRE(none != nullptr), std::runtime_error);
}

TEST(ContractCheckTest, TheSiteIsTheFunctionSignatureAndTheProjectRelativeFile)
{
    const int line = __LINE__ + 2;
    try {
        CONTRACT_REQUIRE(line < 0);
        FAIL() << "no exception";
    } catch (const RequireViolationException& e) {
        EXPECT_EQ(line, e.GetSourceInfo().line);
        EXPECT_STREQ("component/pyx/tests/contracts_test.cpp", e.GetSourceInfo().file);
        EXPECT_NE(nullptr, std::strstr(e.GetSourceInfo().function,
                                       "TheSiteIsTheFunctionSignatureAndTheProjectRelativeFile"));
        EXPECT_NE(std::string::npos,
                  std::string(e.what()).find(std::string(" at ") + e.GetSourceInfo().function +
                                             " at component/pyx/tests/contracts_test.cpp:"));
    }
}

TEST(ContractCheckTest, PassingChecksReturnTheCheckedPointer)
{
    int value = 3;
    int* pointer = &value;
    std::shared_ptr<int> shared = std::make_shared<int>(4);
    int* none = nullptr;

    EXPECT_NO_THROW(CONTRACT_REQUIRE(value == 3));
    EXPECT_NO_THROW(CONTRACT_INVARIANT(value == 3));
    EXPECT_NO_THROW(CONTRACT_INVARIANT_FALSE(value != 3));
    EXPECT_NO_THROW(CONTRACT_INVARIANT_NULL(none));
    EXPECT_EQ(&pointer, &CONTRACT_REQUIRE_NOT_NULL(pointer));
    EXPECT_EQ(&pointer, &CONTRACT_INVARIANT_NOT_NULL(pointer));
    EXPECT_EQ(4, *CONTRACT_REQUIRE_NOT_NULL(shared));
    // A checked temporary is usable within the same expression.
    EXPECT_EQ(5, *CONTRACT_REQUIRE_NOT_NULL(std::make_shared<int>(5)));
    EXPECT_THROW(CONTRACT_REQUIRE_NOT_NULL(std::shared_ptr<int>()),
                 NullPointerException<RequireViolationException>);
}

TEST(ContractCheckTest, AtAPyxBorderAViolationIsAnUnknownExceptionTracedWithItsWholeText)
{
    testsupport::RecordingTracer tracer;
    std::string what;
    pyx::result_t result = 0;
    try {
        int* none = nullptr;
        CONTRACT_REQUIRE_NOT_NULL(none);
    } catch (const std::exception& e) {
        what = e.what();
        result = pyx::detail::TraceError(&tracer, "Apply: ");
    }
    EXPECT_EQ(pyx::eUnknownException, result);
    ASSERT_EQ(1u, tracer.Lines().size());
    EXPECT_EQ(300u, tracer.Lines()[0].level);
    EXPECT_EQ("Apply: " + what, tracer.Lines()[0].text);
}

} // namespace
