// The calling thread's last error, as Windows code expects it: every stand-in
// operation that fails stores a Windows error number here before it returns
// its failure value, and callers read it back with GetLastError().
// Every shared object that links this library carries its own copy (nothing
// of it is exported), so the last error is read in the module that set it.
#pragma once

#include <cstdint>

namespace win32 {

// Windows error numbers used by the stand-ins and their callers.
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorInvalidData = 13;
constexpr uint32_t kErrorOutOfMemory = 14;
constexpr uint32_t kErrorNotSameDevice = 17;
constexpr uint32_t kErrorNoMoreFiles = 18;
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorSeek = 25;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorNotSupported = 50;
constexpr uint32_t kErrorFileExists = 80;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorBrokenPipe = 109;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorModuleNotFound = 126;
constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorDirNotEmpty = 145;
constexpr uint32_t kErrorMaxThreadsReached = 164;
constexpr uint32_t kErrorBusy = 170;
constexpr uint32_t kErrorAlreadyExists = 183;
constexpr uint32_t kErrorBadExeFormat = 193;
constexpr uint32_t kErrorFilenameExceedsRange = 206;
constexpr uint32_t kErrorFileTooLarge = 223;
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorWaitTimeout = 258;
constexpr uint32_t kErrorNoMoreItems = 259;
constexpr uint32_t kErrorTooManyPosts = 298;
constexpr uint32_t kErrorInvalidAddress = 487;
constexpr uint32_t kErrorArithmeticOverflow = 534;
constexpr uint32_t kErrorOperationAborted = 995;
constexpr uint32_t kErrorNoUnicodeTranslation = 1113;
constexpr uint32_t kErrorIoDevice = 1117;
constexpr uint32_t kErrorPossibleDeadlock = 1131;
constexpr uint32_t kErrorTooManyLinks = 1142;
constexpr uint32_t kErrorNotFound = 1168;
constexpr uint32_t kErrorCancelled = 1223;
constexpr uint32_t kErrorDiskQuotaExceeded = 1295;
constexpr uint32_t kErrorTimeout = 1460;
constexpr uint32_t kErrorNotEnoughQuota = 1816;
constexpr uint32_t kErrorCantResolveFilename = 1921;

// Bit 29 marks an error number as application-defined; Windows never sets it.
// An errno with no Windows counterpart is reported as this bit ORed with the
// errno value, so that the original cause is never lost.
constexpr uint32_t kErrorCustomerBit = 0x20000000u;

// The calling thread's last error; 0 until something sets it.
uint32_t GetLastError() noexcept;
void SetLastError(uint32_t error) noexcept;

// Translates a POSIX errno value into the Windows error number a Windows
// caller would have seen for the same failure (ENOENT -> 2, EACCES -> 5,
// EINVAL -> 87, ...). 0 gives 0; an errno with no counterpart gives
// kErrorCustomerBit | err.
uint32_t Win32ErrorFromErrno(int err) noexcept;

// Sets the last error from an errno value and returns the Windows number.
uint32_t SetLastErrorFromErrno(int err) noexcept;

} // namespace win32
