#include "win32/named_mutex.h"

#include "utf.h"
#include "win32/last_error.h"
#include "win32/sync.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace win32 {

namespace {

constexpr uint32_t kErrorNotOwner = 288;
constexpr uint32_t kReady = 0x52454459; // set once the mutex is initialised

// The shared object's layout.
struct SharedMutex
{
    std::atomic<uint32_t> ready;
    // Handles open on the object, all modules and processes together;
    // changed only while holding the mutex.
    uint32_t handles;
    // Set by the last closer before the name is removed: an opener that
    // found the old object must open again.
    uint32_t removed;
    pthread_mutex_t mutex;
};

std::string ObjectName(const std::string& utf8)
{
    return "/vzm" + std::to_string(::geteuid()) + "-mutex-" + utf8;
}

// Every handle maps the object at an address of its own, and so the pthread
// mutex in it. ThreadSanitizer tells mutexes apart by address: to it each
// handle would be a mutex of its own, and an owner locking again through a
// second handle a lock-order inversion. Under the sanitizer the handles of
// one process therefore share one mapping of the object, found in the
// process's map (handles of other modules cannot be reached otherwise) and
// kept until the process ends, so that no handle's address goes away under
// another's. Elsewhere every handle maps and unmaps its own. (g++ marks a
// sanitizer build with __SANITIZE_THREAD__; the platform asks that itself
// rather than the runtime's pyx/tsan_order.h, which sits above it.)
void* MapObject(int fd)
{
#if defined(__SANITIZE_THREAD__)
    struct stat status = {};
    if (::fstat(fd, &status) == 0) {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            // start-end perms offset dev inode path
            std::istringstream fields(line);
            std::string range, perms, offset, device, path;
            unsigned long long inode = 0;
            if (!(fields >> range >> perms >> offset >> device >> inode >> path))
                continue;
            if (inode != status.st_ino || path.rfind("/dev/shm/", 0) != 0 ||
                perms.compare(0, 2, "rw") != 0 || std::stoull(offset, nullptr, 16) != 0)
                continue;
            return reinterpret_cast<void*>(std::stoull(range, nullptr, 16));
        }
    }
#endif
    return ::mmap(nullptr, sizeof(SharedMutex), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
}

void UnmapObject(void* memory)
{
#if defined(__SANITIZE_THREAD__)
    (void)memory;
#else
    ::munmap(memory, sizeof(SharedMutex));
#endif
}

bool InitMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    const bool ok = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                    pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ok;
}

// Locks; an owner that died leaves the mutex inconsistent: it is repaired
// and released, and the lock reports the abandonment.
int LockShared(SharedMutex* shared)
{
    const int result = pthread_mutex_lock(&shared->mutex);
    if (result == EOWNERDEAD) {
        pthread_mutex_consistent(&shared->mutex);
        pthread_mutex_unlock(&shared->mutex);
    }
    return result;
}

} // namespace

class NamedMutex
{
public:
    SharedMutex* shared = nullptr;
    std::string object;
};

NamedMutex* CreateNamedMutex(const char16_t* name)
{
    std::string utf8;
    if (name == nullptr || *name == 0 || !detail::Utf16ToUtf8(name, &utf8) ||
        utf8.find('/') != std::string::npos) {
        SetLastError(kErrorInvalidName);
        return nullptr;
    }
    const std::string object = ObjectName(utf8);
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool created = true;
        int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
        }
        if (fd < 0) {
            if (errno == ENOENT)
                continue; // removed meanwhile
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
        if (created && ::ftruncate(fd, sizeof(SharedMutex)) != 0) {
            SetLastErrorFromErrno(errno);
            ::close(fd);
            ::shm_unlink(object.c_str());
            return nullptr;
        }
        void* memory = MapObject(fd);
        ::close(fd);
        if (memory == MAP_FAILED) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
        auto* shared = static_cast<SharedMutex*>(memory);
        if (created) {
            if (!InitMutex(&shared->mutex)) {
                UnmapObject(memory);
                ::shm_unlink(object.c_str());
                SetLastError(kErrorNotEnoughMemory);
                return nullptr;
            }
            shared->ready.store(kReady);
        } else {
            // The creator initialises the mutex right after creating it.
            for (int wait = 0; shared->ready.load() != kReady && wait < 1000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (shared->ready.load() != kReady) {
                UnmapObject(memory);
                SetLastError(kErrorInvalidHandle);
                return nullptr;
            }
        }
        // Count the handle under the mutex; an abandoned mutex is repaired
        // by the lock and taken again.
        int locked = LockShared(shared);
        if (locked == EOWNERDEAD)
            locked = LockShared(shared);
        if (locked != 0) {
            UnmapObject(memory);
            SetLastErrorFromErrno(locked);
            return nullptr;
        }
        if (shared->removed != 0) {
            pthread_mutex_unlock(&shared->mutex);
            UnmapObject(memory);
            continue;
        }
        ++shared->handles;
        pthread_mutex_unlock(&shared->mutex);
        auto* mutex = new NamedMutex();
        mutex->shared = shared;
        mutex->object = object;
        return mutex;
    }
    SetLastError(kErrorInvalidHandle);
    return nullptr;
}

uint32_t LockNamedMutex(NamedMutex* mutex)
{
    if (mutex == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return kWaitFailed;
    }
    const int result = LockShared(mutex->shared);
    if (result == 0)
        return kWaitObject0;
    if (result == EOWNERDEAD)
        return kWaitAbandoned;
    SetLastErrorFromErrno(result);
    return kWaitFailed;
}

bool UnlockNamedMutex(NamedMutex* mutex)
{
    if (mutex == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if (pthread_mutex_unlock(&mutex->shared->mutex) != 0) {
        SetLastError(kErrorNotOwner);
        return false;
    }
    return true;
}

void CloseNamedMutex(NamedMutex* mutex)
{
    if (mutex == nullptr)
        return;
    SharedMutex* shared = mutex->shared;
    int locked = LockShared(shared);
    if (locked == EOWNERDEAD)
        locked = LockShared(shared);
    if (locked == 0) {
        if (--shared->handles == 0) {
            shared->removed = 1;
            ::shm_unlink(mutex->object.c_str());
        }
        pthread_mutex_unlock(&shared->mutex);
    }
    UnmapObject(shared);
    delete mutex;
}

} // namespace win32
