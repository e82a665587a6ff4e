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

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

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
// below that level they are off, and the scripts' traces are not built.
TEST_F(QtInstallationTest, DebugMessagesAreOnOnlyWhileTheTracerTakesTheirLevel)
{
    framework::SetQtProcessors(nullptr, nullptr);
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(GetTracer());
    for (const uint32_t level : {500u, 800u}) {
        ASSERT_EQ(pyx::sOK, configurator->SetTraceLevel(level));
        framework::InstallQt(QString(), true);
        EXPECT_EQ(level >= 800, QLoggingCategory::defaultCategory()->isDebugEnabled()) << level;
        base.Clear();
        framework::scriptengine::TraceScriptProcessing(QStringLiteral("This.text = 1"));
        EXPECT_EQ(level >= 800, base.Traced("ScriptEngine: ScriptProcessing:")) << level;
        framework::UninstallQt();
        // The application's own handling again.
        EXPECT_TRUE(QLoggingCategory::defaultCategory()->isDebugEnabled()) << level;
    }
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
