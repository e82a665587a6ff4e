/*
 * Drives the process-wide provider through its public functions, with a fake for the policy
 * module's converter and with console interface tables, proxies and parameter files around it. The
 * fixture registers the fake with the service locator and passes its own interface table to the
 * create function, so what a test sets in either one reaches the provider. Calls that build or
 * extract settings end in the fake, whose outputs and result the tests compare with what comes
 * back. Ownership is checked by reading reference counts before and after a step. The installed
 * provider outlives a test body, so the fixture's destructor has to free it.
 */
#include "services/policy/nmr_info_provider/nmr_info_provider.h"
#include "services/tests/services_fixture.h"

#include <console/params_file.h>
#include <vzmmain/product_names.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/refcount.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using services::INmrInfoProviderService;
using VDSTD::CAutoPtr;
namespace compat = vzm::nmr_settings_compatibility;

// Results are compared for equality and not just for failure, so a provider that answers a
// different failing code breaks the test.
constexpr pyx::result_t kNotSupported = static_cast<pyx::result_t>(0x80000043u);
constexpr pyx::result_t kConsoleFailure = static_cast<pyx::result_t>(0x8000004Bu);
constexpr pyx::result_t kNoProductName = static_cast<pyx::result_t>(0x8000004Cu);
constexpr pyx::result_t kUnexpected = static_cast<pyx::result_t>(0x80000040u);

// The policy module's converter as far as the provider reaches it: records
// what it was given and builds the settings from it.
class FakeConverter final : public vzm::INmrSettingsConverter
{
public:
    // Release only counts and deletes nothing, because the object is a member of the fixture. The
    // count starts at 1 for that owner, and what lies above it belongs to the registration and the
    // provider.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        *out = nullptr;
        // An iid of 0 is answered like the converter's own. For other iids the caller gets a null
        // pointer along with the failure, and no reference is taken.
        if (iid != IID && iid != 0)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<vzm::INmrSettingsConverter*>(this);
        AddRef();
        return pyx::sOK;
    }
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                         const vzm::AcceptedNmrAgreementsInfo& agreements,
                                         vzm::NmrPolicySettings& settings) override
    {
        given = agreements;
        ++builds;
        settings.agreementsInfo = agreements;
        // Both parts of the settings are filled before the result is returned, so a failing result
        // still comes with complete output. The provider's own handling of agreements therefore
        // shows in the settings whatever the result is.
        settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(switches);
        return result;
    }
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                                           vzm::NmrSwitchSettings_5_0& switches,
                                           compat::Enum& compatibility) override
    {
        // Settings without stored switches leave the caller's switches as they were.
        if (settings.settings_5_0.has_value())
            switches = settings.settings_5_0.get();
        // A fixed answer that differs from Exact, the value the forwarding test starts from, so a
        // compatibility that was not passed on is noticed.
        compatibility = compat::StatisticsAgreementMissing;
        return result;
    }
    uint32_t Refs() const { return m_refs.Value(); }

    vzm::AcceptedNmrAgreementsInfo given;
    int builds = 0;
    // Answered by both conversions after their work is done. A test sets a failing code here to
    // see it come back through the provider.
    pyx::result_t result = pyx::sOK;

private:
    pyx::detail::RefCount m_refs{1};
};

// A proxy whose query runs a test's function.
class ScriptedProxy final : public VDSTD::VDBaseImpl<VDNMR::PrivateNetworkProxy, 1>
{
public:
    explicit ScriptedProxy(std::function<VDPAR::Params*()> answer) : m_answer(std::move(answer)) {}
    // Whatever the function throws leaves through this call, which is how the cases below send a
    // null error pointer or a standard exception into the provider.
    VDPAR::Params* QueryPrivateNetwork(const char16_t*) override { return m_answer(); }

private:
    std::function<VDPAR::Params*()> m_answer;
};

// Reads a reference count with a balanced AddRef and Release, relying on Release to answer the
// count that is left. The caller must hold a reference itself, or the Release here would be the
// last one.
long Count(VDSTD::VDBaseQI* object)
{
    object->AddRef();
    return object->Release();
}

