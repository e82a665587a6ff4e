#include "framework/ui/qt_installation.h"

#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/tests/widgets_test_support.h"

#include "framework/tests/service_host_fixture.h"

#include <framework/scriptengine/scoped_script_context.h>
#include <pyx/itracer_config.h>
#include <pyx/objclient.h>

#include <framework/sync_context.h>
#include <pyx/exceptions.h>
#include <testsupport/temp_env.h>
#include <win32/named_mutex.h>
#include <win32/sync.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QVariantList>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> g_messages{0};
std::atomic<int> g_filtered{0};
std::atomic<bool> g_waitForWorker{false};

void CountingProcessor(QtMsgType, const char* message)
{
    if (std::string(message) == "UninstallQtProcessingObjects")
        return;
    ++g_messages;
    if (g_waitForWorker) {
        // A GUI-thread processor that waits for a worker writing a warning.
        g_waitForWorker = false;
        std::thread worker([] { qWarning("from the worker"); });
        worker.join();
    }
}

bool ConsumingFilter(void*, long* result)
{
    ++g_filtered;
    if (result != nullptr)
        *result = 7;
    return true;
}

// Qt installed over the test program's application object (which the
// installation must leave alone).
class QtInstallationTest : public ::testing::Test
{
protected:
    QtInstallationTest()
    {
        g_messages = 0;
        g_filtered = 0;
        framework::SetQtProcessors(&CountingProcessor, &ConsumingFilter);
    }
    ~QtInstallationTest() override
    {
        framework::UninstallQt();
        framework::SetQtProcessors(nullptr, nullptr);
    }

    uitest::ApplicationGuard application;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
};

TEST_F(QtInstallationTest, InstallsOnceAndLeavesTheHostsApplication)
{
    QCoreApplication* host = QCoreApplication::instance();
    EXPECT_FALSE(framework::GetGuiSyncContext());
    EXPECT_EQ(nullptr, framework::GetQtRootObject());
    const QStringList paths = QCoreApplication::libraryPaths();
    framework::InstallQt(QString(), true);
    EXPECT_EQ(paths, QCoreApplication::libraryPaths());
    ASSERT_NE(nullptr, framework::GetQtRootObject());
    EXPECT_EQ(host, framework::GetQtRootObject()->parent());
    EXPECT_TRUE(framework::GetGuiSyncContext());
    try {
        framework::InstallQt(QString(), true);
        ADD_FAILURE() << "installed twice";
    } catch (const pyx::CheckFailedException& e) {
        const pyx::string16_t text = e.GetDescription();
        EXPECT_EQ(u"InstallationHelper: created", std::u16string(text.data(), text.size()));
    }
    framework::UninstallQt();
    EXPECT_FALSE(framework::GetGuiSyncContext());
    EXPECT_EQ(host, QCoreApplication::instance());
    EXPECT_TRUE(host->property("vzm_console_6_0_SharedObject").isNull() ||
                !host->property("vzm_console_6_0_SharedObject").isValid());

    testsupport::TempFolder folder;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder / "plugins")));
    framework::InstallQt(QString::fromStdString(folder.Path()), true);
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QString::fromStdString(folder.Path())));
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(QString::fromStdString(folder.Path()) +
                                                          "/plugins"));
}

TEST_F(QtInstallationTest, InstallationFromASecondThreadIsRefused)
{
    std::thread other(
        [] { EXPECT_THROW(framework::InstallQt(QString(), true), pyx::CheckFailedException); });
    other.join();
    EXPECT_EQ(nullptr, framework::GetQtRootObject());
}

TEST_F(QtInstallationTest, MessagesAndNativeEvents)
{
    framework::InstallQt(QString(), true);
    qWarning("on the GUI thread");
    EXPECT_EQ(1, g_messages.load());
    base.Clear();
    std::thread worker([] { qWarning("from a worker"); });
    worker.join();
    EXPECT_EQ(1, g_messages.load());
    const auto traced = base.Find("QtMessageOutputCalllback: ");
    ASSERT_EQ(1u, traced.size());
    EXPECT_EQ(300u, traced[0].level);

    long result = 0;
    int message = 0;
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->filterNativeEvent("test", &message, &result));
    EXPECT_EQ(1, g_filtered.load());
    EXPECT_EQ(7, result);
}

// With the built-in processor Qt's debug messages go into the trace at 800:
// below that level the scripts' debug messages are not even built, while
// Qt's logging filter stays as the application set it.
TEST_F(QtInstallationTest, ScriptsTraceTheirDebugMessagesOnlyWhileTheTracerTakesTheirLevel)
{
    framework::SetQtProcessors(nullptr, nullptr);
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(GetTracer());
    for (const uint32_t level : {500u, 800u}) {
        ASSERT_EQ(pyx::sOK, configurator->SetTraceLevel(level));
        framework::InstallQt(QString(), true);
        EXPECT_TRUE(QLoggingCategory::defaultCategory()->isDebugEnabled()) << level;
        EXPECT_EQ(level >= 800, framework::scriptengine::ScriptDebugMessagesTraced()) << level;
        base.Clear();
        framework::scriptengine::TraceScriptProcessing(QStringLiteral("This.text = 1"));
        EXPECT_EQ(level >= 800, base.Traced("ScriptEngine: ScriptProcessing:")) << level;
        framework::UninstallQt();
        EXPECT_TRUE(QLoggingCategory::defaultCategory()->isDebugEnabled()) << level;
    }
}

