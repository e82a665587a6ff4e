#include "win32/registry.h"

#include "registry_hive.h"
#include "user_support.h"
#include "win32/last_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace win32 {

using internal::RegNode;
using internal::RegValue;

namespace {

// What a hive file was when it was last read or written. Together with the
// file's closing digest (Hive::digest) it tells whether the file changed since:
// the digest catches a replacement that reuses an inode within one tick of
// the file-system clock.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t mtimeSec = 0;
    int64_t mtimeNsec = 0;

    static FileIdentity Of(const struct stat& st)
    {
        FileIdentity id;
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.size = st.st_size;
        id.mtimeSec = st.st_mtim.tv_sec;
        id.mtimeNsec = st.st_mtim.tv_nsec;
        return id;
    }

    bool operator==(const FileIdentity& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
    }
};

struct Hive
{
    std::string folder;
    std::string file;
    std::string lockFile;
    bool loaded = false;
    FileIdentity identity;
    std::array<uint8_t, internal::kRegDigestSize> digest{};
    std::unique_ptr<RegNode> root;
};

bool SameDigest(int fd, const Hive& hive)
{
    std::array<uint8_t, internal::kRegDigestSize> tail{};
    if (hive.identity.size < static_cast<off_t>(tail.size()))
        return false;
    off_t at = hive.identity.size - static_cast<off_t>(tail.size());
    return pread(fd, tail.data(), tail.size(), at) == static_cast<ssize_t>(tail.size()) &&
           tail == hive.digest;
}

} // namespace

struct RegKeyObject
{
    Hive* hive;
    std::vector<std::u16string> path; // folded names from the hive root
    uint32_t access;
};

