/*
 * Runs child-dialog edits against a scripted window and checks what reaches the window and what
 * comes back. The fixture gives the test's view manager a factory that returns a fake window; the
 * window's modal callback records the clone and the read-only property and, if told to, changes
 * the clone. Tests set the script fields before starting an edit, because the factory and the
 * callback read them while the dialog opens and runs. The page and the edit share one profile
 * object, so what the page syncs is what gets cloned.
 */
#include <qt/common/profiles/profile_templates.h>

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"

#include <profile_store_schema/structures.h>
#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace ps = vzm::profile_store;
using Settings = ps::AvProtectionSettings;
using framework::ui::DialogResult;

TEST(ProfileTemplatesTest, CreationParametersCarryTheProfileAlone)
{
    // An empty holder is enough, since the test compares pointers and types and reads no settings.
    auto profile =
        boost::make_shared<framework::CProfile<Settings>>(pyx::anydescrptr_holder_t<void>());
    const auto parameters = framework::MakeCreationParameters<Settings>(profile);
    ASSERT_TRUE(parameters);
    EXPECT_EQ(profile.get(), parameters->GetProfile().get());
    EXPECT_TRUE(parameters->m_context.isEmpty());
    EXPECT_TRUE(parameters->m_properties.isEmpty());
    EXPECT_TRUE(parameters->m_extraProperties.isEmpty());
    EXPECT_EQ(profile, framework::ProfileCast<Settings>(parameters->GetProfile()));
    // The parameters hold an untyped profile, so the cast has to check the structure: asked for
    // another one, it answers an empty pointer.
    EXPECT_FALSE(framework::ProfileCast<vzm::profile_store::ScanArea>(parameters->GetProfile()));
}

// A page that shows the scan level of its protection settings: it writes
// what it shows into its profile when synced and reads it back when
// updated.
class ThreatTypesPage : public framework::ui::BaseViewModel
{
public:
    explicit ThreatTypesPage(const boost::shared_ptr<framework::CProfile<Settings>>& profile)
        : BaseViewModel(framework::MakeCreationParameters<Settings>(profile)), m_profile(profile)
    {
        shownLevel = profile->Get()->scanLevel;
    }

    // As an edit in the page's form does.
    void Show(uint32_t level)
    {
        // The profile is left alone here; the new level reaches it when OnSyncDataImpl runs.
        shownLevel = level;
        emit DataIsChanged();
    }

    uint32_t shownLevel = 0;
    int refreshes = 0;

protected:
    void OnSyncDataImpl() override { m_profile->Get()->scanLevel = shownLevel; }
    void OnUpdateDataImpl() override
    {
        shownLevel = m_profile->Get()->scanLevel;
        ++refreshes;
    }

private:
    boost::shared_ptr<framework::CProfile<Settings>> m_profile;
};

// The child window of the edit, over the test's view manager: what it was
// given when it opened, and the answer and edit the test scripts.
class ChildDialogTest : public ::testing::Test
{
protected:
    ChildDialogTest()
    {
        // getenv answers null for an unset variable, so null is replaced before it is passed on as
        // text.
        const char* plugin = std::getenv("VZM_PLUGIN_DIR");
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(plugin ? plugin : "", registry));
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        // The two pointers form a half-open range holding one interface id.
        EXPECT_EQ(0, Services()->RegisterService(kProviderKey, &iid, &iid + 1,
                                                 static_cast<pyx::IMetaInfoProvider*>(&registry)));
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            // Recorded before the noWindow exit, so the id can be checked even when no window is
            // made.
            windowId = id;
            if (noWindow)
                return boost::shared_ptr<framework::ui::IView>();
            auto window = boost::make_shared<uitest::FakeView>(boost::make_shared<QObject>());
            window->modalResult = modalResult;
            // The parameters are captured by value: `p` is a reference to the factory's argument,
            // and the callback runs after the factory has returned.
            window->onModal = [this, p] {
                clone = framework::ProfileCast<Settings>(p->GetProfile());
                readOnly = p->m_properties.value("IsReadOnly");
                if (!clone)
                    return;
                levelOnOpening = clone->Get()->scanLevel;
                // The edit touches a field the page does not show, so a copied-back clone
                // (forInfected 1 to 2) can be told apart from the page's own sync of scanLevel.
                if (edit)
                    clone->Get()->actions.forInfected = 2;
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }
    // The destructor's body runs before the members are destroyed, so the provider is unregistered
    // while the registry and the base services still exist.
    ~ChildDialogTest() override { Services()->UnregisterService(kProviderKey); }

