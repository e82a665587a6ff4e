/*
 * Runs the NMR page's view model over policies built from fixtures and checks what it shows after
 * loading, which windows it asks for and what a sync writes back. A typical test builds a profile
 * with `With`, opens the page, toggles a switch, then compares `Shown` with `Stored` after
 * `OnSyncData`. Windows are simulated: `models` makes the view model for a window id, `answers`
 * plays the administrator, and `opened` keeps the requests in order. An answer has to be
 * registered before the page action that opens its window. The tenant edition flag is
 * process-wide, so the fixture's destructor switches it off again.
 */
#include <qt/viewmodels/nmr/nmr_agreement_view_model.h>
#include <qt/viewmodels/nmr/nmr_view_model.h>

#include "qt/viewmodels/policy/tests/policy_pages_test_support.h"

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using policytest::CAutoPtr;
using policytest::Difference;
using policytest::Ids;
using ui::NMRViewModel;
using Strings = std::vector<std::string>;

// Saved ids are compared with these lists as ordered vectors, so the sequence here matters: the
// 5_0 pair comes before the 6_0 pair, and requests come before statistics within each pair.
const Strings kAll = {"VZM_TQ_NMRRequests_5_0", "VZM_TQ_NMRStatistics_5_0",
                      "VZM_TQ_NMRRequests_6_0", "VZM_TQ_NMRStatistics_6_0"};
const Strings kRequests = {"VZM_TQ_NMRRequests_5_0", "VZM_TQ_NMRRequests_6_0"};

// The main, extended and private switch in one value, so that a whole page or policy state is
// compared in a single expectation. The order matches the braces in the tests: {true, false, true}
// means main on, extended off, LNMR on.
struct Switches
{
    bool nmr;
    bool extended;
    bool lnmr;
};

class NmrPageTest : public policytest::PolicyPagesTest
{
protected:
    NmrPageTest()
    {
        // The agreement window gets its real view model, built over the profile the page passes in
        // the parameters. An answer that sets properties on it therefore exercises the code that
        // records agreements.
        models["NMRAgreementConfirmation"] =
            [](const boost::shared_ptr<framework::ui::CreationParameters>& p) {
                return boost::make_shared<ui::NMRAgreementViewModel>(
                    p, framework::ProfileCast<vzm::VzmPolicy>(p->GetProfile()), nullptr);
            };
    }
    // Runs even when a test ends early on a failed assertion, so a tenant edition set by one test
    // cannot change the outcome of the next.
    ~NmrPageTest() override { product_detail::initialization::SetTenantEdition(false); }

