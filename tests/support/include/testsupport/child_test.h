// One test of this program run again as a child process, for tests that
// kill a writer at a random point of its work: the child runs only the
// named (usually disabled) test, its standard output comes back through a
// pipe, and the parent waits for the lines the child says, then kills it.
//
//     testsupport::ChildTest writer("Suite.DISABLED_Writer");
//     ASSERT_TRUE(writer.WaitForLines("saved", 2));
//     ASSERT_TRUE(writer.Kill()); // SIGKILL, then reaped
//
// The child inherits the environment, so a parent tells it what to do
// through variables (testsupport::ScopedEnv) set before it starts.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

class ChildTest
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts /proc/self/exe with --gtest_also_run_disabled_tests and the
    // filter; started() is false when it could not.
    explicit ChildTest(const std::string& filter);
    // Kills and reaps a child that still runs.
    ~ChildTest();
    ChildTest(const ChildTest&) = delete;
    ChildTest& operator=(const ChildTest&) = delete;

    bool started() const noexcept { return m_pid > 0; }
    pid_t pid() const noexcept { return m_pid; }

    // Reads the child's output until it has said `line` (a whole line)
    // `count` times since it started, noting when each came in `times`;
    // false when the output ends first.
    bool WaitForLines(const std::string& line, size_t count);
    const std::vector<Clock::time_point>& times() const noexcept { return m_times; }
    // What the child wrote that is not one of the counted lines.
    const std::string& output() const noexcept { return m_other; }

    // SIGKILL, then waits for the child; true when the signal ended it
    // (false when it had ended by itself before).
    bool Kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending, m_other;
    std::vector<Clock::time_point> m_times;
};

} // namespace testsupport
