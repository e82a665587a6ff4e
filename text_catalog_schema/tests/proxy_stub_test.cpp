// The proxy/stub factory of text_catalog_schema and the dictionary and
// provider interfaces called through its proxies and stubs over the host's
// loopback connection.
#include "text_catalog_module.h"

#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>

#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_remoting.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::result_t;
using pyx::string16_t;
using testsupport::LocalObject;
using text_catalog_test::Module;
using vzm::ITextCatalog;
using vzm::ITextCatalogProvider;
using TextList = pyx::types::vector_t<string16_t>;

// Loads the built module, takes its proxy/stub factory and calls the two interfaces through it.
// The factory test checks the listed ids and the refusals directly. The Remote tests open a
// loopback connection, wrap a local fake in a proxy and compare what the caller gets with what the
// fake recorded. The fakes write down their calls and return unusual results such as 5 and 7, so a
// lost argument, a swapped method index or a changed result shows up. Proxies must be gone before
// the fixture is torn down, which counts live handles.
TextList Texts(std::initializer_list<const char16_t*> items)
{
    TextList list;
    for (const char16_t* item : items)
        list.push_back(string16_t(item));
    return list;
}

// Copies into a standard string by length, so that values can be compared with literals and kept
// in the fakes' records.
std::u16string U16(const string16_t& s)
{
    return std::u16string(s.c_str(), s.size());
}

// Queries one registry object for its other interfaces and checks that they agree on the same two
// entries. The order of the ids is that of the module's map, so reordering the map breaks this
// test.
TEST(Factory, ListsTheDictionaryThenTheProviderAndNothingElse)
{
    ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    const objptr_t<pyx::IPSFactoryRegistry2> registry = Module().Create<pyx::IPSFactoryRegistry2>(
        &locator, text_catalog_test::kProxyStubFactoryClassId);
    ASSERT_TRUE(registry);

    pyx::types::vector_t<uint32_t> ids;
    ASSERT_EQ(registry->GetInterfaceIds(ids), pyx::sOK);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()),
              (std::vector<uint32_t>{0xC8918407u, 0x1271B0CEu}));

    objptr_t<pyx::detail::IProxyStubFactoryExplorer> explorer;
    ASSERT_EQ(registry->QueryInterface(pyx::detail::IProxyStubFactoryExplorer::IID, explorer.Ref()),
              pyx::sOK);
    pyx::types::vector_t<pyx::detail::ProxyStubFactoryRecord> records;
    ASSERT_EQ(explorer->EnumerateFactories(records), pyx::sOK);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].iid, 0xC8918407u);
    EXPECT_EQ(records[1].iid, 0x1271B0CEu);

    // The provider's construction interface is used in-process only.
    objptr_t<pyx::IPSFactory> single;
    // An id outside the map is answered with eNotFound, while a listed one gives its own single
    // factory.
    EXPECT_EQ(registry->GetFactory(0x7AF6AE3Cu, single.Ref()), pyx::eNotFound);
    EXPECT_EQ(registry->GetFactory(ITextCatalogProvider::IID, single.Ref()), pyx::sOK);

    objptr_t<pyx::IProxyStubFactory> factory;
    ASSERT_EQ(registry->QueryInterface(pyx::IProxyStubFactory::IID, factory.Ref()), pyx::sOK);
    const pyx::remoting::ProxyStubContext context{&locator, &allocator, &tracer, nullptr,
                                                  nullptr,  nullptr,    nullptr, 0};
    // Shared by the three refused calls below and checked once after them: none of them may write
    // a pointer.
    pyx::IObject* out = nullptr;
    // The number beside the context is a tag that must equal kProxyStubContextTag. With 0 or
    // 0x12345678 even a known interface is refused as a wrong version. The third call has the
    // right tag and an unknown interface, and so gets as far as eNotFound.
    EXPECT_EQ(factory->CreateProxy(ITextCatalog::IID, {&context, 0u}, 3, &out),
              pyx::eInvalidVersion);
    EXPECT_EQ(factory->CreateStub(ITextCatalog::IID, {&context, 0x12345678u}, &locator, &out),
              pyx::eInvalidVersion);
    EXPECT_EQ(
        factory->CreateProxy(0x7AF6AE3Cu, {&context, pyx::remoting::kProxyStubContextTag}, 3, &out),
        pyx::eNotFound);
    EXPECT_EQ(out, nullptr);
}

