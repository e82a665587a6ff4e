/*
 * Provides console services backed by memory and parameter files: a settings store of nested
 * containers, an access control with scripted answers, tasks with schedules, a table of named
 * objects and a private network query. The creation functions at the end return objects with count
 * 1, which the caller releases. The store and the access control each ask a FaultPlan of their own
 * first, so a planned failure is raised before the operation does its work. The store changes its
 * tree in memory and then writes the whole tree back when it has a path.
 */
#include <console/console_objects.h>
#include <console/params_file.h>

#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

[[noreturn]] void Raise(int code, const char16_t* param = nullptr)
{
    VDERR_throwError("VDSTD", code, __FILE__, __LINE__, param);
}

// Failures a test asked for, per operation.
class FaultPlan
{
public:
    // Each operation holds one plan: a later Next or Always for the same number replaces the
    // earlier one. A code of 0 plans an error thrown as a null pointer.
    void Next(int operation, int code) { m_faults[operation] = Fault{code, false}; }
    void Always(int operation, int code) { m_faults[operation] = Fault{code, true}; }
    void Clear() { m_faults.clear(); }
    // Raises the planned failure of `operation`, if any.
    void Check(int operation)
    {
        auto found = m_faults.find(operation);
        if (found == m_faults.end())
            return;
        // Copied because the erase below destroys the map entry that found refers to. Erasing
        // before the throw is what makes a Next plan fire once.
        const Fault fault = found->second;
        if (!fault.always)
            m_faults.erase(found);
        if (fault.code == 0)
            throw static_cast<VDERR::Error*>(nullptr);
        Raise(fault.code);
    }

private:
    struct Fault
    {
        int code;
        bool always;
    };
    std::map<int, Fault> m_faults;
};

// Null must be refused first, because building a std::u16string from a null pointer is undefined.
// The empty text passes.
std::u16string Text(const char16_t* text)
{
    if (!text)
        Raise(VDERR::kInvalidArgument);
    return text;
}

// Keeps the settings as one tree in which each level is a container nested in the level above:
// section S of product P, version 1.0, is reached through the names P, 1.0 and S in turn.
class SettingsStorageImpl final : public VDSTD::VDBaseImpl<VDSS::TestableSettingsStorage, 1>
{
public:
    // A null path gives a store that lives in memory and is not saved. With a path, an existing
    // file replaces the empty root; a missing one leaves it empty until the first Save creates the
    // file.
    explicit SettingsStorageImpl(const char* path) : m_root(VDPAR_CreateParams())
    {
        if (!path)
            return;
        m_path = path;
        if (access(path, F_OK) == 0)
            m_root.Attach(VDPAR::ReadParamsFile(m_path));
    }

    // Gives the caller a deep copy, so edits to the answer do not reach the stored tree until
    // WriteSection hands them back.
    void ReadSection(const char16_t* product, const char16_t* version, const char16_t* section,
                     Params** out) override
    {
        Count(VDSS::Operation::Read);
        if (!out)
            Raise(VDERR::kInvalidArgument);
        *out = nullptr;
        CAutoPtr<Params> found = Level({Text(product), Text(version), Text(section)});
        if (!found)
            Raise(VDERR::kSectionNotFound, section);
        *out = found->Clone();
    }

