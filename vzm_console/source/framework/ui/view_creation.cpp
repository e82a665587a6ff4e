/*
 * Keeps one process-wide view creation object in a function-local static and hands out shared
 * copies of it.
 */
#include "framework/ui/view_creation.h"

namespace framework {
namespace ui {

namespace {

boost::shared_ptr<IViewCreation>& Slot()
{
    static boost::shared_ptr<IViewCreation> creation;
    return creation;
}

} // namespace

boost::shared_ptr<IViewCreation> GetViewCreation()
{
    return Slot();
}

boost::shared_ptr<IViewCreation> SetViewCreation(const boost::shared_ptr<IViewCreation>& creation)
{
    // After the swap `previous` holds the earlier object, so the caller decides when it is
    // released.
    boost::shared_ptr<IViewCreation> previous = creation;
    Slot().swap(previous);
    return previous;
}

} // namespace ui
} // namespace framework