// A dictionary that knows two keys. Formatting uses the second dictionary
// when one is given, calling it back through the connection.
class FakeCatalog final : public LocalObject<ITextCatalog>
{
public:
    explicit FakeCatalog(const char16_t* name) : m_name(name) {}

    // Answers "name" with the text given at construction, which tells two catalogs apart, and
    // "greeting" with a fixed non-Latin text. Any other key fails and leaves value as it came.
    result_t GetString(const string16_t& key, string16_t& value) override
    {
        // Recorded before the look-up, so keys that are not found are listed too.
        keys.push_back(U16(key));
        if (U16(key) == u"name") {
            value = m_name;
            return 0;
        }
        if (U16(key) == u"greeting") {
            value = u"Привет";
            return 0;
        }
        return pyx::eNotFound;
    }
    // Builds a text that shows every argument: the incoming result, a bar, the name and value
    // pairs, then the name of the second dictionary if one came. With "in", count=3 and a second
    // catalog named X it gives "in|count=3;with X".
    result_t GetStringWithNamedParams(const string16_t& key, string16_t& result,
                                      const TextList& names, const TextList& values,
                                      ITextCatalog* dictionary) override
    {
        keys.push_back(U16(key));
        gotDictionary = dictionary != nullptr;
        std::u16string text = U16(result) + u"|";
        // Stops at the end of the shorter list, so lists of unequal length are not read past their
        // end.
        for (size_t i = 0; i < names.size() && i < values.size(); ++i)
            text += U16(names[i]) + u"=" + U16(values[i]) + u";";
        string16_t other;
        // When the call came through a stub, dictionary is itself a proxy, and this line sends a
        // request back to the caller's side.
        if (dictionary && dictionary->GetString(string16_t(u"name"), other) == 0)
            text += u"with " + U16(other);
        result = text.c_str();
        // Neither 0 nor an error, so the test can see that the callee's own result reaches the
        // caller unchanged.
        return 5;
    }

    std::vector<std::u16string> keys;
    bool gotDictionary = false;

private:
    string16_t m_name;
};

// Logs each call as its method name with its arguments. Two methods have the same parameter form,
// so only the logged name shows whether a call landed in the right one.
class FakeProvider final : public LocalObject<ITextCatalogProvider>
{
public:
    result_t SetDictionariesPath(const string16_t& folder) override
    {
        calls.push_back(u"SetDictionariesPath(" + U16(folder) + u")");
        return 0;
    }
    // "none" as the language hands out nothing and answers 7.
    result_t GetDictionary(const string16_t& dictionaryId, const string16_t& language,
                           ITextCatalog** dictionary) override
    {
        calls.push_back(u"GetDictionary(" + U16(dictionaryId) + u"," + U16(language) + u")");
        // Returns without touching the out pointer, which lets a test see what the proxy does when
        // there is no object to carry.
        if (U16(language) == u"none")
            return 7;
        return HandOut(dictionary);
    }
    result_t GetDictionaryFromFile(const string16_t& filePath, ITextCatalog** dictionary) override
    {
        calls.push_back(u"GetDictionaryFromFile(" + U16(filePath) + u")");
        return HandOut(dictionary);
    }
    result_t GetDefaultDictionary(const string16_t& dictionaryId,
                                  ITextCatalog** dictionary) override
    {
        calls.push_back(u"GetDefaultDictionary(" + U16(dictionaryId) + u")");
        return HandOut(dictionary);
    }

    std::vector<std::u16string> calls;
    // Lives inside the provider, so a dictionary handed out must not be used after the provider is
    // destroyed.
    FakeCatalog catalog{u"provided"};

private:
    // The caller receives a reference of its own, hence the AddRef, and must release it. A null
    // out pointer is refused before anything is written.
    result_t HandOut(ITextCatalog** dictionary)
    {
        if (!dictionary)
            return pyx::eInvalidArgument;
        *dictionary = &catalog;
        catalog.AddRef();
        return 0;
    }
};

// Parameter: the connection's options (with and without null flags).
class Remote : public ::testing::TestWithParam<uint32_t>
{
protected:
    // Runs anew for every test and option value, so no handle or trace line is carried over from
    // one test to the next.
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
        ASSERT_EQ(loopback.Open(Module(), text_catalog_test::kProxyStubFactoryClassId, GetParam()),
                  pyx::sOK);
    }
    // The order matters: handles are counted while the connection still exists, and memory only
    // after Close has let go of what the connection held.
    void TearDown() override
    {
        EXPECT_EQ(loopback.connection->LiveHandles(), 0u) << "a proxy or stub outlived its call";
        loopback.Close();
        EXPECT_EQ(loopback.services.allocator.LiveBlocks(), 0u);
    }

    testsupport::SchemaLoopback loopback;
};

