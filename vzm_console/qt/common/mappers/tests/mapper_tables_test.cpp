/*
 * Checks the conversions between product values and UI values against literal numbers, so a
 * changed table row shows up as a failed expectation. The fixture tests convert first and then
 * drain the recorded trace with TakeMisses: an empty result shows that no lookup traced a fallback
 * to its default, and an exact count ties misses to their lines. The plain tests build their own
 * ValueMapper and MapperPair tables to exercise duplicate refusal, strict lookup and both lookup
 * forms. The last test repeats a mix of conversions on several threads and compares them with a
 * sequential run.
 */
#include <qt/common/mappers/mapper_tables.h>

#include "framework/tests/service_host_fixture.h"

#include <network_services/http_client.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace framework::mappers;
using Rows = std::vector<std::pair<int, uint32_t>>; // UI value, product value

// gtest builds a new fixture object for each test, but within one test the recorded lines pile up
// until TakeMisses is called. A test that checks an exact number of misses must therefore drain
// the lines of earlier conversions first.
class MapperTablesTest : public ::testing::Test
{
protected:
    // The level-300 mapper lines written since the last call.
    std::vector<std::string> TakeMisses()
    {
        std::vector<std::string> lines;
        for (const vzm_test::TraceEntry& entry : m_base.Find("Mappers: ")) {
            // A wrong level is reported but does not stop the loop, so the caller still gets the
            // line and its count stays right.
            EXPECT_EQ(300u, entry.level);
            lines.push_back(entry.text);
        }
        // Without this step the next call would return the same lines again, and both the empty
        // checks and the exact counts after it would fail. The texts were copied above, so the
        // result does not depend on the recording.
        m_base.Clear();
        return lines;
    }

    // Every row in both directions, without a trace line.
    template <class Ui, class Product, class Make>
    void ExpectPairRows(const framework::MapperPair<Ui, Product>& mapper, const Rows& rows,
                        Make make, const char* table)
    {
        // Rows hold plain numbers, and `make` turns the product number into the type the mapper
        // takes. For the AvScanLevel row {1, 0}, product value 0 must give UI 1, and UI 1 must
        // give product value 0 back.
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(table) + " UI " + std::to_string(row.first));
            EXPECT_EQ(static_cast<Ui>(row.first), mapper.ToUi(make(row.second)));
            EXPECT_TRUE(mapper.FromUi(static_cast<Ui>(row.first)) == make(row.second));
        }
        // Equal values alone do not prove that a row exists. If the row {0, 0} were dropped from a
        // table whose default is 0, both comparisons above would still pass; only the trace line
        // of the miss would give it away.
        EXPECT_TRUE(TakeMisses().empty()) << table;
    }

    // Declared before m_base, so it is constructed first and destroyed last; swapping the two
    // members would reverse both orders.
    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
};

template <class V> auto Stored()
{
    // For product types that wrap a stored number. The cast goes to the type's own value_type,
    // which may be narrower than 32 bits, so row numbers must fit it or they would be cut off
    // silently.
    return [](uint32_t n) { return V::FromValue(static_cast<typename V::value_type>(n)); };
}
template <class E> auto Plain()
{
    // For product values that are ordinary enumerations, where a cast from the row number is
    // enough.
    return [](uint32_t n) { return static_cast<E>(n); };
}

// Shared by several tables below whose numbers agree on both sides. Changing a row here changes
// what each of them is tested against.
const Rows kActions = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
const Rows kAvailability = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};

