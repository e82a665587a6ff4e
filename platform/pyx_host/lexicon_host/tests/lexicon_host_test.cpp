// The localization manager module loaded as the plug-in loads it.
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx_host/lexicon_host.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using lexicon_host::Culture;
using testsupport::U16;
using testsupport::WriteFile;

// A text that does not convert is reported as a failure, yet the test goes on with what `out`
// holds.
std::string U8(const pyx::string16_t& text)
{
    std::string out;
    EXPECT_EQ(pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0), pyx::sOK);
    return out;
}

// A resolver that answers from a table and records what it was asked.
class TableResolver final
    : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, lexicon_host::IParamResolver>
{
public:
    explicit TableResolver(std::map<std::string, std::string> values) : m_values(std::move(values))
    {
    }
    pyx::result_t Resolve(const pyx::string16_t& name, pyx::string16_t& value) override
    {
        const std::string asked = U8(name);
        // Recorded before the lookup, so names the table does not have show up in Asked() as well.
        m_asked.push_back(asked);
        const auto found = m_values.find(asked);
        if (found == m_values.end())
            return pyx::eUnspecifiedError;
        value = U16(found->second);
        return pyx::sOK;
    }
    // The list only grows; a test that wants the names of one call must remember the size from
    // before it.
    const std::vector<std::string>& Asked() const { return m_asked; }

private:
    std::map<std::string, std::string> m_values;
    std::vector<std::string> m_asked;
};

