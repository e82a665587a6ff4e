// The module entry, the provider's look-ups and fallbacks, and loading
// results as callers of the module see them.
#include "module_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace text_catalog_test;
constexpr pyx::clsid_t kDictionary = 0x493AF671u;
constexpr pyx::clsid_t kProvider = 0xFCE491D4u;

TEST_F(TextCatalogModule, ServesTwoClassesWithTheirInterfaces)
{
    pyx::objptr_t<pyx::IObjectFactory> factory;
    // An unknown class id is refused with its own code and leaves the factory pointer empty.
    EXPECT_EQ(getFactory(&locator, 0x12345678u, factory.Ref()), pyx::eNotImplemented);
    EXPECT_FALSE(factory);

    auto provider = Create<vzm::ITextCatalogProvider>(kProvider);
    ASSERT_TRUE(provider);
    // One interface id and the expected answer to it.
    struct Row
    {
        pyx::iid_t iid;
        pyx::result_t code;
    };
    for (const Row& row : {Row{0, pyx::sOK}, Row{0x1271B0CEu, pyx::sOK}, Row{0x7AF6AE3Cu, pyx::sOK},
                           Row{0xC8918407u, pyx::eInterfaceNotSupported},
                           Row{0x80077A33u, pyx::eInterfaceNotSupported}}) {
        // Starts as a non-null dummy, so finding null afterwards proves that a refused query
        // clears the pointer itself.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(provider->QueryInterface(row.iid, &out), row.code) << std::hex << row.iid;
        EXPECT_EQ(out == nullptr, row.code != pyx::sOK);
        // A successful query hands out a reference. Without this Release the provider would
        // outlive the test body and TearDown would find the module in use.
        if (out)
            static_cast<pyx::IObject*>(out)->Release();
    }
    // Interface id 0 yields the very address of the provider, so it can serve to compare
    // identities.
    void* first = nullptr;
    ASSERT_EQ(provider->QueryInterface(0, &first), pyx::sOK);
    EXPECT_EQ(first, static_cast<void*>(provider.get()));
    static_cast<pyx::IObject*>(first)->Release();

    auto dictionary = Create<vzm::ITextCatalog>(kDictionary);
    ASSERT_TRUE(dictionary);
    // The provider answered this id above, the dictionary must not. Again a non-null dummy shows
    // that the pointer gets cleared.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(dictionary->QueryInterface(0x1271B0CEu, &out), pyx::eInterfaceNotSupported);
    EXPECT_EQ(out, nullptr);
    // Created directly, a dictionary stays empty.
    pyx::string16_t value = U16(u"before");
    // A failed look-up returns eNotFound and leaves the caller's string as it was.
    EXPECT_EQ(dictionary->GetString(U16(u"x"), value), pyx::eNotFound);
    EXPECT_EQ(Std(value), u"before");
}

TEST_F(TextCatalogModule, CanUnloadOnlyWhenNothingLives)
{
    EXPECT_EQ(canUnload(), 0);
    pyx::objptr_t<pyx::IObjectFactory> factory;
    // A factory alone, before it has made an object, already keeps the module in use.
    ASSERT_EQ(getFactory(&locator, kProvider, factory.Ref()), pyx::sOK);
    EXPECT_EQ(canUnload(), 1);
    factory.reset();
    EXPECT_EQ(canUnload(), 0);

    Write("x_en.conf", "k=v\n");
    // From here on the fixture's Provider() has released its factory and construct pointers, so
    // the provider itself is what keeps the answer at 1.
    auto provider = Provider(u"en");
    EXPECT_EQ(canUnload(), 1);
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::sOK);
    provider.reset();
    EXPECT_EQ(canUnload(), 1); // the dictionary outlives its provider
    EXPECT_EQ(Get(dictionary.get(), u"k"), "v");
    dictionary.reset();
    EXPECT_EQ(canUnload(), 0);
}

// The refusal shows up twice: as eInvalidArgument for the caller and as a line of level 300 in the
// trace.
TEST_F(TextCatalogModule, ConstructRefusesNullSettings)
{
    auto provider = Create<vzm::ITextCatalogProvider>(kProvider);
    pyx::objptr_t<vzm::ITextCatalogProviderConstruct> construct;
    ASSERT_EQ(provider->QueryInterface(vzm::ITextCatalogProviderConstruct::IID, construct.Ref()),
              pyx::sOK);
    EXPECT_EQ(construct->Construct(nullptr), pyx::eInvalidArgument);
    EXPECT_TRUE(HasLine(300, ": settings is NULL"));
}