TEST_F(MapperTablesTest, EveryRowOfThePairsConvertsBothWays)
{
    // The two numberings part after 2: UI 3 pairs with product 4 and UI 4 with product 5. Product
    // 3 has no row here, so a plain cast between the two sides would be wrong.
    ExpectPairRows(ActionForInfectedMapper(), {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}},
                   Stored<ActionForInfectedValue>(), "ActionForInfected");
    ExpectPairRows(ActivityScannerActionMapper(), kActions, Stored<ActivityScannerActionValue>(),
                   "ActivityScannerAction");
    ExpectPairRows(AttackBlockerActionMapper(), kActions, Stored<AttackBlockerActionValue>(),
                   "AttackBlockerAction");
    ExpectPairRows(AvailabilityStatusMapper(), kAvailability,
                   Plain<::services::AvailabilityStatus::Type>(), "AvailabilityStatus");
    ExpectPairRows(NetworkAvailabilityStatusMapper(), kAvailability,
                   Plain<::services::NetworkAvailabilityStatus::Type>(),
                   "NetworkAvailabilityStatus");
    ExpectPairRows(CertificateValidationVerdictMapper(), {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
                   Plain<::services::CertificateValidityLogicResult::Type>(), "Verdict");
    // The values are single bits, so 3 is a combination rather than a row, and 0 is no row either.
    // Combinations are covered by the bit set test further down.
    ExpectPairRows(DetectCategoryMapper(), {{1, 1}, {2, 2}, {4, 4}}, Stored<DetectCategoryValue>(),
                   "DetectCategory");
    ExpectPairRows(HeuristicLevelMapper(), {{0, 0}, {1, 1}, {2, 2}}, Stored<HeuristicLevelValue>(),
                   "HeuristicLevel");
    ExpectPairRows(MobTypeMapper(),
                   {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}},
                   Stored<MobTypeValue>(), "MobType");
    ExpectPairRows(NetworkAddressTypeMapper(), {{0, 0}, {1, 1}}, Stored<NetworkAddressTypeValue>(),
                   "NetworkAddressType");
    ExpectPairRows(NetworkFilterExcludeActionMapper(), kActions,
                   Stored<NetworkFilterExcludeActionValue>(), "NetworkFilterExcludeAction");
    ExpectPairRows(NetworkProtectionModeMapper(), {{0, 0}, {1, 1}, {2, 2}},
                   Plain<::services::NetworkProtectionMode::Type>(), "NetworkProtectionMode");
    ExpectPairRows(NetworkProtectionStatusMapper(), {{0, 0}, {1, 1}, {2, 2}},
                   Plain<::services::NetworkProtectionStatus::Type>(), "NetworkProtectionStatus");
    ExpectPairRows(NsxProtectableStatusMapper(), {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
                   Plain<::services::NsxProtectableStatus::Type>(), "NsxProtectableStatus");
    // The UI numbers run one ahead of the stored ones, with stored 0xFFFFFFFF as UI 0. The stored
    // side is unsigned, so this key is the highest of the table and not -1 next to 0.
    ExpectPairRows(AvScanLevelMapper(), {{0, 0xFFFFFFFFu}, {1, 0}, {2, 1}, {3, 2}},
                   Stored<AvScanLevelValue>(), "AvScanLevel");
    ExpectPairRows(ScanTargetTypeMapper(), {{0, 0}, {1, 1}}, Stored<ScanTargetTypeValue>(),
                   "ScanTargetType");
    ExpectPairRows(UrlFilterActionMapper(), {{0, 0}, {1, 1}, {2, 2}},
                   Stored<UrlFilterActionValue>(), "UrlFilterAction");

    // Language codes are strings and do not fit the numeric Rows, so they get their own loop in
    // both directions.
    const std::vector<std::pair<LanguageType::Type, const char*>> languages = {
        {LanguageType::ru, "ru"}, {LanguageType::en, "en"},           {LanguageType::de, "de"},
        {LanguageType::fr, "fr"}, {LanguageType::zh_Hans, "zh-Hans"}, {LanguageType::ja, "ja"}};
    for (const auto& row : languages) {
        EXPECT_EQ(row.first, ToUiLanguageType(LanguageCode(row.second)));
        EXPECT_EQ(LanguageCode(row.second), FromUiLanguageType(row.first));
    }
    // Needed above all for "en": that is also the UI default for an unknown code, so a dropped
    // "en" row would still convert correctly in the direction to the UI.
    EXPECT_TRUE(TakeMisses().empty());
}

