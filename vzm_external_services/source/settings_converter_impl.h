// vzm::vm_list_scanner_task::SettingsConverterImpl: brings stored scan-task
// settings up to the current settings version and reports each correction
// as a localized line. Its scanner defaults and dictionary are fixed at
// construction; it changes no state of its own afterwards.
#pragma once

#include <vzm_external_services/isettings_converter.h>

#include <profile_store_schema/structures.h>
#include <text_catalog/helpers.h>

#include <pyx/object.h>

namespace vzm {
namespace vm_list_scanner_task {

constexpr pyx::clsid_t kSettingsConverterClassId = 0xb0377a10u;

// The longest scan-target name, in UTF-16 code units.
constexpr uint32_t kMaxTargetNameLength = 32000;

class SettingsConverterImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                              public ISettingsConverter
{
public:
    using Interfaces = pyx::InterfaceList<ISettingsConverter>;

    // Takes the scanner defaults through the locator and opens the
    // dictionary "scan_task_settings_converter"; throws when either fails or
    // the recommended level has no preset.
    explicit SettingsConverterImpl(pyx::IServiceLocator* locator);

    // Load: the corrections of the stored version (0, 4, 5, 7 or 8), then
    // version 8, on a copy that replaces the settings only on success; on a
    // failure the settings and the list are as they were. Another version
    // answers 0x8000005B and changes nothing.
    pyx::result_t NormalizeOnLoad(VmListScannerTaskSettings& settings) override;
    pyx::result_t NormalizeOnLoad(VmListScannerTaskSettings& settings,
                                  text_catalog::MessageList* messages) override;
    // Save: version 8, the current product names and the single-
    // infrastructure fields, for settings of a known version; another
    // version answers 0x8000005B and changes nothing.
    pyx::result_t NormalizeOnSave(VmListScannerTaskSettings& settings) override;
    pyx::result_t NormalizeOnSave(VmListScannerTaskSettings& settings,
                                  text_catalog::MessageList* messages) override;

private:
    class Conversion;

    pyx::result_t Load(VmListScannerTaskSettings& settings, text_catalog::MessageList* messages);
    pyx::result_t Save(VmListScannerTaskSettings& settings);

    text_catalog::DictionaryClient m_dictionary;
    profile_store::ScannerAvSettings m_scannerDefaults;
    const uint32_t m_maxTargetLength = kMaxTargetNameLength;
};

} // namespace vm_list_scanner_task
} // namespace vzm
