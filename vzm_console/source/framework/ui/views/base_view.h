// The window of every page and dialog: a dialog bound to one view model
// (its context). The IView calls become signals wired to the view model's
// slots; every state change of the view model comes back as one
// data-changed notification. It keeps the window geometry per user, offers
// named repeating timers and tool tips to page scripts, shows context help
// and a busy cursor while the view model runs a long operation. GUI thread
// only.
#pragma once

#include "framework/ui/base/iview.h"
#include "framework/ui/views/win_widget.h"

#include <QMap>
#include <QSettings>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <memory>

namespace framework {

class QtLocalizer;

namespace services {
class IScriptEngineService;
} // namespace services

namespace ui {

class BaseView : public WinWidget, public IView, public IViewQtExtension
{
    Q_OBJECT
    Q_INTERFACES(framework::ui::IView framework::ui::IViewQtExtension)
    Q_PROPERTY(bool ProcessLongOperation READ GetProcessLongOperation WRITE SetProcessLongOperation
                   NOTIFY ProcessLongOperationChanged)
    // Page scripts reach the window's texts through it.
    Q_PROPERTY(QObject* Localizer READ GetLocalizer CONSTANT)

public:
    // `context` (the view model), `localizer` and the process's script
    // engine service must not be empty:
    // code_contracts::NullPointerException<RequireViolationException>. A
    // connection to the view model that fails throws
    // code_contracts::InvariantViolationException.
    BaseView(const boost::shared_ptr<QObject>& context,
             const QSharedPointer<QtLocalizer>& localizer,
             const QMap<QString, QVariant>& windowParams, const boost::shared_ptr<IView>& parent);
    // Closes the window when it is still open. Owners close a view before
    // they drop it; here the close saves the geometry and ends the view
    // model's activity without waiting for a long operation, since the view
    // is half destroyed.
    ~BaseView() override;

    // IView
    void Show() override;
    int DoModal() override;
    void HideWindow() override;
    void SetReadonlyMode(bool readOnly) override;
    boost::signals2::signal<void()>& GetDataChangedSignal() override;
    bool IsDataDirty() override;
    void ValidateInput() override;
    bool IsDataValid() override;
    bool IsDataComplete() override;
    bool IsVisible() override;
    quintptr GetWinId() override;
    boost::shared_ptr<IView> GetParentView() override;

    // IViewQtExtension
    boost::shared_ptr<QObject> GetContext() override;

    // Sets the view model's "IsReadOnly" (a dynamic property when it has
    // none) and answers true.
    bool SetReadOnly(bool readOnly) override;
    virtual bool ShowContextHelp();
    virtual void Initialize();
    virtual void InitWindowFlags();
    virtual void Init();
    virtual void InitLayout();
    virtual void OnLongOperationStarted();
    virtual void OnLongOperationFinished();

signals:
    void Apply();
    void SyncData();
    void UpdateData();
    void ViewModeChanged();
    void ValidateInputSignal();
    void ProcessLongOperationChanged();
    void OnCustomTimer(QString timerId);
    void FinishActivity();
    void InputDataIsValidatedSignal();
    void InputDataIsValidatedSignalAsync();
    void RaiseOnDataChangeSignal();

public slots:
    bool GetProcessLongOperation() override;
    void SetProcessLongOperation(bool value);
    void UpdateProcessLongOperationState();
    QObject* GetLocalizer();
    void OnShowHelp();
    // The localizer's text of `key`; the view model and the view are handed
    // to it as "_ContextData_" and "_ViewData_", in place of entries of
    // those names in `params`.
    QString Localize(QString key, QVariantMap params);
    QString Localize(QString key);
    void StopCustomTimer(QString id);
    void ResetCustomTimer(QString id);
    // An interval of 0 or below is refused (traced at 500): such a timer
    // would fire on every pass of the event loop and could not be stopped.
    void RestartCustomTimer(QString id, int msec);
    void ShowToolWindow(QWidget* widget, QString text, int x, int y);
    void ShowToolWindow(QWidget* widget, QString text, int x);
    void ShowToolWindow(QWidget* widget, QString text);

private slots:
    // IView's apply: trace, then Apply().
    void OnApply() override;
    void OnDataChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    QVariant GetWindowParameter(const QString& name) const;
    // Never empty.
    const boost::shared_ptr<services::IScriptEngineService>& GetScriptEngine() const
    {
        return m_scriptEngine;
    }

private:
    void OpenSettingsGroup();
    void SaveGeometry();
    void RestoreGeometry();
    void ConnectHelpButton();
    bool WaitLongOperationCompleted(uint32_t timeoutMs);
    void Connect(const QObject* sender, const char* signal, const QObject* receiver,
                 const char* method, Qt::ConnectionType type = Qt::AutoConnection);

    struct CustomTimer
    {
        int timerId = 0;
        int interval = 0;
    };

    boost::weak_ptr<IView> m_parentView;
    boost::shared_ptr<QObject> m_context;
    QSharedPointer<QtLocalizer> m_localizer;
    boost::signals2::signal<void()> m_dataChanged;
    boost::shared_ptr<services::IScriptEngineService> m_scriptEngine;
    QMap<QString, QVariant> m_windowParams;
    std::unique_ptr<QSettings> m_settings;
    bool m_processLongOperation = false;
    QMap<QString, CustomTimer> m_customTimers;
    // Set while the destructor closes the window.
    bool m_destroying = false;
};

} // namespace ui
} // namespace framework
