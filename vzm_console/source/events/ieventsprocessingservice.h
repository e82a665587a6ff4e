// The user interface's small event bus: code that observes something about a
// view hands the view to the collector; every subscriber of the dispatcher
// receives it later, on the GUI thread.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>

namespace framework {
namespace ui {
class IView;
} // namespace ui

namespace services {

// Emitted, connected and disconnected on the GUI thread only, hence a mutex
// that does nothing.
using ViewEventSignal =
    boost::signals2::signal<void(boost::shared_ptr<framework::ui::IView>),
                            boost::signals2::optional_last_value<void>, int, std::less<int>,
                            boost::function<void(boost::shared_ptr<framework::ui::IView>)>,
                            boost::function<void(const boost::signals2::connection&,
                                                 boost::shared_ptr<framework::ui::IView>)>,
                            boost::signals2::dummy_mutex>;

// The raising side. May be called on any thread once the GUI part has
// started: it only copies the view and posts the emission to the GUI
// thread's synchronisation context, so the subscribers always run later,
// after the call has returned, in the order the events were posted.
class IEventCollector : public framework::IDisposable
{
public:
    virtual void PostPageSelected(const boost::shared_ptr<framework::ui::IView>& view) = 0;
    virtual void PostSecondViewEvent(const boost::shared_ptr<framework::ui::IView>& view) = 0;
};

// The subscribing side; GUI thread only. A subscriber that keeps its
// dispatcher keeps the whole service, signals included, alive.
class IEventDispatcher : public framework::IDisposable
{
public:
    virtual ViewEventSignal& GetPageSelectedSignal() = 0;
    virtual ViewEventSignal& GetSecondViewEventSignal() = 0;
};

// Creates the process-wide service unless one exists; an existing service is
// kept, so that its subscribers stay connected.
void InitEventsProcessingService();
// The process-wide service's two sides (one object), created on first use.
boost::shared_ptr<IEventDispatcher> GetEventDispatcher();
boost::shared_ptr<IEventCollector> GetEventCollector();
// Empties the process-wide pointer; holders of either side keep the service.
void ReleaseEventsProcessingService();

} // namespace services
} // namespace framework