    // The default policy with these switches and agreements recorded in an
    // earlier release ("Vezmir 5.0"); no switches at all with `present`
    // false.
    boost::shared_ptr<policytest::PolicyProfile> With(Switches switches, const Strings& ids,
                                                      bool present = true)
    {
        auto profile = Load("default_policy.params");
        vzm::NmrPolicySettings& settings = profile->Get()->nmrSettings;
        settings.agreementsInfo.acceptedIn.productName.push_back(
            {pyx::types::string8_t("en"), pyx::types::string16_t(u"Vezmir 5.0")});
        for (const std::string& id : ids)
            settings.agreementsInfo.acceptedAgreements.push_back(pyx::types::string8_t(id.c_str()));
        // Starts from an empty optional, so with `present` false the switches stay absent whatever
        // `switches` holds. That is a different stored state from three switches that are all
        // false.
        settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>();
        if (present)
            settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
                vzm::NmrSwitchSettings_5_0{switches.nmr, switches.extended, switches.lnmr});
        // Comes after all edits, so that the switches, the ids and the product name are in the
        // policy when its state is committed and the page is opened on it.
        profile->CommitState();
        return profile;
    }
    static Switches Shown(NMRViewModel& page)
    {
        return {page.GetIsNMREnabled(), page.GetIsExtendedNMREnabled(), page.GetIsLNMREnabled()};
    }
    static Switches Stored(const policytest::PolicyProfile& profile)
    {
        const auto& stored = profile.Get()->nmrSettings.settings_5_0;
        EXPECT_TRUE(stored.has_value());
        const vzm::NmrSwitchSettings_5_0 s = stored.get();
        return {s.isNmrEnabled, s.isExtendedNmrEnabled, s.isLnmrEnabled};
    }
    static Strings StoredIds(const policytest::PolicyProfile& profile)
    {
        return Ids(profile.Get()->nmrSettings.agreementsInfo);
    }
    // Reads the first product name only, or gives an empty string if none is recorded. Since
    // `With` puts "Vezmir 5.0" there, a changed value shows that a save replaced the acceptance
    // record.
    static std::string AcceptedIn(const policytest::PolicyProfile& profile)
    {
        const auto& names = profile.Get()->nmrSettings.agreementsInfo.acceptedIn.productName;
        return names.empty() ? "" : policytest::Utf8(names[0].name);
    }
    // Accepts the agreement window with the statements given.
    void AcceptAgreements(bool requests, bool statistics)
    {
        // Captures by value because the answer runs later, when the page opens the window and this
        // call has long returned. The result 1 stands for acceptance, and it is returned even if
        // both statements are left unaccepted.
        answers["NMRAgreementConfirmation"] = [=](QObject* model) {
            model->setProperty("IsRequestsAgreementAccepted", requests);
            model->setProperty("IsStatisticsAgreementAccepted", statistics);
            return 1;
        };
    }
    // Accepts the window with a copy left as `edit` makes it (a window that
    // records something else than this release's).
    void AcceptWithCopy(std::function<void(vzm::NmrPolicySettings&)> edit)
    {
        // Without a factory no agreement model is made for the window, so nothing but `edit`
        // changes the copy. The factory stays erased afterwards; a test that goes on to use the
        // real window has to register it again.
        models.erase("NMRAgreementConfirmation");
        answers["NMRAgreementConfirmation"] = [this, edit](QObject*) {
            // The request is already in `opened` when its answer runs, so the last entry is this
            // window and its profile is the copy the page handed over.
            auto copy =
                framework::ProfileCast<vzm::VzmPolicy>(opened.back().parameters->GetProfile());
            edit(copy->Get()->nmrSettings);
            return 1;
        };
    }
    // Answers the switch-off warning: 1 agrees to go on without the network, 0 refuses and leaves
    // the page invalid. A later call replaces the earlier answer.
    void Confirm(int result)
    {
        answers["NMRRejectWarningMessage"] = [result](QObject*) { return result; };
    }
    // Counts over all requests since `opened` was last cleared, not since the last validation, so
    // expectations in one test add up.
    size_t Count(const std::string& window) const
    {
        size_t n = 0;
        for (const auto& id : OpenedIds())
            n += id == window ? 1 : 0;
        return n;
    }

    policytest::RealNmrProvider nmr;
};

bool operator==(const Switches& a, const Switches& b)
{
    return a.nmr == b.nmr && a.extended == b.extended && a.lnmr == b.lnmr;
}
// Used in failure messages. The flags print as digits, so {true, false, true} appears as {101}.
std::ostream& operator<<(std::ostream& out, const Switches& s)
{
    return out << "{" << s.nmr << s.extended << s.lnmr << "}";
}