std::string Text(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}

// A record that can be told from the supported one by size alone: one product name and one
// agreement id, where the supported record has four ids. Its single id is also the first supported
// id, so comparing only the first entries would not separate the two.
vzm::AcceptedNmrAgreementsInfo Stored()
{
    vzm::AcceptedNmrAgreementsInfo info;
    vzm::product_info::LocalizedProductName name;
    name.lang = pyx::types::string8_t("en");
    name.name = pyx::types::string16_t(u"Older release");
    info.acceptedIn.productName.push_back(name);
    info.acceptedAgreements.push_back(pyx::types::string8_t("VZM_TQ_NMRRequests_5_0"));
    return info;
}

class NmrInfoProviderTest : public ::testing::Test
{
protected:
    NmrInfoProviderTest()
    {
        services.Register(&converter, {vzm::INmrSettingsConverter::IID});
        interfaces.Attach(VDPlugin_CreateInterfaceTable());
        // The sink writes into a member through the captured this, so it must not stay installed
        // longer than the fixture. The destructor removes it.
        VDERR::SetFailureSink(
            [this](const VDERR::FailureRecord& record) { failures.push_back(record); });
    }
    // This body runs before the members are destroyed, so the provider lets go of the interfaces
    // and the converter while both still exist. By then the test body has ended and its local
    // copies of the service are gone.
    ~NmrInfoProviderTest() override
    {
        services::FreeNmrInfoProviderService();
        VDERR::SetFailureSink(nullptr);
    }

    boost::shared_ptr<INmrInfoProviderService> Create()
    {
        return services::CreateNmrInfoProviderService(interfaces.get());
    }
    // The level must match exactly; the same text traced at another level does not count.
    bool Traced(uint32_t level, const std::string& part) const
    {
        for (const vzm_test::TraceEntry& entry : services.host.Find(part))
            if (entry.level == level)
                return true;
        return false;
    }

    FakeConverter converter; // outlives its registration
    // Members are destroyed from the last to the first: the interface table goes before this host,
    // and the host, with the converter's registration, before the converter.
    servicestest::ProductServicesHost services;
    CAutoPtr<VDPlugin::InterfaceTable> interfaces;
    std::vector<VDERR::FailureRecord> failures;
};

TEST_F(NmrInfoProviderTest, OneServiceHoldingTheFirstInterfaces)
{
    EXPECT_FALSE(services::GetNmrInfoProviderService());
    const long before = Count(interfaces.get());
    // The registration may already hold references, so the test compares differences and not
    // absolute counts.
    const uint32_t converterBefore = converter.Refs();
    auto first = Create();
    ASSERT_TRUE(first);
    EXPECT_EQ(first, services::GetNmrInfoProviderService());
    // The configurator that gave the interfaces may go first: the service
    // holds a reference of its own.
    EXPECT_EQ(before + 1, Count(interfaces.get()));
    EXPECT_EQ(converterBefore + 1, converter.Refs());

    // A second table given while a service is installed must be ignored: the same service comes
    // back and the table's count does not move.
    CAutoPtr<VDPlugin::InterfaceTable> other(VDPlugin_CreateInterfaceTable());
    const long otherBefore = Count(other.get());
    EXPECT_EQ(first, services::CreateNmrInfoProviderService(other.get()));
    EXPECT_EQ(otherBefore, Count(other.get()));

    // Freeing empties the pointer; the last copy releases both references.
    services::FreeNmrInfoProviderService();
    EXPECT_FALSE(services::GetNmrInfoProviderService());
    // The count is still one higher here because the local copy keeps the service alive. Only the
    // reset below destroys it and gives both references back.
    EXPECT_EQ(before + 1, Count(interfaces.get()));
    first.reset();
    EXPECT_EQ(before, Count(interfaces.get()));
    EXPECT_EQ(converterBefore, converter.Refs());
}

