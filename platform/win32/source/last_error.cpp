#include "win32/last_error.h"

#include <cerrno>

namespace win32 {

namespace {
thread_local uint32_t t_lastError = kErrorSuccess;

struct ErrnoMapping
{
    int err;
    uint32_t win32;
};

// What a Windows caller would have been told for the same failure. Where
// Windows has several candidates, the one its file and thread operations
// report is chosen (EEXIST from an exclusive create is "file exists").
constexpr ErrnoMapping kErrnoTable[] = {
    {EPERM, kErrorAccessDenied},
    {ENOENT, kErrorFileNotFound},
    {ESRCH, kErrorInvalidHandle},
    {EINTR, kErrorOperationAborted},
    {EIO, kErrorIoDevice},
    {ENXIO, kErrorFileNotFound},
    {E2BIG, kErrorInvalidParameter},
    {ENOEXEC, kErrorBadExeFormat},
    {EBADF, kErrorInvalidHandle},
    {EAGAIN, kErrorNotEnoughQuota},
    {ENOMEM, kErrorNotEnoughMemory},
    {EACCES, kErrorAccessDenied},
    {EFAULT, kErrorInvalidParameter},
    {EBUSY, kErrorBusy},
    {EEXIST, kErrorFileExists},
    {EXDEV, kErrorNotSameDevice},
    {ENODEV, kErrorFileNotFound},
    {ENOTDIR, kErrorPathNotFound},
    {EISDIR, kErrorAccessDenied},
    {EINVAL, kErrorInvalidParameter},
    {ENFILE, kErrorTooManyOpenFiles},
    {EMFILE, kErrorTooManyOpenFiles},
    {ETXTBSY, kErrorSharingViolation},
    {EFBIG, kErrorFileTooLarge},
    {ENOSPC, kErrorDiskFull},
    {ESPIPE, kErrorSeek},
    {EROFS, kErrorWriteProtect},
    {EMLINK, kErrorTooManyLinks},
    {EPIPE, kErrorBrokenPipe},
    {EDOM, kErrorInvalidParameter},
    {ERANGE, kErrorArithmeticOverflow},
    {EDEADLK, kErrorPossibleDeadlock},
    {ENAMETOOLONG, kErrorFilenameExceedsRange},
    {ENOSYS, kErrorInvalidFunction},
    {ENOTEMPTY, kErrorDirNotEmpty},
    {ELOOP, kErrorCantResolveFilename},
    {EOVERFLOW, kErrorArithmeticOverflow},
    {EILSEQ, kErrorNoUnicodeTranslation},
    {ENOTSUP, kErrorNotSupported},
    {ETIMEDOUT, kErrorTimeout},
    {EDQUOT, kErrorDiskQuotaExceeded},
    {ECANCELED, kErrorCancelled},
};
} // namespace

uint32_t GetLastError() noexcept
{
    return t_lastError;
}

void SetLastError(uint32_t error) noexcept
{
    t_lastError = error;
}

uint32_t Win32ErrorFromErrno(int err) noexcept
{
    if (err == 0)
        return kErrorSuccess;
    // Raw system calls report -errno; treat both signs alike.
    if (err < 0)
        err = -err;
    for (const ErrnoMapping& mapping : kErrnoTable) {
        if (mapping.err == err)
            return mapping.win32;
    }
    // EWOULDBLOCK and EOPNOTSUPP share values with EAGAIN and ENOTSUP on Linux;
    // anything else keeps its errno value behind the application bit.
    return kErrorCustomerBit | static_cast<uint32_t>(err);
}

uint32_t SetLastErrorFromErrno(int err) noexcept
{
    const uint32_t error = Win32ErrorFromErrno(err);
    t_lastError = error;
    return error;
}

} // namespace win32
