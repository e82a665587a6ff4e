// The view-model registry: view-model ids (the window parameter
// "viewmodelid") mapped to the factories that build those view models. The
// one registry of the process is filled at GUI start-up; lookups run on the
// GUI thread.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

#include <string>

class QObject;

namespace framework {
namespace ui {

struct CreationParameters;

class IViewModelFactory : public framework::IDisposable
{
public:
    // Puts a new view model (derived from BaseViewModel) for `parameters`
    // into `viewModel`; may leave it empty.
    virtual void Create(boost::shared_ptr<QObject>& viewModel,
                        const boost::shared_ptr<CreationParameters>& parameters) = 0;
};

class IViewModelRegistry : public framework::IDisposable
{
public:
    // What the factory registered under `id` builds (possibly empty); empty
    // for an id that is not registered. Exceptions of the factory pass.
    virtual boost::shared_ptr<QObject>
    CreateViewModel(const std::string& id,
                    const boost::shared_ptr<CreationParameters>& parameters) = 0;
    // Stores `factory` under `id`; an empty factory and an id already
    // registered are refused with a trace (the first factory stays).
    virtual void RegisterFactory(const std::string& id,
                                 const boost::shared_ptr<IViewModelFactory>& factory) = 0;
};

} // namespace ui
} // namespace framework
