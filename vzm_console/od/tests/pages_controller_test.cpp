/*
 * Drives configurators through the console's interface (SetInterfaces, CreatePage, Apply,
 * ApplyDefaultData) against fakes and checks the resulting error codes, traces, windows and
 * metadata. Make builds a configurator around the wrapper the fixture holds at that moment, so a
 * test assigns a new FakeWrapper to give the next configurator its own state. SetInterfaces with
 * real interfaces reads the settings and builds the metadata service that pages use later.
 * Failures reach the tests as numbers through ConsoleError, with 0 for success. The current
 * metadata service is shared between configurators, so some tests check what one leaves behind for
 * another.
 */
#include "od_test_support.h"

#include <od/configurator.h>

namespace {

using odtest::ConsoleError;
using odtest::FakeWrapper;
using VDSTD::CAutoPtr;

// Page type 0 is the property sheet and 1 the wizard; the trace text checked further down prints
// the same numbers.
constexpr auto kProperty = VDPlugin::IVDConfigurator::tagPAGE_TYPES(0);
constexpr auto kWizard = VDPlugin::IVDConfigurator::tagPAGE_TYPES(1);

framework::FieldPathList Paths(std::initializer_list<const char16_t*> paths)
{
    framework::FieldPathList list;
    for (const char16_t* path : paths)
        list.push_back(pyx::string16_t(path));
    return list;
}

// Lets failure codes be written as unsigned hex. The cast wraps those with the high bit set to
// negative numbers: 0x80000072 becomes -2147483534, the form in which traces print them.
pyx::result_t Code(uint32_t code)
{
    return static_cast<pyx::result_t>(code);
}

class Controllers : public odtest::OdFixture
{
protected:
    // Passes on the fixture's current wrapper and shared environment. Controller, type and task
    // have to be chosen to fit together, because the template doesn't derive one from another.
    template <class Controller>
    CAutoPtr<VDPlugin::IVDConfigurator> Make(int type,
                                             VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType,
                                             const char16_t* task = nullptr)
    {
        return CAutoPtr<VDPlugin::IVDConfigurator>(new od::Configurator<Controller>(
            wrapper, VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(type), pageType, task,
            environment));
    }
    // A cluster configurator: one page, no services of its own.
    CAutoPtr<VDPlugin::IVDConfigurator> Cluster()
    {
        return Make<od::ClasterConfiguratorPagesController>(12, kProperty);
    }
    // The controller behind a configurator made by Make.
    static od::PagesControllerBase& ControllerOf(const CAutoPtr<VDPlugin::IVDConfigurator>& c)
    {
        // Casts from the interface to the controller base of the same object. The result is
        // dereferenced unchecked, so c must hold a configurator.
        return *dynamic_cast<od::PagesControllerBase*>(c.get());
    }

