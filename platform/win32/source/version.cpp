#include "win32/version.h"

#include "win32/last_error.h"

#include <array>
#include <cstddef>
#include <tuple>

namespace win32 {
namespace {

constexpr uint32_t kErrorOldWinVersion = 1150;

// The bit positions of the fields, in the order of the type mask bits.
constexpr std::array<uint32_t, 5> kFields = {kVerMinorVersion, kVerMajorVersion, kVerBuildNumber,
                                             kVerServicePackMinor, kVerServicePackMajor};

int FieldIndex(uint32_t typeBit) noexcept
{
    for (size_t i = 0; i < kFields.size(); ++i)
        if (kFields[i] == typeBit)
            return static_cast<int>(i);
    return -1;
}

uint8_t ConditionOf(uint64_t mask, uint32_t typeBit) noexcept
{
    const int index = FieldIndex(typeBit);
    return index < 0 ? 0 : static_cast<uint8_t>((mask >> (index * 3)) & 0x7);
}

uint64_t FieldValue(const OsVersionInfo& info, uint32_t typeBit) noexcept
{
    switch (typeBit) {
    case kVerMinorVersion:
        return info.minorVersion;
    case kVerMajorVersion:
        return info.majorVersion;
    case kVerBuildNumber:
        return info.buildNumber;
    case kVerServicePackMinor:
        return info.servicePackMinor;
    default:
        return info.servicePackMajor;
    }
}

template <class T> bool Meets(const T& running, const T& wanted, uint8_t condition) noexcept
{
    switch (condition) {
    case kVerEqual:
        return running == wanted;
    case kVerGreater:
        return running > wanted;
    case kVerGreaterEqual:
        return running >= wanted;
    case kVerLess:
        return running < wanted;
    default:
        return running <= wanted;
    }
}

} // namespace

OsVersionInfo GetRunningVersion() noexcept
{
    OsVersionInfo info;
    info.majorVersion = 10;
    info.minorVersion = 0;
    info.buildNumber = 19045;
    return info;
}

uint64_t VerSetConditionMask(uint64_t mask, uint32_t typeBit, uint8_t condition) noexcept
{
    const int index = FieldIndex(typeBit);
    if (index < 0 || condition < kVerEqual || condition > kVerLessEqual)
        return mask;
    const int shift = index * 3;
    return (mask & ~(uint64_t{0x7} << shift)) | (uint64_t{condition} << shift);
}

bool VerifyVersionInfo(const OsVersionInfo& wanted, uint32_t typeMask,
                       uint64_t conditionMask) noexcept
{
    if (typeMask == 0) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    for (uint32_t field : kFields)
        if ((typeMask & field) && ConditionOf(conditionMask, field) == 0) {
            SetLastError(kErrorInvalidParameter);
            return false;
        }

    const OsVersionInfo running = GetRunningVersion();
    uint32_t rest = typeMask;
    // The version proper (major, minor, service-pack major) orders as one
    // number when its selected parts share one condition.
    constexpr uint32_t kVersion = kVerMajorVersion | kVerMinorVersion | kVerServicePackMajor;
    const uint32_t versionParts = typeMask & kVersion;
    if (versionParts) {
        uint8_t shared = 0;
        bool same = true;
        for (uint32_t field : {kVerMajorVersion, kVerMinorVersion, kVerServicePackMajor})
            if (versionParts & field) {
                const uint8_t condition = ConditionOf(conditionMask, field);
                same = same && (shared == 0 || shared == condition);
                shared = condition;
            }
        if (same) {
            auto key = [versionParts](const OsVersionInfo& info) {
                return std::make_tuple((versionParts & kVerMajorVersion) ? info.majorVersion : 0u,
                                       (versionParts & kVerMinorVersion) ? info.minorVersion : 0u,
                                       (versionParts & kVerServicePackMajor) ? info.servicePackMajor
                                                                             : 0u);
            };
            if (!Meets(key(running), key(wanted), shared)) {
                SetLastError(kErrorOldWinVersion);
                return false;
            }
            rest &= ~versionParts;
        }
    }
    for (uint32_t field : kFields)
        if ((rest & field) && !Meets(FieldValue(running, field), FieldValue(wanted, field),
                                     ConditionOf(conditionMask, field))) {
            SetLastError(kErrorOldWinVersion);
            return false;
        }
    return true;
}

} // namespace win32
