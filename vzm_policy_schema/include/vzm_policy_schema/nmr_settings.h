// The group policy's use of the reputation network: the agreements the
// administrator accepted and the product in which that happened, and,
// optionally, the three switches in the form of settings version 5.0.
//
// Plain aggregates of framework values; generic code reaches them through
// the descriptors that vzm_policy_schema serves under the type ids declared
// at the end of this header.
#pragma once

#include <vzm_external_schema/product_info.h>

#include <pyx/descriptor.h>
#include <pyx/optional.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {

struct AcceptedNmrAgreementsInfo
{
    // The product, by its localized names, in which the agreements were
    // accepted.
    product_info::VzmProductInfo acceptedIn;
    // Identifiers of the accepted agreements, in the order they were given.
    pyx::types::vector_t<pyx::types::string8_t> acceptedAgreements;
};

// The switches as settings version 5.0 kept them.
struct NmrSwitchSettings_5_0
{
    bool isNmrEnabled = false;
    // Tied to the statistics agreement.
    bool isExtendedNmrEnabled = false;
    // The private (local) reputation network.
    bool isLnmrEnabled = false;
};

struct NmrPolicySettings
{
    AcceptedNmrAgreementsInfo agreementsInfo;
    // Present only when set: the three switches inline, then the presence
    // byte. While absent the switch bytes are no value: copying, comparing
    // and storing ignore them.
    pyx::types::optional_t<NmrSwitchSettings_5_0> settings_5_0;
};

} // namespace vzm

namespace pyx {
template <> struct SerObjId_Unqualified<vzm::AcceptedNmrAgreementsInfo>
{
    static constexpr types::serid_t eIID = 0x47c75ed9u;
};
template <> struct SerObjId_Unqualified<vzm::NmrSwitchSettings_5_0>
{
    static constexpr types::serid_t eIID = 0x42b1c6d0u;
};
template <> struct SerObjId_Unqualified<vzm::NmrPolicySettings>
{
    static constexpr types::serid_t eIID = 0x1b74810fu;
};
} // namespace pyx
