// Data protection for the current user, as Windows code expects it: bytes
// protected by one call can be turned back only by the same user, and a blob
// that was changed, cut short or made by another user is refused.
//
// Protection is AES-256-GCM with the user's key, a 32-byte random key kept in
// <folder>/data_protection.key with mode 0600. The folder is
// $VZM_DATA_PROTECTION_DIR when that is set and not empty, otherwise
// $XDG_CONFIG_HOME/vezmir/data-protection, otherwise
// ~/.config/vezmir/data-protection; it is looked up on every call, so that a
// test can point it at a temporary folder. The key is created (folder mode
// 0700) by the first ProtectData; it is never replaced: a key file of the
// wrong size, or one that the group or others may access, is refused.
//
// A blob is, in this order: the format version (one byte, 1), the 12-byte
// nonce, the ciphertext (as long as the plaintext), the 16-byte GCM tag. The
// version byte is authenticated with the ciphertext.
//
// Both functions may be called from several threads at once. They answer
// true on success; on failure they answer false, set the thread's last error
// (win32/last_error.h) and leave `out` untouched:
//   kErrorInvalidParameter  data null with a size other than 0;
//   kErrorInvalidData       blob too short, of another version, changed, or
//                           protected with another key; key file damaged;
//   kErrorFileNotFound      UnprotectData without any key of this user;
//   kErrorAccessDenied      the key file is open to the group or others;
//   kErrorPathNotFound      no key folder could be determined;
//   kErrorNotSupported      the cipher or the random source failed;
//   others                  the file-system error, as an errno-based number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win32 {

constexpr uint8_t kDataProtectionVersion = 1;
constexpr size_t kDataProtectionKeySize = 32;
constexpr size_t kDataProtectionNonceSize = 12;
constexpr size_t kDataProtectionTagSize = 16;
// Version, nonce and tag: the size of the blob of an empty plaintext.
constexpr size_t kDataProtectionOverhead = 1 + kDataProtectionNonceSize + kDataProtectionTagSize;

// Protects `size` bytes at `data` (null when size is 0) into `out`.
bool ProtectData(const void* data, size_t size, std::vector<uint8_t>& out);

// Turns a blob of ProtectData back into its bytes.
bool UnprotectData(const void* blob, size_t size, std::vector<uint8_t>& out);

} // namespace win32