    static pyx::objptr_t<pyx::IServiceRegistry> Services()
    {
        return pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
    }
    // The page's profile as the console loaded it: scan level 1.
    static boost::shared_ptr<framework::CProfile<Settings>> Loaded()
    {
        Settings settings;
        settings.scanLevel = 1;
        settings.actions.forInfected = 1;
        return boost::make_shared<framework::CProfile<Settings>>(settings,
                                                                 framework::FieldsDescriptionPtr());
    }

    static constexpr uint32_t kProviderKey = 0x7E58u;
    testsupport::MetaInfoRegistry registry; // outlives the base services
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    boost::shared_ptr<uitest::FakeView> pageView = boost::make_shared<uitest::FakeView>();

    // The script of the window: 1 accepts, 0 rejects and -1 fails.
    int modalResult = 1;
    bool edit = true;
    bool noWindow = false;
    std::string windowId;
    boost::shared_ptr<framework::CProfile<Settings>> clone;
    QVariant readOnly;
    uint32_t levelOnOpening = 0;
};

TEST_F(ChildDialogTest, OnlyAnAcceptedChangedCloneIsCopiedBack)
{
    // The first three values after the name script the window; the last two are the outcome
    // expected from it.
    struct Case
    {
        const char* name;
        int modalResult;
        bool edit;
        bool noWindow;
        DialogResult::Type result;
        bool updated;
    };
    const Case cases[] = {
        {"accepted, changed", 1, true, false, DialogResult::Accepted, true},
        {"accepted, unchanged", 1, false, false, DialogResult::Accepted, false},
        {"rejected", 0, true, false, DialogResult::Rejected, false},
        {"failed", -1, true, false, DialogResult::Failed, false},
        {"no window", 1, true, true, DialogResult::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modalResult = c.modalResult;
        edit = c.edit;
        noWindow = c.noWindow;
        // Clears the previous case's clone, so that ASSERT_TRUE below proves this case's window
        // ran.
        clone.reset();
        const auto edited = Loaded();
        ThreatTypesPage page(edited);
        page.Initialize();
        page.SetDialog(pageView);
        // Read-only is only passed on to the window: the accepted, changed case still expects its
        // clone to be copied back.
        page.SetIsReadOnly(true);
        page.Show(3); // shown, not yet in the profile

        const framework::ChildDialogEdit outcome =
            framework::EditInChildDialog<Settings>(page, page, edited, "ThreatTypes");
        EXPECT_EQ(c.result, outcome.result);
        EXPECT_EQ(c.updated, outcome.updated);
        EXPECT_EQ("ThreatTypes", windowId);
        // The page's shown value was synced into its profile first.
        EXPECT_EQ(3u, edited->Get()->scanLevel);
        // The sync alone leaves forInfected at the loaded 1; 2 can only come from the clone.
        EXPECT_EQ(c.updated ? 2u : 1u, edited->Get()->actions.forInfected);
        EXPECT_EQ(c.updated ? 1 : 0, page.refreshes);
        // Only the current state changes; the saved one keeps the load.
        EXPECT_EQ(1u, static_cast<const Settings*>(edited->Saved().structure.get())->scanLevel);
        // Without a window the modal callback never ran, so there is nothing recorded to check.
        if (c.noWindow)
            continue;
        ASSERT_TRUE(clone);
        EXPECT_NE(edited, clone);
        // The clone opens with 3, not the loaded 1, which shows that the sync came before the
        // cloning.
        EXPECT_EQ(3u, levelOnOpening);
        EXPECT_EQ(QVariant(true), readOnly);
    }
}

TEST_F(ChildDialogTest, AnEmptyProfileEndsTheEditBeforeTheWindow)
{
    const auto loaded = Loaded();
    ThreatTypesPage page(loaded);
    page.Initialize();
    page.SetDialog(pageView);
    // The page itself has a valid profile; only the edited one is empty, so the exception comes
    // from the edit's own precondition.
    EXPECT_THROW(framework::EditInChildDialog<Settings>(
                     page, page, boost::shared_ptr<framework::CProfile<Settings>>(), "ThreatTypes"),
                 code_contracts::RequireViolationException);
    EXPECT_TRUE(views.manager->calls.empty());
}

} // namespace