TEST_F(TextCatalogModule, FileNamesJoinTheFolderWithOneSlash)
{
    struct Row
    {
        std::string folder;
        std::string rulesFile;
    };
    // A slash is added unless the folder already ends in one. An empty folder gets none, so
    // "x_en.rules" stays relative to the working directory instead of turning into "/x_en.rules".
    const Row rows[] = {
        {"C:\\dicts", "C:\\dicts/x_en.rules"},
        {"/no/such/dicts", "/no/such/dicts/x_en.rules"},
        {"/no/such/dicts/", "/no/such/dicts/x_en.rules"},
        {"", "x_en.rules"},
    };
    for (const Row& row : rows) {
        // Clearing the trace per row keeps a line of an earlier row from satisfying the check.
        tracer.Clear();
        auto provider = Provider(u"en", &row.folder);
        pyx::objptr_t<vzm::ITextCatalog> dictionary;
        // The rows may fail with different codes, so just the sign is checked: failures are
        // negative. The path itself is read from the trace of the load attempt.
        EXPECT_LT(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), 0);
        EXPECT_TRUE(HasLine(800, "LoadFromFile(filePath=" + row.rulesFile + ")")) << row.folder;
    }
}

TEST_F(TextCatalogModule, FallsBackToEnglishAndToTheCommonRules)
{
    // The files hold nothing for "de", so the answer has to come from x_en.conf. The key "k"
    // stands in both files and the dictionary's own value wins, while "c" comes from the common
    // rules.
    Write("x_en.conf", "k=en\nform=%n{$0=one;$1=many}%\n");
    Write("common_en.rules", "Plural-Forms{[n==1]=0;=1}\nk=common\nc=common\n");
    auto provider = Provider(u"de");

    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::sOK);
    EXPECT_EQ(Get(dictionary.get(), u"k"), "en");
    EXPECT_EQ(Get(dictionary.get(), u"c"), "common");
    pyx::string16_t value;
    pyx::types::vector_t<pyx::string16_t> names, values;
    names.push_back(U16(u"n"));
    values.push_back(U16(u"1"));
    // The plural rule from common_en.rules decides here: n is 1, [n==1] holds and gives form 0,
    // and $0 selects "one". Any other n would give form 1 and "many".
    ASSERT_EQ(dictionary->GetStringWithNamedParams(U16(u"form"), value, names, values, nullptr),
              pyx::sOK);
    EXPECT_EQ(Std(value), u"one");

    // English missing: one attempt only.
    tracer.Clear();
    pyx::objptr_t<vzm::ITextCatalog> none;
    EXPECT_EQ(provider->GetDictionary(U16(u"y"), U16(u"en"), none.Ref()), pyx::eFileNotFound);
    // The load traces this text once per attempt, so a second try in English after the failed one
    // would make the count 2.
    EXPECT_EQ(CountLines("CreateDictionaryFromFileWithRules("), 1u);
    EXPECT_FALSE(none);
}

// A missing rules file costs a line of level 500 but not the dictionary, unlike a rules file that
// exists and cannot be parsed.
TEST_F(TextCatalogModule, MissingRulesWarnAndTheDictionaryLoadsAlone)
{
    Write("x_en.conf", "k=v\n");
    auto provider = Provider(u"en");
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::sOK);
    EXPECT_EQ(Get(dictionary.get(), u"k"), "v");
    EXPECT_TRUE(HasLine(500, ": Can't open rules file (not found)"));
}

TEST_F(TextCatalogModule, BadRulesFailTheLanguageAndFallBack)
{
    // The comparison [n==] lacks its right side. That makes the whole language fail, so the
    // well-formed x_de.conf next to it is not used and "k" comes out as "en".
    Write("x_de.rules", "Plural-Forms{[n==]=0}\n");
    Write("x_de.conf", "k=de\n");
    Write("x_en.conf", "k=en\n");
    auto provider = Provider(u"de");
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::sOK);
    EXPECT_EQ(Get(dictionary.get(), u"k"), "en");
    EXPECT_TRUE(HasLine(300, "Can't open rules file"));

    // Now the English rules are broken as well. No further language is left to fall back to, so
    // the parse error reaches the caller as eUnspecifiedError.
    Write("x_en.rules", "Date{}\n");
    pyx::objptr_t<vzm::ITextCatalog> none;
    EXPECT_EQ(provider->GetDictionary(U16(u"x"), U16(u"en"), none.Ref()), pyx::eUnspecifiedError);
}