    // Creates the deepest level named; its parent must exist already. For P, 1.0 and an empty
    // section the path is {P, 1.0}, so 1.0 is added to the container of P. A section given without
    // a version raises kInvalidArgument.
    void CreateLevel(const char16_t* product, const char16_t* version,
                     const char16_t* section) override
    {
        Count(VDSS::Operation::Create);
        std::vector<std::u16string> path{Text(product)};
        if (!Text(version).empty()) {
            path.push_back(version);
            if (!Text(section).empty())
                path.push_back(section);
        } else if (!Text(section).empty()) {
            Raise(VDERR::kInvalidArgument);
        }
        const std::u16string name = path.back();
        path.pop_back();
        CAutoPtr<Params> parent = Level(path);
        if (!parent)
            Raise(VDERR::kSectionNotFound, path.empty() ? nullptr : path.back().c_str());
        if (parent->HasValue(name.c_str()))
            Raise(VDERR::kLevelExists, name.c_str());
        CAutoPtr<Params> created(VDPAR_CreateParams());
        CAutoPtr<Value> wrapped(VDPAR::CreateValue(created.get()));
        // Level returns the stored container itself, not a copy, so this addition changes the tree
        // that Save writes.
        parent->AddValue(name.c_str(), wrapped.get());
        Save();
    }

    // Replaces the section's whole content, so names absent from params are gone afterwards. A
    // missing section raises and is not created.
    void WriteSection(const char16_t* product, const char16_t* version, const char16_t* section,
                      const Params* params) override
    {
        Count(VDSS::Operation::Write);
        if (!params)
            Raise(VDERR::kInvalidArgument);
        CAutoPtr<Params> found = Level({Text(product), Text(version), Text(section)});
        if (!found)
            Raise(VDERR::kSectionNotFound, section);
        found->CopyFrom(params);
        Save();
    }

    void FailNext(VDSS::Operation operation, int code) override
    {
        m_faults.Next(static_cast<int>(operation), code);
    }
    void FailAlways(VDSS::Operation operation, int code) override
    {
        m_faults.Always(static_cast<int>(operation), code);
    }
    void ClearFailures() override { m_faults.Clear(); }
    uint32_t Calls(VDSS::Operation operation) const override
    {
        return m_calls[static_cast<int>(operation)];
    }

private:
    // Counts before checking the plan, so Calls includes the calls that fail.
    void Count(VDSS::Operation operation)
    {
        ++m_calls[static_cast<int>(operation)];
        m_faults.Check(static_cast<int>(operation));
    }

    // The container of the level at `path`, or null.
    CAutoPtr<Params> Level(const std::vector<std::u16string>& path)
    {
        // Shared because a CAutoPtr built from the raw pointer would adopt, and later release, the
        // reference m_root owns. An empty path yields the root itself.
        CAutoPtr<Params> current = CAutoPtr<Params>::Share(m_root.get());
        for (const std::u16string& name : path) {
            Value* value = nullptr;
            if (!current->TryGetValue(name.c_str(), &value))
                return CAutoPtr<Params>();
            CAutoPtr<Value> held(value);
            if (value->GetType() != Value::PARAMS_T)
                return CAutoPtr<Params>();
            // GetParams returns a counted reference, which Attach adopts after releasing the
            // parent. A params value may hold no container, and that reads as a missing level.
            current.Attach(value->GetParams());
            if (!current)
                return current;
        }
        return current;
    }

    void Save()
    {
        if (!m_path.empty())
            VDPAR::WriteParamsFile(m_path, m_root.get());
    }

    CAutoPtr<Params> m_root;
    std::string m_path;
    FaultPlan m_faults;
    // Indexed by the number of an Operation, so those numbers must stay below 3.
    uint32_t m_calls[3] = {};
};

