#include "firstproductsetup.h"

#include <od/detail/product_services.h>
#include <od/plugin_objects.h>

#include <framework/profile/profile.h>

#include <console/console_objects.h>
#include <console/vderr.h>
#include <pyx/exceptions.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <set>
#include <string>
#include <vector>

namespace od {

namespace {

using VDPAR::Params;
using VDSTD::CAutoPtr;

constexpr const char* kSource = "od\\firstproductsetup";

constexpr int32_t kPolicyKind = 0;
constexpr int32_t kTaskKind = 1;

constexpr int32_t kUpdateTaskId = 1;
constexpr int32_t kScanAllTaskId = 2;
constexpr int32_t kStartPolicyId = 3;
constexpr int32_t kTenantStartPolicyId = 4;

// The start policy is bound to the no-protection pseudo-profile.
constexpr uint32_t kStartPolicyAttachmentType = 1;

// What the console passes on to its scheduler for the two default tasks.
constexpr int32_t kScheduleSubtype = 256;
constexpr int32_t kUpdateScheduleSubtypeEx = 16384;
constexpr int32_t kUpdateStartConditionType = 1;
constexpr int32_t kScanAllStartConditionType = 0;

struct ObjectListItem
{
    std::u16string name;
    int32_t kind;
    std::u16string taskTypeName;
    int32_t objectId;
    bool run;
    bool scheduleFlag;
};

struct ItemDefinition
{
    int32_t objectId;
    const char16_t* nameKey;
    int32_t kind;
    const char16_t* taskTypeName;
    bool run;
    bool scheduleFlag;
};

constexpr ItemDefinition kStandardItems[] = {
    {kUpdateTaskId, u"FirstProductSetupUpdateTaskName", kTaskKind, u"UpdaterTaskType", true, true},
    {kScanAllTaskId, u"FirstProductSetupScanAllTaskName", kTaskKind, u"VmAllScannerTaskType", false,
     false},
    {kStartPolicyId, u"FirstProductSetupPolicyName", kPolicyKind, u"", true, true},
};
constexpr ItemDefinition kTenantItems[] = {
    {kTenantStartPolicyId, u"FirstProductSetupTenantPolicyName", kPolicyKind, u"", true, true},
};

CAutoPtr<VDPAR::Value> IntValue(int32_t value)
{
    return CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(value));
}

// Every failure becomes "VDSTD" 1182 after a trace of what went wrong.
template <class Body> void RunGuarded(const char* prefix, Body&& body)
{
    try {
        body();
        return;
    } catch (VDERR::Error* raised) {
        const CAutoPtr<VDERR::Error> error(raised);
        if (error && error->GetMessage())
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, prefix, "console error ",
                                   error->GetCode(), ": ", error->GetMessage());
        else
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, prefix, "console error ",
                                   error ? error->GetCode() : 0);
    } catch (...) {
        pyx::detail::TraceError(GetTracer(), prefix);
    }
    VDERR_throwError("VDSTD", VDERR::kFailure, kSource, __LINE__);
}

class FirstTimeProductSetup final : public VDSTD::VDBaseImpl<VDPlugin::IFirstTimeProductSetup, 1>
{
public:
    FirstTimeProductSetup(boost::shared_ptr<framework::localization::ILocalizer> localizer,
                          const product_detail::CurrentProductConfiguration& configuration,
                          const SettingsWrapperFactory& wrappers)
        : m_localizer(std::move(localizer)), m_configuration(configuration), m_wrappers(wrappers)
    {
        CONTRACT_REQUIRE_NOT_NULL(m_localizer);
        BuildObjectList();
    }

    bool QueryInterface(const char* name, void** out) override
    {
        if (!out)
            VDERR_throwError("VDSTD", VDERR::kInvalidArgument, kSource, __LINE__, u"ppObject");
        return VDBaseImpl::QueryInterface(name, out);
    }