// The value travels in both directions, so it starts with a text that the answer must replace. A
// failure result from the callee comes back as the same code.
TEST_P(Remote, DictionaryAnswersKeysAndSendsTheValueBack)
{
    FakeCatalog catalog(u"first");
    {
        // The inner scope drops the proxy before the catalog's record and the trace are checked.
        objptr_t<ITextCatalog> remote = loopback.Connect<ITextCatalog>(&catalog);
        ASSERT_TRUE(remote);
        string16_t value(u"untouched");
        EXPECT_EQ(remote->GetString(string16_t(u"greeting"), value), 0);
        EXPECT_EQ(U16(value), u"Привет");
        EXPECT_EQ(remote->GetString(string16_t(u"missing"), value), pyx::eNotFound);
    }
    EXPECT_EQ(catalog.keys, (std::vector<std::u16string>{u"greeting", u"missing"}));
    EXPECT_TRUE(loopback.services.tracer.Lines().empty()) << loopback.services.tracer.LastText();
}

// The first call sends both lists and a second catalog, which the callee asks for its name. The
// second sends empty lists and no dictionary, leaving just the bar in the result.
TEST_P(Remote, NamedParametersTravelWithTheSecondDictionaryOrTheNullHandle)
{
    FakeCatalog catalog(u"first");
    FakeCatalog second(u"второй");
    {
        objptr_t<ITextCatalog> remote = loopback.Connect<ITextCatalog>(&catalog);
        ASSERT_TRUE(remote);
        string16_t result(u"in");
        EXPECT_EQ(remote->GetStringWithNamedParams(string16_t(u"fmt"), result,
                                                   Texts({u"count", u"user"}), Texts({u"3", u"Ёж"}),
                                                   &second),
                  5);
        EXPECT_EQ(U16(result), u"in|count=3;user=Ёж;with второй");
        EXPECT_TRUE(catalog.gotDictionary);
        EXPECT_EQ(second.keys, std::vector<std::u16string>{u"name"})
            << "the callee reached the caller's second dictionary";

        // A null dictionary goes as the null handle and arrives as null.
        const uint32_t before = loopback.connection->Requests();
        result = u"";
        EXPECT_EQ(remote->GetStringWithNamedParams(string16_t(u"fmt"), result, TextList(),
                                                   TextList(), nullptr),
                  5);
        EXPECT_FALSE(catalog.gotDictionary);
        EXPECT_EQ(U16(result), u"|");
        // Exactly one more request means the call itself and nothing else; asking a second
        // dictionary for its name would have added to the count.
        EXPECT_EQ(loopback.connection->Requests(), before + 1) << "no call back";
    }
    // Back to the one reference each fake starts with, so the proxies and stubs have given back
    // theirs.
    EXPECT_EQ(second.Refs(), 1u);
    EXPECT_EQ(catalog.Refs(), 1u);
    EXPECT_TRUE(loopback.services.tracer.Lines().empty()) << loopback.services.tracer.LastText();
}

// Calls each provider method once and GetDictionary a second time for the case without a
// dictionary. The log at the end proves both the order and the method each index reached.
TEST_P(Remote, ProviderMethodsReachTheirSlotsAndHandOutDictionaries)
{
    FakeProvider provider;
    {
        objptr_t<ITextCatalogProvider> remote = loopback.Connect<ITextCatalogProvider>(&provider);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->SetDictionariesPath(string16_t(u"/usr/share/словари")), 0);

        objptr_t<ITextCatalog> dictionary;
        EXPECT_EQ(remote->GetDictionary(string16_t(u"vzm"), string16_t(u"ru"), dictionary.Ref()),
                  0);
        ASSERT_TRUE(dictionary);
        // If the local pointer itself came back, the calls on it would pass without testing the
        // connection.
        EXPECT_NE(dictionary.get(), static_cast<ITextCatalog*>(&provider.catalog))
            << "a proxy, not the object itself";
        string16_t name;
        EXPECT_EQ(dictionary->GetString(string16_t(u"name"), name), 0);
        EXPECT_EQ(U16(name), u"provided");

        objptr_t<ITextCatalog> fromFile, byDefault;
        EXPECT_EQ(remote->GetDictionaryFromFile(string16_t(u"/tmp/x.conf"), fromFile.Ref()), 0);
        EXPECT_EQ(remote->GetDefaultDictionary(string16_t(u"vzm"), byDefault.Ref()), 0);
        EXPECT_TRUE(fromFile && byDefault);

        // Nothing handed out: the serving side's result and a null pointer.
        ITextCatalog* none = nullptr;
        EXPECT_EQ(remote->GetDictionary(string16_t(u"vzm"), string16_t(u"none"), &none), 7);
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(provider.calls, (std::vector<std::u16string>{
                                  u"SetDictionariesPath(/usr/share/словари)",
                                  u"GetDictionary(vzm,ru)", u"GetDictionaryFromFile(/tmp/x.conf)",
                                  u"GetDefaultDictionary(vzm)", u"GetDictionary(vzm,none)"}));
    // Three dictionaries were handed out, each with its own AddRef, and the end of the scope has
    // released them all.
    EXPECT_EQ(provider.catalog.Refs(), 1u);
    EXPECT_TRUE(loopback.services.tracer.Lines().empty()) << loopback.services.tracer.LastText();
}

