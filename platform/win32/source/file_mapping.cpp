// Named mappings over POSIX shared-memory objects (win32/file_mapping.h).
#include "win32/file_mapping.h"

#include "kernel_object.h"
#include "utf.h"
#include "win32/last_error.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

constexpr const char* kPrefixVariable = "VZM_SHM_PREFIX";

// Holds the descriptor it owns, the access it was opened with and the size measured at that
// moment. The size is not read again, so MapViewOfFile checks its bounds against that figure.
class MappingObject final : public KernelObject
{
public:
    MappingObject(int fd, bool writable, uint64_t size)
        : KernelObject(Kind::kFileMapping), m_fd(fd), m_writable(writable), m_size(size)
    {
    }
    // Views already mapped outlive this close, because mmap keeps its own reference to the object.
    ~MappingObject() override { ::close(m_fd); }

    bool Wait(uint32_t) override
    {
        SetLastError(kErrorInvalidHandle);
        return false;
    }

    int fd() const { return m_fd; }
    bool writable() const { return m_writable; }
    uint64_t size() const { return m_size; }

private:
    const int m_fd;
    const bool m_writable;
    const uint64_t m_size;
};

// Views by address, with their lengths, for UnmapViewOfFile.
std::mutex g_viewsLock;
// Guarded by g_viewsLock. An entry lives from a successful MapViewOfFile to its UnmapViewOfFile,
// whether or not the handle is still open.
std::map<const void*, size_t> g_views;

Handle Fail(uint32_t error)
{
    SetLastError(error);
    return nullptr;
}

// Refuses an object that another user could have planted or changed, or
// that is too small for `minimumSize`; answers its size.
uint32_t CheckObject(int fd, uint64_t minimumSize, uint64_t* size)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        return Win32ErrorFromErrno(errno);
    // Any group or other permission bit refuses the object: 0600 & 077 is 0, but 0640 & 077 is
    // 040.
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0 ||
        static_cast<uint64_t>(status.st_size) < minimumSize)
        return kErrorAccessDenied;
    *size = static_cast<uint64_t>(status.st_size);
    return kErrorSuccess;
}

// The checked object behind an open descriptor, as a handle; the descriptor
// is closed on failure.
Handle Adopt(int fd, bool writable, uint64_t minimumSize, uint32_t lastError)
{
    uint64_t size = 0;
    if (const uint32_t error = CheckObject(fd, minimumSize, &size)) {
        ::close(fd);
        return Fail(error);
    }
    Handle handle = new (std::nothrow) MappingObject(fd, writable, size);
    if (!handle) {
        ::close(fd);
        return Fail(kErrorNotEnoughMemory);
    }
    // Set on success too, as this is how a caller of CreateFileMapping tells a new object from one
    // that was already there.
    SetLastError(lastError);
    return handle;
}

MappingObject* AsMapping(Handle handle)
{
    // Null and the all-ones value are ruled out before kind() reads the object; the kind tag then
    // makes the static_cast valid.
    if (handle == nullptr || reinterpret_cast<uintptr_t>(handle) == ~uintptr_t{0} ||
        handle->kind() != KernelObject::Kind::kFileMapping)
        return nullptr;
    return static_cast<MappingObject*>(handle);
}

} // namespace

// With user id 1000, prefix "t-" and name "Foo" the result is "/t-vzm1000-Foo", so processes meet
// on a name only if their user ids and prefixes match. An empty result means the name cannot be
// used, and the caller picks the error code.
std::string FileMappingObjectName(const char16_t* name)
{
    std::string utf8;
    if (!name || !*name || !detail::Utf16ToUtf8(name, &utf8) || utf8.find('/') != std::string::npos)
        return {};
    const char* prefix = std::getenv(kPrefixVariable);
    std::string object = "/";
    if (prefix)
        object += prefix;
    // The search starts past the leading slash, so it finds only one that came from the prefix.
    if (object.find('/', 1) != std::string::npos)
        return {};
    object += "vzm" + std::to_string(::geteuid()) + "-" + utf8;
    return object;
}

