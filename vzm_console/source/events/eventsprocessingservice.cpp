// The events processing service: two view signals emitted through the GUI
// thread's synchronisation context.
#include "events/ieventsprocessingservice.h"

#include "framework/sync_context.h"

#include <pyx/contracts.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

namespace framework {
namespace services {

namespace {

class EventsProcessingService final : public IEventDispatcher,
                                      public IEventCollector,
                                      public boost::enable_shared_from_this<EventsProcessingService>
{
public:
    void PostPageSelected(const boost::shared_ptr<framework::ui::IView>& view) override
    {
        Post(&EventsProcessingService::m_pageSelected, view);
    }
    void PostSecondViewEvent(const boost::shared_ptr<framework::ui::IView>& view) override
    {
        Post(&EventsProcessingService::m_secondViewEvent, view);
    }

    ViewEventSignal& GetPageSelectedSignal() override { return m_pageSelected; }
    ViewEventSignal& GetSecondViewEventSignal() override { return m_secondViewEvent; }

private:
    // The task holds the service weakly: an event still queued when the
    // last holder let go finds no signal and no subscriber, and is dropped.
    // While it runs it holds the service, so a subscriber may release its
    // dispatcher during the emission. It holds the view weakly too: a page
    // released before its event ran takes its view with it (the view lives
    // in the console's window, which goes with the page), and the event is
    // dropped.
    void Post(ViewEventSignal EventsProcessingService::*signal,
              const boost::shared_ptr<framework::ui::IView>& view)
    {
        boost::shared_ptr<framework::ISyncContext> context = framework::GetGuiSyncContext();
        CONTRACT_REQUIRE_NOT_NULL(context);
        boost::weak_ptr<EventsProcessingService> weakService = shared_from_this();
        boost::weak_ptr<framework::ui::IView> weakView = view;
        context->Post([weakService, signal, weakView]() {
            const boost::shared_ptr<framework::ui::IView> current = weakView.lock();
            if (!current)
                return;
            if (boost::shared_ptr<EventsProcessingService> service = weakService.lock())
                ((*service).*signal)(current);
        });
    }

    ViewEventSignal m_pageSelected;
    ViewEventSignal m_secondViewEvent;
};

// Created, read and emptied on the GUI thread only.
boost::shared_ptr<EventsProcessingService> g_eventsService;

const boost::shared_ptr<EventsProcessingService>& Service()
{
    if (!g_eventsService)
        InitEventsProcessingService();
    return g_eventsService;
}

} // namespace

void InitEventsProcessingService()
{
    if (!g_eventsService)
        g_eventsService = boost::make_shared<EventsProcessingService>();
}

boost::shared_ptr<IEventDispatcher> GetEventDispatcher()
{
    return Service();
}

boost::shared_ptr<IEventCollector> GetEventCollector()
{
    return Service();
}

void ReleaseEventsProcessingService()
{
    g_eventsService.reset();
}

} // namespace services
} // namespace framework
