// The controllers of the task kinds: the on-demand scans (all machines, a
// list of targets), which take defaults and normalisations from the
// default-settings service, and the update, rollback and auto-patch tasks,
// which have no settings of their own to edit.
#pragma once

#include <od/detail/product_services.h>
#include <od/detail/settings_controller.h>
#include <settingsaccessor/task_settings_accessor.h>

namespace wd {
namespace settings {

using ScanTaskSettings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;

// The two scan kinds; Name is the task type name whose defaults they take.
template <class A> class ScanController : public TaskSettingsController<ScanTaskSettings, A>
{
public:
    using ProfilePtr = typename TaskSettingsController<ScanTaskSettings, A>::ProfilePtr;

    void InitDefaultSettings(ProfilePtr& profile) override;
    // The task defaults under what is stored; productInfo only from storage.
    void PrepareSettingsForRead(ProfilePtr& profile) override;
    void NormalizeSettingsOnLoad(Messages& messages) override;
    void NormalizeSettingsOnSave(Messages& messages) override;

protected:
    virtual const char16_t* TaskTypeName() const = 0;
    virtual const char* ControllerName() const = 0;
};

class ScanAllController : public ScanController<framework::TaskVDPluginSettingsAccessor>
{
protected:
    const char16_t* TaskTypeName() const override { return u"VmAllScannerTaskType"; }
    const char* ControllerName() const override { return "ScanAllController"; }
};

class ScanTargetController : public ScanController<CustomScanTaskVDPluginSettingsAccessor>
{
protected:
    const char16_t* TaskTypeName() const override { return u"VmListScannerTaskType"; }
    const char* ControllerName() const override { return "ScanTargetController"; }
};

class UpdaterController : public TaskSettingsController<vzm::services::stubs::UpdateSettings,
                                                        framework::TaskVDPluginSettingsAccessor>
{
public:
    boost::shared_ptr<framework::ISettingsAccessor>
    CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces) override
    {
        return CreateTaskAccessor(pIfaces,
                                  framework::ISettingsAccessor::VdSettingsMode::WithSettings, -1);
    }
};

class UpdaterRollbackController
    : public TaskSettingsController<vzm::services::stubs::RollbackSettings,
                                    framework::TaskVDPluginSettingsAccessor>
{
public:
    boost::shared_ptr<framework::ISettingsAccessor>
    CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces) override
    {
        return CreateTaskAccessor(pIfaces,
                                  framework::ISettingsAccessor::VdSettingsMode::WithSettings, -1);
    }
};

class InstallAutoPatchController
    : public TaskSettingsController<brixel::task_manager::TaskSettings,
                                    framework::TaskVDPluginSettingsAccessor>
{
public:
    boost::shared_ptr<framework::ISettingsAccessor>
    CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces) override
    {
        return CreateTaskAccessor(pIfaces, framework::ISettingsAccessor::VdSettingsMode::NoSettings,
                                  0);
    }
};

// The wrapper of a task type: "VmAllScannerTaskType", "VmListScannerTaskType",
// "UpdaterTaskType", "RollbackTaskType" or "AutopatchTaskType", compared
// exactly. Any other name raises pyx::InvalidArgumentException "Unsupported
// task type".
SettingsWrapperPtr CreateTaskSettingsWrapper(const pyx::string16_t& taskType);

} // namespace settings
} // namespace wd
