// The default scan exclusions and the default policy provider.
#include "default_scan_exclusions.h"
#include "policy_fixture.h"

#include <vzm_policy/idefault_vzm_policy_provider.h>

#include <testsupport/module_checks.h>
#include <testsupport/policy_samples.h>
#include <testsupport/text.h>

namespace {

using namespace vzm_policy_test;
using vzm::profile_store::FileFilterProfile;

constexpr pyx::clsid_t kProviderClass = 0xE61FAEBAu;

std::u16string Std(const pyx::types::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

TEST(DefaultScanExclusions, AppendsTheMasksAndRecursiveFoldersInOrder)
{
    FileFilterProfile filter;
    filter.isExtensionsExcluded = true;
    filter.extensions.push_back(pyx::types::string16_t(u"exe"));
    vzm::AddDefaultScanExclusions(filter);
    ASSERT_EQ(filter.excludeMasks.size(), 135u);
    ASSERT_EQ(filter.paths.size(), 102u);
    EXPECT_EQ(Std(filter.excludeMasks.front()), u"?:\\SCCMContentLib\\*.*");
    EXPECT_EQ(Std(filter.excludeMasks[1]), u"?:\\SMSPKG?$\\*.*");
    EXPECT_EQ(Std(filter.excludeMasks.back()),
              u"c:\\Windows\\Sysvol\\Staging areas\\Nntfrs_cmp*.*");
    EXPECT_EQ(Std(filter.paths.front().path), u"c:\\ClusterStorage");
    EXPECT_EQ(Std(filter.paths.back().path), u"c:\\WSUS\\WSUSContent");
    EXPECT_TRUE(
        std::all_of(filter.paths.begin(), filter.paths.end(),
                    [](const vzm::profile_store::FileFilterPath& p) { return p.isRecursive; }));
    // The odd entries stay exactly as written.
    auto hasMask = [&](const std::u16string& mask) {
        return std::any_of(filter.excludeMasks.begin(), filter.excludeMasks.end(),
                           [&](const pyx::types::string16_t& m) { return Std(m) == mask; });
    };
    EXPECT_TRUE(std::any_of(filter.paths.begin(), filter.paths.end(), [](const auto& p) {
        return Std(p.path) == u"c:\\Program Files\\Microsoft Office Servers\\12.0\\Data.";
    }));
    EXPECT_TRUE(hasMask(u"c:\\Windows\\SecurityDatabase\\*.chko"));
    // 33 masks name one file each.
    EXPECT_EQ(std::count_if(filter.excludeMasks.begin(), filter.excludeMasks.end(),
                            [](const pyx::types::string16_t& m) {
                                const std::u16string s = Std(m);
                                return s.find_first_of(u"*?") == std::u16string::npos;
                            }),
              33);
    EXPECT_TRUE(filter.isExtensionsExcluded);
    EXPECT_EQ(filter.extensions.size(), 1u);
}

TEST(DefaultScanExclusions, FollowsWhatTheListsHeldAndRepeatsOnASecondCall)
{
    FileFilterProfile filter;
    filter.excludeMasks.push_back(pyx::types::string16_t(u"c:\\pagefile.sys"));
    vzm::AddDefaultScanExclusions(filter);
    vzm::AddDefaultScanExclusions(filter);
    ASSERT_EQ(filter.excludeMasks.size(), 1u + 2 * 135u);
    ASSERT_EQ(filter.paths.size(), 2 * 102u);
    EXPECT_EQ(Std(filter.excludeMasks[1]), u"?:\\SCCMContentLib\\*.*");
    EXPECT_EQ(Std(filter.excludeMasks[136]), u"?:\\SCCMContentLib\\*.*");
    EXPECT_EQ(Std(filter.paths[102].path), u"c:\\ClusterStorage");
}

TEST(PolicyModuleEntry, ServesItsClasses)
{
    testsupport::ExpectModuleContract(PolicyModule(), {{kProviderClass, 0x2171E171u, 0x58027B33u}});
}

using DefaultPolicy = PolicyModuleTest;

TEST_F(DefaultPolicy, ConsoleAndSvmDifferInTwoFieldsOnly)
{
    auto provider = Create<vzm::IDefaultVzmPolicyProvider>(kProviderClass);
    ASSERT_TRUE(provider);
    vzm::VzmPolicy gui, svm;
    // Whatever the lists held before, they come back as the defaults.
    gui.productInfo.productName.resize(9);
    gui.netUrlFilterSettings.whiteList.resize(2);
    ASSERT_EQ(provider->GetDefaultPolicyForGui(gui), pyx::sOK);
    ASSERT_EQ(provider->GetDefaultPolicyForSvm(svm), pyx::sOK);
    EXPECT_EQ(gui.infrastructureAttachment.attachmentType, 0u);
    EXPECT_TRUE(gui.protectionPolicy.isOasEnabled);
    EXPECT_EQ(svm.infrastructureAttachment.attachmentType, 1u);
    EXPECT_FALSE(svm.protectionPolicy.isOasEnabled);
    svm.infrastructureAttachment.attachmentType = 0;
    svm.protectionPolicy.isOasEnabled = true;
    EXPECT_TRUE(policy_samples::Same(gui, svm));

    const char* langs[] = {"en", "ru", "de", "fr", "zh-Hans", "ja"};
    ASSERT_EQ(gui.productInfo.productName.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const auto& row = gui.productInfo.productName[i];
        EXPECT_EQ(std::string(row.lang.data(), row.lang.size()), langs[i]);
        if (i != 1) {
            EXPECT_EQ(Std(row.name), u"Vezmir 6.1 Tessary");
        }
    }
    EXPECT_NE(Std(gui.productInfo.productName[1].name), u"Vezmir 6.1 Tessary");

    struct Value
    {
        const char* what;
        uint64_t actual;
        uint64_t expected;
    };
    const auto& main = gui.protectionPolicy.profiles.mainProfile;
    const Value values[] = {
        {"version", gui.version, 8},
        {"settings_5_0 present", gui.nmrSettings.settings_5_0.has_value(), 1},
        {"isNmrEnabled", gui.nmrSettings.settings_5_0.get().isNmrEnabled, 0},
        {"attack blocker", gui.netAttackBlockerSettings.enabled, 0},
        {"attack blocker action", gui.netAttackBlockerSettings.action, 3},
        {"packet capture", gui.netPacketCaptureSettings.enabled, 1},
        {"block time-out", gui.netFilterSettings.blockerSettings.blockTimeoutSeconds, 3600},
        {"activity scanner", gui.netActivityScannerSettings.enabled, 0},
        {"activity scanner action", gui.netActivityScannerSettings.action, 2},
        {"categories", gui.netActivityScannerSettings.categories, 4},
        {"url action", gui.netUrlFilterSettings.action, 2},
        {"white list", gui.netUrlFilterSettings.whiteList.size(), 0},
        {"url filter", gui.netUrlFilterSettings.enabled, 0},
        {"antiphishing", gui.netUrlFilterSettings.antiphishingEnabled, 1},
        {"wmuf", gui.netUrlFilterSettings.wmufEnabled, 1},
        {"wmuf adware", gui.netUrlFilterSettings.wmufAdwareEnabled, 1},
        {"wmuf other", gui.netUrlFilterSettings.wmufOtherEnabled, 0},
        {"StoreNewObjects", gui.qbSettings.StoreNewObjects, 1},
        {"UseHardLinks", gui.qbSettings.UseHardLinks, 1},
        {"MaxStorageSize", gui.qbSettings.MaxStorageSize, 1024},
        {"MaxLifeTime", gui.qbSettings.MaxLifeTime, 2592000000ull},
        {"snmp", gui.snmpSettings.isEnabled, 0},
        {"scan level", main.protectionSettings.scanLevel, 1},
        {"heuristic", main.protectionSettings.scanSettings.heuristicLevel, 1},
        {"scanOLE", main.protectionSettings.scanSettings.scanOLE, 1},
        {"forInfected", main.protectionSettings.actions.forInfected, 2},
        {"forInfectedOffline", main.protectionSettings.actions.forInfectedOffline, 5},
        {"networkDisks", main.scanArea.networkDisks, 1},
        {"isExtensionsExcluded", main.fileFilter.isExtensionsExcluded, 1},
        {"masks", main.fileFilter.excludeMasks.size(), 135},
        {"paths", main.fileFilter.paths.size(), 102},
        {"treatInvalidPackedAsMalware",
         gui.protectionPolicy.advancedAvSettings.treatInvalidPackedAsMalware, 1},
    };
    for (const Value& v : values)
        EXPECT_EQ(v.actual, v.expected) << v.what;
    EXPECT_EQ(std::string(gui.uiSettings.lang.data(), gui.uiSettings.lang.size()), "en");
    const auto& intaro = gui.protectionPolicy.profileAssignments.profileAssignedToIntaro;
    EXPECT_EQ(std::string(intaro.data(), intaro.size()), "NotProtected");
}

TEST_F(DefaultPolicy, ACompleteFormCalledTwiceGivesTheSameLists)
{
    auto provider = Create<vzm::IDefaultVzmPolicyProvider>(kProviderClass);
    vzm::VzmPolicy once, twice;
    ASSERT_EQ(provider->GetDefaultPolicyForGui(once), pyx::sOK);
    ASSERT_EQ(provider->GetDefaultPolicyForGui(twice), pyx::sOK);
    ASSERT_EQ(provider->GetDefaultPolicyForGui(twice), pyx::sOK);
    EXPECT_TRUE(policy_samples::Same(once, twice));
}

TEST_F(DefaultPolicy, StrippedFormsClearVersionNamesAndAgreementsOnly)
{
    auto provider = Create<vzm::IDefaultVzmPolicyProvider>(kProviderClass);
    struct Row
    {
        pyx::result_t (vzm::IDefaultVzmPolicyProvider::*complete)(vzm::VzmPolicy&);
        pyx::result_t (vzm::IDefaultVzmPolicyProvider::*stripped)(vzm::VzmPolicy&);
    };
    const Row rows[] = {
        {&vzm::IDefaultVzmPolicyProvider::GetDefaultPolicyForGui,
         &vzm::IDefaultVzmPolicyProvider::GetBaseDefaultPolicyForGui},
        {&vzm::IDefaultVzmPolicyProvider::GetDefaultPolicyForSvm,
         &vzm::IDefaultVzmPolicyProvider::GetBaseDefaultPolicyForSvm},
    };
    for (const Row& row : rows) {
        vzm::VzmPolicy complete, stripped;
        stripped.nmrSettings.agreementsInfo.acceptedAgreements.push_back(
            pyx::types::string8_t("eula"));
        stripped.nmrSettings.agreementsInfo.acceptedIn.productName.resize(2);
        ASSERT_EQ(((*provider).*row.complete)(complete), pyx::sOK);
        ASSERT_EQ(((*provider).*row.stripped)(stripped), pyx::sOK);
        EXPECT_EQ(stripped.version, 0u);
        EXPECT_TRUE(stripped.productInfo.productName.empty());
        EXPECT_TRUE(stripped.nmrSettings.agreementsInfo.acceptedAgreements.empty());
        EXPECT_TRUE(stripped.nmrSettings.agreementsInfo.acceptedIn.productName.empty());
        // Only the lists of the anti-malware defaults: none.
        EXPECT_TRUE(stripped.protectionPolicy.profiles.mainProfile.fileFilter.paths.empty());
        complete.version = 0;
        complete.productInfo.productName.clear();
        complete.protectionPolicy.profiles.mainProfile.fileFilter.paths.clear();
        complete.protectionPolicy.profiles.mainProfile.fileFilter.excludeMasks.clear();
        EXPECT_TRUE(policy_samples::Same(complete, stripped));
    }
}

TEST_F(DefaultPolicy, FailuresLeaveTheMainProfileAndTraceEachLevel)
{
    auto provider = Create<vzm::IDefaultVzmPolicyProvider>(kProviderClass);
    const pyx::result_t failure = static_cast<pyx::result_t>(0x8000004Cu);
    const uint32_t badLevel = 3;
    struct Row
    {
        const char* what;
        std::function<void()> arrange;
        pyx::result_t expected;
        std::vector<std::string> traces; // level 300, in order
    };
    const Row rows[] = {
        {"no defaults provider",
         [&] {
             serviceLocator.FailWith(vzm::profile_store::IDefaultAvSettingsProvider::IID, failure);
         },
         failure,
         {"(res = pyx::GetInterface(GetServiceLocator(), avSettingsProvider.Ref())),"
          "(PYX_SUCCEEDED(_result)) failed: result = 0x8000004cCan`t get "
          "IDefaultAvSettingsProvider: ",
          "(GetDefaultPolicySettingsForSVM(policy)),(PYX_SUCCEEDED(_result)) failed: result = "
          "0x8000004c",
          "(GetDefaultPolicySettingsForGui(policy)),(PYX_SUCCEEDED(_result)) failed: result = "
          "0x8000004c"}},
        {"monitor fails",
         [&] { stub->monitorResult = failure; },
         failure,
         {"Can`t get default settings for monitor: ", "GetDefaultPolicySettingsForSVM(policy)",
          "GetDefaultPolicySettingsForGui(policy)"}},
        {"global fails",
         [&] { stub->globalResult = failure; },
         failure,
         {"(res = avSettingsProvider->GetGlobalDefaultSettings(globalSettings)),"
          "(PYX_SUCCEEDED(_result)) failed: result = 0x8000004cCan`t get default settings global: ",
          "GetDefaultPolicySettingsForSVM(policy)", "GetDefaultPolicySettingsForGui(policy)"}},
        {"level without a preset",
         [&] { stub->monitorLevel = &badLevel; },
         pyx::eInvalidArgument,
         {"recommended scan level (3) has no preset", "GetDefaultPolicySettingsForSVM(policy)",
          "GetDefaultPolicySettingsForGui(policy)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        tracer.Clear();
        vzm::VzmPolicy policy;
        policy.protectionPolicy.profiles.mainProfile.protectionSettings.scanLevel = 0xFFFFFFFFu;
        policy.protectionPolicy.advancedAvSettings.treatInvalidPackedAsMalware = false;
        const vzm::VzmPolicy before = policy;
        EXPECT_EQ(provider->GetDefaultPolicyForGui(policy), row.expected);
        // The steps before the failure stay applied.
        EXPECT_EQ(policy.version, 8u);
        EXPECT_EQ(policy.productInfo.productName.size(), 6u);
        EXPECT_EQ(policy.qbSettings.MaxStorageSize, 1024u);
        EXPECT_TRUE(policy.netUrlFilterSettings.antiphishingEnabled);
        EXPECT_EQ(policy.infrastructureAttachment.attachmentType, 1u) << "SVM step only";
        EXPECT_TRUE(policy_samples::Same(policy.protectionPolicy.profiles.mainProfile,
                                         before.protectionPolicy.profiles.mainProfile));
        EXPECT_FALSE(policy.protectionPolicy.advancedAvSettings.treatInvalidPackedAsMalware);
        const auto lines = Lines(300);
        ASSERT_EQ(lines.size(), row.traces.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].text.find(row.traces[i]), std::string::npos) << lines[i].text;
        EXPECT_NE(lines.back().text.find("source/default_vzm_policy_provider_impl.cpp:"),
                  std::string::npos);

        serviceLocator.Serve(vzm::profile_store::IDefaultAvSettingsProvider::IID, stub.get());
        stub->monitorResult = stub->globalResult = 0;
        stub->monitorLevel = nullptr;
    }
}

TEST_F(DefaultPolicy, RunningOutOfMemoryIsAnsweredAndTraced)
{
    auto provider = Create<vzm::IDefaultVzmPolicyProvider>(kProviderClass);
    // Stands for a copy of the defaults' lists that finds no memory.
    stub->throwBadAlloc = true;
    vzm::VzmPolicy policy;
    EXPECT_EQ(provider->GetDefaultPolicyForSvm(policy), pyx::eOutOfMemory);
    EXPECT_TRUE(HasLine(300, "GetDefaultPolicyForSvm: "));
    EXPECT_TRUE(policy.protectionPolicy.profiles.mainProfile.fileFilter.excludeMasks.empty());
    stub->throwBadAlloc = false;
}

} // namespace
