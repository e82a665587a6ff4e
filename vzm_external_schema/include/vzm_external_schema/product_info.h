// The localized display names of a product version: which product wrote a
// policy or a scan task's settings, and in which product the
// reputation-network agreements were accepted.
//
// Plain aggregates of framework values; generic code reaches them through
// the descriptors that vzm_policy_schema serves under the type ids declared
// at the end of this header. They are declared here, beside the scan task
// that embeds them, because the policy's headers build on this module's and
// never the other way. Defaults: empty strings and lists.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace product_info {

// The product's name in one language.
struct LocalizedProductName
{
    // Language tag of the entry (8-bit text).
    pyx::types::string8_t lang;
    pyx::types::string16_t name;
};

struct VzmProductInfo
{
    // One entry per language, in the order they were added.
    pyx::types::vector_t<LocalizedProductName> productName;
};

} // namespace product_info
} // namespace vzm

namespace pyx {
template <> struct SerObjId_Unqualified<vzm::product_info::LocalizedProductName>
{
    static constexpr types::serid_t eIID = 0x465f3667u;
};
template <> struct SerObjId_Unqualified<vzm::product_info::VzmProductInfo>
{
    static constexpr types::serid_t eIID = 0x7c70ce6au;
};
} // namespace pyx
