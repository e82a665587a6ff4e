/*
 * Copies the process environment into strings and picks the temporary folder, ending in a slash.
 */
#include "win32/environment.h"

#include <cstdlib>

extern char** environ;

namespace win32 {

std::vector<std::string> GetEnvironmentStrings()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::string GetTempPath()
{
    const char* configured = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so back() always has a character.
    std::string folder = configured && *configured ? configured : "/tmp";
    if (folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace win32
