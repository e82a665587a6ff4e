// Result codes named by the framework. Texts and the Windows error mapping
// are in results_text.h.
#pragma once

#include <pyx/base.h>

namespace pyx {

constexpr result_t sOK = static_cast<result_t>(0x00000000u);
constexpr result_t sFalse = static_cast<result_t>(0x00000001u);
constexpr result_t eInterfaceNotSupported = static_cast<result_t>(0x80000001u);
constexpr result_t eUnexpected = static_cast<result_t>(0x80000040u);
constexpr result_t eOutOfMemory = static_cast<result_t>(0x80000041u);
constexpr result_t eNotSupported = static_cast<result_t>(0x80000042u);
constexpr result_t eNotImplemented = static_cast<result_t>(0x80000043u);
constexpr result_t eBufferTooSmall = static_cast<result_t>(0x80000044u);
constexpr result_t eAccessDenied = static_cast<result_t>(0x80000045u);
constexpr result_t eInvalidArgument = static_cast<result_t>(0x80000046u);
constexpr result_t eNotMatched = static_cast<result_t>(0x8000004Au);
constexpr result_t eUnspecifiedError = static_cast<result_t>(0x8000004Bu);
constexpr result_t eNotFound = static_cast<result_t>(0x8000004Cu);
constexpr result_t eFound = static_cast<result_t>(0x8000004Du);
constexpr result_t eLocked = static_cast<result_t>(0x8000004Fu);
constexpr result_t eNotLocked = static_cast<result_t>(0x80000050u);
constexpr result_t eOperationCancelled = static_cast<result_t>(0x80000051u);
constexpr result_t eMethodNotFound = static_cast<result_t>(0x80000057u);
constexpr result_t eStackIsEmpty = static_cast<result_t>(0x80000058u);
constexpr result_t eMediaError = static_cast<result_t>(0x80000059u);
constexpr result_t eInvalidSignature = static_cast<result_t>(0x8000005Au);
constexpr result_t eInvalidVersion = static_cast<result_t>(0x8000005Bu);
constexpr result_t eInvalidSize = static_cast<result_t>(0x8000005Cu);
constexpr result_t eInvalidType = static_cast<result_t>(0x8000005Du);
constexpr result_t eInvalidIndex = static_cast<result_t>(0x8000005Eu);
constexpr result_t eOutOfSpace = static_cast<result_t>(0x80000062u);
constexpr result_t eNotReady = static_cast<result_t>(0x80000063u);
constexpr result_t eLessThan = static_cast<result_t>(0x80000064u);
constexpr result_t eMoreThan = static_cast<result_t>(0x80000065u);
constexpr result_t eProhibited = static_cast<result_t>(0x80000066u);
constexpr result_t eAlreadyDone = static_cast<result_t>(0x80000067u);
constexpr result_t eNeedReboot = static_cast<result_t>(0x80000068u);
constexpr result_t eBasesCorrupted = static_cast<result_t>(0x80000069u);
constexpr result_t eInvalidState = static_cast<result_t>(0x8000006Au);
constexpr result_t eNotInitialized = static_cast<result_t>(0x8000006Bu);
constexpr result_t eInsufficientResources = static_cast<result_t>(0x8000006Cu);
constexpr result_t eInvalidResult = static_cast<result_t>(0x80000071u);
constexpr result_t eUnknownException = static_cast<result_t>(0x80000072u);
constexpr result_t eMetaInfoNotFound = static_cast<result_t>(0x80000076u);
constexpr result_t eClassNotFound = static_cast<result_t>(0x80000100u);
constexpr result_t eSettingsAreRequired = static_cast<result_t>(0x80000101u);
constexpr result_t eUnexpectedSettings = static_cast<result_t>(0x80000102u);
constexpr result_t eWrongSettingsType = static_cast<result_t>(0x80000103u);
constexpr result_t ePropertyNotFound = static_cast<result_t>(0x80000180u);
constexpr result_t eOperationTimeout = static_cast<result_t>(0x80000221u);
constexpr result_t eUnspecifiedPlatformError = static_cast<result_t>(0x80010100u);
constexpr result_t eInvalidHandle = static_cast<result_t>(0x80010101u);
constexpr result_t eFileNotFound = static_cast<result_t>(0x80010102u);
constexpr result_t ePathNotFound = static_cast<result_t>(0x80010103u);
constexpr result_t eSharingViolation = static_cast<result_t>(0x80010104u);
constexpr result_t eAlreadyExists = static_cast<result_t>(0x80010105u);
constexpr result_t eWaitAbandoned = static_cast<result_t>(0x80010106u);
constexpr result_t eSymbolNotFound = static_cast<result_t>(0x80010107u);
constexpr result_t eSxsIsIncorrect = static_cast<result_t>(0x80010108u);
constexpr result_t eInvalidPathName = static_cast<result_t>(0x80010109u);
constexpr result_t eCannotOpenAnAnonymousLevelSecurityToken = static_cast<result_t>(0x80010110u);
constexpr result_t ePasswordIsInvalid = static_cast<result_t>(0x80010111u);
constexpr result_t eModuleNotFound = static_cast<result_t>(0x80010112u);
constexpr result_t eSystemImageBadSignature = static_cast<result_t>(0x80010113u);
constexpr result_t eCloudFileRequestAborted = static_cast<result_t>(0x80010114u);
constexpr result_t eMemoryMappingFailed = static_cast<result_t>(0x80010115u);

// Produced by the exception-to-code conversion; no texts of their own.
constexpr result_t eRequireViolation = static_cast<result_t>(0x80000073u);
constexpr result_t eInvariantViolation = static_cast<result_t>(0x80000074u);
constexpr result_t eEnsureViolation = static_cast<result_t>(0x80000075u);

} // namespace pyx