TEST_F(NmrInfoProviderTest, ConstructionFailuresInstallNothing)
{
    // Caught by hand because the message is checked as well: it has to name the argument that
    // broke the requirement.
    try {
        services::CreateNmrInfoProviderService(nullptr);
        ADD_FAILURE() << "created";
    } catch (
        const code_contracts::NullPointerException<code_contracts::RequireViolationException>& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("pIfaces")) << e.what();
    }
    EXPECT_FALSE(services::GetNmrInfoProviderService());

    pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(0x7E570000u);
    // The interface table is valid this time, so the failure comes from the lookup of the
    // converter. An unchanged count shows that the failed construction leaves no reference to the
    // table behind.
    const long before = Count(interfaces.get());
    EXPECT_THROW(Create(), pyx::CheckResultFailedException);
    EXPECT_FALSE(services::GetNmrInfoProviderService());
    EXPECT_EQ(before, Count(interfaces.get()));
}

TEST_F(NmrInfoProviderTest, PrivateNetworkAgreement)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path() + "/pnmr.params";
    // Replaces the whole configuration file. A null text leaves the NNmrEula entry out, which
    // differs from an entry that has no "ru" text.
    auto write = [&](bool enabled, const char16_t* ruText) {
        CAutoPtr<VDPAR::Params> root(VDPAR_CreateParams());
        root->SetValue(u"Enabled", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(enabled)).get());
        if (ruText) {
            CAutoPtr<VDPAR::Params> texts(VDPAR_CreateParams());
            texts->SetValue(u"ru", CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(ruText)).get());
            root->SetValue(u"NNmrEula",
                           CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(texts.get())).get());
        }
        VDPAR::WriteParamsFile(path, root.get());
    };
    // Created before the file exists, which is the state the "no private network configured" case
    // needs.
    CAutoPtr<VDNMR::PrivateNetworkProxy> proxy(VDNMR_CreatePrivateNetworkProxy(path.c_str()));
    const auto service = Create();

    // Replaces the proxy in the table the service already holds, so the provider has to look the
    // proxy up at each call for the later cases to work.
    auto scripted = [&](std::function<VDPAR::Params*()> answer) {
        interfaces->Set(u"NNMR_PROXY",
                        CAutoPtr<ScriptedProxy>(new ScriptedProxy(std::move(answer))).get());
    };
    // The cases run in order and build on each other. The second installs the file-based proxy,
    // and the next four only rewrite its file, so they fail if moved before it or after a scripted
    // proxy. Four cases answer sOK but only "agreement text" writes the output, so success alone
    // does not tell a caller that there is a text.
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        pyx::result_t result;
        std::u16string eula; // "untouched" when not written
        bool pnmrUsed;
        int reported; // the code reported to the console, 0 for none
        // The space at the start of " NMR is used" matters: without it the text would also be
        // found inside " PNMR is used".
        const char* trace;
    } cases[] = {
        {"no proxy", [&] { interfaces->Set(u"NNMR_PROXY", nullptr); }, kNotSupported, u"untouched",
         false, 0, "NNMR_PROXY not supported for PNMR"},
        {"no private network configured", [&] { interfaces->Set(u"NNMR_PROXY", proxy.get()); },
         pyx::sOK, u"untouched", false, 0, " NMR is used"},
        {"switched off: no container", [&] { write(false, u"x"); }, pyx::sOK, u"untouched", false,
         0, ""},
        {"no agreement text", [&] { write(true, nullptr); }, pyx::sOK, u"untouched", true, 0, ""},
        {"agreement text", [&] { write(true, u"Соглашение"); }, pyx::sOK, u"Соглашение", true, 0,
         ""},
        {"unreadable configuration", [&] { testsupport::WriteFile(path, "not a tree"); },
         kConsoleFailure, u"untouched", false, VDERR::kParamsFileSyntax,
         " Cannot get eula for PNMR"},
        {"null console error",
         [&] { scripted([]() -> VDPAR::Params* { throw static_cast<VDERR::Error*>(nullptr); }); },
         kConsoleFailure, u"untouched", false, VDERR::kNullError, " Cannot get eula for PNMR"},
        {"standard exception",
         [&] { scripted([]() -> VDPAR::Params* { throw std::runtime_error("proxy broke"); }); },
         kUnexpected, u"untouched", false, 0, " Unexpected get eula for PNMR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Cleared after the arrangement, so that only traces and failures of the call under test
        // are counted.
        services.host.Clear();
        failures.clear();
        std::u16string eula = u"untouched";
        EXPECT_EQ(c.result, service->GetLnmr(u"ru", eula));
        EXPECT_EQ(c.eula, eula);
        // Checked in both directions: the trace must be there when the private network is used and
        // must be absent otherwise.
        EXPECT_EQ(c.pnmrUsed, Traced(700, " PNMR is used"));
        if (c.reported) {
            // An assertion that ends the test, since the next line reads the first element.
            ASSERT_EQ(1u, failures.size());
            EXPECT_EQ(c.reported, failures[0].code);
        } else {
            EXPECT_TRUE(failures.empty());
        }
        if (*c.trace) {
            EXPECT_FALSE(services.host.Find(c.trace).empty());
        }
    }
    // Each round clears the host, so this sees only the traces of the last case, the standard
    // exception, whose message must have been traced.
    EXPECT_TRUE(Traced(700, "proxy broke"));
}

