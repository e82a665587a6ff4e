#include "nmr_settings_converter_impl.h"

#include <pyx/guarded.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <string_view>

namespace vzm {
namespace {

namespace compat = nmr_settings_compatibility;

constexpr char kExtractName[] = "vzm::NmrSettingsConverterImpl::ExtractNmrSwitchSettings";
constexpr char kUpdateName[] =
    "vzm::NmrSettingsConverterImpl::UpdateNmrSwitchSettingsByAgreementsInfo";

bool IsAccepted(const AcceptedNmrAgreementsInfo& info, const char* agreement)
{
    for (const auto& accepted : info.acceptedAgreements)
        if (std::string_view(accepted.data(), accepted.size()) == agreement)
            return true;
    return false;
}

std::string ProductInfoJson(const product_info::VzmProductInfo& info)
{
    using boost::property_tree::ptree;
    ptree names;
    for (const auto& name : info.productName) {
        std::string utf8;
        if (PYX_FAILED(pyx::text::Utf16ToUtf8(name.name.data(), name.name.data() + name.name.size(),
                                              utf8, 0)))
            throw std::runtime_error("product name is not valid UTF-16");
        ptree entry;
        entry.put("lang", std::string(name.lang.data(), name.lang.size()));
        entry.put("name", utf8);
        names.push_back(ptree::value_type("", entry));
    }
    ptree root;
    root.add_child("productName", names);
    std::ostringstream out;
    boost::property_tree::write_json(out, root, true);
    return out.str();
}

} // namespace

std::string DescribeNmrSwitches(const NmrSwitchSettings_5_0& switches)
{
    return std::string("{isNmrEnabled=") + (switches.isNmrEnabled ? "1" : "0") +
           ", isExtendedNmrEnabled=" + (switches.isExtendedNmrEnabled ? "1" : "0") +
           ", isLnmrEnabled=" + (switches.isLnmrEnabled ? "1" : "0") + "}";
}

std::string DescribeAgreements(const AcceptedNmrAgreementsInfo& info)
{
    std::string text = "{acceptedIn=" + ProductInfoJson(info.acceptedIn) + ", acceptedAgreements=[";
    for (size_t i = 0; i < info.acceptedAgreements.size(); ++i) {
        if (i)
            text += ", ";
        text.append(info.acceptedAgreements[i].data(), info.acceptedAgreements[i].size());
    }
    return text + "]}";
}

std::string DescribeNmrPolicySettings(const NmrPolicySettings& settings)
{
    std::string text = "{agreementsInfo=" + DescribeAgreements(settings.agreementsInfo);
    if (settings.settings_5_0.has_value())
        text += ", settings_5_0=" + DescribeNmrSwitches(settings.settings_5_0.get());
    return text + "}";
}

NmrSettingsConverterImpl::NmrSettingsConverterImpl(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator)
{
}

pyx::result_t
NmrSettingsConverterImpl::BuildNmrPolicySettings(const NmrSwitchSettings_5_0& switches,
                                                 const AcceptedNmrAgreementsInfo& agreements,
                                                 NmrPolicySettings& settings)
{
    return pyx::Guarded(GetTracer(),
                        "vzm::NmrSettingsConverterImpl::BuildNmrPolicySettings: ", [&] {
                            AcceptedNmrAgreementsInfo copy = agreements;
                            settings.agreementsInfo = std::move(copy);
                            settings.settings_5_0.set(switches);
                            return pyx::sOK;
                        });
}

pyx::result_t
NmrSettingsConverterImpl::ExtractNmrSwitchSettings(const NmrPolicySettings& settings,
                                                   NmrSwitchSettings_5_0& switches,
                                                   nmr_settings_compatibility::Enum& compatibility)
{
    return pyx::Guarded(
        GetTracer(), "vzm::NmrSettingsConverterImpl::ExtractNmrSwitchSettings: ", [&] {
            pyx::detail::TraceRecord record;
            if (record.Begin(GetTracer(), pyx::trace_level::Detail))
                pyx::detail::WriteTraceRecord(record, kExtractName, "(", "nmrPolicySettings", "=",
                                              DescribeNmrPolicySettings(settings), ")");
            if (!settings.settings_5_0.has_value()) {
                compatibility = compat::NoSwitchSettings;
                return pyx::sOK;
            }
            pyx::detail::TraceLine(
                GetTracer(), pyx::trace_level::Detail,
                "The exact NMR settings for this version of the product are found!");
            NmrSwitchSettings_5_0 extracted = settings.settings_5_0.get();
            const compat::Enum result = UpdateNmrSwitchSettingsByAgreementsInfo(
                compat::Exact, settings.agreementsInfo, extracted);
            switches = extracted;
            compatibility = result;
            return pyx::sOK;
        });
}

nmr_settings_compatibility::Enum NmrSettingsConverterImpl::UpdateNmrSwitchSettingsByAgreementsInfo(
    nmr_settings_compatibility::Enum current, const AcceptedNmrAgreementsInfo& info,
    NmrSwitchSettings_5_0& switches) const
{
    pyx::detail::TraceRecord record;
    if (record.Begin(GetTracer(), pyx::trace_level::Detail))
        pyx::detail::WriteTraceRecord(record, kUpdateName, "(", "agreementsInfo", "=",
                                      DescribeAgreements(info), ", ", "nmrSettings", "=",
                                      DescribeNmrSwitches(switches), ")");
    const bool hasRequests = IsAccepted(info, kNmrRequestsAgreement);
    const bool hasStatistics = IsAccepted(info, kNmrStatisticsAgreement);
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Info, kUpdateName, ": ", "hasNmrRequests",
                           "=", hasRequests ? 1 : 0, ", ", "hasNmrStatistics", "=",
                           hasStatistics ? 1 : 0);
    if (switches.isNmrEnabled || switches.isExtendedNmrEnabled) {
        if (!hasRequests) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning, kUpdateName, ": ",
                                   "NMR is enabled by switch settings, but we don't have accepted "
                                   "NMR agreement");
            switches.isNmrEnabled = false;
            switches.isExtendedNmrEnabled = false;
            return compat::NmrAgreementMissing;
        }
        if (switches.isExtendedNmrEnabled && !hasStatistics) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning, kUpdateName, ": ",
                                   "Extended NMR is enabled by switch settings, ",
                                   "but we don't have accepted agreement for NMR statistics");
            switches.isExtendedNmrEnabled = false;
            return compat::StatisticsAgreementMissing;
        }
    }
    return current;
}

} // namespace vzm