    // Tests script results here and read call counts back. Replacing the pointer doesn't affect
    // configurators already made, which keep the wrapper they were given.
    boost::shared_ptr<FakeWrapper> wrapper = boost::make_shared<FakeWrapper>();
};

TEST_F(Controllers, ResultCodesMapToConsoleErrors)
{
    // The last row isn't in the mapping: 0x80000072 falls back to 1182 and leaves the trace
    // checked below. Success, 0, has an entry of its own, 1180.
    const std::pair<uint32_t, int> table[] = {
        {0, 1180},          {0x80000041, 1183}, {0x80000045, 1184}, {0x8000004C, 1186},
        {0x80000046, 1187}, {0x80000043, 1194}, {0x8000004B, 1196}, {0x80000221, 1197},
        {0x80000051, 1199}, {0x80000072, 1182},
    };
    for (const auto& [result, error] : table)
        EXPECT_EQ(od::PagesControllerBase::MapResultToConsoleError(Code(result)), error)
            << std::hex << result;
    EXPECT_TRUE(host.Traced("Mappers: Mapping for value -2147483534 is not defined in "
                            "framework::ValueMapper<int, int>"));
}

TEST_F(Controllers, SetInterfacesInitialisesAndReadsOnce)
{
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    configurator->SetInterfaces(table.get());
    configurator->SetInterfaces(table.get());
    // The wrapper is initialised by both calls, but a successful read isn't repeated, so the
    // second call can't overwrite the settings already loaded.
    EXPECT_EQ(wrapper->initCalls, 2);
    EXPECT_EQ(wrapper->initWith, table.get());
    EXPECT_EQ(wrapper->readCalls, 1);
    EXPECT_TRUE(host.Traced("OD: Configurator: Loading settings"));
}

TEST_F(Controllers, CreatePageBeforeTheInterfacesReadsFirst)
{
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    configurator->SetInterfaces(nullptr); // pages, but no console interfaces
    // Null interfaces set up the page list without touching storage; the read is left to
    // CreatePage.
    EXPECT_EQ(wrapper->readCalls, 0);
    // The page itself needs the console's interfaces.
    EXPECT_EQ(ConsoleError([&] { configurator->CreatePage(nullptr, 0); }), 1182);
    // The read ran although the page failed, which shows that CreatePage loads the settings before
    // it builds the page.
    EXPECT_EQ(wrapper->readCalls, 1);
    EXPECT_TRUE(host.Traced("UI: OD: Configurator: CreatePage failed: "));
}

TEST_F(Controllers, FailedReadIsRetriedByTheNextPage)
{
    wrapper->readResult = Code(0x8000004C);
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    EXPECT_EQ(ConsoleError([&] { configurator->SetInterfaces(table.get()); }), 1186);
    EXPECT_TRUE(host.Traced("Failed to read profile from storage"));
    // Null interfaces don't trigger a read: of the 2 reads counted below, one is the failed one
    // above and one belongs to CreatePage.
    configurator->SetInterfaces(nullptr);
    wrapper->readResult = 0;
    CAutoPtr<VDPlugin::IVDConfiguratorPage> page;
    EXPECT_EQ(ConsoleError([&] { page = configurator->CreatePage(nullptr, 0); }), 0);
    EXPECT_TRUE(page);
    EXPECT_EQ(wrapper->readCalls, 2);
}

TEST_F(Controllers, ConsoleErrorsPassUnchanged)
{
    // The wrapper raises this number as a console error already, so it must come out as it went
    // in, without a pass through the result mapping.
    wrapper->initError = 1125;
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    EXPECT_EQ(ConsoleError([&] { configurator->SetInterfaces(table.get()); }), 1125);
    EXPECT_TRUE(host.Traced("OD: Configurator: SetInterfaces failed: WD exception: "));
}

TEST_F(Controllers, ApplySavesOnlyChangesAndReportsAFailedSave)
{
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    configurator->SetInterfaces(table.get());
    CAutoPtr<VDPlugin::IVDConfiguratorPage> page = configurator->CreatePage(nullptr, 0);
    ASSERT_TRUE(page);

    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 0);
    EXPECT_EQ(wrapper->saveCalls, 0);

    wrapper->modified = true;
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 0);
    EXPECT_EQ(wrapper->saveCalls, 1);

    // The mapping would turn 0x80000045 into 1184, but Apply reports this failed save as 1187. The
    // page has to stay modified afterwards, so that the unsaved changes can be applied again.
    wrapper->saveResult = Code(0x80000045);
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 1187);
    EXPECT_TRUE(host.Traced("OD: Configurator: OnApply failed to save settings ..."));
    EXPECT_TRUE(page->IsModified());
}

// The plug-in's teardown while the console holds a configurator and its
// page: both let go of the settings, later calls are console errors, and the
// console's Release afterwards touches nothing of the plug-in's.
TEST_F(Controllers, TeardownReleasesWhatTheConsoleStillHolds)
{
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    configurator->SetInterfaces(table.get());
    CAutoPtr<VDPlugin::IVDConfiguratorPage> page = configurator->CreatePage(nullptr, 0);
    ASSERT_TRUE(page);
    boost::weak_ptr<FakeWrapper> held = wrapper;
    // Drops the fixture's own reference. From here the weak pointer expires only when the
    // configurator and the page have both let go of the wrapper.
    wrapper.reset();

    // The result is the number of objects released: the configurator and the page.
    EXPECT_EQ(od::ReleaseLiveConsoleObjects(), 2);
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(ConsoleError([&] { configurator->SetInterfaces(table.get()); }), 1182);
    EXPECT_EQ(ConsoleError([&] { configurator->CreatePage(nullptr, 0); }), 1182);
    EXPECT_EQ(ConsoleError([&] { page->Apply(); }), 1187);
    page.Reset();
    configurator.Reset();
    EXPECT_EQ(od::ReleaseLiveConsoleObjects(), 0);
}

