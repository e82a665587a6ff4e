// GetStringWithNamedParams through the interface: parameter lists, the
// reference dictionary, parse errors; and calls through the schema module's
// proxies.
#include "module_fixture.h"

#include <testsupport/schema_remoting.h>

namespace {

using namespace text_catalog_test;

constexpr pyx::clsid_t kProxyStubFactoryClassId = 0x15DC5F21u;

// An implementation of the interface that is not this module's dictionary.
class ForeignCatalog final : public testsupport::LocalObject<vzm::ITextCatalog>
{
public:
    // Both methods answer with a fixed text that stands in no dictionary file, so a call that
    // reached this object would show in the result.
    pyx::result_t GetString(const pyx::string16_t&, pyx::string16_t& value) override
    {
        value = U16(u"foreign");
        return pyx::sOK;
    }
    pyx::result_t GetStringWithNamedParams(const pyx::string16_t&, pyx::string16_t& value,
                                           const pyx::types::vector_t<pyx::string16_t>&,
                                           const pyx::types::vector_t<pyx::string16_t>&,
                                           vzm::ITextCatalog*) override
    {
        value = U16(u"foreign");
        return pyx::sOK;
    }
};

// Adds two loaded dictionaries that share the key "%other%" with different values, and helpers to
// format through any implementation of the interface.
class NamedParams : public TextCatalogModule
{
protected:
    void SetUp() override
    {
        TextCatalogModule::SetUp();
        // The percent signs of "%other%" belong to the key itself. In "bad" the blank before the
        // comma breaks the number list, but the file still loads: values are parsed when they are
        // formatted, not when they are read.
        Write("x_en.conf", "k=<%a%|%b%|%c%>\nref=[%a%]\n%other%=own raw\nbad=x %n{1 ,2=a}% y\n");
        Write("y_en.conf", "%other%=other raw\n");
        provider = Provider(u"en");
        ASSERT_EQ(provider->GetDefaultDictionary(U16(u"x"), dictionary.Ref()), pyx::sOK);
        ASSERT_EQ(provider->GetDefaultDictionary(U16(u"y"), other.Ref()), pyx::sOK);
    }
    void TearDown() override
    {
        // These members would otherwise live until the fixture is destroyed, which is after the
        // base class checks that no object of the module is left.
        dictionary.reset();
        other.reset();
        provider.reset();
        TextCatalogModule::TearDown();
    }

    // The formatted value, or "<code>".
    static std::string Format(vzm::ITextCatalog* dictionary, const std::u16string& key,
                              std::initializer_list<std::u16string> names,
                              std::initializer_list<std::u16string> values,
                              vzm::ITextCatalog* references = nullptr)
    {
        // The two lists are filled separately and may differ in length, which some tests do on
        // purpose.
        pyx::types::vector_t<pyx::string16_t> n, v;
        for (const auto& name : names)
            n.push_back(U16(name));
        for (const auto& value : values)
            v.push_back(U16(value));
        // Filled beforehand, so a failing call that touches the value gives itself away.
        pyx::string16_t result = U16(u"unchanged");
        const pyx::result_t code =
            dictionary->GetStringWithNamedParams(U16(key), result, n, v, references);
        std::string out;
        for (char16_t c : Std(result))
            out.push_back(static_cast<char>(c));
        // The value follows the code, so one comparison covers both: a clean failure reads
        // "<code>unchanged".
        if (code != pyx::sOK)
            return "<" + std::to_string(code) + ">" + out;
        return out;
    }

