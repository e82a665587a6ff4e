// The process-wide events helper (services::IEventsHelper): the product's
// event types for the console's list of events, and the policy's
// event-notification section built from the stored one and the defaults.
// One of two fixed tables is used, chosen once at construction by the
// tenant flag of the product configuration (provider edition: 71 event
// types, tenant edition: 28). GetEventsHelper (od/detail/product_services.h)
// creates it on its first call once InitServiceRegistryHelper has installed
// CreateEventsHelper; GUI thread only.
#pragma once

#include <od/detail/product_services.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace services {

namespace EventSeverity {
enum Type : uint32_t
{
    Info = 1,
    Warning = 2,
    Error = 3,
    Critical = 4,
};
} // namespace EventSeverity

// "INF", "WRN", "ERR", "CRT"; the empty text for any other value.
std::u16string EventsLogSeverity(uint32_t severity);

// A new helper over the root locator's dictionary provider; the creator
// that InitServiceRegistryHelper installs for GetEventsHelper. Throws
// pyx::CheckResultFailedException when the provider or the "event_types"
// dictionary is missing.
boost::shared_ptr<IEventsHelper> CreateEventsHelper();
// Drops the process-wide helper (plug-in teardown); it goes with its last
// holder.
void FreeEventsHelper();

// One event type of a table.
struct EventTypeRow
{
    const char16_t* id;
    uint32_t severity;
    int32_t daysToStore;
};

// The event types of an edition, in registration order.
std::vector<EventTypeRow> EventTypes(bool tenant);

} // namespace services