TEST_F(MapperTablesTest, EveryRowOfTheOneWayTablesConvertsToTheUi)
{
    // Pairs of product value and UI value, the reverse of the order in Rows. Products 18, 19 and
    // 20 all become UI 0, so this table cannot be inverted and has no way back. Product 25 maps to
    // 1, which is also the default, so only the trace check at the end tells its row from a miss.
    const std::vector<std::pair<int, int>> certificate = {
        {1, 4},  {2, 3},  {3, 9},  {4, 2},  {5, 5},   {6, 10},  {7, 8}, {17, 7},
        {18, 0}, {19, 0}, {20, 0}, {21, 6}, {23, 11}, {24, 12}, {25, 1}};
    for (const auto& row : certificate)
        EXPECT_EQ(row.second,
                  ToUiCertificateValidationResult(
                      static_cast<::services::CertificateValidateResult::Type>(row.first)))
            << row.first;
    EXPECT_EQ(ProtectionPowerStateType::Undefined,
              ToUiPowerState(::services::PowerState::Undefined));
    EXPECT_EQ(ProtectionPowerStateType::PowerOn, ToUiPowerState(::services::PowerState::PowerOn));
    EXPECT_EQ(ProtectionPowerStateType::PowerOff, ToUiPowerState(::services::PowerState::PowerOff));
    EXPECT_EQ(ProtectionStateType::NotProtected,
              ToUiProtectionState(::services::ProtectionState::NotProtected));
    EXPECT_EQ(ProtectionStateType::Protected,
              ToUiProtectionState(::services::ProtectionState::Protected));
    // From here on the UI enumerations repeat the product numbers, so the loop counter serves as
    // both input and expected result.
    for (int n = 0; n <= 4; ++n)
        EXPECT_EQ(
            n, ToUiProtectionProfileType(static_cast<::services::ProtectionProfileType::Type>(n)));
    for (int n = 0; n <= 2; ++n)
        EXPECT_EQ(n, ToUiPlatformType(static_cast<::services::PlatformType::Type>(n)));
    for (int n = 0; n <= 3; ++n)
        EXPECT_EQ(n, ToUiVmType(static_cast<::services::VmType::Type>(n)));
    EXPECT_TRUE(TakeMisses().empty());
}

TEST_F(MapperTablesTest, EveryResultCodeRowAndItsDefault)
{
    // Pairs of result code and UI value. The codes are kept unsigned so that they can be written
    // in hexadecimal, and are cast to int only when they are converted.
    std::vector<std::pair<uint32_t, int>> rows = {{0x00000000u, 0}, {0x00000001u, 1}};
    // Adds `count` rows in which code and UI value rise together. For example, range(0x8000004Au,
    // 9, 4) adds 0x8000004A to 0x8000004D as UI 9 to 12.
    auto range = [&rows](uint32_t first, int ui, int count) {
        for (int i = 0; i < count; ++i)
            rows.emplace_back(first + i, ui + i);
    };
    range(0x80000040u, 2, 7);
    range(0x8000004Au, 9, 4);
    range(0x8000004Fu, 13, 3);
    range(0x80000057u, 16, 8);
    range(0x80000062u, 24, 11);
    range(0x80000071u, 35, 5);
    // These codes are isolated or break the rising order, so they are listed singly: 0xA0010003
    // becomes 58 while 0xA0010004 becomes 49, and 0xA0010008 becomes 48.
    rows.insert(rows.end(), {{0x80000001u, 40},
                             {0x80000180u, 41},
                             {0x80000221u, 42},
                             {0x80010102u, 45},
                             {0xA0010001u, 46},
                             {0xA0010002u, 47},
                             {0xA0010003u, 58},
                             {0xA0010004u, 49},
                             {0xA0010005u, 50},
                             {0xA0010006u, 51},
                             {0xA0010007u, 52},
                             {0xA0010008u, 48},
                             {0xA0010009u, 55},
                             {0xA001000Au, 56},
                             {0xA001000Bu, 57},
                             {0xA0770001u, 59}});
    // Guards the list itself against a mistyped range count: 2 single rows, 38 from the ranges (7
    // + 4 + 3 + 8 + 11 + 5) and 16 more make 56.
    ASSERT_EQ(56u, rows.size());
    for (const auto& row : rows)
        EXPECT_EQ(row.second, ToUiResultCode(static_cast<int>(row.first))) << std::hex << row.first;
    EXPECT_TRUE(TakeMisses().empty());

    // Both codes lie in gaps between the ranges: the first range ends at 0x80000046 and the next
    // starts at 0x8000004A, while 0x8000004E sits between 0x8000004D and 0x8000004F.
    EXPECT_EQ(ResultCode::Unexpected, ToUiResultCode(static_cast<int>(0x80000047u)));
    EXPECT_EQ(ResultCode::Unexpected, ToUiResultCode(static_cast<int>(0x8000004Eu)));
    const auto misses = TakeMisses();
    // Fatal on purpose of the next check: misses[1] may only be read once the size is known to be
    // 2.
    ASSERT_EQ(2u, misses.size());
    // Keys of type int are written as signed decimals, so 0x8000004E appears as -2147483648 + 78 =
    // -2147483570. The type name comes from the demangled typeid, so renaming the template or the
    // enumeration changes this text.
    EXPECT_NE(std::string::npos, misses[1].find("UI\tMappers: Mapping for value -2147483570 "
                                                "is not defined in framework::ValueMapper<int, "
                                                "ResultCode::Type>"))
        << misses[1];
}

