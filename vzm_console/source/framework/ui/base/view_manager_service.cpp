#include "framework/ui/base/iview_manager.h"

namespace framework {
namespace services {

namespace {

// Set and cleared on the GUI thread; readers there take a copy for the
// length of their call.
boost::shared_ptr<ui::IViewManager>& ViewManagerSlot()
{
    static boost::shared_ptr<ui::IViewManager> manager;
    return manager;
}

} // namespace

boost::shared_ptr<ui::IViewManager> GetViewManager()
{
    return ViewManagerSlot();
}

void SetViewManager(const boost::shared_ptr<ui::IViewManager>& manager)
{
    // The earlier manager goes after the slot holds the new one.
    boost::shared_ptr<ui::IViewManager> previous = manager;
    ViewManagerSlot().swap(previous);
}

void FreeViewManager()
{
    SetViewManager({});
}

} // namespace services
} // namespace framework
