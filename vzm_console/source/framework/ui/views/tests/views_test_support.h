// Fixtures of the views' tests: the application object, the process's
// native event filter reaching ProcessNativeEvent as InstallQt's shared
// filter does, and messages sent to widgets through the window layer.
#pragma once

#include "framework/ui/tests/widgets_test_support.h"
#include "framework/ui/views/qt_message_processors.h"

#include <scriptengineservice/script_engine_service.h>

#include <win32/qt_window.h>
#include <win32/window.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

namespace viewtest {

class ProcessorFilter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray& type, void* message, long* result) override
    {
        return type == "windows_generic_MSG" && framework::ui::ProcessNativeEvent(message, result);
    }
};

// Installs the filter, and a Qt message handler that reaches
// TraceQtMessage, for its lifetime.
class ScopedProcessorFilter : public uitest::ApplicationGuard
{
public:
    ScopedProcessorFilter()
    {
        QCoreApplication::instance()->installNativeEventFilter(&m_filter);
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                framework::ui::TraceQtMessage(type, text.toUtf8().constData());
            });
    }
    ~ScopedProcessorFilter()
    {
        qInstallMessageHandler(m_previous);
        QCoreApplication::instance()->removeNativeEventFilter(&m_filter);
    }
    ScopedProcessorFilter(const ScopedProcessorFilter&) = delete;
    ScopedProcessorFilter& operator=(const ScopedProcessorFilter&) = delete;

private:
    ProcessorFilter m_filter;
    QtMessageHandler m_previous = nullptr;
};

// The process's script engine service for the lifetime of a view fixture.
class ScopedScriptEngine
{
public:
    ScopedScriptEngine() : service(framework::services::InitScriptEngineService()) {}
    ~ScopedScriptEngine()
    {
        service.reset();
        framework::services::FreeScriptEngineService();
    }
    ScopedScriptEngine(const ScopedScriptEngine&) = delete;
    ScopedScriptEngine& operator=(const ScopedScriptEngine&) = delete;

    boost::shared_ptr<framework::services::IScriptEngineService> service;
};

inline win32::LRESULT Send(QWidget* widget, win32::UINT message, win32::WPARAM wParam = 0,
                           win32::LPARAM lParam = 0)
{
    return win32::SendMessageW(win32::qt::HandleOf(widget), message, wParam, lParam);
}

} // namespace viewtest