TEST_F(NmrInfoProviderTest, ProductNameByLanguage)
{
    const auto service = Create();
    vzm::AcceptedNmrAgreementsInfo current;
    EXPECT_EQ(pyx::sOK, service->GetSupportedAgreements(current));
    const vzm::AcceptedNmrAgreementsInfo englishOnly = Stored();
    const vzm::AcceptedNmrAgreementsInfo none;

    // A result of 1 still delivers a name: "RU" does not match "ru", so the English name is
    // answered, and "de" against a record with only "en" gives "Older release". Only a record
    // without names fails, and it leaves the output untouched.
    const struct
    {
        const vzm::AcceptedNmrAgreementsInfo* info;
        const char* language;
        pyx::result_t result;
        std::u16string name;
    } cases[] = {
        {&current, "ru", pyx::sOK, vzm::product_info::kProductNames[1].name},
        {&current, "ja", pyx::sOK, vzm::product_info::kEnglishProductName},
        {&current, "RU", 1, vzm::product_info::kEnglishProductName}, // exact match only
        {&englishOnly, "de", 1, u"Older release"},
        {&englishOnly, "en", pyx::sOK, u"Older release"},
        {&none, "en", kNoProductName, u"untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        std::u16string name = u"untouched";
        EXPECT_EQ(c.result, service->GetProductName(*c.info, c.language, name));
        EXPECT_EQ(c.name, name);
    }
    // The loop does not clear the host, so the traces of all its calls are still there. This one
    // comes from the calls with the stored record and fixes the text form of both lists.
    EXPECT_TRUE(Traced(800, "NmrInfoProviderService::GetProductName: info: {acceptedIn=[en: "
                            "Older release], acceptedAgreements=[VZM_TQ_NMRRequests_5_0]}"));
}

TEST_F(NmrInfoProviderTest, SupportedAgreementsAndForwarding)
{
    const auto service = Create();
    // Starts from a filled record to show that the call replaces and does not append: an appended
    // list would hold 1 + 4 = 5 ids, not 4.
    vzm::AcceptedNmrAgreementsInfo info = Stored();
    EXPECT_EQ(pyx::sOK, service->GetSupportedAgreements(info));
    ASSERT_EQ(vzm::product_info::kProductNameCount, info.acceptedIn.productName.size());
    for (size_t i = 0; i < vzm::product_info::kProductNameCount; ++i) {
        EXPECT_EQ(vzm::product_info::kProductNames[i].lang,
                  Text(info.acceptedIn.productName[i].lang));
        EXPECT_EQ(std::u16string(vzm::product_info::kProductNames[i].name),
                  std::u16string(info.acceptedIn.productName[i].name.data(),
                                 info.acceptedIn.productName[i].name.size()));
    }
    const std::vector<std::string> ids = {"VZM_TQ_NMRRequests_5_0", "VZM_TQ_NMRStatistics_5_0",
                                          "VZM_TQ_NMRRequests_6_0", "VZM_TQ_NMRStatistics_6_0"};
    ASSERT_EQ(ids.size(), info.acceptedAgreements.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], Text(info.acceptedAgreements[i]));

    // Results of the converter come back unchanged; the compatibility of the
    // short extraction is dropped.
    converter.result = static_cast<pyx::result_t>(0x8000004Cu);
    vzm::NmrPolicySettings settings;
    vzm::NmrSwitchSettings_5_0 on;
    on.isNmrEnabled = true;
    settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(on);
    vzm::NmrSwitchSettings_5_0 switches;
    // The converter fails here but has filled the switches, and both the code and the output must
    // arrive.
    EXPECT_EQ(converter.result, service->ExtractNmrSwitchSettings(settings, switches));
    EXPECT_TRUE(switches.isNmrEnabled);
    compat::Enum compatibility = compat::Exact;
    EXPECT_EQ(converter.result,
              service->ExtractNmrSwitchSettings(settings, switches, compatibility));
    EXPECT_EQ(compat::StatisticsAgreementMissing, compatibility);
    // One failing code is expected from all three ways of building, with given agreements, from
    // switches alone and as an update, so none of them may replace the converter's result.
    EXPECT_EQ(converter.result, service->BuildNmrPolicySettings(on, Stored(), settings));
    EXPECT_EQ(converter.result, service->BuildNmrPolicySettings(on, settings));
    EXPECT_EQ(converter.result, service->UpdateNmrPolicySettings(on, settings));
}

