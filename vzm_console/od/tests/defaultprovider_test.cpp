/*
 * These tests drive the defaults provider through its console interface and check which settings
 * calls it makes, in what order, and which error code comes out. Scripted wrappers stand in for
 * the settings access, a window table for the view manager, and a counting factory for the NMR
 * provider. A test sets the results its fakes will give, calls ApplyPolicy or ApplyTask, then
 * compares the code, the joined call log and the host traces. Those logs and traces build up
 * across calls, so a test that repeats a call clears them wherever an old entry could satisfy a
 * later check. One test swaps in the real view manager to see how a window without a description
 * is handled.
 */
#include "console_object_fakes.h"

#include <settingsaccessor/tests/settings_fixture.h>

#include <od/defaultprovider.h>

#include <framework/ui/base/view_model_registry.h>
#include <framework/ui/view_manager.h>

#include <stdexcept>

#include <console/vderr.h>

#include <gtest/gtest.h>

namespace {

using namespace odtest;
using VDPlugin::IDefaultsProvider;
using VDPlugin::IDefaultsProvider2;
using VDSTD::CAutoPtr;

// A failure that is not eNotFound. The difference matters for policy scope 1, which falls back to
// defaults on eNotFound but gives up on this one.
constexpr pyx::result_t kUnreadable = static_cast<pyx::result_t>(0x80000072u);

// Members are destroyed in reverse order, so the provider goes before the interface table and the
// wrapper factory it was given. Keep it declared after both.
class DefaultProvider : public ::testing::Test
{
protected:
    DefaultProvider() : table(VDPlugin_CreateInterfaceTable())
    {
        // Attach takes over the reference that the factory function returns.
        // QueryInterfaceAnswersBothProviderNames relies on this when it expects exactly one
        // reference to remain.
        provider.Attach(od::CreateDefaultProvider(wrappers.Factory()));
        provider->SetInterfaces(table.get());
        // Only the hidden parent is on offer by default. A test that should get as far as the
        // consent dialog has to call OfferConsentWindow first.
        windows.windows["FakeEmptyWindow"] = fakeParent;
        // Comes last, so that traces written during construction cannot satisfy a test's check.
        services.host.Clear();
    }
    // Takes a plain integer and casts it, so a test can pass any scope number, such as 7. CodeOf
    // turns a raised console error into its code and gives 0 when nothing is raised.
    int ApplyPolicy(int32_t scope)
    {
        return CodeOf(
            [&] { provider->ApplyDefaultPolicySettings(IDefaultsProvider::SCOPE(scope)); });
    }
    // The type goes through as it is, null included, because refusing a null type is one of the
    // cases tested.
    int ApplyTask(int32_t scope, const char16_t* type)
    {
        return CodeOf(
            [&] { provider->ApplyDefaultTaskSettings(IDefaultsProvider::SCOPE(scope), type); });
    }
    // The result is what the modal dialog will answer: the tests use 0 for a refusal and 1 for
    // consent. onModal runs while the dialog is open, so it can edit the offered profile or throw
    // from inside it. The same view object is reused, so its call log spans every offer made in a
    // test.
    void OfferConsentWindow(int result, std::function<void()> onModal = {})
    {
        consent->modalResult = result;
        consent->onModal = std::move(onModal);
        windows.windows["NMRAgreementUpgradeRequestSettings"] = consent;
    }
    // The address of a member serves as a handle that is not null and is unique to the fixture. No
    // real window stands behind it, so it may be compared but not passed to a window function.
    win32::HWND ConsoleWindow() { return reinterpret_cast<win32::HWND>(&consoleWindowTag); }

