// Operating-system version checks. The system asks whether it runs on at
// least a given Windows version, to choose between the older and newer
// forms of a few windows. This stand-in answers as Windows 10.0 without a
// service pack (build 19045), so every "at least Vista" check holds.
#pragma once

#include <cstdint>

namespace win32 {

struct OsVersionInfo
{
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint16_t servicePackMajor = 0;
    uint16_t servicePackMinor = 0;
};

// Fields of OsVersionInfo a check compares (type mask bits).
constexpr uint32_t kVerMinorVersion = 0x0000001;
constexpr uint32_t kVerMajorVersion = 0x0000002;
constexpr uint32_t kVerBuildNumber = 0x0000004;
constexpr uint32_t kVerServicePackMinor = 0x0000010;
constexpr uint32_t kVerServicePackMajor = 0x0000020;

// Conditions of a condition mask.
constexpr uint8_t kVerEqual = 1;
constexpr uint8_t kVerGreater = 2;
constexpr uint8_t kVerGreaterEqual = 3;
constexpr uint8_t kVerLess = 4;
constexpr uint8_t kVerLessEqual = 5;

// The version this stand-in reports.
OsVersionInfo GetRunningVersion() noexcept;

// `mask` with `condition` recorded for the one field `typeBit`; an unknown
// field or condition leaves the mask as it was.
uint64_t VerSetConditionMask(uint64_t mask, uint32_t typeBit, uint8_t condition) noexcept;

// True when the running version meets `wanted` on every field of `typeMask`
// under its condition of `conditionMask`. The major version, minor version
// and service-pack major version are compared as one number, highest part
// first, when they share one ordering condition: 10.0 is at least 6.1.
// Fails with last error 1150 (the version does not meet the check) or 87
// (an empty type mask, or a field without a condition).
bool VerifyVersionInfo(const OsVersionInfo& wanted, uint32_t typeMask,
                       uint64_t conditionMask) noexcept;

} // namespace win32
