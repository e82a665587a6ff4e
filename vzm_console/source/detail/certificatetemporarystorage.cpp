/*
 * Keeps a list of server keys and certificate thumbprints that processes share through a named
 * file mapping. The constructor registers the type descriptors and loads the list; lookups and
 * changes then work on the copy in memory, and the destructor publishes. Publishing takes the
 * exclusive lock, reads the shared list again, lays the keys changed here over it and writes the
 * result back. The mapping holds an 8-byte header, whose second big-endian word is the payload
 * length, followed by the serialized list. Loading and saving trace their failures and do not let
 * them out.
 */
#include "detail/certificatetemporarystorage.h"

#include "base_services.h"
#include "storage/ui_trace.h"

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/iallocator.h>
#include <pyx/objclient.h>
#include <pyx/remoting.h>
#include <pyx/results.h>
#include <win32/file_mapping.h>
#include <win32/last_error.h>

#include <algorithm>
#include <cstring>

namespace services {
namespace detail {

// Processes find each other's list by this name alone, so those that are to share decisions must
// use the identical text.
const char16_t* const kTemporaryStorageMappingName =
    u"CertificateInfoTemporaryStorage_{108641CF-E4F1-4BA4-A7E2-515F02B82B8E}";
const char* const kTemporaryStorageFile = "source\\detail\\certificatetemporarystorage";

namespace {

using framework::services::detail::TraceUi;

constexpr uint32_t kHeaderSize = 8;
// Header and payload together fill the mapping: 8 + 102392 = 102400 bytes.
constexpr uint32_t kMaxPayload = kTemporaryStorageMappingSize - kHeaderSize; // 102392
constexpr pyx::result_t kInvalidArgument = static_cast<pyx::result_t>(0x80000046u);
constexpr pyx::result_t kNoBuffer = static_cast<pyx::result_t>(0x8000004Bu);

uint32_t ReadBigEndian(const unsigned char* p)
{
    // Each of the shifted bytes is widened to 32 unsigned bits first; shifted as a plain int, a
    // first byte of 0x80 or more would reach the sign bit. The bytes 00 00 01 2C give 256 + 44 =
    // 300.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void WriteBigEndian(unsigned char* p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
}

// Closes a mapping handle (and so drops its lock) when the scope ends.
class MappingHandle
{
public:
    explicit MappingHandle(win32::Handle handle) : m_handle(handle) {}
    // A copy would close the same handle a second time, and the first close would already have
    // dropped the lock.
    MappingHandle(const MappingHandle&) = delete;
    MappingHandle& operator=(const MappingHandle&) = delete;
    ~MappingHandle()
    {
        if (m_handle)
            win32::CloseHandle(m_handle);
    }
    win32::Handle get() const { return m_handle; }

private:
    win32::Handle m_handle;
};

// Maps the first `bytes` bytes of a mapping for the length of a scope. Mapping can fail, so get()
// must be checked for null before use.
class View
{
public:
    View(win32::Handle mapping, uint32_t access, size_t bytes)
        : m_view(static_cast<unsigned char*>(win32::MapViewOfFile(mapping, access, 0, 0, bytes)))
    {
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    ~View()
    {
        if (m_view)
            win32::UnmapViewOfFile(m_view);
    }
    unsigned char* get() const { return m_view; }

private:
    unsigned char* m_view;
};

// Takes the mapping's lock for readers or, `exclusive`, for a writer; it is
// released when the handle is closed.
void Lock(win32::Handle mapping, bool exclusive, int32_t line)
{
    // The caller passes the line to report, so a failure shows whether loading or publishing was
    // waiting for the lock.
    if (!win32::LockFileMapping(mapping, exclusive))
        throw pyx::CheckFailedException(kTemporaryStorageFile, line)
            << "TemporaryCertificateStorage: Failed to lock temporary certificate storage: "
            << win32::GetLastError();
}

// The list held by the mapping, under the caller's lock. Throws the
// exceptions of the load steps.
CertificateValidationInfo ReadList(pyx::IServiceLocator* locator, win32::Handle mapping)
{
    uint32_t length = 0;
    {
        // The header is mapped by itself because the length has to be known and checked before any
        // payload is copied; the inner scope unmaps it again.
        View header(mapping, win32::kFileMapRead, kHeaderSize);
        if (!header.get())
            throw pyx::CheckFailedException(kTemporaryStorageFile, kMapSizeLine)
                << "TemporaryCertificateStorage: MapViewOfFile failed to read certificate data "
                   "size: "
                << win32::GetLastError();
        length = ReadBigEndian(header.get() + 4);
    }
    // The whole object is mapped, so that one smaller than the format's size
    // reads as absent; the length is compared without adding to it, so that
    // no value can wrap past the check.
    if (length > kMaxPayload)
        throw pyx::CheckFailedException(kTemporaryStorageFile, kMapDataLine)
            << "TemporaryCertificateStorage: MapViewOfFile failed to read certificate data: "
            << win32::kErrorAccessDenied;
    View data(mapping, win32::kFileMapRead, kTemporaryStorageMappingSize);
    if (!data.get())
        throw pyx::CheckFailedException(kTemporaryStorageFile, kMapDataLine)
            << "TemporaryCertificateStorage: MapViewOfFile failed to read certificate data: "
            << win32::GetLastError();
    // The check above keeps length at 102392 or less, so this range ends inside the mapped 102400
    // bytes. The serializer then works on this private copy.
    const std::vector<unsigned char> payload(data.get() + kHeaderSize,
                                             data.get() + kHeaderSize + length);

    CertificateValidationInfo loaded;
    // Starting from a failure makes an empty payload end in the same exception as data that cannot
    // be decoded.
    pyx::result_t result = kInvalidArgument;
    if (!payload.empty()) {
        auto serializer = pyx::GetInterface<pyx::remoting::IRemotingSerializer>(locator);
        pyx::remoting::RemotingByteRange bytes{payload.data(), payload.data() + payload.size()};
        pyx::remoting::RemotingTarget target{&loaded, &kCertificateValidationInfoDescriptor,
                                             nullptr};
        uint32_t consumed = 0;
        result = serializer->DeserializeBlock(bytes, target, &consumed, 0);
        if (target.object)
            target.object->Release();
        // Trailing bytes are as wrong as missing ones.
        if (PYX_SUCCEEDED(result) && consumed != payload.size())
            result = kInvalidArgument;
    }
    // The partly filled `loaded` is dropped by the throw, so callers get a complete list or an
    // exception.
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kTemporaryStorageFile, kDeserializeLine, result)
            << "TemporaryCertificateStorage: MapViewOfFile failed decerialized data from storage";
    return loaded;
}

// The pointer leads into `info` itself, so a write through it changes the list; null means that
// the key is absent.
CertificateValidationInfoEntry* Find(CertificateValidationInfo& info,
                                     const pyx::types::string16_t& key)
{
    for (CertificateValidationInfoEntry& entry : info.entries)
        if (entry.address == key)
            return &entry;
    return nullptr;
}

} // namespace

TemporaryCertificateStorage::TemporaryCertificateStorage(pyx::IServiceLocator* sl)
    : m_locator(CONTRACT_INVARIANT_NOT_NULL(sl))
{
    // The descriptors are registered before loading, which hands the list to the serializer. A
    // failed registration leaves the constructor as an exception, and then the destructor does not
    // run and nothing is published; a failed load just leaves the list empty.
    RegisterMetaInfo();
    LoadFromSharedMemory();
}

TemporaryCertificateStorage::~TemporaryCertificateStorage()
{
    // Runs even when nothing was changed. An exception leaving a destructor would end the program,
    // so the callee catches them all.
    SaveToSharedMemory();
}

pyx::types::vector_t<uint8_t>
TemporaryCertificateStorage::FindThumbprint(const pyx::types::string16_t& key) const
{
    // Searches the list loaded at construction plus this object's own changes. What another
    // process publishes later is not seen here.
    for (const CertificateValidationInfoEntry& entry : m_info.entries)
        if (entry.address == key)
            return entry.thumbprint;
    return {};
}

void TemporaryCertificateStorage::SetThumbprint(const pyx::types::string16_t& key,
                                                const pyx::types::vector_t<uint8_t>& thumbprint)
{
    // Remembers each key once, however often it is set, so that Publish can tell own decisions
    // from entries that were merely loaded.
    if (std::find(m_changed.begin(), m_changed.end(), key) == m_changed.end())
        m_changed.push_back(key);
    if (CertificateValidationInfoEntry* entry = Find(m_info, key)) {
        entry->thumbprint = thumbprint;
        return;
    }
    CertificateValidationInfoEntry entry;
    entry.address = key;
    entry.thumbprint = thumbprint;
    m_info.entries.push_back(entry);
}

void TemporaryCertificateStorage::RegisterMetaInfo()
{
    auto provider = pyx::GetInterface<pyx::IMetaInfoProvider>(m_locator.get());
    pyx::result_t result = provider->RegisterMetaInfo(CertificateValidationInfoEntry::eIID,
                                                      &kCertificateValidationInfoEntryDescriptor);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kTemporaryStorageFile, kRegisterEntryLine, result)
            << "Failed to register metainfo for "
            << "CertificateValidationInfoEntry";
    result = provider->RegisterMetaInfo(CertificateValidationInfo::eIID,
                                        &kCertificateValidationInfoDescriptor);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kTemporaryStorageFile, kRegisterInfoLine, result)
            << "Failed to register metainfo for "
            << "CertificateValidationInfo";
}

