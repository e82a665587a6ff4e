// What the console integration drives for every policy or task it lets the
// plug-in configure: initialise with the console's interfaces, read the
// stored settings or create defaults, hand the profile to the pages, ask
// whether anything changed, save. Every operation but Init turns exceptions
// into result codes. GUI thread only.
#pragma once

#include <framework/idisposable.h>
#include <framework/profile/profile.h>

#include <console/console_objects.h>
#include <pyx/results.h>

#include <boost/shared_ptr.hpp>

namespace wd {
namespace settings {

class ISettingsWrapper : public framework::IDisposable
{
public:
    // Exceptions (accessor or converter creation) reach the caller.
    virtual void Init(VDPlugin::IEnumInterfaces* pIfaces) = 0;
    virtual boost::shared_ptr<framework::Profile> GetProfile() = 0;
    virtual pyx::result_t CreateDefaultProfile() = 0;
    virtual pyx::result_t UpgradeProfileFromStorage() = 0;
    virtual pyx::result_t ReadProfileFromStorage() = 0;
    virtual pyx::result_t SaveProfile() = 0;
    virtual bool IsModified() = 0;
    // The messages of the last read's normalisation (and of later saves).
    virtual const framework::FieldPathList& GetMessages() = 0;
    virtual pyx::result_t GetFieldIdList1(framework::FieldPathList& paths) = 0;
    virtual pyx::result_t GetFieldIdList2(framework::FieldPathList& paths) = 0;
    virtual pyx::result_t GetIsRbackReadonly(bool& readOnly) = 0;
};

using SettingsWrapperPtr = boost::shared_ptr<ISettingsWrapper>;

// The wrapper of the cluster configurator, which has no settings.
SettingsWrapperPtr CreateClusterSettingsWrapper();

} // namespace settings
} // namespace wd
