/*
 * Upgrades stored scan task settings on load and fills their single-infrastructure fields on save.
 * The constructor fetches the scanner defaults and opens the dictionary once, and later
 * conversions read both. Load runs the steps of a Conversion, chosen by the stored version, over a
 * copy and hands the result to the caller only at the end. Save works the other way, reducing the
 * lists per infrastructure to one id and three plain lists. Both refuse an unknown version before
 * changing anything.
 */
#include "settings_converter_impl.h"

#include <vzm_settings_helpers/settings_helpers.h>

#include <profile_store/scan_settings_equality.h>

#include <profile_store/idefault_av_settings_provider.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

#include <algorithm>

namespace vzm {
namespace vm_list_scanner_task {
namespace {

constexpr char kSourceFile[] = "source/settings_converter_impl.cpp";
constexpr char16_t kDictionaryId[] = u"scan_task_settings_converter";
// Lies above the presets, which run from 0 to High, so it can mark a level whose scan settings the
// user chose.
constexpr uint32_t kCustomScanLevel = 0xffffffffu;

namespace afi = profile_store::actions_for_infected;

// Tells the actions that may stay as they are from those needing correction. Auto and Pass are not
// among them, so CorrectActionForInfected has to handle both before it asks here.
bool IsPlainAction(uint32_t action)
{
    return action == afi::DisinfectOrBlock || action == afi::DisinfectOrDelete ||
           action == afi::Delete || action == afi::Block;
}

} // namespace

// One NormalizeOnLoad: the steps over the working copy, with the lines they
// report collected apart from the caller's list.
class SettingsConverterImpl::Conversion
{
public:
    // When no lines are wanted m_lines is null and Report passes that on. Otherwise it points into
    // this same object, so a Conversion must stay where it was built and not be copied.
    Conversion(const SettingsConverterImpl& owner, VmListScannerTaskSettings& settings,
               bool reportLines)
        : m_owner(owner), m_tracer(owner.GetTracer()), m_settings(settings),
          m_lines(reportLines ? &m_collected : nullptr)
    {
    }

    // A: scan settings against the scan level.
    void CorrectScanSettings()
    {
        profile_store::AvProtectionSettings& av = m_settings.avSettings;
        const profile_store::ScannerAvSettings& defaults = m_owner.m_scannerDefaults;
        const uint32_t level = av.scanLevel;
        // For a preset level the stored scan settings must equal the preset. Any difference
        // replaces them as a whole, so single options changed by hand under such a level do not
        // survive.
        if (level <= profile_store::av_scan_level::High) {
            // Settings that already match leave early, so the caller gets no line about a
            // correction that changed nothing.
            if (av.scanSettings == defaults.scanSettings[level])
                return;
            pyx::detail::TraceLine(m_tracer, pyx::trace_level::Detail,
                                   "Correcting scanSettings in correlations with specified "
                                   "scanLevel (",
                                   level, ")");
            Report("USING_DEFAULT_SETTINGS_FOR_SPECIFIED_SCAN_LEVEL");
            av.scanSettings = defaults.scanSettings[level];
        } else if (level == kCustomScanLevel) {
            // A custom level keeps the user's options except the heuristic level, which is brought
            // to that of the recommended preset.
            const uint32_t heuristic =
                defaults.scanSettings[defaults.recommendedScanLevel].heuristicLevel;
            if (av.scanSettings.heuristicLevel != heuristic) {
                Report("USING_DEFAULT_HEURISTIC_LEVEL");
                av.scanSettings.heuristicLevel = heuristic;
            }
        } else {
            pyx::detail::TraceLine(m_tracer, pyx::trace_level::Warning, "Unknown scan level (",
                                   level, "), using recommended");
            Report("CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED");
            // A value between High and the custom mark has no preset to compare with, so level and
            // settings are replaced together to keep them in agreement.
            av.scanLevel = defaults.recommendedScanLevel;
            av.scanSettings = defaults.scanSettings[defaults.recommendedScanLevel];
        }
    }