void TemporaryCertificateStorage::LoadFromSharedMemory() noexcept
{
    try {
        MappingHandle mapping(
            win32::OpenFileMapping(win32::kFileMapRead, false, kTemporaryStorageMappingName));
        if (!mapping.get()) {
            const uint32_t error = win32::GetLastError();
            // Absent on the first start of a session; anything else (another
            // user's object, open permissions) is a fault, treated as absent.
            TraceUi(error == win32::kErrorFileNotFound ? 700 : 300,
                    "TemporaryCertificateStorage: Failed to open temporary certificate storage: ",
                    error);
            return;
        }
        // The shared lock lasts until `mapping` is destroyed at the end of the try block, which is
        // after the list has been read.
        Lock(mapping.get(), false, kMapSizeLine);
        // m_info is assigned after ReadList has returned, so an exception in there leaves the list
        // empty, as it was at construction.
        m_info = ReadList(m_locator.get(), mapping.get());
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), "UI\t");
    }
}

void TemporaryCertificateStorage::SaveToSharedMemory() noexcept
{
    try {
        Publish();
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), "UI\t");
    }
}

void TemporaryCertificateStorage::Publish()
{
    auto serializer = pyx::GetInterface<pyx::remoting::IRemotingSerializer>(m_locator.get());
    auto allocator = pyx::GetInterface<pyx::IAllocator>(m_locator.get());

    // POSIX objects outlive their handles: the handle is closed in every
    // case, and the list stays until the object is removed.
    MappingHandle mapping(win32::CreateFileMapping(
        win32::kPageReadWrite, 0, kTemporaryStorageMappingSize, kTemporaryStorageMappingName));
    // The status is taken at once, since later calls may overwrite the last error. It is needed
    // even on success, because it tells a newly created object from one that already existed.
    const uint32_t status = win32::GetLastError();
    if (!mapping.get())
        throw pyx::CheckFailedException(kTemporaryStorageFile, kCreateMappingLine)
            << "TemporaryCertificateStorage: Failed to create temporary certificate storage: "
            << status;
    if (status != win32::kErrorSuccess && status != win32::kErrorAlreadyExists)
        throw pyx::CheckFailedException(kTemporaryStorageFile, kCreateStatusLine)
            << "TemporaryCertificateStorage: Wrong status of creating temporary certificate "
               "storage: "
            << status;
    // The exclusive lock is held from here until the handle is closed, covering the read, the
    // merge and the write. Were it taken just for the write, two processes publishing together
    // could each read the old list, and the later one would wipe out the other's decisions.
    Lock(mapping.get(), true, kCreateStatusLine);

    // The list as another process may have left it, with this storage's
    // own decisions applied on top.
    CertificateValidationInfo merged;
    // A new object holds no list yet: its length reads as 0, which ReadList rejects.
    if (status == win32::kErrorAlreadyExists) {
        // If the existing list cannot be read, the fault is traced and `merged` stays empty, so
        // the keys changed here are still published.
        try {
            merged = ReadList(m_locator.get(), mapping.get());
        } catch (...) {
            pyx::detail::TraceError(::GetTracer(), "UI\t");
        }
    }
    // Only changed keys are laid over the shared list. If this storage loaded thumbprint A for a
    // server and another process has since published B, then B stays unless SetThumbprint was
    // called here for that server.
    for (const pyx::types::string16_t& key : m_changed) {
        const CertificateValidationInfoEntry* own = Find(m_info, key);
        if (!own)
            continue;
        if (CertificateValidationInfoEntry* entry = Find(merged, key))
            entry->thumbprint = own->thumbprint;
        else
            merged.entries.push_back(*own);
    }

    void* block = nullptr;
    uint32_t length = 0;
    pyx::result_t result = serializer->SerializeBlock(
        &merged, &kCertificateValidationInfoDescriptor, allocator.get(), &block, &length);
    std::vector<unsigned char> payload;
    // Success without any bytes is turned into a failure, since a stored length of 0 could not be
    // loaded again.
    if (PYX_SUCCEEDED(result) && (!block || length == 0))
        result = kNoBuffer;
    if (block) {
        if (PYX_SUCCEEDED(result))
            payload.assign(static_cast<unsigned char*>(block),
                           static_cast<unsigned char*>(block) + length);
        // The block comes from the allocator given to SerializeBlock and goes back to it before
        // the result is judged, so the throw below cannot leak it.
        allocator->Free(block);
    }
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kTemporaryStorageFile, kSerializeLine, result)
            << "TemporaryCertificateStorage: Failed to serialized CertificateValidationInfo to "
               "blob: "
            << result;
    // The largest payload that passes is 102391 bytes. The check comes before the first write, so
    // a list that is too long leaves the shared one as it was.
    if (payload.size() >= kMaxPayload)
        throw pyx::CheckFailedException(kTemporaryStorageFile, kTooMuchDataLine)
            << "TemporaryCertificateStorage: Too much data to for temporary storage...";

    // Just the part to be written is mapped: a payload of 300 bytes needs 308. The view is
    // declared after the handle and so is unmapped first, before closing the handle drops the
    // lock.
    View view(mapping.get(), win32::kFileMapAllAccess, kHeaderSize + payload.size());
    if (!view.get())
        throw pyx::CheckFailedException(kTemporaryStorageFile, kMapForWriteLine)
            << "TemporaryCertificateStorage: MapViewOfFile failed while creating temporary "
               "certificate storage: "
            << win32::GetLastError();
    WriteBigEndian(view.get(), 1);
    // ReadList takes the payload length from this word, at offset 4. It must be the exact size,
    // because the bytes consumed by the deserializer are compared with it; leftovers of a longer
    // earlier list lie beyond it and are ignored.
    WriteBigEndian(view.get() + 4, static_cast<uint32_t>(payload.size()));
    std::memcpy(view.get() + kHeaderSize, payload.data(), payload.size());
}

} // namespace detail
} // namespace services
