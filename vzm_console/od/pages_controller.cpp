#include "pages_controller.h"

#include "configurator_page.h"

#include <od/detail/policy_controller.h>
#include <od/detail/task_controllers.h>

#include <events/ieventsprocessingservice.h>
#include <framework/ui/base/iview_manager.h>
#include <qt/actions/settings_upgrade_notifiers.h>
#include <utils/params_utils.h>

#include <base_services.h>
#include <console/vderr.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <boost/make_shared.hpp>

namespace od {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr const char kSource[] = "od\\pagescontroller";
constexpr int kDefaultConsoleError = 1182;

template <class... Parts> void Trace(uint32_t level, const Parts&... parts)
{
    pyx::detail::TraceLine(GetTracer(), level, "UI\t", parts...);
}

struct ResultMapping
{
    pyx::result_t result;
    int consoleError;
};

constexpr ResultMapping kConsoleErrors[] = {
    {0, 1180},
    {static_cast<pyx::result_t>(0x80000041u), 1183},
    {static_cast<pyx::result_t>(0x80000045u), 1184},
    {static_cast<pyx::result_t>(0x8000004Cu), 1186},
    {static_cast<pyx::result_t>(0x80000046u), 1187},
    {static_cast<pyx::result_t>(0x80000043u), 1194},
    {static_cast<pyx::result_t>(0x8000004Bu), 1196},
    {static_cast<pyx::result_t>(0x80000221u), 1197},
    {static_cast<pyx::result_t>(0x80000051u), 1199},
};

// The console's handling of a failure that leaves SetInterfaces, CreatePage
// or ApplyDefaultData: its own errors pass, anything else becomes one of its
// errors. Called inside a catch block.
[[noreturn]] void RethrowToConsole(const char* operation, int line)
{
    try {
        throw;
    } catch (VDERR::Error* error) {
        const char16_t* message = error ? error->GetMessage() : nullptr;
        if (message)
            Trace(pyx::trace_level::Error, "OD: Configurator: ", operation,
                  " failed: WD exception: ", message);
        else
            Trace(pyx::trace_level::Error, "OD: Configurator: ", operation,
                  " failed: unknown WD exception");
        throw;
    } catch (...) {
        const std::string prefix = std::string("UI: OD: Configurator: ") + operation + " failed: ";
        const pyx::result_t result = pyx::detail::ResultFromCurrentException(
            GetTracer(), pyx::trace_level::Error, prefix.c_str());
        VDERR_throwError("VDSTD", PagesControllerBase::MapResultToConsoleError(result), kSource,
                         line);
    }
}

// The settings wrapper's corrections of the last read, one warning each.
ui::actions::Warnings Warnings(const framework::FieldPathList& messages)
{
    return ui::actions::Warnings(messages.begin(), messages.end());
}

// A wrapper without settings (the cluster's) answers "not supported" to the
// questions about locks and access rights: it has nothing locked and
// nothing read-only. Any other failure stops the configurator.
void CheckAccessData(pyx::result_t result, framework::FieldPathList& paths, const char* failure)
{
    if (result == pyx::eNotSupported) {
        paths.clear();
        return;
    }
    if (result < 0)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result) << failure;
}

} // namespace

bool IsVirtualServer(const boost::shared_ptr<services::intaro::IIntaroService>& service)
{
    return service && service->IsTenant();
}

int PagesControllerBase::MapResultToConsoleError(pyx::result_t result)
{
    for (const ResultMapping& mapping : kConsoleErrors)
        if (mapping.result == result)
            return mapping.consoleError;
    Trace(pyx::trace_level::Error, "Mappers: ", "Mapping for value ",
          static_cast<long long>(static_cast<int32_t>(result)), " is not defined in ",
          "framework::ValueMapper<int, int>");
    return kDefaultConsoleError;
}