// The fixture loads the real module and reaches its classes through the exported factory function.
// Files are laid out in a temporary folder, and the manager is created when a test first needs it.
class LexiconHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_module = win32::LoadModule(LEXICON_HOST_MODULE_PATH);
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // module and the factory function.
        ASSERT_NE(m_module, nullptr);
        m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        ASSERT_NE(m_getFactory, nullptr);
        // The manager's base asks the locator for both an allocator and a tracer, so they are
        // served before anything is created.
        m_locator.Serve(pyx::IAllocator::IID, &m_allocator);
        m_locator.Serve(pyx::ITracer::IID, &m_tracer);
        m_resources = m_temp / "resources";
        mkdir(m_resources.c_str(), 0700);
    }
    void TearDown() override
    {
        // The order matters: the manager's code lives in the module and its memory in the counting
        // allocator. It has to go before the services are withdrawn, the blocks are counted and
        // the module is freed.
        m_manager.reset();
        m_locator.Withdraw(pyx::IAllocator::IID);
        m_locator.Withdraw(pyx::ITracer::IID);
        // Localizers and streams held by a test body are gone by now, so a block still alive is a
        // leak.
        EXPECT_EQ(m_allocator.LiveBlocks(), 0u);
        if (m_module)
            win32::FreeModule(m_module);
    }

    template <class I> pyx::objptr_t<I> Create(pyx::clsid_t clsid)
    {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void. On failure the returned pointer is empty.
        EXPECT_EQ(m_getFactory(&m_locator, clsid, factory.Ref()), pyx::sOK);
        pyx::objptr_t<I> object;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(&m_locator, I::IID, object.Ref()), pyx::sOK);
        }
        return object;
    }

    Culture Convert(const std::string& name, pyx::result_t expected = pyx::sOK)
    {
        auto converter =
            Create<lexicon_host::ICultureConverter>(lexicon_host::kCultureConverterClassId);
        // 7 lies outside the valid indexes 0 to 5, so a test can tell that a refused conversion
        // wrote nothing.
        Culture culture{7, {}, {}};
        EXPECT_EQ(converter->Convert(pyx::types::string8_t(name.c_str()), culture), expected)
            << name;
        return culture;
    }

    // Creates the missing parent folders first. For "ru/lexicon/policy.json" the slashes at 2 and
    // 10 give "ru" and then "ru/lexicon".
    void File(const std::string& relative, const std::string& bytes)
    {
        std::string path = m_resources;
        size_t from = 0;
        for (size_t slash; (slash = relative.find('/', from)) != std::string::npos;
             from = slash + 1) {
            path = m_resources + "/" + relative.substr(0, slash);
            // The result is ignored, as the folder often exists from an earlier call.
            mkdir(path.c_str(), 0700);
        }
        WriteFile(m_resources + "/" + relative, bytes);
    }

    // Created and initialized on first use, then shared by the rest of the test. Text files must
    // be written before their scope is first requested, since the manager caches even the absence
    // of a file.
    lexicon_host::ILocalizationManager& Manager()
    {
        if (!m_manager) {
            m_manager = Create<lexicon_host::ILocalizationManager>(
                lexicon_host::kLocalizationManagerClassId);
            EXPECT_EQ(m_manager->Init(U16(m_resources), U16(m_resources)), pyx::sOK);
        }
        return *m_manager;
    }

    pyx::objptr_t<lexicon_host::ILocalizer>
    Localizer(const std::string& scope, const std::string& culture = "ru",
              lexicon_host::IParamResolver* resolver = nullptr, pyx::result_t expected = pyx::sOK)
    {
        pyx::objptr_t<lexicon_host::ILocalizer> localizer;
        // `expected` applies to GetLocalizer alone; the conversion of `culture` has to succeed in
        // any case. The default culture "ru" falls back to "en", so many tests only write files
        // for "en".
        EXPECT_EQ(Manager().GetLocalizer(U16(scope), Convert(culture), resolver, localizer.Ref()),
                  expected)
            << scope;
        return localizer;
    }

    // The text of `key`, or "<code>" for a failure.
    static std::string Text(lexicon_host::ILocalizer& localizer, const std::string& key)
    {
        // A failure becomes its decimal code in angle brackets, so texts and failures can be
        // compared as plain strings.
        pyx::string16_t text;
        const pyx::result_t got = localizer.GetString(U16(key), text);
        return PYX_SUCCEEDED(got) ? U8(text) : "<" + std::to_string(uint32_t(got)) + ">";
    }

    // The bytes of resource `key`, or "<code>" for a failure.
    static std::string Stream(lexicon_host::ILocalizer& localizer, const pyx::string16_t& key)
    {
        pyx::objptr_t<pyx::IIO> io;
        const pyx::result_t got = localizer.GetStream(key, io.Ref());
        if (PYX_FAILED(got))
            return "<" + std::to_string(uint32_t(got)) + ">";
        uint64_t size = 0;
        EXPECT_EQ(io->GetSize(&size), pyx::sOK);
        // Sized from the stream itself, then read in one call that must deliver everything; a size
        // of 0 gives an empty string.
        std::string bytes(size, '\0');
        uint32_t read = 0;
        EXPECT_EQ(io->Read(bytes.data(), uint32_t(size), &read), pyx::sOK);
        EXPECT_EQ(read, size);
        return bytes;
    }

    win32::ModuleHandle m_module = nullptr;
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
    testsupport::CountingAllocator m_allocator;
    testsupport::RecordingTracer m_tracer;
    testsupport::FakeLocator m_locator;
    testsupport::TempFolder m_temp;
    std::string m_resources;
    // Declared after the allocator, tracer and locator that it uses, so it would also be destroyed
    // before them if TearDown did not reset it.
    pyx::objptr_t<lexicon_host::ILocalizationManager> m_manager;
};

// The same form that Text() and Stream() give to a failure; the expected values are built with it.
std::string Code(pyx::result_t code)
{
    return "<" + std::to_string(uint32_t(code)) + ">";
}

TEST_F(LexiconHostTest, ConvertsTheSixCulturesAndRefusesOthersUntouched)
{
    const struct
    {
        const char* name;
        int32_t index;
        const char* fallback;
    } known[] = {{"en", 0, ""},   {"ru", 1, "en"},      {"de", 2, "en"},
                 {"fr", 3, "en"}, {"zh-Hans", 4, "en"}, {"ja", 5, "en"}};
    for (const auto& row : known) {
        const Culture culture = Convert(row.name);
        EXPECT_EQ(culture.index, row.index) << row.name;
        EXPECT_EQ(std::string(culture.name.c_str()), row.name);
        EXPECT_EQ(std::string(culture.fallback.c_str()), row.fallback) << row.name;
    }
    // A different case, a region suffix and an empty name are refused alike, and the index 7 set
    // by Convert() must survive.
    for (const char* refused : {"EN", "en-US", ""}) {
        const Culture culture = Convert(refused, pyx::eUnspecifiedError);
        EXPECT_EQ(culture.index, 7) << refused;
        EXPECT_EQ(culture.name.size(), 0u);
        EXPECT_EQ(culture.fallback.size(), 0u);
    }
}