    void GetObjectsList(int32_t mode, void* reserved1, void* reserved2, Params** out) override
    {
        (void)reserved1;
        (void)reserved2;
        RunGuarded("UI: OD: GetObjectsList: failed: ", [&] {
            Trace(pyx::trace_level::Detail, "FirstTimeProductSetup::GetObjectsList");
            if (!out)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "GetObjectsList: no out pointer";
            if (mode != 0) {
                Trace(pyx::trace_level::Detail,
                      "OD: GetObjectsList: Only QSW supported. Got: ", mode);
                return;
            }
            CAutoPtr<Params> list(VDPAR_CreateParams());
            for (const ObjectListItem& item : m_objects)
                AddObjectItem(list.get(), item);
            TraceParamsDump("OD: GetObjectsList out params: ", list.get());
            *out = list.Detach();
        });
    }

    void GetObjectSettings(VDPlugin::HWND parent, int32_t objectId,
                           VDPlugin::IEnumInterfaces* interfaces) override
    {
        (void)parent;
        RunGuarded("UI\tOD: Creating default task params: failed: ", [&] {
            Trace(pyx::trace_level::Detail, "FirstTimeProductSetup::GetObjectSettings");
            Trace(pyx::trace_level::Detail, "OD: GetObjectSettings: ObjectId: ", objectId);
            if (!interfaces)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "GetObjectSettings: no console interfaces";
            const ObjectListItem& item = FindItem(objectId);
            if (item.kind == kPolicyKind) {
                CreateStartPolicy(interfaces, item.objectId == kTenantStartPolicyId);
                return;
            }
            CreateTask(item, interfaces);
        });
    }

    void PostSetupStep(void* reserved1, void* reserved2) override
    {
        (void)reserved1;
        (void)reserved2;
        Trace(pyx::trace_level::Detail, "FirstTimeProductSetup::PostSetupStep");
    }

private:
    // Display names name the console's nested containers, so each must be
    // present and unique: a missing or repeated text gives way to the
    // item's name key.
    void BuildObjectList()
    {
        const bool tenant = m_configuration.tenant;
        const ItemDefinition* begin =
            tenant ? std::begin(kTenantItems) : std::begin(kStandardItems);
        const ItemDefinition* end = tenant ? std::end(kTenantItems) : std::end(kStandardItems);
        std::set<std::u16string> used;
        for (const ItemDefinition* definition = begin; definition != end; ++definition) {
            std::u16string name = m_localizer->GetString(definition->nameKey);
            if (name.empty() || used.count(name)) {
                Trace(pyx::trace_level::Warning, "FirstTimeProductSetup: the display name of ",
                      definition->nameKey, name.empty() ? " is missing" : " is already used",
                      "; the object is named by its key");
                name = definition->nameKey;
            }
            used.insert(name);
            m_objects.push_back({name, definition->kind, definition->taskTypeName,
                                 definition->objectId, definition->run, definition->scheduleFlag});
        }
    }

    const ObjectListItem& FindItem(int32_t objectId) const
    {
        for (const ObjectListItem& item : m_objects)
            if (item.objectId == objectId)
                return item;
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "GetObjectSettings: ObjectId is not supported: " << objectId;
    }

    static void AddObjectItem(Params* list, const ObjectListItem& item)
    {
        Trace(pyx::trace_level::Detail, "FirstTimeProductSetup::AddObjectItem");
        if (!list)
            throw pyx::CheckFailedException(__FILE__, __LINE__) << "AddObjectItem: no container";
        CAutoPtr<Params> parameters(VDPAR_CreateParams());
        FillObjectItemParameters(parameters.get(), item);
        CAutoPtr<VDPAR::Value> nested(VDPAR::CreateValue(parameters.get()));
        list->AddValue(item.name.c_str(), nested.get());
    }

