// Helpers shared by the per-user stand-ins (registry, data protection):
// the per-user configuration folder and files that are never left
// half-written. Private to the platform library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win32::internal {

// The folder named by the environment variable `variable` when it is set and
// not empty; otherwise `leaf` below the per-user configuration folder:
// $XDG_CONFIG_HOME/vezmir/<leaf> when XDG_CONFIG_HOME is an absolute path,
// else ~/.config/vezmir/<leaf> (home from $HOME, else the password
// database). Empty when no home folder can be found.
std::string ConfiguredFolder(const char* variable, const char* leaf);

// Creates `path` and every missing parent with mode 0700 (existing folders
// are left as they are). Answers 0 or an errno value.
int MakeFolders(const std::string& path);

// Writes `size` bytes into a new file "<stem>.XXXXXX" with mode 0600 and
// flushes it to disk; on success `tempPath` names it and the caller renames
// or links it into place. On failure no file is left behind. Answers 0 or an
// errno value.
int WriteTemporaryFile(const std::string& stem, const void* data, size_t size,
                       std::string& tempPath);

// Removes the files that WriteTemporaryFile(stem, ...) left behind: regular
// files named "<stem>." and six letters or digits. The caller must know that
// no writer of `stem` is alive, for example by holding the lock that every
// such writer holds from creating its temporary file until renaming it.
// Other names and files that cannot be removed are left alone.
void RemoveTemporaryFiles(const std::string& stem);

// Flushes a folder's entries (after a rename or link into it). Answers 0 or
// an errno value.
int SyncFolder(const std::string& path);

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

} // namespace win32::internal
