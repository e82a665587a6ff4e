#include "win32/qt_window.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace win32 {
namespace qt {
namespace {

// The dynamic property that carries a widget's handle.
const char* const kHandleProperty = "_vzm_window_handle";

class WidgetBackend final : public WindowBackend
{
public:
    WidgetBackend(QWidget* widget, NativeHandler handler, std::function<void(bool)> enabledChanged)
        : m_widget(widget), m_handler(std::move(handler)),
          m_enabledChanged(std::move(enabledChanged))
    {
    }

    // A widget tells its `destroyed` in its own destructor, while the guard
    // below still holds it; from then on it counts as gone.
    bool IsAlive() const override { return !m_destroyed && !m_widget.isNull(); }
    void WidgetDestroyed() { m_destroyed = true; }

    LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        MSG msg;
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        long result = 0;
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            if (dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg,
                                              &result))
                return result;
        }
        result = 0;
        if (m_handler && !m_widget.isNull() && m_handler(&msg, &result))
            return result;
        return DefWindowProc(window, message, wParam, lParam);
    }

    RECT GetRect() const override
    {
        RECT rect;
        if (m_widget.isNull())
            return rect;
        const QRect frame = m_widget->isWindow()
                                ? m_widget->frameGeometry()
                                : QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
        rect.left = frame.left();
        rect.top = frame.top();
        rect.right = frame.left() + frame.width();
        rect.bottom = frame.top() + frame.height();
        return rect;
    }

    void EnabledChanged(bool enabled) override
    {
        if (m_enabledChanged)
            m_enabledChanged(enabled);
    }

    void ParentChanged(HWND parent, WindowBackend* parentBackend) override
    {
        // Only a host's widget takes a page in; any other parent is recorded
        // by the layer alone, as Qt would see a foreign native parent.
        if (m_widget.isNull() || parentBackend == nullptr || !IsHostWindow(parent))
            return;
        auto* host = static_cast<QWidget*>(parentBackend->Object());
        if (host == nullptr)
            return;
        const bool visible = m_widget->isVisible();
        m_widget->setParent(host, Qt::Widget | Qt::FramelessWindowHint);
        // A native window paints its own background, as Qt does for every
        // window; a child widget does so only with auto-fill.
        m_widget->setAutoFillBackground(true);
        if (visible)
            m_widget->show();
    }

    void FocusGiven() override
    {
        if (!m_widget.isNull())
            m_widget->setFocus(Qt::OtherFocusReason);
    }

    void* Object() const override { return m_widget.data(); }

private:
    QPointer<QWidget> m_widget;
    bool m_destroyed = false;
    NativeHandler m_handler;
    std::function<void(bool)> m_enabledChanged;
};

HWND StoredHandle(const QWidget* widget)
{
    const QVariant stored = widget->property(kHandleProperty);
    if (!stored.isValid())
        return nullptr;
    HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(stored.toULongLong()));
    return IsWindow(handle) ? handle : nullptr;
}

HWND Register(QWidget* widget, NativeHandler handler, std::function<void(bool)> enabledChanged,
              bool host)
{
    if (widget == nullptr)
        return nullptr;
    auto backend =
        std::make_shared<WidgetBackend>(widget, std::move(handler), std::move(enabledChanged));
    std::weak_ptr<WidgetBackend> watched = backend;
    HWND handle = CreateBackedWindow(std::move(backend), host);
    if (handle == nullptr)
        return nullptr;
    widget->setProperty(kHandleProperty,
                        QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(handle)));
    // The window and its backend go with the widget, while the module that
    // made the backend is surely loaded. A handle replaced before is gone
    // already, and its backend with it.
    QObject::connect(widget, &QObject::destroyed, [watched, handle] {
        if (std::shared_ptr<WidgetBackend> backend = watched.lock())
            backend->WidgetDestroyed();
        else
            return;
        ForgetWindow(handle);
    });
    return handle;
}

} // namespace

HWND HandleOf(QWidget* widget, NativeHandler handler)
{
    if (widget == nullptr)
        return nullptr;
    if (HWND existing = StoredHandle(widget)) {
        if (!handler)
            return existing;
        // A widget that registers its own handling replaces the handle made
        // for it on demand.
        DestroyWindow(existing);
    }
    return Register(widget, std::move(handler), {}, false);
}

HWND RegisterHostWidget(QWidget* widget, std::function<void(bool)> enabledChanged)
{
    if (widget == nullptr)
        return nullptr;
    if (HWND existing = StoredHandle(widget))
        DestroyWindow(existing);
    return Register(widget, {}, std::move(enabledChanged), true);
}

HWND ExistingHandle(const QWidget* widget)
{
    return widget != nullptr ? StoredHandle(widget) : nullptr;
}

QWidget* FindWidget(HWND window)
{
    return static_cast<QWidget*>(GetWindowObject(window));
}

} // namespace qt
} // namespace win32
