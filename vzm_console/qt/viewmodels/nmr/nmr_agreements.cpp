/*
 * Looks up the information service and sorts agreement ids by their text. AcceptedOf chooses by
 * prefix what a consent covers, while HasAgreement looks for one exact id in a record.
 */
#include <qt/viewmodels/nmr/nmr_agreements.h>

#include <pyx/contracts.h>

#include <cstring>

namespace ui {
namespace detail {

namespace {

// The prefixes end before the version, so every version of a statement matches,
// "VZM_TQ_NMRRequests_6_0" among them.
constexpr char kRequestsPrefix[] = "VZM_TQ_NMRRequests_";
constexpr char kStatisticsPrefix[] = "VZM_TQ_NMRStatistics_";

bool StartsWith(const pyx::types::string8_t& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && std::memcmp(text.data(), prefix, length) == 0;
}

} // namespace

boost::shared_ptr<services::INmrInfoProviderService> RequireNmrInfoProvider()
{
    const boost::shared_ptr<services::INmrInfoProviderService> provider =
        services::GetNmrInfoProviderService();
    code_contracts::VerifyInvariant(code_contracts::detail::MakePointerCheck(
        provider,
        {"services::GetNmrInfoProviderService()", __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}));
    return provider;
}

bool HasAgreement(const vzm::AcceptedNmrAgreementsInfo& info, const char* id)
{
    // Lengths are compared first, so an id that merely begins with the one sought does not count.
    const size_t length = std::strlen(id);
    for (const pyx::types::string8_t& accepted : info.acceptedAgreements)
        if (accepted.size() == length && std::memcmp(accepted.data(), id, length) == 0)
            return true;
    return false;
}

vzm::AcceptedNmrAgreementsInfo AcceptedOf(const vzm::AcceptedNmrAgreementsInfo& supported,
                                          bool statistics)
{
    // Ids with neither prefix are left out, even with statistics set; acceptedIn is carried over
    // whatever is chosen.
    vzm::AcceptedNmrAgreementsInfo accepted;
    accepted.acceptedIn = supported.acceptedIn;
    for (const pyx::types::string8_t& id : supported.acceptedAgreements)
        if (StartsWith(id, kRequestsPrefix) || (statistics && StartsWith(id, kStatisticsPrefix)))
            accepted.acceptedAgreements.push_back(id);
    return accepted;
}

} // namespace detail
} // namespace ui
