#include "task_controllers.h"

namespace wd {
namespace settings {

namespace {

boost::shared_ptr<services::IDefaultSettingsService> DefaultSettings()
{
    return CONTRACT_INVARIANT_NOT_NULL(services::GetDefaultSettingsService());
}

void Check(pyx::result_t result, const char* controller, const char* operation)
{
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << controller << "::" << operation;
}

} // namespace

template <class A> void ScanController<A>::InitDefaultSettings(ProfilePtr& profile)
{
    ScanTaskSettings& settings = *profile->Get();
    settings = ScanTaskSettings();
    Check(DefaultSettings()->GetDefaultTaskSettings(pyx::string16_t(TaskTypeName()), settings),
          ControllerName(), "InitDefaultSettings");
}

template <class A> void ScanController<A>::PrepareSettingsForRead(ProfilePtr& profile)
{
    this->InitDefaultSettings(profile);
    profile->Get()->productInfo = vzm::product_info::VzmProductInfo();
}

template <class A> void ScanController<A>::NormalizeSettingsOnLoad(Messages& messages)
{
    Check(DefaultSettings()->NormalizeTaskSettingsOnLoad(*this->m_profile->Get(), &messages),
          ControllerName(), "NormalizeSettingsOnLoad");
}

template <class A> void ScanController<A>::NormalizeSettingsOnSave(Messages& messages)
{
    Check(DefaultSettings()->NormalizeTaskSettingsOnSave(*this->m_profile->Get(), &messages),
          ControllerName(), "NormalizeSettingsOnSave");
}

template class ScanController<framework::TaskVDPluginSettingsAccessor>;
template class ScanController<CustomScanTaskVDPluginSettingsAccessor>;

SettingsWrapperPtr CreateTaskSettingsWrapper(const pyx::string16_t& taskType)
{
    if (taskType == u"VmAllScannerTaskType")
        return boost::make_shared<SettingsWrapper<ScanAllController>>();
    if (taskType == u"VmListScannerTaskType")
        return boost::make_shared<SettingsWrapper<ScanTargetController>>();
    if (taskType == u"UpdaterTaskType")
        return boost::make_shared<SettingsWrapper<UpdaterController>>();
    if (taskType == u"RollbackTaskType")
        return boost::make_shared<SettingsWrapper<UpdaterRollbackController>>();
    if (taskType == u"AutopatchTaskType")
        return boost::make_shared<SettingsWrapper<InstallAutoPatchController>>();
    throw pyx::InvalidArgumentException(__FILE__, __LINE__,
                                        pyx::string16_t(u"Unsupported task type"));
}

} // namespace settings
} // namespace wd