PagesControllerBase::PagesControllerBase(const wd::settings::SettingsWrapperPtr& settingsWrapper,
                                         PagesEnvironmentPtr environment)
    : m_environment(std::move(environment)), m_settingsWrapper(settingsWrapper)
{
    CONTRACT_REQUIRE_NOT_NULL(settingsWrapper);
    CONTRACT_REQUIRE_NOT_NULL(m_environment);
    m_helpFilePath = m_environment->helpFilePath();
}

PagesControllerBase::~PagesControllerBase() = default;

const wd::settings::SettingsWrapperPtr& PagesControllerBase::Settings() const
{
    // Empty once the teardown took it: the plug-in has stopped.
    CONTRACT_INVARIANT_NOT_NULL(m_settingsWrapper);
    return m_settingsWrapper;
}

void PagesControllerBase::ReleasePluginResources() noexcept
{
    ReleaseServices();
    m_settingsWrapper.reset();
    m_localizer.reset();
    m_meta.reset();
}

void GroupPolicyPagesController::ReleaseServices() noexcept
{
    m_upgradeNotifier.reset();
    m_intaroService.reset();
    m_nmrInfoProvider.reset();
}

void LocalPolicyPagesController::ReleaseServices() noexcept
{
    m_nmrInfoProvider.reset();
}

void OdsTaskPagesControllerBase::ReleaseServices() noexcept
{
    m_upgradeNotifier.reset();
    m_intaroService.reset();
}

std::function<bool(const boost::shared_ptr<framework::ui::IView>&)>
PagesControllerBase::OwnPages() const
{
    // The list, not the controller: an action may outlive a configurator
    // that is closing.
    const auto views = m_createdViews;
    return [views](const boost::shared_ptr<framework::ui::IView>& view) {
        for (const boost::weak_ptr<framework::ui::IView>& created : *views)
            if (!created.expired() && created.lock() == view)
                return true;
        return false;
    };
}

void PagesControllerBase::SetTypes(ConfiguratorType configuratorType, PageType pageType,
                                   const char16_t* taskTypeName)
{
    m_configuratorType = configuratorType;
    m_pageType = pageType;
    m_taskTypeName = VDSTD::W2A(taskTypeName ? taskTypeName : u"");
    // The controller is complete here, so the scope is the derived one's; a
    // localizer that cannot be made fails the configurator's creation.
    Localizer();
}

framework::localization::ILocalizer& PagesControllerBase::Localizer()
{
    if (!m_localizer)
        m_localizer =
            CONTRACT_INVARIANT_NOT_NULL(m_environment->createLocalizer(GetLocalizerScope()));
    return *m_localizer;
}

bool PagesControllerBase::IsTenant() const
{
    return m_environment->isTenant();
}
bool PagesControllerBase::IsFstec() const
{
    return m_environment->isFstec();
}
bool PagesControllerBase::IsRbacReadOnly() const
{
    return m_meta && m_meta->GetIsRbackReadonly();
}

void PagesControllerBase::ReadSettings()
{
    Trace(pyx::trace_level::Info, "OD: Configurator: Loading settings");
    const pyx::result_t result = Settings()->ReadProfileFromStorage();
    if (result < 0)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "Failed to read profile from storage";
    m_settingsRead = true;
    OnProfileLoaded();
}

