/*
 * Gives the script engine one global for each entry of the enumeration wrapper table, then
 * registers a meta type name for slots that return that type.
 */
#include <qt/scriptableenums/register_scriptable_enums.h>

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <scriptengineservice/script_engine_service.h>

#include <pyx/exceptions.h>

#include <QtCore/QMetaType>

namespace framework {
namespace ui {

void RegisterScriptableEnums()
{
    const auto engine = framework::services::GetScriptEngineService();
    if (!engine)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "RegisterScriptableEnums: no engine for registration";

    const enums::ScriptableEnum* wrappers = enums::ScriptableEnums();
    // The name from the table, not the meta-object's class name, becomes the global; the two need
    // not agree, as with DialogResult.
    for (int i = 0; i < enums::kScriptableEnumCount; ++i)
        engine->RegisterMetaObject(wrappers[i].metaObject, wrappers[i].name);

    RegisterEnumTypeName("DialogResult::Type");
}

} // namespace ui
} // namespace framework