TEST_F(LexiconHostTest, InitTakesOneAbsoluteFolderOnce)
{
    // Uses a manager of its own, because Manager() would already have called Init.
    auto manager =
        Create<lexicon_host::ILocalizationManager>(lexicon_host::kLocalizationManagerClassId);
    pyx::objptr_t<lexicon_host::ILocalizer> localizer;
    // Scope and culture are valid here, so only the missing Init can be the reason for the
    // refusal.
    EXPECT_EQ(manager->GetLocalizer(U16("a"), Convert("en"), nullptr, localizer.Ref()),
              pyx::eNotInitialized);
    EXPECT_EQ(manager->Init(U16("relative/resources"), U16("relative/resources")),
              pyx::eInvalidArgument);
    EXPECT_EQ(manager->Init(U16(""), U16("")), pyx::eInvalidArgument);
    // Succeeds after two refused calls, which shows that a refusal does not use up the single
    // Init. The repeated call fails although its folder is the same.
    EXPECT_EQ(manager->Init(U16(m_resources), U16(m_resources)), pyx::sOK);
    EXPECT_EQ(manager->Init(U16(m_resources), U16(m_resources)), pyx::eAlreadyDone);
}

TEST_F(LexiconHostTest, ScopeNamesAndTextFiles)
{
    File("en/lexicon/policy.json", R"({"title": "Policy", "only_en": "English"})");
    File("ru/lexicon/policy.json", R"({"title": "Политика"})");
    // The file of the empty scope. There is none for "ru", so the text below comes through the
    // fallback.
    File("en/lexicon/_.json", R"({"k": "empty scope"})");
    File("en/lexicon/a.b.json", R"({"k": "dotted"})");

    auto policy = Localizer("policy");
    EXPECT_EQ(Text(*policy, "title"), "Политика");
    // The culture's own file exists but lacks this key: the fallback works key by key, not file by
    // file.
    EXPECT_EQ(Text(*policy, "only_en"), "English"); // fallback
    EXPECT_EQ(Text(*policy, "missing"), Code(pyx::eUnspecifiedError));
    EXPECT_EQ(Text(*Localizer("policy", "en"), "title"), "Policy");
    EXPECT_EQ(Text(*Localizer(""), "k"), "empty scope");
    EXPECT_EQ(Text(*Localizer("a.b"), "k"), "dotted");
    // A scope without any file is served with no texts.
    EXPECT_EQ(Text(*Localizer("nothing"), "k"), Code(pyx::eUnspecifiedError));
    // The first two contain a slash, and the third is one character over the limit of 64.
    for (const std::string& refused :
         {std::string("../x"), std::string("a/b"), std::string(65, 'a')})
        Localizer(refused, "ru", nullptr, pyx::eInvalidArgument);
    // Exactly at the limit. No file of this name exists, which still gives a localizer.
    EXPECT_NE(Localizer(std::string(64, 'a')), nullptr);
}

TEST_F(LexiconHostTest, BrokenTextFilesAreRefusedWithTheirPlace)
{
    const struct
    {
        const char* scope;
        std::string bytes;
        const char* where;
    } refused[] = {
        {"badjson", "{\"a\": \"x\",\n \"b\" 1}", "line 2"},
        {"number", "{\"a\": \"x\",\n\"b\": 1}", "line 2"},
        {"duplicate", "{\"a\": \"x\", \"a\": \"y\"}", "line 1"},
        {"emptykey", "{\"\": \"x\"}", "line 1"},
        {"badutf8", "{\"a\": \"\xC3\x41\"}", "line 1"},
        {"surrogate", "{\"a\": \"\xED\xA0\x80\"}", "line 1"},
        {"array", "[\"a\"]", "line 1"},
        {"nested", "{\"a\": {\"b\": \"c\"}}", "line 1"},
        {"huge", "{\"a\": \"" + std::string(8 * 1024 * 1024, 'x') + "\"}", "line 0"},
    };
    for (const auto& row : refused) {
        File(std::string("en/lexicon/") + row.scope + ".json", row.bytes);
        // Cleared for each row, so the single line expected below must come from this row's file.
        m_tracer.Clear();
        Localizer(row.scope, "en", nullptr, pyx::eInvalidArgument);
        ASSERT_EQ(m_tracer.Lines().size(), 1u) << row.scope;
        EXPECT_EQ(m_tracer.Lines()[0].level, 300u);
        EXPECT_NE(m_tracer.LastText().find(std::string(row.scope) + ".json"), std::string::npos);
        EXPECT_NE(m_tracer.LastText().find(row.where), std::string::npos)
            << row.scope << ": " << m_tracer.LastText();
    }
    // A broken fallback refuses the scope in every culture that falls back.
    Localizer("duplicate", "ru", nullptr, pyx::eInvalidArgument);
}