// The page shows what the policy amounts to: a network switched on without
// this release's agreements is off.
TEST_F(NmrPageTest, TheSwitchesLoadAsTheAgreementsAllow)
{
    // In "older agreements" the 5_0 requests id alone does not allow the main switch, which takes
    // the extended one down with it, while the private switch stays on because it depends on no
    // agreement. In "no switches" the stored triple is ignored by `With`, and an absent setting
    // shows as all off.
    const struct
    {
        const char* name;
        Switches stored;
        Strings ids;
        bool present;
        Switches shown;
    } cases[] = {
        {"all agreed", {true, true, true}, kAll, true, {true, true, true}},
        {"no statistics", {true, true, false}, kRequests, true, {true, false, false}},
        {"older agreements",
         {true, true, true},
         {"VZM_TQ_NMRRequests_5_0"},
         true,
         {false, false, true}},
        {"no switches", {true, true, true}, kAll, false, {false, false, false}},
        {"off", {false, false, false}, {}, true, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = Open<NMRViewModel>(With(c.stored, c.ids, c.present));
        EXPECT_EQ(c.shown, Shown(*page));
        EXPECT_FALSE(page->GetDataIsDirty()) << "the first load marks nothing modified";
    }
}

// Unedited, the default policy is written back as it was; a network that
// the stored agreements do not allow is written as the page shows it, off.
TEST_F(NmrPageTest, AnUneditedSaveLeavesTheTreeAsLoaded)
{
    for (const char* fixture : {"default_policy.params", "odd_policy.params"}) {
        SCOPED_TRACE(fixture);
        CAutoPtr<VDPAR::Params> tree = ReadTree(fixture);
        auto profile = ProfileOf(tree.get());
        auto page = Open<NMRViewModel>(profile);
        page->OnSyncData();
        // Expectations are edited in a clone, so the tree the profile was made from is left alone.
        // For the odd policy the main and extended switches are set to false in it, since the page
        // shows them off and writes them so.
        CAutoPtr<VDPAR::Params> expected(tree->Clone());
        if (std::string(fixture) == "odd_policy.params")
            for (const char16_t* name : {u"isNmrEnabled", u"isExtendedNmrEnabled"})
                utils::GetParamsByPath(
                    (std::u16string(u"nmrSettings.settings_5_0.") + name).c_str(), expected.get(),
                    utils::LookupPathAction::None)
                    ->SetValue(u"VDPRSS_Val",
                               CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(false)).get());
        EXPECT_EQ("", Difference(expected.get(), TreeOf(*profile).get()));
        EXPECT_TRUE(OpenedIds().empty());
    }
}

