// vzm_external_services.so: its entry, the defaults of the two task types,
// the load steps with their lines, and saving.
#include "settings_converter_impl.h"

#include <vzm_external_services/idefault_settings_provider.h>
#include <vzm_external_services/isettings_converter.h>

#include <testsupport/dictionary_checks.h>
#include <testsupport/memory_text_catalog.h>
#include <testsupport/module_checks.h>
#include <testsupport/stub_av_settings.h>

#include <functional>

namespace {

using namespace vzm::vm_list_scanner_task;
using Texts = std::vector<std::string>;

// Class ids under which the module hands out the provider and the converter. They are written out
// here as numbers, so the tests notice when an id in the module changes; the second has the same
// value as kSettingsConverterClassId.
constexpr pyx::clsid_t kProviderClass = 0x0712B4BEu;
constexpr pyx::clsid_t kConverterClass = 0xB0377A10u;

// The fixture stores each key as its own text, so an expected correction line is simply the key.
// The dictionary test at the end looks up the same keys in the real dictionaries, so a new key
// added here is covered by both.
const char* const kKeys[] = {
    "USING_DEFAULT_SETTINGS_FOR_SPECIFIED_SCAN_LEVEL", "USING_DEFAULT_HEURISTIC_LEVEL",
    "CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED",    "CORRECTING_ACTIONS_FOR_INFECTED",
    "CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS",
};

const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(VZM_EXTERNAL_SERVICES_MODULE_PATH);
}

// Widens char by char without decoding, so it is right for ASCII text only. The Narrow overloads
// cut each unit back to one char under the same limit.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}
pyx::types::string16_t U16(const std::string& text)
{
    const std::u16string wide = Wide(text);
    return pyx::types::string16_t(wide.data(), static_cast<uint32_t>(wide.size()));
}
pyx::types::string8_t U8(const std::string& text)
{
    return pyx::types::string8_t(text.data(), static_cast<uint32_t>(text.size()));
}
std::string Narrow(const pyx::types::string16_t& text)
{
    return std::string(text.data(), text.data() + text.size());
}
std::string Narrow(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}
// Works for lists of either string type, since the element type picks the overload above. The
// result is a plain vector that EXPECT_EQ can compare whole, order and length included.
template <class T> Texts Narrow(const pyx::types::vector_t<T>& list)
{
    Texts out;
    for (const auto& text : list)
        out.push_back(Narrow(text));
    return out;
}

