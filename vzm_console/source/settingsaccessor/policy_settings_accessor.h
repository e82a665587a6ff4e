// The settings accessor of a policy (a group policy, or the local policy of
// a host when the console offers no policy settings storage). Each policy
// read also derives which fields are mandatory, which are locked by a
// policy above (with the locking policy's and group's names), which paths
// are read-only by those locks and which by the user's access rights.
//
// Created with shared ownership by the policy settings controller; used on
// the GUI thread only. The interface enumerator is not counted: it must
// outlive the accessor.
#pragma once

#include <settingsaccessor/isettings_accessor.h>

#include <brixel/omnideck/iparams_converter.h>
#include <console/console_objects.h>
#include <pyx/objptr.h>

#include <set>
#include <string>

namespace framework {

class PolicyVDPluginSettingsAccessor : public ISettingsAccessor
{
public:
    // All five are required (code_contracts::NullPointerException<
    // RequireViolationException> naming the argument). Takes
    // "POLICY_SETTINGS", else "LOCAL_SETTINGS" (local mode), else fails the
    // invariant "!m_settingsStorage"; "TEMPL_POLICY_SETTINGS" may be absent.
    PolicyVDPluginSettingsAccessor(const char16_t* product, const char16_t* version,
                                   const char16_t* section, VDPlugin::IEnumInterfaces* pIfaces,
                                   brixel::omnideck::IParamsConverter* paramsConverter);
    ~PolicyVDPluginSettingsAccessor() override;

    pyx::result_t ReadSettings(boost::shared_ptr<Profile> profile) override;
    pyx::result_t SaveSettings(boost::shared_ptr<Profile>& profile) override;
    pyx::result_t ReadProductParams(const char16_t* product, const char16_t* version,
                                    VDSTD::CAutoPtr<VDPAR::Params>& out) override;
    pyx::result_t ReadUpgradeSettings(const char16_t* product, const char16_t* version,
                                      boost::shared_ptr<Profile> profile) override;
    bool HasProductSettings(const char16_t* product, const char16_t* version) override;
    pyx::result_t SaveSection(const char16_t* section, VDPAR::Params* params) override;
    pyx::result_t ReadSection(const char16_t* section,
                              VDSTD::CAutoPtr<VDPAR::Params>& out) override;
    pyx::result_t ReadProductSection(const char16_t* product, const char16_t* version,
                                     const char16_t* section,
                                     VDSTD::CAutoPtr<VDPAR::Params>& out) override;
    pyx::result_t GetFieldIdList1(FieldPathList& paths) override;
    pyx::result_t GetFieldIdList2(FieldPathList& paths) override;
    // True while the last policy read could not learn the user's access
    // rights (the access-control query failed or answered in another form):
    // the pages then offer no edit that the console might refuse.
    pyx::result_t GetIsRbackReadonly(bool& readOnly) override;
    bool IsFlagSet() override;

    // Carries the stored values into the new container (the framework's
    // default upgrade).
    virtual pyx::result_t UpgradeParams(const char16_t* product, const char16_t* version,
                                        VDPAR::Params* stored, VDPAR::Params* fresh);

    // The conversion steps.
    pyx::result_t ParamsToPolicy(const VDSTD::CAutoPtr<VDPAR::Params>& params, Profile& profile);
    pyx::result_t ParamsToStructure(const VDSTD::CAutoPtr<VDPAR::Params>& params, Profile& profile);
    pyx::result_t PolicyToParams(const Profile& profile, VDSTD::CAutoPtr<VDPAR::Params>& out);

private:
    void UpdateMandatoryFieldsAfterLoad(VDPAR::Params* params, const FieldPathList& defaults,
                                        FieldPathList& mandatory);
    void ReadLockedFieldsInfo(VDPAR::Params* params, const FieldPathList& locked, Profile& profile);
    pyx::result_t LockedFieldsToReadOnlyField(const Profile& profile, const FieldPathList& locked,
                                              FieldPathList& out);
    void AddReadOnlyPaths(const pyx::string16_t& path, VDPAR::Params* params,
                          std::set<pyx::string16_t>& paths);
    pyx::result_t ReadRbacReadonlyFields(VDPAR::Params* params);
    // False when the answer holds the section under another form than an
    // array (the rights are then unknown).
    bool ReadOnlyRbacParamsToList(VDPAR::Params* params, FieldPathList& paths);

    pyx::objptr_t<brixel::omnideck::IParamsConverter> m_paramsConverter;
    std::u16string m_product;
    std::u16string m_version;
    std::u16string m_section;
    VDSTD::CAutoPtr<VDSS::SettingsStorage> m_settingsStorage;
    VDSTD::CAutoPtr<VDSS::SettingsStorage> m_templateStorage;
    VDSTD::CAutoPtr<VDRBAC::AccessControl> m_rbacInfo;
    VDPlugin::IEnumInterfaces* m_pIfaces;
    FieldPathList m_lockedReadOnlyPaths;
    FieldPathList m_rbacReadOnlyPaths;
    bool m_isLocal = false;
    bool m_rbacUnknown = false;
};

} // namespace framework

namespace wd {
namespace settings {

// The product's policy accessor: the framework's upgrade, traced.
class PolicyVDPluginSettingsAccessor : public framework::PolicyVDPluginSettingsAccessor
{
public:
    using framework::PolicyVDPluginSettingsAccessor::PolicyVDPluginSettingsAccessor;

    pyx::result_t UpgradeParams(const char16_t* product, const char16_t* version,
                                VDPAR::Params* stored, VDPAR::Params* fresh) override;
};

} // namespace settings
} // namespace wd