// Answers from what SetReadOnlyPaths and SetTaskReadOnly stored. In its fault plan
// GetReadOnlySections is query 0 and IsReadOnly is query 1, the numbers FailQuery takes.
class AccessControlImpl final : public VDSTD::VDBaseImpl<VDRBAC::ScriptedAccessControl, 1>
{
public:
    void GetReadOnlySections(const char16_t* section, Params* policy, Params** out) override
    {
        m_faults.Check(0);
        if (!section || !policy || !out)
            Raise(VDERR::kInvalidArgument);
        CAutoPtr<Params> answer(VDPAR_CreateParams());
        CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
        // A section without scripted paths gets an empty list here and so an array of size 0 in
        // the answer.
        const auto& paths = m_paths[section];
        CAutoPtr<Value> array(factory->CreateArray(0));
        array->SetSize(static_cast<uint32_t>(paths.size()));
        for (uint32_t i = 0; i < paths.size(); ++i)
            array->SetAt(i, CAutoPtr<Value>(factory->CreateString(paths[i].c_str())).get());
        answer->SetValue(section, array.get());
        *out = answer.Detach();
    }
    bool IsReadOnly(int32_t what) override
    {
        m_faults.Check(1);
        if (what != 0)
            Raise(VDERR::kInvalidArgument);
        return m_taskReadOnly;
    }
    void SetReadOnlyPaths(const char16_t* section,
                          const std::vector<std::u16string>& paths) override
    {
        m_paths[Text(section)] = paths;
    }
    void SetTaskReadOnly(bool readOnly) override { m_taskReadOnly = readOnly; }
    void FailQuery(int query, int code, bool always) override
    {
        if (always)
            m_faults.Always(query, code);
        else
            m_faults.Next(query, code);
    }

private:
    std::map<std::u16string, std::vector<std::u16string>> m_paths;
    bool m_taskReadOnly = false;
    FaultPlan m_faults;
};

class ScheduleImpl final : public VDSTD::VDBaseImpl<VDSCH::Schedule, 1>
{
public:
    void SetFlags(uint32_t flags) override { m_flags = flags; }
    uint32_t GetFlags() const override { return m_flags; }

private:
    uint32_t m_flags = 0;
};

class TaskImpl final : public VDSTD::VDBaseImpl<VDSCH::Task, 1>
{
public:
    void SetSchedule(const VDSCH::Schedule* schedule) override
    {
        if (!schedule) {
            m_schedule.Reset();
            return;
        }
        // The task keeps a schedule of its own with the flags copied, so later changes to the
        // caller's object do not reach the task.
        CAutoPtr<VDSCH::Schedule> copy(VDSCH_CreateEmptySchedule());
        copy->SetFlags(schedule->GetFlags());
        m_schedule = copy;
    }
    VDSCH::Schedule* GetSchedule() const override
    {
        if (m_schedule)
            m_schedule->AddRef();
        return m_schedule.get();
    }

private:
    CAutoPtr<VDSCH::Schedule> m_schedule;
};

class InterfaceTableImpl final : public VDSTD::VDBaseImpl<VDPlugin::InterfaceTable, 1>
{
public:
    bool GetInterface(const char16_t* name, VDSTD::VDBaseQI** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (!name)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_objects.find(name);
        if (found == m_objects.end())
            return false;
        // The reference is added while the mutex is held; otherwise a Set on another thread could
        // release the last one between the lookup and here.
        found->second->AddRef();
        *out = found->second.get();
        return true;
    }
    void Set(const char16_t* name, VDSTD::VDBaseQI* object) override
    {
        const std::u16string key = Text(name);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The table takes a reference of its own, and a null object removes the name. A replaced
        // object is released with the mutex held, so its destructor must not call this table.
        if (object)
            m_objects[key] = CAutoPtr<VDSTD::VDBaseQI>::Share(object);
        else
            m_objects.erase(key);
    }

private:
    std::mutex m_mutex;
    std::map<std::u16string, CAutoPtr<VDSTD::VDBaseQI>> m_objects;
};

class PrivateNetworkProxyImpl final : public VDSTD::VDBaseImpl<VDNMR::PrivateNetworkProxy, 1>
{
public:
    explicit PrivateNetworkProxyImpl(std::string path) : m_path(std::move(path)) {}

