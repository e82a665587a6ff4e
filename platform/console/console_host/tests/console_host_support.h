// What the console host's tests share: the one application of the process
// and reading the host's report.
#pragma once

#include <console_host/host.h>

#include <QApplication>

#include <gtest/gtest.h>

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

} // namespace console_host_test