// The warning windows a selection opened, in order (the pages' own windows
// left out).
std::vector<std::string> Warnings(const odtest::FakeViewManager& views)
{
    std::vector<std::string> warnings;
    // Matches on the id text, so pages used with this helper must not have Warning in their own
    // window ids.
    for (const std::string& id : views.windowIds)
        if (id.find("Warning") != std::string::npos)
            warnings.push_back(id);
    return warnings;
}

// Settings that another release saved arm the upgrade warnings for the
// first page selected in a property sheet, once; a wizard arms nothing.
TEST_F(Controllers, OlderSettingsArmTheirWarningsForThePropertySheetOnly)
{
    namespace compat = vzm::nmr_settings_compatibility;
    // Each case picks a profile kind, a sheet or a wizard, and an NMR verdict, and names the
    // warnings expected in opening order. Of the two verdicts used, NoSwitchSettings adds the NMR
    // warning, which comes before the settings warning.
    const struct
    {
        const char* name;
        bool task;
        VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType;
        compat::Enum verdict;
        std::vector<std::string> windows;
    } cases[] = {
        {"policy", false, kProperty, compat::Exact, {"PolicySettingsVersionUpgradeWarning"}},
        {"policy with older agreements",
         false,
         kProperty,
         compat::NoSwitchSettings,
         {"PolicyNmrVersionUpgradeWarning", "PolicySettingsVersionUpgradeWarning"}},
        {"policy wizard", false, kWizard, compat::NoSwitchSettings, {}},
        {"task", true, kProperty, compat::Exact, {"TaskVersionUpgradeWarning"}},
        {"task wizard", true, kWizard, compat::Exact, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The provider is held outside the configurator, so it is cleared to keep the verdict of
        // one case from reaching the next.
        services::SetNmrInfoProviderService(nullptr);
        conditions->nmrCompatibility = c.verdict;
        wrapper = boost::make_shared<FakeWrapper>();
        // The profile must be of the kind the controller asks for, or SetInterfaces fails with
        // 1182.
        wrapper->profile = c.task ? odtest::Profile<wd::settings::ScanTaskSettings>()
                                  : odtest::Profile<vzm::VzmPolicy>();
        wrapper->messages = Paths({u"The scan level was corrected.", u"The language was set."});
        // Both lists are cleared together because the check below pairs them by index.
        views->windowIds.clear();
        views->parameters.clear();
        CAutoPtr<VDPlugin::IVDConfigurator> configurator =
            c.task ? Make<od::OdsTaskPagesController>(2, c.pageType, u"VmListScannerTaskType")
                   : Make<od::GroupPolicyPagesController>(0, c.pageType);
        configurator->SetInterfaces(table.get());
        odtest::ConsoleWindow window;
        // Selects two pages in turn. The expected windows are listed once, so a warning that
        // opened again for page 1 would fail the comparison.
        for (long index : {0L, 1L}) {
            CAutoPtr<VDPlugin::IVDConfiguratorPage> page =
                configurator->CreatePage(window.Handle(), index);
            ASSERT_TRUE(page);
            page->OnSelecting();
            page->OnSelected();
            gui->RunAll();
        }
        EXPECT_EQ(c.windows, Warnings(*views));
        for (size_t i = 0; i < views->windowIds.size(); ++i) {
            // Three of the expected ids contain this text; the NMR one is skipped, while the
            // settings and task warnings must show the wrapper's messages, each ended by a line
            // feed.
            if (views->windowIds[i].find("VersionUpgradeWarning") != std::string::npos &&
                views->windowIds[i] != "PolicyNmrVersionUpgradeWarning") {
                EXPECT_EQ("The scan level was corrected.\nThe language was set.\n",
                          views->parameters[i]
                              ->m_properties.value("WarningText")
                              .toString()
                              .toStdString());
            }
        }
    }
}

// An armed warning waits for a page of its own configurator: another open
// policy's page leaves it armed.
TEST_F(Controllers, AnotherConfiguratorsPageLeavesTheWarningArmed)
{
    wrapper->profile = odtest::Profile<vzm::VzmPolicy>();
    wrapper->messages = Paths({u"The scan level was corrected."});
    CAutoPtr<VDPlugin::IVDConfigurator> upgraded =
        Make<od::GroupPolicyPagesController>(0, kProperty);
    upgraded->SetInterfaces(table.get());
    // The configurator made above keeps the first wrapper; this new one has no messages, so the
    // second policy has nothing of its own to warn about.
    wrapper = boost::make_shared<FakeWrapper>();
    wrapper->profile = odtest::Profile<vzm::VzmPolicy>();
    CAutoPtr<VDPlugin::IVDConfigurator> other = Make<od::GroupPolicyPagesController>(0, kProperty);
    other->SetInterfaces(table.get());

    odtest::ConsoleWindow window;
    CAutoPtr<VDPlugin::IVDConfiguratorPage> otherPage = other->CreatePage(window.Handle(), 0);
    otherPage->OnSelecting();
    otherPage->OnSelected();
    gui->RunAll();
    EXPECT_TRUE(Warnings(*views).empty());
    CAutoPtr<VDPlugin::IVDConfiguratorPage> page = upgraded->CreatePage(window.Handle(), 0);
    page->OnSelecting();
    page->OnSelected();
    gui->RunAll();
    EXPECT_EQ(std::vector<std::string>{"PolicySettingsVersionUpgradeWarning"}, Warnings(*views));
}

TEST_F(Controllers, ApplyDefaultDataCreatesAndSaves)
{
    struct Case
    {
        uint32_t defaultResult;
        uint32_t saveResult;
        int error;
        const char* traced;
    };
    // A failed default creation stops before the save. 0x80000046 gives 1187 from either step,
    // while 0x80000099 has no mapping and becomes 1182, traced as -2147483495.
    const Case cases[] = {
        {0, 0, 0, nullptr},
        {0x80000046, 0, 1187, "Failed to create default profile"},
        {0, 0x80000046, 1187, "Failed in saving profile"},
        {0, 0x80000099, 1182, "Mapping for value -2147483495"},
    };
    for (const Case& c : cases) {
        wrapper = boost::make_shared<FakeWrapper>();
        wrapper->defaultResult = Code(c.defaultResult);
        wrapper->saveResult = Code(c.saveResult);
        CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
        // No SetInterfaces comes first: default data can be created and saved without the
        // console's interfaces.
        EXPECT_EQ(ConsoleError([&] { configurator->ApplyDefaultData(); }), c.error);
        EXPECT_EQ(wrapper->saveCalls, c.defaultResult ? 0 : 1);
        if (c.traced) {
            EXPECT_TRUE(host.Traced(c.traced)) << c.traced;
            EXPECT_TRUE(host.Traced("UI: OD: Configurator: ApplyDefaultData failed: "));
        }
    }
}

// Each title stays valid while the configurator lives, whatever is asked
// after it, from this configurator or another.
TEST_F(Controllers, TitlesStayValidPerPage)
{
    conditions->vista = false;
    CAutoPtr<VDPlugin::IVDConfigurator> first =
        Make<od::OdsTaskPagesController>(2, kWizard, u"VmListScannerTaskType");
    first->SetInterfaces(nullptr);
    CAutoPtr<VDPlugin::IVDConfigurator> second =
        Make<od::OdsScanAllTaskPagesController>(2, kProperty, u"VmAllScannerTaskType");
    second->SetInterfaces(nullptr);

    // These are raw pointers to text the configurator owns; the calls after them would overwrite
    // it if titles shared one buffer.
    const char16_t* title0 = first->GetPageTitle(0);
    const char16_t* subTitle0 = first->GetPageSubTitle(0);
    first->GetPageTitle(1);
    first->GetPageSubTitle(1);
    second->GetPageTitle(0);
    second->GetPageSubTitle(1);
    // The fixture's localizer answers with scope and id joined by a colon, so these strings show
    // which id was asked for.
    EXPECT_EQ(std::u16string(title0), u"ods:vCenterLoginWizardWindowTitle");
    EXPECT_EQ(std::u16string(subTitle0), u"ods:vCenterLoginWindowSubTitle");
    // Compares addresses, not characters: asking again must return the same buffer.
    EXPECT_EQ(first->GetPageTitle(0), title0);
}

TEST_F(Controllers, WizardSubtitlesAreEmptyFromVistaOn)
{
    CAutoPtr<VDPlugin::IVDConfigurator> wizard =
        Make<od::OdsTaskPagesController>(2, kWizard, u"VmListScannerTaskType");
    wizard->SetInterfaces(nullptr);
    CAutoPtr<VDPlugin::IVDConfigurator> sheet =
        Make<od::OdsTaskPagesController>(2, kProperty, u"VmListScannerTaskType");
    sheet->SetInterfaces(nullptr);
    // The fixture starts with vista on, so the wizard's subtitles are empty while the sheet keeps
    // its own.
    for (long i = 0; i < wizard->GetPagesCount(); ++i)
        EXPECT_EQ(std::u16string(wizard->GetPageSubTitle(i)), u"");
    EXPECT_EQ(std::u16string(sheet->GetPageSubTitle(0)), u"ods:ActionZoneWindowSubTitle");
    // Switched after SetInterfaces and still seen: the condition is asked when the subtitle is
    // requested, not stored at setup.
    conditions->vista = false;
    EXPECT_EQ(std::u16string(wizard->GetPageSubTitle(0)), u"ods:vCenterLoginWindowSubTitle");
}

// The access rights of the user hold in a wizard as well; the locks of a
// parent policy only in the property sheet.
TEST_F(Controllers, WizardsKeepTheRbacPathsButNotTheLocks)
{
    wrapper->rbacPaths = Paths({u"protection.fileFilter"});
    wrapper->lockedPaths = Paths({u"protection.scanArea"});
    for (const auto pageType : {kWizard, kProperty}) {
        CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
        // Overrides the property type that Cluster gave. It has to come before SetInterfaces,
        // which builds the metadata according to the page type.
        ControllerOf(configurator)
            .SetTypes(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(12), pageType, nullptr);
        configurator->SetInterfaces(table.get());
        const services::SettingsMetaServicePtr meta =
            ControllerOf(configurator).GetSettingsMetaService();
        ASSERT_TRUE(meta);
        EXPECT_TRUE(meta->IsReadOnly(u"protection.fileFilter"));
        EXPECT_EQ(meta->IsReadOnly(u"protection.scanArea"), pageType == kProperty);
        EXPECT_TRUE(host.Traced(pageType == kWizard
                                    ? "OD: Configurator: RBAC: creation in wizard mode..."
                                    : "OD: Configurator: RBAC: creation in property mode..."));
    }
}

// A wrapper without settings has no locks and no access rights to ask
// about ("not supported"): its sheet opens with nothing read-only. Any
// other failure of those questions stops the configurator.
TEST_F(Controllers, AccessQuestionsNotSupportedMeanNothingIsReadOnly)
{
    wrapper->rbacPaths = Paths({u"protection.fileFilter"});
    // The fake holds read-only rights throughout the loop, so a result of not read-only can only
    // come from the answer code.
    wrapper->rbacReadOnly = true;
    struct Case
    {
        pyx::result_t answer;
        int consoleError;
    };
    // 0 lets the rights count, eNotSupported discards them without an error, and 0x8000004C is
    // mapped to 1186 and stops the setup.
    for (const Case& c : {Case{0, 0}, Case{pyx::eNotSupported, 0}, Case{Code(0x8000004C), 1186}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.answer);
        wrapper->accessResult = c.answer;
        CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
        EXPECT_EQ(ConsoleError([&] { configurator->SetInterfaces(table.get()); }), c.consoleError);
        const services::SettingsMetaServicePtr meta =
            ControllerOf(configurator).GetSettingsMetaService();
        if (c.consoleError) {
            // The failure comes before a metadata service is in place, so the controller has none
            // to return.
            EXPECT_FALSE(meta);
            EXPECT_TRUE(host.Traced("Failed to get locked field paths"));
            continue;
        }
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->IsReadOnly(u"protection.fileFilter"), c.answer == 0);
        EXPECT_EQ(meta->GetIsRbackReadonly(), c.answer == 0);
    }

    // The cluster configurator's own wrapper opens its page.
    CAutoPtr<VDPlugin::IVDConfigurator> cluster(
        new od::Configurator<od::ClasterConfiguratorPagesController>(
            wd::settings::CreateClusterSettingsWrapper(),
            VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES(12), kProperty, nullptr, environment));
    EXPECT_EQ(ConsoleError([&] { cluster->SetInterfaces(table.get()); }), 0);
    ASSERT_TRUE(ControllerOf(cluster).GetSettingsMetaService());
    EXPECT_FALSE(ControllerOf(cluster).GetSettingsMetaService()->GetIsRbackReadonly());
    EXPECT_EQ(cluster->GetPagesCount(), 1);
}

