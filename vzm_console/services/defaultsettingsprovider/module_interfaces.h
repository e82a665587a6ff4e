// The interfaces of profile_store and vzm_external_services that the
// default settings service takes from the root locator, in their slot
// order. Each operation fills a structure the caller owns and answers a
// result code; message lists are the caller's and only appended to.
#pragma once

#include <profile_store_schema/structures.h>
#include <vzm_external_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace profile_store {

// The anti-malware defaults of the real-time monitor, of the on-demand
// scanner and of both.
class IDefaultAvSettingsProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x00A101F1u;

    virtual pyx::result_t GetMonitorDefaultSettings(MonitorAvSettings& settings) = 0;
    virtual pyx::result_t GetScannerDefaultSettings(ScannerAvSettings& settings) = 0;
    virtual pyx::result_t GetGlobalDefaultSettings(GlobalAvSettings& settings) = 0;

protected:
    ~IDefaultAvSettingsProvider() = default;
};

} // namespace profile_store

namespace vm_list_scanner_task {

class IDefaultSettingsProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5CD6389Du;

    // The defaults of a new task of type "VmListScannerTaskType" or
    // "VmAllScannerTaskType"; 0x8000004C for any other name.
    virtual pyx::result_t GetDefaultSettings(const pyx::types::string16_t& taskType,
                                             VmListScannerTaskSettings& settings) = 0;

protected:
    ~IDefaultSettingsProvider() = default;
};

class ISettingsConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6F90DB1Du;

    // Brings stored settings up to the current settings version, appending
    // one localized line per correction in the second form.
    virtual pyx::result_t NormalizeOnLoad(VmListScannerTaskSettings& settings) = 0;
    virtual pyx::result_t
    NormalizeOnLoad(VmListScannerTaskSettings& settings,
                    pyx::types::vector_t<pyx::types::string16_t>& messages) = 0;
    // Prepares settings for saving; the message list is not used.
    virtual pyx::result_t NormalizeOnSave(VmListScannerTaskSettings& settings) = 0;
    virtual pyx::result_t
    NormalizeOnSave(VmListScannerTaskSettings& settings,
                    pyx::types::vector_t<pyx::types::string16_t>& messages) = 0;

protected:
    ~ISettingsConverter() = default;
};

} // namespace vm_list_scanner_task
} // namespace vzm
