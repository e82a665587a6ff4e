// Actions that run once, on the next selection of one of a controller's
// console pages: mark the page's view model changed, or open a window
// modally over the page. A subscriber holds at most one pending action
// (the newest wins) on the page-selected signal of the events service and
// drops it as soon as it has run. GUI thread only.
#pragma once

#include <events/ieventsprocessingservice.h>
#include <framework/idisposable.h>

#include <QtCore/QVariantMap>

#include <boost/bind/bind.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/weak_ptr.hpp>

#include <string>

namespace framework {
namespace ui {
class IView;
} // namespace ui
} // namespace framework

namespace ui {
namespace actions {

// Whether a selected page belongs to the controller that armed the action.
// Empty: every page does. A page that does not belong leaves the action
// armed, so that an open policy never consumes another one's action.
using PageFilter = boost::function<bool(const boost::shared_ptr<framework::ui::IView>&)>;

namespace detail {

using ProcessedSignal =
    boost::signals2::signal<void(), boost::signals2::optional_last_value<void>, int, std::less<int>,
                            boost::function<void()>,
                            boost::function<void(const boost::signals2::connection&)>,
                            boost::signals2::dummy_mutex>;

// What both actions share: the page test and the guard that lets an action
// act once even when a page selection reaches it again during its own run
// (a window's modal loop handles further events).
class OneTimeAction : public framework::IDisposable
{
public:
    ProcessedSignal Processed;

protected:
    explicit OneTimeAction(PageFilter filter) : m_filter(std::move(filter)) {}
    // True when this call may act: the page is one of ours and the action
    // has not acted yet. Marks it used.
    bool Claim(const boost::shared_ptr<framework::ui::IView>& view);
    // Ends the subscription; the running call keeps the action alive.
    void Finish();

private:
    PageFilter m_filter;
    bool m_used = false;
};

// Invokes "DataIsChanged" of the page's view model, directly.
class SetChangedFlagAction : public OneTimeAction
{
public:
    explicit SetChangedFlagAction(PageFilter filter = PageFilter());
    void Process(const boost::shared_ptr<framework::ui::IView>& view);
};

// Opens `windowId` modally over the page with `properties` applied to the
// window's view model. It disarms before the window opens.
class WindowNotifier : public OneTimeAction
{
public:
    WindowNotifier(const std::string& windowId, const QVariantMap& properties,
                   PageFilter filter = PageFilter());
    void Process(const boost::shared_ptr<framework::ui::IView>& view);

private:
    std::string m_windowId;
    QVariantMap m_properties;
};

} // namespace detail

// Keeps one pending action connected to `Signal` and drops it once it has
// run. Owned through a shared pointer.
template <class Action, class Signal>
class EventSubscriber : public boost::enable_shared_from_this<EventSubscriber<Action, Signal>>
{
public:
    virtual ~EventSubscriber() = default;

    // Replaces any pending action by `action` (whose connection ends with
    // it) and connects it at the end of the signal's slots; false for an
    // empty action.
    bool Subscribe(const boost::shared_ptr<Action>& action, Signal& signal)
    {
        m_action = action;
        if (!action)
            return false;
        signal.connect(
            typename Signal::slot_type(&Action::Process, action.get(), boost::placeholders::_1)
                .track(action));
        action->Processed.connect(
            typename detail::ProcessedSignal::slot_type(&EventSubscriber::Unsubscribe, this)
                .track(this->shared_from_this()));
        return true;
    }
    void Unsubscribe();
    bool IsArmed() const { return static_cast<bool>(m_action); }

private:
    boost::shared_ptr<Action> m_action;
};

namespace detail {

class EventsSetChangedFlagActionSubscriber
    : public EventSubscriber<SetChangedFlagAction, framework::services::ViewEventSignal>
{
public:
    explicit EventsSetChangedFlagActionSubscriber(
        const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
        PageFilter filter = PageFilter());
    // Arms a new change flag; false when the events service is gone.
    bool AddAction();

private:
    boost::weak_ptr<framework::services::IEventDispatcher> m_dispatcher;
    PageFilter m_filter;
};

class EventsWindowNotifierSubscriber
    : public EventSubscriber<WindowNotifier, framework::services::ViewEventSignal>
{
public:
    EventsWindowNotifierSubscriber(
        const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
        const std::string& windowId, PageFilter filter = PageFilter());
    // Arms a new notifier of the window with `properties`; false when the
    // events service is gone.
    bool AddNotifier(const QVariantMap& properties);

private:
    std::string m_windowId;
    boost::weak_ptr<framework::services::IEventDispatcher> m_dispatcher;
    PageFilter m_filter;
};

} // namespace detail
} // namespace actions
} // namespace ui