// Two open configurators: each one's pages are created and selected with
// that configurator's own metadata.
TEST_F(Controllers, EachConfiguratorsPagesSeeTheirOwnMetadata)
{
    wrapper->rbacPaths = Paths({u"first"});
    CAutoPtr<VDPlugin::IVDConfigurator> first = Cluster();
    first->SetInterfaces(table.get());
    wrapper = boost::make_shared<FakeWrapper>();
    wrapper->rbacPaths = Paths({u"second"});
    wrapper->rbacReadOnly = true;
    CAutoPtr<VDPlugin::IVDConfigurator> second = Cluster();
    second->SetInterfaces(table.get());

    // The second configurator was set up last, yet this page must be created with the first one's
    // metadata. CreatePage therefore has to make its own configurator's service current before the
    // view is made, and the fake view manager records it at that moment.
    CAutoPtr<VDPlugin::IVDConfiguratorPage> page = first->CreatePage(nullptr, 0);
    ASSERT_EQ(views->metaAtCreation.size(), 1u);
    EXPECT_EQ(views->metaAtCreation[0], ControllerOf(first).GetSettingsMetaService());
    EXPECT_TRUE(views->metaAtCreation[0]->IsReadOnly(u"first"));
    EXPECT_FALSE(views->metaAtCreation[0]->IsReadOnly(u"second"));
    EXPECT_EQ(views->views[0]->Count("SetReadonlyMode(true)"), 0);

    CAutoPtr<VDPlugin::IVDConfiguratorPage> other = second->CreatePage(nullptr, 0);
    // rbacReadOnly of the second wrapper reaches its view as one SetReadonlyMode(true); the first
    // view got none.
    EXPECT_EQ(views->views[1]->Count("SetReadonlyMode(true)"), 1);
    // Creating the other page made the second configurator's metadata current, so selecting this
    // page has to switch it back.
    page->OnSelected();
    EXPECT_EQ(services::GetSettingsMetaService(), ControllerOf(first).GetSettingsMetaService());
    other->OnSelected();
    EXPECT_EQ(services::GetSettingsMetaService(), ControllerOf(second).GetSettingsMetaService());

    // A third configurator set up meanwhile (a grouping request, another
    // sheet) leaves the selected page's metadata current.
    wrapper = boost::make_shared<FakeWrapper>();
    CAutoPtr<VDPlugin::IVDConfigurator> third = Cluster();
    third->SetInterfaces(table.get());
    EXPECT_EQ(services::GetSettingsMetaService(), ControllerOf(second).GetSettingsMetaService());
}