// The states of a few categories for every message type, as the filter
// rules give them: Qt's default category, one of an application and one
// under Qt's own "qt." names.
std::vector<bool> FilterStates()
{
    static QLoggingCategory application("vzm.test.application");
    static QLoggingCategory qts("qt.vzm.test");
    std::vector<bool> states;
    for (QLoggingCategory* category : {QLoggingCategory::defaultCategory(), &application, &qts})
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            states.push_back(category->isEnabled(type));
    return states;
}

const char kOtherPluginsText[] = "from another plug-in";
std::atomic<int> g_otherProcessorMessages{0};
std::atomic<int> g_applicationMessages{0};

// The message processor of another plug-in of the family.
void OtherPluginsProcessor(QtMsgType type, const char* message)
{
    if (type == QtDebugMsg && std::string(message) == kOtherPluginsText)
        ++g_otherProcessorMessages;
}

void ApplicationsHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg && text == QLatin1String(kOtherPluginsText))
        ++g_applicationMessages;
}

// Puts `processor` into the family's list of message processors (first),
// or takes it out, as another plug-in's installation does.
void ListProcessor(framework::QtMsgOutputProcessor processor, bool listed)
{
    QObject* shared =
        QCoreApplication::instance()->property("vzm_console_6_0_SharedObject").value<QObject*>();
    ASSERT_NE(nullptr, shared);
    QVariantList list = shared->property("qtMsgOutputProcessor").toList();
    void* entry = reinterpret_cast<void*>(processor);
    if (listed)
        list.prepend(QVariant::fromValue(entry));
    else
        list.removeAll(QVariant::fromValue(entry));
    shared->setProperty("qtMsgOutputProcessor", list);
}

// Qt's logging filter is the process's, and the plug-in leaves it as the
// application set it: at the plug-in's default trace level (which drops
// debug messages) another plug-in's debug message still reaches the
// processors of every plug-in present and the application's own handler
// (exactly as the application's rules let it), and the rules are the
// application's while the plug-in runs and after the last one has gone.
TEST_F(QtInstallationTest, QtsLoggingFilterStaysTheApplications)
{
    framework::SetQtProcessors(nullptr, nullptr); // the plug-in's own processors
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(GetTracer());
    ASSERT_EQ(pyx::sOK, configurator->SetTraceLevel(500));
    for (const char* rules : {"", "*.debug=false\nvzm.test.application.debug=true"}) {
        SCOPED_TRACE(rules);
        QLoggingCategory::setFilterRules(QString::fromLatin1(rules));
        const std::vector<bool> before = FilterStates();
        const int delivered = QLoggingCategory::defaultCategory()->isDebugEnabled() ? 1 : 0;

        framework::InstallQt(QString(), true);
        EXPECT_EQ(before, FilterStates());
        ListProcessor(&OtherPluginsProcessor, true);
        g_otherProcessorMessages = 0;
        qDebug("%s", kOtherPluginsText);
        EXPECT_EQ(delivered, g_otherProcessorMessages.load());

        // The application takes the handler over while the plug-in runs.
        const QtMessageHandler plugins = qInstallMessageHandler(&ApplicationsHandler);
        g_applicationMessages = 0;
        qDebug("%s", kOtherPluginsText);
        qInstallMessageHandler(plugins);
        EXPECT_EQ(delivered, g_applicationMessages.load());

        ListProcessor(&OtherPluginsProcessor, false);
        framework::UninstallQt();
        EXPECT_EQ(before, FilterStates());
    }
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(QtInstallationTest, UninstallFromAWorkerWhileTheGuiThreadWritesMessages)
{
    uitest::Watchdog watchdog(std::chrono::seconds(30));
    framework::InstallQt(QString(), true);
    const auto context = framework::GetGuiSyncContext();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        framework::UninstallQt();
        done = true;
    });
    // The GUI thread keeps writing Qt messages and processing events.
    while (!done) {
        qDebug("tick");
        context->ProcessMessage();
    }
    worker.join();
    EXPECT_EQ(nullptr, framework::GetQtRootObject());
    EXPECT_FALSE(framework::GetGuiSyncContext());
}

TEST_F(QtInstallationTest, AProcessorThatWaitsForAWorkerWritingAWarning)
{
    uitest::Watchdog watchdog(std::chrono::seconds(30));
    framework::InstallQt(QString(), true);
    g_waitForWorker = true;
    qWarning("start");
    EXPECT_FALSE(g_waitForWorker.load());
    EXPECT_EQ(1, g_messages.load());
}

TEST(QtInitLockTest, AbandonedLockReportsOnceThenWorks)
{
    const std::string pid = std::to_string(::getpid());
    std::u16string name = framework::kQtInitLockName;
    name.append(pid.begin(), pid.end());
    name += u".abandon";
    win32::NamedMutex* mutex = win32::CreateNamedMutex(name.c_str());
    ASSERT_NE(nullptr, mutex);
    std::thread holder([&] { win32::LockNamedMutex(mutex); });
    holder.join();
    EXPECT_EQ(win32::kWaitAbandoned, win32::LockNamedMutex(mutex));
    EXPECT_EQ(win32::kWaitObject0, win32::LockNamedMutex(mutex));
    win32::UnlockNamedMutex(mutex);
    win32::CloseNamedMutex(mutex);
}

} // namespace