    // B (fromVersion5 false) and E (true).
    void CorrectActionForInfected(bool fromVersion5)
    {
        // Settings of version 5 or older pass here twice, first with false and then with true.
        // With false, Pass becomes DisinfectOrBlock; with true, it counts as a wrong value and
        // takes the scanner's default. Pass in version 4 thus ends as DisinfectOrBlock, while in
        // version 6 it ends as the default.
        const char* prefix =
            fromVersion5 ? "CorrectActionForInfected_From_5_0: " : "CorrectActionForInfected: ";
        uint32_t& action = m_settings.avSettings.actions.forInfected;
        const uint32_t old = action;
        uint32_t corrected = old;
        if (old == afi::Auto) {
            corrected = afi::DisinfectOrDelete;
        } else if (old == afi::Pass && !fromVersion5) {
            corrected = afi::DisinfectOrBlock;
        } else if (!IsPlainAction(old)) {
            pyx::detail::TraceLine(m_tracer, pyx::trace_level::Warning, prefix,
                                   "Wrong value for actions_for_infected: ", old,
                                   ", settings to deafult...");
            corrected = m_owner.m_scannerDefaults.actions.forInfected;
        }
        // Also reached when the scanner's default equals the value just found wrong. Nothing is
        // then changed and no line is reported.
        if (corrected == old)
            return;
        pyx::detail::TraceLine(m_tracer, pyx::trace_level::Detail, prefix,
                               "Correcting action for infected: old=", old, ", new=", corrected);
        Report("CORRECTING_ACTIONS_FOR_INFECTED");
        action = corrected;
    }

    // C: one assignment per list for the task's infrastructure.
    void BuildInfrastructureLists()
    {
        // The three lists are built in full before the first member is replaced. Infrastructure
        // "infra-1" with the object "host-9" gives the one assignment {"infra-1", {"host-9"}}; an
        // empty object list still gives an assignment with no objects. The single-infrastructure
        // fields are only read.
        pyx::types::vector_t<InfrastructureMobIdsAssignment> toScan, toExclude;
        pyx::types::vector_t<InfrastructureNsxGroupsAssignment> nsxGroups;
        toScan.push_back({m_settings.infrastructureId, m_settings.objectsToScan});
        toExclude.push_back({m_settings.infrastructureId, m_settings.objectsToExclude});
        nsxGroups.push_back({m_settings.infrastructureId, m_settings.nsxGroupsToScan});
        m_settings.scanAllIntaro = false;
        m_settings.infraObjectsToScan = std::move(toScan);
        m_settings.infraObjectsToExclude = std::move(toExclude);
        m_settings.infraNsxGroupsToScan = std::move(nsxGroups);
    }

    // D.
    void UpgradeActionForInfectedOffline()
    {
        profile_store::AvProtectionActions& actions = m_settings.avSettings.actions;
        // Reads forInfected as it stands before the second action correction. A plain action is
        // copied, so offline machines get the same treatment; any other value gives the offline
        // default, even though forInfected itself is corrected afterwards.
        if (IsPlainAction(actions.forInfected)) {
            actions.forInfectedOffline = actions.forInfected;
            return;
        }
        pyx::detail::TraceLine(m_tracer, pyx::trace_level::Warning,
                               "UpgradeActionForInfectedOffline: Wrong value for "
                               "action_for_infected: ",
                               actions.forInfected,
                               ", settings action_for_infected_offline to default...");
        actions.forInfectedOffline = m_owner.m_scannerDefaults.actions.forInfectedOffline;
    }

    // F.
    void CorrectTargetPaths()
    {
        auto& items = m_settings.scanTarget.items;
        const uint32_t limit = m_owner.m_maxTargetLength;
        // Moves the targets to keep to the front in their old order. A name of exactly the limit
        // stays, one character more removes the whole target.
        const auto kept = std::remove_if(items.begin(), items.end(),
                                         [limit](const profile_store::ScanTargetItem& item) {
                                             return item.targetName.size() > limit;
                                         });
        if (kept == items.end())
            return;
        // The distance from the start is the number kept: five targets with two too long leave 3.
        // This correction is only traced and adds no line to the caller's messages.
        items.resize(static_cast<uint32_t>(kept - items.begin()));
        pyx::detail::TraceLine(m_tracer, pyx::trace_level::Detail,
                               "CorrectTargetPaths: some target scan paths has exceeded max "
                               "allowed length and has been removed");
    }

