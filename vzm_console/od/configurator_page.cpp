#include "configurator_page.h"

#include <events/ieventsprocessingservice.h>
#include <framework/ui/views/iview_win_extension.h>

#include <base_services.h>
#include <console/vderr.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/trace.h>
#include <win32/window.h>

namespace od {

namespace {

constexpr const char16_t kPageModified[] = u"RWM_VDODCON_PPN_PAGE_MODIFIED";
constexpr const char16_t kSetWizardButtons[] = u"RWM_PPN_PAGE_SET_WIZBUTTON";
constexpr const char16_t kPressWizardButton[] = u"RWM_PPN_PAGE_PRESS_WIZBUTTON";

// Property-sheet wizard buttons: a bit set for "set", a button for "press".
constexpr uintptr_t kNoButtons = 0;
constexpr uintptr_t kBackButton = 1;
constexpr uintptr_t kBackAndNextButtons = 3;
constexpr uintptr_t kPressNext = 1;

constexpr int32_t kWizardPage = 1;
constexpr int32_t kPropertyPage = 0;

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// Receives the view's data changes for the page while it exists; the page
// clears the pointer when it goes, so that a late notification does nothing.
class ConfiguratorPage::ODPageController
{
public:
    explicit ODPageController(ConfiguratorPage* page) : m_page(page) {}

