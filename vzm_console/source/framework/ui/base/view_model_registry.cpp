/*
 * Keeps factories by id and builds a view model by letting the matching factory fill an out
 * pointer; an unknown id gives an empty pointer and no trace.
 */
#include "framework/ui/base/view_model_registry.h"

#include "framework/ui/base/qt_trace.h"

#include <QObject>

namespace framework {
namespace ui {

boost::shared_ptr<QObject>
ViewModelRegistry::CreateViewModel(const std::string& id,
                                   const boost::shared_ptr<CreationParameters>& parameters)
{
    const auto found = m_factories.find(id);
    if (found == m_factories.end())
        return {};
    boost::shared_ptr<QObject> viewModel;
    found->second->Create(viewModel, parameters);
    return viewModel;
}

void ViewModelRegistry::RegisterFactory(const std::string& id,
                                        const boost::shared_ptr<IViewModelFactory>& factory)
{
    if (!factory) {
        TraceUi(300, "Cannot register null pointer as view model factory");
        return;
    }
    // emplace leaves an existing entry untouched, so the first factory registered under an id
    // stays and a later one is only traced.
    if (!m_factories.emplace(id, factory).second)
        TraceUi(300, "Cannot register factory with the same name ", id, " twice");
}

} // namespace ui
} // namespace framework
