// Basic types of the pyx component framework: result codes and ids.
#pragma once

#include <cstdint>

namespace pyx {

// A result code: negative is a failure, zero or positive a success.
using result_t = int32_t;
// Interface and class ids are plain 32-bit numbers.
using iid_t = uint32_t;
using clsid_t = uint32_t;

} // namespace pyx

#define PYX_SUCCEEDED(_result) (static_cast<::pyx::result_t>(_result) >= 0)
#define PYX_FAILED(_result) (static_cast<::pyx::result_t>(_result) < 0)

// Marks the entry points of a module (extern "C" exports keep default
// visibility while the rest of the deliverable is hidden).
#define PYX_EXPORT __attribute__((visibility("default")))
