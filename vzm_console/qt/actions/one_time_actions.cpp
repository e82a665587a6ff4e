/*
 * Arming runs from AddAction or AddNotifier through Subscribe, which ties a fresh action to the
 * page-selected signal. A selection then calls Process, which must pass Claim before it does any
 * work, and Finish raises Processed, which the subscriber answers with Unsubscribe. The change
 * flag finishes after its work, the window before its modal loop. A claimed action never acts
 * again; arming once more creates a new one.
 */
#include <qt/actions/one_time_actions.h>

#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/base/qt_trace.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

#include <QtCore/QMetaObject>

#include <exception>

namespace ui {
namespace actions {

namespace {
constexpr uint32_t kError = 300;
constexpr uint32_t kDetail = 800;
} // namespace

template <class Action, class Signal> void EventSubscriber<Action, Signal>::Unsubscribe()
{
    framework::ui::TraceUi(kDetail, "OneTimeNotifierBase: unsubscribe processor...");
    // Dropping the action is enough to disconnect it, because Subscribe made the signal's slot
    // track it. During a selection the signal holds the tracked action until the slot returns, so
    // Process may continue after this reset.
    m_action.reset();
}

// Unsubscribe is defined in this source file and not in the header, so a subscriber for a further
// action type needs its own instantiation here or it will not link.
template class EventSubscriber<detail::SetChangedFlagAction, framework::services::ViewEventSignal>;
template class EventSubscriber<detail::WindowNotifier, framework::services::ViewEventSignal>;

namespace detail {

bool OneTimeAction::Claim(const boost::shared_ptr<framework::ui::IView>& view)
{
    // The used test comes first, so a spent action does not call the filter again. A rejected page
    // leaves m_used false; an accepted one sets it before the caller starts its work, so a nested
    // Process returns at once.
    if (m_used || (m_filter && !m_filter(view)))
        return false;
    m_used = true;
    return true;
}

void OneTimeAction::Finish()
{
    if (!Processed.empty())
        Processed();
}

SetChangedFlagAction::SetChangedFlagAction(PageFilter filter) : OneTimeAction(std::move(filter)) {}

void SetChangedFlagAction::Process(const boost::shared_ptr<framework::ui::IView>& view)
{
    if (!Claim(view))
        return;
    framework::ui::TraceUi(kDetail, "SetChangedFlagAction: Process event...");
    // A std::exception is traced and control still reaches Finish, so the action is used up even
    // when the flag could not be set.
    try {
        const framework::ui::IView* parent = view.get();
        CONTRACT_INVARIANT_NOT_NULL(parent);
        const boost::shared_ptr<QObject> context = framework::ui::ExtractQtExtensionModel(view);
        CONTRACT_INVARIANT_NOT_NULL(context);
        // The method is found by name at run time, so no model type is needed here. The direct
        // connection runs it before invokeMethod returns, and therefore before Finish.
        QMetaObject::invokeMethod(context.get(), "DataIsChanged", Qt::DirectConnection);
    } catch (const std::exception& error) {
        framework::ui::TraceUi(kError,
                               "SetChangedFlagAction: exception during processing: ", error.what());
    }
    Finish();
}

WindowNotifier::WindowNotifier(const std::string& windowId, const QVariantMap& properties,
                               PageFilter filter)
    : OneTimeAction(std::move(filter)), m_windowId(windowId), m_properties(properties)
{
}

void WindowNotifier::Process(const boost::shared_ptr<framework::ui::IView>& view)
{
    if (!Claim(view))
        return;
    framework::ui::TraceUi(kDetail, "WindowNotifier: Process event...");
    // Disarmed before the modal loop: a selection handled inside it must not
    // reach this notifier's subscriber as still pending.
    Finish();
    framework::ui::GuardSlot(
        framework::ui::Untagged("UI: WindowNotifier: Process event failed: "), [&] {
            auto parameters = boost::make_shared<framework::ui::CreationParameters>();
            parameters->m_properties = m_properties;
            const boost::shared_ptr<framework::ui::IViewManager> manager =
                framework::services::GetViewManager();
            CONTRACT_INVARIANT_NOT_NULL(manager);
            const boost::shared_ptr<framework::ui::IView> window =
                manager->Create(m_windowId, parameters, view);
            CONTRACT_INVARIANT_NOT_NULL(window);
            // Blocks until the window closes. Its result is dropped, as the window only informs.
            window->DoModal();
        });
}

EventsSetChangedFlagActionSubscriber::EventsSetChangedFlagActionSubscriber(
    const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher, PageFilter filter)
    : m_dispatcher(dispatcher), m_filter(std::move(filter))
{
}

bool EventsSetChangedFlagActionSubscriber::AddAction()
{
    // The subscriber holds the events service weakly and does not prolong its life. The locked
    // pointer keeps the service, and with it the signal reference, valid until Subscribe returns.
    const boost::shared_ptr<framework::services::IEventDispatcher> dispatcher = m_dispatcher.lock();
    if (!dispatcher)
        return false;
    return Subscribe(boost::make_shared<SetChangedFlagAction>(m_filter),
                     dispatcher->GetPageSelectedSignal());
}

EventsWindowNotifierSubscriber::EventsWindowNotifierSubscriber(
    const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
    const std::string& windowId, PageFilter filter)
    : m_windowId(windowId), m_dispatcher(dispatcher), m_filter(std::move(filter))
{
}

bool EventsWindowNotifierSubscriber::AddNotifier(const QVariantMap& properties)
{
    const boost::shared_ptr<framework::services::IEventDispatcher> dispatcher = m_dispatcher.lock();
    if (!dispatcher)
        return false;
    // The filter and window id are copied into each notifier, so the subscriber can arm again
    // later with other properties.
    return Subscribe(boost::make_shared<WindowNotifier>(m_windowId, properties, m_filter),
                     dispatcher->GetPageSelectedSignal());
}

} // namespace detail
} // namespace actions
} // namespace ui