// For an existing object the requested size is only a minimum: asking for 4096 when it has 8192
// gives a handle of size 8192 and kErrorAlreadyExists.
Handle CreateFileMapping(uint32_t protect, uint32_t sizeHigh, uint32_t sizeLow,
                         const char16_t* name)
{
    const uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    if (protect != kPageReadWrite || size == 0 || !name || !*name)
        return Fail(kErrorInvalidParameter);
    const std::string object = FileMappingObjectName(name);
    if (object.empty())
        return Fail(kErrorInvalidName);
    // O_EXCL makes creation atomic, so only one of several racing callers sizes the object; the
    // others get EEXIST and open it below.
    int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // The umask may only take bits away; 0600 is set whatever it is.
        if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            // Taken before the cleanup calls, which may overwrite errno.
            const uint32_t error = Win32ErrorFromErrno(errno);
            ::shm_unlink(object.c_str());
            ::close(fd);
            return Fail(error);
        }
        return Adopt(fd, true, size, kErrorSuccess);
    }
    if (errno != EEXIST)
        return Fail(Win32ErrorFromErrno(errno));
    fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return Fail(Win32ErrorFromErrno(errno));
    return Adopt(fd, true, size, kErrorAlreadyExists);
}

// The bool is ignored; the descriptor is close-on-exec regardless. The minimum size of 0 accepts
// an object of any length.
Handle OpenFileMapping(uint32_t access, bool, const char16_t* name)
{
    const std::string object = FileMappingObjectName(name);
    if (object.empty())
        return Fail(name && *name ? kErrorInvalidName : kErrorInvalidParameter);
    const bool writable = (access & kFileMapWrite) != 0;
    const int fd = ::shm_open(object.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
    if (fd < 0)
        return Fail(Win32ErrorFromErrno(errno));
    return Adopt(fd, writable, 0, kErrorSuccess);
}

void* MapViewOfFile(Handle handle, uint32_t access, uint32_t offsetHigh, uint32_t offsetLow,
                    size_t bytes)
{
    MappingObject* mapping = AsMapping(handle);
    if (!mapping) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    const bool write = (access & kFileMapWrite) != 0;
    if (offset % static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) != 0) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    // The offset is compared first, so the subtraction cannot wrap. With size 10000 and offset
    // 4096, at most 5904 bytes may be asked for.
    if ((write && !mapping->writable()) || offset > mapping->size() ||
        bytes > mapping->size() - offset) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    // Zero asks for the rest of the object, 5904 bytes in that case. An offset equal to the size
    // leaves nothing and is refused below, as mmap rejects a zero length.
    if (bytes == 0)
        bytes = static_cast<size_t>(mapping->size() - offset);
    if (bytes == 0) {
        SetLastError(kErrorAccessDenied);
        return nullptr;
    }
    void* view = ::mmap(nullptr, bytes, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                        mapping->fd(), static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    // Adding the entry may throw; the view is then unmapped, since UnmapViewOfFile could not find
    // it.
    try {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        g_views[view] = bytes;
    } catch (...) {
        ::munmap(view, bytes);
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    return view;
}

// Takes exactly the address MapViewOfFile returned; one further inside a view is not found.
bool UnmapViewOfFile(const void* view)
{
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(g_viewsLock);
        const auto found = g_views.find(view);
        if (found == g_views.end()) {
            SetLastError(kErrorInvalidAddress);
            return false;
        }
        bytes = found->second;
        // Erased before the munmap: once the range is free, another thread may map a view at the
        // same address, and a later erase would drop its entry.
        g_views.erase(found);
    }
    ::munmap(const_cast<void*>(view), bytes);
    return true;
}

// Blocks until the lock is granted. flock ties it to the open file description, so exclusive locks
// through two handles on one name conflict even within one process. Locking the same handle again
// converts the lock and does not nest.
bool LockFileMapping(Handle handle, bool exclusive)
{
    MappingObject* mapping = AsMapping(handle);
    if (!mapping) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    int result = 0;
    while ((result = ::flock(mapping->fd(), exclusive ? LOCK_EX : LOCK_SH)) != 0 &&
           errno == EINTR) {
    }
    if (result != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

bool UnlockFileMapping(Handle handle)
{
    MappingObject* mapping = AsMapping(handle);
    if (!mapping) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if (::flock(mapping->fd(), LOCK_UN) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

// Removes only the name: open handles and views keep the object alive, and a later
// CreateFileMapping with that name makes a separate one.
bool RemoveFileMapping(const char16_t* name)
{
    const std::string object = FileMappingObjectName(name);
    if (object.empty()) {
        SetLastError(kErrorInvalidName);
        return false;
    }
    if (::shm_unlink(object.c_str()) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

} // namespace win32
