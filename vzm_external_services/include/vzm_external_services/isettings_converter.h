// Upgrade of stored scan-task settings to the current settings version.
#pragma once

#include <vzm_external_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {
namespace vm_list_scanner_task {

class ISettingsConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x6f90db1du;

    // As the next, with no message list.
    virtual pyx::result_t NormalizeOnLoad(VmListScannerTaskSettings& settings) = 0;
    // Brings settings of a known older version to the current one,
    // appending one localized line per correction to `messages` (may be
    // null).
    virtual pyx::result_t
    NormalizeOnLoad(VmListScannerTaskSettings& settings,
                    pyx::types::vector_t<pyx::types::string16_t>* messages) = 0;
    // As the next, with no message list.
    virtual pyx::result_t NormalizeOnSave(VmListScannerTaskSettings& settings) = 0;
    // Prepares settings for saving; `messages` is not used.
    virtual pyx::result_t
    NormalizeOnSave(VmListScannerTaskSettings& settings,
                    pyx::types::vector_t<pyx::types::string16_t>* messages) = 0;

protected:
    ~ISettingsConverter() = default;
};

} // namespace vm_list_scanner_task
} // namespace vzm