namespace {

struct RegistryState
{
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Hive>> hives; // by file path
    std::unordered_set<RegKeyObject*> handles;
};

RegistryState& State()
{
    // Never destroyed: handles may still be closed by static destructors.
    static RegistryState* state = new RegistryState;
    return *state;
}

const char* HiveName(RegKey key)
{
    if (key == kRegLocalMachine)
        return "HKEY_LOCAL_MACHINE";
    if (key == kRegCurrentUser)
        return "HKEY_CURRENT_USER";
    return nullptr;
}

// Where a handle or hive root points: the hive, the key path, the rights.
struct Location
{
    Hive* hive = nullptr;
    std::vector<std::u16string> path;
    uint32_t access = 0;
    bool isRoot = false;
};

uint32_t Locate(RegistryState& state, RegKey key, Location& where)
{
    if (const char* name = HiveName(key)) {
        std::string folder = internal::ConfiguredFolder("VZM_REGISTRY_ROOT", "registry");
        if (folder.empty())
            return kErrorPathNotFound;
        std::string file = folder + "/" + name + ".hive";
        auto& hive = state.hives[file];
        if (!hive) {
            hive = std::make_unique<Hive>();
            hive->folder = folder;
            hive->file = file;
            hive->lockFile = folder + "/" + name + ".lock";
        }
        where.hive = hive.get();
        where.path.clear();
        where.access = kKeyAllAccess;
        where.isRoot = true;
        return kErrorSuccess;
    }
    if (key == nullptr || state.handles.count(key) == 0)
        return kErrorInvalidHandle;
    where.hive = key->hive;
    where.path = key->path;
    where.access = key->access;
    where.isRoot = false;
    return kErrorSuccess;
}

// Splits a key path into names; one trailing backslash is allowed.
uint32_t SplitPath(const char16_t* subKey, std::vector<std::u16string>& names)
{
    names.clear();
    if (subKey == nullptr || *subKey == 0)
        return kErrorSuccess;
    std::u16string path(subKey);
    if (path.back() == u'\\')
        path.pop_back();
    size_t start = 0;
    while (true) {
        size_t end = path.find(u'\\', start);
        std::u16string name = path.substr(start, end == std::u16string::npos ? end : end - start);
        if (name.empty())
            return kRegErrorBadPathname;
        names.push_back(std::move(name));
        if (end == std::u16string::npos)
            return kErrorSuccess;
        start = end + 1;
    }
}

// Brings the hive in memory up to the file's content.
uint32_t Refresh(Hive& hive)
{
    int fd = open(hive.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Win32ErrorFromErrno(errno);
        // No file yet: an empty hive (a vanished file also reads as empty).
        if (!hive.loaded || hive.identity.exists) {
            hive.root = std::make_unique<RegNode>();
            hive.identity = FileIdentity();
            hive.loaded = true;
        }
        return kErrorSuccess;
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return Win32ErrorFromErrno(err);
    }
    FileIdentity identity = FileIdentity::Of(st);
    if (hive.loaded && hive.identity == identity && SameDigest(fd, hive)) {
        close(fd);
        return kErrorSuccess;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return kRegErrorCorrupt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            err = errno;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    close(fd);
    hive.loaded = false;
    hive.root.reset();
    if (err != 0)
        return Win32ErrorFromErrno(err);
    std::unique_ptr<RegNode> root =
        done == bytes.size() ? internal::ParseHive(bytes.data(), bytes.size()) : nullptr;
    if (!root)
        return kRegErrorCorrupt;
    hive.root = std::move(root);
    hive.identity = identity;
    std::copy(bytes.end() - hive.digest.size(), bytes.end(), hive.digest.begin());
    hive.loaded = true;
    return kErrorSuccess;
}

// Writes the hive in memory to its file by atomic replace.
uint32_t Store(Hive& hive)
{
    std::vector<uint8_t> bytes = internal::SerializeHive(*hive.root);
    if (bytes.empty())
        return kErrorNotEnoughMemory;
    std::string temp;
    int err = internal::WriteTemporaryFile(hive.file, bytes.data(), bytes.size(), temp);
    if (err != 0)
        return Win32ErrorFromErrno(err);
    if (rename(temp.c_str(), hive.file.c_str()) != 0) {
        err = errno;
        unlink(temp.c_str());
        return Win32ErrorFromErrno(err);
    }
    err = internal::SyncFolder(hive.folder);
    struct stat st
    {
    };
    if (stat(hive.file.c_str(), &st) == 0) {
        hive.identity = FileIdentity::Of(st);
        std::copy(bytes.end() - hive.digest.size(), bytes.end(), hive.digest.begin());
    } else {
        hive.loaded = false; // read it again next time
    }
    return err == 0 ? kErrorSuccess : Win32ErrorFromErrno(err);
}

// Runs `change` on the current content of the hive while holding the hive's
// file lock, so that writers in other processes neither interleave nor lose
// each other's changes, and stores the result when `change` reports one.
template <typename Change> uint32_t Modify(Hive& hive, Change change)
{
    int err = internal::MakeFolders(hive.folder);
    if (err != 0)
        return Win32ErrorFromErrno(err);
    int lockFd = open(hive.lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return Win32ErrorFromErrno(errno);
    while (flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            err = errno;
            close(lockFd);
            return Win32ErrorFromErrno(err);
        }
    }
    // Every writer of the hive holds this lock from creating its temporary
    // file until renaming it, so a temporary file seen now was left by a
    // writer that died (killed in mid-write): it goes.
    internal::RemoveTemporaryFiles(hive.file);
    uint32_t result = kErrorSuccess;
    try {
        result = Refresh(hive);
        bool changed = false;
        if (result == kErrorSuccess)
            result = change(*hive.root, changed);
        if (result == kErrorSuccess && changed)
            result = Store(hive);
    } catch (const std::bad_alloc&) {
        result = kErrorNotEnoughMemory;
    }
    if (result != kErrorSuccess)
        hive.loaded = false; // memory may be ahead of the file: read it again
    close(lockFd);           // releases the lock
    return result;
}

RegNode* Find(RegNode& root, const std::vector<std::u16string>& path, size_t count)
{
    RegNode* node = &root;
    for (size_t i = 0; i < count && node; ++i)
        node = node->Child(path[i]);
    return node;
}

// The key a handle names; null when it no longer exists.
RegNode* KeyOf(Hive& hive, const Location& where)
{
    return Find(*hive.root, where.path, where.path.size());
}

RegKey NewHandle(RegistryState& state, Hive* hive, std::vector<std::u16string> path,
                 uint32_t access)
{
    auto handle = std::make_unique<RegKeyObject>(RegKeyObject{hive, std::move(path), access});
    state.handles.insert(handle.get());
    return handle.release();
}

// The frame of the functions below, which answer Windows error numbers and
// never throw: under the registry's lock, `body` gets the state and the
// location of `key`, once the handle holds any of the `access` rights (none
// asked for: 0). Memory running out is reported as such.
template <typename Body> uint32_t OnKey(RegKey key, uint32_t access, Body body)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    try {
        Location where;
        const uint32_t err = Locate(state, key, where);
        if (err != kErrorSuccess)
            return err;
        if (access != 0 && (where.access & access) == 0)
            return kErrorAccessDenied;
        return body(state, where);
    } catch (const std::bad_alloc&) {
        return kErrorNotEnoughMemory;
    }
}

} // namespace

