#include <utils/params_utils.h>

#include <pyx/object.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using utils::LookupPathAction;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

CAutoPtr<Params> Tree(std::initializer_list<std::pair<const char16_t*, Value*>> entries)
{
    CAutoPtr<Params> params(VDPAR_CreateParams());
    for (const auto& entry : entries) {
        CAutoPtr<Value> value(entry.second);
        params->SetValue(entry.first, value.get());
    }
    return params;
}

Value* Nested(const CAutoPtr<Params>& params)
{
    return VDPAR::CreateValue(params.get());
}

CAutoPtr<Value> Get(Params* params, const char16_t* name)
{
    Value* value = nullptr;
    params->TryGetValue(name, &value);
    return CAutoPtr<Value>(value);
}

CAutoPtr<Params> Child(Params* params, const char16_t* name)
{
    CAutoPtr<Value> value = Get(params, name);
    if (!value || value->GetType() != Value::PARAMS_T)
        return CAutoPtr<Params>();
    return CAutoPtr<Params>(value->GetParams());
}

std::vector<std::u16string> Names(const Params& params)
{
    VDSTD::AKWSTRARR names;
    params.GetNames(&names);
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < names.count; ++i)
        out.emplace_back(names.items[i]);
    utils::FreeWstrArray(&names);
    return out;
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

class ConsoleFailures : public ::testing::Test
{
protected:
    ConsoleFailures()
    {
        VDERR::SetFailureSink([this](const VDERR::FailureRecord& r) { failures.push_back(r); });
    }
    ~ConsoleFailures() override { VDERR::SetFailureSink(nullptr); }
    std::vector<VDERR::FailureRecord> failures;
};

// --- dumps ------------------------------------------------------------------------------

// A value of a type the console does not know.
class UnknownValue final : public VDSTD::VDBaseImpl<Value, 1>
{
public:
    int GetType() const override { return 12; }
    Value* Clone() const override { return new UnknownValue(); }
    const char16_t* GetString() const override { return nullptr; }
    void SetString(const char16_t*) override {}
    bool GetBool() const override { return false; }
    void SetBool(bool) override {}
    int32_t GetInt() const override { return 0; }
    void SetInt(int32_t) override {}
    int64_t GetLong() const override { return 0; }
    void SetLong(int64_t) override {}
    int32_t GetDateTime() const override { return 0; }
    void SetDateTime(int32_t) override {}
    const char* GetDate() const override { return nullptr; }
    void SetDate(const char*) override {}
    const unsigned char* GetBlob(uint32_t*) const override { return nullptr; }
    void SetBlob(const void*, uint32_t) override {}
    float GetFloat() const override { return 0; }
    void SetFloat(float) override {}
    double GetDouble() const override { return 0; }
    void SetDouble(double) override {}
    Params* GetParams() const override { return nullptr; }
    void SetParams(Params*) override {}
    void SetSize(uint32_t) override {}
    uint32_t GetSize() const override { return 0; }
    void SetAt(uint32_t, Value*) override {}
    Value* GetAt(uint32_t) const override { return nullptr; }
    bool Equals(const Value*) const override { return false; }
};

std::tm* Refuse(const std::time_t*, std::tm*)
{
    return nullptr;
}

