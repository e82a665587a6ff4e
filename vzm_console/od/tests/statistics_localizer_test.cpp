/*
 * Checks how od::Localizer copies a component's statistics out of the host's nested runtime
 * information into a destination container. The helpers build that input from the inside out:
 * Component makes one array element, Runtime wraps the elements in the product and root
 * containers, and Scanned reads the result back. A test that depends on the product calls Select
 * first, because the current product decides which branch of the runtime information is read. The
 * fixture also collects failure records, so tests can require that a missing or null input raises
 * none.
 */
#include <main/configuration/tests/plugin_test_support.h>
#include <od/statistics_localizer.h>

#include <console/vderr.h>

#include <functional>
#include <vector>

namespace {

using plugintest::PluginFixture;
using VDSTD::CAutoPtr;

// VDPAR_CreateParams returns a raw pointer that the caller owns; wrapping it at once means no test
// has to release it.
CAutoPtr<VDPAR::Params> NewParams()
{
    return CAutoPtr<VDPAR::Params>(VDPAR_CreateParams());
}

// Takes over the caller's reference to the value and releases it on return. Pass a freshly created
// value, not the get() of a smart pointer, which would release the same reference a second time.
void Put(VDPAR::Params* params, const char16_t* name, VDPAR::Value* value)
{
    CAutoPtr<VDPAR::Value> owned(value);
    params->SetValue(name, owned.get());
}

// One element of the runtime array: a component and, when given, its
// statistics holding "scanned" = `scanned`.
CAutoPtr<VDPAR::Params> Component(const char16_t* name, int scanned)
{
    CAutoPtr<VDPAR::Params> element = NewParams();
    Put(element.get(), u"vdhst-ComponentName", VDPAR::CreateValue(name));
    // A negative count means an element without any "instStatistics" entry, while 0 would still
    // create one holding a zero.
    if (scanned >= 0) {
        CAutoPtr<VDPAR::Params> statistics = NewParams();
        Put(statistics.get(), u"scanned", VDPAR::CreateValue(int32_t(scanned)));
        // A second entry beside "scanned": it raises the number of copied values to two and gives
        // the dump test a secret to look for.
        Put(statistics.get(), u"password", VDPAR::CreateValue(u"s3cr3t"));
        Put(element.get(), u"instStatistics", VDPAR::CreateValue(statistics.get()));
    }
    return element;
}

// The host's runtime information for product `code`, with `elements` and
// one plain value among them.
CAutoPtr<VDPAR::Params> Runtime(const char16_t* code,
                                const std::vector<CAutoPtr<VDPAR::Params>>& elements)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    // One slot more than there are elements, because slot 0 holds the plain integer. Four elements
    // give an array of five, with the elements in slots 1 to 4.
    CAutoPtr<VDPAR::Value> array(factory->CreateArray(uint32_t(elements.size() + 1)));
    // An entry that is no container, placed first so that the localizer has to get past it before
    // it reaches any component.
    CAutoPtr<VDPAR::Value> plain(VDPAR::CreateValue(int32_t(7)));
    array->SetAt(0, plain.get());
    for (size_t i = 0; i < elements.size(); ++i) {
        CAutoPtr<VDPAR::Value> element(VDPAR::CreateValue(elements[i].get()));
        array->SetAt(uint32_t(i + 1), element.get());
    }
    CAutoPtr<VDPAR::Params> product = NewParams();
    // Set directly instead of through Put, since the smart pointer above already owns the array.
    product->SetValue(u"vdhst-rt-InstInfoArray", array.get());
    CAutoPtr<VDPAR::Params> info = NewParams();
    // The finished nesting is root, "vdhst-rt-InstInfo", the product code,
    // "vdhst-rt-InstInfoArray", then the elements.
    Put(info.get(), code, VDPAR::CreateValue(product.get()));
    CAutoPtr<VDPAR::Params> root = NewParams();
    Put(root.get(), u"vdhst-rt-InstInfo", VDPAR::CreateValue(info.get()));
    return root;
}

// Returns -1 when nothing was copied, the same marker the case table uses for an unchanged
// destination. TryGetValue hands out a reference, which the smart pointer releases.
int32_t Scanned(VDPAR::Params* destination)
{
    VDPAR::Value* value = nullptr;
    if (!destination->TryGetValue(u"scanned", &value))
        return -1;
    CAutoPtr<VDPAR::Value> owned(value);
    return owned->GetInt();
}

// The failure sink captures this fixture, so the destructor has to replace it with an empty one;
// otherwise a later failure would call into a destroyed object.
class StatisticsLocalizerTest : public PluginFixture
{
protected:
    StatisticsLocalizerTest()
    {
        VDERR::SetFailureSink(
            [this](const VDERR::FailureRecord& record) { failures.push_back(record); });
    }
    ~StatisticsLocalizerTest() override { VDERR::SetFailureSink({}); }