    settingstest::SettingsServices services;
    settingstest::ScopedProductServices product;
    CountingNmrFactory nmr;
    WindowTable windows;
    ScriptedWrappers wrappers;
    CAutoPtr<VDPlugin::InterfaceTable> table;
    CAutoPtr<IDefaultsProvider2> provider;
    boost::shared_ptr<EmbeddableView> fakeParent = boost::make_shared<EmbeddableView>();
    boost::shared_ptr<uitest::FakeView> consent = boost::make_shared<uitest::FakeView>();
    int consoleWindowTag = 0;
};

// Applies policy defaults where no question reaches the user. Scopes 0, 2 and 7 write defaults
// straight away, and scope 1 tries the stored settings first.
TEST_F(DefaultProvider, PolicyScopesWithoutConsent)
{
    // The three results are what the scripted wrapper will answer, and the call string is the
    // exact sequence expected. A sequence that ends at "Default" shows that a failed step stops
    // the run before anything is saved.
    struct Case
    {
        int32_t scope;
        pyx::result_t upgrade;
        pyx::result_t defaults;
        pyx::result_t save;
        int code;
        const char* calls;
    } cases[] = {
        {0, pyx::sOK, pyx::sOK, pyx::sOK, 0, "policy,Init,Default,Save"},
        {2, pyx::sOK, pyx::sOK, pyx::sOK, 0, "policy,Init,Default,Save"},
        {7, pyx::sOK, pyx::sOK, pyx::sOK, 0, "policy,Init,Default,Save"},
        {0, pyx::sOK, kUnreadable, pyx::sOK, VDERR::kMergeFailed, "policy,Init,Default"},
        {0, pyx::sOK, pyx::sOK, kUnreadable, VDERR::kMergeFailed, "policy,Init,Default,Save"},
        // Scope 1: the stored settings, or defaults where none were stored.
        {1, pyx::sOK, pyx::sOK, pyx::sOK, 0, "policy,Init,Upgrade,Save"},
        {1, pyx::eNotFound, pyx::sOK, pyx::sOK, 0, "policy,Init,Upgrade,Default,Save"},
        {1, pyx::eNotFound, kUnreadable, pyx::sOK, VDERR::kMergeFailed,
         "policy,Init,Upgrade,Default"},
        // Stored settings that cannot be read are never overwritten.
        {1, kUnreadable, pyx::sOK, pyx::sOK, VDERR::kMergeFailed, "policy,Init,Upgrade"},
        // Scope 3 stops before the consent dialog when the upgrade fails.
        {3, kUnreadable, pyx::sOK, pyx::sOK, VDERR::kMergeFailed, "policy,Init,Upgrade"},
    };
    // With a parent window set, the scope 3 row can fail only through its upgrade result and not
    // for lack of a window.
    provider->SetParentWindow(ConsoleWindow());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scope " << c.scope << " upgrade " << c.upgrade
                                        << " defaults " << c.defaults << " save " << c.save);
        wrappers.calls.clear();
        // The script holds the current case by reference, so it has to be set anew on each pass.
        wrappers.script = [&](ScriptedWrapper& w) {
            w.upgradeResult = c.upgrade;
            w.defaultResult = c.defaults;
            w.saveResult = c.save;
        };
        // The counter runs on through the whole loop, so each pass compares it with its own
        // starting value.
        const int created = nmr.created;
        EXPECT_EQ(ApplyPolicy(c.scope), c.code);
        EXPECT_EQ(Joined(wrappers.calls), c.calls);
        // The wrapper must be initialised with the very table given to SetInterfaces, not with
        // another one.
        EXPECT_EQ(wrappers.made.back()->initInterfaces, table.get());
        // The provider exists for the apply only, failures included.
        EXPECT_EQ(nmr.created, created + 1);
        EXPECT_EQ(nmr.givenInterfaces, table.get());
        EXPECT_FALSE(CountingNmrFactory::Installed());
    }
    // Covers the scope 3 row too: a failed upgrade ends the run before even the hidden parent is
    // requested.
    EXPECT_TRUE(windows.Requests().empty());
    // The host was not cleared inside the loop, so these checks may match a trace from any row.
    // This one comes from the scope 7 row.
    EXPECT_TRUE(
        services.host.Traced("OD: DefaultProvider: Apply default policy settings: scope = 7"));
    EXPECT_TRUE(
        services.host.Traced("UI: OD: DefaultProvider: ApplyDefaultPolicySettings failed: "));
    EXPECT_TRUE(services.host.Traced("Failed to upgrade profile from storage"));
    EXPECT_TRUE(services.host.Traced("Failed in saving profile"));
}

