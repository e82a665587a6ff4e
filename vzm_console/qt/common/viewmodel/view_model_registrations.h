// The process-wide view-model registry and how it is filled: one factory
// per view-model id, registered in a fixed order at the start of the GUI
// part (the table itself, ui::ViewModelRows, lies with the pages' view
// models). The pointer is set and cleared on the GUI thread only and has no
// lock.
//
// The factory kit below is what each row's factory is made of: the typed
// profile cast, the refusal of a missing service, the shared pointer that
// always destroys a view model on its own (GUI) thread, and the forwarding
// of a service signal that lapses with the view model.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview_model_registry.h>

#include <pyx/exceptions.h>

#include <QtCore/QObject>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>
#include <utility>

namespace framework {
namespace ui {

// A new, empty registry becomes the process-wide one (an earlier one is
// released); ui::RegisterViewModelFactories fills it.
void CreateViewModelRegistry();
// A copy of the process-wide pointer; empty before creation and after release.
boost::shared_ptr<IViewModelRegistry> GetViewModelRegistry();
void ReleaseViewModelRegistry();

} // namespace ui
} // namespace framework

namespace ui {

using ViewModelFactoryMaker = boost::shared_ptr<framework::ui::IViewModelFactory> (*)();

// One row of the registration table: all that a page's view model is known
// by. `metaObject` and `make` are null while the page that builds the row's
// view model has not landed: the id is then not served.
struct ViewModelRow
{
    const char* id;
    // The class the factory makes ("ui::FileExclusionListViewModel"), the
    // name under which the tests keep the interface it promises.
    const char* viewModel;
    const QMetaObject* metaObject;
    ViewModelFactoryMaker make;
};

// Registers every row of `rows` that has a factory, in table order, with a
// new factory instance each; without a process-wide registry it does
// nothing.
void RegisterViewModelFactories(const ViewModelRow* rows, size_t count);

namespace factory_kit {

// The view model in shared ownership, destroyed on the thread it belongs
// to: a worker that drops the last reference (a service callback holding
// it during an emission) hands the deletion to that thread's event loop.
boost::shared_ptr<QObject> AdoptViewModel(QObject* viewModel);

// The profile of the parameters as CProfile<T>; empty when it is another
// type or absent (the view model's own precondition refuses it).
template <class T>
boost::shared_ptr<framework::CProfile<T>>
ProfileOf(const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    return parameters ? framework::ProfileCast<T>(parameters->GetProfile())
                      : boost::shared_ptr<framework::CProfile<T>>();
}

// Throws pyx::CheckFailedException "<id>: the view model's service is
// missing" when `service` is empty, before anything is created.
template <class Service>
const boost::shared_ptr<Service>& RequireService(const boost::shared_ptr<Service>& service,
                                                 const char* viewModelId)
{
    if (!service)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << viewModelId << ": the view model's service is missing";
    return service;
}

// Connects `handler` to `signal` so that the connection ends with the view
// model; the handler may run on any thread and should only hand the news to
// the view model's thread (framework::ui::CallOnThreadOf), where it emits.
template <class Signal, class Handler>
void ForwardTracked(Signal& signal, const boost::shared_ptr<QObject>& viewModel, Handler handler)
{
    signal.connect(typename Signal::slot_type(std::move(handler)).track(viewModel));
}

// The factory of a view model constructed from (parameters, profile as
// CProfile<T>, parent null).
template <class ViewModel, class T>
class ProfileViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        viewModel = AdoptViewModel(new ViewModel(parameters, ProfileOf<T>(parameters), nullptr));
    }
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make()
    {
        return boost::make_shared<ProfileViewModelFactory>();
    }
};

} // namespace factory_kit
} // namespace ui
