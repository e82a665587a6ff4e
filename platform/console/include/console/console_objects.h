// The console objects a configurator receives by name: settings storages
// ("POLICY_SETTINGS", "LOCAL_SETTINGS", "TEMPL_POLICY_SETTINGS"), access
// control ("RBAC_CTRL"), schedules and tasks with their serialisation, and
// the table of named interfaces (VDPlugin::IEnumInterfaces). Task
// parameters ("TASK_PARAMS", "TEMPL_SETTINGS") are plain VDPAR::Params.
//
// The test-control parts (failure injection, scripted answers) are this
// stand-in's own; the console host and the tests use them.
#pragma once

#include <console/vdpar.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VDSS {

// Sections addressed by product, version and section name.
class VD_API SettingsStorage : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSS::SettingsStorage";

    // A copy of the section into *out (count 1); a missing level raises
    // VDERR::kSectionNotFound.
    virtual void ReadSection(const char16_t* product, const char16_t* version,
                             const char16_t* section, VDPAR::Params** out) = 0;
    // Creates one level: an empty version creates the product, an empty
    // section the version (below an existing product). An existing level
    // raises VDERR::kLevelExists, a missing parent VDERR::kSectionNotFound.
    virtual void CreateLevel(const char16_t* product, const char16_t* version,
                             const char16_t* section) = 0;
    // Replaces the section's content with a copy of `params`; the section
    // level must exist (VDERR::kSectionNotFound otherwise).
    virtual void WriteSection(const char16_t* product, const char16_t* version,
                              const char16_t* section, const VDPAR::Params* params) = 0;

protected:
    ~SettingsStorage() = default;
};

enum class Operation : int
{
    Read = 0,
    Create = 1,
    Write = 2,
};

class VD_API TestableSettingsStorage : public SettingsStorage
{
public:
    // The next call (or every call) of `operation` raises `code` instead of
    // working; code 0 throws a null error.
    virtual void FailNext(Operation operation, int code) = 0;
    virtual void FailAlways(Operation operation, int code) = 0;
    virtual void ClearFailures() = 0;
    // Calls of `operation` so far, failed ones included.
    virtual uint32_t Calls(Operation operation) const = 0;

protected:
    ~TestableSettingsStorage() = default;
};

} // namespace VDSS

// A storage kept in memory; with a path, its sections are loaded from that
// parameter-tree file when it exists and the file is rewritten after every
// change.
VD_API VDSS::TestableSettingsStorage* VDSS_CreateSettingsStorage(const char* path);

namespace VDRBAC {

class VD_API AccessControl : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDRBAC::AccessControl";

    // The read-only sections of a policy: *out (count 1) holds under
    // `section` an array of strings such as "a/b".
    virtual void GetReadOnlySections(const char16_t* section, VDPAR::Params* policy,
                                     VDPAR::Params** out) = 0;
    // The task query: asked with 0, whether the task is read-only.
    virtual bool IsReadOnly(int32_t what) = 0;

protected:
    ~AccessControl() = default;
};

class VD_API ScriptedAccessControl : public AccessControl
{
public:
    virtual void SetReadOnlyPaths(const char16_t* section,
                                  const std::vector<std::u16string>& paths) = 0;
    virtual void SetTaskReadOnly(bool readOnly) = 0;
    // Query 0 is the policy query, 1 the task query; code 0 throws a null
    // error.
    virtual void FailQuery(int query, int code, bool always) = 0;

protected:
    ~ScriptedAccessControl() = default;
};

} // namespace VDRBAC

VD_API VDRBAC::ScriptedAccessControl* VDRBAC_CreateScriptedAccessControl();

namespace VDSCH {

class VD_API Schedule : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSCH::Schedule";
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() const = 0;

protected:
    ~Schedule() = default;
};

class VD_API Task : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSCH::Task";
    // Keeps a copy of `schedule` (null clears it).
    virtual void SetSchedule(const Schedule* schedule) = 0;
    // The task's own copy (counted), or null.
    virtual Schedule* GetSchedule() const = 0;

protected:
    ~Task() = default;
};

} // namespace VDSCH

VD_API VDSCH::Task* VDSCH_CreateTask();
VD_API VDSCH::Schedule* VDSCH_CreateEmptySchedule();
// Give back the creator's reference (null is accepted).
VD_API void VDSCH_DeleteTask(VDSCH::Task* task);
VD_API void VDSCH_DeleteSchedule(VDSCH::Schedule* schedule);

// A new container (count 1) carrying the inputs, laid out as
// docs/console-standin.md describes. Null texts, task or containers raise
// VDERR::kInvalidArgument.
VD_API VDPAR::Params* VDPRTS_SerializeTaskToParams(const char16_t* product, const char16_t* version,
                                                   const char16_t* taskType, VDSCH::Task* task,
                                                   VDPAR::Params* taskInfo,
                                                   VDPAR::Params* schedule);

namespace VDNMR {

// The console's private reputation network, offered as "NNMR_PROXY".
class VD_API PrivateNetworkProxy : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDNMR::PrivateNetworkProxy";

    // The private network's information for `language`, read afresh from
    // the configuration: null while the configured network is switched off;
    // otherwise a new container (count 1) holding the string "NNmrEula" when
    // the configuration has an agreement text in exactly that language.
    // Raises VDERR::kFailure when no private network is configured,
    // VDERR::kValueNotFound when the configuration lacks "Enabled",
    // VDERR::kTypeMismatch for a value of the wrong type, the parameter-tree
    // file's errors when it cannot be read, and VDERR::kInvalidArgument for
    // a null language.
    virtual VDPAR::Params* QueryPrivateNetwork(const char16_t* language) = 0;

protected:
    ~PrivateNetworkProxy() = default;
};

} // namespace VDNMR

// A proxy over the parameter-tree file at `path` that the console host
// keeps (docs/console-standin.md): a missing file means no private network
// is configured.
VD_API VDNMR::PrivateNetworkProxy* VDNMR_CreatePrivateNetworkProxy(const char* path);

namespace VDPlugin {

class VD_API IEnumInterfaces : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDPlugin::IEnumInterfaces";
    // The object named `name` with one reference for the caller in *out, or
    // null. The answer says whether one was found; callers look at *out.
    virtual bool GetInterface(const char16_t* name, VDSTD::VDBaseQI** out) = 0;

protected:
    ~IEnumInterfaces() = default;
};

// The table the console host and the tests fill.
// Answers the interface name of IEnumInterfaces.
class VD_API InterfaceTable : public IEnumInterfaces
{
public:
    // Holds a reference of its own; null removes the name.
    virtual void Set(const char16_t* name, VDSTD::VDBaseQI* object) = 0;

protected:
    ~InterfaceTable() = default;
};

// The object named `name` as the interface T (through QueryInterface by
// T::kInterfaceName), or null when there is none or it is no T.
template <class T>
VDSTD::CAutoPtr<T> GetTypedInterface(IEnumInterfaces* interfaces, const char16_t* name)
{
    if (!interfaces)
        return VDSTD::CAutoPtr<T>();
    VDSTD::VDBaseQI* object = nullptr;
    interfaces->GetInterface(name, &object);
    VDSTD::CAutoPtr<VDSTD::VDBaseQI> held(object);
    void* typed = nullptr;
    if (!object || !object->QueryInterface(T::kInterfaceName, &typed) || !typed)
        return VDSTD::CAutoPtr<T>();
    return VDSTD::CAutoPtr<T>(static_cast<T*>(typed));
}

} // namespace VDPlugin

VD_API VDPlugin::InterfaceTable* VDPlugin_CreateInterfaceTable();