// Switching on goes through the agreement window over a copy; what the
// window recorded in the copy is what the save stores, and only the
// statistics agreement brings the extended mode.
TEST_F(NmrPageTest, SwitchingOnStoresExactlyTheAgreementsTheWindowRecorded)
{
    // Each row gives the answer, the switches expected both on the page and in the policy, and the
    // ids expected after the save. "Rejected" registers no answer at all. Accepting statistics
    // without requests records nothing and leaves the network off.
    const struct
    {
        const char* name;
        std::function<void()> answer;
        Switches shown;
        Strings saved;
    } cases[] = {
        {"rejected", [] {}, {false, false, false}, {}},
        {"accepted, both statements",
         [this] { AcceptAgreements(true, true); },
         {true, true, false},
         kAll},
        {"accepted, requests only",
         [this] { AcceptAgreements(true, false); },
         {true, false, false},
         kRequests},
        {"accepted, nothing accepted",
         [this] { AcceptAgreements(false, true); },
         {false, false, false},
         {}},
        {"copy without the agreements of this release",
         [this] {
             // Switches the network on in the copy but adds only the 5_0 requests id. The page
             // turns the change down as a whole: the network stays off and not even that id
             // reaches the policy.
             AcceptWithCopy([](vzm::NmrPolicySettings& settings) {
                 settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
                     vzm::NmrSwitchSettings_5_0{true, true, false});
                 settings.agreementsInfo.acceptedAgreements.push_back("VZM_TQ_NMRRequests_5_0");
             });
         },
         {false, false, false},
         {}},
        {"copy with requests, extended without statistics",
         [this] {
             // The 6_0 requests id is enough for the main switch, but extended was set without a
             // statistics id and is dropped, so {true, true, false} in the copy becomes {true,
             // false, false}.
             AcceptWithCopy([](vzm::NmrPolicySettings& settings) {
                 settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
                     vzm::NmrSwitchSettings_5_0{true, true, false});
                 settings.agreementsInfo.acceptedAgreements.push_back("VZM_TQ_NMRRequests_6_0");
             });
         },
         {true, false, false},
         {"VZM_TQ_NMRRequests_6_0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        opened.clear();
        c.answer();
        auto profile = With({false, false, false}, {});
        auto page = Open<NMRViewModel>(profile);
        page->OnNmrEnabledChangedRequest();
        // An assertion rather than an expectation, because the next line reads `opened[0]` and
        // must not run on an empty list.
        ASSERT_EQ(Strings{"NMRAgreementConfirmation"}, OpenedIds());
        EXPECT_NE(profile, opened[0].parameters->GetProfile()) << "the window edits a copy";
        EXPECT_EQ(c.shown, Shown(*page));
        page->OnSyncData();
        EXPECT_EQ(c.shown, Stored(*profile));
        if (c.saved.empty()) {
            EXPECT_EQ(Strings{}, StoredIds(*profile));
            EXPECT_EQ("Vezmir 5.0", AcceptedIn(*profile));
        } else {
            EXPECT_EQ(c.saved, StoredIds(*profile));
            // The product name changes only where the real agreement model did the recording. The
            // row that edits the copy directly saves its id but leaves the name at "Vezmir 5.0".
            EXPECT_EQ(c.saved == kAll || c.saved == kRequests ? "Vezmir 6.1 Tessary" : "Vezmir 5.0",
                      AcceptedIn(*profile));
        }
        // Puts back the factory that `AcceptWithCopy` erases, so the rows do not depend on their
        // order.
        models["NMRAgreementConfirmation"] =
            [](const boost::shared_ptr<framework::ui::CreationParameters>& p) {
                return boost::make_shared<ui::NMRAgreementViewModel>(
                    p, framework::ProfileCast<vzm::VzmPolicy>(p->GetProfile()), nullptr);
            };
    }
}

// Switching off needs no window; the next validation asks once, and the
// switch-off keeps the agreements recorded.
TEST_F(NmrPageTest, SwitchingOffIsConfirmedOnceAndKeepsTheRecord)
{
    auto profile = With({true, true, true}, kAll);
    auto page = Open<NMRViewModel>(profile);
    page->OnNmrEnabledChangedRequest();
    EXPECT_FALSE(page->GetIsNMREnabled());
    EXPECT_TRUE(OpenedIds().empty()) << "switching off opens nothing";

    // A refusal makes the data invalid but still complete, and it is not remembered: the next
    // validation asks again. Only the agreement is remembered, so three validations give two
    // warnings.
    Confirm(0);
    emit page->ValidateInputData();
    EXPECT_EQ(1u, Count("NMRRejectWarningMessage"));
    EXPECT_FALSE(page->GetIsDataValid());
    EXPECT_TRUE(page->GetIsDataComplete());

    Confirm(1);
    emit page->ValidateInputData();
    EXPECT_TRUE(page->GetIsDataValid());
    emit page->ValidateInputData();
    EXPECT_EQ(2u, Count("NMRRejectWarningMessage")) << "asked no more";

    page->OnSyncData();
    // Extended goes off together with the main switch, while the private switch keeps its stored
    // value.
    EXPECT_EQ((Switches{false, false, true}), Stored(*profile));
    EXPECT_EQ(kAll, StoredIds(*profile));
    EXPECT_EQ("Vezmir 5.0", AcceptedIn(*profile));
}