// Sends raw requests to a stub without a proxy, since a proxy could not produce an unknown method
// index.
TEST_P(Remote, StubsRefuseUnknownMethodIdsAndServeTheRemoteQuery)
{
    FakeCatalog catalog(u"c");
    FakeProvider provider;
    struct Case
    {
        pyx::iid_t iid;
        pyx::IObject* local;
        // Equals the number of methods, as indexes start at 0: the dictionary serves 0 and 1, so 2
        // is the first refused. Adding a method to an interface means raising its number here.
        uint32_t firstUnknown;
    };
    const Case cases[] = {{ITextCatalog::IID, &catalog, 2},
                          {ITextCatalogProvider::IID, &provider, 4}};
    for (const Case& c : cases) {
        const uint64_t handle = loopback.Marshal(c.iid, c.local);
        ASSERT_NE(handle, 0u);
        pyx::types::vector_t<unsigned char> empty, reply;
        EXPECT_EQ(loopback.Send(handle, c.firstUnknown, empty, reply), pyx::eMethodNotFound);
        EXPECT_EQ(loopback.Send(handle, 999u, empty, reply), pyx::eMethodNotFound);

        // The body of the query is the interface id in four bytes, lowest first: 0xC8918407 goes
        // as 07 84 91 C8.
        pyx::types::vector_t<unsigned char> request;
        for (unsigned i = 0; i < 4; ++i)
            request.push_back(static_cast<unsigned char>(c.iid >> (8 * i)));
        ASSERT_EQ(loopback.Send(handle, 1000, request, reply), pyx::sOK);
        ASSERT_EQ(reply.size(), 12u);
        // The four bytes are joined with OR, so one check shows that they are all zero.
        EXPECT_EQ(reply[0] | reply[1] | reply[2] | reply[3], 0);
    }
    // No proxy exists that would release the marshalled handles, so the connection is shut down
    // here to make the stubs drop their references before the counts are read.
    loopback.connection->Shutdown();
    EXPECT_EQ(catalog.Refs(), 1u);
    EXPECT_EQ(provider.Refs(), 1u);
}

// Shuts the connection down under a live proxy. The call must fail without reaching the catalog,
// and the caller's text must stay as it was.
TEST_P(Remote, TransportFailureLeavesInOutArgumentsAsTheyWere)
{
    FakeCatalog catalog(u"c");
    objptr_t<ITextCatalog> remote = loopback.Connect<ITextCatalog>(&catalog);
    ASSERT_TRUE(remote);
    // The other side goes away: the proxy's handle names no stub any more.
    loopback.connection->Shutdown();
    string16_t value(u"kept");
    const result_t answer = remote->GetString(string16_t(u"greeting"), value);
    // Asks for any failure code, not for a particular one.
    EXPECT_TRUE(PYX_FAILED(answer)) << std::hex << answer;
    EXPECT_EQ(U16(value), u"kept");
    EXPECT_TRUE(catalog.keys.empty());
    remote.reset();
    loopback.services.tracer.Clear();
}

// Runs every Remote test twice, without and with null flags on the connection, so both forms of
// the data are covered.
INSTANTIATE_TEST_SUITE_P(NullFlags, Remote, ::testing::Values(0u, pyx::remoting::kOptionNullFlags),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             // The returned text becomes the end of the test's name, where
                             // GoogleTest accepts only letters, digits and underscores.
                             return info.param ? std::string("WithNullFlags")
                                               : std::string("WithoutNullFlags");
                         });

} // namespace
