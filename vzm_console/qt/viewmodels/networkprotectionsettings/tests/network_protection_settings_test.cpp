// The network protection page as a whole, over the policy files of
// fixtures/: what each policy shows, that a save without edits writes the
// policy back unchanged (values the page cannot show included), that setting
// a value to itself changes nothing, that a lock's mandatory flag alone is a
// change that is saved, and the container's forwarding to its four children.
#include "qt/viewmodels/networkprotectionsettings/tests/network_pages_test_support.h"

#include <testsupport/page_interfaces.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace networktest;
using ui::ActivityScannerSettingsViewModel;
using ui::AttackBlockerSettingsViewModel;
using ui::NetworkFilterSettingsViewModel;
using ui::NetworkPacketCaptureSettingsViewModel;
using NetworkProtectionSettingsTest = NetworkPagesTest;

TEST_F(NetworkProtectionSettingsTest, EveryClassOfTheFamilyKeepsItsInterface)
{
    const QMetaObject* classes[] = {&Page::staticMetaObject,
                                    &ActivityScannerSettingsViewModel::staticMetaObject,
                                    &ui::IdsDetectCategoryViewModel::staticMetaObject,
                                    &ui::NetworkScanRulesViewModel::staticMetaObject,
                                    &AttackBlockerSettingsViewModel::staticMetaObject,
                                    &NetworkFilterSettingsViewModel::staticMetaObject,
                                    &ui::NetworkExcludeListViewModel::staticMetaObject,
                                    &NetworkPacketCaptureSettingsViewModel::staticMetaObject};
    for (const QMetaObject* meta : classes) {
        const auto* spec = framework::ui::conformance::FindPageInterface(meta->className());
        ASSERT_NE(nullptr, spec) << meta->className();
        std::string differences;
        for (const std::string& line : framework::ui::conformance::CheckConformance(*meta, *spec))
            differences += line + "\n";
        EXPECT_EQ("", differences) << meta->className();
    }
}

