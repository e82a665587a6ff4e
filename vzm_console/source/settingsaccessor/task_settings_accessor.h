// The settings accessor of a console task: the product's task settings
// structure lives in the task's parameters as the single entry
// "TASK_SETTINGS_BASE", the envelope brixel::task_manager::TaskSettings
// rendered by the params converter (layout: brixel/task_manager/
// task_settings.md). Template settings ("TEMPL_SETTINGS") serve upgrades
// and version checks only.
//
// Created by a task kind's settings controller; used on the GUI thread
// only. The interface enumerator is not counted: it must outlive the
// accessor.
#pragma once

#include <settingsaccessor/isettings_accessor.h>

#include <brixel/omnideck/iparams_converter.h>
#include <brixel/task_manager/task_settings.h>
#include <console/console_objects.h>
#include <pyx/objptr.h>

namespace framework {

// Registers the envelope's descriptor with the root locator's
// meta-information provider; the plug-in's start-up calls it once, before
// any task settings wrapper is created. A second registration of the same
// table answers 0; a conflicting one the provider's 0x80000067.
pyx::result_t RegisterTaskSettingsMetaInfo();

class TaskVDPluginSettingsAccessor : public ISettingsAccessor
{
public:
    // paramsConverter and pIfaces are required (code_contracts::
    // NullPointerException<RequireViolationException>); "TASK_PARAMS" must be
    // offered (invariant "!m_pTaskParams"); "TEMPL_SETTINGS" may be absent.
    TaskVDPluginSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces,
                                 brixel::omnideck::IParamsConverter* paramsConverter,
                                 VdSettingsMode::Type mode,
                                 brixel::settings_manager::settings_level::Enum level);
    ~TaskVDPluginSettingsAccessor() override;

    pyx::result_t ReadSettings(boost::shared_ptr<Profile> profile) override;
    pyx::result_t SaveSettings(boost::shared_ptr<Profile>& profile) override;
    // 0x8000005b unless the template settings are of that product and
    // version (compared exactly).
    pyx::result_t ReadProductParams(const char16_t* product, const char16_t* version,
                                    VDSTD::CAutoPtr<VDPAR::Params>& out) override;
    // Upgrades from the template settings; product and version are not used.
    pyx::result_t ReadUpgradeSettings(const char16_t* product, const char16_t* version,
                                      boost::shared_ptr<Profile> profile) override;
    bool HasProductSettings(const char16_t* product, const char16_t* version) override;
    // Task settings have no sections: 0x80000043.
    pyx::result_t SaveSection(const char16_t* section, VDPAR::Params* params) override;
    pyx::result_t ReadSection(const char16_t* section,
                              VDSTD::CAutoPtr<VDPAR::Params>& out) override;
    pyx::result_t ReadProductSection(const char16_t* product, const char16_t* version,
                                     const char16_t* section,
                                     VDSTD::CAutoPtr<VDPAR::Params>& out) override;
    pyx::result_t GetFieldIdList1(FieldPathList& paths) override;
    pyx::result_t GetFieldIdList2(FieldPathList& paths) override;
    // The console's answer for the task; true when the console cannot
    // answer, so that the pages offer no edit it might refuse. Always 0.
    pyx::result_t GetIsRbackReadonly(bool& readOnly) override;
    bool IsFlagSet() override;

    // Carries the stored values into the fresh container.
    virtual pyx::result_t UpgradeParams(VDPAR::Params* stored, VDPAR::Params* fresh);

protected:
    pyx::result_t StructureToParams(const pyx::anydescrptr_holder_t<void>& structure,
                                    VDSTD::CAutoPtr<VDPAR::Params>& out);
    pyx::result_t ParamsToStructure(VDPAR::Params* params,
                                    pyx::anydescrptr_holder_t<void>& structure);
    pyx::result_t ParamsToProfile(VDPAR::Params* params, Profile& profile);
    bool ReadProductInfo(pyx::string16_t& product, pyx::string16_t& version);

private:
    pyx::objptr_t<brixel::omnideck::IParamsConverter> m_paramsConverter;
    VDSTD::CAutoPtr<VDPAR::Params> m_pTaskParams;
    VDSTD::CAutoPtr<VDPAR::Params> m_pTemplateSettings;
    VDSTD::CAutoPtr<VDPAR::ValuesFactory> m_valuesFactory;
    VdSettingsMode::Type m_mode;
    brixel::settings_manager::settings_level::Enum m_level;
    VDSTD::CAutoPtr<VDRBAC::AccessControl> m_rbacInfo;
    VDPlugin::IEnumInterfaces* m_pIfaces;
};

} // namespace framework

namespace wd {
namespace settings {

// The VM list scan task's accessor: an upgraded task scans by managed
// objects and takes its older vCenter name and identifier as its
// infrastructure name and identifier.
class CustomScanTaskVDPluginSettingsAccessor : public framework::TaskVDPluginSettingsAccessor
{
public:
    CustomScanTaskVDPluginSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces,
                                           brixel::omnideck::IParamsConverter* paramsConverter,
                                           VdSettingsMode::Type mode,
                                           brixel::settings_manager::settings_level::Enum level);

    pyx::result_t UpgradeParams(VDPAR::Params* stored, VDPAR::Params* fresh) override;
};

} // namespace settings
} // namespace wd
