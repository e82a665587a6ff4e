/*
 * Keeps one shared registry pointer that CreateViewModelRegistry has to set before
 * RegisterViewModelFactories can fill it from table rows, and wraps a view model in a shared
 * pointer whose deleter looks at the current thread.
 */
#include <qt/common/viewmodel/view_model_registrations.h>

#include <framework/ui/base/view_model_registry.h>

#include <QtCore/QThread>

namespace framework {
namespace ui {
namespace {
boost::shared_ptr<IViewModelRegistry> g_registry;
} // namespace

void CreateViewModelRegistry()
{
    g_registry = boost::make_shared<ViewModelRegistry>();
}

boost::shared_ptr<IViewModelRegistry> GetViewModelRegistry()
{
    return g_registry;
}

void ReleaseViewModelRegistry()
{
    g_registry.reset();
}

} // namespace ui
} // namespace framework

namespace ui {

void RegisterViewModelFactories(const ViewModelRow* rows, size_t count)
{
    // The local copy keeps the registry alive through the loop, even if a row's make were to
    // release the process-wide pointer.
    const boost::shared_ptr<framework::ui::IViewModelRegistry> registry =
        framework::ui::GetViewModelRegistry();
    if (!registry)
        return;
    for (size_t i = 0; i < count; ++i)
        if (rows[i].make)
            registry->RegisterFactory(rows[i].id, rows[i].make());
}

namespace factory_kit {

boost::shared_ptr<QObject> AdoptViewModel(QObject* viewModel)
{
    return boost::shared_ptr<QObject>(viewModel, [](QObject* object) {
        if (!object)
            return;
        if (QThread::currentThread() == object->thread())
            delete object;
        else
            object->deleteLater();
    });
}

} // namespace factory_kit
} // namespace ui
