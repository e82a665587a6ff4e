/*
 * Holds the built-in anti-malware defaults as code, hands out copies of them and writes them to
 * the trace once as JSON. Construction runs MakeDefaultAvSettings, which copies the two preset
 * tables and sets the actions and switches, and keeps the result in a const member. When the
 * tracer accepts a Detail record, the constructor turns that member into text through
 * DefaultAvSettingsJson, whose helpers build one subtree each. The getters later copy their part
 * of the member into the caller's structure; nothing writes it after construction, so they take no
 * lock.
 */
#include "default_av_settings_provider_impl.h"

#include <profile_store/action_names.h>

#include <pyx/guarded.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <iomanip>
#include <sstream>

namespace vzm {
namespace profile_store {
namespace {

// 223 sets bits 0-4, 6 and 7: the five named categories below "Other" and
// the two unnamed high bits, with "Other" (32) clear. The security VM and
// the preset comparisons of the converters rely on this exact value.
constexpr uint8_t kDetectFilter = 223;

// The presets, one row per level (index = scan level), fields in the
// declared order of AvScanSettings: scanArchives, tryDeleteContainer,
// scanSfx, scanPacked, scanMailBases, scanPlainMail, scanOLE,
// treatMultiplePackedAsMalware, detectFilter, enablePackedObjectsSizeLimit,
// packedObjectsSizeLimit, enableObjectScanTimeLimit, objectScanTimeLimit,
// enableHeuristic, heuristicLevel, maxRecursionDepth,
// stopProcessingOnFirstDetect, nmrMode.
const AvScanSettings kMonitorPresets[3] = {
    {false, false, false, true, false, false, false, true, kDetectFilter, true, 8, true, 60, true,
     heuristic_level::Low, 0, true, 0},
    {false, false, false, true, false, false, true, true, kDetectFilter, true, 8, true, 60, true,
     heuristic_level::Medium, 0, true, 0},
    {true, false, true, true, false, false, true, true, kDetectFilter, false, 8, true, 60, true,
     heuristic_level::Medium, 0, true, 0},
};
// Unlike the monitor rows, these go on after the first detection and use the High heuristic level
// throughout. A limit that is switched off keeps its number: rows 1 and 2 turn the time limit off
// and still hold 60. The number matters even then, because the equality of AvScanSettings compares
// all 18 fields.
const AvScanSettings kScannerPresets[3] = {
    {false, false, true, true, false, false, false, true, kDetectFilter, true, 8, true, 60, true,
     heuristic_level::High, 0, false, 0},
    {false, false, true, true, false, false, true, true, kDetectFilter, true, 8, false, 60, true,
     heuristic_level::High, 0, false, 0},
    {true, false, true, true, true, true, true, true, kDetectFilter, false, 8, false, 60, true,
     heuristic_level::High, 0, false, 0},
};

using boost::property_tree::ptree;

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

// Takes the widest unsigned type so that the 8-bit detectFilter is written as the digits "223" and
// not as a single character.
std::string Number(uint64_t value)
{
    return std::to_string(value);
}

// A level outside the three named ones gives an empty text instead of an error, so a record with,
// say, level 3 is still written.
const char* HeuristicName(uint32_t level)
{
    switch (level) {
    case heuristic_level::Low:
        return "Low";
    case heuristic_level::Medium:
        return "Medium";
    case heuristic_level::High:
        return "High";
    default:
        return "";
    }
}

// Throws on invalid UTF-16, which ends the whole JSON text. The built-in defaults cannot trigger
// this, as their lists are empty; settings filled in by a caller can.
std::string Narrow(const pyx::types::string16_t& text)
{
    std::string out;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    if (PYX_FAILED(converted))
        throw std::runtime_error("text is not valid UTF-16");
    return out;
}

// A property tree keeps its keys in the order they are put, so the order of these lines is the
// order in the trace. A field added to AvScanSettings has to be added here too, or it will be
// missing from the record.
ptree ScanSettingsTree(const AvScanSettings& s)
{
    ptree tree;
    tree.put("scanArchives", Bool(s.scanArchives));
    tree.put("tryDeleteContainer", Bool(s.tryDeleteContainer));
    tree.put("scanSfx", Bool(s.scanSfx));
    tree.put("scanPacked", Bool(s.scanPacked));
    tree.put("scanMailBases", Bool(s.scanMailBases));
    tree.put("scanPlainMail", Bool(s.scanPlainMail));
    tree.put("scanOLE", Bool(s.scanOLE));
    tree.put("treatMultiplePackedAsMalware", Bool(s.treatMultiplePackedAsMalware));
    tree.put("detectFilter", Number(s.detectFilter));
    tree.put("enablePackedObjectsSizeLimit", Bool(s.enablePackedObjectsSizeLimit));
    tree.put("packedObjectsSizeLimit", Number(s.packedObjectsSizeLimit));
    tree.put("enableObjectScanTimeLimit", Bool(s.enableObjectScanTimeLimit));
    tree.put("objectScanTimeLimit", Number(s.objectScanTimeLimit));
    tree.put("enableHeuristic", Bool(s.enableHeuristic));
    tree.put("heuristicLevel", HeuristicName(s.heuristicLevel));
    tree.put("maxRecursionDepth", Number(s.maxRecursionDepth));
    tree.put("stopProcessingOnFirstDetect", Bool(s.stopProcessingOnFirstDetect));
    tree.put("nmrMode", Number(s.nmrMode));
    return tree;
}

// Children with empty keys are what write_json turns into a JSON array. The elements carry no
// level of their own: the position, 0 to 2, is the scan level.
ptree PresetsTree(const AvScanSettings (&presets)[3])
{
    ptree array;
    for (const AvScanSettings& preset : presets)
        array.push_back(ptree::value_type("", ScanSettingsTree(preset)));
    return array;
}

ptree ActionsTree(const AvProtectionActions& actions)
{
    ptree tree;
    tree.put("forInfected", ActionForInfectedName(actions.forInfected));
    tree.put("forInfectedOffline", ActionForInfectedName(actions.forInfectedOffline));
    return tree;
}

// An empty list leaves a node without children, which write_json writes as the empty string "" and
// not as [].
ptree TextArray(const pyx::types::vector_t<pyx::types::string16_t>& texts)
{
    ptree array;
    for (const auto& text : texts)
        array.push_back(ptree::value_type("", ptree(Narrow(text))));
    return array;
}

ptree FileFilterTree(const FileFilterProfile& filter)
{
    ptree tree;
    tree.put("isExtensionsExcluded", Bool(filter.isExtensionsExcluded));
    tree.put("isCaseSensitive", Bool(filter.isCaseSensitive));
    tree.add_child("extensions", TextArray(filter.extensions));
    ptree paths;
    // Each path becomes an object of two keys inside an array, while extensions and masks are
    // plain strings.
    for (const FileFilterPath& path : filter.paths) {
        ptree entry;
        entry.put("path", Narrow(path.path));
        entry.put("isRecursive", Bool(path.isRecursive));
        paths.push_back(ptree::value_type("", entry));
    }
    tree.add_child("paths", paths);
    tree.add_child("excludeMasks", TextArray(filter.excludeMasks));
    return tree;
}

} // namespace

// Members not set here keep the values of their constructors. That is how the three lists of the
// file filter stay empty.
DefaultAvSettings MakeDefaultAvSettings()
{
    DefaultAvSettings defaults;

    MonitorAvSettings& monitor = defaults.monitor;
    // The level doubles as an index into scanSettings: Medium is 1, so the recommended preset is
    // the second row.
    monitor.recommendedScanLevel = av_scan_level::Medium;
    for (int level = 0; level < 3; ++level)
        monitor.scanSettings[level] = kMonitorPresets[level];
    monitor.actions.forInfected = actions_for_infected::DisinfectOrDelete;
    monitor.actions.forInfectedOffline = actions_for_infected::Block;
    monitor.scanArea.networkDisks = true;
    monitor.fileFilter.isExtensionsExcluded = true;
    monitor.fileFilter.isCaseSensitive = false;

    ScannerAvSettings& scanner = defaults.scanner;
    scanner.recommendedScanLevel = av_scan_level::Medium;
    for (int level = 0; level < 3; ++level)
        scanner.scanSettings[level] = kScannerPresets[level];
    scanner.actions.forInfected = actions_for_infected::DisinfectOrDelete;
    scanner.actions.forInfectedOffline = actions_for_infected::Block;
    scanner.bypassEpsecCache = false;

    defaults.global.advancedAvSettings.treatInvalidPackedAsMalware = true;
    defaults.global.advancedAvSettings.treatMultiplePackedAsMalware = true;
    return defaults;
}

std::string DefaultAvSettingsJson(const DefaultAvSettings& settings)
{
    ptree monitor;
    monitor.put("recommendedScanLevel", Number(settings.monitor.recommendedScanLevel));
    monitor.add_child("scanSettings", PresetsTree(settings.monitor.scanSettings));
    monitor.add_child("actions", ActionsTree(settings.monitor.actions));
    // The dot is a path separator: this creates an object "scanArea" holding the key
    // "networkDisks".
    monitor.put("scanArea.networkDisks", Bool(settings.monitor.scanArea.networkDisks));
    monitor.add_child("fileFilter", FileFilterTree(settings.monitor.fileFilter));

    ptree scanner;
    scanner.put("recommendedScanLevel", Number(settings.scanner.recommendedScanLevel));
    scanner.add_child("scanSettings", PresetsTree(settings.scanner.scanSettings));
    scanner.add_child("actions", ActionsTree(settings.scanner.actions));
    scanner.put("bypassEpsecCache", Bool(settings.scanner.bypassEpsecCache));

    ptree global;
    // The first put creates "advancedAvSettings" and the second finds it again, so both switches
    // end up in one object.
    global.put("advancedAvSettings.treatInvalidPackedAsMalware",
               Bool(settings.global.advancedAvSettings.treatInvalidPackedAsMalware));
    global.put("advancedAvSettings.treatMultiplePackedAsMalware",
               Bool(settings.global.advancedAvSettings.treatMultiplePackedAsMalware));

    ptree root;
    root.add_child("monitor", monitor);
    root.add_child("scanner", scanner);
    root.add_child("global", global);
    std::ostringstream out;
    // Property trees hold text only, so numbers and switches come out quoted, as in
    // "detectFilter": "223".
    boost::property_tree::write_json(out, root, true); // ends with a line end
    return out.str();
}

// The base class is constructed before m_defaults, so a locator without an allocator or tracer
// throws before any defaults are built.
DefaultAvSettingsProviderImpl::DefaultAvSettingsProviderImpl(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_defaults(MakeDefaultAvSettings())
{
    pyx::detail::TraceRecord record;
    // Asking the tracer first saves building the tree and its text when Detail records are
    // refused; the defaults are already in place by then.
    if (!record.Begin(GetTracer(), pyx::trace_level::Detail))
        return;
    std::ostringstream prefix;
    // The width applies to the next value only and pads 28 to three characters, giving "( 28) ".
    prefix << '(' << std::setw(3) << 28 << ") ";
    pyx::detail::WriteTraceRecord(
        record, prefix.str(),
        "profile_store::DefaultAvSettingsProviderImpl: ", "Hardcoded DefaultAvSettings loaded:\n",
        DefaultAvSettingsJson(m_defaults));
}

pyx::result_t DefaultAvSettingsProviderImpl::GetMonitorDefaultSettings(MonitorAvSettings& settings)
{
    // Copying the lists may run out of memory, which becomes a result code.
    return pyx::Guarded(GetTracer(), "GetMonitorDefaultSettings: ", [&] {
        // The file filter is the last member and the only one with lists. If copying it fails, the
        // members before it have already been replaced, so the output counts only when the result
        // is sOK.
        settings = m_defaults.monitor;
        return pyx::sOK;
    });
}

pyx::result_t DefaultAvSettingsProviderImpl::GetScannerDefaultSettings(ScannerAvSettings& settings)
{
    // ScannerAvSettings holds only numbers and switches, so this copy allocates nothing and needs
    // no guard.
    settings = m_defaults.scanner;
    return pyx::sOK;
}

pyx::result_t DefaultAvSettingsProviderImpl::GetGlobalDefaultSettings(GlobalAvSettings& settings)
{
    // Two switches are copied, with no allocation that could fail.
    settings = m_defaults.global;
    return pyx::sOK;
}

} // namespace profile_store
} // namespace vzm
