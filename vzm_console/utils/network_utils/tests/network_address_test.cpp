/*
 * Checks the text forms of network addresses in both directions. A table drives parsing, and each
 * accepted row is then formatted and parsed again, so the two directions are held to each other.
 * Further tests cover the alternative entry points, the address-only parsers, and structures that
 * cannot be formatted. The helpers at the top convert between 8-bit literals and the framework's
 * strings and byte vectors.
 */
#include "utils/network_utils/network_address.h"

#include "services/tests/services_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using services::NetworkAddressInfo;

// Widens through unsigned char so that a byte such as 0xFF becomes 0x00FF; where char is signed, a
// direct cast would give 0xFFFF.
pyx::string16_t U16(const std::string& text)
{
    pyx::string16_t result;
    for (char c : text)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return result;
}

// Cuts each 16-bit unit to one char, which is lossless only for ASCII such as the formatted
// addresses.
std::string Narrow(const pyx::string16_t& text)
{
    return std::string(text.begin(), text.end());
}

pyx::types::vector_t<uint8_t> Bytes(std::initializer_list<uint8_t> values)
{
    pyx::types::vector_t<uint8_t> bytes;
    for (uint8_t value : values)
        bytes.push_back(value);
    return bytes;
}

// Copies into a standard vector, which gtest can compare and print element by element.
std::vector<uint8_t> Std(const pyx::types::vector_t<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The VLAN range has a code for each side: 0 and -65535 give kBelow, 4096 and 65535 give kAbove.
// Text that is no usable number, and 70000, are expected to give eInvalidArgument instead.
constexpr pyx::result_t kBelow = static_cast<pyx::result_t>(0x80000064u);
constexpr pyx::result_t kAbove = static_cast<pyx::result_t>(0x80000065u);

TEST(NetworkAddressTest, ParseAndFormatTable)
{
    const struct
    {
        std::string text;
        // Rows for refused text end with this member; the defaults below fill the rest.
        pyx::result_t result;
        // Read only when the text is accepted.
        uint8_t type = 0;
        size_t bytes = 0;
        // 255 stands for a text without a prefix, which keeps it distinct from an explicit "/0".
        uint8_t prefix = 0;
        // 0 for "novlan", 1 for 4095, 2 for a tag from 1 to 4094, 3 for "*"; the tag stays 0 for
        // "novlan" and "*".
        uint8_t vlanMatch = 0;
        uint16_t vlanTag = 0;
        std::string formatted{}; // empty: the text itself
    } cases[] = {
        {"192.168.1.0/24 novlan", pyx::sOK, 0, 4, 24, 0, 0, ""},
        {"10.0.0.1 vlan 7", pyx::sOK, 0, 4, 255, 2, 7, ""},
        {"10.0.0.1/32 vlan 4095", pyx::sOK, 0, 4, 32, 1, 4095, ""},
        {"0.0.0.0/0 vlan 1", pyx::sOK, 0, 4, 0, 2, 1, ""},
        {"10.0.0.1 vlan 4094", pyx::sOK, 0, 4, 255, 2, 4094, ""},
        {"10.0.0.1 vlan +12", pyx::sOK, 0, 4, 255, 2, 12, "10.0.0.1 vlan 12"},
        {"fe80::1 vlan *", pyx::sOK, 1, 16, 255, 3, 0, ""},
        {"2001:db8::/32 novlan", pyx::sOK, 1, 16, 32, 0, 0, ""},
        {"2001:DB8:0:0::1/128 vlan 9", pyx::sOK, 1, 16, 128, 2, 9, "2001:db8::1/128 vlan 9"},
        {"::ffff:1.2.3.4 novlan", pyx::sOK, 1, 16, 255, 0, 0, ""},
        {"  10.0.0.1\t\tvlan   7 ", pyx::sOK, 0, 4, 255, 2, 7, "10.0.0.1 vlan 7"},
        // Host bits in a network form are kept as written.
        {"10.0.0.1/8 novlan", pyx::sOK, 0, 4, 8, 0, 0, ""},
        // VLAN ids.
        {"10.0.0.1 vlan 0", kBelow},
        {"10.0.0.1 vlan -1", kBelow},
        {"10.0.0.1 vlan -65535", kBelow},
        {"10.0.0.1 vlan 4096", kAbove},
        {"10.0.0.1 vlan 65535", kAbove},
        {"10.0.0.1 vlan 70000", pyx::eInvalidArgument},
        {"10.0.0.1 vlan seven", pyx::eInvalidArgument},
        {"10.0.0.1 vlan +", pyx::eInvalidArgument},
        {"10.0.0.1 vlan 7x", pyx::eInvalidArgument},
        // Shapes and keywords.
        {"10.0.0.1", pyx::eInvalidArgument},
        {"10.0.0.1 vlan", pyx::eInvalidArgument},
        {"10.0.0.1 NOVLAN", pyx::eInvalidArgument},
        {"10.0.0.1 VLAN 7", pyx::eInvalidArgument},
        {"10.0.0.1 novlan extra", pyx::eInvalidArgument},
        {"10.0.0.1 vlan 7 8", pyx::eInvalidArgument},
        {"", pyx::eInvalidArgument},
        {"   ", pyx::eInvalidArgument},
        // Not an address.
        {"10.0.0.1:80 novlan", pyx::eNotMatched},
        {"host.example novlan", pyx::eNotMatched},
        {"010.0.0.1 novlan", pyx::eNotMatched},
        {"10.0.0 novlan", pyx::eNotMatched},
        {"10.0.0.1/33 novlan", pyx::eNotMatched},
        {"10.0.0.1/024 novlan", pyx::eNotMatched},
        {"10.0.0.1/-1 novlan", pyx::eNotMatched},
        {"10.0.0.1/ novlan", pyx::eNotMatched},
        {"fe80::1%eth0 novlan", pyx::eNotMatched},
        {"fe80::1/129 novlan", pyx::eNotMatched},
        {"[fe80::1] novlan", pyx::eNotMatched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NetworkAddressInfo info;
        // A marker no accepted text can produce, since tags end at 4095 and 0xABCD is 43981. If it
        // survives a refused row, the parser did not write the tag before failing.
        info.vlanTag = 0xABCD;
        EXPECT_EQ(c.result, services::StringToNetworkAddressInfo(U16(c.text), info));
        if (c.result != pyx::sOK) {
            EXPECT_EQ(0xABCD, info.vlanTag); // untouched
            continue;
        }
        EXPECT_EQ(c.type, info.type);
        EXPECT_EQ(c.bytes, info.bytes.size());
        EXPECT_EQ(c.prefix, info.subnetBitsAmount);
        EXPECT_EQ(c.vlanMatch, info.vlanMatch);
        EXPECT_EQ(c.vlanTag, info.vlanTag);
        const std::string formatted = Narrow(services::NetworkAddressTypeToStr(info));
        // Formatting normalizes, so some rows need their own expected text: blanks collapse to one
        // space, "+12" becomes "12", and 2001:DB8:0:0::1 becomes 2001:db8::1.
        EXPECT_EQ(c.formatted.empty() ? c.text : c.formatted, formatted);
        // The written form reads back to the same structure.
        NetworkAddressInfo again;
        // A failure here ends the whole test, later rows included, because the comparisons below
        // would read a structure that was never filled.
        ASSERT_EQ(pyx::sOK, services::StringToNetworkAddressInfo(U16(formatted), again));
        EXPECT_EQ(Std(info.bytes), Std(again.bytes));
        EXPECT_EQ(info.subnetBitsAmount, again.subnetBitsAmount);
        EXPECT_EQ(info.vlanMatch, again.vlanMatch);
    }
}

TEST(NetworkAddressTest, OtherNamesAndForms)
{
    NetworkAddressInfo info;
    EXPECT_EQ(pyx::sOK, services::ParseNetworkAddress(std::string("1.2.3.4 vlan *"), info));
    EXPECT_EQ(3, info.vlanMatch);
    // The address is valid, but the missing VLAN part already fails the split, hence
    // eInvalidArgument and not eNotMatched.
    EXPECT_EQ(pyx::eInvalidArgument, services::ParseNetworkAddress(std::string("1.2.3.4"), info));
    // The stray byte sits inside the address token, so the text still splits into address and
    // VLAN; it is the address step that refuses it.
    EXPECT_EQ(pyx::eNotMatched,
              services::ParseNetworkAddress(std::string("1.2.3.4\xFF vlan *"), info));
    EXPECT_EQ(pyx::sOK, services::StrToNetworkAddressInfo(U16("::1 novlan"), info));
    EXPECT_EQ(1, info.type);

    services::ParsedIpAddress parsed;
    EXPECT_EQ(pyx::eInvalidArgument, services::ParseIpAddressString(nullptr, parsed));
    EXPECT_EQ(pyx::eInvalidArgument, services::ParseIpAddressString(u"", parsed));
    // The prefix 0 must come back as 0 and not as the 255 that means no prefix.
    EXPECT_EQ(pyx::sOK, services::ParseIpAddressString(u"::/0", parsed));
    EXPECT_EQ(0, parsed.prefixLength);

    vzm::snmp::AccessControlListItem item;
    // This parser takes an address without a VLAN part and stores the text as given, prefix
    // included.
    EXPECT_EQ(pyx::sOK, services::ParseNetworkAddressInfo(U16("2001:db8::/48"), item));
    EXPECT_EQ(1u, item.addressType);
    EXPECT_EQ(U16("2001:db8::/48"), item.address);
    EXPECT_EQ(pyx::sOK, services::ParseNetworkAddressInfo(U16("10.1.2.3"), item));
    EXPECT_EQ(0u, item.addressType);
    // Marks the address so that the refused three-part text can be seen to leave it alone.
    item.address = U16("kept");
    EXPECT_EQ(pyx::eNotMatched, services::ParseNetworkAddressInfo(U16("10.1.2"), item));
    EXPECT_EQ(U16("kept"), item.address);
}

TEST(NetworkAddressTest, FormattingBadStructuresGivesEmptyTextAndATrace)
{
    // Created first because the trace checks below query what this host has collected.
    servicestest::ProductServicesHost host;
    const pyx::types::vector_t<uint8_t> five = Bytes({1, 2, 3, 4, 5});
    EXPECT_TRUE(services::NetworkAddressTypeToStr(five).empty());
    EXPECT_TRUE(host.host.Traced("NetworkAddressTypeToStr: invalid ipv6 address array size"));
    EXPECT_EQ("1.2.3.4", services::NetworkAddressTypeToStr(std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(U16("1.2.3.4"), services::NetworkAddressTypeToStr(Bytes({1, 2, 3, 4})));

    NetworkAddressInfo info;
    // Four bytes would be a valid IPv4 address, but type 1 requires sixteen; the size is judged
    // against the type.
    info.type = 1;
    info.bytes = Bytes({1, 2, 3, 4});
    EXPECT_TRUE(services::NetworkAddressTypeToStr(info).empty());
    info.type = 2;
    EXPECT_TRUE(services::NetworkAddressTypeToStr(info).empty());
    EXPECT_TRUE(host.host.Traced("NetworkAddressTypeToStr: invalid address type"));
    // An unknown VLAN condition writes no VLAN part.
    info.type = 0;
    // With no prefix and an unknown VLAN condition, only the address from the four bytes set above
    // remains.
    info.subnetBitsAmount = 255;
    info.vlanMatch = 9;
    EXPECT_EQ(U16("1.2.3.4"), services::NetworkAddressTypeToStr(info));

    // Drops the traces of the earlier failures so that the count below covers only the next call.
    host.host.Clear();
    NetworkAddressInfo parsed;
    EXPECT_EQ(kBelow, services::StringToNetworkAddressInfo(U16("1.2.3.4 vlan 0"), parsed));
    // The trace is looked up by the text of the failing step, which ties this check to the wording
    // of that call.
    const auto failed = host.host.Find("ExtractVlan(vlan, parsed)");
    // Must stop the test on a mismatch, since failed[0] does not exist in an empty result.
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(pyx::trace_level::Error, failed[0].level);
}

} // namespace