    void OnDataChanged()
    {
        if (m_page)
            m_page->OnDataChanged();
    }
    void Detach() { m_page = nullptr; }

private:
    ConfiguratorPage* m_page;
};

ConfiguratorPage::ConfiguratorPage(
    const boost::shared_ptr<framework::ui::IView>& view,
    VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES configuratorType,
    VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const char* taskTypeName,
    const char* windowText, VDPlugin::IEnumInterfaces* pIfaces, VDPlugin::HWND consoleWindow)
    : m_consoleWindow(consoleWindow), m_configuratorType(configuratorType), m_pageType(pageType),
      m_taskTypeName(taskTypeName ? taskTypeName : ""), m_windowText(windowText ? windowText : ""),
      m_pIfaces(pIfaces), m_view(view)
{
    CONTRACT_REQUIRE_NOT_NULL(pIfaces);
    CONTRACT_REQUIRE_NOT_NULL(view);
    framework::ui::IViewWinExtension* const extension =
        CONTRACT_REQUIRE_NOT_NULL(dynamic_cast<framework::ui::IViewWinExtension*>(m_view.get()));

    m_pageController = boost::make_shared<ODPageController>(this);
    extension->EmbedIntoWindow(m_consoleWindow);

    using Signal = boost::signals2::signal<void()>;
    Signal::slot_type slot(&ODPageController::OnDataChanged, m_pageController.get());
    m_view->GetDataChangedSignal().connect(slot.track(m_pageController));
}

ConfiguratorPage::~ConfiguratorPage()
{
    m_pageController->Detach();
    m_applyCallback = nullptr;
    m_pageController.reset();
    m_view.reset();
}

void ConfiguratorPage::ReleasePluginResources() noexcept
{
    m_pageController->Detach();
    m_applyCallback = nullptr;
    m_meta.reset();
    m_active = false;
    m_view.reset();
}

std::string ConfiguratorPage::OperationStateName(int32_t state)
{
    switch (state) {
    case ReadyForOperation:
        return "ReadyForOperation";
    case WaitingForValidateUserInputOpeartionCompleted:
        return "WaitingForValidateUserInputOpeartionCompleted";
    case OperationCompletedSuccessfully:
        return "OperationCompletedSuccessfully";
    default:
        return std::to_string(state);
    }
}

void ConfiguratorPage::Trace(const char* text)
{
    pyx::detail::TraceRecord record;
    if (!m_view || !record.Begin(GetTracer(), pyx::trace_level::Detail))
        return;
    pyx::detail::WriteTraceRecord(record, "UI\t", text, ": IsViewBusy=", Flag(Busy()),
                                  ", IsViewValid=", Flag(m_view->IsDataValid()),
                                  ", IsViewDirty=", Flag(m_view->IsDataDirty()),
                                  ", IsViewDataComplete=", Flag(m_view->IsDataComplete()),
                                  ", OpeartionState=", OperationStateName(m_operationState));
}

void ConfiguratorPage::Send(const char16_t* message, uintptr_t wParam)
{
    const win32::UINT id = win32::RegisterWindowMessageW(message);
    if (win32::IsWindow(m_consoleWindow))
        win32::SendMessageA(m_consoleWindow, id, wParam, 0);
}

void ConfiguratorPage::UpdateWizardButtons()
{
    Trace("ConfiguratorPage: Change button state");
    uintptr_t buttons = kNoButtons;
    if (!Busy())
        buttons =
            m_view->IsDataValid() || m_view->IsDataComplete() ? kBackAndNextButtons : kBackButton;
    Send(kSetWizardButtons, buttons);
}

void ConfiguratorPage::UpdateModifiedState()
{
    Trace("ConfiguratorPage: Update ModifiedState");
    if (m_unsaved || m_view->IsDataDirty())
        Send(kPageModified, 0);
}

void ConfiguratorPage::OnDataChanged()
{
    if (!m_active)
        return;
    Trace("ConfiguratorPage: On data changed");
    UpdateModifiedState();
    UpdateWizardButtons();
    if (m_operationState != WaitingForValidateUserInputOpeartionCompleted || Busy())
        return;
    if (m_pageType == kWizardPage && m_view->IsDataComplete() && m_view->IsDataValid()) {
        m_operationState = OperationCompletedSuccessfully;
        Trace("ConfiguratorPage: On data changed: Force press Next...");
        Send(kPressWizardButton, kPressNext);
        return;
    }
    Trace("ConfiguratorPage: Validate input wizard: Set OpeartionState to ReadyForOperation");
    m_operationState = ReadyForOperation;
}

void ConfiguratorPage::SetInterfaces(VDPlugin::IEnumInterfaces* interfaces)
{
    m_pIfaces = interfaces;
}

VDPlugin::HWND ConfiguratorPage::GetHwnd()
{
    if (!m_view)
        return nullptr;
    return reinterpret_cast<VDPlugin::HWND>(static_cast<uintptr_t>(m_view->GetWinId()));
}

bool ConfiguratorPage::IsModified()
{
    return m_unsaved || (m_view && m_view->IsDataDirty());
}

void ConfiguratorPage::Apply()
{
    int line = 0;
    try {
        Trace("ConfiguratorPage: Apply");
        if (!m_view)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "ConfiguratorPage: the plug-in has stopped";
        if (Busy())
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eUnexpected)
                << "ConfiguratorPage: View is busy";
        m_view->OnApply();
        // A view still dirty after its apply kept changes it could not
        // commit (a list with rows it cannot write): the settings must not
        // be saved as if they held them.
        if (m_view->IsDataDirty())
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "ConfiguratorPage: the view did not commit its changes";
        if (m_applyCallback) {
            const pyx::result_t result = m_applyCallback();
            if (result < 0) {
                // The view has committed: its changes now live only in the
                // profile, so the page stays modified until they are stored.
                m_unsaved = true;
                UpdateModifiedState();
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                    << "ConfiguratorPage: Failed in calling ApplyCallback";
            }
        }
        m_unsaved = false;
        return;
    } catch (...) {
        pyx::detail::ResultFromCurrentException(GetTracer(), pyx::trace_level::Error, "UI\t");
        line = __LINE__;
    }
    VDERR_throwError("VDSTD", 1187, "od\\configuratorpage", line);
}

bool ConfiguratorPage::ValidateInput()
{
    if (!m_view)
        return false;
    if (Busy()) {
        Trace("ConfiguratorPage: Validate input return false");
        return false;
    }
    Trace("ConfiguratorPage: Validate input");
    if (m_pageType == kWizardPage) {
        if (m_operationState == ReadyForOperation) {
            Trace("ConfiguratorPage: Wizard call view validate input");
            m_view->ValidateInput();
            if (Busy()) {
                Trace("ConfiguratorPage: Validate input wizard will wait for long operation "
                      "completed");
                m_operationState = WaitingForValidateUserInputOpeartionCompleted;
                return false;
            }
        }
        Trace("ConfiguratorPage: WizardValidate input will return Validity State");
        if (Busy() || !m_view->IsDataComplete())
            return false;
        return m_view->IsDataValid();
    }
    if (!m_view->IsDataDirty()) {
        Trace("ConfiguratorPage: Property page validate input return true due to Dirty state");
        return true;
    }
    Trace("ConfiguratorPage: Property page call view validate input");
    m_view->ValidateInput();
    Trace("ConfiguratorPage: PropertyValidate input will return Validity State");
    if (Busy())
        return false;
    return m_view->IsDataValid();
}

bool ConfiguratorPage::OnSelecting()
{
    Trace("ConfiguratorPage: Page selecting");
    return m_view != nullptr;
}

void ConfiguratorPage::OnSelected()
{
    if (!m_view)
        return;
    Trace("ConfiguratorPage: Page selected");
    if (m_meta)
        services::SetCurrentSettingsMetaService(m_meta);
    m_operationState = ReadyForOperation;
    m_active = true;
    UpdateWizardButtons();
    m_view->Show();
    try {
        framework::services::GetEventCollector()->PostPageSelected(m_view);
    } catch (...) {
        // The console cannot take an exception here; the subscribers then
        // miss this selection only.
        pyx::detail::ResultFromCurrentException(GetTracer(), pyx::trace_level::Error,
                                                "UI\tConfiguratorPage: Page selected: ");
    }
}

bool ConfiguratorPage::OnDeselecting()
{
    if (!m_view)
        return true;
    if (Busy()) {
        Trace("ConfiguratorPage: Page deselecting return false due to Busy state");
        return false;
    }
    if (m_pageType == kPropertyPage && !m_view->IsDataValid() && m_view->IsDataDirty()) {
        Trace("ConfiguratorPage: Property page deselecting return false due to state");
        return false;
    }
    Trace("ConfiguratorPage: Property page deselecting return processing");
    m_view->HideWindow();
    m_active = false;
    return true;
}

} // namespace od