    static void FillObjectItemParameters(Params* parameters, const ObjectListItem& item)
    {
        Trace(pyx::trace_level::Detail, "FirstTimeProductSetup::FillObjectItemParameters");
        if (!parameters)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "FillObjectItemParameters: no container";
        parameters->AddValue(u"TYPE", IntValue(item.kind).get());
        parameters->AddValue(u"ID", IntValue(item.objectId).get());
        CAutoPtr<VDPAR::Value> typeName(VDPAR::CreateValue(item.taskTypeName.c_str()));
        parameters->AddValue(u"TYPE_NAME", typeName.get());
        CAutoPtr<VDPAR::Value> run(VDPAR::CreateValue(item.run));
        parameters->AddValue(u"RUN", run.get());
    }

    void CreateTask(const ObjectListItem& item, VDPlugin::IEnumInterfaces* interfaces)
    {
        // Checked before anything is written: the task's parameters are
        // where its settings and its serialised form go.
        const CAutoPtr<Params> taskParams =
            VDPlugin::GetTypedInterface<Params>(interfaces, u"TASK_PARAMS");
        if (!taskParams)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "GetObjectSettings: the console gave no TASK_PARAMS";

        struct TaskHolder
        {
            VDSCH::Task* task;
            ~TaskHolder() { VDSCH_DeleteTask(task); }
        } task{VDSCH_CreateTask()};

        const bool update = item.objectId == kUpdateTaskId;
        InitTaskSettings(item, taskParams.get(), interfaces,
                         update ? kUpdateStartConditionType : kScanAllStartConditionType);
        const CAutoPtr<Params> schedule =
            CreateScheduleParams(kScheduleSubtype, update ? kUpdateScheduleSubtypeEx : 0);
        const CAutoPtr<Params> taskInfo = CreateTaskInfoParams(item, taskParams.get(), task.task);
        const CAutoPtr<Params> serialized =
            SerializeToTaskSettings(item, task.task, taskInfo.get(), schedule.get());
        MergeValues(serialized.get(), taskParams.get());
        TraceParamsDump("OD: Creating default task params:\n", taskParams.get());
    }

    // The update task and the scan of all machines differ only in the
    // start condition and the wrapper's kind.
    void InitTaskSettings(const ObjectListItem& item, Params* taskParams,
                          VDPlugin::IEnumInterfaces* interfaces, int32_t startConditionType)
    {
        CAutoPtr<Params> startCondition(VDPAR_CreateParams());
        startCondition->SetValue(u"VDPRTS_START_CONDITION_TYPE",
                                 IntValue(startConditionType).get());
        CAutoPtr<VDPAR::Value> nested(VDPAR::CreateValue(startCondition.get()));
        taskParams->SetValue(u"VDPRTS_START_CONDITION", nested.get());

        const wd::settings::SettingsWrapperPtr wrapper =
            OD_CHECK_CREATED(m_wrappers.createTask(pyx::string16_t(item.taskTypeName.c_str())),
                             "wd::settings::CreateTaskSettingsWrapper(taskType)");
        wrapper->Init(interfaces);
        CheckResult(wrapper->CreateDefaultProfile(), "Failed to create default profile");
        CheckResult(wrapper->SaveProfile(), "Failed to save default profile");
    }

    static CAutoPtr<Params> CreateScheduleParams(int32_t subtype, int32_t subtypeEx)
    {
        CAutoPtr<Params> schedule(VDPAR_CreateParams());
        schedule->SetValue(u"vdprts-TaskScheduleSubtype", IntValue(subtype).get());
        if (subtypeEx != 0 && subtypeEx != subtype)
            schedule->SetValue(u"vdprts-TaskScheduleSubtypeEx", IntValue(subtypeEx).get());
        return schedule;
    }