void PagesControllerBase::SetInterfaces(VDPlugin::IEnumInterfaces* pIfaces)
{
    try {
        Trace(pyx::trace_level::Info, "OD: Configurator: SetInterfaces");
        m_pIfaces = pIfaces;
        OnSetInterfaces();
        Settings()->Init(pIfaces);
        if (!m_settingsRead)
            ReadSettings();

        // The read-only paths of the user's access rights hold in the wizard
        // too: a new object must not get a section the user may not change.
        // Locks of a parent policy only concern an existing object.
        framework::FieldPathList locked;
        framework::FieldPathList rbacReadOnly;
        if (m_pageType != 0) {
            Trace(pyx::trace_level::Info, "OD: Configurator: RBAC: creation in wizard mode...");
        } else {
            Trace(pyx::trace_level::Info, "OD: Configurator: RBAC: creation in property mode...");
            CheckAccessData(Settings()->GetFieldIdList2(locked), locked,
                            "Failed to get locked field paths");
        }
        CheckAccessData(Settings()->GetFieldIdList1(rbacReadOnly), rbacReadOnly,
                        "Failed to get RBAC read-only field paths");
        bool readOnly = false;
        const pyx::result_t flagResult = Settings()->GetIsRbackReadonly(readOnly);
        if (flagResult < 0 && flagResult != pyx::eNotSupported)
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, flagResult)
                << "Failed to get the RBAC read-only flag";
        // This configurator's own: the one current stays, so that the pages
        // of another open configurator (or the selected one) keep theirs.
        const services::SettingsMetaServicePtr current = services::GetSettingsMetaService();
        m_meta = services::CreateSettingsMetaService(locked, rbacReadOnly, readOnly);
        services::SetCurrentSettingsMetaService(current);
    } catch (...) {
        RethrowToConsole("SetInterfaces", __LINE__);
    }
}

boost::shared_ptr<framework::ui::CreationParameters>
PagesControllerBase::CreateCreationParameters(long)
{
    auto parameters =
        boost::make_shared<framework::ui::CreationParameters>(Settings()->GetProfile());
    parameters->m_isInitialCreation = m_pageType == 1;
    return parameters;
}

VDSTD::CAutoPtr<VDPlugin::IVDConfiguratorPage>
PagesControllerBase::CreatePage(VDPlugin::HWND parent, long index)
{
    try {
        Settings(); // no page once the teardown took the settings
        const framework::PageInfo* pageInfo =
            CONTRACT_REQUIRE_NOT_NULL(m_pagesInfo.GetPageInfo(index));
        Trace(pyx::trace_level::Info, "OD: Configurator: CreatePage",
              ": index = ", static_cast<long long>(index),
              ", Type = ", static_cast<long long>(m_configuratorType),
              ", PageType = ", static_cast<long long>(m_pageType), ", WindowId = \"",
              pageInfo->m_windowId, "\"");
        if (!m_settingsRead)
            ReadSettings();
        const boost::shared_ptr<framework::ui::CreationParameters> creationParameters =
            CreateCreationParameters(index);

        // The page's scripts read "global.Meta" while the view is created:
        // they must see this configurator's locks and rights.
        services::SetCurrentSettingsMetaService(m_meta);
        const boost::shared_ptr<framework::ui::IViewManager> viewManager =
            CONTRACT_INVARIANT_NOT_NULL(framework::services::GetViewManager());
        const boost::shared_ptr<framework::ui::IView> view = CONTRACT_REQUIRE_NOT_NULL(
            viewManager->Create(pageInfo->m_windowId, creationParameters));
        if (m_meta && m_meta->GetIsRbackReadonly())
            view->SetReadonlyMode(true);
        m_createdViews->push_back(view);

        CAutoPtr<ConfiguratorPage> page(
            new ConfiguratorPage(view, m_configuratorType, m_pageType, m_taskTypeName.c_str(),
                                 pageInfo->m_windowId.c_str(), m_pIfaces, parent));
        page->SetApplyCallback([this]() { return OnApply(); });
        page->SetSettingsMetaService(m_meta);
        return CAutoPtr<VDPlugin::IVDConfiguratorPage>(page.Detach());
    } catch (...) {
        RethrowToConsole("CreatePage", __LINE__);
    }
}

pyx::result_t PagesControllerBase::OnApply()
{
    if (!m_settingsWrapper->IsModified())
        return 0;
    pyx::result_t result = 0;
    try {
        result = m_settingsWrapper->SaveProfile();
    } catch (...) {
        result = pyx::detail::ResultFromCurrentException(GetTracer(), pyx::trace_level::Error,
                                                         "OD: Configurator: SaveSettings failed: ");
    }
    if (result < 0) {
        Trace(pyx::trace_level::Error, "OD: Configurator: OnApply failed to save settings ...");
        return result;
    }
    return 0;
}

