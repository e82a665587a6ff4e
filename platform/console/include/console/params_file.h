// Parameter-tree files: the text form in which the console host and the
// tests keep policies and tasks (the format is described in
// docs/console-params.md). Every tree survives a write and a read exactly.
#pragma once

#include <console/vdpar.h>

#include <cstddef>
#include <string>

namespace VDPAR {

// Nesting allowed in a file: the root container is level 1, every nested
// params value or array one more.
constexpr size_t kMaxParamsDepth = 512;
// The largest array size a file may declare (unset elements are not
// written, so a small file could otherwise ask for a huge array).
constexpr uint32_t kMaxParamsArraySize = 1u << 24;
// Files larger than this are refused before they are parsed.
constexpr size_t kMaxParamsFileSize = 64u * 1024u * 1024u;

// The text of `params` (null raises VDERR::kInvalidArgument; a tree nested
// deeper than kMaxParamsDepth raises VDERR::kParamsFileSyntax).
VD_API std::string WriteParamsText(const Params* params);
// A new tree (count 1) from `text`. Malformed text raises
// VDERR::kParamsFileSyntax whose message names the line and column; nothing
// is returned then.
VD_API Params* ReadParamsText(const std::string& text);

// Writes the text to a temporary file beside `path` (mode 0600), flushes it
// and renames it over `path`. Failures raise VDERR::kParamsFileIo with the
// path as parameter; the old file is then left as it was.
VD_API void WriteParamsFile(const std::string& path, const Params* params);
// Reads a file written by WriteParamsFile. A missing or unreadable file
// raises VDERR::kParamsFileIo, a file above kMaxParamsFileSize or malformed
// text VDERR::kParamsFileSyntax.
VD_API Params* ReadParamsFile(const std::string& path);
// The same with a bound of the caller's in place of kMaxParamsFileSize, for
// the files that hold data rather than settings (a cluster's VM records).
VD_API Params* ReadParamsFile(const std::string& path, size_t maxSize);

} // namespace VDPAR
