// What the console host's tests share: the one application of the process,
// reading the host's report, and the set-up of the runs with the product's
// own plug-in (ProductPluginTest).
#pragma once

#include <console/vderr.h>
#include <console_host/host.h>
#include <console_host/sheet.h>

#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace console_host_test {

// The process's application, made on first use on the test thread, which
// thereby becomes the GUI thread; never deleted (the plug-in reuses it).
inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "console_host_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The longest wait for a state of a page: what a loaded machine may need. A
// wait ends as soon as its state holds.
constexpr int kStateWaitMs = 60000;

// Runs the event loop once, then until `done` holds; whether it holds within
// `ms`. (QTest::qWaitFor alone returns at once when `done` holds already,
// before the queued work that would change it has run.)
template <class Done> bool WaitUntil(Done done, int ms = kStateWaitMs)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::qWaitFor(done, ms);
}

// Runs the event loop until no posted event is left: every queued step of
// what the test did last (a commit, the end of an edit, a change notice)
// has run.
inline bool WaitSettled(int ms = kStateWaitMs)
{
    return WaitUntil([] { return !console_host::PostedEventsPending(); }, ms);
}

// Lines of the report that start with `prefix`, in order.
inline std::vector<std::string> Lines(console_host::Host& host, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const auto& line : host.GetReport().Lines())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

// The index of `line` in the report; a failure, and the report's size, when
// it is not there.
inline size_t Position(console_host::Host& host, const std::string& line)
{
    const auto& lines = host.GetReport().Lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return i;
    ADD_FAILURE() << "not in the report: " << line << "\n" << host.GetReport().Text();
    return lines.size();
}

// The console failures the plug-in reports (VDERR::SayFailure) while the
// recorder lives, as "MODULE CODE" each; the default sink again after it.
class ConsoleFailures
{
public:
    ConsoleFailures()
    {
        VDERR::SetFailureSink([this](const VDERR::FailureRecord& record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failures.push_back(record.module + " " + std::to_string(record.code) + " at " +
                                 record.file + ":" + std::to_string(record.line));
        });
    }
    ~ConsoleFailures() { VDERR::SetFailureSink({}); }
    ConsoleFailures(const ConsoleFailures&) = delete;
    ConsoleFailures& operator=(const ConsoleFailures&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_failures;
};

// The lines of the plug-in's trace file in `traceFolder` at level 300 or
// below: the failures (a clean run has none).
inline std::vector<std::string> TracedFailures(const std::string& traceFolder)
{
    std::vector<std::string> failures;
    std::ifstream in(traceFolder + "/trace.log");
    std::string line;
    while (std::getline(in, line)) {
        // "<date> <time>\t<process>\t<level>\t<text>"
        std::istringstream fields(line);
        std::string stamp, process, level;
        if (std::getline(fields, stamp, '\t') && std::getline(fields, process, '\t') &&
            std::getline(fields, level, '\t') && !level.empty() &&
            level.find_first_not_of("0123456789") == std::string::npos && std::stoul(level) <= 300)
            failures.push_back(line);
    }
    return failures;
}

// The child widget named `name`; a failure when there is none.
template <class W> W* Child(QWidget* parent, const char* name)
{
    W* widget = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(nullptr, widget) << name;
    return widget;
}

// Runs with the product's plug-in, started from copies of the build's
// plug-in folder made once per suite, the way the console finds its
// plug-in: copied, not linked, since the service manager refuses modules
// reached through links leading out of its folder. A suite makes its copies
// in its own SetUpTestSuite with CopyPluginFolders.
class ProductPluginTest : public ::testing::Test
{
protected:
    // The standard copy, and with `tenant` one whose product.cfg names the
    // tenant edition. With `keepLoaded` the copies' plug-in module stays
    // loaded for the life of the process: Qt keeps the modules it loaded
    // from a copy (the form host, the Designer widget plug-ins) until the
    // process ends, and the pages of a copy loaded afresh later crash in
    // Qt's event delivery on them; the console loads one plug-in folder.
    static void CopyPluginFolders(bool tenant, bool keepLoaded)
    {
        s_folders = new testsupport::TempFolder;
        std::filesystem::copy(VZM_PLUGIN_DIR_PATH, Standard(),
                              std::filesystem::copy_options::recursive);
        if (tenant) {
            std::filesystem::copy(VZM_PLUGIN_DIR_PATH, Tenant(),
                                  std::filesystem::copy_options::recursive);
            testsupport::WriteFile(Tenant() + "/product.cfg",
                                   "[global]\nProduct=VZMT\nVersion=5.0.0.0\n");
        }
        if (keepLoaded) {
            win32::LoadModule((Standard() + "/vzm_console.so").c_str());
            if (tenant)
                win32::LoadModule((Tenant() + "/vzm_console.so").c_str());
        }
    }
    static void TearDownTestSuite()
    {
        delete s_folders;
        s_folders = nullptr;
    }
    static std::string Standard() { return *s_folders / "plugin"; }
    static std::string Tenant() { return *s_folders / "tenant"; }

    void SetUp() override { App(); }

    // A host over a copy of the plug-in folder and `hostFolder` (made here).
    static console_host::HostOptions
    HostOptionsFor(const std::string& hostFolder, const std::string& language, bool tenant = false)
    {
        std::filesystem::create_directories(hostFolder);
        console_host::HostOptions options;
        options.pluginFolder = tenant ? Tenant() : Standard();
        options.hostFolder = hostFolder;
        options.language = language;
        return options;
    }

    // Where the grabs of the test go: VZM_SCREENSHOTS_DIR keeps them for a
    // look by hand, otherwise the test's folder.
    const std::string& Screenshots()
    {
        if (m_shots.empty()) {
            const char* kept = std::getenv("VZM_SCREENSHOTS_DIR");
            m_shots = kept && *kept ? std::string(kept) : m_temp / "screenshots";
            std::filesystem::create_directories(m_shots);
        }
        return m_shots;
    }
    void Shoot(QWidget* widget, const std::string& name)
    {
        const std::string path = Screenshots() + "/" + name + ".png";
        EXPECT_TRUE(widget->grab().save(QString::fromStdString(path))) << path;
    }

    // The policy (empty `taskType`) or task file of `files` made from the
    // plug-in's defaults, as the console makes a new one; then the objects
    // over it, and the access rights of `rbac` when named.
    static void LoadWithDefaults(console_host::Host& host, console_host::ObjectFiles files,
                                 const std::string& taskType, const std::string& rbac = "")
    {
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
        ASSERT_EQ(console_host::kExitOk, host.ApplyDefaults(0, taskType))
            << host.GetReport().Text();
        files.rbac = rbac;
        ASSERT_EQ(console_host::kExitOk, host.LoadObjects(files));
    }

    testsupport::TempFolder m_temp;

private:
    static inline testsupport::TempFolder* s_folders = nullptr;
    std::string m_shots;
};

} // namespace console_host_test