TEST_F(Controllers, CreationParametersCarryTheProfileAndTheWizardFlag)
{
    wrapper->profile = odtest::Profile<wd::settings::ScanTaskSettings>();
    for (const auto pageType : {kWizard, kProperty}) {
        CAutoPtr<VDPlugin::IVDConfigurator> configurator =
            Make<od::OdsScanAllTaskPagesController>(2, pageType, u"VmAllScannerTaskType");
        configurator->SetInterfaces(table.get());
        CAutoPtr<VDPlugin::IVDConfiguratorPage> page = configurator->CreatePage(nullptr, 0);
        ASSERT_TRUE(page);
        EXPECT_EQ(views->parameters.back()->GetProfile(), wrapper->profile);
        EXPECT_EQ(views->parameters.back()->m_isInitialCreation, pageType == kWizard);
    }
    // This trace comes from the second round: PageType 0 is the property sheet, where the first
    // page is the window named here.
    EXPECT_TRUE(host.Traced("OD: Configurator: CreatePage: index = 0, Type = 2, PageType = 0, "
                            "WindowId = \"OdsCheckAndPerformance\""));
}

TEST_F(Controllers, AViewThatCannotBeCreatedIsAContractFailure)
{
    views->refuse = true;
    CAutoPtr<VDPlugin::IVDConfigurator> configurator = Cluster();
    configurator->SetInterfaces(table.get());
    EXPECT_EQ(ConsoleError([&] { configurator->CreatePage(nullptr, 0); }), 1182);
    // Either expression may be the one that fails, so the trace of one is enough.
    EXPECT_TRUE(host.Traced("framework::services::GetViewManager()") ||
                host.Traced("viewManager->Create"));
    // The cluster list has one page, so index 5 fails at the lookup of the page info, before a
    // view is asked for.
    EXPECT_EQ(ConsoleError([&] { configurator->CreatePage(nullptr, 5); }), 1182);
    EXPECT_TRUE(host.Traced("m_pagesInfo.GetPageInfo(index)"));
}

