#include "defaultprovider.h"

#include <od/plugin_objects.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/views/iview_win_extension.h>

#include <console/vderr.h>
#include <pyx/exceptions.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <boost/make_shared.hpp>

#include <string>

namespace od {

namespace {

using VDPlugin::IDefaultsProvider;
using VDPlugin::IDefaultsProvider2;

constexpr const char* kSource = "od\\defaultprovider";
// What the console receives for every failure of the provider's own.
constexpr int kProviderFailure = VDERR::kMergeFailed;

// Scopes the console tells apart; every other value asks for defaults.
constexpr int32_t kScopeUpgradeOrDefaults = 1;
constexpr int32_t kScopeUpgradeWithConsent = 3;

// The texts of one apply operation's failure traces.
struct ApplyTexts
{
    const char* consoleError; // followed by the console error's message
    const char* unknownConsoleError;
    const char* failure; // followed by the exception's description
};

constexpr ApplyTexts kPolicyTexts{
    "OD: DefaultProvider: ApplyDefaultPolicySettings failed: WD exception: ",
    "OD: DefaultProvider: ApplyDefaultPolicySettings failed: unknown WD exception",
    "UI: OD: DefaultProvider: ApplyDefaultPolicySettings failed: "};
constexpr ApplyTexts kTaskTexts{
    "OD: DefaultProvider: ApplyDefaultTaskSettings failed: WD exception: ",
    "OD: DefaultProvider: ApplyDefaultTaskSettings failed: unknown WD exception",
    "UI: OD: DefaultProvider: ApplyDefaultTaskSettings failed: "};

// The console's errors pass on unchanged after a trace; every other failure
// becomes "VDSTD" 1196.
template <class Body> void RunApply(const ApplyTexts& texts, Body&& body)
{
    try {
        body();
    } catch (VDERR::Error* error) {
        if (error && error->GetMessage())
            Trace(pyx::trace_level::Error, texts.consoleError, error->GetMessage());
        else
            Trace(pyx::trace_level::Error, texts.unknownConsoleError);
        throw;
    } catch (...) {
        pyx::detail::TraceError(GetTracer(), texts.failure);
        VDERR_throwError("VDSTD", kProviderFailure, kSource, __LINE__);
    }
}

class CDefaultProvider final : public VDSTD::VDBaseImpl<IDefaultsProvider2, 1>
{
public:
    explicit CDefaultProvider(const SettingsWrapperFactory& wrappers) : m_wrappers(wrappers) {}

    // Both interface names answer: the second extends the first, and the
    // console asks for either.
    bool QueryInterface(const char* name, void** out) override
    {
        if (!out)
            VDERR_throwError("VDSTD", VDERR::kInvalidArgument, kSource, __LINE__, u"ppObject");
        *out = nullptr;
        if (!name)
            return false;
        const std::string wanted(name);
        if (wanted != VDSTD::VDBaseQI::kInterfaceName &&
            wanted != IDefaultsProvider2::kInterfaceName &&
            wanted != IDefaultsProvider::kInterfaceName)
            return false;
        *out = static_cast<IDefaultsProvider2*>(this);
        AddRef();
        return true;
    }

    void SetInterfaces(VDPlugin::IEnumInterfaces* interfaces) override
    {
        m_interfaces = interfaces;
    }

    void ApplyDefaultPolicySettings(SCOPE scope) override
    {
        RunApply(kPolicyTexts, [&] {
            const NmrProviderScope nmr(
                m_interfaces, "UI: OD: DefaultProvider: FreeNmrInfoProviderService failed: ");
            Trace(pyx::trace_level::Info, "OD: DefaultProvider: Apply default policy settings",
                  ": scope = ", static_cast<int32_t>(scope));
            const wd::settings::SettingsWrapperPtr wrapper = OD_CHECK_CREATED(
                m_wrappers.createPolicy(), "wd::settings::CreatePolicySettingsWrapper()");
            wrapper->Init(m_interfaces);
            switch (static_cast<int32_t>(scope)) {
            case kScopeUpgradeOrDefaults: {
                // Defaults stand in only for settings that were never
                // stored: stored settings that cannot be read or converted
                // are the administrator's and are not overwritten.
                const pyx::result_t upgraded = wrapper->UpgradeProfileFromStorage();
                if (upgraded == pyx::eNotFound)
                    CheckResult(wrapper->CreateDefaultProfile(),
                                "Failed to create default profile");
                else
                    CheckResult(upgraded, "Failed to upgrade profile from storage");
                break;
            }
            case kScopeUpgradeWithConsent:
                CheckResult(wrapper->UpgradeProfileFromStorage(),
                            "Failed to upgrade profile from storage");
                if (!RequestNmrSettings(*wrapper))
                    VDERR_throwError("VDSTD", VDERR::kCancelled, kSource, __LINE__);
                break;
            default:
                CheckResult(wrapper->CreateDefaultProfile(), "Failed to create default profile");
                break;
            }
            CheckResult(wrapper->SaveProfile(), "Failed in saving profile");
        });
    }