TEST_F(TextCatalogModule, MissingFolderIsNotAMissingFile)
{
    const std::string missing = folder / "absent";
    auto provider = Provider(u"en", &missing);
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    // An absent folder is told apart from an absent file by its code. In that case no common rules
    // file is tried either, as the count of "common_" shows.
    EXPECT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::ePathNotFound);
    EXPECT_EQ(CountLines("common_"), 0u);
}

TEST_F(TextCatalogModule, EmptyLanguageRetriesInEnglish)
{
    Write("x_en.conf", "k=en\n");
    auto provider = Provider(u"");
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::sOK);
    EXPECT_EQ(Get(dictionary.get(), u"k"), "en");
    // The empty language is not refused: it forms the name "x_.conf", which is looked for once
    // before the English file is read.
    EXPECT_EQ(CountLines("x_.conf"), 1u);
}

TEST_F(TextCatalogModule, IdsAndLanguagesCannotLeaveTheFolder)
{
    ASSERT_EQ(mkdir((folder / "locs").c_str(), 0700), 0);
    // Two files have the same name, one in the provider's folder and one above it, so the value
    // tells which was read: "inside" is right, and "outside" would mean that the folder was left.
    const std::string locs = folder / "locs";
    Write("x_en.conf", "k=outside\n");
    Write("locs/x_en.conf", "k=inside\n");
    auto provider = Provider(u"en", &locs);

    // Covers parent steps, both kinds of slash, a NUL, a control character and a non-ASCII letter.
    // The NUL case needs the explicit length 3, because a plain literal would end at the NUL and
    // give the valid id "x".
    const std::u16string refusedIds[] = {
        u"../x", u"..", u"a/b", u"a\\b", std::u16string(u"x\0y", 3), u"x\n", u"x\u00e9"};
    for (const std::u16string& id : refusedIds) {
        tracer.Clear();
        pyx::objptr_t<vzm::ITextCatalog> dictionary;
        EXPECT_EQ(provider->GetDictionary(U16(id), U16(u"en"), dictionary.Ref()),
                  pyx::eInvalidArgument);
        EXPECT_FALSE(dictionary);
        // The id is refused before any file access, and no language fallback is traced as a load.
        EXPECT_EQ(CountLines("LoadFromFile"), 0u);
        EXPECT_TRUE(HasLine(300, "Dictionary id and language"));
    }
    // A refused language still falls back to English, inside the folder; the
    // file that "../de" would have reached stays unread.
    ASSERT_EQ(mkdir((folder / "locs/x_..").c_str(), 0700), 0);
    // Joining id, underscore, language and extension gives "x_../de.conf". With a folder really
    // named "x_.." that path exists, so an unchecked language would load "planted" rather than
    // fail by luck.
    Write("locs/x_../de.conf", "k=planted\n");
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    ASSERT_EQ(provider->GetDictionary(U16(u"x"), U16(u"../de"), dictionary.Ref()), pyx::sOK);
    EXPECT_EQ(Get(dictionary.get(), u"k"), "inside");
    EXPECT_EQ(CountLines("de.conf"), 0u);
}

TEST_F(TextCatalogModule, EveryRequestReadsANewDictionary)
{
    Write("x_en.conf", "k=v\n");
    auto provider = Provider(u"en");
    pyx::objptr_t<vzm::ITextCatalog> a, b;
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), a.Ref()), pyx::sOK);
    ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), b.Ref()), pyx::sOK);
    // Both dictionaries are alive at this point, so different addresses mean two objects: the
    // provider does not share one between requests.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(Get(a.get(), u"k"), Get(b.get(), u"k"));
}

TEST_F(TextCatalogModule, DictionaryFromFileUsesThePathAsGiven)
{
    Write("one.conf", "k=v\n");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The path is relative, so it is found through the working directory. The provider's language
    // "de" takes no part in the name.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    auto provider = Provider(u"de", nullptr);
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    // EXPECT is used until the old working directory is back. An ASSERT would leave the test early
    // and let later tests run in a folder about to disappear.
    EXPECT_EQ(provider->GetDictionaryFromFile(U16(u"one.conf"), dictionary.Ref()), pyx::sOK);
    pyx::objptr_t<vzm::ITextCatalog> missing;
    EXPECT_EQ(provider->GetDictionaryFromFile(U16(u"two.conf"), missing.Ref()), pyx::eFileNotFound);
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(Get(dictionary.get(), u"k"), "v");
}

