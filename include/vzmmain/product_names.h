// The localized names of the product, one row per interface language, in
// the order in which every saved policy and task lists them. The policy
// module and the console fill product information from this one table: a
// policy whose names differ from it reads as written by another release.
#pragma once

#include <cstddef>

namespace vzm {
namespace product_info {

struct ProductNameRow
{
    const char* lang;     // stored as 8-bit text
    const char16_t* name; // stored as UTF-16 text
};

constexpr char16_t kEnglishProductName[] = u"Vezmir 6.1 Tessary";

constexpr ProductNameRow kProductNames[] = {
    {"en", kEnglishProductName},
    {"ru", u"\u0412\u0435\u0437\u043c\u0438\u0440 6.1 \u0422\u0435\u0441\u0441\u0430\u0440\u0438"},
    {"de", kEnglishProductName},
    {"fr", kEnglishProductName},
    {"zh-Hans", kEnglishProductName},
    {"ja", kEnglishProductName},
};

constexpr size_t kProductNameCount = sizeof(kProductNames) / sizeof(kProductNames[0]);

} // namespace product_info
} // namespace vzm