// Runs the real module against a locator filled with test doubles. The scanner defaults come from
// the real profile-store module through a stub, so a test can make them fail, and the texts come
// from a dictionary in memory.
class ScanTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        // The real provider is created before the stub takes its place in the locator, because the
        // stub is built around it and is given only a plain pointer. The member `real` therefore
        // has to hold the object for as long as the stub is used.
        real = testsupport::SchemaModule::Get(PROFILE_STORE_MODULE_PATH)
                   .Create<vzm::profile_store::IDefaultAvSettingsProvider>(&locator, 0x135D2D50u);
        ASSERT_TRUE(real);
        stub.reset(new testsupport::StubAvSettingsProvider(real.get()));
        locator.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID, stub.get());
        for (const char* key : kKeys)
            dictionary.texts[Wide(key)] = Wide(key);
        catalogs.dictionaries[u"scan_task_settings_converter"] = &dictionary;
        locator.Serve(vzm::ITextCatalogProvider::IID, &catalogs);
        // Drops whatever was traced during the setup, so HasLine sees only lines that the test
        // itself caused.
        tracer.Clear();
    }
    void TearDown() override
    {
        // The converter is released before the services it was built from are withdrawn, and
        // before the unload check at the end. An object of the module still held at that point
        // would count against the check; providers created in a test body are locals and are
        // already gone.
        converter.reset();
        locator.Withdraw(vzm::ITextCatalogProvider::IID);
        locator.Withdraw(vzm::profile_store::IDefaultAvSettingsProvider::IID);
        real.reset();
        EXPECT_EQ(Module().CanUnload(), 0);
    }

    // Creates the converter on first use and then keeps it. Its constructor reads the scanner
    // defaults and opens the dictionary, so a test that wants to influence either has to arrange
    // that before its first call.
    ISettingsConverter* Converter()
    {
        if (!converter)
            converter = Module().Create<ISettingsConverter>(&locator, kConverterClass);
        return converter.get();
    }
    // Settings of `version` that need no correction of steps A, B and D-F.
    static VmListScannerTaskSettings Settings(uint32_t version)
    {
        VmListScannerTaskSettings settings;
        settings.version = version;
        settings.avSettings.scanLevel = 0xFFFFFFFFu;
        settings.avSettings.scanSettings.heuristicLevel = 2;
        settings.avSettings.actions.forInfected = 2;
        settings.avSettings.actions.forInfectedOffline = 2;
        return settings;
    }
    // Loads with a fresh list each time, so the returned lines belong to this call alone. The
    // result code is checked here, and the settings are changed in place for the caller to
    // inspect.
    Texts Load(VmListScannerTaskSettings& settings, pyx::result_t expected = pyx::sOK)
    {
        pyx::types::vector_t<pyx::types::string16_t> messages;
        EXPECT_EQ(Converter()->NormalizeOnLoad(settings, &messages), expected);
        return Narrow(messages);
    }
    // Matches the level exactly but the text only in part. The lines pile up until tracer.Clear(),
    // so a match may come from an earlier row of the same test.
    bool HasLine(uint32_t level, const std::string& part) const
    {
        for (const auto& line : tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    testsupport::MemoryTextCatalog dictionary;
    testsupport::MemoryTextCatalogProvider catalogs;
    pyx::objptr_t<vzm::profile_store::IDefaultAvSettingsProvider> real;
    std::unique_ptr<testsupport::StubAvSettingsProvider> stub;
    pyx::objptr_t<ISettingsConverter> converter;
};

// The two numbers after each class id change places between the rows, so the classes cannot be
// mixed up unnoticed. The callback fills the locator it is handed, not the fixture's, with the two
// services that the converter's constructor needs.
TEST_F(ScanTaskTest, EntryServesBothClasses)
{
    testsupport::ExpectModuleContract(
        Module(),
        {{kProviderClass, 0x5CD6389Du, 0x6F90DB1Du}, {kConverterClass, 0x6F90DB1Du, 0x5CD6389Du}},
        [this](testsupport::FakeLocator& l) {
            l.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID, stub.get());
            l.Serve(vzm::ITextCatalogProvider::IID, &catalogs);
        });
}

// Checks what a success overwrites, what it leaves alone, and that a type name differing only in
// case is not found.
TEST_F(ScanTaskTest, DefaultsOfBothTaskTypes)
{
    auto provider = Module().Create<IDefaultSettingsProvider>(&locator, kProviderClass);
    ASSERT_TRUE(provider);
    struct Row
    {
        std::string type;
        pyx::result_t result;
        uint32_t scope;
    };
    for (const Row& row :
         {Row{"VmListScannerTaskType", pyx::sOK, 1}, Row{"VmAllScannerTaskType", pyx::sOK, 0},
          Row{"vmlistscannertasktype", pyx::eNotFound, 77}}) {
        VmListScannerTaskSettings settings;
        // Values no default has, set beforehand to tell the outcomes apart. On success 77 becomes
        // 1 or 0 and the filled lists and infrastructure id are emptied, while the task name
        // survives; on eNotFound 77 stays.
        settings.scanScopeType = 77;
        settings.taskName = U16("kept");
        settings.fileFilter.paths.resize(1);
        settings.scanTarget.items.resize(2);
        settings.infrastructureId = U8("infra");
        EXPECT_EQ(provider->GetDefaultSettings(U16(row.type), settings), row.result) << row.type;
        EXPECT_EQ(settings.scanScopeType, row.scope);
        EXPECT_EQ(Narrow(settings.taskName), "kept");
        if (row.result != pyx::sOK) {
            EXPECT_EQ(settings.version, 0u);
            continue;
        }
        EXPECT_EQ(settings.version, 8u);
        // One entry for each of the six rows that FillProductInfo copies from the product-name
        // table.
        EXPECT_EQ(settings.productInfo.productName.size(), 6u);
        EXPECT_EQ(settings.workDuration, 7200000u);
        EXPECT_EQ(settings.stoppingType, 1u);
        EXPECT_EQ(settings.avSettings.scanLevel, 1u);
        EXPECT_FALSE(settings.avSettings.scanSettings.enableObjectScanTimeLimit);
        EXPECT_EQ(settings.avSettings.actions.forInfected, 2u);
        EXPECT_EQ(settings.avSettings.actions.forInfectedOffline, 5u);
        EXPECT_TRUE(settings.fileFilter.isExtensionsExcluded);
        EXPECT_TRUE(settings.fileFilter.paths.empty());
        EXPECT_TRUE(settings.scanTarget.items.empty());
        EXPECT_TRUE(settings.infrastructureId.empty());
    }
}