// Asked when the page was loaded with the network on, under an initial
// creation, or after a validation while it was on.
TEST_F(NmrPageTest, TheSwitchOffWarningFollowsWhatTheAdministratorSaw)
{
    AcceptAgreements(true, false);
    Confirm(1);
    {
        auto page = Open<NMRViewModel>(With({false, false, false}, {}));
        // The request is a toggle: the first call switches on through the agreement window, the
        // second switches off without one.
        page->OnNmrEnabledChangedRequest();
        page->OnNmrEnabledChangedRequest();
        emit page->ValidateInputData();
        EXPECT_EQ(0u, Count("NMRRejectWarningMessage")) << "on and off between validations";
        // Here a validation happens while the network is on, which is enough for the later
        // switch-off to count as one, although the page was loaded with the network off. The count
        // goes from 0 to 1.
        page->OnNmrEnabledChangedRequest();
        emit page->ValidateInputData();
        page->OnNmrEnabledChangedRequest();
        emit page->ValidateInputData();
        EXPECT_EQ(1u, Count("NMRRejectWarningMessage")) << "validated while on";
        EXPECT_TRUE(opened.back().parameters->m_properties.value("NetworkWasOn").toBool());
    }
    // A new policy that never had the network on is asked to go on
    // without it, not to switch it off.
    opened.clear();
    // The count starts anew after the clear above. The same warning window serves both situations,
    // and only its `NetworkWasOn` property tells them apart.
    auto wizard = Open<NMRViewModel>(With({false, false, false}, {}), {}, /*wizard=*/true);
    emit wizard->ValidateInputData();
    EXPECT_EQ(1u, Count("NMRRejectWarningMessage")) << "under an initial creation";
    ASSERT_FALSE(opened.empty());
    EXPECT_FALSE(opened.back().parameters->m_properties.value("NetworkWasOn").toBool());
}

// Only the extended switch changed: the record stays; in the standard
// edition the extended switch is stored only with the network on.
TEST_F(NmrPageTest, TheOtherSwitchesKeepTheRecord)
{
    auto profile = With({true, false, false}, kAll);
    auto page = Open<NMRViewModel>(profile);
    page->SetIsExtendedNMREnabled(true);
    page->SetIsLNMREnabled(true);
    page->OnSyncData();
    EXPECT_EQ((Switches{true, true, true}), Stored(*profile));
    EXPECT_EQ("Vezmir 5.0", AcceptedIn(*profile));

    // With the main switch off, the extended value set on the page is dropped at the save, so the
    // policy keeps three false switches.
    auto off = With({false, false, false}, {});
    auto second = Open<NMRViewModel>(off);
    second->SetIsExtendedNMREnabled(true);
    second->OnSyncData();
    EXPECT_EQ((Switches{false, false, false}), Stored(*off));
}

// The tenant edition stores the extended and private switches with the
// main one, the extended one only with the statistics agreement recorded.
TEST_F(NmrPageTest, TheTenantEditionFollowsTheMainSwitch)
{
    product_detail::initialization::SetTenantEdition(true);
    const struct
    {
        bool statistics;
        Switches stored;
    } cases[] = {{true, {true, true, true}}, {false, {true, false, true}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statistics);
        AcceptAgreements(true, c.statistics);
        auto profile = With({false, false, false}, {});
        auto page = Open<NMRViewModel>(profile);
        page->OnNmrEnabledChangedRequest();
        // Set against the main switch on purpose: the stored private switch is still true, because
        // in this edition it follows the main one and not the page's own value.
        page->SetIsLNMREnabled(false);
        page->OnSyncData();
        EXPECT_EQ(c.stored, Stored(*profile));
    }
    auto profile = With({true, true, true}, kAll);
    auto page = Open<NMRViewModel>(profile);
    page->OnNmrEnabledChangedRequest();
    // The opposite direction: the private switch is set on while the main one is off, and it is
    // stored as off.
    page->SetIsLNMREnabled(true);
    page->OnSyncData();
    EXPECT_EQ((Switches{false, false, false}), Stored(*profile));
}

