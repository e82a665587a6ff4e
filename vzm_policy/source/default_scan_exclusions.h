// The files and folders that the complete default policies exclude from
// anti-malware scanning.
#pragma once

#include <profile_store_schema/structures.h>

#include <cstddef>

namespace vzm {

constexpr size_t kDefaultExcludeMaskCount = 135;
constexpr size_t kDefaultRecursiveFolderCount = 102;

// Appends one text to the filter's excludeMasks.
void AddExcludeMask(profile_store::FileFilterProfile& filter, const char16_t* mask);
// Appends one recursive entry with `path` to the filter's paths.
void AddRecursivePath(profile_store::FileFilterProfile& filter, const char16_t* path);

// Appends the 135 default file masks to excludeMasks and the 102 default
// folders (recursive) to paths, after what the lists hold; compares nothing
// and touches no other field. Throws std::bad_alloc when memory runs out;
// the lists may then hold part of the set.
void AddDefaultScanExclusions(profile_store::FileFilterProfile& filter);

} // namespace vzm
