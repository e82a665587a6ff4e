#include <qt/viewmodels/svm_prop/svm_prop_state.h>

#include <qt/common/viewmodel/meta_object_support.h>

namespace ui {
namespace svm_prop {

void RegisterStateType()
{
    framework::ui::RegisterEnumTypeName("services::ISvmPropService::StateType");
}

const char* StateName(int state)
{
    switch (state) {
    case services::ISvmPropService::Undefined:
        return "Undefined";
    case services::ISvmPropService::Requesting:
        return "Requesting";
    case services::ISvmPropService::RequestIsFailed:
        return "RequestIsFailed";
    case services::ISvmPropService::RequestIsCompleted:
        return "RequestIsCompleted";
    default:
        return "Failed state";
    }
}

bool IsKnownState(int state)
{
    return state >= services::ISvmPropService::Undefined &&
           state <= services::ISvmPropService::RequestIsCompleted;
}

} // namespace svm_prop
} // namespace ui
