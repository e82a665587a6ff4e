/*
 * Picks a scan scope from the task type's name and fills the caller's settings from fixed values
 * and the scanner defaults of profile_store. GetDefaultSettings settles the name first, then
 * FillDefaults fetches and checks everything that can fail before it writes its first field. The
 * scope is written last, over the one FillDefaults sets. The settings are changed in place, so
 * fields not assigned here, such as the object lists and the task's id, stay as the caller had
 * them.
 */
#include "default_settings_provider_impl.h"

#include <vzm_settings_helpers/settings_helpers.h>

#include <profile_store/idefault_av_settings_provider.h>

#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/results_text.h>
#include <pyx/trace.h>

namespace vzm {
namespace vm_list_scanner_task {
namespace {

constexpr uint32_t kScopeWholeInfrastructure = 0;
constexpr uint32_t kScopeChosenObjects = 1;
constexpr uint32_t kTwoHoursMs = 7200000;
constexpr uint32_t kStopAfterMaximumDuration = 1;

// Compares length and characters exactly, so a different case or a trailing space makes a name
// unknown.
bool SameText(const pyx::types::string16_t& text, const char16_t* literal)
{
    return std::u16string_view(text.data(), text.size()) == std::u16string_view(literal);
}

} // namespace

DefaultSettingsProviderImpl::DefaultSettingsProviderImpl(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator)
{
}

pyx::result_t
DefaultSettingsProviderImpl::GetDefaultSettings(const pyx::types::string16_t& taskType,
                                                VmListScannerTaskSettings& settings)
{
    return pyx::Guarded(GetTracer(), "DefaultSettingsProviderImpl::GetDefaultSettings: ", [&] {
        // The scope is decided before the settings are touched, so an unknown name returns with
        // nothing changed.
        uint32_t scope = 0;
        if (SameText(taskType, kVmListScannerTaskType))
            scope = kScopeChosenObjects;
        else if (SameText(taskType, ScanAllTaskType))
            scope = kScopeWholeInfrastructure;
        else
            return pyx::eNotFound;
        const pyx::result_t res = FillDefaults(settings);
        // This must follow FillDefaults, which sets the scope to 0 itself. For
        // kVmListScannerTaskType the field goes to 0 and then to 1. When FillDefaults returns a
        // failure, the scope is the one field that changes.
        settings.scanScopeType = scope; // also after a failure
        return res;
    });
}

pyx::result_t DefaultSettingsProviderImpl::FillDefaults(VmListScannerTaskSettings& settings)
{
    pyx::objptr_t<profile_store::IDefaultAvSettingsProvider> provider;
    pyx::result_t res = pyx::GetInterface(GetServiceLocator(), 0, provider.Ref());
    if (PYX_FAILED(res)) {
        pyx::detail::TraceLine(
            GetTracer(), pyx::trace_level::Warning,
            "Can`t get IDefaultAvSettingsProvider: ", pyx::GetResultCodeName(res));
        return res;
    }
    profile_store::ScannerAvSettings scanner;
    res = provider->GetScannerDefaultSettings(scanner);
    if (PYX_FAILED(res)) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can`t get default settings for scanner");
        return res;
    }
    const uint32_t level = scanner.recommendedScanLevel;
    // The level indexes scanSettings below, so one above High has to be refused before that read.
    if (level > profile_store::av_scan_level::High) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "GetDefaultSettings: the scanner's recommended scan level (", level,
                               ") has no preset");
        return pyx::eInvalidArgument;
    }

    // The product information and the preset are built in locals first, so a failure while making
    // them leaves the caller's settings as they were.
    product_info::VzmProductInfo info;
    FillProductInfo(info);
    profile_store::AvScanSettings preset = scanner.scanSettings[level];
    // Nothing below allocates: the defaults go in whole or not at all.
    settings.version = kCurrentSettingsVersion;
    settings.productInfo = std::move(info);
    settings.infrastructureName.clear();
    settings.infrastructureId.clear();
    settings.avSettings.scanLevel = level;
    settings.avSettings.scanSettings = preset;
    settings.avSettings.actions = scanner.actions;
    settings.isTargetedScan = false;
    settings.isDetachebleScan = false;
    settings.scanOfflineVms = false;
    settings.scanVmTemplates = false;
    settings.scanScopeType = kScopeWholeInfrastructure;
    // Only the extensions and paths of the filter are emptied; its excludeMasks are not assigned
    // and keep the caller's entries.
    settings.fileFilter.isExtensionsExcluded = true;
    settings.fileFilter.isCaseSensitive = false;
    settings.fileFilter.extensions.clear();
    settings.fileFilter.paths.clear();
    // The field is in milliseconds: 2 x 60 x 60 x 1000 = 7,200,000.
    settings.workDuration = kTwoHoursMs;
    settings.stoppingType = kStopAfterMaximumDuration;
    settings.scanTarget.items.clear();
    return pyx::sOK;
}

} // namespace vm_list_scanner_task
} // namespace vzm
