/*
 * Turns reputation-network settings into text for traces, the larger forms built from the smaller:
 * the policy text embeds the agreements text and, when present, the switches text. Nothing outside
 * the JSON part is escaped, so the result is for reading, not for parsing back.
 */
#include "nmr_trace_text.h"

#include <pyx/textconv.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>

namespace wd {
namespace settings {

namespace {

std::string Utf8(const pyx::string16_t& text)
{
    std::string out;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    return out;
}

} // namespace

std::string NmrTraceText(const vzm::NmrSwitchSettings_5_0& switches)
{
    std::ostringstream out;
    out << "{isNmrEnabled=" << (switches.isNmrEnabled ? 1 : 0)
        << ", isExtendedNmrEnabled=" << (switches.isExtendedNmrEnabled ? 1 : 0)
        << ", isLnmrEnabled=" << (switches.isLnmrEnabled ? 1 : 0) << "}";
    return out.str();
}

std::string NmrTraceText(const vzm::AcceptedNmrAgreementsInfo& info)
{
    boost::property_tree::ptree names;
    for (const auto& name : info.acceptedIn.productName) {
        boost::property_tree::ptree entry;
        entry.put("lang", std::string(name.lang.data(), name.lang.size()));
        entry.put("name", Utf8(name.name));
        // The empty key makes the JSON writer emit the entries as an array, so the names in
        // several languages stand side by side.
        names.push_back(std::make_pair(std::string(), entry));
    }
    boost::property_tree::ptree root;
    root.add_child("productName", names);
    std::ostringstream json;
    // Pretty printing puts line breaks into the text, so this trace spans several lines.
    boost::property_tree::write_json(json, root, true);

    std::ostringstream out;
    out << "{acceptedIn=" << json.str() << ", acceptedAgreements=[";
    for (size_t i = 0; i < info.acceptedAgreements.size(); ++i) {
        if (i)
            out << ", ";
        const auto& id = info.acceptedAgreements[i];
        out << std::string(id.data(), id.size());
    }
    out << "]}";
    return out.str();
}

std::string NmrTraceText(const vzm::NmrPolicySettings& settings)
{
    std::string out = "{agreementsInfo=" + NmrTraceText(settings.agreementsInfo);
    // get() needs a value that is present; without switches the text ends after the agreements.
    if (settings.settings_5_0.has_value())
        out += ", settings_5_0=" + NmrTraceText(settings.settings_5_0.get());
    out += "}";
    return out;
}

} // namespace settings
} // namespace wd
