// File checks and file creation as Windows code asks for them. Paths are
// UTF-8. Every function that fails sets the last error (win32/last_error.h)
// from the system's errno and returns it, so that callers see the Windows
// number: 2 for a missing file or folder, 3 for a path that goes through a
// file, 5 for no access, 80 for a file that exists already.
#pragma once

#include <cstdint>

namespace win32 {

constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;
// A symbolic link: the attributes are the link's own, never its target's.
constexpr uint32_t kFileAttributeReparsePoint = 0x400;
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

// The attributes of `path` itself (a symbolic link is not followed):
// kFileAttributeDirectory for a folder, kFileAttributeReparsePoint for a
// symbolic link, kFileAttributeNormal for anything else. A trailing "/" is
// ignored (the root "/" stays). kInvalidFileAttributes with the last error
// set when the path cannot be examined.
uint32_t GetFileAttributes(const char* path);

// Creates the empty file `path`, readable and writable by its owner only,
// and closes it. Fails (80) when anything exists under that name already,
// symbolic links included, so that a file planted beforehand is never
// opened. 0 on success, otherwise the Windows error (also the last error).
uint32_t CreateNewPrivateFile(const char* path);

} // namespace win32
