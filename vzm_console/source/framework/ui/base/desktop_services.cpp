#include "framework/ui/base/desktop_services.h"

namespace framework {
namespace ui {

namespace {

// Installed and read on the GUI thread.
boost::shared_ptr<IDesktopServices>& Slot()
{
    static boost::shared_ptr<IDesktopServices> services;
    return services;
}

} // namespace

boost::shared_ptr<IDesktopServices> GetDesktopServices()
{
    return Slot();
}

boost::shared_ptr<IDesktopServices>
SetDesktopServices(const boost::shared_ptr<IDesktopServices>& services)
{
    boost::shared_ptr<IDesktopServices> previous = services;
    Slot().swap(previous);
    return previous;
}

} // namespace ui
} // namespace framework
