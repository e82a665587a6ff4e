// The configurators the console asks for when it opens the properties of a
// policy or a task, or runs the wizard that creates one: thin adapters that
// forward every console call to their pages controller, and answer the
// page grouping as a second interface.
#pragma once

#include <od/pages_controller.h>

#include <console/plugin_interfaces.h>
#include <console/vderr.h>

#include <cstring>

namespace od {

// The two console interfaces of a configurator in one object.
class ConfiguratorInterfaces : public VDPlugin::IVDConfigurator, public VDPlugin::IPropGrouping
{
public:
    static constexpr const char* kInterfaceName = VDPlugin::IVDConfigurator::kInterfaceName;
};

template <class Controller>
class Configurator : public VDSTD::VDBaseImpl<ConfiguratorInterfaces, 1>, public Controller
{
    using Base = VDSTD::VDBaseImpl<ConfiguratorInterfaces, 1>;

public:
    Configurator(const wd::settings::SettingsWrapperPtr& settingsWrapper,
                 PagesControllerBase::ConfiguratorType configuratorType,
                 PagesControllerBase::PageType pageType, const char16_t* taskTypeName,
                 PagesEnvironmentPtr environment)
        : Controller(settingsWrapper, std::move(environment))
    {
        this->SetTypes(configuratorType, pageType, taskTypeName);
    }

    // Both interfaces share the one count.
    long AddRef() override { return Base::AddRef(); }
    long Release() override { return Base::Release(); }

    long GetPagesCount() override { return Controller::GetPagesCount(); }
    VDSTD::CAutoPtr<VDPlugin::IVDConfiguratorPage> CreatePage(VDPlugin::HWND parent,
                                                              long index) override
    {
        return Controller::CreatePage(parent, index);
    }
    bool GetPageHelp(long index, const char16_t** helpFile, long* topicId) override
    {
        return Controller::GetPageHelp(index, helpFile, topicId);
    }
    const char16_t* GetPageTitle(long index) override { return Controller::GetPageTitle(index); }
    const char16_t* GetPageSubTitle(long index) override
    {
        // The wizard's header shows no subtitle from this version on.
        if (this->m_pageType == 1 && this->m_environment->isWindowsVistaOrGreater())
            return u"";
        return Controller::GetPageSubTitle(index);
    }
    long Reserved1(long) override { return 0; }
    void SetInterfaces(VDPlugin::IEnumInterfaces* interfaces) override
    {
        if (interfaces)
            Controller::SetInterfaces(interfaces);
        this->BuildPages();
    }
    void ApplyDefaultData() override { Controller::ApplyDefaultData(); }

    bool QueryInterface(const char* name, void** out) override
    {
        if (!out)
            VDERR_throwError("VDSTD", 1187, "od\\configurator", __LINE__, u"ppObject");
        if (name && (std::strcmp(name, VDSTD::VDBaseQI::kInterfaceName) == 0 ||
                     std::strcmp(name, VDPlugin::IVDConfigurator::kInterfaceName) == 0)) {
            *out = static_cast<VDPlugin::IVDConfigurator*>(this);
            AddRef();
            return true;
        }
        if (name && std::strcmp(name, VDPlugin::IPropGrouping::kInterfaceName) == 0) {
            *out = static_cast<VDPlugin::IPropGrouping*>(this);
            AddRef();
            return true;
        }
        *out = nullptr;
        return false;
    }
    VDSTD::CAutoPtr<VDPAR::Params> GetGrouping(long, long) override
    {
        return Controller::GetGrouping();
    }

private:
    ~Configurator() override = default;
};

namespace detail {

// CreateConfigurator over `environment`.
VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
CreateConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                   VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const char16_t* taskTypeName,
                   const PagesEnvironmentPtr& environment);

// A grouping object over `environment`, with one reference for the caller.
VDPlugin::IPropGrouping2* CreatePropGrouping(PagesEnvironmentPtr environment);

} // namespace detail
} // namespace od
