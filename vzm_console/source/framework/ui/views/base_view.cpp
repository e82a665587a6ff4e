/*
 * Binds a dialog window to one view model and translates between the two: calls on the view leave
 * as signals to the view model's slots, and the view model's change signals are gathered into one
 * queued notification. The constructor makes the connections, then Initialize() must run before
 * the window is shown, since it sets the flags, opens the settings group and restores the
 * geometry. The long-operation flag mirrors the view model's property, drives the cursor and is
 * what closing waits for. Closing saves the geometry, tells the view model to finish and lets the
 * event loop run for a limited time, except from the destructor.
 */
#include "framework/ui/views/base_view.h"

#include "framework/ui/base/qt_trace.h"

#include <environment/ienvironmentservice.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/sync_context.h>
#include <help/ihelpservice.h>
#include <pyx/contracts.h>
#include <qt/common/text/utf16_text.h>
#include <scriptengineservice/script_engine_service.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimerEvent>
#include <QToolTip>

#include <stdexcept>

namespace framework {
namespace ui {
namespace {

QString SettingsName(const std::u16string& text)
{
    // Registry key names keep "\" as their separator; the settings file of
    // this platform takes "/" for it, without a trailing one.
    QString name = framework::utils::Utf16ToQString(text);
    // The replacement comes before the trimming, so a trailing "\" is removed too: "A\B\" becomes
    // "A/B/" and then "A/B". A text made up of separators ends up empty.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

// Without an environment service both names stay empty, but a settings object is still returned,
// so m_settings can be used without a null check.
std::unique_ptr<QSettings> CreateSettings()
{
    QString organization;
    QString product;
    if (auto environment = framework::services::GetEnvironmentService()) {
        organization = SettingsName(environment->GetOrganizationKey());
        product = SettingsName(environment->GetProductKey());
    }
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, organization,
                                       product);
}

// A missing parameter is neither true nor false. That is why the two helpers are not opposites:
// IsTrue() makes a feature opt-in, IsFalse() makes it opt-out.
bool IsTrue(const QVariant& value)
{
    return value.isValid() && value.toBool();
}

bool IsFalse(const QVariant& value)
{
    return value.isValid() && !value.toBool();
}

} // namespace

// An empty parent gives a null QWidget and so a window without a parent. The parent is kept as a
// weak pointer, so a child view does not keep it alive and GetParentView() may answer empty.
BaseView::BaseView(const boost::shared_ptr<QObject>& context,
                   const QSharedPointer<QtLocalizer>& localizer,
                   const QMap<QString, QVariant>& windowParams,
                   const boost::shared_ptr<IView>& parent)
    : WinWidget(dynamic_cast<QWidget*>(parent.get())), m_parentView(parent)
{
    m_context = CONTRACT_REQUIRE_NOT_NULL(context);
    m_localizer = CONTRACT_REQUIRE_NOT_NULL(localizer);
    m_scriptEngine = CONTRACT_REQUIRE_NOT_NULL(framework::services::GetScriptEngineService());
    m_windowParams = windowParams;
    m_settings = CreateSettings();
    setWindowModality(Qt::NonModal);
    setAutoFillBackground(false);

    QObject* model = m_context.get();
    // Accepting the dialog takes the same path as OnApply(). Qt calls receivers in the order they
    // were connected, so the connection from Apply to SyncData must stay ahead of the one to
    // OnCommitChanges: the view model then has the window's data before it commits.
    Connect(this, SIGNAL(accepted()), this, SIGNAL(Apply()));
    Connect(model, SIGNAL(ProcessLongOperationChanged()), this,
            SLOT(UpdateProcessLongOperationState()));
    Connect(this, SIGNAL(Apply()), this, SIGNAL(SyncData()));
    Connect(this, SIGNAL(SyncData()), model, SLOT(OnSyncData()));
    Connect(this, SIGNAL(Apply()), model, SLOT(OnCommitChanges()));
    // A view model without input validation is fine.
    QObject::connect(this, SIGNAL(ValidateInputSignal()), model, SIGNAL(ValidateInputData()));
    Connect(this, SIGNAL(UpdateData()), model, SLOT(OnUpdateData()));
    Connect(this, SIGNAL(FinishActivity()), model, SLOT(OnFinishActivity()));
    // Sent again through the event queue, so receivers of the Async signal run after
    // ValidateInput() has returned.
    Connect(this, SIGNAL(InputDataIsValidatedSignal()), this,
            SIGNAL(InputDataIsValidatedSignalAsync()), Qt::QueuedConnection);
    // Four view model signals meet in RaiseOnDataChangeSignal. The queued step to OnDataChanged()
    // lets the current change finish before outside listeners read the state. Raises are not
    // merged: two raises give two notifications.
    Connect(model, SIGNAL(DataIsChanged()), this, SIGNAL(RaiseOnDataChangeSignal()));
    Connect(model, SIGNAL(ProcessLongOperationChanged()), this, SIGNAL(RaiseOnDataChangeSignal()));
    Connect(model, SIGNAL(IsDataValidChanged()), this, SIGNAL(RaiseOnDataChangeSignal()));
    Connect(model, SIGNAL(IsDataCompleteChanged()), this, SIGNAL(RaiseOnDataChangeSignal()));
    Connect(this, SIGNAL(RaiseOnDataChangeSignal()), this, SLOT(OnDataChanged()),
            Qt::QueuedConnection);
}

void BaseView::Connect(const QObject* sender, const char* signal, const QObject* receiver,
                       const char* method, Qt::ConnectionType type)
{
    // Connections by SIGNAL and SLOT text are matched at run time, and a misspelt or absent name
    // merely yields false. The contract turns that into an exception during construction.
    const bool connected =
        static_cast<bool>(QObject::connect(sender, signal, receiver, method, type));
    CONTRACT_INVARIANT(connected);
}

BaseView::~BaseView()
{
    // HideWindow() leaves a window visible as far as Qt is concerned, so a window hidden that way
    // is closed here as well. The flag must be set before close(), because closeEvent() reads it
    // to skip the wait.
    if (isVisible()) {
        m_destroying = true;
        close();
    }
    for (const CustomTimer& timer : m_customTimers)
        if (timer.interval != 0)
            killTimer(timer.timerId);
}

void BaseView::Show()
{
    TraceUi(800, "BaseView: Show: ", objectName());
    // The view model is asked to refresh before the window appears. Moving to (0, 0) and enabling
    // undo what HideWindow() did, in which case show() is not needed.
    emit UpdateData();
    if (!isVisible())
        show();
    move(0, 0);
    setEnabled(true);
    update();
}

int BaseView::DoModal()
{
    // Window modality blocks the parent windows, not the whole application. The call returns when
    // the dialog is finished, with its result code.
    setWindowModality(Qt::WindowModal);
    return exec();
}

// Hands the window's data to the view model, then parks the window far off screen and disables it
// instead of hiding it. IsVisible() therefore still answers true afterwards.
void BaseView::HideWindow()
{
    TraceUi(800, "BaseView: HideWindow: ", objectName());
    emit SyncData();
    move(-32000, -32000);
    setEnabled(false);
}

void BaseView::SetReadonlyMode(bool readOnly)
{
    TraceUi(800, "BaseView: SetReadonlyMode: ", readOnly ? "true" : "false");
    // The console's own read-only mode holds against the read-only message.
    SetReadOnlyLocked(readOnly);
    SetReadOnly(readOnly);
}

boost::signals2::signal<void()>& BaseView::GetDataChangedSignal()
{
    return m_dataChanged;
}

void BaseView::OnApply()
{
    TraceUi(800, "BaseView: OnApply: ", objectName());
    emit Apply();
}

// A view model that lacks the property counts as unchanged. IsDataValid() and IsDataComplete()
// answer true in the same case, so a view model without these properties does not hold up its
// page.
bool BaseView::IsDataDirty()
{
    const QVariant value = m_context->property("DataIsDirty");
    return value.isValid() ? value.toBool() : false;
}

void BaseView::ValidateInput()
{
    emit ValidateInputSignal();
    emit InputDataIsValidatedSignal();
}

bool BaseView::IsDataValid()
{
    const QVariant value = m_context->property("IsDataValid");
    return value.isValid() ? value.toBool() : true;
}

bool BaseView::IsDataComplete()
{
    const QVariant value = m_context->property("IsDataComplete");
    return value.isValid() ? value.toBool() : true;
}

bool BaseView::GetProcessLongOperation()
{
    return m_processLongOperation;
}

bool BaseView::IsVisible()
{
    return isVisible();
}

quintptr BaseView::GetWinId()
{
    return reinterpret_cast<quintptr>(NativeWindow());
}

boost::shared_ptr<IView> BaseView::GetParentView()
{
    return m_parentView.lock();
}

boost::shared_ptr<QObject> BaseView::GetContext()
{
    return m_context;
}

bool BaseView::SetReadOnly(bool readOnly)
{
    m_context->setProperty("IsReadOnly", readOnly);
    return true;
}

// Kept apart from the constructor because virtual calls made there would not reach derived
// classes. The flags come first, since changing them hides a window that is already shown, and
// InitLayout() comes last because it works on the layout that Init() may have installed.
void BaseView::Initialize()
{
    InitWindowFlags();
    Init();
    InitLayout();
}

// With no parameters given, the maximize and minimize buttons are dropped, the close button is
// left as it was and the window is not kept on top.
void BaseView::InitWindowFlags()
{
    Qt::WindowFlags flags = windowFlags();
    flags |= Qt::WindowMinMaxButtonsHint;
    flags &= ~Qt::WindowContextHelpButtonHint;
    if (!IsTrue(GetWindowParameter("maxbtn")))
        flags &= ~Qt::WindowMaximizeButtonHint;
    if (!IsTrue(GetWindowParameter("minbtn")))
        flags &= ~Qt::WindowMinimizeButtonHint;
    if (IsFalse(GetWindowParameter("closebtn"))) {
        // Without CustomizeWindowHint, Qt may put its default title bar buttons back. The missing
        // close hint also makes keyPressEvent() ignore Escape.
        flags &= ~Qt::WindowCloseButtonHint;
        flags |= Qt::CustomizeWindowHint;
    }
    if (IsTrue(GetWindowParameter("topmost")))
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
}

// The help button is searched among existing children, so a derived class must load its form
// before calling this. The settings group must be open before the geometry is read, because the
// key is relative to it.
void BaseView::Init()
{
    ConnectHelpButton();
    OpenSettingsGroup();
    RestoreGeometry();
}

void BaseView::InitLayout() {}

void BaseView::OnLongOperationStarted()
{
    TraceUi(700, "BaseView: Long operation started");
    setCursor(Qt::BusyCursor);
}

void BaseView::OnLongOperationFinished()
{
    TraceUi(700, "BaseView: Long operation finished");
    setCursor(Qt::ArrowCursor);
}

// Equal values return early, so the cursor and the signals react to real changes only. It is a
// flag, not a counter: one false ends the state however often true was set. The field is stored
// before the signal goes out, so receivers read the new value.
void BaseView::SetProcessLongOperation(bool value)
{
    if (value == m_processLongOperation)
        return;
    TraceUi(800, "SetProcessLongOperation: ", value ? 1 : 0);
    m_processLongOperation = value;
    emit ProcessLongOperationChanged();
    if (value)
        OnLongOperationStarted();
    else
        OnLongOperationFinished();
    emit RaiseOnDataChangeSignal();
}

void BaseView::UpdateProcessLongOperationState()
{
    const QVariant value = m_context->property("ProcessLongOperation");
    SetProcessLongOperation(value.isValid() ? value.toBool() : false);
}

QObject* BaseView::GetLocalizer()
{
    return m_localizer.data();
}

// The map is a copy, so the two added entries do not show up in the caller's parameters.
QString BaseView::Localize(QString key, QVariantMap params)
{
    params.insert(QStringLiteral("_ContextData_"), QVariant::fromValue<QObject*>(m_context.get()));
    params.insert(QStringLiteral("_ViewData_"), QVariant::fromValue<QObject*>(this));
    return m_localizer->Localize(key, params);
}

QString BaseView::Localize(QString key)
{
    return Localize(key, QVariantMap());
}

void BaseView::OnShowHelp()
{
    ShowContextHelp();
}

void BaseView::OnDataChanged()
{
    m_dataChanged();
}

QVariant BaseView::GetWindowParameter(const QString& name) const
{
    return m_windowParams.value(name);
}

// Later keys are relative to the two groups: a window named "Main" keeps its geometry under
// "Windows/Main/geometry". The object name must be set by now, and unnamed windows share "Dump".
// Call it once, as a second call would nest the groups deeper.
void BaseView::OpenSettingsGroup()
{
    m_settings->beginGroup(QStringLiteral("Windows"));
    m_settings->beginGroup(objectName().isEmpty() ? QStringLiteral("Dump") : objectName());
}

void BaseView::SaveGeometry()
{
    // Written to disk at once, so that a console that ends abnormally keeps
    // it; a window closed where it opened leaves the file alone.
    const QByteArray geometry = saveGeometry();
    const QString key = QStringLiteral("geometry");
    // A missing key reads as an empty array, so contains() tells "nothing stored" from "stored and
    // equal".
    if (m_settings->value(key).toByteArray() == geometry && m_settings->contains(key))
        return;
    m_settings->setValue(key, geometry);
    m_settings->sync();
}

void BaseView::RestoreGeometry()
{
    // The settings were read from the file when they were made, together
    // with the window: another sync here would only read it again.
    const QVariant geometry = m_settings->value(QStringLiteral("geometry"));
    if (geometry.isValid())
        restoreGeometry(geometry.toByteArray());
}

void BaseView::ConnectHelpButton()
{
    if (auto* button = findChild<QPushButton*>(QStringLiteral("helpButton")))
        connect(button, SIGNAL(clicked()), this, SLOT(OnShowHelp()));
}

// Walks from the focused widget up through its parents and takes the first non-zero "helpid": with
// none on the field, 12 on its group and 7 on the window, the answer is 12. Without a focused
// widget just the window's own id counts. True means that an id was found, even when no help
// service exists to show it.
bool BaseView::ShowContextHelp()
{
    uint32_t helpId = 0;
    QWidget* focus = focusWidget();
    if (focus == nullptr) {
        helpId = property("helpid").toUInt();
    } else {
        for (QWidget* widget = focus; widget != nullptr && helpId == 0;
             widget = widget->parentWidget())
            helpId = widget->property("helpid").toUInt();
    }
    if (helpId == 0)
        return false;
    if (auto help = framework::services::GetHelpService())
        help->ShowHelp(helpId, nullptr);
    return true;
}

// Passes the title of an embedded widget on to the window. Windows are left out, so the change
// made here to the window's own title does not come back in as another one.
bool BaseView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && !widget->isWindow() && widget->window() == this)
            setWindowTitle(widget->windowTitle());
    }
    return WinWidget::eventFilter(watched, event);
}

