// The anchor of the console-path benchmark, built into a copy of the
// plug-in module: a window of the skin made by the plug-in's own view
// manager and shown, without a configurator, a page or the console.
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/iview.h"
#include "framework/ui/base/iview_manager.h"

#include <boost/make_shared.hpp>

extern "C" {

// The view of `windowId`, shown, or null; the GUI half must be running.
__attribute__((visibility("default"))) void* ConsolePathAnchorShow(const char* windowId)
{
    const auto manager = framework::services::GetViewManager();
    if (!manager || !windowId)
        return nullptr;
    const boost::shared_ptr<framework::ui::IView> view =
        manager->Create(windowId, boost::make_shared<framework::ui::CreationParameters>());
    if (!view)
        return nullptr;
    view->Show();
    return new boost::shared_ptr<framework::ui::IView>(view);
}

__attribute__((visibility("default"))) void ConsolePathAnchorRelease(void* view)
{
    delete static_cast<boost::shared_ptr<framework::ui::IView>*>(view);
}
}