    // G.
    void CorrectFolderPaths()
    {
        // The helper changes the filter in place, and a line is reported only when it answers
        // true.
        if (CorrectFolderPathInFileExclusionsSettings(m_settings.fileFilter, m_tracer))
            Report("CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS");
    }

    text_catalog::MessageList& Collected() { return m_collected; }

private:
    // The steps report through this one place, so none of them has to ask whether the caller wants
    // messages.
    void Report(const char* key)
    {
        text_catalog::AppendLocalizedLine(m_owner.m_dictionary, m_lines, key);
    }

    // The owner and the settings are held by reference and must outlive this object, as they do in
    // Load, where the Conversion is a local.
    const SettingsConverterImpl& m_owner;
    pyx::ITracer* m_tracer;
    VmListScannerTaskSettings& m_settings;
    // Lines wait here until the conversion is complete, so one that breaks off by an exception has
    // added nothing to the caller's list.
    text_catalog::MessageList m_collected;
    text_catalog::MessageList* m_lines;
};

// Each failure here throws, so a converter never exists without usable scanner defaults. They are
// fetched once and serve all later conversions, which is why the steps can read them without a
// check of their own.
SettingsConverterImpl::SettingsConverterImpl(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_dictionary(locator)
{
    pyx::objptr_t<profile_store::IDefaultAvSettingsProvider> provider;
    pyx::result_t res = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
    if (PYX_FAILED(res))
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, res)
            << "Can`t get IDefaultAvSettingsProvider";
    res = provider->GetScannerDefaultSettings(m_scannerDefaults);
    if (PYX_FAILED(res))
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, res)
            << "Can`t get default settings for scanner";
    // The presets are indexed by the recommended level: a level without one
    // is a broken default, and no conversion could use it.
    if (m_scannerDefaults.recommendedScanLevel > profile_store::av_scan_level::High) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "SettingsConverterImpl: the scanner's recommended scan level (",
                               m_scannerDefaults.recommendedScanLevel, ") has no preset");
        throw pyx::InvalidArgumentException(kSourceFile, __LINE__,
                                            u"recommended scan level without a preset");
    }
    m_dictionary.Open(kDictionaryId);
}

pyx::result_t SettingsConverterImpl::Load(VmListScannerTaskSettings& settings,
                                          text_catalog::MessageList* messages)
{
    const uint32_t version = settings.version;
    // Checked before anything is copied: the steps are chosen by version, and an unknown number
    // would say nothing about which of them apply.
    if (!IsKnownSettingsVersion(version)) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Unknown task version (",
                               version, "), nothing was corrected");
        return pyx::eInvalidVersion;
    }
    // The steps change this copy, so an exception in the middle leaves the caller's settings as
    // they were.
    VmListScannerTaskSettings work = settings;
    Conversion conversion(*this, work, messages != nullptr);
    // The ranges overlap on purpose: version 4 goes through both blocks, version 6 only through
    // the second, and a known version above 7 only through the folder path correction.
    if (version <= 5) {
        conversion.CorrectScanSettings();
        conversion.CorrectActionForInfected(false);
    }
    if (version <= 7) {
        // The order counts. The offline action has to be derived before the second call of
        // CorrectActionForInfected replaces a value that is not plain; swapped, it would copy the
        // corrected action and not take the offline default.
        conversion.BuildInfrastructureLists();
        conversion.UpgradeActionForInfectedOffline();
        conversion.CorrectActionForInfected(true);
        conversion.CorrectTargetPaths();
    }
    // Runs for every known version, the current one included, so even up-to-date settings may be
    // changed on load.
    conversion.CorrectFolderPaths();
    work.version = kCurrentSettingsVersion;

    // The first point at which the caller's settings and messages are handed over, after all steps
    // have succeeded.
    CommitConversion(settings, work, messages, conversion.Collected());
    return pyx::sOK;
}