// The page's own values start false, mark the page and are never stored.
TEST_F(NmrPageTest, ThePagesOwnValuesAreNeverStored)
{
    CAutoPtr<VDPAR::Params> tree = ReadTree("default_policy.params");
    auto profile = ProfileOf(tree.get());
    auto page = Open<NMRViewModel>(profile);
    for (const char* name : {"UseForScanFiles", "UseForCheckUrls", "UseNMRProxy"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(page->property(name).toBool());
        page->setProperty(name, true);
        EXPECT_TRUE(page->GetDataIsDirty());
    }
    page->OnSyncData();
    EXPECT_EQ("", Difference(tree.get(), TreeOf(*profile).get()));
}

TEST_F(NmrPageTest, ALockFlagAloneMarksModifiedAndIsSaved)
{
    auto profile = With({false, false, false}, {});
    auto page = Open<NMRViewModel>(profile);
    // Flipping the current value, rather than setting a fixed one, makes the change real whatever
    // the fixture has stored. The lock's flag is looked up as entry 9 of the profile's mandatory
    // set.
    const bool was = profile->Current().mandatory.Contains(9);
    page->GetNMRSettingsLock()->SetIsMandatory(!was);
    EXPECT_TRUE(page->GetDataIsDirty());
    page->OnSyncData();
    EXPECT_EQ(!was, profile->Current().mandatory.Contains(9));
}

// The private network's statement in the interface language, else in
// English; nothing without a private network.
TEST_F(NmrPageTest, ThePrivateNetworkTextFallsBackToEnglish)
{
    auto profile = With({false, false, false}, {});
    auto page = Open<NMRViewModel>(profile);
    EXPECT_FALSE(page->GetIsPrivateNMRUsed()) << "no private network configured";
    EXPECT_EQ("", page->GetPrivateNMRText().toStdString());

    // Language and network are set after the page was opened, so the text has to be worked out at
    // each call. With both statements the Russian one is returned; once only English is
    // configured, the same call returns that.
    services.environment.service->language = "ru";
    nmr.ConfigurePrivateNetwork({{u"en", u"Private statement"}, {u"ru", u"Частное положение"}});
    EXPECT_EQ("Частное положение", page->GetPrivateNMRText().toStdString());
    nmr.ConfigurePrivateNetwork({{u"en", u"Private statement"}});
    EXPECT_EQ("Private statement", page->GetPrivateNMRText().toStdString());
    EXPECT_TRUE(page->GetIsPrivateNMRUsed());

    // A console that offers no private network proxy.
    nmr.interfaces->Set(u"NNMR_PROXY", nullptr);
    // A statement is still configured at this point, yet without the proxy interface the text is
    // empty rather than an error.
    EXPECT_EQ("", page->GetPrivateNMRText().toStdString());
}

// Without the information service the save fails to its caller and the
// policy stays as it was; the other commands trace and go on.
TEST_F(NmrPageTest, AMissingProviderFailsTheSave)
{
    auto profile = With({true, true, false}, kAll);
    auto page = Open<NMRViewModel>(profile);
    // The pending switch-off gives the save something to write. Had it got through, the stored
    // switches would no longer be {true, true, false}.
    page->OnNmrEnabledChangedRequest();
    services::SetNmrInfoProviderService(nullptr);
    services.host.Clear();
    page->OnSyncData();
    EXPECT_TRUE(services.host.Traced("ViewModel::OnSyncData Failed to sync data: "));
    EXPECT_TRUE(services.host.Traced("unexpected null pointer"));
    EXPECT_EQ((Switches{true, true, false}), Stored(*profile));
    EXPECT_FALSE(page->GetDataIsSynchronised());
    EXPECT_EQ("", page->GetPrivateNMRText().toStdString());
    EXPECT_TRUE(services.host.Traced("NMRViewModel: "));
}

// Both view models check the profile in their constructors, so parameters without one end in a
// contract exception instead of a half-built page.
TEST_F(NmrPageTest, AMissingProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    EXPECT_THROW(NMRViewModel(parameters, nullptr, nullptr),
                 code_contracts::ContractViolationException);
    EXPECT_THROW(ui::NMRAgreementViewModel(parameters, nullptr, nullptr),
                 code_contracts::ContractViolationException);
}

} // namespace