    void ApplyDefaultTaskSettings(SCOPE scope, const char16_t* taskTypeName) override
    {
        RunApply(kTaskTexts, [&] {
            const pyx::string16_t taskType(taskTypeName ? taskTypeName : u"");
            Trace(pyx::trace_level::Info, "OD: DefaultProvider: Applying default task settings",
                  ": scope = ", static_cast<int32_t>(scope), ", TaskType = \"", taskType, "\"");
            const wd::settings::SettingsWrapperPtr wrapper =
                OD_CHECK_CREATED(m_wrappers.createTask(taskType),
                                 "wd::settings::CreateTaskSettingsWrapper(taskType)");
            wrapper->Init(m_interfaces);
            if (static_cast<int32_t>(scope) == kScopeUpgradeWithConsent)
                CheckResult(wrapper->UpgradeProfileFromStorage(), "Failed to upgrade profile");
            else
                CheckResult(wrapper->CreateDefaultProfile(), "Failed to create default profile");
            CheckResult(wrapper->SaveProfile(), "Failed in sving profile");
        });
    }

    void Reserved1(int32_t argument) override { (void)argument; }

    void SetParentWindow(VDPlugin::HWND parent) override { m_parent = parent; }

private:
    // The reputation-network consent dialog over a copy of the upgraded
    // policy; true when the administrator accepted, the copy then being
    // taken over by the wrapper's profile.
    bool RequestNmrSettings(wd::settings::ISettingsWrapper& wrapper)
    {
        if (!m_parent)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "RequestNmrSettings: failed due to no window";
        const boost::shared_ptr<framework::ui::IViewManager> viewManager =
            CONTRACT_INVARIANT_NOT_NULL(framework::services::GetViewManager());

        // An invisible view inside the console's window parents the dialog,
        // so that it is modal to that window.
        const boost::shared_ptr<framework::ui::IView> fakeParentView = viewManager->Create(
            "FakeEmptyWindow", boost::make_shared<framework::ui::CreationParameters>());
        framework::ui::IViewWinExtension* embedding = CONTRACT_INVARIANT_NOT_NULL(
            dynamic_cast<framework::ui::IViewWinExtension*>(fakeParentView.get()));
        embedding->EmbedIntoWindow(m_parent);

        const auto profile = framework::ProfileCast<vzm::VzmPolicy>(wrapper.GetProfile());
        CONTRACT_INVARIANT_NOT_NULL(profile);
        const auto edited = framework::CloneProfile<vzm::VzmPolicy>(profile);
        CONTRACT_INVARIANT_NOT_NULL(edited);
        const auto parameters = boost::make_shared<framework::ui::CreationParameters>(edited);
        parameters->m_isInitialCreation = true;

        // The view manager answers empty for a window it cannot make (not
        // described, a form that does not load).
        const boost::shared_ptr<framework::ui::IView> consentView =
            viewManager->Create("NMRAgreementUpgradeRequestSettings", parameters, fakeParentView);
        CONTRACT_INVARIANT_NOT_NULL(consentView);
        if (consentView->DoModal() == 0) {
            Trace(pyx::trace_level::Info,
                  "OD: DefaultProvider: RequestNmrSettings: canceled by user...");
            return false;
        }
        framework::UpdateProfile<vzm::VzmPolicy>(edited, profile);
        return true;
    }

    const SettingsWrapperFactory m_wrappers;
    // Not owned: the console keeps them for the provider's life.
    VDPlugin::IEnumInterfaces* m_interfaces = nullptr;
    VDPlugin::HWND m_parent = nullptr;
};

} // namespace

VDPlugin::IDefaultsProvider2* CreateDefaultProvider(const SettingsWrapperFactory& wrappers)
{
    return new CDefaultProvider(wrappers);
}

VDPlugin::IDefaultsProvider2* CreateDefaultProvider()
{
    return CreateDefaultProvider(ProductSettingsWrappers());
}

} // namespace od
