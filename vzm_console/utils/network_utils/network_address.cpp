#include "utils/network_utils/network_address.h"

#include <storage/ui_trace.h>

#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <arpa/inet.h>

#include <cstring>

namespace services {

namespace {

using framework::services::detail::TraceUi;

constexpr uint8_t kNoPrefix = 255;
// NetworkAddressInfo::type.
constexpr uint8_t kIpv4 = 0;
constexpr uint8_t kIpv6 = 1;
constexpr pyx::result_t kVlanBelowRange = static_cast<pyx::result_t>(0x80000064u);
constexpr pyx::result_t kVlanAboveRange = static_cast<pyx::result_t>(0x80000065u);

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The text as ASCII; false for any other character.
bool ToAscii(const char16_t* first, const char16_t* last, std::string& ascii)
{
    ascii.clear();
    for (; first != last; ++first) {
        if (*first == 0 || *first > 0x7F)
            return false;
        ascii.push_back(static_cast<char>(*first));
    }
    return true;
}

// Decimal digits only, no leading zero unless the number is "0", at most
// `maximum`.
bool ParseDecimal(const std::string& text, uint32_t maximum, uint32_t& value)
{
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > maximum)
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

std::string Narrow(const pyx::string16_t& text)
{
    std::string narrow;
    if (PYX_FAILED(pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), narrow, 0)))
        narrow = "(not UTF-16)";
    return narrow;
}

pyx::string16_t Wide(const std::string& ascii)
{
    pyx::string16_t wide;
    for (char c : ascii)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

// "" on failure, traced with `failure`.
std::string FormatBytes(const uint8_t* bytes, size_t size, const char* ipv4Failure,
                        const char* ipv6Failure)
{
    char text[INET6_ADDRSTRLEN] = {};
    const int family = size == 4 ? AF_INET : AF_INET6;
    if (!inet_ntop(family, bytes, text, sizeof(text))) {
        TraceUi(pyx::trace_level::Info, family == AF_INET ? ipv4Failure : ipv6Failure);
        return std::string();
    }
    return text;
}

} // namespace

pyx::result_t ParseIpAddressString(const char16_t* text, ParsedIpAddress& parsed)
{
    if (!text || !*text)
        return pyx::eInvalidArgument;
    std::string ascii;
    if (!ToAscii(text, text + std::char_traits<char16_t>::length(text), ascii))
        return pyx::eNotMatched;

    uint32_t prefix = kNoPrefix;
    std::string address = ascii;
    const size_t slash = ascii.find('/');
    if (slash != std::string::npos)
        address = ascii.substr(0, slash);

    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof(storage));
    uint32_t maximumPrefix = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        maximumPrefix = 32;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        maximumPrefix = 128;
    } else {
        return pyx::eNotMatched;
    }
    if (slash != std::string::npos && !ParseDecimal(ascii.substr(slash + 1), maximumPrefix, prefix))
        return pyx::eNotMatched;

    parsed.address = storage;
    parsed.prefixLength = static_cast<uint8_t>(prefix);
    return pyx::sOK;
}

pyx::result_t ExtractAddress(const pyx::string16_t& text, NetworkAddressInfo& info)
{
    const std::u16string wide(text.data(), text.size());
    ParsedIpAddress parsed;
    const pyx::result_t result = ParseIpAddressString(wide.c_str(), parsed);
    if (PYX_FAILED(result)) {
        TraceUi(pyx::trace_level::Info,
                "ExtractAddress: Failed to parse network address string type: ", Narrow(text));
        return result;
    }
    info.bytes.clear();
    if (parsed.address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(parsed.address);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v4.sin_addr);
        info.type = kIpv4;
        for (size_t i = 0; i < 4; ++i)
            info.bytes.push_back(bytes[i]);
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(parsed.address);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v6.sin6_addr);
        info.type = kIpv6;
        for (size_t i = 0; i < 16; ++i)
            info.bytes.push_back(bytes[i]);
    }
    info.subnetBitsAmount = parsed.prefixLength;
    return pyx::sOK;
}

