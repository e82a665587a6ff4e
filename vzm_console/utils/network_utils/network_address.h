// The address texts of the network-protection pages and the policy's
// address structures. Parsing answers result codes and never throws for bad
// input; formatting answers the empty text after a trace. Any thread.
//
// Accepted addresses: dotted IPv4 in the four-decimal form only (no leading
// zeros, no shortened forms) and RFC 4291 IPv6 text including the embedded
// IPv4 form, each optionally followed by "/" and a decimal prefix length
// (0..32 or 0..128, no sign, no leading zeros beyond one digit "0"). IPv6
// scope ids ("%eth0"), ports and host names are refused; host bits may be
// set in a network form and are kept as written. No prefix gives
// subnetBitsAmount 255.
#pragma once

#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/vector.h>
#include <vzm_policy_schema/network_protection.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

namespace services {

using vzm::network_protection::NetworkAddressInfo;

// A parsed address: the socket address (AF_INET or AF_INET6, the other
// members zero) and the prefix length.
struct ParsedIpAddress
{
    sockaddr_storage address;
    uint8_t prefixLength;
};

// 0x80000046 for a null or empty text, 0x8000004A for anything that is not
// one of the accepted forms.
pyx::result_t ParseIpAddressString(const char16_t* text, ParsedIpAddress& parsed);
// type, bytes and subnetBitsAmount of `info` from an address text.
pyx::result_t ExtractAddress(const pyx::string16_t& text, NetworkAddressInfo& info);
// vlanMatch and vlanTag from "novlan", "*" or a decimal VLAN id: 4095 is
// vlanMatch 1, 1..4094 vlanMatch 2; 0x80000064 below 1 (a "-" sign
// included), 0x80000065 above 4095, 0x80000046 for anything else.
pyx::result_t ExtractVlan(const pyx::string16_t& text, NetworkAddressInfo& info);
// Splits "address novlan" or "address vlan <spec>" (blanks or tabs between
// the tokens); 0x80000046 for any other shape. Keywords are lower case.
pyx::result_t ParseNetworkAddressString(const pyx::string16_t& text, pyx::string16_t& address,
                                        pyx::string16_t& vlan);
// The three steps; `info` is overwritten only when all succeed. An address
// alone is refused (0x80000046): the VLAN part is required.
pyx::result_t StringToNetworkAddressInfo(const pyx::string16_t& text, NetworkAddressInfo& info);
pyx::result_t StringToNetworkAddressInfo(const std::string& text, NetworkAddressInfo& info);

// The plain address text of 4 or 16 bytes; empty (traced) for other sizes.
pyx::string16_t NetworkAddressTypeToStr(const pyx::types::vector_t<uint8_t>& bytes);
// The same as 8-bit text.
std::string NetworkAddressTypeToStr(const std::vector<uint8_t>& bytes);
// The full text form: address, "/prefix" unless 255, then " novlan",
// " vlan 4095", " vlan <tag>" or " vlan *".
pyx::string16_t NetworkAddressTypeToStr(const NetworkAddressInfo& info);

// addressType from the text's family; address = the text unchanged.
pyx::result_t ParseNetworkAddressInfo(const pyx::string16_t& text,
                                      vzm::snmp::AccessControlListItem& item);

// The names the other pages call the parser by.
inline pyx::result_t StrToNetworkAddressInfo(const pyx::string16_t& text, NetworkAddressInfo& info)
{
    return StringToNetworkAddressInfo(text, info);
}
inline pyx::result_t ParseNetworkAddress(const std::string& text, NetworkAddressInfo& info)
{
    return StringToNetworkAddressInfo(text, info);
}

} // namespace services
