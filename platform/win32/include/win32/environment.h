// The process environment as Windows code reads it: the whole block of
// variables, and the folder for temporary files.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// A copy of the process environment block: one "name=value" entry per
// variable, in block order, with the bytes the process holds (UTF-8 by this
// build's convention, not checked here). An entry without "=" is kept as it
// is. Changing the environment from another thread meanwhile is a race, as
// it is for the C library.
std::vector<std::string> GetEnvironmentStrings();

// The folder for temporary files, ending with "/": TMPDIR when it is set
// and not empty, otherwise "/tmp/". The folder is not checked to exist.
std::string GetTempPath();

} // namespace win32
