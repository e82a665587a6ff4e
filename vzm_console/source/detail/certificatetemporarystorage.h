// The list of ignored certificates: per server (its storage key), the
// thumbprint of a certificate that was accepted in spite of its faults. The
// list lives in memory while its storage lives, and between storages in the
// current user's named shared memory (win32/file_mapping.h), so that every
// console process of the user sees it: loaded when a storage is built,
// published when it is destroyed.
//
// Shared-memory format, all integers big-endian: the version word (the
// writer puts 1; readers do not examine it), the payload length N, then N
// bytes of CertificateValidationInfo in the binary serializer's format. The
// object has 102400 bytes, so a payload holds at most 102391 bytes. Readers
// take the object's shared lock, writers its exclusive lock. Publishing
// merges: it reads the list as it is then and applies only the entries this
// storage set since its load, so that two processes that ignore different
// certificates keep both.
//
// Not thread-safe: its owner serialises the calls.
#pragma once

#include "certificatevalidationtypes.h"

#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>
#include <vector>

namespace services {
namespace detail {

// The mapping's name and size.
extern const char16_t* const kTemporaryStorageMappingName;
constexpr uint32_t kTemporaryStorageMappingSize = 102400;

// Where the storage's exceptions are located, and their lines.
extern const char* const kTemporaryStorageFile;
constexpr int32_t kRegisterEntryLine = 39;
constexpr int32_t kRegisterInfoLine = 40;
constexpr int32_t kSerializeLine = 156;
constexpr int32_t kTooMuchDataLine = 164;
constexpr int32_t kCreateMappingLine = 176;
constexpr int32_t kCreateStatusLine = 179;
constexpr int32_t kMapForWriteLine = 194;
constexpr int32_t kMapSizeLine = 238;
constexpr int32_t kMapDataLine = 254;
constexpr int32_t kDeserializeLine = 268;

class TemporaryCertificateStorage
{
public:
    // Registers the descriptors with the locator's meta-information provider
    // (its failures leave as exceptions) and loads the list. A null locator
    // raises the invariant "unexpected null pointer".
    explicit TemporaryCertificateStorage(pyx::IServiceLocator* sl);
    TemporaryCertificateStorage(const TemporaryCertificateStorage&) = delete;
    TemporaryCertificateStorage& operator=(const TemporaryCertificateStorage&) = delete;
    // Publishes the list; failures are traced, never thrown.
    ~TemporaryCertificateStorage();

    // A copy of the thumbprint kept for `key` (compared unit by unit), or
    // empty.
    pyx::types::vector_t<uint8_t> FindThumbprint(const pyx::types::string16_t& key) const;
    // Replaces the thumbprint of `key`, or appends an entry for it.
    void SetThumbprint(const pyx::types::string16_t& key,
                       const pyx::types::vector_t<uint8_t>& thumbprint);

private:
    void RegisterMetaInfo();
    void LoadFromSharedMemory() noexcept;
    void SaveToSharedMemory() noexcept;
    void Publish();

    CertificateValidationInfo m_info;
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    // The keys set since the load, in order: what publishing applies.
    std::vector<pyx::types::string16_t> m_changed;
};

} // namespace detail
} // namespace services