void BaseView::RestartCustomTimer(QString id, int msec)
{
    if (msec <= 0) {
        TraceUi(500, "BaseView: RestartCustomTimer: interval refused for ", id, ": ", msec);
        return;
    }
    // The old timer must be killed before its entry is replaced; otherwise its id would be lost
    // and it would go on firing. A refused interval returns earlier and leaves a running timer of
    // that name as it is.
    auto found = m_customTimers.find(id);
    if (found != m_customTimers.end() && found->interval != 0)
        killTimer(found->timerId);
    CustomTimer timer;
    timer.interval = msec;
    timer.timerId = startTimer(msec);
    m_customTimers.insert(id, timer);
}

// Starts the full interval again: a 5000 ms timer reset after 3000 ms fires 5000 ms after the
// reset. Unknown names are ignored.
void BaseView::ResetCustomTimer(QString id)
{
    auto found = m_customTimers.find(id);
    if (found == m_customTimers.end() || found->interval == 0)
        return;
    killTimer(found->timerId);
    found->timerId = startTimer(found->interval);
}

void BaseView::StopCustomTimer(QString id)
{
    auto found = m_customTimers.find(id);
    if (found == m_customTimers.end() || found->interval == 0)
        return;
    killTimer(found->timerId);
    m_customTimers.erase(found);
}

