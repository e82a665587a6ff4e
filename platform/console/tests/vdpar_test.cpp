/*
 * Exercises console values, parameter containers, wide strings and error objects through their
 * public calls, against the real library with no mocks. Failures travel as thrown pointers to
 * counted errors, so the checks go through RaisedCode, which turns a throw into a plain code and
 * gives the reference back. Objects from create and get calls carry a reference that the test must
 * own, mostly through CAutoPtr. The container tests share a fixture that GoogleTest builds anew
 * for each test, so no entries carry over. The last groups cover throws across a module boundary,
 * the failure sink and lookup of interfaces by name.
 */
#include <console/vdpar.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// The console error a call raises (its code), or 0 when it raises none.
template <class Call> int RaisedCode(Call&& call, std::u16string* param = nullptr)
{
    try {
        call();
    } catch (VDERR::Error* error) {
        // A null pointer can be thrown too. It maps to -1, so it stays distinct from 0, which
        // means that nothing was raised.
        const int code = error ? error->GetCode() : -1;
        if (param && error && error->GetParam())
            *param = error->GetParam();
        // The catcher owns the thrown reference. The release comes last because the code and the
        // parameter text are read from the error and copied out first.
        if (error)
            error->Release();
        return code;
    }
    return 0;
}

// Copies the names into strings of its own before the array is freed, so the result stays valid
// after the container changes.
std::vector<std::u16string> Names(const Params& params)
{
    VDSTD::AKWSTRARR names;
    params.GetNames(&names);
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < names.count; ++i)
        out.emplace_back(names.At(i));
    VDSTD_FreeArrayWSTR(&names);
    return out;
}

class ParamsTest : public ::testing::Test
{
protected:
    CAutoPtr<Params> params{VDPAR_CreateParams()};
    CAutoPtr<VDPAR::ValuesFactory> factory{VDPAR_CreateValuesFactory()};

    // The result carries a reference that nobody holds yet: pass it to Set or put it in a
    // CAutoPtr, or it leaks.
    Value* Int(int32_t v) { return factory->CreateInt(v); }
    void Set(Params& p, const char16_t* name, Value* adopted)
    {
        // Takes over the caller's reference and drops it on return, also when SetValue raises. The
        // entry survives because the container holds a reference of its own.
        CAutoPtr<Value> value(adopted);
        p.SetValue(name, value.get());
    }
};