void PagesControllerBase::ApplyDefaultData()
{
    try {
        pyx::result_t result = Settings()->CreateDefaultProfile();
        if (result < 0)
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "Failed to create default profile";
        result = Settings()->SaveProfile();
        if (result < 0)
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "Failed in saving profile";
    } catch (...) {
        RethrowToConsole("ApplyDefaultData", __LINE__);
    }
}

bool PagesControllerBase::GetPageHelp(long index, const char16_t** helpFile, long* topicId)
{
    const framework::PageInfo* page = m_pagesInfo.GetPageInfo(index);
    if (!page)
        return false;
    if (helpFile)
        *helpFile = m_helpFilePath.c_str();
    if (topicId)
        *topicId = page->m_helpId;
    return true;
}

const char16_t* PagesControllerBase::CachedText(std::map<long, std::u16string>& cache, long index,
                                                bool title)
{
    static const char16_t kEmpty[] = u"";
    const framework::PageInfo* page = m_pagesInfo.GetPageInfo(index);
    if (!page)
        return kEmpty;
    auto found = cache.find(index);
    if (found == cache.end())
        found =
            cache
                .emplace(index, Localizer().GetString(title ? page->m_titleId : page->m_subTitleId))
                .first;
    return found->second.c_str();
}

const char16_t* PagesControllerBase::GetPageTitle(long index)
{
    return CachedText(m_titles, index, true);
}

const char16_t* PagesControllerBase::GetPageSubTitle(long index)
{
    return CachedText(m_subTitles, index, false);
}

VDSTD::CAutoPtr<VDPAR::Params> PagesControllerBase::GetGrouping()
{
    const std::vector<framework::PageGroup>& groups = m_pagesInfo.GetGroups();
    if (groups.empty())
        return {};
    CAutoPtr<Params> root(VDPAR_CreateParams());
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(static_cast<uint32_t>(groups.size())));
    array->SetSize(static_cast<uint32_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) {
        const framework::PageGroup& group = groups[i];
        CAutoPtr<Params> entry(VDPAR_CreateParams());
        const std::u16string name =
            group.m_name.empty() ? u"" : Localizer().GetString(group.m_name);
        CAutoPtr<Value> nameValue(factory->CreateString(name.c_str()));
        entry->SetValue(u"name", nameValue.get());
        CAutoPtr<Value> bold(factory->CreateBool(group.m_bold));
        entry->SetValue(u"bold", bold.get());
        CAutoPtr<Value> boldPages(factory->CreateBool(group.m_boldPages));
        entry->SetValue(u"bold_pages", boldPages.get());
        CAutoPtr<Value> expanded(factory->CreateBool(group.m_expanded));
        entry->SetValue(u"expanded", expanded.get());
        CAutoPtr<Value> indexes(
            factory->CreateArray(static_cast<uint32_t>(group.m_indexes.size())));
        indexes->SetSize(static_cast<uint32_t>(group.m_indexes.size()));
        for (size_t k = 0; k < group.m_indexes.size(); ++k) {
            CAutoPtr<Value> index(factory->CreateInt(group.m_indexes[k]));
            indexes->SetAt(static_cast<uint32_t>(k), index.get());
        }
        entry->SetValue(u"indexes", indexes.get());
        CAutoPtr<Value> entryValue(factory->CreateParamsValue(entry.get()));
        array->SetAt(static_cast<uint32_t>(i), entryValue.get());
    }
    root->SetValue(u"groups", array.get());

    // The whole tree only at the dump level, with secrets masked.
    Trace(pyx::trace_level::Info, "OD: Configurator: Grouping params");
    pyx::detail::TraceRecord record;
    if (record.Begin(GetTracer(), pyx::trace_level::Debug))
        pyx::detail::WriteTraceRecord(record, "UI\t", "OD: Configurator: Grouping params:\n",
                                      ::utils::DumpVDParams(u"", u"", root.get(), true));
    return root;
}