// The provider object is created once, before anything fails, so each row shows that the scanner
// defaults are fetched anew on every call. Error codes come through unchanged, and an allocation
// failure comes back as a result instead of an exception.
TEST_F(ScanTaskTest, DefaultsFailWithTheScannerDefaults)
{
    auto provider = Module().Create<IDefaultSettingsProvider>(&locator, kProviderClass);
    // Declared outside the rows because the stub is given its address, so it must still exist when
    // GetDefaultSettings runs.
    const uint32_t badLevel = 3;
    struct Row
    {
        const char* what;
        std::function<void()> arrange;
        pyx::result_t expected;
        uint32_t level;
        std::string trace;
    };
    const Row rows[] = {
        {"no provider",
         [&] {
             locator.FailWith(vzm::profile_store::IDefaultAvSettingsProvider::IID, pyx::eNotFound);
         },
         pyx::eNotFound, 500, "Can`t get IDefaultAvSettingsProvider"},
        {"scanner fails", [&] { stub->scannerResult = pyx::eUnexpected; }, pyx::eUnexpected, 300,
         "Can`t get default settings for scanner"},
        {"level without a preset", [&] { stub->scannerLevel = &badLevel; }, pyx::eInvalidArgument,
         300, "recommended scan level (3) has no preset"},
        {"memory runs out", [&] { stub->throwBadAlloc = true; }, pyx::eOutOfMemory, 300,
         "GetDefaultSettings: "},
    };
    for (const Row& row : rows) {
        row.arrange();
        tracer.Clear();
        VmListScannerTaskSettings settings;
        EXPECT_EQ(provider->GetDefaultSettings(U16("VmListScannerTaskType"), settings),
                  row.expected)
            << row.what;
        // The version is still 0, where a success would have set it to 8.
        EXPECT_EQ(settings.version, 0u) << row.what;
        EXPECT_TRUE(HasLine(row.level, row.trace)) << row.what;
        // Undoes every arrangement, whichever row ran, so that the next row meets only its own
        // failure. The checks above are EXPECT and not ASSERT, which keeps this part from being
        // skipped.
        locator.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID, stub.get());
        stub->scannerResult = 0;
        stub->scannerLevel = nullptr;
        stub->throwBadAlloc = false;
    }
}

TEST_F(ScanTaskTest, ActionsOfOlderVersions)
{
    struct Row
    {
        uint32_t version;
        uint32_t forInfected;
        uint32_t expected, expectedOffline;
        size_t lines;
    };
    // Step D has to see forInfected before step E corrects it. For version 7 with 0, D finds 0 and
    // sets offline to 5, then E turns 0 into 2; in the reverse order D would copy the 2 to
    // offline. The rows with 6 show that B runs for version 5 but not for 7: the same value ends
    // as 1 or as 2.
    const Row rows[] = {
        {7, 0, 2, 5, 1},                  // D: offline to the default; E: 0 to 2
        {5, 6, 1, 1, 1},                  // B: 6 to 1; D and E keep it
        {7, 6, 2, 5, 1},                  // D: default offline; E: 6 to the default
        {7, 4, 4, 4, 0}, {0, 3, 2, 2, 1}, // B: 3 to the default 2; D copies it
        {8, 0, 0, 2, 0},                  // only G
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.version << "/" << row.forInfected);
        VmListScannerTaskSettings settings = Settings(row.version);
        settings.avSettings.actions.forInfected = row.forInfected;
        const Texts lines = Load(settings);
        EXPECT_EQ(settings.avSettings.actions.forInfected, row.expected);
        EXPECT_EQ(settings.avSettings.actions.forInfectedOffline, row.expectedOffline);
        // Builds the key repeated row.lines times, so the comparison also fails on a line of any
        // other kind. The row 7/4 expects none: setting offline from 2 to 4 is not reported.
        EXPECT_EQ(lines, Texts(row.lines, "CORRECTING_ACTIONS_FOR_INFECTED"));
        EXPECT_EQ(settings.version, 8u);
    }
}

