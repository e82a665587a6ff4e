// The interfaces a console plug-in implements and the console calls: the
// accessor and its statistics localizer, configurators with their pages and
// page grouping, the defaults provider, the first-time set-up and the
// compatibility information.
//
// Slots stand in the order the console expects, destructors included where
// the console places one; unnamed slots the console keeps for itself are
// ReservedN and do nothing in the plug-in. Objects without QueryInterface
// (configurators, pages) are counted but not queried by name; the accessor
// and the statistics localizer are not counted at all (the plug-in owns
// them). Wide texts are zero-terminated UTF-16; window handles are the
// window layer's.
#pragma once

#include <console/console_objects.h>
#include <console/vdpar.h>
#include <console/vdstd.h>
#include <win32/window.h>

#include <cstdint>

namespace VDPlugin {

using win32::HWND;

class VD_API IVDConfiguratorPage
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IVDConfiguratorPage";

    virtual long AddRef() = 0;
    virtual long Release() = 0;
    virtual ~IVDConfiguratorPage() = default;
    virtual void SetInterfaces(IEnumInterfaces* interfaces) = 0;
    // The page's own window (the view's window id).
    virtual HWND GetHwnd() = 0;
    virtual bool IsModified() = 0;
    virtual void Apply() = 0;
    virtual bool ValidateInput() = 0;
    virtual void Reserved1() = 0;
    virtual bool OnSelecting() = 0;
    virtual void OnSelected() = 0;
    virtual bool OnDeselecting() = 0;
    virtual void Reserved2() = 0;
};

class VD_API IVDConfigurator
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IVDConfigurator";

    enum tagCONFIGURATOR_TYPES : int32_t
    {
        GROUP_POLICY_CONFIGURATOR = 0,
        LOCAL_POLICY_CONFIGURATOR = 1,
        TASK_CONFIGURATOR = 2,
        CLUSTER_CONFIGURATOR = 12,
        POLICY_PROFILE_CONFIGURATOR = 13,
        NEW_PRODUCT_INIT_CONFIGURATOR = 14,
    };
    // 0: the property sheet of an existing object; 1: wizard pages.
    enum tagPAGE_TYPES : int32_t
    {
        PROPERTY_PAGES = 0,
        WIZARD_PAGES = 1,
    };

    virtual long AddRef() = 0;
    virtual long Release() = 0;
    virtual ~IVDConfigurator() = default;
    virtual long GetPagesCount() = 0;
    virtual VDSTD::CAutoPtr<IVDConfiguratorPage> CreatePage(HWND parent, long index) = 0;
    // True when `index` has a page; the outs are written only then.
    virtual bool GetPageHelp(long index, const char16_t** helpFile, long* topicId) = 0;
    // Texts stay valid until the configurator is released.
    virtual const char16_t* GetPageTitle(long index) = 0;
    virtual const char16_t* GetPageSubTitle(long index) = 0;
    virtual long Reserved1(long argument) = 0;
    virtual void SetInterfaces(IEnumInterfaces* interfaces) = 0;
    virtual void ApplyDefaultData() = 0;
};

// Page grouping of one configurator, answered by its QueryInterface.
class VD_API IPropGrouping : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IPropGrouping";

    // The "groups" list (name, bold, bold_pages, expanded, indexes), or
    // empty when the pages are not grouped. The two arguments are the
    // console's and not read.
    virtual VDSTD::CAutoPtr<VDPAR::Params> GetGrouping(long reserved1, long reserved2) = 0;

protected:
    ~IPropGrouping() = default;
};

// Page grouping by configurator kind, without a configurator of the caller's.
class VD_API IPropGrouping2 : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IPropGrouping2";

    virtual VDSTD::CAutoPtr<VDPAR::Params> GetGrouping(IVDConfigurator::tagCONFIGURATOR_TYPES type,
                                                       const char16_t* taskTypeName) = 0;
    virtual void SetInterfaces(IEnumInterfaces* interfaces) = 0;
    virtual ~IPropGrouping2() = default;
};

class VD_API IVDLocalizer
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IVDLocalizer";

    virtual void Reserved1(void* a, void* b, void* c, void* d) = 0;
    virtual void Reserved2(void* a, void* b, void* c, void* d) = 0;
    virtual void Reserved3() = 0;
    // Copies the product's statistics out of a host's runtime information.
    virtual void LocalizeStatistic(VDPAR::Params* source, VDPAR::Params* destination) = 0;
    virtual ~IVDLocalizer() = default;
};

class VD_API IVDAccessor
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IVDAccessor";

    virtual VDSTD::CAutoPtr<IVDConfigurator>
    GetConfigurator(IVDConfigurator::tagCONFIGURATOR_TYPES type,
                    IVDConfigurator::tagPAGE_TYPES pageType, const char16_t* taskTypeName) = 0;
    virtual IVDLocalizer* GetLocalizer() = 0;
    virtual bool GetTasks(void* reserved) = 0;
    virtual bool GetEvents(VDPAR::Params* events) = 0;
    // Cached texts owned by the accessor, or null.
    virtual const char16_t* GetProductName() = 0;
    virtual const char16_t* GetProductVersion() = 0;
    virtual ~IVDAccessor() = default;
};

class VD_API IDefaultsProvider : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IDefaultsProvider";

    // Read by value only: 1 and 3 have handling of their own, every other
    // value asks for defaults.
    enum SCOPE : int32_t
    {
    };

    virtual void SetInterfaces(IEnumInterfaces* interfaces) = 0;
    virtual void ApplyDefaultPolicySettings(SCOPE scope) = 0;
    virtual void ApplyDefaultTaskSettings(SCOPE scope, const char16_t* taskTypeName) = 0;
    virtual void Reserved1(int32_t argument) = 0;

protected:
    ~IDefaultsProvider() = default;
};

class VD_API IDefaultsProvider2 : public IDefaultsProvider
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IDefaultsProvider2";

    // The window the consent dialog is shown under.
    virtual void SetParentWindow(HWND parent) = 0;
    virtual ~IDefaultsProvider2() = default;
};

class VD_API IFirstTimeProductSetup : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IFirstTimeProductSetup";

    virtual void GetObjectsList(int32_t mode, void* reserved1, void* reserved2,
                                VDPAR::Params** out) = 0;
    virtual void GetObjectSettings(HWND parent, int32_t objectId, IEnumInterfaces* interfaces) = 0;
    virtual void PostSetupStep(void* reserved1, void* reserved2) = 0;
    virtual ~IFirstTimeProductSetup() = default;
};

class VD_API ICompatibilityInfo : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::ICompatibilityInfo";

    virtual bool QueryCompatibility(void* a, void* b, void* c, void* d) = 0;
    virtual ~ICompatibilityInfo() = default;
};

} // namespace VDPlugin

// The five functions a console plug-in exports, looked up by these names.
extern "C" {
typedef bool (*VDPlugin_InitPluginFn)();
typedef void (*VDPlugin_DeinitPluginFn)();
typedef VDPlugin::IVDAccessor* (*VDPlugin_GetAccessorFn)();
// 1 when an object was stored through `out` (with one reference for the
// caller), else 0.
typedef int32_t (*VDPlugin_QueryPluginInterfaceFn)(const char* name, void** out);
}
