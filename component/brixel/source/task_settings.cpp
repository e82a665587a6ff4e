#include <brixel/task_manager/task_settings.h>

#include <pyx/metamodule.h>

namespace brixel {
namespace task_manager {

namespace {

struct Tables
{
    pyx::SerObjFieldRecord fields[3];
    pyx::SerObjDescriptorEntry entry;

    Tables() noexcept
        : fields{pyx::SerPlainField(pyx::sertype::Int32, "settingsLevel",
                                    &TaskSettings::settingsLevel),
                 pyx::SerObjFieldRecord{
                     0, "settings", pyx::serflags::ModeHolder,
                     pyx::SerMemberOffset(&TaskSettings::settings),
                     static_cast<uint32_t>(sizeof(pyx::anydescrptr_holder_t<void>)), nullptr, 0,
                     nullptr, 0},
                 pyx::SerFieldTableEnd()},
          entry(pyx::SerDescriptorEntry<TaskSettings>("TaskSettings", fields))
    {
    }
};

} // namespace

const pyx::SerObjDescriptorEntry& TaskSettingsDescriptor()
{
    static const Tables tables;
    return tables.entry;
}

} // namespace task_manager
} // namespace brixel
