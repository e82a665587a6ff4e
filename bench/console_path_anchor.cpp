// The anchor of the console-path benchmark, built into a copy of the
// plug-in module: a window of the skin made by the plug-in's own view
// manager and shown, without a configurator, a page or the console. The
// general page benchmark makes a group policy page the same way, over a
// new default policy.
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/iview.h"
#include "framework/ui/base/iview_manager.h"

#include <framework/profile/profile.h>
#include <od/detail/policy_field_ids.h>
#include <od/detail/product_services.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <boost/make_shared.hpp>

namespace {

void* Show(const char* windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    const auto manager = framework::services::GetViewManager();
    if (!manager || !windowId)
        return nullptr;
    const boost::shared_ptr<framework::ui::IView> view = manager->Create(windowId, parameters);
    if (!view)
        return nullptr;
    view->Show();
    return new boost::shared_ptr<framework::ui::IView>(view);
}

} // namespace

extern "C" {

// The view of `windowId`, shown, or null; the GUI half must be running.
__attribute__((visibility("default"))) void* ConsolePathAnchorShow(const char* windowId)
{
    return Show(windowId, boost::make_shared<framework::ui::CreationParameters>());
}

// The window over a new group policy of the default settings service; null
// without one.
__attribute__((visibility("default"))) void* ConsolePathAnchorShowPolicyPage(const char* windowId)
{
    const auto defaults = services::GetDefaultSettingsService();
    vzm::VzmPolicy policy;
    if (!defaults || defaults->GetDefaultPolicy(policy) < 0)
        return nullptr;
    const auto profile = boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
        policy,
        boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
    return Show(windowId, boost::make_shared<framework::ui::CreationParameters>(
                              boost::shared_ptr<framework::Profile>(profile)));
}

__attribute__((visibility("default"))) void ConsolePathAnchorRelease(void* view)
{
    delete static_cast<boost::shared_ptr<framework::ui::IView>*>(view);
}
}
