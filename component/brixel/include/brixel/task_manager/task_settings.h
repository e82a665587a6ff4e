// The task settings envelope: what the console's task parameters carry
// under "TASK_SETTINGS_BASE" (layout: task_settings.md beside this header).
// No schema module describes it; TaskSettingsDescriptor is its descriptor,
// registered with the process's meta-information provider by the console
// plug-in at start-up.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>

#include <cstdint>

namespace brixel {
namespace settings_manager {
namespace settings_level {
// Where a task's settings stand in the console's inheritance; the plug-in's
// task kinds write -1, the auto-patch task 0.
enum Enum : int32_t
{
};
} // namespace settings_level
} // namespace settings_manager

namespace task_manager {

struct TaskSettings
{
    settings_manager::settings_level::Enum settingsLevel =
        settings_manager::settings_level::Enum(0);
    // The settings structure of the task kind, of any described type; empty
    // when only the level is stored.
    pyx::anydescrptr_holder_t<void> settings;
};

constexpr pyx::types::serid_t kTaskSettingsTypeId = 0xbe7bd730u;

// The envelope's descriptor: "settingsLevel" (32-bit signed integer), then
// "settings" (a structure holder). Static data, valid for the process.
const pyx::SerObjDescriptorEntry& TaskSettingsDescriptor();

} // namespace task_manager
} // namespace brixel

namespace pyx {
template <> struct SerObjId_Unqualified<brixel::task_manager::TaskSettings>
{
    static constexpr types::serid_t eIID = brixel::task_manager::kTaskSettingsTypeId;
};
} // namespace pyx
