/*
 * Fills a GUID with 16 random bytes from the kernel, then overwrites its version and variant bits,
 * so the copy must come before the masking.
 */
#include <win32/guid.h>

#include <win32/last_error.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <sys/random.h>

namespace win32 {

namespace {
int32_t HresultFromWin32(uint32_t error) noexcept
{
    // Error 5 becomes 0x80070005; bits above the low 16 are dropped.
    return static_cast<int32_t>(0x80070000u | (error & 0xFFFFu));
}
} // namespace

int32_t CoCreateGuid(Guid* guid) noexcept
{
    if (!guid)
        return HresultFromWin32(kErrorInvalidParameter);
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        // getrandom may return fewer bytes than asked for, so the next pass continues at filled.
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return HresultFromWin32(SetLastErrorFromErrno(errno));
        }
        filled += static_cast<size_t>(got);
    }
    std::memcpy(guid, bytes, sizeof(bytes));
    // Version 4 in the top bits of Data3, the RFC 4122 variant in Data4[0].
    guid->Data3 = static_cast<uint16_t>((guid->Data3 & 0x0FFFu) | 0x4000u);
    // For example, 0xFF becomes 0xBF.
    guid->Data4[0] = static_cast<uint8_t>((guid->Data4[0] & 0x3Fu) | 0x80u);
    return 0;
}

} // namespace win32