    pyx::objptr_t<vzm::ITextCatalogProvider> provider;
    pyx::objptr_t<vzm::ITextCatalog> dictionary;
    pyx::objptr_t<vzm::ITextCatalog> other;
};

TEST_F(NamedParams, NamesBeyondTheShorterListAreNeverSeen)
{
    // Names and values pair up by position as far as the shorter list goes. Here a is 1 and b is
    // 2, while c has no value and stays in the text as "%c%". In the next case the values 2 and 3
    // have no name and are dropped.
    EXPECT_EQ(Format(dictionary.get(), u"k", {u"a", u"b", u"c"}, {u"1", u"2"}), "<1|2|%c%>");
    EXPECT_EQ(Format(dictionary.get(), u"k", {u"a"}, {u"1", u"2", u"3"}), "<1|%b%|%c%>");
    // For a repeated name the first value counts, and the second does not slip over to b.
    EXPECT_EQ(Format(dictionary.get(), u"k", {u"a", u"a"}, {u"1", u"2"}), "<1|%b%|%c%>");
}

TEST_F(NamedParams, ReferencesComeFromTheChosenDictionary)
{
    // Null and the dictionary itself: its own entries (and no deadlock).
    EXPECT_EQ(Format(dictionary.get(), u"ref", {u"a"}, {u"%other%"}), "[own raw]");
    // The replaced text is looked at again: "[%a%]" becomes "[%other%]", and as "%other%" is a key
    // of the reference dictionary, the result is "[own raw]".
    EXPECT_EQ(Format(dictionary.get(), u"ref", {u"a"}, {u"%other%"}, dictionary.get()),
              "[own raw]");
    EXPECT_EQ(Format(dictionary.get(), u"ref", {u"a"}, {u"%other%"}, other.get()), "[other raw]");
    // Another implementation of the interface: the own engine.
    ForeignCatalog foreign;
    EXPECT_EQ(Format(dictionary.get(), u"ref", {u"a"}, {u"%other%"}, &foreign), "[own raw]");
    // The object lives on the stack, so the call must not keep a reference to it. The count is
    // back at one afterwards.
    EXPECT_EQ(foreign.Refs(), 1u);
}

TEST_F(NamedParams, MissingKeysAndParseErrorsLeaveTheValue)
{
    // Keys are case-sensitive: the file has "k", not "K".
    EXPECT_EQ(Format(dictionary.get(), u"K", {}, {}),
              "<" + std::to_string(pyx::eNotFound) + ">unchanged");
    tracer.Clear();
    // Columns count within the text between the percent signs, not within the whole value. In "n{1
    // ,2=a}" the comma is character 5, and the "x %" in front of it does not count.
    EXPECT_EQ(Format(dictionary.get(), u"bad", {u"n"}, {u"1"}),
              "<" + std::to_string(pyx::eUnspecifiedError) + ">unchanged");
    EXPECT_TRUE(HasLine(300, "parse error at  column 5'n{1 ,2=a}'     ^- here"))
        << tracer.LastText();
}

// Runs the same dictionaries through a loopback connection built from the schema module, so that
// calls pass through its proxies.
class ThroughProxies : public NamedParams
{
protected:
    void SetUp() override
    {
        // The base goes first because the tests connect its provider and dictionaries to the
        // loopback.
        NamedParams::SetUp();
        const auto& schema =
            testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/text_catalog_schema.so");
        ASSERT_TRUE(schema.IsLoaded()) << schema.Path();
        ASSERT_EQ(loopback.Open(schema, kProxyStubFactoryClassId, 0), pyx::sOK);
    }
    void TearDown() override
    {
        // Closed before the base releases its objects and checks the module, so that references
        // held for the connection cannot keep the module in use.
        loopback.Close();
        NamedParams::TearDown();
    }

    testsupport::SchemaLoopback loopback;
};

TEST_F(ThroughProxies, DictionariesAnswerThroughTheProxies)
{
    {
        pyx::objptr_t<vzm::ITextCatalogProvider> remote =
            loopback.Connect<vzm::ITextCatalogProvider>(provider.get());
        ASSERT_TRUE(remote);
        pyx::objptr_t<vzm::ITextCatalog> remoteDictionary;
        ASSERT_EQ(remote->GetDefaultDictionary(U16(u"x"), remoteDictionary.Ref()), pyx::sOK);
        ASSERT_TRUE(remoteDictionary);
        EXPECT_NE(static_cast<void*>(remoteDictionary.get()), static_cast<void*>(dictionary.get()));

        // GetString returns the stored text as it is. Parameters are replaced by
        // GetStringWithNamedParams alone.
        EXPECT_EQ(Get(remoteDictionary.get(), u"ref"), "[%a%]");
        EXPECT_EQ(Get(remoteDictionary.get(), u"none"), "<" + std::to_string(pyx::eNotFound) + ">");
        EXPECT_EQ(Format(remoteDictionary.get(), u"k", {u"a", u"b"}, {u"1", u"2"}), "<1|2|%c%>");
        // The value is parsed even with no parameters given, so the error still appears. Across
        // the proxy, too, a failure leaves the caller's string alone.
        EXPECT_EQ(Format(remoteDictionary.get(), u"bad", {}, {}),
                  "<" + std::to_string(pyx::eUnspecifiedError) + ">unchanged");

        // A proxy as the references argument: the dictionary's own engine.
        pyx::objptr_t<vzm::ITextCatalog> remoteOther =
            loopback.Connect<vzm::ITextCatalog>(other.get());
        ASSERT_TRUE(remoteOther);
        EXPECT_EQ(Format(dictionary.get(), u"ref", {u"a"}, {u"%other%"}, remoteOther.get()),
                  "[own raw]");

        pyx::objptr_t<vzm::ITextCatalog> none;
        // A failure inside the provider keeps its code on the way back, and the out pointer stays
        // empty.
        EXPECT_EQ(remote->GetDictionary(U16(u"absent"), U16(u"en"), none.Ref()),
                  pyx::eFileNotFound);
        EXPECT_FALSE(none);
    }
    // The inner scope has released the proxies by now, so the connection closes with none of them
    // in use. TearDown calls Close a second time.
    loopback.Close();
}

} // namespace