uint32_t OpenRegistryKey(RegKey parent, const char16_t* subKey, uint32_t access, RegKey* result)
{
    if (result == nullptr)
        return kErrorInvalidParameter;
    *result = nullptr;
    return OnKey(parent, 0, [&](RegistryState& state, const Location& where) -> uint32_t {
        std::vector<std::u16string> names;
        uint32_t err = SplitPath(subKey, names);
        if (err == kErrorSuccess)
            err = Refresh(*where.hive);
        if (err != kErrorSuccess)
            return err;
        RegNode* node = KeyOf(*where.hive, where);
        if (node == nullptr)
            return kRegErrorKeyDeleted;
        std::vector<std::u16string> path = where.path;
        for (const std::u16string& name : names) {
            path.push_back(internal::FoldRegistryName(name));
            node = node->Child(path.back());
            if (node == nullptr)
                return kErrorFileNotFound;
        }
        *result = NewHandle(state, where.hive, std::move(path), access);
        return kErrorSuccess;
    });
}

uint32_t CreateRegistryKey(RegKey parent, const char16_t* subKey, uint32_t access, RegKey* result,
                           uint32_t* disposition)
{
    if (result == nullptr)
        return kErrorInvalidParameter;
    *result = nullptr;
    return OnKey(parent, 0, [&](RegistryState& state, const Location& where) -> uint32_t {
        std::vector<std::u16string> names;
        uint32_t err = SplitPath(subKey, names);
        if (err != kErrorSuccess)
            return err;
        if (where.path.size() + names.size() > internal::kRegMaxDepth)
            return kErrorInvalidParameter;
        std::vector<std::u16string> path = where.path;
        bool created = false;
        err = Modify(*where.hive, [&](RegNode& root, bool& changed) -> uint32_t {
            RegNode* node = Find(root, where.path, where.path.size());
            if (node == nullptr)
                return kRegErrorKeyDeleted;
            for (const std::u16string& name : names) {
                path.push_back(internal::FoldRegistryName(name));
                RegNode* child = node->Child(path.back());
                if (child == nullptr) {
                    if (!where.isRoot && (where.access & kKeyCreateSubKey) == 0)
                        return kErrorAccessDenied;
                    auto fresh = std::make_unique<RegNode>();
                    fresh->name = name;
                    child = fresh.get();
                    node->children.emplace(path.back(), std::move(fresh));
                    created = true;
                }
                node = child;
            }
            changed = created;
            return kErrorSuccess;
        });
        if (err != kErrorSuccess)
            return err;
        if (disposition)
            *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
        *result = NewHandle(state, where.hive, std::move(path), access);
        return kErrorSuccess;
    });
}

uint32_t QueryRegistryValue(RegKey key, const char16_t* name, uint32_t* type, uint8_t* data,
                            uint32_t* byteCount)
{
    if (data != nullptr && byteCount == nullptr)
        return kErrorInvalidParameter;
    return OnKey(key, kKeyQueryValue, [&](RegistryState&, const Location& where) -> uint32_t {
        const uint32_t err = Refresh(*where.hive);
        if (err != kErrorSuccess)
            return err;
        RegNode* node = KeyOf(*where.hive, where);
        if (node == nullptr)
            return kRegErrorKeyDeleted;
        RegValue* value = node->Value(internal::FoldRegistryName(name ? name : u""));
        if (value == nullptr)
            return kErrorFileNotFound;
        if (type)
            *type = value->type;
        auto size = static_cast<uint32_t>(value->data.size());
        if (data != nullptr) {
            if (*byteCount < size) {
                *byteCount = size;
                return kErrorMoreData;
            }
            if (size > 0)
                std::memcpy(data, value->data.data(), size);
        }
        if (byteCount)
            *byteCount = size;
        return kErrorSuccess;
    });
}

uint32_t SetRegistryValue(RegKey key, const char16_t* name, uint32_t type, const uint8_t* data,
                          uint32_t byteCount)
{
    if (data == nullptr && byteCount != 0)
        return kErrorInvalidParameter;
    return OnKey(key, kKeySetValue, [&](RegistryState&, const Location& where) -> uint32_t {
        return Modify(*where.hive, [&](RegNode& root, bool& changed) -> uint32_t {
            RegNode* node = Find(root, where.path, where.path.size());
            if (node == nullptr)
                return kRegErrorKeyDeleted;
            std::u16string valueName(name ? name : u"");
            std::u16string folded = internal::FoldRegistryName(valueName);
            RegValue* value = node->Value(folded);
            if (value == nullptr) {
                node->values.emplace_back();
                value = &node->values.back();
                value->name = std::move(valueName);
                value->folded = std::move(folded);
            }
            value->type = type;
            value->data.assign(data, data + byteCount);
            changed = true;
            return kErrorSuccess;
        });
    });
}

uint32_t CloseRegistryKey(RegKey key)
{
    if (HiveName(key))
        return kErrorSuccess;
    RegistryState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (key == nullptr || state.handles.erase(key) == 0)
        return kErrorInvalidHandle;
    delete key;
    return kErrorSuccess;
}

} // namespace win32
