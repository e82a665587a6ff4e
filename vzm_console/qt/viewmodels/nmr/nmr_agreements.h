// What the reputation-network windows share: the information service they
// require, and the agreements of this release by what they consent to.
#pragma once

#include <od/detail/product_services.h>
#include <vzm_policy_schema/nmr_settings.h>

#include <boost/shared_ptr.hpp>

namespace ui {
namespace detail {

// The agreement without which the reputation network counts as off, and
// the one without which its extended form does.
constexpr char kRequestsAgreement[] = "VZM_TQ_NMRRequests_6_0";
constexpr char kStatisticsAgreement[] = "VZM_TQ_NMRStatistics_6_0";

// The process-wide information service; the null-pointer invariant failure
// "services::GetNmrInfoProviderService()" without one.
boost::shared_ptr<services::INmrInfoProviderService> RequireNmrInfoProvider();

// Whether `id` is among the accepted agreements of `info`.
bool HasAgreement(const vzm::AcceptedNmrAgreementsInfo& info, const char* id);

// The supported agreements of `supported` (as the information service
// lists them) that the administrator accepted: those of the requests
// always, those of the statistics only with `statistics`; the product names
// stay.
vzm::AcceptedNmrAgreementsInfo AcceptedOf(const vzm::AcceptedNmrAgreementsInfo& supported,
                                          bool statistics);

} // namespace detail
} // namespace ui