// Building from switches alone records the supported agreements only when a
// switch needs them; otherwise, like an update, the stored record stays.
TEST_F(NmrInfoProviderTest, BuildRecordsAgreementsOnlyForSwitchesThatNeedThem)
{
    const auto service = Create();
    vzm::AcceptedNmrAgreementsInfo supported;
    service->GetSupportedAgreements(supported);
    // The last column is the expectation for a build. Either of the first two switches is enough
    // to record the supported agreements, while the third alone, as in the fourth row, leaves the
    // stored record in place.
    const struct
    {
        bool nmr, extended, lnmr, recordsSupported;
    } cases[] = {{true, false, false, true},
                 {false, true, false, true},
                 {true, true, true, true},
                 {false, false, true, false},
                 {false, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nmr << c.extended << c.lnmr);
        vzm::NmrSwitchSettings_5_0 switches;
        switches.isNmrEnabled = c.nmr;
        switches.isExtendedNmrEnabled = c.extended;
        switches.isLnmrEnabled = c.lnmr;
        for (bool update : {false, true}) {
            vzm::NmrPolicySettings settings;
            // Both rounds start from the older record, so a kept record shows one agreement id and
            // a replaced one shows four.
            settings.agreementsInfo = Stored();
            EXPECT_EQ(pyx::sOK, update ? service->UpdateNmrPolicySettings(switches, settings)
                                       : service->BuildNmrPolicySettings(switches, settings));
            const bool records = c.recordsSupported && !update;
            // One branch is a variable and the other a temporary, so the expression yields a
            // temporary copy, which the reference keeps alive to the end of the block.
            const auto& expected = records ? supported : Stored();
            // Ends the test when the sizes differ, because the loop below indexes both lists by
            // the expected size.
            ASSERT_EQ(expected.acceptedAgreements.size(),
                      settings.agreementsInfo.acceptedAgreements.size());
            for (size_t i = 0; i < expected.acceptedAgreements.size(); ++i)
                EXPECT_EQ(Text(expected.acceptedAgreements[i]),
                          Text(settings.agreementsInfo.acceptedAgreements[i]));
            EXPECT_EQ(expected.acceptedIn.productName.size(),
                      settings.agreementsInfo.acceptedIn.productName.size());
            ASSERT_TRUE(settings.settings_5_0.has_value());
            // The new switches have to be stored in every combination, also where the agreements
            // stay as they were.
            EXPECT_EQ(c.lnmr, settings.settings_5_0.get().isLnmrEnabled);
        }
    }
}

} // namespace
