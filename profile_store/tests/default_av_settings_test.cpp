// profile_store.so: its entry, the defaults it hands out and the record it
// traces when it is created.
#include "default_av_settings_provider_impl.h"

#include <testsupport/module_checks.h>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace vzm::profile_store;

// Reaches the provider through the built module at the path set by the build, so these tests cover
// the module's entry as well as the class.
const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(PROFILE_STORE_MODULE_PATH);
}

// Within this namespace the fixture's name hides the structure
// vzm::profile_store::DefaultAvSettings. Code here that needs the structure has to qualify it or
// use auto.
class DefaultAvSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both services must be in the locator before Create, since the provider's constructor
        // throws without an allocator or tracer.
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
    }
    pyx::objptr_t<IDefaultAvSettingsProvider> Create()
    {
        // The class id is written out instead of taken from the header's constant, so changing the
        // constant alone makes the tests fail. The module's manifest line carries the same number.
        return Module().Create<IDefaultAvSettingsProvider>(&locator, 0x135D2D50u);
    }

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    // Declared last and so destroyed first, while the allocator and tracer whose addresses it was
    // given still exist.
    testsupport::FakeLocator locator;
};

TEST(ProfileStoreModule, ServesTheDefaultsProviderOnly)
{
    // The first two numbers repeat the module's manifest line and are literals for the same reason
    // as in Create.
    testsupport::ExpectModuleContract(Module(), {{0x135D2D50u, 0x00A101F1u, 0x2171E171u}});
}

// The 18 fields of one preset, in declared order, as one comparable value.
auto Fields(const AvScanSettings& s)
{
    // The filter is widened to unsigned so that a failed comparison prints a number and not a
    // character. Only fields listed here are compared, so a new field of AvScanSettings needs an
    // entry here and a value in each expected row.
    return std::make_tuple(
        s.scanArchives, s.tryDeleteContainer, s.scanSfx, s.scanPacked, s.scanMailBases,
        s.scanPlainMail, s.scanOLE, s.treatMultiplePackedAsMalware, unsigned(s.detectFilter),
        s.enablePackedObjectsSizeLimit, s.packedObjectsSizeLimit, s.enableObjectScanTimeLimit,
        s.objectScanTimeLimit, s.enableHeuristic, s.heuristicLevel, s.maxRecursionDepth,
        s.stopProcessingOnFirstDetect, s.nmrMode);
}
using PresetRow = decltype(Fields(AvScanSettings{}));

// The expected values are literals and do not come from the tables under test, so a changed preset
// or a renumbered enumerator shows up as a failure.
TEST_F(DefaultAvSettings, HandsOutThePresetsAndDefaultsOfEachFamily)
{
    auto provider = Create();
    ASSERT_TRUE(provider);
    MonitorAvSettings monitor;
    ScannerAvSettings scanner;
    GlobalAvSettings global;
    ASSERT_EQ(provider->GetMonitorDefaultSettings(monitor), pyx::sOK);
    ASSERT_EQ(provider->GetScannerDefaultSettings(scanner), pyx::sOK);
    ASSERT_EQ(provider->GetGlobalDefaultSettings(global), pyx::sOK);

    // Monitor 0, 1, 2, then scanner 0, 1, 2.
    const PresetRow presets[6] = {
        {false, false, false, true, false, false, false, true, 223, true, 8, true, 60, true, 0, 0,
         true, 0},
        {false, false, false, true, false, false, true, true, 223, true, 8, true, 60, true, 1, 0,
         true, 0},
        {true, false, true, true, false, false, true, true, 223, false, 8, true, 60, true, 1, 0,
         true, 0},
        {false, false, true, true, false, false, false, true, 223, true, 8, true, 60, true, 2, 0,
         false, 0},
        {false, false, true, true, false, false, true, true, 223, true, 8, false, 60, true, 2, 0,
         false, 0},
        {true, false, true, true, true, true, true, true, 223, false, 8, false, 60, true, 2, 0,
         false, 0},
    };
    // One table serves both families, with the scanner rows starting at index 3: scanner level 1
    // is compared with row 4.
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(Fields(monitor.scanSettings[level]), presets[level]) << "monitor " << level;
        EXPECT_EQ(Fields(scanner.scanSettings[level]), presets[3 + level]) << "scanner " << level;
    }
    // 223 keeps "Other" (32) clear and sets the two unnamed high bits.
    EXPECT_EQ(monitor.scanSettings[0].detectFilter & 32, 0);
    EXPECT_EQ(monitor.scanSettings[0].detectFilter & 0xC0, 0xC0);

    // Widening to 64 bits lets switches, levels, actions and list sizes share one table.
    struct Value
    {
        const char* what;
        uint64_t actual;
        uint64_t expected;
    };
    // Actions appear by number: 2 is DisinfectOrDelete and 5 is Block. The sizes of the three
    // lists are added up, so a sum of 0 proves that each is empty.
    const Value values[] = {
        {"monitor.recommendedScanLevel", monitor.recommendedScanLevel, 1},
        {"monitor.forInfected", monitor.actions.forInfected, 2},
        {"monitor.forInfectedOffline", monitor.actions.forInfectedOffline, 5},
        {"monitor.networkDisks", monitor.scanArea.networkDisks, 1},
        {"monitor.isExtensionsExcluded", monitor.fileFilter.isExtensionsExcluded, 1},
        {"monitor.isCaseSensitive", monitor.fileFilter.isCaseSensitive, 0},
        {"monitor lists",
         monitor.fileFilter.extensions.size() + monitor.fileFilter.paths.size() +
             monitor.fileFilter.excludeMasks.size(),
         0},
        {"scanner.recommendedScanLevel", scanner.recommendedScanLevel, 1},
        {"scanner.forInfected", scanner.actions.forInfected, 2},
        {"scanner.forInfectedOffline", scanner.actions.forInfectedOffline, 5},
        {"scanner.bypassEpsecCache", scanner.bypassEpsecCache, 0},
        {"treatInvalidPackedAsMalware", global.advancedAvSettings.treatInvalidPackedAsMalware, 1},
        {"treatMultiplePackedAsMalware", global.advancedAvSettings.treatMultiplePackedAsMalware, 1},
    };
    // EXPECT lets the loop run on after a mismatch, and the text names the value that differs.
    for (const Value& v : values)
        EXPECT_EQ(v.actual, v.expected) << v.what;
}