    static CAutoPtr<Params> CreateTaskInfoParams(const ObjectListItem& item, Params* taskParams,
                                                 VDSCH::Task* task)
    {
        CAutoPtr<Params> taskInfo(VDPAR_CreateParams());
        MergeValues(taskParams, taskInfo.get());
        struct ScheduleHolder
        {
            VDSCH::Schedule* schedule;
            ~ScheduleHolder() { VDSCH_DeleteSchedule(schedule); }
        } schedule{VDSCH_CreateEmptySchedule()};
        schedule.schedule->SetFlags(item.scheduleFlag ? 1u : 0u);
        // The task keeps a copy of its own.
        task->SetSchedule(schedule.schedule);
        return taskInfo;
    }

    CAutoPtr<Params> SerializeToTaskSettings(const ObjectListItem& item, VDSCH::Task* task,
                                             Params* taskInfo, Params* schedule)
    {
        Trace(pyx::trace_level::Detail, "FirstTimeProductSetup::SerializeToTaskSettings");
        if (!task || !taskInfo || !schedule)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "SerializeToTaskSettings: a task, task information and schedule are needed";
        return CAutoPtr<Params>(VDPRTS_SerializeTaskToParams(
            m_configuration.productCode.c_str(), m_configuration.version.c_str(),
            item.taskTypeName.c_str(), task, taskInfo, schedule));
    }

    // The start policy enforces none of its settings on lower levels, is
    // bound to the no-protection pseudo-profile and scans on access.
    void CreateStartPolicy(VDPlugin::IEnumInterfaces* interfaces, bool tenant)
    {
        const NmrProviderScope nmr(interfaces,
                                   tenant ? "OD: FirstTimeProductSetup: CreateTenantStartPolicy: "
                                            "FreeNmrInfoProviderService failed: "
                                          : "OD: FirstTimeProductSetup: CreateStartPolicy: "
                                            "FreeNmrInfoProviderService failed: ");
        const wd::settings::SettingsWrapperPtr wrapper = OD_CHECK_CREATED(
            m_wrappers.createPolicy(), "wd::settings::CreatePolicySettingsWrapper()");
        wrapper->Init(interfaces);
        CheckResult(wrapper->CreateDefaultProfile(), "Failed to create default profile");

        const boost::shared_ptr<framework::Profile> profile = wrapper->GetProfile();
        CONTRACT_INVARIANT_NOT_NULL(profile);
        profile->FilterFieldIds(std::vector<framework::FieldId>());
        const auto policyProfile = framework::ProfileCast<vzm::VzmPolicy>(profile);
        CONTRACT_INVARIANT_NOT_NULL(policyProfile);
        vzm::VzmPolicy& policy = *CONTRACT_INVARIANT_NOT_NULL(policyProfile->Get());
        const auto defaults = CONTRACT_INVARIANT_NOT_NULL(services::GetDefaultSettingsService());
        policy.infrastructureAttachment.attachmentType = kStartPolicyAttachmentType;
        policy.infrastructureAttachment.infrastructureId = defaults->GetUnassignedProfileId();
        policy.protectionPolicy.isOasEnabled = true;
        CheckResult(wrapper->SaveProfile(), "Failed to save default profile");
    }

    std::vector<ObjectListItem> m_objects;
    const boost::shared_ptr<framework::localization::ILocalizer> m_localizer;
    const product_detail::CurrentProductConfiguration m_configuration;
    const SettingsWrapperFactory m_wrappers;
};

} // namespace

VDPlugin::IFirstTimeProductSetup*
CreateFirstTimeProductSetup(boost::shared_ptr<framework::localization::ILocalizer> localizer,
                            const product_detail::CurrentProductConfiguration& configuration,
                            const SettingsWrapperFactory& wrappers)
{
    return new FirstTimeProductSetup(std::move(localizer), configuration, wrappers);
}

VDPlugin::IFirstTimeProductSetup*
CreateFirstTimeProductSetup(boost::shared_ptr<framework::localization::ILocalizer> localizer)
{
    return CreateFirstTimeProductSetup(std::move(localizer),
                                       product_detail::GetCurrentProductConfiguration(),
                                       ProductSettingsWrappers());
}

} // namespace od