// Takes away one condition for the consent dialog per row, and in the last row lets the user
// refuse.
TEST_F(DefaultProvider, ConsentRefusedOrImpossible)
{
    struct Case
    {
        const char* name;
        bool parent;
        bool embeddable;
        bool consentWindow;
        int code;
        // Three of the rows give the same code, so the trace is what tells which check stopped the
        // run.
        const char* traced;
    } cases[] = {
        {"no parent window", false, true, true, VDERR::kMergeFailed,
         "RequestNmrSettings: failed due to no window"},
        {"hidden parent cannot embed", true, false, true, VDERR::kMergeFailed,
         "dynamic_cast<framework::ui::IViewWinExtension*>(fakeParentView.get())"},
        {"consent window cannot be made", true, true, false, VDERR::kMergeFailed, "consentView"},
        {"cancelled", true, true, true, VDERR::kCancelled,
         "OD: DefaultProvider: RequestNmrSettings: canceled by user..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wrappers.calls.clear();
        // Without this, the consent window offered for the second row would still be there in the
        // third, which needs it missing.
        windows.windows.clear();
        services.host.Clear();
        // A plain fake view does not implement the window extension interface, so the provider's
        // cast of the hidden parent gives null.
        if (c.embeddable)
            windows.windows["FakeEmptyWindow"] = fakeParent;
        else
            windows.windows["FakeEmptyWindow"] = boost::make_shared<uitest::FakeView>();
        if (c.consentWindow)
            OfferConsentWindow(0);
        provider->SetParentWindow(c.parent ? ConsoleWindow() : nullptr);

        EXPECT_EQ(ApplyPolicy(3), c.code);
        // The upgrade comes before the question in every row, and no "Save" follows, so a refusal
        // leaves the stored settings as they were.
        EXPECT_EQ(Joined(wrappers.calls), "policy,Init,Upgrade");
        EXPECT_TRUE(services.host.Traced(c.traced));
        EXPECT_FALSE(CountingNmrFactory::Installed());
    }
    // The cancelled dialog ran once, as a console error passed on.
    EXPECT_EQ(std::count(consent->calls.begin(), consent->calls.end(), "DoModal"), 1);
    EXPECT_TRUE(services.host.Traced(
        "OD: DefaultProvider: ApplyDefaultPolicySettings failed: WD exception: "));
}

// Consent given: what is saved must be the profile as the dialog left it, on top of the upgrade.
TEST_F(DefaultProvider, AcceptedConsentSavesTheDialogsCopy)
{
    provider->SetParentWindow(ConsoleWindow());
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edited" : "unchanged");
        // The request list has to start empty on each pass, because the check below expects
        // exactly two entries and reads them by position.
        windows.views.manager->calls.clear();
        OfferConsentWindow(1, [&] {
            // The hidden parent is requested first, so while the dialog is open the last request
            // is the dialog's own.
            const auto& request = windows.Requests().back();
            // Edits the profile in the creation parameters, as a user would through the window.
            // The change reaches the wrapper's saved policy only if the provider hands the
            // dialog's profile back before saving.
            if (edit)
                framework::ProfileCast<VzmPolicy>(request.parameters->GetProfile())
                    ->Get()
                    ->uiSettings.lang = "edited";
        });

        EXPECT_EQ(ApplyPolicy(3), 0);
        const ScriptedWrapper& wrapper = *wrappers.made.back();
        EXPECT_EQ(wrapper.savedPolicy.version, 7u); // as upgraded
        EXPECT_EQ(wrapper.savedPolicy.uiSettings.lang, edit ? "edited" : "");

        // Has to stop the test on failure, since the lines below index both entries.
        ASSERT_EQ(windows.Requests().size(), 2u);
        const auto& hidden = windows.Requests()[0];
        EXPECT_EQ(hidden.windowId, "FakeEmptyWindow");
        // The hidden window has no parent view. It is tied to the console by being embedded into
        // the native handle instead, and then acts as the parent view of the dialog.
        EXPECT_FALSE(hidden.parent);
        EXPECT_EQ(fakeParent->embeddedInto, ConsoleWindow());
        const auto& dialog = windows.Requests()[1];
        EXPECT_EQ(dialog.windowId, "NMRAgreementUpgradeRequestSettings");
        EXPECT_EQ(dialog.parent, fakeParent);
        EXPECT_TRUE(dialog.parameters->m_isInitialCreation);
        // The dialog edits a copy, never the wrapper's own profile.
        EXPECT_NE(dialog.parameters->GetProfile(), wrappers.made.back()->GetProfile());
    }
}