pyx::result_t SettingsConverterImpl::Save(VmListScannerTaskSettings& settings)
{
    // Save stamps the current version on the settings, so it must not do that to data whose
    // version it does not know.
    if (!IsKnownSettingsVersion(settings.version)) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Unknown task version (",
                               settings.version, "), not saved as current (",
                               kCurrentSettingsVersion, ")");
        return pyx::eInvalidVersion;
    }
    // The one infrastructure the three lists name, if exactly one.
    const pyx::types::string8_t* only = nullptr;
    bool several = false;
    // Keeps the first id seen and compares each later one with it. The ids "a", "a", "b" set
    // several; "a", "a" do not. The pointer refers into the settings' own lists, which stay
    // unchanged while it is in use.
    auto note = [&](const pyx::types::string8_t& id) {
        if (!only)
            only = &id;
        else if (!(std::string_view(only->data(), only->size()) ==
                   std::string_view(id.data(), id.size())))
            several = true;
    };
    for (const auto& a : settings.infraObjectsToScan)
        note(a.infrastructureId);
    for (const auto& a : settings.infraObjectsToExclude)
        note(a.infrastructureId);
    for (const auto& a : settings.infraNsxGroupsToScan)
        note(a.infrastructureId);

    pyx::types::string8_t infrastructureId;
    pyx::types::vector_t<pyx::types::string8_t> toScan, toExclude, nsxGroups;
    // With the whole infrastructure chosen, no assignment at all or several infrastructures, the
    // single fields cannot describe the task. The four locals then stay empty and clear the old
    // values below.
    if (!settings.scanAllIntaro && only && !several) {
        infrastructureId = *only;
        auto same = [&](const pyx::types::string8_t& id) {
            return std::string_view(id.data(), id.size()) ==
                   std::string_view(infrastructureId.data(), infrastructureId.size());
        };
        // In each of the three lists the first assignment for the id is taken and the search
        // stops; later ones for the same id are not merged in. A list without a match leaves its
        // result empty.
        for (const auto& a : settings.infraObjectsToScan)
            if (same(a.infrastructureId)) {
                toScan = a.mobIds;
                break;
            }
        for (const auto& a : settings.infraObjectsToExclude)
            if (same(a.infrastructureId)) {
                toExclude = a.mobIds;
                break;
            }
        for (const auto& a : settings.infraNsxGroupsToScan)
            if (same(a.infrastructureId)) {
                nsxGroups = a.nsxGroups;
                break;
            }
    }
    // The last step that builds new data. It comes before the first write, so a failure up to here
    // leaves the settings untouched.
    product_info::VzmProductInfo info;
    FillProductInfo(info);

    // From here on finished values are only moved in. The lists per infrastructure stay in the
    // settings beside the fields derived from them.
    settings.version = kCurrentSettingsVersion;
    settings.productInfo = std::move(info);
    settings.infrastructureId = std::move(infrastructureId);
    settings.objectsToScan = std::move(toScan);
    settings.objectsToExclude = std::move(toExclude);
    settings.nsxGroupsToScan = std::move(nsxGroups);
    return pyx::sOK;
}

pyx::result_t SettingsConverterImpl::NormalizeOnLoad(VmListScannerTaskSettings& settings)
{
    return NormalizeOnLoad(settings, nullptr);
}

pyx::result_t SettingsConverterImpl::NormalizeOnLoad(VmListScannerTaskSettings& settings,
                                                     text_catalog::MessageList* messages)
{
    return pyx::Guarded(GetTracer(), "SettingsConverterImpl::NormalizeOnLoad: ", [&] {
        return Load(settings, messages);
    });
}

pyx::result_t SettingsConverterImpl::NormalizeOnSave(VmListScannerTaskSettings& settings)
{
    // Passing null selects the overload with a message list, so both forms of saving go through
    // the same guarded call.
    return NormalizeOnSave(settings, nullptr);
}

pyx::result_t SettingsConverterImpl::NormalizeOnSave(VmListScannerTaskSettings& settings,
                                                     text_catalog::MessageList*)
{
    return pyx::Guarded(GetTracer(),
                        "SettingsConverterImpl::NormalizeOnSave: ", [&] { return Save(settings); });
}

} // namespace vm_list_scanner_task
} // namespace vzm