// Every code with which the host's HTTP client ends a request shows as a
// UI code of its own: no connection failure reads "Unexpected".
TEST_F(MapperTablesTest, TheHostClientsFailuresHaveUiCodes)
{
    using namespace network_services;
    // The UI side is given by name, so the test does not depend on the enumeration's numbers. Some
    // failures share a general meaning: rejected credentials show as InvalidArgument and an
    // oversized body as InvalidSize.
    const std::pair<pyx::result_t, ResultCode::Type> cases[] = {
        {kHttpErrorInvalidCertificatesPath, ResultCode::InvalidSslCertificatesPath},
        {kHttpErrorInvalidPeerCertificate, ResultCode::InvalidPeerCertificate},
        {kHttpErrorWrongAddress, ResultCode::WrongAddress},
        {kHttpErrorCouldntResolveProxy, ResultCode::CouldntResolveProxy},
        {kHttpErrorCouldntResolveHost, ResultCode::CouldntResolveHost},
        {kHttpErrorCouldntConnect, ResultCode::CouldntConnect},
        {kHttpErrorSslConnectError, ResultCode::SslConnectError},
        {kHttpErrorProxyConnectForbidden, ResultCode::ProxyConnectForbidden},
        {kHttpErrorProxyConnectNoAuth, ResultCode::ProxyConnectNoAuth},
        {kHttpErrorProxyConnectOther, ResultCode::ProxyConnectOther},
        {kHttpErrorAccessDenied, ResultCode::AccessDenied},
        {kHttpErrorCredentials, ResultCode::InvalidArgument},
        {kHttpErrorTimeout, ResultCode::Timeout},
        {kHttpErrorCancelled, ResultCode::OperationCanceled},
        {kHttpErrorBodyTooLarge, ResultCode::InvalidSize},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(expected, ToUiResultCode(code)) << std::hex << code;
    // Proves that each expected value came from a row and not from the default.
    EXPECT_TRUE(TakeMisses().empty());
}

// What a value without a row becomes, and that each miss writes one line
// naming the key as the table stores it.
TEST_F(MapperTablesTest, MissesGiveTheDefaultWithOneTraceLine)
{
    // `got` holds the result of a conversion that has already run, and `keyText` the part of the
    // trace line that names its key.
    struct Case
    {
        const char* name;
        int got;
        int expected;
        const char* keyText;
    };
    // The conversions run while this array is initialized, and a braced list is evaluated from
    // left to right. The trace lines therefore come in the order of the cases, which the index
    // comparison below relies on. A conversion added here that finds a row would write no line and
    // shift the rest. The space that ends each key text keeps "value 9 " from matching a longer
    // number such as 90.
    const Case cases[] = {
        {"pass action", ToUiActionForInfected(ActionForInfectedValue::FromValue(6)), 0, "value 6 "},
        {"stored 0xFFFFFFFE", ToUiHeuristicLevel(HeuristicLevelValue::FromValue(0xFFFFFFFEu)), 0,
         "value 4294967294 "},
        {"8-bit address type", ToUiNetworkAddressType(NetworkAddressTypeValue::FromValue(200)), 0,
         "value 200 "},
        {"mob type 9", ToUiMobType(MobTypeValue::FromValue(9)), 0, "value 9 "},
        {"protection state 2",
         ToUiProtectionState(static_cast<::services::ProtectionState::Type>(2)), 1, "value 2 "},
        {"certificate 8",
         ToUiCertificateValidationResult(
             static_cast<::services::CertificateValidateResult::Type>(8)),
         1, "value 8 "},
        {"detect category 8", ToUiDetectCategory(DetectCategoryValue::FromValue(8)), 0, "value 8 "},
        {"UI zh_Hant", static_cast<int>(FromUiLanguageType(LanguageType::zh_Hant).size()), 0,
         "value 5 "},
        {"scan level from UI",
         static_cast<int>(FromUiAvScanLevel(static_cast<AvScanLevelType::Type>(9)).value()), 0,
         "value 9 "},
    };
    // The defaults are not all zero: an unknown protection state and an unknown certificate result
    // both become 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.got);
    }
    const auto misses = TakeMisses();
    // Must be fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), misses.size());
    for (size_t i = 0; i < misses.size(); ++i) {
        // Position 0 requires the line to start with this text, whereas the key and the type name
        // may stand anywhere after it.
        EXPECT_EQ(0u, misses[i].find("UI\tMappers: Mapping for value ")) << misses[i];
        EXPECT_NE(std::string::npos, misses[i].find(cases[i].keyText)) << misses[i];
        EXPECT_NE(std::string::npos, misses[i].find("framework::ValueMapper<")) << misses[i];
    }
}

