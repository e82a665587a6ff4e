// vzm::vm_list_scanner_task::DefaultSettingsProviderImpl: the default
// settings of a new VM scan task, built from constants of its own and the
// scanner defaults of profile_store, taken through its locator on every
// call. It keeps no state between calls.
#pragma once

#include <vzm_external_services/idefault_settings_provider.h>

#include <pyx/object.h>

namespace vzm {
namespace vm_list_scanner_task {

constexpr pyx::clsid_t kDefaultSettingsProviderClassId = 0x0712b4beu;

class DefaultSettingsProviderImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                    public IDefaultSettingsProvider
{
public:
    using Interfaces = pyx::InterfaceList<IDefaultSettingsProvider>;

    explicit DefaultSettingsProviderImpl(pyx::IServiceLocator* locator);

    pyx::result_t GetDefaultSettings(const pyx::types::string16_t& taskType,
                                     VmListScannerTaskSettings& settings) override;

private:
    pyx::result_t FillDefaults(VmListScannerTaskSettings& settings);
};

} // namespace vm_list_scanner_task
} // namespace vzm