TEST_F(LexiconHostTest, ParametersAreFilledOnceEachInOrder)
{
    // A raw string, so the percent signs and quotes reach the file as they are written here.
    File("en/lexicon/p.json", R"({
        "one": "Hello, %a%!",
        "percent": "100%% done",
        "lone": "50%a and %",
        "adjacent": "%a%b%",
        "missing": "x=%x%, a=%a%",
        "twice": "%b% %a% %b% %a.b_c%"
    })");
    auto resolver =
        pyx::objptr_t<TableResolver>(new TableResolver({{"a", "A"}, {"b", "B"}, {"a.b_c", "ABC"}}));
    auto localizer = Localizer("p", "en", resolver.get());
    // `asked` lists the names the resolver must see for that text alone. "x" is asked for although
    // the table lacks it, and "b" only once although it stands twice in "twice". In "adjacent" the
    // second "%" closes "a", so "b" is not a name.
    const struct
    {
        const char* key;
        const char* text;
        std::vector<std::string> asked;
    } cases[] = {
        {"one", "Hello, A!", {"a"}},
        {"percent", "100% done", {}},
        {"lone", "50%a and %", {}},
        {"adjacent", "Ab%", {"a"}},
        {"missing", "x=%x%, a=A", {"x", "a"}},
        {"twice", "B A B ABC", {"b", "a", "a.b_c"}},
    };
    // Marks where the names of the current text begin in the resolver's growing list. After "one"
    // it is 1, so "percent" must add nothing beyond that.
    size_t before = 0;
    for (const auto& row : cases) {
        EXPECT_EQ(Text(*localizer, row.key), row.text) << row.key;
        const std::vector<std::string> asked(resolver->Asked().begin() + before,
                                             resolver->Asked().end());
        EXPECT_EQ(asked, row.asked) << row.key;
        before = resolver->Asked().size();
    }
    // Without a resolver every placeholder stays.
    EXPECT_EQ(Text(*Localizer("p", "en"), "twice"), "%b% %a% %b% %a.b_c%");
}

TEST_F(LexiconHostTest, StreamKeys)
{
    File("neutral/decl/a.png", "neutral-a");
    // No text file exists for this scope; streams do not depend on one.
    auto localizer = Localizer("s");
    // The key with a zero character is given its length, 8, because a length taken from the
    // literal would end at the zero. The long key has 1105 characters against a limit of 1024. The
    // last one is well formed and is missing from all three folders.
    const struct
    {
        pyx::string16_t key;
        std::string expected;
    } cases[] = {
        {U16("decl/a.png"), "neutral-a"},
        {U16("decl/../x"), Code(pyx::eInvalidArgument)},
        {U16("decl//x"), Code(pyx::eInvalidArgument)},
        {U16("decl\\x"), Code(pyx::eInvalidArgument)},
        {U16("decl/a\\x"), Code(pyx::eInvalidArgument)},
        {U16("/decl/x"), Code(pyx::eInvalidArgument)},
        {pyx::string16_t(u"decl/a\0b", 8), Code(pyx::eInvalidArgument)},
        {U16("decl/a\nb"), Code(pyx::eInvalidArgument)},
        {U16("decl/" + std::string(1100, 'x')), Code(pyx::eInvalidArgument)},
        {U16("decl/missing.png"), Code(pyx::eFileNotFound)},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Stream(*localizer, row.key), row.expected) << U8(row.key);
}