// Fills the structure beforehand to show that the getter replaces list entries instead of
// appending to them.
TEST_F(DefaultAvSettings, MonitorCopyReplacesTheCallersLists)
{
    auto provider = Create();
    ASSERT_TRUE(provider);
    MonitorAvSettings monitor;
    FileFilterPath path;
    path.path = pyx::types::string16_t(u"c:\\data");
    monitor.fileFilter.paths.push_back(path);
    monitor.fileFilter.excludeMasks.push_back(pyx::types::string16_t(u"*.tmp"));
    // 7 differs from the default of 1, so the check below passes only if the getter wrote the
    // member.
    monitor.recommendedScanLevel = 7;
    ASSERT_EQ(provider->GetMonitorDefaultSettings(monitor), pyx::sOK);
    EXPECT_TRUE(monitor.fileFilter.paths.empty());
    EXPECT_TRUE(monitor.fileFilter.excludeMasks.empty());
    EXPECT_EQ(monitor.recommendedScanLevel, 1u);
}

TEST_F(DefaultAvSettings, CreationTracesTheDefaultsAsJsonAtDetailLevel)
{
    ASSERT_TRUE(Create());
    const auto lines = tracer.Lines();
    // Creation has to produce exactly one record, with the prefix and the whole JSON text in it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 800u);
    const std::string& text = lines[0].text;
    // The head ends with the opening brace, which pins the JSON to the start of the second line
    // with nothing in between.
    const std::string head = "( 28) profile_store::DefaultAvSettingsProviderImpl: "
                             "Hardcoded DefaultAvSettings loaded:\n{";
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, 200);
    EXPECT_EQ(text.back(), '\n');
    // Keys in writing order, values as strings, levels and actions by name.
    const char* parts[] = {"\"monitor\": {",
                           "\"recommendedScanLevel\": \"1\"",
                           "\"scanSettings\": [",
                           "\"detectFilter\": \"223\"",
                           "\"heuristicLevel\": \"Low\"",
                           "\"forInfected\": \"DisinfectOrDelete\"",
                           "\"forInfectedOffline\": \"Block\"",
                           "\"networkDisks\": \"true\"",
                           "\"extensions\": \"\"",
                           "\"scanner\": {",
                           "\"heuristicLevel\": \"High\"",
                           "\"bypassEpsecCache\": \"false\"",
                           "\"global\": {",
                           "\"treatInvalidPackedAsMalware\": \"true\""};
    // Each search starts where the previous part was found, which checks the order as well as the
    // presence. After a miss the position stays put, so the remaining parts are still tested.
    size_t at = 0;
    for (const char* part : parts) {
        const size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << part;
        if (found != std::string::npos)
            at = found;
    }
}

TEST_F(DefaultAvSettings, NoRecordIsBuiltWhenDetailIsRefused)
{
    // 700 lies below the 800 of the Detail record, so the tracer refuses it. Creation must succeed
    // all the same, and zero grow calls show that no room for text was requested.
    tracer.SetMaxLevel(700);
    ASSERT_TRUE(Create());
    EXPECT_TRUE(tracer.Lines().empty());
    EXPECT_EQ(tracer.GrowCalls(), 0u);
}

// Calls the two functions directly, without module or locator. It is a plain TEST under its own
// suite name, because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(DefaultAvSettingsJson, NamesUnknownValuesWithEmptyTextsAndListsTheirEntries)
{
    auto defaults = MakeDefaultAvSettings();
    // 3 and 7 have no enumerator. The scanner part keeps its named values, so an empty text found
    // below can only come from these changes.
    defaults.monitor.scanSettings[0].heuristicLevel = 3;
    defaults.monitor.actions.forInfected = 3;
    defaults.monitor.actions.forInfectedOffline = 7;
    FileFilterPath path;
    path.isRecursive = true;
    // Covers two conversions at once: the accented letter has to arrive as UTF-8, and JSON doubles
    // the backslash, which takes four in the literal below.
    path.path = pyx::types::string16_t(u"c:\\d\u00e9");
    defaults.monitor.fileFilter.paths.push_back(path);
    defaults.monitor.fileFilter.excludeMasks.push_back(pyx::types::string16_t(u"*.bak"));
    const std::string json = DefaultAvSettingsJson(defaults);
    EXPECT_NE(json.find("\"heuristicLevel\": \"\""), std::string::npos);
    EXPECT_NE(json.find("\"forInfected\": \"\""), std::string::npos);
    EXPECT_NE(json.find("\"forInfectedOffline\": \"\""), std::string::npos);
    EXPECT_NE(json.find("\"path\": \"c:\\\\d\u00e9\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"isRecursive\": \"true\""), std::string::npos);
    // A mask is a bare array element, so only its quoted text is searched for, without a key.
    EXPECT_NE(json.find("\"*.bak\""), std::string::npos);
}

} // namespace