void BaseView::timerEvent(QTimerEvent* event)
{
    for (auto entry = m_customTimers.cbegin(); entry != m_customTimers.cend(); ++entry) {
        if (entry->interval != 0 && entry->timerId == event->timerId()) {
            // Returns right after the signal, because a receiver may stop or restart timers and so
            // change the map being walked.
            emit OnCustomTimer(entry.key());
            return;
        }
    }
    QObject::timerEvent(event);
}

// An empty text hides the current tip. A new text does not replace a visible tip, and nothing is
// shown while the window is inactive or a popup is open.
void BaseView::ShowToolWindow(QWidget* widget, QString text, int x, int y)
{
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    if (!isVisible() || QApplication::activeWindow() != this ||
        QApplication::activePopupWidget() != nullptr || QToolTip::isVisible())
        return;
    const QPoint position = (widget != nullptr ? widget->pos() : QPoint(0, 0)) + QPoint(x, y);
    QToolTip::showText(mapToGlobal(position), text, widget);
}

void BaseView::ShowToolWindow(QWidget* widget, QString text, int x)
{
    ShowToolWindow(widget, text, x, 0);
}

void BaseView::ShowToolWindow(QWidget* widget, QString text)
{
    ShowToolWindow(widget, text, 0, 0);
}

void BaseView::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close on Escape, so a window without a close button swallows the key. F1 stays
    // unaccepted when no help id is found.
    if (event->key() == Qt::Key_Escape && !(windowFlags() & Qt::WindowCloseButtonHint)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        event->setAccepted(ShowContextHelp());
        return;
    }
    QDialog::keyPressEvent(event);
}