    // Reads the file anew on each call. A missing file raises kFailure, Enabled set to false gives
    // null, and Enabled set to true gives a container, which stays empty when the file has no text
    // for the language.
    Params* QueryPrivateNetwork(const char16_t* language) override
    {
        const std::u16string wanted = Text(language);
        if (m_path.empty() || access(m_path.c_str(), F_OK) != 0)
            Raise(VDERR::kFailure);
        CAutoPtr<Params> configuration(VDPAR::ReadParamsFile(m_path));
        CAutoPtr<Value> enabled(configuration->GetValue(u"Enabled"));
        if (!enabled->GetBool())
            return nullptr;

        CAutoPtr<Params> answer(VDPAR_CreateParams());
        Value* texts = nullptr;
        if (configuration->TryGetValue(u"NNmrEula", &texts)) {
            CAutoPtr<Value> heldTexts(texts);
            CAutoPtr<Params> byLanguage(texts->GetParams());
            Value* text = nullptr;
            if (byLanguage && byLanguage->TryGetValue(wanted.c_str(), &text)) {
                CAutoPtr<Value> heldText(text);
                CAutoPtr<Value> eula(VDPAR::CreateValue(text->GetString()));
                answer->SetValue(u"NNmrEula", eula.get());
            }
        }
        return answer.Detach();
    }

private:
    const std::string m_path;
};

} // namespace

VDSS::TestableSettingsStorage* VDSS_CreateSettingsStorage(const char* path)
{
    return new SettingsStorageImpl(path);
}

VDRBAC::ScriptedAccessControl* VDRBAC_CreateScriptedAccessControl()
{
    return new AccessControlImpl();
}

VDSCH::Task* VDSCH_CreateTask()
{
    return new TaskImpl();
}

VDSCH::Schedule* VDSCH_CreateEmptySchedule()
{
    return new ScheduleImpl();
}

void VDSCH_DeleteTask(VDSCH::Task* task)
{
    if (task)
        task->Release();
}

void VDSCH_DeleteSchedule(VDSCH::Schedule* schedule)
{
    if (schedule)
        schedule->Release();
}

VDPAR::Params* VDPRTS_SerializeTaskToParams(const char16_t* product, const char16_t* version,
                                            const char16_t* taskType, VDSCH::Task* task,
                                            VDPAR::Params* taskInfo, VDPAR::Params* schedule)
{
    if (!product || !version || !taskType || !task || !taskInfo || !schedule)
        Raise(VDERR::kInvalidArgument);
    CAutoPtr<Params> out(VDPAR_CreateParams());
    // Adopts the value it is given: SetValue takes the container's own reference, and the creation
    // reference is released when value goes out of scope.
    auto put = [&](const char16_t* name, Value* adopted) {
        CAutoPtr<Value> value(adopted);
        out->SetValue(name, value.get());
    };
    put(u"VDPRTS_PRODUCT", VDPAR::CreateValue(product));
    put(u"VDPRTS_VERSION", VDPAR::CreateValue(version));
    put(u"VDPRTS_TASK_TYPE", VDPAR::CreateValue(taskType));
    CAutoPtr<VDSCH::Schedule> taskSchedule(task->GetSchedule());
    // A task without a schedule is written with flags 0. The cast keeps the 32 bits, so flags of
    // 0x80000000 are stored as -2147483648.
    put(u"VDPRTS_SCHEDULE_FLAGS",
        VDPAR::CreateValue(static_cast<int32_t>(taskSchedule ? taskSchedule->GetFlags() : 0)));
    CAutoPtr<Params> info(taskInfo->Clone());
    put(u"VDPRTS_TASK_INFO", VDPAR::CreateValue(info.get()));
    CAutoPtr<Params> scheduleParams(schedule->Clone());
    put(u"VDPRTS_SCHEDULE", VDPAR::CreateValue(scheduleParams.get()));
    return out.Detach();
}

VDNMR::PrivateNetworkProxy* VDNMR_CreatePrivateNetworkProxy(const char* path)
{
    return new PrivateNetworkProxyImpl(path ? path : "");
}

VDPlugin::InterfaceTable* VDPlugin_CreateInterfaceTable()
{
    return new InterfaceTableImpl();
}
