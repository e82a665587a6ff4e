// The reputation-network settings converter: building the settings and the
// consent check when the switches are extracted again.
#include "nmr_settings_converter_impl.h"
#include "policy_fixture.h"

#include <testsupport/module_checks.h>

#include <tuple>

namespace {

using namespace vzm_policy_test;
using vzm::AcceptedNmrAgreementsInfo;
using vzm::NmrPolicySettings;
using vzm::NmrSwitchSettings_5_0;
namespace compat = vzm::nmr_settings_compatibility;

constexpr pyx::clsid_t kNmrClass = 0xFA1D924Du;

// The arguments are positional in the order isNmrEnabled, isExtendedNmrEnabled, isLnmrEnabled, the
// same order Tie uses, so Switches(true, false, true) leaves only the extended flag off.
NmrSwitchSettings_5_0 Switches(bool nmr, bool extended, bool lnmr)
{
    NmrSwitchSettings_5_0 s;
    s.isNmrEnabled = nmr;
    s.isExtendedNmrEnabled = extended;
    s.isLnmrEnabled = lnmr;
    return s;
}
// Turns the three flags into a tuple so that one EXPECT_EQ compares them together. A flag that is
// not listed here takes no part in the comparisons below.
auto Tie(const NmrSwitchSettings_5_0& s)
{
    return std::make_tuple(s.isNmrEnabled, s.isExtendedNmrEnabled, s.isLnmrEnabled);
}
// Keeps the ids in the given order and leaves acceptedIn at its default, which the replacement
// test further down relies on.
AcceptedNmrAgreementsInfo Agreements(std::initializer_list<const char*> ids)
{
    AcceptedNmrAgreementsInfo info;
    for (const char* id : ids)
        info.acceptedAgreements.push_back(pyx::types::string8_t(id));
    return info;
}

using NmrConverter = PolicyModuleTest;

TEST_F(NmrConverter, EntryServesTheConverter)
{
    testsupport::ExpectModuleContract(PolicyModule(), {{kNmrClass, 0x448B0F10u, 0x58027B33u}});
}

// Each row makes a round trip: BuildNmrPolicySettings stores the switches with the agreements and
// must succeed even when consent is missing, and only ExtractNmrSwitchSettings reports the gap and
// turns off what is not covered.
TEST_F(NmrConverter, ConsentDecidesWhatTheSwitchesKeep)
{
    auto converter = Create<vzm::INmrSettingsConverter>(kNmrClass);
    ASSERT_TRUE(converter);
    const char* requests = "VZM_TQ_NMRRequests_6_0";
    const char* statistics = "VZM_TQ_NMRStatistics_6_0";
    // stored and accepted go into the build; compatibility and extracted are what the extraction
    // must answer.
    struct Row
    {
        NmrSwitchSettings_5_0 stored;
        AcceptedNmrAgreementsInfo accepted;
        compat::Enum compatibility;
        NmrSwitchSettings_5_0 extracted;
    };
    // With requests accepted but not statistics, (1,1,1) comes back as (1,0,1): only the extended
    // flag falls. isLnmrEnabled alone needs no agreement and stays Exact. Ids ending in 5_0 do not
    // count, and neither do ids in another letter case: in the last row the statistics id is
    // right, yet the miscased requests id still costs the extended flag and gives
    // NmrAgreementMissing.
    const Row rows[] = {
        {Switches(true, false, false), Agreements({requests}), compat::Exact,
         Switches(true, false, false)},
        {Switches(true, false, false), Agreements({}), compat::NmrAgreementMissing,
         Switches(false, false, false)},
        {Switches(true, true, true), Agreements({requests}), compat::StatisticsAgreementMissing,
         Switches(true, false, true)},
        {Switches(true, true, true), Agreements({statistics, requests}), compat::Exact,
         Switches(true, true, true)},
        {Switches(false, false, true), Agreements({}), compat::Exact, Switches(false, false, true)},
        {Switches(false, true, false),
         Agreements({"VZM_TQ_NMRRequests_5_0", "VZM_TQ_NMRStatistics_5_0"}),
         compat::NmrAgreementMissing, Switches(false, false, false)},
        {Switches(true, false, false), Agreements({"vzm_tq_nmrrequests_6_0"}),
         compat::NmrAgreementMissing, Switches(false, false, false)},
        {Switches(false, true, false), Agreements({"VZM_TQ_NMRREQUESTS_6_0", statistics}),
         compat::NmrAgreementMissing, Switches(false, false, false)},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        const Row& row = rows[i];
        NmrPolicySettings settings;
        ASSERT_EQ(converter->BuildNmrPolicySettings(row.stored, row.accepted, settings), pyx::sOK);
        // Starts with all flags on, so a row that expects false passes only if the extraction
        // really writes the flag.
        NmrSwitchSettings_5_0 extracted = Switches(true, true, true);
        compat::Enum compatibility{};
        ASSERT_EQ(converter->ExtractNmrSwitchSettings(settings, extracted, compatibility),
                  pyx::sOK);
        EXPECT_EQ(compatibility, row.compatibility) << "row " << i;
        EXPECT_EQ(Tie(extracted), Tie(row.extracted)) << "row " << i;
    }
    // The tracer is not cleared between rows, so these lines may come from any of them; the second
    // fits the rows that accept requests without statistics.
    EXPECT_TRUE(HasLine(500, "but we don't have accepted NMR agreement"));
    EXPECT_TRUE(HasLine(
        700, "UpdateNmrSwitchSettingsByAgreementsInfo: hasNmrRequests=1, hasNmrStatistics=0"));
}

TEST_F(NmrConverter, NoStoredSwitchesLeaveTheOutputAlone)
{
    auto converter = Create<vzm::INmrSettingsConverter>(kNmrClass);
    NmrPolicySettings settings;
    // Agreements are present but settings_5_0 is never set, so there are no switches to check the
    // consent against.
    settings.agreementsInfo = Agreements({"VZM_TQ_NMRRequests_6_0"});
    // A mixed pattern, so that both clearing the flags and setting them all would show up in the
    // comparison below.
    NmrSwitchSettings_5_0 switches = Switches(true, false, true);
    // Set to Exact beforehand, so NoSwitchSettings can only come from the call. The call itself
    // returns sOK, which means a caller must read the compatibility value to learn that the
    // switches were not filled.
    compat::Enum compatibility = compat::Exact;
    EXPECT_EQ(converter->ExtractNmrSwitchSettings(settings, switches, compatibility), pyx::sOK);
    EXPECT_EQ(compatibility, compat::NoSwitchSettings);
    EXPECT_EQ(Tie(switches), Tie(Switches(true, false, true)));
    EXPECT_TRUE(HasLine(800,
                        "vzm::NmrSettingsConverterImpl::ExtractNmrSwitchSettings(nmrPolicySettings="
                        "{agreementsInfo={acceptedIn={"));
    // The closing brackets follow the agreement list directly: a settings_5_0 that is not set
    // leaves no trace in the text.
    EXPECT_TRUE(HasLine(800, "acceptedAgreements=[VZM_TQ_NMRRequests_6_0]}}"));
}

TEST_F(NmrConverter, BuildingReplacesAgreementsAndKeepsTheLastSwitches)
{
    auto converter = Create<vzm::INmrSettingsConverter>(kNmrClass);
    NmrPolicySettings settings;
    AcceptedNmrAgreementsInfo first = Agreements({"a", "b"});
    // Gives the first build a product name entry that the second one lacks, so the final check can
    // tell replacing acceptedIn from merging into it.
    first.acceptedIn.productName.resize(1);
    ASSERT_EQ(converter->BuildNmrPolicySettings(Switches(true, true, false), first, settings),
              pyx::sOK);
    // Builds into the same settings object again. The agreements must end as just "c", not "a",
    // "b", "c", and the switches as (0,0,1) with nothing kept from (1,1,0).
    ASSERT_EQ(converter->BuildNmrPolicySettings(Switches(false, false, true), Agreements({"c"}),
                                                settings),
              pyx::sOK);
    ASSERT_TRUE(settings.settings_5_0.has_value());
    EXPECT_EQ(Tie(settings.settings_5_0.get()), Tie(Switches(false, false, true)));
    ASSERT_EQ(settings.agreementsInfo.acceptedAgreements.size(), 1u);
    EXPECT_TRUE(settings.agreementsInfo.acceptedIn.productName.empty());
}

TEST(NmrTextForms, DescribeSettingsAgreementsAndSwitches)
{
    NmrPolicySettings settings;
    settings.agreementsInfo = Agreements({"x", "y"});
    vzm::product_info::LocalizedProductName name;
    name.lang = pyx::types::string8_t("en");
    name.name = pyx::types::string16_t(u"Vezmir");
    settings.agreementsInfo.acceptedIn.productName.push_back(name);
    // acceptedIn is written as indented JSON with its own line breaks, while the agreement ids are
    // a plain comma-separated list. The exact text is compared, so a change of indentation fails
    // here.
    EXPECT_EQ(vzm::DescribeNmrPolicySettings(settings),
              "{agreementsInfo={acceptedIn={\n    \"productName\": [\n        {\n            "
              "\"lang\": \"en\",\n            \"name\": \"Vezmir\"\n        }\n    ]\n}\n, "
              "acceptedAgreements=[x, y]}}");
    settings.settings_5_0.set(Switches(true, false, true));
    const std::string text = vzm::DescribeNmrPolicySettings(settings);
    // Only the end is compared, because setting the switches adds text after the agreement list;
    // flags are written as 1 and 0.
    const std::string tail =
        "y]}, settings_5_0={isNmrEnabled=1, isExtendedNmrEnabled=0, isLnmrEnabled=1}}";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

} // namespace