// Version 4 brings step A into play. Level 0xFFFFFFFF is kept and only a heuristic level of 0 is
// replaced, by 2; the known level 1 stays but its settings are reset with a line; the unknown
// level 5 becomes 1. One line at most results per row.
TEST_F(ScanTaskTest, ScanLevelsInStepA)
{
    struct Row
    {
        uint32_t level;
        uint32_t heuristic;
        uint32_t expectedLevel;
        Texts lines;
    };
    const Row rows[] = {
        {0xFFFFFFFFu, 2, 0xFFFFFFFFu, {}},
        {0xFFFFFFFFu, 0, 0xFFFFFFFFu, {"USING_DEFAULT_HEURISTIC_LEVEL"}},
        {1, 2, 1, {"USING_DEFAULT_SETTINGS_FOR_SPECIFIED_SCAN_LEVEL"}},
        {5, 2, 1, {"CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED"}},
    };
    for (const Row& row : rows) {
        VmListScannerTaskSettings settings = Settings(4);
        settings.avSettings.scanLevel = row.level;
        settings.avSettings.scanSettings.heuristicLevel = row.heuristic;
        EXPECT_EQ(Load(settings), row.lines);
        EXPECT_EQ(settings.avSettings.scanLevel, row.expectedLevel);
        EXPECT_EQ(settings.avSettings.scanSettings.heuristicLevel, 2u);
    }
    // Can wait until after the loop because the tracer is not cleared between rows.
    EXPECT_TRUE(HasLine(500, "Unknown scan level (5), using recommended"));
}

// Covers the corrections of version 7 that concern lists. Of the three, only the folder paths add
// a line for the user; a dropped target is merely traced, and the move into the infrastructure
// lists is silent.
TEST_F(ScanTaskTest, InfrastructureListsTargetsAndFolderPaths)
{
    VmListScannerTaskSettings settings = Settings(7);
    settings.infrastructureId = U8("infra-1");
    settings.scanAllIntaro = true;
    settings.objectsToScan.push_back(U8("vm-1"));
    vzm::profile_store::ScanTargetItem fits, tooLong;
    // One name exactly at kMaxTargetNameLength and one a single unit above it. The long one goes
    // in first, so the remaining item also has to move to the front.
    fits.targetName = pyx::types::string16_t(32000u, u'x');
    tooLong.targetName = pyx::types::string16_t(32001u, u'y');
    settings.scanTarget.items.push_back(tooLong);
    settings.scanTarget.items.push_back(fits);
    vzm::profile_store::FileFilterPath starred, plain;
    starred.isRecursive = true;
    starred.path = U16("C:\\Temp\\*");
    plain.path = U16("C:\\Data");
    // The paths are starred, plain, starred. By the shared folder-path correction the first is
    // moved to the masks, the second kept and the third dropped, because its text is already
    // planned as a mask. That leaves one path and one mask, and a single line for the whole
    // filter.
    settings.fileFilter.paths.push_back(starred);
    settings.fileFilter.paths.push_back(plain);
    settings.fileFilter.paths.push_back(starred);
    EXPECT_EQ(Load(settings), Texts{"CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS"});

    ASSERT_EQ(settings.infraObjectsToScan.size(), 1u);
    EXPECT_EQ(Narrow(settings.infraObjectsToScan[0].infrastructureId), "infra-1");
    EXPECT_EQ(Narrow(settings.infraObjectsToScan[0].mobIds), Texts{"vm-1"});
    // An entry is made for the infrastructure even though nothing was excluded, so its object list
    // is empty while the entry itself exists. The groups list likewise gets its entry without any
    // group.
    ASSERT_EQ(settings.infraObjectsToExclude.size(), 1u);
    EXPECT_TRUE(settings.infraObjectsToExclude[0].mobIds.empty());
    ASSERT_EQ(settings.infraNsxGroupsToScan.size(), 1u);
    EXPECT_FALSE(settings.scanAllIntaro);
    // The old single-infrastructure list is copied, not moved: it still holds its object after the
    // load.
    EXPECT_EQ(Narrow(settings.objectsToScan), Texts{"vm-1"});
    ASSERT_EQ(settings.scanTarget.items.size(), 1u);
    EXPECT_EQ(settings.scanTarget.items[0].targetName.size(), 32000u);
    EXPECT_TRUE(HasLine(800, "CorrectTargetPaths: some target scan paths has exceeded"));
    ASSERT_EQ(settings.fileFilter.paths.size(), 1u);
    EXPECT_EQ(Narrow(settings.fileFilter.paths[0].path), "C:\\Data");
    EXPECT_EQ(Narrow(settings.fileFilter.excludeMasks), Texts{"C:\\Temp\\*"});
}

