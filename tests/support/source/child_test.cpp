/*
 * Runs one test of the current program in a child process, records when an expected line appears
 * in its output, and can end it abruptly. The constructor starts the child with its standard
 * output on a pipe, WaitForLines reads that pipe, and Kill or the destructor reaps the child.
 */
#include <testsupport/child_test.h>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildTest::ChildTest(const std::string& filter)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return;
    // Built before the fork, so that the child does not allocate memory between fork and exec.
    const std::string argument = "--gtest_filter=" + filter;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl("/proc/self/exe", "child_test", "--gtest_also_run_disabled_tests", argument.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return;
    }
    m_pid = child;
    m_output = pipeEnds[0];
}

ChildTest::~ChildTest()
{
    if (m_pid > 0)
        Kill();
    if (m_output >= 0)
        ::close(m_output);
}

// The count is a total since the start, not per call. Reading "tick\nti" records one "tick" and
// keeps "ti" for the next read; end of output before the count gives false.
bool ChildTest::WaitForLines(const std::string& line, size_t count)
{
    char buffer[256];
    while (m_times.size() < count) {
        const ssize_t got = m_output >= 0 ? ::read(m_output, buffer, sizeof buffer) : -1;
        if (got <= 0)
            return false;
        m_pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            if (m_pending.compare(0, end, line) == 0 && end == line.size())
                m_times.push_back(Clock::now());
            else
                m_other.append(m_pending, 0, end + 1);
            m_pending.erase(0, end + 1);
        }
    }
    return true;
}

// True only when SIGKILL ended the child; one that had already exited gives false.
bool ChildTest::Kill()
{
    if (m_pid <= 0)
        return false;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(m_pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    // Keeps a later call from signalling a process id that the system may have reused.
    m_pid = -1;
    return waited > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace testsupport