TEST(DumpVDParams, RendersTheExamplesOfTheFormat)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", Tree({}).get(), true)), "\n+--- (Params)\n");

    CAutoPtr<Params> tree = Tree({{u"a", VDPAR::CreateValue(int32_t{5})},
                                  {u"b", Nested(Tree({{u"c", VDPAR::CreateValue(u"x")}}))}});
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", tree.get(), true)),
              "\n+--- (Params)\n"
              "    +---a = (long)5\n"
              "    +---b (Params)\n"
              "        +---c = (string)x\n");

    CAutoPtr<Value> array(factory->CreateArray(2));
    array->SetAt(0, CAutoPtr<Value>(factory->CreateInt(1)).get());
    array->SetAt(1, CAutoPtr<Value>(factory->CreateInt(2)).get());
    CAutoPtr<Params> withArray = Tree({{u"v", array.Detach()}});
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", withArray.get(), true)),
              "\n+--- (Params)\n"
              "    +---v (Array)\n"
              "        +---0 = (long)1\n"
              "        +---1 = (long)2\n");

    CAutoPtr<Params> kinds = Tree({
        {u"e", factory->CreateString(u"")},
        {u"n", factory->CreateString(nullptr)},
        {u"p", factory->CreateParamsValue(nullptr)},
        {u"blob", factory->CreateBlob("abc", 3)},
        {u"f", factory->CreateFloat(1.5f)},
        {u"d", factory->CreateDouble(-2.25)},
        {u"l", factory->CreateLong(-9000000000LL)},
        {u"t", factory->CreateBool(true)},
        {u"z", factory->CreateEmpty()},
        {u"date", factory->CreateDate("2024-05-06")},
        {u"u", new UnknownValue()},
    });
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", kinds.get(), true)),
              "\n+--- (Params)\n"
              "    +---e = <empty string>\n"
              "    +---n = (string)(NULL)\n"
              "    +---p (Params) NULL\n"
              "    +---blob = BLOB (size = 3)\n"
              "    +---f = (float)1.500000\n"
              "    +---d = (double)-2.250000\n"
              "    +---l = (__int64)-9000000000\n"
              "    +---t = true\n"
              "    +---z (Empty)\n"
              "    +---date = (date)2024-05-06\n"
              "    +---u (Unsupported)\n");

    // Not the last entry: the children continue the line.
    CAutoPtr<Params> twoLevels = Tree({{u"x", Nested(Tree({{u"y", VDPAR::CreateValue(true)}}))},
                                       {u"w", VDPAR::CreateValue(false)}});
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", twoLevels.get(), true)), "\n+--- (Params)\n"
                                                                            "    +---x (Params)\n"
                                                                            "    |   +---y = true\n"
                                                                            "    +---w = false\n");
}

TEST(DumpVDParams, DateTimesInLocalTimeAndARefusedConversion)
{
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> tree = Tree({{u"when", factory->CreateDateTime(946684800)}});
    std::tm expected{};
    const std::time_t seconds = 946684800;
    gmtime_r(&seconds, &expected);
    char text[256];
    std::strftime(text, sizeof(text), "%x %X", &expected);
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", tree.get(), true)),
              std::string("\n+--- (Params)\n    +---when = ") + text + "\n");

    utils::detail::SetLocalTimeFunction(&Refuse);
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", tree.get(), true)),
              "\n+--- (Params)\n    +---when = <unknown>\n");
    utils::detail::SetLocalTimeFunction(nullptr);
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DumpVDParams, MasksSecrets)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> tree = Tree({
        {u"UserPassword", factory->CreateString(u"hunter2")},
        {u"PWD", factory->CreateString(u"x")},
        {u"api_Token", factory->CreateBlob("k", 1)},
        {u"ClientSecret", factory->CreateString(nullptr)},
        {u"Credentials", factory->CreateString(u"c")},
        {u"passwd_len", factory->CreateInt(7)}, // only texts and bytes are masked
        {u"user", factory->CreateString(u"admin")},
    });
    EXPECT_EQ(Narrow(utils::DumpVDParams(u"", u"", tree.get(), true)),
              "\n+--- (Params)\n"
              "    +---UserPassword = ***\n"
              "    +---PWD = ***\n"
              "    +---api_Token = ***\n"
              "    +---ClientSecret = ***\n"
              "    +---Credentials = ***\n"
              "    +---passwd_len = (long)7\n"
              "    +---user = (string)admin\n");
}

// --- paths -------------------------------------------------------------------------------

TEST(SplitPath, SplitsLikeALineReader)
{
    using V = std::vector<std::u16string>;
    EXPECT_EQ(utils::SplitPath(u"a.b"), (V{u"a", u"b"}));
    EXPECT_EQ(utils::SplitPath(u"a..b"), (V{u"a", u"", u"b"}));
    EXPECT_EQ(utils::SplitPath(u".a"), (V{u"", u"a"}));
    EXPECT_EQ(utils::SplitPath(u"a."), (V{u"a"}));
    EXPECT_EQ(utils::SplitPath(u""), V{});
}

class LookupTest : public ConsoleFailures
{
};

