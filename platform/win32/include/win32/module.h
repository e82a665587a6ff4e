// Dynamic modules (shared objects) with the behaviour Windows code expects of
// its module loader: a handle per load, reference-counted loads and frees,
// exports looked up by name, and Windows error numbers in the thread's last
// error on failure (win32/last_error.h).
//
// Paths are handed to the system as UTF-8; the UTF-16 forms convert first.
// A path containing '/' names one file; a bare name is searched for the way
// the system loader searches (LD_LIBRARY_PATH, the run path, the system
// folders). All symbols of a module are bound when it is loaded, so that a
// missing import fails the load as it would on Windows.
#pragma once

#include <cstdint>
#include <string>

namespace win32 {

// Opaque handle of a loaded module. Null means "no module"; where a function
// takes a module, null stands for the main program.
struct ModuleTag;
using ModuleHandle = ModuleTag*;

// Loads a module, or adds a reference to it when it is already loaded.
// Returns null on failure with the last error set:
//   87  null or empty path;
//   123 a UTF-16 path that is not valid UTF-16;
//   126 the file, or a module it depends on, does not exist;
//   127 a symbol the module imports is not exported by any loaded module;
//   193 the file is not a loadable module (wrong format or architecture);
//   5   the file or a folder on its path may not be read.
ModuleHandle LoadModule(const char16_t* path);
ModuleHandle LoadModule(const char* utf8Path);

// Drops one reference taken by LoadModule or FindLoadedModule; the module is
// unloaded with its last reference. A null handle fails with 6.
bool FreeModule(ModuleHandle module);

// Address of an export by its exact (undecorated) name; null on failure with
// 6 for a null module, 87 for a null name, 127 when there is no such export.
void* GetProcAddress(ModuleHandle module, const char* name);

// Finds a module that is already loaded and returns its handle without
// loading anything. A name containing '/' matches the module loaded from that
// file (however the path was spelt when it was loaded); a bare name matches
// the file name of a loaded module, case-sensitively. With addReference the
// caller owns one reference and frees it with FreeModule; without, the handle
// is valid only while the module stays loaded. Fails with 126 when no loaded
// module matches, 87 for a null or empty name.
ModuleHandle FindLoadedModule(const char16_t* name, bool addReference);
ModuleHandle FindLoadedModule(const char* utf8Name, bool addReference);

// The module that contains an address (a function or a variable of the
// module), without changing its reference count; lets code find the file it
// was loaded from. Fails with 126 when no module contains the address.
ModuleHandle GetModuleFromAddress(const void* address);

// Keeps the module that contains `address` loaded until the process ends,
// whatever FreeModule calls follow (GetModuleHandleEx with the pin flag).
// Fails with 126 when no module contains the address.
bool PinModule(const void* address);

// Absolute path of a module's file (the main program's for null), in UTF-16.
// Copies at most size - 1 units and a terminator into buffer and returns the
// number of units copied without the terminator. When the path does not fit,
// the buffer holds its first size - 1 units, the result is size and the last
// error is 122. Returns 0 on failure with the last error set (87 for a null
// buffer or size 0, 1113 for a path that is not valid UTF-8).
uint32_t GetModuleFileName(ModuleHandle module, char16_t* buffer, uint32_t size);

// The same as a string; empty on failure with the last error set.
std::u16string GetModuleFileName(ModuleHandle module);

} // namespace win32