// The hidden parent from the test, every other window from the real view
// manager, which describes none.
class RoutingViewManager final : public framework::ui::IViewManager
{
public:
    explicit RoutingViewManager(boost::shared_ptr<framework::ui::IView> fakeParent)
        : m_fakeParent(std::move(fakeParent)),
          m_real(boost::make_shared<framework::ui::ViewManager>(
              boost::make_shared<framework::ui::ViewModelRegistry>(),
              boost::make_shared<NoLocalizers>()))
    {
    }
    void AddWindow(const std::string& windowId, const QVariantMap& parameters) override
    {
        m_real->AddWindow(windowId, parameters);
    }
    // All routing happens here. The hidden parent is returned whatever parent view was passed, so
    // the run gets past it and fails on the consent window.
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
           const boost::shared_ptr<framework::ui::IView>& parentView) override
    {
        if (windowId == "FakeEmptyWindow")
            return m_fakeParent;
        return m_real->Create(windowId, parameters, parentView);
    }
    // Goes through the three-argument form with an empty parent, so the hidden window is
    // recognised whichever overload the caller uses.
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        return Create(windowId, parameters, {});
    }
    void RemoveWindow(const boost::shared_ptr<framework::ui::IView>& view) override
    {
        m_real->RemoveWindow(view);
    }

private:
    // The real view manager needs a localizer factory to be constructed. This one throws, so any
    // attempt to localise a window would show up as a different failure.
    class NoLocalizers final : public framework::localization::ILocalizerFactory
    {
    public:
        boost::shared_ptr<framework::localization::ILocalizer>
        CreateLocalizer(const std::string&,
                        const boost::shared_ptr<framework::localization::IParamResolver>&) override
        {
            throw std::runtime_error("no localizers");
        }
    };

    boost::shared_ptr<framework::ui::IView> m_fakeParent;
    boost::shared_ptr<framework::ui::ViewManager> m_real;
};

// The provider was built in the fixture before this view manager was set, so the test also relies
// on it looking the manager up at the time of the call.
TEST_F(DefaultProvider, ConsentWindowNotDescribed)
{
    framework::services::SetViewManager(boost::make_shared<RoutingViewManager>(fakeParent));
    provider->SetParentWindow(ConsoleWindow());
    EXPECT_EQ(ApplyPolicy(3), VDERR::kMergeFailed);
    EXPECT_TRUE(services.host.Traced("Window 'NMRAgreementUpgradeRequestSettings' not registered"));
    // Both sides leave a trace: the view manager names the window it does not know, and the
    // provider names the view it did not get.
    EXPECT_TRUE(services.host.Traced("consentView"));
    EXPECT_EQ(Joined(wrappers.calls), "policy,Init,Upgrade");
}

// An error raised by the dialog itself keeps its code, whereas a failed settings result becomes
// kMergeFailed.
TEST_F(DefaultProvider, ConsoleErrorsPassUnchanged)
{
    wrappers.script = [](ScriptedWrapper& w) { w.upgradeResult = pyx::sOK; };
    provider->SetParentWindow(ConsoleWindow());
    OfferConsentWindow(1, [] { VDERR_throwError("VDSTD", VDERR::kAccessDenied, "test", 1); });
    EXPECT_EQ(ApplyPolicy(3), VDERR::kAccessDenied);
    EXPECT_FALSE(CountingNmrFactory::Installed());

    // An error without a message is named as unknown.
    OfferConsentWindow(1, [] { throw static_cast<VDERR::Error*>(nullptr); });
    // A null error pointer is still caught by a handler for that pointer type, so the handler must
    // not read a code or text through it. CodeOf reports such an error as -1.
    EXPECT_EQ(ApplyPolicy(3), -1);
    EXPECT_TRUE(services.host.Traced(
        "OD: DefaultProvider: ApplyDefaultPolicySettings failed: unknown WD exception"));
}

// First the wrapper factories answer with an empty pointer, then there is no NMR provider factory
// at all.
TEST_F(DefaultProvider, WithoutWrapperOrProvider)
{
    wrappers.answerEmpty = true;
    EXPECT_EQ(ApplyPolicy(0), VDERR::kMergeFailed);
    EXPECT_TRUE(services.host.Traced("wd::settings::CreatePolicySettingsWrapper()"));
    EXPECT_EQ(ApplyTask(0, u"UpdaterTaskType"), VDERR::kMergeFailed);
    EXPECT_TRUE(services.host.Traced("wd::settings::CreateTaskSettingsWrapper(taskType)"));

    wrappers.answerEmpty = false;
    // Emptied so that the check at the end covers just the last call.
    wrappers.calls.clear();
    services::SetNmrInfoProviderFactory(nullptr);
    EXPECT_EQ(ApplyPolicy(0), VDERR::kMergeFailed);
    // No wrapper was requested, which fixes the order for policies: the NMR provider is obtained
    // first, the wrapper after it.
    EXPECT_TRUE(wrappers.calls.empty());
}