// --- Hooks of the controllers -------------------------------------------------

void GroupPolicyPagesController::OnSetInterfaces()
{
    m_intaroService = m_environment->createIntaroService(m_pIfaces);
    if (!m_intaroService)
        code_contracts::detail::ThrowRequireNull(
            CONTRACT_SOURCE_INFO(services::intaro::CreateIntaroService(m_pIfaces)));
    m_nmrInfoProvider = m_environment->createNmrInfoProviderService(m_pIfaces);
    if (!m_nmrInfoProvider)
        code_contracts::detail::ThrowRequireNull(
            CONTRACT_SOURCE_INFO(services::CreateNmrInfoProviderService(m_pIfaces)));
}

void GroupPolicyPagesController::OnProfileLoaded()
{
    if (!framework::ProfileCast<vzm::VzmPolicy>(Settings()->GetProfile()))
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "No VzmPolicy profile in GroupPolicyPagesController";
    SubscribeSettingsUpgradeCheckNotifier();
}

void GroupPolicyPagesController::SubscribeSettingsUpgradeCheckNotifier()
{
    if (m_pageType != 0)
        return;
    m_upgradeNotifier = ui::actions::CreatePolicySettingsUpgradeNotifier(
        framework::services::GetEventDispatcher(), Settings()->GetProfile(),
        Warnings(Settings()->GetMessages()), OwnPages());
    m_upgradeNotifier->Query();
}

void LocalPolicyPagesController::OnSetInterfaces()
{
    m_nmrInfoProvider = m_environment->createNmrInfoProviderService(m_pIfaces);
    if (!m_nmrInfoProvider)
        code_contracts::detail::ThrowRequireNull(
            CONTRACT_SOURCE_INFO(services::CreateNmrInfoProviderService(m_pIfaces)));
}

boost::shared_ptr<framework::ui::CreationParameters>
LocalPolicyPagesController::CreateCreationParameters(long)
{
    return CONTRACT_INVARIANT_NOT_NULL(m_environment->createSvmPropParameters(m_pIfaces));
}

boost::shared_ptr<framework::ui::CreationParameters>
ClasterConfiguratorPagesController::CreateCreationParameters(long)
{
    return CONTRACT_INVARIANT_NOT_NULL(m_environment->createVmStateListParameters(m_pIfaces));
}

void OdsTaskPagesControllerBase::OnSetInterfaces()
{
    m_intaroService = m_environment->createIntaroService(m_pIfaces);
    if (!m_intaroService)
        code_contracts::detail::ThrowRequireNull(
            CONTRACT_SOURCE_INFO(services::intaro::CreateIntaroService(m_pIfaces)));
}

void OdsTaskPagesControllerBase::OnProfileLoaded()
{
    if (!framework::ProfileCast<wd::settings::ScanTaskSettings>(Settings()->GetProfile()))
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "No VmListScannerTaskSettings profile in OdsTaskPagesController";
    SubscribeSettingsUpgradeCheckNotifier();
}

void OdsTaskPagesControllerBase::SubscribeSettingsUpgradeCheckNotifier()
{
    if (m_pageType != 0)
        return;
    const auto task =
        framework::ProfileCast<wd::settings::ScanTaskSettings>(Settings()->GetProfile());
    const auto& saved = CONTRACT_INVARIANT_NOT_NULL(task->Get())->productInfo.productName;
    m_upgradeNotifier = ui::actions::CreateTaskSettingsUpgradeNotifier(
        framework::services::GetEventDispatcher(),
        ui::actions::ProductNames(saved.begin(), saved.end()), Warnings(Settings()->GetMessages()),
        OwnPages());
    m_upgradeNotifier->Query();
}

} // namespace od
