// Where a test's screenshots go. With VZM_SCREENSHOTS_DIR set they are kept
// for a look by hand in <VZM_SCREENSHOTS_DIR>/<test>; otherwise they go to
// <TMPDIR>/screenshots/<test>, inside the folder that the test program
// removes at its end, so that a plain run writes nothing into the build tree.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// The folder for the screenshots of `test`, made when missing.
inline std::string ScreenshotFolder(const std::string& test)
{
    const char* kept = std::getenv("VZM_SCREENSHOTS_DIR");
    const char* temporary = std::getenv("TMPDIR");
    const std::string base =
        kept && *kept ? std::string(kept)
                      : std::string(temporary && *temporary ? temporary : "/tmp") + "/screenshots";
    const std::string folder = base + "/" + test;
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace testsupport