TEST_F(ParamsTest, KeepsInsertionOrderAndReplacesInPlace)
{
    Set(*params, u"b", Int(1));
    Set(*params, u"a", Int(2));
    Set(*params, u"c", Int(3));
    // The new value has another type than the old one, yet the entry must keep its place between b
    // and c.
    Set(*params, u"a", factory->CreateString(u"x"));
    EXPECT_EQ(Names(*params), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    CAutoPtr<Value> a(params->GetValue(u"a"));
    EXPECT_EQ(a->GetType(), Value::STRING_T);
    EXPECT_TRUE(params->DeleteValue(u"b"));
    // Deleting an absent name is reported by the result, not raised.
    EXPECT_FALSE(params->DeleteValue(u"b"));
    EXPECT_EQ(Names(*params), (std::vector<std::u16string>{u"a", u"c"}));
    EXPECT_EQ(params->GetCount(), 2u);
}

// Looking names up by index must follow every change of the container: a
// name deleted and added again goes to the end, a copy and a cleared
// container answer for their own entries only.
TEST_F(ParamsTest, LookUpsFollowDeletesCopiesAndClears)
{
    constexpr int kCount = 3000;
    auto name = [](int i) {
        const std::string digits = std::to_string(i);
        return u"entry" + std::u16string(digits.begin(), digits.end());
    };
    for (int i = 0; i < kCount; ++i) {
        CAutoPtr<Value> value(Int(i));
        params->AddValue(name(i).c_str(), value.get());
    }
    // Removing every second entry shifts the position of each survivor, so an index that still
    // held old positions would return wrong values below.
    for (int i = 0; i < kCount; i += 2)
        ASSERT_TRUE(params->DeleteValue(name(i).c_str()));
    Set(*params, name(0).c_str(), Int(-1)); // back, at the end
    // 3000 entries less the 1500 even ones, plus entry0 added back, make 1501.
    EXPECT_EQ(params->GetCount(), uint32_t(kCount / 2 + 1));
    const std::vector<std::u16string> names = Names(*params);
    EXPECT_EQ(names.front(), name(1));
    EXPECT_EQ(names.back(), name(0));
    for (int i = 1; i < kCount; i += 2) {
        CAutoPtr<Value> value(params->GetValue(name(i).c_str()));
        ASSERT_EQ(value->GetInt(), i);
    }
    EXPECT_FALSE(params->HasValue(name(2).c_str()));
    EXPECT_EQ(RaisedCode([&] {
                  CAutoPtr<Value> one(Int(1));
                  params->AddValue(name(3).c_str(), one.get());
              }),
              VDERR::kEntryExists);

    CAutoPtr<Params> copy(VDPAR_CreateParams());
    Set(*copy, name(2).c_str(), Int(2)); // replaced by the copy
    copy->CopyFrom(params.get());
    EXPECT_FALSE(copy->HasValue(name(2).c_str()));
    EXPECT_EQ(Names(*copy), names);
    EXPECT_EQ(copy->Compare(params.get()), 0);

    // From here the source changes while the copy must not: entry1 becomes 5 in the source and
    // stays 1 in the copy.
    params->Clear();
    EXPECT_FALSE(params->HasValue(name(1).c_str()));
    Set(*params, name(1).c_str(), Int(5));
    EXPECT_EQ(Names(*params), (std::vector<std::u16string>{name(1)}));
    CAutoPtr<Value> kept(copy->GetValue(name(1).c_str()));
    EXPECT_EQ(kept->GetInt(), 1);
}

TEST_F(ParamsTest, NamesAreExactAndAbsentNamesRaiseOnlyThroughGet)
{
    Set(*params, u"Name", Int(1));
    EXPECT_TRUE(params->HasValue(u"Name"));
    EXPECT_FALSE(params->HasValue(u"name"));
    // Starts as a non-null dummy that is never dereferenced, so the check for null proves that a
    // failed lookup writes the output.
    Value* found = reinterpret_cast<Value*>(0x1);
    EXPECT_FALSE(params->TryGetValue(u"name", &found));
    EXPECT_EQ(found, nullptr);
    std::u16string param;
    EXPECT_EQ(RaisedCode([&] { CAutoPtr<Value> v(params->GetValue(u"name")); }, &param),
              VDERR::kValueNotFound);
    EXPECT_EQ(param, u"name");
    EXPECT_EQ(RaisedCode([&] { CAutoPtr<Value> v(VDPAR::GetValue(params.get(), u"x")); }),
              VDERR::kValueNotFound);
}

TEST_F(ParamsTest, AddOfAnExistingNameRaisesEntryExists)
{
    // The second add offers the very same object and is still refused: the name decides, not the
    // value.
    CAutoPtr<Value> one(Int(1));
    params->AddValue(u"a", one.get());
    EXPECT_EQ(RaisedCode([&] { params->AddValue(u"a", one.get()); }), VDERR::kEntryExists);
    EXPECT_EQ(params->GetCount(), 1u);
}

TEST_F(ParamsTest, CloneIsDeepAndCompareIgnoresOrder)
{
    CAutoPtr<Params> nested(VDPAR_CreateParams());
    Set(*nested, u"n", Int(7));
    // The value refers to the nested container itself, so the later change of n to 8 shows through
    // params, while the clone keeps 7.
    Set(*params, u"x", VDPAR::CreateValue(nested.get()));
    Set(*params, u"d", factory->CreateDouble(-0.0));
    CAutoPtr<Params> copy(params->Clone());
    EXPECT_EQ(params->Compare(copy.get()), 0);
    // The copy keeps the order of the names.
    VDSTD::AKWSTRARR names;
    copy->GetNames(&names);
    ASSERT_EQ(names.count, 2u);
    EXPECT_EQ(std::u16string(names.items[0]), u"x");
    EXPECT_EQ(std::u16string(names.items[1]), u"d");
    VDSTD_FreeArrayWSTR(&names);

    Set(*nested, u"n", Int(8)); // the copy does not see it
    EXPECT_NE(params->Compare(copy.get()), 0);

    CAutoPtr<Params> reordered(VDPAR_CreateParams());
    CAutoPtr<Params> nested2(VDPAR_CreateParams());
    Set(*nested2, u"n", Int(8));
    Set(*reordered, u"d", factory->CreateDouble(-0.0));
    Set(*reordered, u"x", VDPAR::CreateValue(nested2.get()));
    EXPECT_EQ(params->Compare(reordered.get()), 0);

    // 0.0 and -0.0 are equal as numbers, so a comparison with the == operator would miss this
    // difference.
    Set(*reordered, u"d", factory->CreateDouble(0.0)); // another bit pattern
    EXPECT_NE(params->Compare(reordered.get()), 0);

    CAutoPtr<Params> target(VDPAR_CreateParams());
    // CopyFrom must drop this entry; a mere merge would leave it and make the comparison fail.
    Set(*target, u"gone", Int(1));
    target->CopyFrom(params.get());
    EXPECT_EQ(target->Compare(params.get()), 0);
}

TEST_F(ParamsTest, NullAndEmptyStringsDiffer)
{
    CAutoPtr<Value> none(factory->CreateString(nullptr));
    CAutoPtr<Value> empty(factory->CreateString(u""));
    EXPECT_EQ(none->GetString(), nullptr);
    ASSERT_NE(empty->GetString(), nullptr);
    EXPECT_EQ(std::u16string(empty->GetString()), u"");
    EXPECT_FALSE(none->Equals(empty.get()));
    // A clone that turned the null string into an empty one would fail here, since the two are
    // unequal.
    CAutoPtr<Value> cloned(none->Clone());
    EXPECT_TRUE(none->Equals(cloned.get()));
}

TEST_F(ParamsTest, ArraysHaveOneSizeAndCheckIndices)
{
    // Creating with 0 leaves the size open. The first SetSize fixes it, after which another size
    // is refused.
    CAutoPtr<Value> array(factory->CreateArray(0));
    array->SetSize(2);
    array->SetSize(2); // the same size again is accepted
    EXPECT_EQ(RaisedCode([&] { array->SetSize(3); }), VDERR::kArraySizeFixed);
    // An element never set reads as a value of the empty type, not as a null pointer.
    CAutoPtr<Value> unset(array->GetAt(1));
    EXPECT_EQ(unset->GetType(), Value::EMPTY_T);
    CAutoPtr<Value> five(Int(5));
    array->SetAt(0, five.get());
    EXPECT_EQ(RaisedCode([&] { array->SetAt(2, five.get()); }), VDERR::kIndexOutOfRange);
    EXPECT_EQ(RaisedCode([&] { CAutoPtr<Value> v(array->GetAt(2)); }), VDERR::kIndexOutOfRange);
    VDPAR::ArrayValue view(array.get());
    EXPECT_EQ(view.GetAt(0)->GetInt(), 5);
    EXPECT_EQ(RaisedCode([&] { VDPAR::ArrayValue wrong(five.get()); }), VDERR::kTypeMismatch);
}

TEST_F(ParamsTest, TypedAccessChecksTheType)
{
    CAutoPtr<Value> flag(factory->CreateBool(true));
    EXPECT_EQ(RaisedCode([&] { flag->GetInt(); }), VDERR::kTypeMismatch);
    CAutoPtr<Value> blob(factory->CreateBlob(nullptr, 0));
    // Starts at 9 to show that an empty blob writes 0 to the size and does not leave it alone.
    uint32_t size = 9;
    EXPECT_EQ(blob->GetBlob(&size), nullptr);
    EXPECT_EQ(size, 0u);
    CAutoPtr<Value> holder(factory->CreateParamsValue(nullptr));
    EXPECT_EQ(holder->GetParams(), nullptr);
}

TEST(ConsoleStrings, WideArraysAndStrictConversion)
{
    VDSTD::AKWSTRARR array;
    // Fresh elements are null until set, which is why index 1 reads as null while index 2, past
    // the end, raises.
    VDSTD_AllocArrayWSTR(&array, 2);
    array.Set(0, u"one");
    EXPECT_EQ(std::u16string(array.At(0)), u"one");
    EXPECT_EQ(array.At(1), nullptr);
    EXPECT_EQ(RaisedCode([&] { array.At(2); }), VDERR::kIndexOutOfRange);
    VDSTD_FreeArrayWSTR(&array);
    EXPECT_EQ(array.count, 0u);

    // The last character takes four bytes in UTF-8 and becomes a surrogate pair, two UTF-16 units.
    EXPECT_EQ(std::u16string(VDSTD_A2WHelper("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80")), u"grüß 😀");
    EXPECT_EQ(VDSTD_A2WHelper(nullptr).c_str(), nullptr);
    // In order: a sequence cut short, an overlong form of NUL, an encoded surrogate, and a byte
    // that never occurs in UTF-8.
    for (const char* bad : {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xFF"})
        EXPECT_EQ(RaisedCode([&] { VDSTD_A2WHelper converted(bad); }), VDERR::kBadText) << bad;
    // A high surrogate with no low one after it has no UTF-8 form, so the conversion raises and
    // substitutes nothing.
    const char16_t lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(RaisedCode([&] { VDSTD::W2A(lone); }), VDERR::kBadText);
}

TEST(ConsoleErrors, ThrownInAnotherModuleAndCaughtHere)
{
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so the handler below must
    // match the error type without their help. RTLD_NOW makes an unresolved function fail at load.
    void* module = dlopen(VZM_CONSOLE_THROWER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto raise = reinterpret_cast<void (*)(int)>(dlsym(module, "console_fixture_throw"));
    auto raiseNull = reinterpret_cast<void (*)()>(dlsym(module, "console_fixture_throw_null"));
    ASSERT_TRUE(raise && raiseNull);

    VDERR::Error* caught = nullptr;
    try {
        raise(1186);
    } catch (VDERR::Error* error) {
        caught = error;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->GetCode(), 1186);
    EXPECT_STREQ(caught->GetModule(), "FIXTURE");
    EXPECT_EQ(std::u16string(caught->GetParam()), u"thrown");
    EXPECT_NE(caught->GetMessage(), nullptr);
    // Both calls return the new count: one reference from the throw, 2 after AddRef, then 1 and 0.
    // The object must not be touched after that.
    EXPECT_EQ(caught->AddRef(), 2);
    EXPECT_EQ(caught->Release(), 1);
    EXPECT_EQ(caught->Release(), 0); // the catcher's reference was the only one

    // A null pointer still has the static type of the throw and enters the same handler, so
    // handlers must test it before use.
    bool caughtNull = false;
    try {
        raiseNull();
    } catch (VDERR::Error* error) {
        caughtNull = error == nullptr;
    }
    EXPECT_TRUE(caughtNull);
    dlclose(module);
}

TEST(ConsoleErrors, SayFailureReachesTheSink)
{
    std::vector<VDERR::FailureRecord> records;
    // The sink captures a local by reference. It is removed before the first ASSERT, which can
    // leave the test early and would otherwise let the sink outlive the vector.
    VDERR::SetFailureSink([&](const VDERR::FailureRecord& r) { records.push_back(r); });
    CAutoPtr<VDERR::Error> error(VDERR_CreateError("VDSTD", 1184, "f.cpp", 7));
    VDERR::SayFailure(5, error.get(), u"Name", "here.cpp", 12);
    VDERR::SayFailure(5, nullptr, nullptr, "here.cpp", 13);
    VDERR::SetFailureSink(nullptr);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].level, 5);
    EXPECT_EQ(records[0].module, "VDSTD");
    EXPECT_EQ(records[0].code, 1184);
    EXPECT_EQ(records[0].text, u"Name");
    // The position is that of the SayFailure call (12), not the one stored when the error was
    // created (7).
    EXPECT_EQ(records[0].line, 12);
    EXPECT_EQ(records[1].code, 0);
    EXPECT_EQ(records[1].module, "");
}

TEST(ConsoleObjects, QueryInterfaceByName)
{
    CAutoPtr<Params> params(VDPAR_CreateParams());
    void* out = nullptr;
    EXPECT_TRUE(params->QueryInterface("VDPAR::Params", &out));
    EXPECT_EQ(out, params.get());
    // A successful query adds a reference for the caller, released here by hand because the output
    // is an untyped pointer.
    static_cast<Params*>(out)->Release();
    EXPECT_TRUE(params->QueryInterface("VDSTD::VDBaseQI", &out));
    static_cast<Params*>(out)->Release();
    // Interface names are case-sensitive. The output still holds the earlier pointer, so the null
    // check shows that a failed query clears it.
    EXPECT_FALSE(params->QueryInterface("VDPAR::params", &out));
    EXPECT_EQ(out, nullptr);
}

} // namespace