TEST_F(MapperTablesTest, LanguageCodesAreComparedExactly)
{
    // None of these matches a row: a difference in case, as in "EN", or a trailing space, as in
    // "en ", is enough. The result is the default en each time, which looks like a successful
    // match, so the four trace lines are the real evidence.
    for (const char* code : {"zh-Hant", "EN", "", "en "})
        EXPECT_EQ(LanguageType::en, ToUiLanguageType(LanguageCode(code))) << code;
    const auto misses = TakeMisses();
    ASSERT_EQ(4u, misses.size());
    EXPECT_NE(std::string::npos, misses[1].find("Mapping for value EN is not defined in"));
    EXPECT_EQ(LanguageType::zh_Hans, ToUiLanguageType(LanguageCode("zh-Hans")));
}

TEST_F(MapperTablesTest, DetectCategoryBitSets)
{
    using Flags = DetectCategory::Types;
    // Bits outside 1, 2 and 4 are dropped rather than treated as a miss: 8 becomes 0, and 0xFF
    // becomes 7 without a trace line. This differs from converting a single category, where 8 is a
    // miss that is traced.
    const std::vector<std::pair<uint32_t, int>> toUi = {{0, 0}, {8, 0}, {7, 7}, {5, 5}, {0xFF, 7}};
    for (const auto& row : toUi)
        EXPECT_EQ(row.second, int(ToUiDetectCategories(row.first))) << row.first;
    EXPECT_EQ(0u, FromUiDetectCategories(Flags()));
    EXPECT_EQ(5u, FromUiDetectCategories(Flags(DetectCategory::Other | DetectCategory::Trojan)));
    EXPECT_EQ(7u, FromUiDetectCategories(Flags(0xFF)));
    EXPECT_TRUE(TakeMisses().empty());
}

