/*
 * Turns the console's request for a configurator into a Configurator built around the matching
 * pages controller. The configurator type decides first, and for tasks the task type text decides
 * next. Whatever the choice needs from the process, such as settings wrappers, the edition or the
 * start of the user interface, is reached through the functions of a PagesEnvironment.
 * ProcessPagesEnvironment fills these with the real services, and the public CreateConfigurator
 * joins the two. For each supported type the user interface is started before a settings wrapper
 * is created.
 */
#include "configurator.h"

#include <od/detail/policy_controller.h>
#include <od/detail/task_controllers.h>
#include <od/plugin_objects.h>
#include <od/plugin_state.h>

#include <environment/ienvironmentservice.h>
#include <help/ihelpservice.h>
#include <services/svm_prop/svmpropservice.h>
#include <services/vmlist/vmstatelistservice.h>
#include <utils/params_utils.h>

#include <base_services.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <boost/make_shared.hpp>

namespace od {

namespace {

using Types = VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES;
using PageTypes = VDPlugin::IVDConfigurator::tagPAGE_TYPES;

template <class... Parts> void Trace(uint32_t level, const Parts&... parts)
{
    pyx::detail::TraceLine(GetTracer(), level, "UI\t", parts...);
}

// The controller is fixed at compile time and disappears behind the interface in the return type,
// so callers handle one pointer type for all pages. The new object goes straight into the
// CAutoPtr.
template <class Controller>
VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
Make(const wd::settings::SettingsWrapperPtr& wrapper, Types type, PageTypes pageType,
     const char16_t* taskTypeName, const PagesEnvironmentPtr& environment)
{
    return VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>(
        new Configurator<Controller>(wrapper, type, pageType, taskTypeName, environment));
}

// Turns a refused start into an exception, so no wrapper or controller is created without the user
// interface. When the call came through Accessor::GetConfigurator, the console sees it as that
// operation's error.
void RequireGui(const PagesEnvironment& environment)
{
    if (!environment.ensureGuiInitialized())
        throw pyx::CheckFailedException(CONTRACT_FILE, __LINE__)
            << "od\\configurator: the user interface cannot be started on this thread";
}

} // namespace

namespace detail {

VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
CreateConfigurator(Types type, PageTypes pageType, const char16_t* taskTypeName,
                   const PagesEnvironmentPtr& environment)
{
    // A null name becomes an empty text, so the trace and the comparisons below need no null
    // check.
    const std::u16string taskType = taskTypeName ? taskTypeName : u"";
    const std::string taskTypeText = VDSTD::W2A(taskType.c_str());
    Trace(pyx::trace_level::Info, "OD: Configurator: CreateConfigurator",
          ": Type = ", static_cast<long long>(type),
          ", PageType = ", static_cast<long long>(pageType), ", TaskType = \"", taskTypeText, "\"");
    // Points into the local taskType: never null, but valid only until this function returns.
    const char16_t* name = taskType.c_str();
    // Switching on the integer lets the labels be plain numbers and sends a value outside them to
    // the default branch.
    switch (static_cast<int32_t>(type)) {
    case 0:
        RequireGui(*environment);
        return Make<GroupPolicyPagesController>(environment->createPolicySettingsWrapper(),
                                                Types(0), pageType, name, environment);
    // Uses the same kind of settings wrapper as type 0; only the controller and the type passed on
    // differ.
    case 1:
        RequireGui(*environment);
        return Make<LocalPolicyPagesController>(environment->createPolicySettingsWrapper(),
                                                Types(1), pageType, name, environment);
    case 12:
        RequireGui(*environment);
        return Make<ClasterConfiguratorPagesController>(environment->createClusterSettingsWrapper(),
                                                        Types(12), pageType, name, environment);
    case 2: {
        RequireGui(*environment);
        // Created before the task type is compared, so an unsupported text reaches
        // createTaskSettingsWrapper too.
        const wd::settings::SettingsWrapperPtr wrapper =
            environment->createTaskSettingsWrapper(pyx::string16_t(taskType.c_str()));
        // The two scan tasks return before the edition is looked at, so they are offered in both
        // editions. The whole text has to match, including case.
        if (taskType == constants::kVmAllScannerTaskType)
            return Make<OdsScanAllTaskPagesController>(wrapper, Types(2), pageType, name,
                                                       environment);
        if (taskType == constants::kVmListScannerTaskType)
            return Make<OdsTaskPagesController>(wrapper, Types(2), pageType, name, environment);
        const bool updater = taskType == constants::kUpdaterTaskType;
        const bool rollback = taskType == constants::kRollbackTaskType;
        const bool autopatch = taskType == constants::kAutopatchTaskType;
        // These three exist only outside the tenant edition. A rollback request, for instance,
        // throws when isTenant is true; otherwise it skips the updater branch and gets the
        // rollback controller.
        if (updater || rollback || autopatch) {
            if (environment->isTenant())
                throw pyx::CheckFailedException(CONTRACT_FILE, __LINE__)
                    << "OD: Unsupported task type: " << pyx::string16_t(taskType.c_str())
                    << " (in tenant)";
            if (updater)
                return Make<UpdaterTaskPagesController>(wrapper, Types(2), pageType, name,
                                                        environment);
            if (rollback)
                return Make<RollbackTaskPagesController>(wrapper, Types(2), pageType, name,
                                                         environment);
            // Only the autopatch type is left at this point; a fourth type added to the condition
            // above needs its own branch before this line.
            return Make<InstallAutoPatchTaskPagesController>(wrapper, Types(2), pageType, name,
                                                             environment);
        }
        // An unknown or empty task type is an exception, whereas an unknown configurator type
        // gives an empty pointer.
        throw pyx::InvalidArgumentException(CONTRACT_FILE, __LINE__,
                                            pyx::string16_t(u"Unsupported task type"));
    }
    // Types 13 and 14 and unknown ones leave an error trace and an empty result without starting
    // the user interface. Nothing is thrown, so Accessor::GetConfigurator hands the empty pointer
    // to the console as a normal answer.
    case 13:
        Trace(pyx::trace_level::Error, "OD: POLICY_PROFILE_CONFIGURATOR: not supported...");
        return {};
    case 14:
        Trace(pyx::trace_level::Error, "OD: NEW_PRODUCT_INIT_CONFIGURATOR: not supported...");
        return {};
    default:
        Trace(pyx::trace_level::Error, "OD: Unknown task cfg type: ", static_cast<long long>(type),
              ", PageType = ", static_cast<long long>(pageType), ", TaskType = \"", taskTypeText,
              "\"");
        return {};
    }
}

} // namespace detail

// The functions capture nothing and look up their service or product when they are called. An
// environment can therefore be built before the help service exists, and it follows a later change
// of the selected product.
PagesEnvironmentPtr ProcessPagesEnvironment()
{
    auto environment = std::make_shared<PagesEnvironment>();
    environment->createLocalizer = [](const std::string& scope) {
        // A missing localizer factory is a broken invariant here, unlike the help and environment
        // services below, whose absence has a fallback.
        const boost::shared_ptr<framework::localization::ILocalizerFactory> factory =
            CONTRACT_INVARIANT_NOT_NULL(framework::services::GetLocalizerFactory());
        return factory->CreateLocalizer(
            scope, boost::make_shared<framework::localization::NullParamResolver>());
    };
    environment->helpFilePath = []() {
        const boost::shared_ptr<framework::services::IHelpService> help =
            framework::services::GetHelpService();
        // Without a help service the path is empty, and the caller has to expect that.
        return help ? help->GetHelpFilePath() : std::u16string();
    };
    environment->isTenant = []() {
        return product_detail::GetCurrentProductConfiguration().tenant;
    };
    environment->isFstec = []() {
        const auto service = framework::services::GetEnvironmentService();
        // A missing environment service counts as "no".
        return service && service->IsFstec();
    };
    environment->isWindowsVistaOrGreater = []() {
        // Windows Vista reports version 6.0.
        return product_detail::IsWindowsVersionOrGreater(6, 0, 0);
    };
    environment->ensureGuiInitialized = []() {
        return product_detail::initialization::EnsureGuiInitialized();
    };
    environment->createIntaroService = [](VDPlugin::IEnumInterfaces* pIfaces) {
        return services::intaro::CreateIntaroService(pIfaces);
    };
    environment->createNmrInfoProviderService = [](VDPlugin::IEnumInterfaces* pIfaces) {
        return services::CreateNmrInfoProviderService(pIfaces);
    };
    environment->createSvmPropParameters = [](VDPlugin::IEnumInterfaces* pIfaces) {
        // The local smart pointer keeps the converter alive during the call below, which gets only
        // the raw pointer.
        const pyx::objptr_t<brixel::omnideck::IParamsConverter> converter =
            ::utils::CreateParamsConverter(GetServiceLocator());
        // Code and version are those selected at the time of the call; both are empty when no
        // product is selected.
        const auto& product = product_detail::GetCurrentProductConfiguration();
        return boost::shared_ptr<framework::ui::CreationParameters>(
            services::CreateSvmPropServiceCreationParameters(pIfaces, converter.get(),
                                                             product.productCode, product.version));
    };
    environment->createVmStateListParameters = [](VDPlugin::IEnumInterfaces* pIfaces) {
        return services::CreateVmStateListCreationParameters(pIfaces);
    };
    environment->createPolicySettingsWrapper = []() {
        return wd::settings::CreatePolicySettingsWrapper();
    };
    environment->createClusterSettingsWrapper = []() {
        return wd::settings::CreateClusterSettingsWrapper();
    };
    environment->createTaskSettingsWrapper = [](const pyx::string16_t& taskType) {
        return wd::settings::CreateTaskSettingsWrapper(taskType);
    };
    return environment;
}

VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
CreateConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
                   VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, const char16_t* taskTypeName)
{
    // Each request gets an environment of its own, so configurators do not share one. Code that
    // needs other services can call the detail function with its own PagesEnvironment, provided
    // the functions used by the chosen branch are set.
    return detail::CreateConfigurator(type, pageType, taskTypeName, ProcessPagesEnvironment());
}

} // namespace od