// Takes the gaps between the known versions, the one just above the current version, and a very
// large number.
TEST_F(ScanTaskTest, UnknownVersionsAreRefusedOnLoadAndSave)
{
    for (uint32_t version : {1u, 2u, 3u, 6u, 9u, 0xFFFFFFFEu}) {
        VmListScannerTaskSettings settings = Settings(version);
        // A value that the load steps would turn into 2 for version 7. Finding it still 0 shows
        // that no step ran before the version was refused.
        settings.avSettings.actions.forInfected = 0;
        tracer.Clear();
        EXPECT_EQ(Load(settings, pyx::eInvalidVersion), Texts{});
        EXPECT_EQ(settings.version, version);
        EXPECT_EQ(settings.avSettings.actions.forInfected, 0u);
        EXPECT_TRUE(HasLine(300, "Unknown task version (" + std::to_string(version) + ")"));
        EXPECT_EQ(Converter()->NormalizeOnSave(settings), pyx::eInvalidVersion);
        EXPECT_EQ(settings.version, version);
        EXPECT_TRUE(settings.productInfo.productName.empty());
    }
}

// Saving derives the old single-infrastructure fields from the lists. They can describe one
// infrastructure only, so they are filled when all entries share one id and emptied otherwise.
TEST_F(ScanTaskTest, SaveFillsTheSingleInfrastructureFields)
{
    VmListScannerTaskSettings one = Settings(0);
    InfrastructureMobIdsAssignment scan;
    scan.infrastructureId = U8("a");
    scan.mobIds.push_back(U8("vm-1"));
    one.infraObjectsToScan.push_back(scan);
    InfrastructureNsxGroupsAssignment groups;
    groups.infrastructureId = U8("a");
    groups.nsxGroups.push_back(U8("g-1"));
    one.infraNsxGroupsToScan.push_back(groups);
    // No exclusion list backs this entry, so it has to disappear: the single fields are rebuilt
    // from the lists, not merged with what they held.
    one.objectsToExclude.push_back(U8("stale"));
    EXPECT_EQ(Converter()->NormalizeOnSave(one), pyx::sOK);
    EXPECT_EQ(one.version, 8u);
    EXPECT_EQ(one.productInfo.productName.size(), 6u);
    EXPECT_EQ(Narrow(one.infrastructureId), "a");
    EXPECT_EQ(Narrow(one.objectsToScan), Texts{"vm-1"});
    EXPECT_TRUE(one.objectsToExclude.empty());
    EXPECT_EQ(Narrow(one.nsxGroupsToScan), Texts{"g-1"});

    // Starts from the saved settings, whose single fields are already filled with "a", so finding
    // them empty proves that they were cleared. The second id sits in the exclusion list alone,
    // which shows that the ids are compared across the lists. The lists themselves stay as they
    // are.
    VmListScannerTaskSettings two = one;
    scan.infrastructureId = U8("b");
    two.infraObjectsToExclude.push_back(scan);
    EXPECT_EQ(Converter()->NormalizeOnSave(two), pyx::sOK);
    EXPECT_TRUE(two.infrastructureId.empty());
    EXPECT_TRUE(two.objectsToScan.empty());
    EXPECT_TRUE(two.nsxGroupsToScan.empty());
    EXPECT_EQ(two.infraObjectsToScan.size(), 1u);
}

