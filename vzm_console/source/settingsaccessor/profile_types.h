// The equalities of the settings structures that the console's profiles
// edit, for framework::CProfile<T>. Include this header wherever such a
// profile is instantiated.
//
// A policy and the protection profiles compare member by member through
// their descriptors (the primary template). Scan-task settings do the same
// with taskId and taskName left out. The update, rollback and task-envelope
// settings are never different.
#pragma once

#include <framework/profile/profile.h>

#include <brixel/task_manager/task_settings.h>
#include <vzm_external_schema/structures.h>
#include <vzm_policy_schema/vzm_policy.h>

namespace framework {

template <> struct ProfileEquality<vzm::vm_list_scanner_task::VmListScannerTaskSettings>
{
    static bool Equal(const pyx::anydescrptr_holder_t<void>& lv,
                      const pyx::anydescrptr_holder_t<void>& rv)
    {
        using Settings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;
        Settings left = *static_cast<const Settings*>(lv.get());
        Settings right = *static_cast<const Settings*>(rv.get());
        left.taskId = right.taskId;
        left.taskName = right.taskName;
        return detail::DescribedEqual(lv.descriptor(), &left, &right);
    }
};

// Settings without anything to compare.
struct NeverDifferent
{
    static bool Equal(const pyx::anydescrptr_holder_t<void>&,
                      const pyx::anydescrptr_holder_t<void>&)
    {
        return true;
    }
};

template <> struct ProfileEquality<vzm::services::stubs::UpdateSettings> : NeverDifferent
{
};
template <> struct ProfileEquality<vzm::services::stubs::RollbackSettings> : NeverDifferent
{
};

} // namespace framework
