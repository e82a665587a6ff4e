/*
 * Encrypts and decrypts blobs with AES-256-GCM under a per-user key kept in a file. ProtectData
 * and UnprotectData check their arguments, get the key through LoadKey, run the data through
 * Transform and swap the result into the caller's vector only on full success. Only ProtectData
 * lets LoadKey create a missing key. A blob is a version byte, the nonce, the cipher text and the
 * tag, in that order, and both functions rely on that layout. Errors travel as numbers up to Fail,
 * which records them as the last error.
 */
#include "win32/data_protection.h"

#include "user_support.h"
#include "win32/last_error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

constexpr const char* kKeyFileName = "data_protection.key";
// EVP takes int lengths; larger inputs go through in pieces.
constexpr size_t kChunk = size_t{1} << 30;

// The user's key; wiped when it goes out of scope.
struct Key
{
    uint8_t bytes[kDataProtectionKeySize] = {};
    Key() = default;
    // Copying is barred so that the key stays in the one place the destructor wipes.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // A plain memset of dying memory may be optimised away; OPENSSL_cleanse is not.
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

struct CipherDeleter
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

bool Fail(uint32_t error)
{
    SetLastError(error);
    return false;
}

std::string KeyFolder()
{
    return internal::ConfiguredFolder("VZM_DATA_PROTECTION_DIR", "data-protection");
}

// 0, kErrorFileNotFound when there is no key file, or why it cannot be used.
uint32_t ReadKey(const std::string& path, Key& key)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOENT also covers a missing folder, so LoadKey goes on to create both folder and file.
    if (fd < 0)
        return errno == ENOENT ? kErrorFileNotFound : Win32ErrorFromErrno(errno);
    struct stat st
    {
    };
    uint32_t result = kErrorSuccess;
    // The checks use the open descriptor, so they apply to the very file that is read. Any group
    // or other permission bit disqualifies it: 0640 & 077 is 040 and is refused, 0600 gives 0 and
    // passes.
    if (fstat(fd, &st) != 0)
        result = Win32ErrorFromErrno(errno);
    else if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kDataProtectionKeySize))
        result = kErrorInvalidData;
    else if ((st.st_mode & 077) != 0)
        result = kErrorAccessDenied;
    size_t done = 0;
    // Skipped when a check above failed. A read may deliver fewer bytes than asked, so it repeats
    // until the key is full; an early end of file means the file shrank after fstat.
    while (result == kErrorSuccess && done < sizeof key.bytes) {
        ssize_t got = read(fd, key.bytes + done, sizeof key.bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result = Win32ErrorFromErrno(errno);
        else if (got == 0)
            result = kErrorInvalidData;
        else
            done += static_cast<size_t>(got);
    }
    close(fd);
    return result;
}

// Returns 0 with the key filled in, or an error number. A key file that exists but cannot be used
// is reported, not replaced, since blobs made under the old key would be unreadable with a new
// one.
uint32_t LoadKey(bool create, Key& key)
{
    std::string folder = KeyFolder();
    if (folder.empty())
        return kErrorPathNotFound;
    std::string path = folder + "/" + kKeyFileName;
    uint32_t result = ReadKey(path, key);
    if (result != kErrorFileNotFound || !create)
        return result;

    int err = internal::MakeFolders(folder);
    if (err != 0)
        return Win32ErrorFromErrno(err);
    if (RAND_bytes(key.bytes, sizeof key.bytes) != 1)
        return kErrorNotSupported;
    std::string temp;
    err = internal::WriteTemporaryFile(path, key.bytes, sizeof key.bytes, temp);
    if (err != 0)
        return Win32ErrorFromErrno(err);
    // link, not rename: when another thread or process made a key meanwhile,
    // theirs stays (blobs may already depend on it) and is used instead.
    err = link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    // The temporary name goes whether or not link succeeded; after a success the data lives on
    // under the final name.
    unlink(temp.c_str());
    if (err == EEXIST)
        return ReadKey(path, key);
    if (err != 0)
        return Win32ErrorFromErrno(err);
    // Reached only when this call's own key was linked. If this step fails the error is returned
    // but the key file stays, and the next call finds it through ReadKey.
    err = internal::SyncFolder(folder);
    return err == 0 ? kErrorSuccess : Win32ErrorFromErrno(err);
}

// Runs the data through the cipher in pieces of at most kChunk bytes.
template <typename Update>
bool Transform(EVP_CIPHER_CTX* ctx, const uint8_t* in, size_t size, uint8_t* out, Update update)
{
    // 2.5 GiB goes through as pieces of 1, 1 and 0.5 GiB, each within int range. Size 0 makes no
    // call at all and succeeds.
    for (size_t done = 0; done < size;) {
        size_t piece = std::min(size - done, kChunk);
        int written = 0;
        if (update(ctx, out + done, &written, in + done, static_cast<int>(piece)) != 1 ||
            written != static_cast<int>(piece))
            return false;
        done += piece;
    }
    return true;
}

} // namespace