TEST_F(LookupTest, ActionsOfThePlainLookup)
{
    struct Row
    {
        const char* name;
        std::function<CAutoPtr<Params>()> root;
        LookupPathAction action;
        bool found;
        std::vector<std::u16string> rootNamesAfter;
    };
    const Row rows[] = {
        {"missing, None", [] { return Tree({}); }, LookupPathAction::None, false, {}},
        {"a string in the way, None",
         [] {
             return Tree({{u"a", VDPAR::CreateValue(u"s")}});
         },
         LookupPathAction::None,
         false,
         {u"a"}},
        {"missing, Create", [] { return Tree({}); }, LookupPathAction::Create, true, {u"a"}},
        {"a string in the way, Create",
         [] {
             return Tree({{u"a", VDPAR::CreateValue(u"s")}});
         },
         LookupPathAction::Create,
         false,
         {u"a"}},
        {"a string in the way, Replace",
         [] {
             return Tree({{u"z", VDPAR::CreateValue(true)}, {u"a", VDPAR::CreateValue(u"s")}});
         },
         LookupPathAction::Replace,
         true,
         {u"z", u"a"}},
        {"present",
         [] {
             return Tree({{u"a", Nested(Tree({{u"b", Nested(Tree({}))}}))}});
         },
         LookupPathAction::None,
         true,
         {u"a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CAutoPtr<Params> root = row.root();
        CAutoPtr<Params> before(root->Clone());
        CAutoPtr<Params> found = utils::LookupPath(u"a.b", root.get(), row.action);
        EXPECT_EQ(static_cast<bool>(found), row.found);
        EXPECT_EQ(Names(*root), row.rootNamesAfter);
        if (row.action == LookupPathAction::None) {
            EXPECT_EQ(root->Compare(before.get()), 0);
        }
        if (found) {
            CAutoPtr<Params> a = Child(root.get(), u"a");
            ASSERT_TRUE(a);
            EXPECT_EQ(Child(a.get(), u"b").get(), found.get());
        }
    }
    // The refused add of the Create walk is reported, not raised.
    EXPECT_FALSE(failures.empty());
    EXPECT_FALSE(utils::LookupPath(u"a", nullptr, LookupPathAction::Create));
}

TEST_F(LookupTest, PolicyLookupGoesThroughTheWrappers)
{
    CAutoPtr<Params> root = Tree({});
    CAutoPtr<Params> b = utils::GetParamsByPath(u"a.b", root.get(), LookupPathAction::Create);
    ASSERT_TRUE(b);
    CAutoPtr<Params> a = Child(root.get(), u"a");
    ASSERT_TRUE(a);
    EXPECT_EQ(Names(*a), (std::vector<std::u16string>{u"VDPRSS_Val", u"VDPRSS_Mnd"}));
    EXPECT_FALSE(Get(a.get(), u"VDPRSS_Mnd")->GetBool());
    EXPECT_EQ(Child(Child(a.get(), u"VDPRSS_Val").get(), u"b").get(), b.get());

    // Found again without changes; the explicit form needs no insertion.
    EXPECT_EQ(utils::GetParamsByPath(u"a.b", root.get(), LookupPathAction::None).get(), b.get());
    EXPECT_EQ(utils::GetParamsByPath(u"a.VDPRSS_Val.b", root.get(), LookupPathAction::None).get(),
              b.get());
    EXPECT_EQ(utils::GetParamsByPath(std::vector<std::u16string>{u"a", u"VDPRSS_Val", u"b"},
                                     root.get(), LookupPathAction::None)
                  .get(),
              b.get());
    EXPECT_EQ(utils::GetParamsByPath(u"", root.get(), LookupPathAction::None).get(), root.get());

    // A root that is itself a wrapper is entered through its value.
    CAutoPtr<Params> wrapper =
        Tree({{u"VDPRSS_Val", Nested(root)}, {u"VDPRSS_Mnd", VDPAR::CreateValue(false)}});
    EXPECT_EQ(utils::GetParamsByPath(u"a.b", wrapper.get(), LookupPathAction::None).get(), b.get());
    CAutoPtr<Params> notContainer = Tree({{u"VDPRSS_Val", VDPAR::CreateValue(int32_t{1})}});
    EXPECT_FALSE(utils::GetParamsByPath(u"a", notContainer.get(), LookupPathAction::Create));
    // A "VDPRSS_Mnd" already there is kept.
    CAutoPtr<Params> marked =
        Tree({{u"a", Nested(Tree({{u"VDPRSS_Mnd", VDPAR::CreateValue(true)}}))}});
    ASSERT_TRUE(utils::GetParamsByPath(u"a.b", marked.get(), LookupPathAction::Create));
    EXPECT_TRUE(Get(Child(marked.get(), u"a").get(), u"VDPRSS_Mnd")->GetBool());
}

// --- copying and pruning ------------------------------------------------------------------

class TreeOperations : public ConsoleFailures
{
};

TEST_F(TreeOperations, ReplaceCopiesByTheRules)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> full(factory->CreateArray(1));
    CAutoPtr<Value> sourceArray(factory->CreateArray(2));
    CAutoPtr<Params> target =
        Tree({{u"kept", full.get()},
              {u"empty", factory->CreateArray(0)},
              {u"n", VDPAR::CreateValue(int32_t{1})},
              {u"nested", Nested(Tree({{u"old", VDPAR::CreateValue(true)}}))}});
    full->AddRef(); // Tree adopted one reference
    CAutoPtr<Params> source =
        Tree({{u"kept", sourceArray.get()},
              {u"empty", sourceArray.get()},
              {u"fresh", sourceArray.get()},
              {u"n", VDPAR::CreateValue(int32_t{2})},
              {u"x.y", Nested(Tree({{u"z", VDPAR::CreateValue(u"v")}}))},
              {u"nested", Nested(Tree({{u"new", VDPAR::CreateValue(true)}}))}});
    sourceArray->AddRef();
    sourceArray->AddRef();
    sourceArray->AddRef();
    ASSERT_EQ(ReplaceVDParams(source.get(), target.get()), 0);
    EXPECT_EQ(Get(target.get(), u"kept").get(), full.get());         // has elements: kept
    EXPECT_EQ(Get(target.get(), u"empty").get(), sourceArray.get()); // empty: replaced
    EXPECT_EQ(Get(target.get(), u"fresh").get(), sourceArray.get()); // shared, not copied
    EXPECT_EQ(Get(target.get(), u"n")->GetInt(), 2);
    CAutoPtr<Params> y = Child(Child(target.get(), u"x").get(), u"y");
    ASSERT_TRUE(y);
    EXPECT_EQ(std::u16string(Get(y.get(), u"z")->GetString()), u"v");
    // The nested container merges; its own entries stay (nothing is pruned
    // from the target by the copy).
    EXPECT_EQ(Names(*Child(target.get(), u"nested")),
              (std::vector<std::u16string>{u"old", u"new"}));

    EXPECT_EQ(ReplaceVDParams(nullptr, target.get()), pyx::eInvalidArgument);
    EXPECT_EQ(RemoveAbsentVDParamsImpl(target.get(), nullptr), pyx::eInvalidArgument);
}

TEST_F(TreeOperations, ANestedFailureIsReportedAndAnswersUnexpected)
{
    // A params value without a container cannot be merged.
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> source = Tree({{u"first", VDPAR::CreateValue(int32_t{1})},
                                    {u"broken", factory->CreateParamsValue(nullptr)},
                                    {u"after", VDPAR::CreateValue(int32_t{3})}});
    CAutoPtr<Params> target = Tree({});
    EXPECT_EQ(ReplaceVDParams(source.get(), target.get()), pyx::eUnexpected);
    EXPECT_EQ(Names(*target), (std::vector<std::u16string>{u"first", u"broken"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, 1196);
    EXPECT_EQ(failures[0].level, 5);
}

TEST_F(TreeOperations, RemoveAbsentPrunesAtEveryDepth)
{
    CAutoPtr<Params> reference =
        Tree({{u"a", Nested(Tree({{u"keep", VDPAR::CreateValue(true)},
                                  {u"deep", Nested(Tree({{u"k", VDPAR::CreateValue(true)}}))}}))},
              {u"b", VDPAR::CreateValue(true)}});
    CAutoPtr<Params> target =
        Tree({{u"gone", VDPAR::CreateValue(true)},
              {u"a", Nested(Tree({{u"keep", VDPAR::CreateValue(false)},
                                  {u"drop", VDPAR::CreateValue(false)},
                                  {u"deep", Nested(Tree({{u"k", VDPAR::CreateValue(false)},
                                                         {u"x", VDPAR::CreateValue(false)}}))}}))},
              {u"b", Nested(Tree({{u"kept", VDPAR::CreateValue(true)}}))}});
    ASSERT_EQ(RemoveAbsentVDParamsImpl(reference.get(), target.get()), 0);
    EXPECT_EQ(Names(*target), (std::vector<std::u16string>{u"a", u"b"}));
    CAutoPtr<Params> a = Child(target.get(), u"a");
    EXPECT_EQ(Names(*a), (std::vector<std::u16string>{u"keep", u"deep"}));
    EXPECT_EQ(Names(*Child(a.get(), u"deep")), (std::vector<std::u16string>{u"k"}));
    // b is no container in the reference: what the target holds below stays.
    EXPECT_EQ(Names(*Child(target.get(), u"b")), (std::vector<std::u16string>{u"kept"}));
}

TEST_F(TreeOperations, MergeKeepsTheSourceAndPrunesOnlyWhenAsked)
{
    for (bool prune : {false, true}) {
        SCOPED_TRACE(prune);
        CAutoPtr<Params> source = Tree({{u"n", VDPAR::CreateValue(int32_t{2})},
                                        {u"c", Nested(Tree({{u"in", VDPAR::CreateValue(true)}}))}});
        CAutoPtr<Params> sourceBefore(source->Clone());
        CAutoPtr<Params> target =
            Tree({{u"only", VDPAR::CreateValue(true)},
                  {u"c", Nested(Tree({{u"mine", VDPAR::CreateValue(true)}}))}});
        ASSERT_EQ(utils::MergeParams(source.get(), target.get(), prune), 0);
        EXPECT_EQ(source->Compare(sourceBefore.get()), 0);
        EXPECT_EQ(Names(*target), prune ? (std::vector<std::u16string>{u"c", u"n"})
                                        : (std::vector<std::u16string>{u"only", u"c", u"n"}));
        // Nested levels are never pruned.
        EXPECT_EQ(Names(*Child(target.get(), u"c")), (std::vector<std::u16string>{u"mine", u"in"}));
    }
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> broken = Tree({{u"p", factory->CreateParamsValue(nullptr)}});
    CAutoPtr<Params> target = Tree({});
    int code = 0;
    try {
        utils::MergeParams(broken.get(), target.get(), false);
    } catch (VDERR::Error* error) {
        code = error->GetCode();
        error->Release();
    }
    EXPECT_EQ(code, 1196);
    EXPECT_EQ(utils::MergeParams(nullptr, target.get(), false), pyx::eInvalidArgument);
}

// --- small helpers --------------------------------------------------------------------------

TEST(ParamsHelpers, StringValuesAndNewArrays)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> params = Tree(
        {{u"vm_name", factory->CreateString(u"web")}, {u"none", factory->CreateString(nullptr)}});
    EXPECT_EQ(framework::utils::GetParamsStringValue(params.get(), u"vm_name"), u"web");
    EXPECT_EQ(framework::utils::GetParamsStringValue(params.get(), u"none"), u"");
    int code = 0;
    std::u16string param;
    try {
        framework::utils::GetParamsStringValue(params.get(), u"vm_id");
    } catch (VDERR::Error* error) {
        code = error->GetCode();
        param = error->GetParam();
        error->Release();
    }
    EXPECT_EQ(code, 1186);
    EXPECT_EQ(param, u"vm_id");

    CAutoPtr<Value> array = utils::CreateParamsWithFactory();
    EXPECT_EQ(array->GetType(), Value::ARRAY_T);
    array->SetSize(3);
    EXPECT_EQ(array->GetSize(), 3u);
}

TEST(ParamsConverterFactory, AnswersOnlyItsClassId)
{
    testsupport::SerializationServices services;
    const int32_t before = pyx::detail::ModuleLockCount();
    struct Row
    {
        pyx::clsid_t clsid;
        pyx::result_t expected;
    };
    for (const Row& row : {Row{0xB724D85Cu, 0}, Row{0xBAD1BAD1u, pyx::eNotImplemented},
                           Row{0u, pyx::eNotImplemented}, Row{0xB724D85Du, pyx::eNotImplemented}}) {
        pyx::IObjectFactory* factory = reinterpret_cast<pyx::IObjectFactory*>(0x1);
        EXPECT_EQ(utils::GetParamsConverterFactory(&services.locator, row.clsid, &factory),
                  row.expected);
        if (row.expected != 0) {
            EXPECT_EQ(factory, nullptr);
            continue;
        }
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 1);
        void* converter = nullptr;
        ASSERT_EQ(factory->CreateInstance(&services.locator,
                                          brixel::omnideck::IParamsConverter::IID, &converter),
                  0);
        EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 3);
        static_cast<brixel::omnideck::IParamsConverter*>(converter)->Release();
        factory->Release();
        EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
    }
    pyx::objptr_t<brixel::omnideck::IParamsConverter> made =
        utils::CreateParamsConverter(&services.locator);
    EXPECT_TRUE(made);
}

} // namespace
