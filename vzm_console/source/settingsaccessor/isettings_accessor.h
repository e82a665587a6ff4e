// How a settings controller reads, saves and upgrades the profile of a page:
// the settings accessor of a policy or of a task. Results are pyx result
// codes; texts are UTF-16; containers are console parameter trees.
#pragma once

#include <framework/idisposable.h>
#include <framework/profile/profile.h>

#include <console/vdpar.h>
#include <pyx/results.h>

#include <boost/shared_ptr.hpp>

namespace framework {

class ISettingsAccessor : public IDisposable
{
public:
    // What a task's parameters carry (the task accessor's mode).
    struct VdSettingsMode
    {
        enum Type : int32_t
        {
            WithSettings = 0, // the envelope with the level and the settings
            LevelOnly = 1,    // the envelope with the level only
            NoSettings = 2,   // nothing of the product's
        };
    };

    // Loads the profile from, and stores it into, the edited object.
    virtual pyx::result_t ReadSettings(boost::shared_ptr<Profile> profile) = 0;
    virtual pyx::result_t SaveSettings(boost::shared_ptr<Profile>& profile) = 0;
    // Settings that another product version stored.
    virtual pyx::result_t ReadProductParams(const char16_t* product, const char16_t* version,
                                            VDSTD::CAutoPtr<VDPAR::Params>& out) = 0;
    virtual pyx::result_t ReadUpgradeSettings(const char16_t* product, const char16_t* version,
                                              boost::shared_ptr<Profile> profile) = 0;
    virtual bool HasProductSettings(const char16_t* product, const char16_t* version) = 0;
    // Other sections of the same object's settings.
    virtual pyx::result_t SaveSection(const char16_t* section, VDPAR::Params* params) = 0;
    virtual pyx::result_t ReadSection(const char16_t* section,
                                      VDSTD::CAutoPtr<VDPAR::Params>& out) = 0;
    virtual pyx::result_t ReadProductSection(const char16_t* product, const char16_t* version,
                                             const char16_t* section,
                                             VDSTD::CAutoPtr<VDPAR::Params>& out) = 0;
    // The paths read-only by the user's access rights (list 1) and by the
    // locks of another policy (list 2); the vector is replaced.
    virtual pyx::result_t GetFieldIdList1(FieldPathList& paths) = 0;
    virtual pyx::result_t GetFieldIdList2(FieldPathList& paths) = 0;
    // Whether the whole settings object is read-only for the user.
    virtual pyx::result_t GetIsRbackReadonly(bool& readOnly) = 0;
    // Whether the accessor works on the console's local settings.
    virtual bool IsFlagSet() = 0;
};

// Answers every operation with success and no effect.
class NullSettingsAccessor : public ISettingsAccessor
{
public:
    pyx::result_t ReadSettings(boost::shared_ptr<Profile>) override { return pyx::sOK; }
    pyx::result_t SaveSettings(boost::shared_ptr<Profile>&) override { return pyx::sOK; }
    pyx::result_t ReadProductParams(const char16_t*, const char16_t*,
                                    VDSTD::CAutoPtr<VDPAR::Params>&) override
    {
        return pyx::sOK;
    }
    pyx::result_t ReadUpgradeSettings(const char16_t*, const char16_t*,
                                      boost::shared_ptr<Profile>) override
    {
        return pyx::sOK;
    }
    bool HasProductSettings(const char16_t*, const char16_t*) override { return false; }
    pyx::result_t SaveSection(const char16_t*, VDPAR::Params*) override { return pyx::sOK; }
    pyx::result_t ReadSection(const char16_t*, VDSTD::CAutoPtr<VDPAR::Params>&) override
    {
        return pyx::sOK;
    }
    pyx::result_t ReadProductSection(const char16_t*, const char16_t*, const char16_t*,
                                     VDSTD::CAutoPtr<VDPAR::Params>&) override
    {
        return pyx::sOK;
    }
    pyx::result_t GetFieldIdList1(FieldPathList& paths) override
    {
        paths.clear();
        return pyx::sOK;
    }
    pyx::result_t GetFieldIdList2(FieldPathList& paths) override
    {
        paths.clear();
        return pyx::sOK;
    }
    pyx::result_t GetIsRbackReadonly(bool& readOnly) override
    {
        readOnly = false;
        return pyx::sOK;
    }
    bool IsFlagSet() override { return false; }
};

} // namespace framework