// What each policy shows, and that its first load marks nothing modified
// and a save without edits gives back the same tree.
TEST_F(NetworkProtectionSettingsTest, EachPolicyLoadsAsStoredAndIsSavedBackUnchanged)
{
    struct Case
    {
        const char* fixture;
        bool blockerEnabled;
        int blockerAction;
        bool captureEnabled;
        uint blockTimeout;
        bool scannerEnabled;
        int scannerAction;
        int categories;
        int exclusions;
        int rules;
        const char* firstAddress;
    };
    const Case cases[] = {
        // The defaults of a new policy.
        {"default_policy", false, AttackBlockerAction::BlockConnectionAndSender, true, 3600, false,
         ActivityScannerAction::BlockConnection, DetectCategory::Trojan, 0, 0, ""},
        // Actions without a UI value show the default; a time-out above
        // 2^31-1 shows whole.
        {"unknown_values_policy", false, AttackBlockerAction::Recommended, true, 4000000000u, false,
         ActivityScannerAction::Recommended, DetectCategory::Trojan, 2, 1,
         "10.20.0.0/16 vlan 4095"},
        // Bit 8 beside Trojan is not shown.
        {"extra_category_bits_policy", false, AttackBlockerAction::BlockConnectionAndSender, true,
         3600, false, ActivityScannerAction::BlockConnection, DetectCategory::Trojan, 0, 0, ""},
        {"long_exclusion_list_policy", false, AttackBlockerAction::BlockConnectionAndSender, true,
         3600, false, ActivityScannerAction::BlockConnection, DetectCategory::Trojan, 200, 20,
         "192.168.0.0/24 novlan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto profile = ReadPolicy(c.fixture);
        Page& page = MakePage(profile);
        EXPECT_FALSE(page.GetDataIsDirty());
        EXPECT_TRUE(page.GetIsDataValid());
        EXPECT_EQ(c.blockerEnabled, Blocker(page)->property("Enabled").toBool());
        EXPECT_EQ(c.blockerAction, Blocker(page)->property("Action").toInt());
        EXPECT_EQ(c.captureEnabled, Capture(page)->property("Enabled").toBool());
        EXPECT_EQ(c.blockTimeout, Filter(page)->property("BlockTimeout").toUInt());
        EXPECT_EQ(c.scannerEnabled, Scanner(page)->property("Enabled").toBool());
        EXPECT_EQ(c.scannerAction, Scanner(page)->property("Action").toInt());
        EXPECT_EQ(c.categories, Categories(page)->property("DetectCategories").toInt());
        framework::ui::ITreeModel& exclusions = TreeOf(ExcludeList(page), "AddressList");
        EXPECT_EQ(c.exclusions, exclusions.GetItemModel()->rowCount());
        EXPECT_EQ(c.exclusions, ExcludeList(page)->property("Count").toInt());
        EXPECT_EQ(c.rules, TreeOf(Rules(page), "NetworkScanRulesList").GetItemModel()->rowCount());
        if (c.exclusions > 0) {
            EXPECT_EQ(c.firstAddress, RowOf(exclusions, 0)->property("address").toString());
        }

        QSignalSpy changed(&page, SIGNAL(DataIsChanged()));
        page.OnSyncData();
        EXPECT_EQ(0, changed.count());
        EXPECT_TRUE(page.GetDataIsSynchronised());
        EXPECT_EQ(0, SectionOf(profile)->Compare(FixtureSection(c.fixture).get()));
    }
}

TEST_F(NetworkProtectionSettingsTest, AValueSetToItselfAnnouncesNothing)
{
    Page& page = MakePage(ReadPolicy("unknown_values_policy"));
    struct Case
    {
        const char* name;
        QObject* child;
        const char* property;
    };
    const Case cases[] = {
        {"blocker Enabled", Blocker(page), "Enabled"},
        {"blocker Action", Blocker(page), "Action"},
        {"scanner Enabled", Scanner(page), "Enabled"},
        {"scanner Action", Scanner(page), "Action"},
        {"categories", Categories(page), "DetectCategories"},
        {"Trojan", Categories(page), "Trojan"},
        {"Adware", Categories(page), "Adware"},
        {"time-out", Filter(page), "BlockTimeout"},
        {"capture Enabled", Capture(page), "Enabled"},
        {"list state", ExcludeList(page), "ModelState"},
        {"rules state", Rules(page), "ModelState"},
    };
    QSignalSpy changed(&page, SIGNAL(DataIsChanged()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMetaObject* meta = c.child->metaObject();
        const QMetaProperty property = meta->property(meta->indexOfProperty(c.property));
        QSignalSpy notify(c.child, QByteArray("2") + property.notifySignal().methodSignature());
        ASSERT_TRUE(c.child->setProperty(c.property, c.child->property(c.property)));
        EXPECT_EQ(0, notify.count());
    }
    EXPECT_EQ(0, changed.count());
    EXPECT_FALSE(page.GetDataIsDirty());
}

// The mandatory flag of each of the four locks alone: the page is modified,
// and the save changes that attribute of the field and nothing else.
TEST_F(NetworkProtectionSettingsTest, ALocksMandatoryFlagAloneIsAChangeAndIsSaved)
{
    struct Case
    {
        const char* child;
        const char* lock;
        const char16_t* path;
    };
    const Case cases[] = {
        {"AttackBlockerSettings", "NetAttackBlockerSettingsLock", u"netAttackBlockerSettings"},
        {"ActivityScannerSettings", "NetActivityScannerSettingsLock",
         u"netActivityScannerSettings"},
        {"NetworkFilterSettings", "NetworkFilterBlockerSettingsLock",
         u"netFilterSettings.blockerSettings"},
        {"NetworkFilterSettings", "NetworkFilterExcludeSettingsLock",
         u"netFilterSettings.excludeSettings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        auto profile = ReadPolicy("default_policy");
        Page& page = MakePage(profile);
        QObject* lock = Child(Child(&page, c.child), c.lock);
        ASSERT_NE(nullptr, lock);
        EXPECT_FALSE(lock->property("IsMandatory").toBool());
        QSignalSpy changed(&page, SIGNAL(DataIsChanged()));
        lock->setProperty("IsMandatory", true);
        EXPECT_GE(changed.count(), 1);
        EXPECT_TRUE(page.GetDataIsDirty());
        page.OnSyncData();

        CAutoPtr<VDPAR::Params> expected = FixtureSection("default_policy");
        CAutoPtr<VDPAR::Params> field =
            utils::GetParamsByPath(c.path, expected.get(), utils::LookupPathAction::None);
        ASSERT_TRUE(field);
        field->SetValue(u"VDPRSS_Mnd", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(true)).get());
        EXPECT_EQ(0, SectionOf(profile)->Compare(expected.get()));
    }
}

TEST_F(NetworkProtectionSettingsTest, TheFourChildrenAreFixedAndForwardedInTheirOrder)
{
    auto profile = ReadPolicy("default_policy");
    Page& page = MakePage(profile);
    const char* const names[] = {"AttackBlockerSettings", "ActivityScannerSettings",
                                 "NetworkFilterSettings", "NetworkPacketCaptureSettings"};
    const char* const classes[] = {
        "ui::AttackBlockerSettingsViewModel", "ui::ActivityScannerSettingsViewModel",
        "ui::NetworkFilterSettingsViewModel", "ui::NetworkPacketCaptureSettingsViewModel"};
    const char* const changedSignals[] = {SIGNAL(EnabledChanged()), SIGNAL(EnabledChanged()),
                                          SIGNAL(BlockTimeoutChanged()), SIGNAL(EnabledChanged())};
    std::vector<QObject*> children;
    std::vector<std::string> order;
    std::vector<std::unique_ptr<QSignalSpy>> reloaded;
    for (int i = 0; i < 4; ++i) {
        QObject* child = Child(&page, names[i]);
        ASSERT_NE(nullptr, child);
        EXPECT_STREQ(classes[i], child->metaObject()->className());
        EXPECT_EQ(&page, child->parent());
        children.push_back(child);
        QObject::connect(static_cast<framework::ui::BaseViewModel*>(child),
                         &framework::ui::BaseViewModel::DataIsSynchronisedChanged,
                         [&order, name = names[i]](bool synchronised) {
                             if (synchronised)
                                 order.push_back(name);
                         });
        reloaded.push_back(std::make_unique<QSignalSpy>(child, changedSignals[i]));
    }

    // Changed from outside, the reload shows the new values in every child.
    vzm::VzmPolicy& policy = *profile->Get();
    policy.netAttackBlockerSettings.enabled = true;
    policy.netActivityScannerSettings.enabled = true;
    policy.netFilterSettings.blockerSettings.blockTimeoutSeconds = 60;
    policy.netPacketCaptureSettings.enabled = false;
    QSignalSpy changed(&page, SIGNAL(DataIsChanged()));
    page.OnUpdateData();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1, reloaded[i]->count()) << names[i];
    EXPECT_GE(changed.count(), 4);
    EXPECT_TRUE(Blocker(page)->property("Enabled").toBool());
    EXPECT_EQ(60u, Filter(page)->property("BlockTimeout").toUInt());
    EXPECT_FALSE(Capture(page)->property("Enabled").toBool());

    // One write back stores the four blocks in their order.
    policy = vzm::VzmPolicy();
    page.OnSyncData();
    const std::vector<std::string> expected(std::begin(names), std::end(names));
    EXPECT_EQ(expected, order);
    EXPECT_TRUE(policy.netAttackBlockerSettings.enabled);
    EXPECT_TRUE(policy.netActivityScannerSettings.enabled);
    EXPECT_EQ(60u, policy.netFilterSettings.blockerSettings.blockTimeoutSeconds);
    EXPECT_FALSE(policy.netPacketCaptureSettings.enabled);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(children[i], Child(&page, names[i])) << names[i];
}

// A change anywhere below the page reaches the page.
TEST_F(NetworkProtectionSettingsTest, EveryChildsChangeIsThePages)
{
    struct Case
    {
        const char* name;
        std::function<void(Page&)> change;
    };
    const Case cases[] = {
        {"blocker", [](Page& p) { Blocker(p)->setProperty("Enabled", true); }},
        {"scanner", [](Page& p) { Scanner(p)->setProperty("Action", 1); }},
        {"category", [](Page& p) { Categories(p)->setProperty("Adware", true); }},
        {"time-out", [](Page& p) { Filter(p)->setProperty("BlockTimeout", 5u); }},
        {"capture", [](Page& p) { Capture(p)->setProperty("Enabled", false); }},
        {"exclusion",
         [](Page& p) { EditRow(TreeOf(ExcludeList(p), "AddressList"), 0, "comment", "new"); }},
        {"rule",
         [](Page& p) {
             EditRow(TreeOf(Rules(p), "NetworkScanRulesList"), 0, "description", "new");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page& page = MakePage(ReadPolicy("unknown_values_policy"));
        QSignalSpy changed(&page, SIGNAL(DataIsChanged()));
        c.change(page);
        EXPECT_GE(changed.count(), 1);
        EXPECT_TRUE(page.GetDataIsDirty());
    }
}

// A profile of another type casts to none: the factory and every class
// refuse it with the precondition on "profile".
TEST_F(NetworkProtectionSettingsTest, AProfileOfAnotherTypeIsRefused)
{
    using Refused = code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    auto other = boost::make_shared<framework::CProfile<vzm::profile_store::FileFilterProfile>>(
        vzm::profile_store::FileFilterProfile(), framework::FieldsDescriptionPtr());
    auto parameters = boost::make_shared<framework::ui::CreationParameters>(
        boost::shared_ptr<framework::Profile>(other));
    const boost::shared_ptr<PolicyProfile> none;
    const std::function<void()> creations[] = {
        [&] {
            boost::shared_ptr<QObject> model;
            ui::NetworkProtectionSettingsViewModelFactory::Make()->Create(model, parameters);
        },
        [&] { Page(parameters, none, nullptr); },
        [&] { ActivityScannerSettingsViewModel(parameters, none, nullptr); },
        [&] { ui::NetworkScanRulesViewModel(parameters, none, nullptr); },
        [&] { AttackBlockerSettingsViewModel(parameters, none, nullptr); },
        [&] { NetworkFilterSettingsViewModel(parameters, none, nullptr); },
        [&] { ui::NetworkExcludeListViewModel(parameters, none, nullptr); },
        [&] { NetworkPacketCaptureSettingsViewModel(parameters, none, nullptr); },
    };
    for (size_t i = 0; i < std::size(creations); ++i) {
        try {
            creations[i]();
            ADD_FAILURE() << "creation " << i << " accepted an empty profile";
        } catch (const Refused& refused) {
            EXPECT_NE(std::string::npos,
                      std::string(refused.what()).find("unexpected null pointer"))
                << i;
        }
    }
}

} // namespace