TEST_F(TextCatalogModule, LoadingResultsReachTheCaller)
{
    // C3 opens a two-byte sequence, but 41 is no continuation byte.
    Write("bad_utf8.conf", "a=1\nb=2\nc=\xC3\x41\n");
    Write("block.conf", "a=1\nb=2\nX  {}\n");
    Write("plural.conf", "Plural-Forms{[n==]=0}\n");
    ASSERT_EQ(mkdir((folder / "dir.conf").c_str(), 0700), 0);
    // Opening a FIFO for reading normally waits for a writer. The expected answer is a prompt
    // eAccessDenied, the same as for the folder above.
    ASSERT_EQ(mkfifo((folder / "fifo.conf").c_str(), 0600), 0);
    auto provider = Provider(u"en");
    struct Row
    {
        std::string file;
        pyx::result_t code;
        std::string trace; // a text of a level-300 line, or empty
    };
    // A missing file is an ordinary result and leaves no "Failed to open" line; the other open
    // errors do. In "X  {}" the closing brace is column 5. In "Plural-Forms{[n==]" the bracket
    // after "==" is column 18, and this message has no file or line because the block's reader
    // sees just the block's text.
    const Row rows[] = {
        {folder / "none.conf", pyx::eFileNotFound, ""},
        {folder / "absent/none.conf", pyx::ePathNotFound, "Failed to open open file"},
        {folder / "dir.conf", pyx::eAccessDenied, "Failed to open open file"},
        {folder / "fifo.conf", pyx::eAccessDenied, "Failed to open open file"},
        {folder / "bad_utf8.conf", pyx::eUnknownException, "Invalid UTF-8 sequence"},
        {folder / "block.conf", pyx::eUnspecifiedError,
         "parse error at  file " + folder / "block.conf" + " line 3 column 5'X  {}'     ^- here"},
        {folder / "plural.conf", pyx::eUnspecifiedError,
         "parse error at  column 18'Plural-Forms{[n==]=0}'"},
    };
    for (const Row& row : rows) {
        tracer.Clear();
        pyx::objptr_t<vzm::ITextCatalog> dictionary;
        EXPECT_EQ(provider->GetDictionaryFromFile(testsupport::U16(row.file), dictionary.Ref()),
                  row.code)
            << row.file;
        if (!row.trace.empty())
            EXPECT_TRUE(HasLine(300, row.trace)) << row.file;
        else
            EXPECT_EQ(CountLines("Failed to open open file"), 0u);
    }
    // Root may read a file whatever its mode bits say, so this case proves something for other
    // users only.
    if (geteuid() != 0) {
        Write("locked.conf", "k=v\n");
        ASSERT_EQ(chmod((folder / "locked.conf").c_str(), 0), 0);
        pyx::objptr_t<vzm::ITextCatalog> dictionary;
        EXPECT_EQ(provider->GetDictionaryFromFile(testsupport::U16(folder / "locked.conf"),
                                                  dictionary.Ref()),
                  pyx::eAccessDenied);
    }
}

TEST_F(TextCatalogModule, AllocationFailuresAnswerOutOfMemoryAndLeakNothing)
{
    Write("x_en.conf", "k=v\n");
    auto provider = Provider(u"en");
    // Taken once the provider exists, so that its own blocks do not count as leaks below.
    const size_t baseline = allocator.LiveBlocks();
    bool succeeded = false;
    // Makes the first request fail, then the second, and so on, until n lies beyond the last
    // request of a load and the call succeeds.
    for (uint32_t n = 1; n < 50 && !succeeded; ++n) {
        allocator.FailAt(n);
        pyx::objptr_t<vzm::ITextCatalog> dictionary;
        const pyx::result_t code = provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref());
        // Switched off before the result is looked at, so the checks themselves are not hit by a
        // planned failure.
        allocator.FailAt(0);
        if (code == pyx::sOK) {
            succeeded = true;
            EXPECT_EQ(Get(dictionary.get(), u"k"), "v");
        } else {
            EXPECT_EQ(code, pyx::eOutOfMemory) << "failing request " << n;
            EXPECT_FALSE(dictionary);
        }
        // The dictionary of the successful round has to go before the blocks are counted, or it
        // would look like a leak.
        dictionary.reset();
        EXPECT_EQ(allocator.LiveBlocks(), baseline) << "failing request " << n;
    }
    // Without this the loop could end at 49 with each round failing, and the last requests would
    // never have been tried.
    EXPECT_TRUE(succeeded);
}

} // namespace