// A page writes back through these: what the UI cannot show survives an
// unchanged setting, and a changed one is written.
TEST_F(MapperTablesTest, KeepingWriteBackConversions)
{
    // Product value 6 has no row, so the UI shows it as the default, Auto. Writing Auto back must
    // then leave 6 in place, while choosing Block replaces it with 5. This is the rule of
    // MapperPair::FromUiKeeping.
    const auto pass = ActionForInfectedValue::FromValue(6);
    EXPECT_EQ(6u, FromUiActionForInfected(ActionForInfectedType::Auto, pass).value());
    EXPECT_EQ(5u, FromUiActionForInfected(ActionForInfectedType::Block, pass).value());
    EXPECT_EQ(4u, FromUiActionForInfected(ActionForInfectedType::Delete,
                                          ActionForInfectedValue::FromValue(1))
                      .value());
    // UI value 77 has no row and differs from what the stored 1 is shown as, so there is nothing
    // to write and 1 stays.
    EXPECT_EQ(1u, FromUiActionForInfected(static_cast<ActionForInfectedType::Type>(77),
                                          ActionForInfectedValue::FromValue(1))
                      .value());

    // The same rule for strings: "pt" is shown as en and survives an unchanged en, zh_Hant has no
    // code to write so "de" stays, and a real change to fr replaces "pt".
    EXPECT_EQ(LanguageCode("pt"), FromUiLanguageType(LanguageType::en, LanguageCode("pt")));
    EXPECT_EQ(LanguageCode("de"), FromUiLanguageType(LanguageType::zh_Hant, LanguageCode("de")));
    EXPECT_EQ(LanguageCode("fr"), FromUiLanguageType(LanguageType::fr, LanguageCode("pt")));

    // Stored 7 has no row and is kept under Custom. It is also kept for UI value 9, which has no
    // row on its side.
    const auto stored = AvScanLevelValue::FromValue(7);
    EXPECT_EQ(7u, FromUiAvScanLevel(AvScanLevelType::Custom, stored).value());
    EXPECT_EQ(0xFFFFFFFFu, FromUiAvScanLevel(AvScanLevelType::Custom, AvScanLevelValue()).value());
    EXPECT_EQ(7u, FromUiAvScanLevel(static_cast<AvScanLevelType::Type>(9), stored).value());

    // Only the bits 1, 2 and 4 belong to the UI. From the stored 0x19, bit 1 is replaced by Trojan
    // (4) and the unknown bits 0x18 stay, giving 0x1C. With nothing selected, 0x1F shrinks to
    // 0x18.
    EXPECT_EQ(0x18u | 4u,
              FromUiDetectCategories(DetectCategory::Types(DetectCategory::Trojan), 0x19u));
    EXPECT_EQ(0x18u, FromUiDetectCategories(DetectCategory::Types(), 0x1Fu));
    // Values without a row were passed in above, yet the keeping conversions write no trace line,
    // unlike the ones that fall back to a default.
    EXPECT_TRUE(TakeMisses().empty());
}

TEST(ValueMapperTest, RepeatedKeysAreRefusedInEitherDirection)
{
    using Pair = framework::MapperPair<ActionForInfectedType::Type, ActionForInfectedValue>;
    // Written as try and catch because the message is checked too. The second row repeats UI value
    // Auto, so the UI to product table refuses it before the other direction is touched; the key
    // appears as its number, 0.
    try {
        Pair({{ActionForInfectedType::Auto, ActionForInfectedValue::FromValue(0)},
              {ActionForInfectedType::Auto, ActionForInfectedValue::FromValue(1)}},
             ActionForInfectedType::Auto, ActionForInfectedValue());
        FAIL() << "a repeated UI value was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_EQ(0, std::string(error.what()).find("Mapping already defined for value 0 in "));
    }
    // Here the UI values differ and product 3 repeats, so the first table accepts both rows and
    // the product to UI table throws.
    EXPECT_THROW(Pair({{ActionForInfectedType::Auto, ActionForInfectedValue::FromValue(3)},
                       {ActionForInfectedType::Delete, ActionForInfectedValue::FromValue(3)}},
                      ActionForInfectedType::Auto, ActionForInfectedValue()),
                 std::logic_error);

    framework::ValueMapper<int, int> mapper;
    mapper.AddMapping(1, 10);
    // A refused add must leave the first row as it was, hence 10 and not 11 afterwards. Map is the
    // strict lookup: it throws for key 2 instead of returning a default.
    EXPECT_THROW(mapper.AddMapping(1, 11), std::logic_error);
    EXPECT_EQ(10, mapper.Map(1));
    EXPECT_THROW(mapper.Map(2), std::logic_error);
}

