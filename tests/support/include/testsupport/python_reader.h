// A second, independent reader for the files the system writes: a Python 3
// script (standard library only: json, csv, xml.etree, datetime) run in a
// temporary folder. Texts cross between the test and the script as
// hexadecimal UTF-8, so that no shell or console encoding touches them.
#pragma once

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// The bytes of `text` as lower-case hexadecimal digits (Python's bytes.hex).
inline std::string Hex(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0xF]);
    }
    return out;
}

// Writes `script` into `folder` and runs it with python3 and `arguments`
// (each passed as one word); answers what it wrote to standard output. A
// run that does not end with status 0 fails the test.
inline std::string RunPython(const TempFolder& folder, const std::string& script,
                             const std::vector<std::string>& arguments)
{
    const std::string source = folder / "reader.py";
    const std::string output = folder / "reader.out";
    WriteFile(source, script);
    std::string command = "python3 '" + source + "'";
    for (const std::string& argument : arguments) {
        std::string quoted;
        for (char c : argument)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " '" + quoted + "'";
    }
    command += " > '" + output + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(output);
}

} // namespace testsupport