pyx::result_t ExtractVlan(const pyx::string16_t& text, NetworkAddressInfo& info)
{
    if (text == u"novlan") {
        info.vlanMatch = 0;
        info.vlanTag = 0;
        return pyx::sOK;
    }
    if (text == u"*") {
        info.vlanMatch = 3;
        info.vlanTag = 0;
        return pyx::sOK;
    }
    std::string ascii;
    if (!ToAscii(text.data(), text.data() + text.size(), ascii) || ascii.empty())
        return pyx::eInvalidArgument;
    bool negative = false;
    if (ascii[0] == '+' || ascii[0] == '-') {
        negative = ascii[0] == '-';
        ascii.erase(0, 1);
    }
    if (ascii.empty() || ascii.size() > 5)
        return pyx::eInvalidArgument;
    uint32_t number = 0;
    for (char c : ascii) {
        if (c < '0' || c > '9')
            return pyx::eInvalidArgument;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    if (number > 65535)
        return pyx::eInvalidArgument;
    // A negative id is below the range, never a wrapped-around one.
    if (negative || number < 1)
        return kVlanBelowRange;
    if (number > 4095)
        return kVlanAboveRange;
    info.vlanMatch = number == 4095 ? 1 : 2;
    info.vlanTag = static_cast<uint16_t>(number);
    return pyx::sOK;
}

pyx::result_t ParseNetworkAddressString(const pyx::string16_t& text, pyx::string16_t& address,
                                        pyx::string16_t& vlan)
{
    std::vector<pyx::string16_t> pieces;
    const char16_t* at = text.data();
    const char16_t* const end = at + text.size();
    while (at != end) {
        while (at != end && IsBlank(*at))
            ++at;
        const char16_t* const first = at;
        while (at != end && !IsBlank(*at))
            ++at;
        if (at != first)
            pieces.emplace_back(first, static_cast<size_t>(at - first));
    }
    if (pieces.size() == 1) {
        address = pieces[0];
        vlan = pyx::string16_t();
        return pyx::sOK;
    }
    if (pieces.size() == 2 && pieces[1] == u"novlan") {
        address = pieces[0];
        vlan = pieces[1];
        return pyx::sOK;
    }
    if (pieces.size() == 3 && pieces[1] == u"vlan") {
        address = pieces[0];
        vlan = pieces[2];
        return pyx::sOK;
    }
    return pyx::eInvalidArgument;
}

pyx::result_t StringToNetworkAddressInfo(const pyx::string16_t& text, NetworkAddressInfo& info)
{
    const pyx::string16_t& addressString = text;
    pyx::string16_t ipAddress;
    pyx::string16_t vlan;
    NetworkAddressInfo parsed;
    pyx::ITracer* tracer = ::GetTracer();
    pyx::result_t result = PYX_TRACE_IF_FAILED(
        tracer, ParseNetworkAddressString(addressString, ipAddress, vlan), nullptr);
    if (PYX_FAILED(result))
        return result;
    result = PYX_TRACE_IF_FAILED(tracer, ExtractAddress(ipAddress, parsed), nullptr);
    if (PYX_FAILED(result))
        return result;
    result = PYX_TRACE_IF_FAILED(tracer, ExtractVlan(vlan, parsed), nullptr);
    if (PYX_FAILED(result))
        return result;
    info = parsed;
    return pyx::sOK;
}

pyx::result_t StringToNetworkAddressInfo(const std::string& text, NetworkAddressInfo& info)
{
    pyx::string16_t wide;
    if (PYX_FAILED(pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), wide, 0)))
        return pyx::eNotMatched;
    return StringToNetworkAddressInfo(wide, info);
}

std::string NetworkAddressTypeToStr(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() != 4 && bytes.size() != 16) {
        TraceUi(pyx::trace_level::Info, "NetworkAddressTypeToStr: invalid ipv6 address array size");
        return std::string();
    }
    return FormatBytes(bytes.data(), bytes.size(),
                       "NetworkAddressTypeToStr: failed to convert ipv4 address to string",
                       "NetworkAddressTypeToStr: failed to cionvert ipv6 address to string");
}

pyx::string16_t NetworkAddressTypeToStr(const pyx::types::vector_t<uint8_t>& bytes)
{
    return Wide(NetworkAddressTypeToStr(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

pyx::string16_t NetworkAddressTypeToStr(const NetworkAddressInfo& info)
{
    const char ipv4Failure[] = "NetworkAddressTypeToStr: failed to cionvert ipv4 address to string";
    const char ipv6Failure[] = "NetworkAddressTypeToStr: failed to cionvert ipv6 address to string";
    std::string text;
    if (info.type == kIpv4) {
        if (info.bytes.size() != 4) {
            TraceUi(pyx::trace_level::Error,
                    "NetworkAddressTypeToStr: invalid ipv4 address array size");
            return pyx::string16_t();
        }
    } else if (info.type == kIpv6) {
        if (info.bytes.size() != 16) {
            TraceUi(pyx::trace_level::Error,
                    "NetworkAddressTypeToStr: invalid ipv6 address array size");
            return pyx::string16_t();
        }
    } else {
        TraceUi(pyx::trace_level::Error, "NetworkAddressTypeToStr: invalid address type");
        return pyx::string16_t();
    }
    text = FormatBytes(info.bytes.data(), info.bytes.size(), ipv4Failure, ipv6Failure);
    if (text.empty())
        return pyx::string16_t();
    if (info.subnetBitsAmount != kNoPrefix)
        text += "/" + std::to_string(info.subnetBitsAmount);
    switch (info.vlanMatch) {
    case 0:
        text += " novlan";
        break;
    case 1:
        text += " vlan 4095";
        break;
    case 2:
        text += " vlan " + std::to_string(info.vlanTag);
        break;
    case 3:
        text += " vlan *";
        break;
    default:
        break;
    }
    return Wide(text);
}

pyx::result_t ParseNetworkAddressInfo(const pyx::string16_t& text,
                                      vzm::snmp::AccessControlListItem& item)
{
    const std::u16string wide(text.data(), text.size());
    ParsedIpAddress parsed;
    const pyx::result_t result = ParseIpAddressString(wide.c_str(), parsed);
    if (PYX_FAILED(result)) {
        TraceUi(
            pyx::trace_level::Info,
            "ParseNetworkAddressInfo: Failed to parse network address string type: ", Narrow(text));
        return result;
    }
    item.addressType = parsed.address.ss_family == AF_INET ? 0 : 1;
    item.address = text;
    return pyx::sOK;
}

} // namespace services