// Small key ranges are indexed directly, wide ones searched; a table that
// grows from one form into the other, or whose first key is not its lowest,
// must answer every key as the rows say.
TEST(ValueMapperTest, LookupsAnswerTheRowsWhateverTheKeyRange)
{
    // The index is used while highest key minus lowest key is below 64, so {0, 63} fills exactly
    // 64 slots and {0, 64} is searched. In {10, 5, 1000, -1000} the span is 5 after two rows and
    // 995 after the third, which drops the index.
    const std::vector<std::vector<int>> tables = {
        {0},
        {5, 3, 9},                            // a lower key added after the first
        {-3, 0, 5},                           // negative keys
        {0, 63},                              // the widest indexed range
        {0, 64},                              // the narrowest searched one
        {10, 5, 1000, -1000},                 // outgrows the index while built
        {INT32_MIN, -1, 0, 1, INT32_MAX},     // the ends of int
        {static_cast<int>(0x80000040u), 0, 1} // result codes
    };
    for (const std::vector<int>& keys : tables) {
        framework::ValueMapper<int, int> mapper;
        // Fixed probes around zero, the span limit and the ends of int. For a table whose lowest
        // key is 0, probe -1 gives an offset that wraps to a huge unsigned number and must be
        // reported as absent.
        std::vector<int> probes = {INT32_MIN, INT32_MIN + 1, -65,      -64, -1, 0, 1, 62, 63, 64,
                                   65,        INT32_MAX - 1, INT32_MAX};
        for (size_t i = 0; i < keys.size(); ++i) {
            // The value records the order of insertion, not the sorted position: in {5, 3, 9}, key
            // 3 is sorted first but must return 101. A mix-up between row numbers and keys after a
            // reindex would show here.
            mapper.AddMapping(keys[i], static_cast<int>(i) + 100);
            // Adds each key and its neighbours as probes. The limits are tested before adding,
            // because INT32_MIN - 1 and INT32_MAX + 1 would overflow a signed int. Repeated probes
            // do no harm.
            for (int step : {-1, 0, 1})
                if ((step < 0 && keys[i] > INT32_MIN) || step == 0 ||
                    (step > 0 && keys[i] < INT32_MAX))
                    probes.push_back(keys[i] + step);
        }
        for (int probe : probes) {
            SCOPED_TRACE("table of " + std::to_string(keys.size()) + " rows from " +
                         std::to_string(keys.front()) + ", key " + std::to_string(probe));
            // A linear search of the plain key list gives the expected answer independently of the
            // mapper's own index and ordering.
            const auto row = std::find(keys.begin(), keys.end(), probe);
            const int* found = mapper.Find(probe);
            if (row == keys.end()) {
                EXPECT_EQ(nullptr, found);
            } else {
                // Fatal, because the next line dereferences the pointer.
                ASSERT_NE(nullptr, found);
                EXPECT_EQ(static_cast<int>(row - keys.begin()) + 100, *found);
            }
        }
    }

    // Stored values compare unsigned: 0xFFFFFFFF is far from 0 and 1.
    framework::ValueMapper<AvScanLevelValue, int> stored;
    // This single row is indexed at first; adding 0 widens the span to 4294967295, so the table
    // goes over to searching. Read as signed, the three keys would be -1, 0 and 1 and would fit
    // the index.
    stored.AddMapping(AvScanLevelValue::FromValue(0xFFFFFFFFu), 0);
    stored.AddMapping(AvScanLevelValue::FromValue(0u), 1);
    stored.AddMapping(AvScanLevelValue::FromValue(1u), 2);
    EXPECT_EQ(0, stored.Map(AvScanLevelValue::FromValue(0xFFFFFFFFu)));
    EXPECT_EQ(1, stored.Map(AvScanLevelValue::FromValue(0u)));
    EXPECT_EQ(2, stored.Map(AvScanLevelValue::FromValue(1u)));
    EXPECT_EQ(nullptr, stored.Find(AvScanLevelValue::FromValue(0xFFFFFFFEu)));
    EXPECT_EQ(nullptr, stored.Find(AvScanLevelValue::FromValue(2u)));
}

TEST_F(MapperTablesTest, ConcurrentConversionsMatchASequentialRun)
{
    // Mixes hits with misses: when i % 64 is 7 the code is 0x80000047, which has no row, so trace
    // lines are written from several threads as well. Each run keeps its results in a local
    // vector.
    auto run = [] {
        std::vector<int> results;
        for (int i = 0; i < 2000; ++i) {
            results.push_back(ToUiResultCode(static_cast<int>(0x80000040u + i % 64)));
            results.push_back(ToUiLanguageType(LanguageCode(i % 3 ? "de" : "xx")));
            results.push_back(int(ToUiDetectCategories(i % 16)));
        }
        return results;
    };
    // The reference run is complete before the first thread starts.
    const std::vector<int> expected = run();
    // Sized in advance, since every thread writes through a reference to its own element; growing
    // this vector while they run would leave those references dangling.
    std::vector<std::vector<int>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, &run] { result = run(); });
    // All threads must be joined before the results are read, and also before `run` and `results`,
    // which they use by reference, go out of scope.
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(expected, result);
}

} // namespace