// The condition reads the flag that SetProcessLongOperation() clears. Without a GUI context the
// answer is true, so the contract in closeEvent() holds and the window closes at once.
bool BaseView::WaitLongOperationCompleted(uint32_t timeoutMs)
{
    const auto gui = framework::GetGuiSyncContext();
    if (!gui) {
        // Before the GUI part started, or after Qt was freed: nothing can
        // carry the wait.
        TraceUi(500, "BaseView: no GUI context, close without waiting for the long operation");
        return true;
    }
    return gui->Wait([this] { return !m_processLongOperation; }, timeoutMs);
}

void BaseView::closeEvent(QCloseEvent* event)
{
    const bool nativeWindows = QCoreApplication::testAttribute(Qt::AA_NativeWindows);
    try {
        SaveGeometry();
        // The attribute applies to the whole application, so it is cleared just for the time of
        // the close. It is put back after the catch block, which also covers a std::exception
        // thrown on the way.
        if (nativeWindows)
            QCoreApplication::setAttribute(Qt::AA_NativeWindows, false);
        setAttribute(Qt::WA_NativeWindow, false);
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                widget->setAttribute(Qt::WA_NativeWindow, false);
        TraceUi(800, "BaseView: Receive close event. call to finish all activity.");
        // The view model is told to finish before the wait starts. If the long operation is still
        // running after 1000 ms, the contract fails instead of blocking the close any longer.
        emit FinishActivity();
        // Inside the destructor the event loop must not run: queued calls
        // would reach a view whose derived parts are gone.
        if (!m_destroying) {
            const uint32_t waitTimeout = 1000;
            CONTRACT_INVARIANT(WaitLongOperationCompleted(waitTimeout));
        }
    } catch (const std::exception& error) {
        // A std::exception is traced and goes no further: it must not travel through Qt's event
        // dispatch, and the window still closes below.
        TraceUi(300, "BaseView: Failed processing close event: ", error.what());
    }
    if (nativeWindows)
        QCoreApplication::setAttribute(Qt::AA_NativeWindows, true);
    QDialog::closeEvent(event);
}

} // namespace ui
} // namespace framework
