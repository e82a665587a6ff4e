#include "text_tests.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace vzm {
namespace vcenter_facade_detail {

namespace {

// Offsets are kept as offset + 500 so that both tables hold 16-bit values
// without a sign.
struct FoldRange
{
    uint16_t first;
    uint16_t last;
    uint16_t offset;
};

struct FoldSingle
{
    uint16_t unit;
    uint16_t offset;
};

constexpr int kOffsetBias = 500;

constexpr FoldRange kFoldRanges[] = {
    {0x0041, 0x005A, 532}, {0x00C0, 0x00D6, 532}, {0x00D8, 0x00DE, 532}, {0x0189, 0x018A, 705},
    {0x018E, 0x018F, 702}, {0x01B1, 0x01B2, 717}, {0x0388, 0x038A, 537}, {0x038E, 0x038F, 563},
    {0x0391, 0x03A1, 532}, {0x03A3, 0x03AB, 532}, {0x0401, 0x040C, 580}, {0x040E, 0x040F, 580},
    {0x0410, 0x042F, 532}, {0x0531, 0x0556, 548}, {0x10A0, 0x10C5, 548}, {0x1F08, 0x1F0F, 492},
    {0x1F18, 0x1F1D, 492}, {0x1F28, 0x1F2F, 492}, {0x1F38, 0x1F3F, 492}, {0x1F48, 0x1F4D, 492},
    {0x1F68, 0x1F6F, 492}, {0x1F88, 0x1F8F, 492}, {0x1F98, 0x1F9F, 492}, {0x1FA8, 0x1FAF, 492},
    {0x1FB8, 0x1FB9, 492}, {0x1FBA, 0x1FBB, 426}, {0x1FC8, 0x1FCB, 414}, {0x1FD8, 0x1FD9, 492},
    {0x1FDA, 0x1FDB, 400}, {0x1FE8, 0x1FE9, 492}, {0x1FEA, 0x1FEB, 388}, {0x1FF8, 0x1FF9, 372},
    {0x1FFA, 0x1FFB, 374}, {0x2160, 0x216F, 516}, {0x24B6, 0x24CF, 526}, {0xFF21, 0xFF3A, 532},
};

// The capitals outside the ranges that fold one by one, sorted.
constexpr FoldSingle kFoldSingles[] = {
    {0x0100, 501}, {0x0102, 501}, {0x0104, 501}, {0x0106, 501}, {0x0108, 501}, {0x010A, 501},
    {0x010C, 501}, {0x010E, 501}, {0x0110, 501}, {0x0112, 501}, {0x0114, 501}, {0x0116, 501},
    {0x0118, 501}, {0x011A, 501}, {0x011C, 501}, {0x011E, 501}, {0x0120, 501}, {0x0122, 501},
    {0x0124, 501}, {0x0126, 501}, {0x0128, 501}, {0x012A, 501}, {0x012C, 501}, {0x012E, 501},
    {0x0130, 301}, {0x0132, 501}, {0x0134, 501}, {0x0136, 501}, {0x0139, 501}, {0x013B, 501},
    {0x013D, 501}, {0x013F, 501}, {0x0141, 501}, {0x0143, 501}, {0x0145, 501}, {0x0147, 501},
    {0x014A, 501}, {0x014C, 501}, {0x014E, 501}, {0x0150, 501}, {0x0152, 501}, {0x0154, 501},
    {0x0156, 501}, {0x0158, 501}, {0x015A, 501}, {0x015C, 501}, {0x015E, 501}, {0x0160, 501},
    {0x0162, 501}, {0x0164, 501}, {0x0166, 501}, {0x0168, 501}, {0x016A, 501}, {0x016C, 501},
    {0x016E, 501}, {0x0170, 501}, {0x0172, 501}, {0x0174, 501}, {0x0176, 501}, {0x0178, 379},
    {0x0179, 501}, {0x017B, 501}, {0x017D, 501}, {0x0181, 710}, {0x0182, 501}, {0x0184, 501},
    {0x0186, 706}, {0x0187, 501}, {0x018B, 501}, {0x0190, 703}, {0x0191, 501}, {0x0193, 705},
    {0x0194, 707}, {0x0196, 711}, {0x0197, 709}, {0x0198, 501}, {0x019C, 711}, {0x019D, 713},
    {0x01A0, 501}, {0x01A2, 501}, {0x01A4, 501}, {0x01A6, 718}, {0x01A7, 501}, {0x01A9, 718},
    {0x01AC, 501}, {0x01AE, 718}, {0x01AF, 501}, {0x01B3, 501}, {0x01B5, 501}, {0x01B7, 719},
    {0x01B8, 501}, {0x01BC, 501}, {0x01C4, 502}, {0x01C5, 501}, {0x01C7, 502}, {0x01C8, 501},
    {0x01CA, 502}, {0x01CB, 501}, {0x01CD, 501}, {0x01CF, 501}, {0x01D1, 501}, {0x01D3, 501},
    {0x01D5, 501}, {0x01D7, 501}, {0x01D9, 501}, {0x01DB, 501}, {0x01DE, 501}, {0x01E0, 501},
    {0x01E2, 501}, {0x01E4, 501}, {0x01E6, 501}, {0x01E8, 501}, {0x01EA, 501}, {0x01EC, 501},
    {0x01EE, 501}, {0x01F1, 502}, {0x01F2, 501}, {0x01F4, 501}, {0x01F8, 501}, {0x01FA, 501},
    {0x01FC, 501}, {0x01FE, 501}, {0x0200, 501}, {0x0202, 501}, {0x0204, 501}, {0x0206, 501},
    {0x0208, 501}, {0x020A, 501}, {0x020C, 501}, {0x020E, 501}, {0x0210, 501}, {0x0212, 501},
    {0x0214, 501}, {0x0216, 501}, {0x0386, 538}, {0x038C, 564}, {0x03D8, 501}, {0x03DA, 501},
    {0x03DC, 501}, {0x03DE, 501}, {0x03E0, 501}, {0x03E2, 501}, {0x03E4, 501}, {0x03E6, 501},
    {0x03E8, 501}, {0x03EA, 501}, {0x03EC, 501}, {0x03EE, 501}, {0x0460, 501}, {0x0462, 501},
    {0x0464, 501}, {0x0466, 501}, {0x0468, 501}, {0x046A, 501}, {0x046C, 501}, {0x046E, 501},
    {0x0470, 501}, {0x0472, 501}, {0x0474, 501}, {0x0476, 501}, {0x0478, 501}, {0x047A, 501},
    {0x047C, 501}, {0x047E, 501}, {0x0480, 501}, {0x0490, 501}, {0x0492, 501}, {0x0494, 501},
    {0x0496, 501}, {0x0498, 501}, {0x049A, 501}, {0x049C, 501}, {0x049E, 501}, {0x04A0, 501},
    {0x04A2, 501}, {0x04A4, 501}, {0x04A6, 501}, {0x04A8, 501}, {0x04AA, 501}, {0x04AC, 501},
    {0x04AE, 501}, {0x04B0, 501}, {0x04B2, 501}, {0x04B4, 501}, {0x04B6, 501}, {0x04B8, 501},
    {0x04BA, 501}, {0x04BC, 501}, {0x04BE, 501}, {0x04C1, 501}, {0x04C3, 501}, {0x04C5, 501},
    {0x04C7, 501}, {0x04C9, 501}, {0x04CB, 501}, {0x04CD, 501}, {0x04D0, 501}, {0x04D2, 501},
    {0x04D4, 501}, {0x04D6, 501}, {0x04D8, 501}, {0x04DA, 501}, {0x04DC, 501}, {0x04DE, 501},
    {0x04E0, 501}, {0x04E2, 501}, {0x04E4, 501}, {0x04E6, 501}, {0x04E8, 501}, {0x04EA, 501},
    {0x04EC, 501}, {0x04EE, 501}, {0x04F0, 501}, {0x04F2, 501}, {0x04F4, 501}, {0x1E00, 501},
    {0x1E02, 501}, {0x1E04, 501}, {0x1E06, 501}, {0x1E08, 501}, {0x1E0A, 501}, {0x1E0C, 501},
    {0x1E0E, 501}, {0x1E10, 501}, {0x1E12, 501}, {0x1E14, 501}, {0x1E16, 501}, {0x1E18, 501},
    {0x1E1A, 501}, {0x1E1C, 501}, {0x1E1E, 501}, {0x1E20, 501}, {0x1E22, 501}, {0x1E24, 501},
    {0x1E26, 501}, {0x1E28, 501}, {0x1E2A, 501}, {0x1E2C, 501}, {0x1E2E, 501}, {0x1E30, 501},
    {0x1E32, 501}, {0x1E34, 501}, {0x1E36, 501}, {0x1E38, 501}, {0x1E3A, 501}, {0x1E3C, 501},
    {0x1E3E, 501}, {0x1E40, 501}, {0x1E42, 501}, {0x1E44, 501}, {0x1E46, 501}, {0x1E48, 501},
    {0x1E4A, 501}, {0x1E4C, 501}, {0x1E4E, 501}, {0x1E50, 501}, {0x1E52, 501}, {0x1E54, 501},
    {0x1E56, 501}, {0x1E58, 501}, {0x1E5A, 501}, {0x1E5C, 501}, {0x1E5E, 501}, {0x1E60, 501},
    {0x1E62, 501}, {0x1E64, 501}, {0x1E66, 501}, {0x1E68, 501}, {0x1E6A, 501}, {0x1E6C, 501},
    {0x1E6E, 501}, {0x1E70, 501}, {0x1E72, 501}, {0x1E74, 501}, {0x1E76, 501}, {0x1E78, 501},
    {0x1E7A, 501}, {0x1E7C, 501}, {0x1E7E, 501}, {0x1E80, 501}, {0x1E82, 501}, {0x1E84, 501},
    {0x1E86, 501}, {0x1E88, 501}, {0x1E8A, 501}, {0x1E8C, 501}, {0x1E8E, 501}, {0x1E90, 501},
    {0x1E92, 501}, {0x1E94, 501}, {0x1EA0, 501}, {0x1EA2, 501}, {0x1EA4, 501}, {0x1EA6, 501},
    {0x1EA8, 501}, {0x1EAA, 501}, {0x1EAC, 501}, {0x1EAE, 501}, {0x1EB0, 501}, {0x1EB2, 501},
    {0x1EB4, 501}, {0x1EB6, 501}, {0x1EB8, 501}, {0x1EBA, 501}, {0x1EBC, 501}, {0x1EBE, 501},
    {0x1EC0, 501}, {0x1EC2, 501}, {0x1EC4, 501}, {0x1EC6, 501}, {0x1EC8, 501}, {0x1ECA, 501},
    {0x1ECC, 501}, {0x1ECE, 501}, {0x1ED0, 501}, {0x1ED2, 501}, {0x1ED4, 501}, {0x1ED6, 501},
    {0x1ED8, 501}, {0x1EDA, 501}, {0x1EDC, 501}, {0x1EDE, 501}, {0x1EE0, 501}, {0x1EE2, 501},
    {0x1EE4, 501}, {0x1EE6, 501}, {0x1EE8, 501}, {0x1EEA, 501}, {0x1EEC, 501}, {0x1EEE, 501},
    {0x1EF0, 501}, {0x1EF2, 501}, {0x1EF4, 501}, {0x1EF6, 501}, {0x1EF8, 501}, {0x1F59, 492},
    {0x1F5B, 492}, {0x1F5D, 492}, {0x1F5F, 492}, {0x1FBC, 491}, {0x1FCC, 491}, {0x1FEC, 493},
    {0x1FFC, 491},
};

constexpr bool RangesSorted()
{
    for (std::size_t i = 1; i < std::size(kFoldRanges); ++i)
        if (!(kFoldRanges[i - 1].last < kFoldRanges[i].first))
            return false;
    return true;
}

constexpr bool SinglesSorted()
{
    for (std::size_t i = 1; i < std::size(kFoldSingles); ++i)
        if (!(kFoldSingles[i - 1].unit < kFoldSingles[i].unit))
            return false;
    return true;
}

static_assert(RangesSorted(), "the range search needs sorted, disjoint ranges");
static_assert(SinglesSorted(), "the single search needs sorted units");

bool IsHexDigit(char16_t c) noexcept
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

uint8_t HexNibble(char16_t c) noexcept
{
    if (c >= u'0' && c <= u'9')
        return static_cast<uint8_t>(c - u'0');
    if (c >= u'A' && c <= u'F')
        return static_cast<uint8_t>(c - u'A' + 10);
    return static_cast<uint8_t>(c - u'a' + 10);
}

[[noreturn]] void InvalidGuid()
{
    throw std::runtime_error("Invalid GUID.");
}

} // namespace

char16_t ToLowerChar(char16_t c) noexcept
{
    const auto range = std::upper_bound(std::begin(kFoldRanges), std::end(kFoldRanges), c,
                                        [](char16_t u, const FoldRange& r) { return u < r.first; });
    if (range != std::begin(kFoldRanges)) {
        const FoldRange& row = *std::prev(range);
        if (c <= row.last)
            return static_cast<char16_t>(c + (row.offset - kOffsetBias));
    }
    const auto single =
        std::lower_bound(std::begin(kFoldSingles), std::end(kFoldSingles), c,
                         [](const FoldSingle& s, char16_t u) { return s.unit < u; });
    if (single != std::end(kFoldSingles) && single->unit == c)
        return static_cast<char16_t>(c + (single->offset - kOffsetBias));
    return c;
}

bool EqualsNoCase(const char16_t* a, const char16_t* b, std::size_t n) noexcept
{
    if (a == nullptr || *a == u'\0' || b == nullptr)
        return false;
    std::size_t i = 0;
    for (; i < n; ++i) {
        if (a[i] == u'\0' || b[i] == u'\0')
            return a[i] == b[i];
        if (ToLowerChar(a[i]) != ToLowerChar(b[i]))
            return false;
    }
    return true;
}

bool ContainsText(std::string_view text, const char* pattern) noexcept
{
    if (pattern == nullptr || *pattern == '\0')
        return true;
    return text.find(pattern) != std::string_view::npos;
}

bool IsServerOs(std::string_view fullName) noexcept
{
    for (const char* word : {"Server", "Enterprise", "Linux", "CentOS"})
        if (ContainsText(fullName, word))
            return true;
    return false;
}

pyx::guid_t ParseGuid(const pyx::string16_t& text)
{
    constexpr std::size_t kGroupBytes[] = {4, 2, 2, 2, 6};
    uint8_t bytes[16] = {};
    std::size_t written = 0;
    std::size_t pos = 0;
    const std::size_t size = text.size();
    auto at = [&](std::size_t i) -> char16_t { return i < size ? text[i] : u'\0'; };

    const bool braced = at(pos) == u'{';
    if (braced)
        ++pos;
    for (std::size_t group = 0; group < std::size(kGroupBytes); ++group) {
        if (group > 0) {
            if (at(pos) != u'-')
                InvalidGuid();
            ++pos;
        }
        const std::size_t start = written;
        while (written < sizeof(bytes) && IsHexDigit(at(pos))) {
            // A lone digit before the separator would be a digit dropped
            // from the value: the text is not a GUID.
            if (!IsHexDigit(at(pos + 1)))
                InvalidGuid();
            bytes[written++] =
                static_cast<uint8_t>(HexNibble(at(pos)) << 4 | HexNibble(at(pos + 1)));
            pos += 2;
        }
        if (written - start != kGroupBytes[group])
            InvalidGuid();
    }
    if (braced) {
        if (at(pos) != u'}')
            InvalidGuid();
        ++pos;
    }
    if (pos < size && text[pos] != u'\0')
        InvalidGuid();

    pyx::guid_t guid;
    static_assert(sizeof(guid) == sizeof(bytes), "a guid is 16 bytes");
    std::memcpy(&guid, bytes, sizeof(bytes));
    return guid;
}

pyx::guid_t ParseGuidNoThrow(const pyx::string16_t& text) noexcept
{
    if (text.empty())
        return pyx::guid_t();
    try {
        return ParseGuid(text);
    } catch (...) {
        return pyx::guid_t();
    }
}

bool ContainsDomain(const pyx::string16_t& text) noexcept
{
    static constexpr char16_t kDomain[] = u"domain";
    return std::u16string_view(text.begin(), text.size()).find(kDomain) !=
           std::u16string_view::npos;
}

} // namespace vcenter_facade_detail
} // namespace vzm
