/*
 * Keeps one shared factory in a function-local static that installing swaps and creating reads.
 */
#include "framework/ui/base/list_model.h"

#include <pyx/exceptions.h>

namespace framework {
namespace ui {

namespace {

// Installed and read on the GUI thread.
boost::shared_ptr<IListModelFactory>& Slot()
{
    static boost::shared_ptr<IListModelFactory> factory;
    return factory;
}

} // namespace

boost::shared_ptr<IListModelFactory> GetListModelFactory()
{
    return Slot();
}

boost::shared_ptr<IListModelFactory>
SetListModelFactory(const boost::shared_ptr<IListModelFactory>& factory)
{
    boost::shared_ptr<IListModelFactory> previous = factory;
    // After the swap `previous` holds the old factory and the slot the new one: with A installed,
    // setting B returns A.
    Slot().swap(previous);
    return previous;
}

std::unique_ptr<IListModel> CreateListModel(QObject* parent)
{
    // The local copy keeps the factory alive through Create, even if that call installs another
    // one.
    const boost::shared_ptr<IListModelFactory> factory = Slot();
    if (!factory)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "ListModel: no list model factory installed";
    return factory->Create(parent);
}

} // namespace ui
} // namespace framework
