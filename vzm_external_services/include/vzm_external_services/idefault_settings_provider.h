// The default settings of the product's on-demand VM scan tasks.
#pragma once

#include <vzm_external_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace vm_list_scanner_task {

class IDefaultSettingsProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5cd6389du;

    // Fills `settings` with the defaults of the task type "VmListScannerTaskType"
    // (chosen objects, scope 1) or "VmAllScannerTaskType" (the whole
    // infrastructure, scope 0), compared exactly. Another name answers
    // 0x8000004C and leaves `settings` untouched. Fields the defaults do not
    // name keep the caller's values.
    virtual pyx::result_t GetDefaultSettings(const pyx::types::string16_t& taskType,
                                             VmListScannerTaskSettings& settings) = 0;

protected:
    ~IDefaultSettingsProvider() = default;
};

} // namespace vm_list_scanner_task
} // namespace vzm