TEST_F(LexiconHostTest, StreamsServeOnlyRegularFilesInsideTheResources)
{
    File("neutral/decl/folder/inner", "x");
    // Nobody writes to this FIFO, so an opening that waits for a writer would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((m_resources + "/neutral/decl/fifo").c_str(), 0600), 0);
    WriteFile(m_temp / "outside", "secret");
    // The link itself lies inside the resources, but its real path is beside them, and the real
    // path decides.
    ASSERT_EQ(symlink((m_temp / "outside").c_str(), (m_resources + "/neutral/decl/out").c_str()),
              0);
    File("neutral/decl/inside", "inside");
    // A relative target, resolved from the link's own folder, so the real path stays inside.
    ASSERT_EQ(symlink("inside", (m_resources + "/neutral/decl/link").c_str()), 0);
    auto localizer = Localizer("s");
    // Folder, FIFO and outward link all exist, so the answer is a denial and not "not found".
    EXPECT_EQ(Stream(*localizer, U16("decl/folder")), Code(pyx::eAccessDenied));
    EXPECT_EQ(Stream(*localizer, U16("decl/fifo")), Code(pyx::eAccessDenied));
    EXPECT_EQ(Stream(*localizer, U16("decl/out")), Code(pyx::eAccessDenied));
    // Links as such are not refused; this one is followed to its file.
    EXPECT_EQ(Stream(*localizer, U16("decl/link")), "inside");
}

TEST_F(LexiconHostTest, StreamsLookInTheCultureThenTheFallbackThenNeutral)
{
    // "a" exists at all three levels, "b" at two and "c" at one, so each expected text shows where
    // the search stopped.
    File("ru/decl/a", "ru-a");
    File("en/decl/a", "en-a");
    File("en/decl/b", "en-b");
    File("neutral/decl/a", "n-a");
    File("neutral/decl/b", "n-b");
    File("neutral/decl/c", "n-c");
    File("neutral/decl/empty", "");
    auto ru = Localizer("s", "ru");
    EXPECT_EQ(Stream(*ru, U16("decl/a")), "ru-a");
    EXPECT_EQ(Stream(*ru, U16("decl/b")), "en-b");
    EXPECT_EQ(Stream(*ru, U16("decl/c")), "n-c");
    // An empty file is a success with no bytes, not a miss that would lead on.
    EXPECT_EQ(Stream(*ru, U16("decl/empty")), "");
    // There is no "de" folder at all; the search passes over it and finds "en" before "neutral".
    auto de = Localizer("s", "de");
    EXPECT_EQ(Stream(*de, U16("decl/a")), "en-a");

    // One byte over the limit is refused. The same file rewritten at exactly 64 MiB is then served
    // by the same localizer, as resources are read anew at each request and not cached.
    File("neutral/decl/big", std::string(64 * 1024 * 1024 + 1, 'x'));
    EXPECT_EQ(Stream(*ru, U16("decl/big")), Code(pyx::eInvalidSize));
    File("neutral/decl/big", std::string(64 * 1024 * 1024, 'x'));
    EXPECT_EQ(Stream(*ru, U16("decl/big")).size(), 64u * 1024 * 1024);
}

TEST_F(LexiconHostTest, LocalizersOutliveTheManager)
{
    File("en/lexicon/s.json", R"({"k": "v"})");
    File("neutral/decl/a", "a");
    auto localizer = Localizer("s", "en");
    pyx::objptr_t<pyx::IIO> io;
    ASSERT_EQ(localizer->GetStream(U16("decl/a"), io.Ref()), pyx::sOK);
    // Drops the manager while a localizer and an open stream are still held. The localizer shares
    // ownership of its texts, and the stream has had the file's bytes in memory since GetStream,
    // so both must go on answering.
    m_manager.reset();
    EXPECT_EQ(Text(*localizer, "k"), "v");
    uint32_t read = 0;
    char byte = 0;
    EXPECT_EQ(io->Read(&byte, 1, &read), pyx::sOK);
    EXPECT_EQ(byte, 'a');
}

} // namespace