// Scopes mean something else for tasks than for policies. Scope 1 writes defaults without trying
// an upgrade, and scope 3 upgrades and saves without asking for consent, which is why no parent
// window is set here.
TEST_F(DefaultProvider, TaskScopes)
{
    struct Case
    {
        int32_t scope;
        const char16_t* type;
        pyx::result_t upgrade;
        pyx::result_t save;
        int code;
        const char* calls;
    } cases[] = {
        {0, u"UpdaterTaskType", pyx::sOK, pyx::sOK, 0, "task:UpdaterTaskType,Init,Default,Save"},
        {1, u"VmAllScannerTaskType", pyx::sOK, pyx::sOK, 0,
         "task:VmAllScannerTaskType,Init,Default,Save"},
        {3, u"VmListScannerTaskType", pyx::sOK, pyx::sOK, 0,
         "task:VmListScannerTaskType,Init,Upgrade,Save"},
        // No fallback to defaults for tasks.
        {3, u"RollbackTaskType", pyx::eNotFound, pyx::sOK, VDERR::kMergeFailed,
         "task:RollbackTaskType,Init,Upgrade"},
        {0, u"AutopatchTaskType", pyx::sOK, kUnreadable, VDERR::kMergeFailed,
         "task:AutopatchTaskType,Init,Default,Save"},
        {0, u"NoSuchTaskType", pyx::sOK, pyx::sOK, VDERR::kMergeFailed, ""},
        {0, nullptr, pyx::sOK, pyx::sOK, VDERR::kMergeFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scope " << c.scope << " type " << (c.type ? "given" : "null"));
        wrappers.calls.clear();
        wrappers.script = [&](ScriptedWrapper& w) {
            w.upgradeResult = c.upgrade;
            w.saveResult = c.save;
        };
        EXPECT_EQ(ApplyTask(c.scope, c.type), c.code);
        EXPECT_EQ(Joined(wrappers.calls), c.calls);
    }
    // Tasks never hold the reputation-network provider.
    EXPECT_EQ(nmr.created, 0);
    EXPECT_TRUE(services.host.Traced("Failed in sving profile"));
    EXPECT_TRUE(services.host.Traced(
        "OD: DefaultProvider: Applying default task settings: scope = 0, TaskType = \"\""));
    EXPECT_TRUE(services.host.Traced("UI: OD: DefaultProvider: ApplyDefaultTaskSettings failed: "));
    EXPECT_TRUE(services.host.Traced("Unsupported task type"));
}

// One object answers to the base name and to both provider names. Names are matched exactly, case
// included.
TEST_F(DefaultProvider, QueryInterfaceAnswersBothProviderNames)
{
    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {
        {"VDSTD::VDBaseQI", true},
        {"VDPlugin::IDefaultsProvider2", true},
        {"VDPlugin::IDefaultsProvider", true},
        {"VDPlugin::IFirstTimeProductSetup", false},
        {"vdplugin::idefaultsprovider2", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // Starts as a non-null value, its own address, so that finding null after a refusal proves
        // that the call cleared it.
        void* out = &out;
        EXPECT_EQ(provider->QueryInterface(c.name, &out), c.found);
        if (!c.found) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        // All three names must yield the same address, because the caller casts the untyped
        // pointer back without adjusting it.
        EXPECT_EQ(out, static_cast<IDefaultsProvider2*>(provider.get()));
        // A successful query adds a reference that the caller must release. The one left is the
        // fixture's.
        EXPECT_EQ(static_cast<IDefaultsProvider2*>(out)->Release(), 1);
    }

    try {
        provider->QueryInterface("VDSTD::VDBaseQI", nullptr);
        ADD_FAILURE() << "a null out pointer was accepted";
    } catch (VDERR::Error* raised) {
        // Console errors are thrown as pointers, and the one who catches them has to release them.
        const CAutoPtr<VDERR::Error> error(raised);
        EXPECT_EQ(error->GetCode(), VDERR::kInvalidArgument);
        EXPECT_EQ(std::u16string(error->GetParam()), u"ppObject");
    }
}

} // namespace
