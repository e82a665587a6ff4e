// The wrapper of the cluster configurator, whose page (a list of virtual
// machine states) has no settings: nothing to read, save or restrict.
#pragma once

#include <od/detail/isettings_wrapper.h>

namespace wd {
namespace settings {

class ClusterController : public ISettingsWrapper
{
public:
    void Init(VDPlugin::IEnumInterfaces*) override {}
    boost::shared_ptr<framework::Profile> GetProfile() override
    {
        return boost::shared_ptr<framework::Profile>();
    }
    pyx::result_t CreateDefaultProfile() override { return pyx::sOK; }
    pyx::result_t UpgradeProfileFromStorage() override { return pyx::sOK; }
    pyx::result_t ReadProfileFromStorage() override { return pyx::sOK; }
    pyx::result_t SaveProfile() override { return pyx::sOK; }
    bool IsModified() override { return false; }
    const framework::FieldPathList& GetMessages() override
    {
        static const framework::FieldPathList kNone;
        return kNone;
    }
    pyx::result_t GetFieldIdList1(framework::FieldPathList&) override { return pyx::eNotSupported; }
    pyx::result_t GetFieldIdList2(framework::FieldPathList&) override { return pyx::eNotSupported; }
    pyx::result_t GetIsRbackReadonly(bool&) override { return pyx::eNotSupported; }
};

} // namespace settings
} // namespace wd