    // Code and version come from the same table entry, so the selected product stays consistent.
    // The index is not checked here; the tests use 0 and 1.
    void Select(int index)
    {
        const auto& configuration = product_detail::SupportedProductConfigurations()[index];
        product_detail::SelectProductConfiguration(configuration, configuration.productCode,
                                                   configuration.version);
    }

    od::Localizer localizer;
    std::vector<VDERR::FailureRecord> failures;
};

TEST_F(StatisticsLocalizerTest, CopiesTheFirstConnectorStatisticsOfTheCurrentProduct)
{
    struct Case
    {
        const char* what;
        int product; // selected configuration
        const char16_t* runtimeCode;
        std::vector<std::pair<const char16_t*, int>> elements; // name, scanned (-1: none)
        int32_t expected;                                      // -1: destination unchanged
    } cases[] = {
        {"another product only", 0, u"VZMT", {{u"Connector", 5}}, -1},
        {"first connector with statistics wins",
         0,
         u"VZM",
         {{u"Agent", 1}, {u"Connector", -1}, {u"Connector", 2}, {u"Connector", 3}},
         2},
        {"tenant code", 1, u"VZMT", {{u"Connector", 4}}, 4},
        {"no connector", 0, u"VZM", {{u"connector", 9}}, -1},
    };
    // In the second case "Agent" is passed over by name, the first "Connector" has no statistics,
    // the next one supplies 2, and the one holding 3 is not used. The last case spells the name
    // "connector" and copies nothing, so the name comparison is case-sensitive.
    for (const Case& c : cases) {
        Select(c.product);
        std::vector<CAutoPtr<VDPAR::Params>> elements;
        for (const auto& element : c.elements)
            elements.push_back(Component(element.first, element.second));
        CAutoPtr<VDPAR::Params> source = Runtime(c.runtimeCode, elements);
        CAutoPtr<VDPAR::Params> destination = NewParams();
        // An entry that was there beforehand shows that the localizer adds to the destination
        // instead of replacing its contents.
        Put(destination.get(), u"kept", VDPAR::CreateValue(true));

        localizer.LocalizeStatistic(source.get(), destination.get());
        EXPECT_EQ(c.expected, Scanned(destination.get())) << c.what;
        EXPECT_TRUE(destination->HasValue(u"kept")) << c.what;
        // One entry is "kept" alone; three are "kept" plus the copied "scanned" and "password".
        EXPECT_EQ(c.expected < 0 ? 1u : 3u, destination->GetCount()) << c.what;
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(StatisticsLocalizerTest, NullContainersAreOnlyTraced)
{
    CAutoPtr<VDPAR::Params> params = NewParams();
    for (auto pair : {std::make_pair(static_cast<VDPAR::Params*>(nullptr), params.get()),
                      std::make_pair(params.get(), static_cast<VDPAR::Params*>(nullptr))}) {
        // Without clearing, the trace line of the first round would satisfy the check of the
        // second.
        tracer.Clear();
        localizer.LocalizeStatistic(pair.first, pair.second);
        EXPECT_TRUE(TracedAt(300, "OD: Localizer: LocalizeStatistic Statistics failed Target (or "
                                  "Source) params is NULL"));
    }
    EXPECT_TRUE(failures.empty());
    // The same container served as destination in the first round and as source in the second, and
    // neither call may write to it.
    EXPECT_EQ(0u, params->GetCount());
}

TEST_F(StatisticsLocalizerTest, DumpsTheContainersAtTheDumpLevelWithSecretsMasked)
{
    Select(0);
    CAutoPtr<VDPAR::Params> source = Runtime(u"VZM", {Component(u"Connector", 1)});
    CAutoPtr<VDPAR::Params> destination = NewParams();
    localizer.LocalizeStatistic(source.get(), destination.get());
    std::vector<std::string> titles;
    for (const auto& line : tracer.Lines()) {
        EXPECT_EQ(1000u, line.level) << line.text;
        EXPECT_EQ(std::string::npos, line.text.find("s3cr3t")) << line.text;
        // A dump's title is its first line. When there is no line break, find returns npos and
        // substr keeps the whole text.
        titles.push_back(line.text.substr(0, line.text.find('\n')));
    }
    const std::vector<std::string> expected = {
        "UI\tLocalizeStatistic Source params:",
        "UI\tOD: Localizer: LocalizeStatistic Statistics params:",
        "UI\tOD: Localizer: LocalizeStatistic Destination params:"};
    EXPECT_EQ(expected, titles);
    // The mask itself has to appear, which tells a masked password from one that was left out of
    // the dump.
    EXPECT_TRUE(tracer.Contains("***"));
}

TEST_F(StatisticsLocalizerTest, ReservedOperationIsRefused)
{
    try {
        localizer.Reserved3();
        ADD_FAILURE() << "no console error";
    } catch (VDERR::Error* error) {
        EXPECT_EQ(1187, error->GetCode());
        error->Release();
    }
}

} // namespace
