// The root object the console gets from the export GetAccessor: configurators
// of policies and tasks, the statistics localizer, the product's events and
// its name and version. One per main start; the console never releases it.
#pragma once

#include <console/plugin_interfaces.h>

#include <boost/shared_ptr.hpp>

#include <memory>

namespace services {
class IEventsHelper;
}

namespace od {

class Accessor final : public VDPlugin::IVDAccessor
{
public:
    Accessor();
    ~Accessor() override;
    Accessor(const Accessor&) = delete;
    Accessor& operator=(const Accessor&) = delete;

    // The four guarded operations check the plug-in's state first; any
    // failure is traced behind the operation's text and raised to the
    // console as "VDSTD" 1182.
    VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
    GetConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                    VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType,
                    const char16_t* taskTypeName) override;
    VDPlugin::IVDLocalizer* GetLocalizer() override;
    bool GetTasks(void* reserved) override;
    bool GetEvents(VDPAR::Params* events) override;
    // The selected product's code and version, cached on the first answer
    // that has one; null while none is selected. Never raise.
    const char16_t* GetProductName() override;
    const char16_t* GetProductVersion() override;

private:
    std::unique_ptr<VDPlugin::IVDLocalizer> m_localizer;
    char16_t* m_productName = nullptr;
    char16_t* m_productVersion = nullptr;
};

// Creates the process-wide accessor unless there is one.
void CreateAccessor();
// Deletes it.
void FreeAccessor();
// The process-wide accessor, null before CreateAccessor and after
// FreeAccessor.
Accessor* GetAccessorInstance();

} // namespace od