TEST_F(ScanTaskTest, FailuresAndMissingTextsLeaveNothingHalfDone)
{
    VmListScannerTaskSettings settings = Settings(5);
    settings.avSettings.actions.forInfected = 0;
    settings.avSettings.scanLevel = 5;
    const VmListScannerTaskSettings before = settings;
    pyx::types::vector_t<pyx::types::string16_t> messages;
    // Creates the converter now, so that lookups made during its construction, if any, are already
    // counted when the failing lookup is chosen below.
    Converter();
    dictionary.badAllocAt = dictionary.lookups + 2; // the second line of step B
    // The failure strikes when the scan level has been corrected and its line is ready. Since the
    // load works on a copy and collects its lines apart, neither that correction nor that line may
    // reach the caller.
    EXPECT_EQ(Converter()->NormalizeOnLoad(settings, &messages), pyx::eOutOfMemory);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(settings.version, 5u);
    EXPECT_EQ(settings.avSettings.scanLevel, 5u);
    EXPECT_EQ(settings.avSettings.actions.forInfected, 0u);
    EXPECT_TRUE(settings.infraObjectsToScan.empty());

    dictionary.badAllocAt = 0;
    // A missing text must not stop the load: the key itself becomes the line, the gap is traced at
    // 300, and the correction is made as usual.
    dictionary.texts.erase(u"CORRECTING_ACTIONS_FOR_INFECTED");
    EXPECT_EQ(Converter()->NormalizeOnLoad(settings, &messages), pyx::sOK);
    EXPECT_EQ(Narrow(messages), (Texts{"CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED",
                                       "CORRECTING_ACTIONS_FOR_INFECTED"}));
    EXPECT_TRUE(HasLine(300, "\"CORRECTING_ACTIONS_FOR_INFECTED\" cannot be localized"));
    EXPECT_EQ(settings.avSettings.actions.forInfected, 2u);

    // No list: the same corrections, no text read.
    settings = before;
    // The preceding load has changed the settings, hence the reset to the copy. An unchanged count
    // then shows that without a list the converter does not even ask for texts, though both
    // corrections still apply.
    const uint32_t lookups = dictionary.lookups;
    EXPECT_EQ(Converter()->NormalizeOnLoad(settings), pyx::sOK);
    EXPECT_EQ(settings.avSettings.actions.forInfected, 2u);
    EXPECT_EQ(dictionary.lookups, lookups);
}

// Needs no fixture, as it reads the dictionaries from the plugin directory instead of the one in
// memory. This is where a key missing from the real dictionaries shows up; the fixture's own texts
// would hide it.
TEST(ScanTaskDictionary, HoldsEveryKeyInEnglishAndRussian)
{
    std::vector<testsupport::DictionaryKey> keys;
    for (const char* key : kKeys)
        keys.push_back({key, nullptr});
    const auto en =
        testsupport::ExpectDictionary(VZM_PLUGIN_DIR, u"scan_task_settings_converter", u"en", keys);
    const auto ru =
        testsupport::ExpectDictionary(VZM_PLUGIN_DIR, u"scan_task_settings_converter", u"ru", keys);
    // Asserted rather than expected, because the loop below indexes by key position. Comparing the
    // two languages entry by entry then catches a text that was left untranslated.
    ASSERT_EQ(ru.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_NE(en[i], ru[i]) << keys[i].key;
}

} // namespace