bool ProtectData(const void* data, size_t size, std::vector<uint8_t>& out)
{
    if (data == nullptr && size != 0)
        return Fail(kErrorInvalidParameter);
    // Keeps the blob size computed below from wrapping round to a small number.
    if (size > std::numeric_limits<size_t>::max() - kDataProtectionOverhead)
        return Fail(kErrorInvalidParameter);
    try {
        Key key;
        uint32_t result = LoadKey(true, key);
        if (result != kErrorSuccess)
            return Fail(result);

        // kDataProtectionOverhead has to equal the version byte, nonce and tag together. For 5
        // bytes of data the tag starts at offset 1 + kDataProtectionNonceSize + 5.
        std::vector<uint8_t> blob(kDataProtectionOverhead + size);
        uint8_t* nonce = blob.data() + 1;
        uint8_t* cipherText = nonce + kDataProtectionNonceSize;
        uint8_t* tag = cipherText + size;
        blob[0] = kDataProtectionVersion;
        // A fresh nonce for every call: GCM loses its protection when a nonce repeats under the
        // same key.
        if (RAND_bytes(nonce, kDataProtectionNonceSize) != 1)
            return Fail(kErrorNotSupported);

        Cipher ctx(EVP_CIPHER_CTX_new());
        int length = 0;
        // The context is set up in steps because the nonce length can be set only after the cipher
        // is chosen and before the nonce is passed. Each step runs only if the ones before it
        // succeeded.
        bool ok =
            ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1;
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN,
                                       static_cast<int>(kDataProtectionNonceSize), nullptr) == 1;
        ok = ok && EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, nonce) == 1;
        // A null output makes this associated data: the version byte is not encrypted, but the tag
        // covers it, so a changed version fails to decrypt.
        ok = ok && EVP_EncryptUpdate(ctx.get(), nullptr, &length, blob.data(), 1) == 1;
        ok = ok && Transform(ctx.get(), static_cast<const uint8_t*>(data), size, cipherText,
                             EVP_EncryptUpdate);
        // GCM has no padding, so the final call writes nothing and length stays 0; the tag can be
        // fetched only after it.
        ok = ok && EVP_EncryptFinal_ex(ctx.get(), tag, &length) == 1 && length == 0;
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG,
                                       static_cast<int>(kDataProtectionTagSize), tag) == 1;
        if (!ok)
            return Fail(kErrorNotSupported);
        out.swap(blob);
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
}

bool UnprotectData(const void* blob, size_t size, std::vector<uint8_t>& out)
{
    if (blob == nullptr && size != 0)
        return Fail(kErrorInvalidParameter);
    const auto* bytes = static_cast<const uint8_t*>(blob);
    // The size test comes first, so bytes[0] is not read from an empty or null blob.
    if (size < kDataProtectionOverhead || bytes[0] != kDataProtectionVersion)
        return Fail(kErrorInvalidData);
    try {
        Key key;
        // No key is created here, since a new one could not open an existing blob; a missing file
        // ends in kErrorFileNotFound.
        uint32_t result = LoadKey(false, key);
        if (result != kErrorSuccess)
            return Fail(result);

        const uint8_t* nonce = bytes + 1;
        const uint8_t* cipherText = nonce + kDataProtectionNonceSize;
        size_t plainSize = size - kDataProtectionOverhead;
        uint8_t tag[kDataProtectionTagSize];
        // The control call below takes a non-const pointer, so the tag is copied out of the const
        // blob.
        std::copy(cipherText + plainSize, cipherText + plainSize + kDataProtectionTagSize, tag);
        std::vector<uint8_t> plain(plainSize);

        Cipher ctx(EVP_CIPHER_CTX_new());
        int length = 0;
        bool ok =
            ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1;
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN,
                                       static_cast<int>(kDataProtectionNonceSize), nullptr) == 1;
        ok = ok && EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, nonce) == 1;
        ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG,
                                       static_cast<int>(kDataProtectionTagSize), tag) == 1;
        if (!ok)
            return Fail(kErrorNotSupported);
        // From here on a failure means the blob does not match the key.
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes, 1) == 1;
        ok = ok && Transform(ctx.get(), cipherText, plainSize, plain.data(), EVP_DecryptUpdate);
        ok = ok && EVP_DecryptFinal_ex(ctx.get(), plain.data() + plainSize, &length) == 1;
        // GCM hands out plain text before the tag is checked in the final call, so the unverified
        // bytes are wiped and never reach the caller.
        if (!ok) {
            OPENSSL_cleanse(plain.data(), plain.size());
            return Fail(kErrorInvalidData);
        }
        out.swap(plain);
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(kErrorNotEnoughMemory);
    }
}

} // namespace win32