TEST_F(Controllers, ServicesAndProfilesTheControllersRequire)
{
    struct Case
    {
        const char* name;
        // A function rather than a ready configurator, because Make takes the wrapper as it is
        // when called, which has to be after prepare has changed it.
        std::function<CAutoPtr<VDPlugin::IVDConfigurator>()> make;
        // Runs after the wrapper and conditions are reset, so what it changes holds for its own
        // case only.
        std::function<void()> prepare;
        // For a missing service this is the text of the checked expression itself, so rewording
        // that expression in the controller breaks the match.
        const char* traced;
    };
    const Case cases[] = {
        {"no Intaro service", [this] { return Make<od::GroupPolicyPagesController>(0, kProperty); },
         [this] {
             // The policy profile is supplied here so that the missing service is what fails, not
             // the missing profile.
             conditions->intaro = false;
             wrapper->profile = odtest::Profile<vzm::VzmPolicy>();
         },
         "services::intaro::CreateIntaroService(m_pIfaces)"},
        {"no provider", [this] { return Make<od::LocalPolicyPagesController>(1, kProperty); },
         [this] { conditions->nmr = false; }, "services::CreateNmrInfoProviderService(m_pIfaces)"},
        {"no policy profile", [this] { return Make<od::GroupPolicyPagesController>(0, kProperty); },
         [] {}, "No VzmPolicy profile in GroupPolicyPagesController"},
        {"no scan profile",
         [this] {
             return Make<od::OdsTaskPagesController>(2, kProperty, u"VmListScannerTaskType");
         },
         [] {}, "No VmListScannerTaskSettings profile in OdsTaskPagesController"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wrapper = boost::make_shared<FakeWrapper>();
        // Restores what an earlier case switched off; it must come before prepare, which may
        // switch one off again.
        conditions->intaro = conditions->nmr = true;
        c.prepare();
        CAutoPtr<VDPlugin::IVDConfigurator> configurator = c.make();
        EXPECT_EQ(ConsoleError([&] { configurator->SetInterfaces(table.get()); }), 1182);
        EXPECT_TRUE(host.Traced(c.traced));
    }
}

} // namespace
