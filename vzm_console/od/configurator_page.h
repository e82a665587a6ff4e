// One page of a configurator as the console drives it: wraps a view that
// the view manager created, embedded into the console's page window, turns
// the console's selection, validation and apply calls into operations on
// the view, and reports the view's state back with the registered page
// messages (modified, wizard buttons, press Next). GUI thread only; the
// reference count is the only state changed from elsewhere. After the
// plug-in's teardown the page has no view: it answers as an empty page
// (no window, not modified, not valid) and refuses Apply.
#pragma once

#include <framework/ui/base/iview.h>
#include <od/live_objects.h>
#include <settingsaccessor/settings_meta_service.h>

#include <console/plugin_interfaces.h>
#include <pyx/results.h>

#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>

namespace od {

class ConfiguratorPage : public VDSTD::VDCountedImpl<VDPlugin::IVDConfiguratorPage>,
                         public LiveConsoleObject
{
public:
    enum OperationState : int32_t
    {
        ReadyForOperation = 0,
        WaitingForValidateUserInputOpeartionCompleted = 1,
        OperationCompletedSuccessfully = 2,
    };

    // Saves what the view applied; a negative result code is a failure.
    using ApplyCallback = std::function<pyx::result_t()>;

    // Null `pIfaces` or `view`, or a view that cannot be embedded natively,
    // throw the null-pointer contract violation. Embeds the view into
    // `consoleWindow` and follows its data changes.
    ConfiguratorPage(const boost::shared_ptr<framework::ui::IView>& view,
                     VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES configuratorType,
                     VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const char* taskTypeName,
                     const char* windowText, VDPlugin::IEnumInterfaces* pIfaces,
                     VDPlugin::HWND consoleWindow);

    void SetApplyCallback(ApplyCallback callback) { m_applyCallback = std::move(callback); }
    // The settings metadata of the page's own configurator, made current
    // whenever the page is selected, so that its scripts see that
    // configurator's locks and access rights. May be empty.
    void SetSettingsMetaService(const services::SettingsMetaServicePtr& meta) { m_meta = meta; }

    void SetInterfaces(VDPlugin::IEnumInterfaces* interfaces) override;
    VDPlugin::HWND GetHwnd() override;
    // Also true after a failed save, until an Apply succeeds: the view then
    // has committed changes that are not stored.
    bool IsModified() override;
    void Apply() override;
    bool ValidateInput() override;
    void Reserved1() override {}
    bool OnSelecting() override;
    void OnSelected() override;
    bool OnDeselecting() override;
    void Reserved2() override {}

    OperationState GetOperationState() const { return m_operationState; }
    bool IsActive() const { return m_active; }

    // Trace text of a state; other values print as their number.
    static std::string OperationStateName(int32_t state);

    // The teardown's: lets go of the view, the save callback and the
    // metadata; the view's data changes reach the page no more.
    void ReleasePluginResources() noexcept override;

private:
    class ODPageController;

    ~ConfiguratorPage() override;

    void OnDataChanged();
    void UpdateModifiedState();
    void UpdateWizardButtons();
    void Send(const char16_t* message, uintptr_t wParam);
    void Trace(const char* text);
    bool Busy() { return m_view && m_view->GetProcessLongOperation(); }

    VDPlugin::HWND m_consoleWindow;
    VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES m_configuratorType;
    VDPlugin::IVDConfigurator::tagPAGE_TYPES m_pageType;
    std::string m_taskTypeName;
    std::string m_windowText;
    VDPlugin::IEnumInterfaces* m_pIfaces;
    boost::shared_ptr<framework::ui::IView> m_view;
    boost::shared_ptr<ODPageController> m_pageController;
    ApplyCallback m_applyCallback;
    services::SettingsMetaServicePtr m_meta;
    bool m_active = false;
    // The last save after the view had committed failed.
    bool m_unsaved = false;
    OperationState m_operationState = ReadyForOperation;
};

} // namespace od
