#include "win32/module.h"

#include "utf.h"
#include "win32/last_error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

// Held around every dlopen and dlclose of ours, as the loader holds its own
// lock around a module's static initialisers and destructors. A module freed
// and loaded again may lie at the same address, its new copy's initialisers
// writing what the old copy's destructors read on the thread that freed it.
// The loader's lock orders the two, but the thread sanitizer cannot see it;
// it sees this one. Telling it the order after the free and before the load
// would not do: a load that starts while a free is still running waits
// inside dlopen, past the point where it was told, until the destructors are
// done. Recursive, as the loader's is: an initialiser or destructor may load
// or free a module itself. It adds no wait that the loader's lock does not
// already impose.
std::recursive_mutex g_loaderLock;

void* Open(const char* path, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    return dlopen(path, flags);
}

int Close(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(g_loaderLock);
    return dlclose(handle);
}

void* ToDl(ModuleHandle module)
{
    return reinterpret_cast<void*>(module);
}
ModuleHandle FromDl(void* handle)
{
    return reinterpret_cast<ModuleHandle>(handle);
}

bool HasSlash(const char* path)
{
    return std::strchr(path, '/') != nullptr;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The loader reports failures as text only; these are the Windows errors
// the same failures give there.
uint32_t ErrorFromLoaderText(const char* text)
{
    if (text == nullptr) {
        return kErrorModuleNotFound;
    }
    if (std::strstr(text, "undefined symbol") != nullptr) {
        return kErrorProcNotFound;
    }
    if (std::strstr(text, "No such file") != nullptr ||
        std::strstr(text, "Not a directory") != nullptr) {
        return kErrorModuleNotFound;
    }
    if (std::strstr(text, "Permission denied") != nullptr ||
        std::strstr(text, "Is a directory") != nullptr) {
        return kErrorAccessDenied;
    }
    if (std::strstr(text, "Cannot allocate memory") != nullptr) {
        return kErrorNotEnoughMemory;
    }
    return kErrorBadExeFormat;
}

// Absolute path of a loaded module's file. The loader keeps the path a
// module was opened by (relative ones included) and none for the main
// program, which /proc/self/exe names.
bool AbsolutePath(ModuleHandle module, std::string* path)
{
    const char* loaderPath = nullptr;
    if (module != nullptr) {
        link_map* map = nullptr;
        if (dlinfo(ToDl(module), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            dlerror();
            SetLastError(kErrorInvalidHandle);
            return false;
        }
        if (map->l_name != nullptr && map->l_name[0] != '\0') {
            loaderPath = map->l_name;
        }
    }
    if (loaderPath != nullptr && loaderPath[0] == '/') {
        *path = loaderPath;
        return true;
    }
    char resolved[PATH_MAX];
    if (realpath(loaderPath != nullptr ? loaderPath : "/proc/self/exe", resolved) == nullptr) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    *path = resolved;
    return true;
}

struct LoadedModuleSearch
{
    const char* name;
    bool byPath;
    dev_t device;
    ino_t inode;
    std::string found;
};

int MatchLoadedModule(dl_phdr_info* info, size_t, void* context)
{
    LoadedModuleSearch* search = static_cast<LoadedModuleSearch*>(context);
    const char* loaded = info->dlpi_name;
    if (loaded == nullptr || loaded[0] == '\0') {
        return 0;
    }
    if (search->byPath) {
        struct stat st
        {
        };
        if (stat(loaded, &st) != 0 || st.st_dev != search->device || st.st_ino != search->inode) {
            return 0;
        }
    } else if (std::strcmp(BaseName(loaded), search->name) != 0) {
        return 0;
    }
    search->found = loaded;
    return 1;
}

} // namespace

ModuleHandle LoadModule(const char* utf8Path)
{
    if (utf8Path == nullptr || utf8Path[0] == '\0') {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    if (HasSlash(utf8Path)) {
        // The loader would say "No such file" for a missing dependency too;
        // look at the file itself first.
        struct stat st
        {
        };
        if (stat(utf8Path, &st) != 0) {
            const int err = errno;
            SetLastError(err == ENOENT || err == ENOTDIR ? kErrorModuleNotFound
                                                         : Win32ErrorFromErrno(err));
            return nullptr;
        }
    }
    void* handle = Open(utf8Path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ErrorFromLoaderText(dlerror()));
        return nullptr;
    }
    return FromDl(handle);
}

ModuleHandle LoadModule(const char16_t* path)
{
    if (path == nullptr || path[0] == 0) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    std::string utf8;
    if (!detail::Utf16ToUtf8(path, &utf8)) {
        SetLastError(kErrorInvalidName);
        return nullptr;
    }
    return LoadModule(utf8.c_str());
}

bool FreeModule(ModuleHandle module)
{
    if (module == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if (Close(ToDl(module)) != 0) {
        dlerror();
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    return true;
}

void* GetProcAddress(ModuleHandle module, const char* name)
{
    if (module == nullptr) {
        SetLastError(kErrorInvalidHandle);
        return nullptr;
    }
    if (name == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    dlerror();
    void* address = dlsym(ToDl(module), name);
    if (address == nullptr) {
        dlerror();
        SetLastError(kErrorProcNotFound);
    }
    return address;
}

ModuleHandle FindLoadedModule(const char* utf8Name, bool addReference)
{
    if (utf8Name == nullptr || utf8Name[0] == '\0') {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    LoadedModuleSearch search{utf8Name, HasSlash(utf8Name), 0, 0, {}};
    if (search.byPath) {
        struct stat st
        {
        };
        if (stat(utf8Name, &st) != 0) {
            SetLastError(kErrorModuleNotFound);
            return nullptr;
        }
        search.device = st.st_dev;
        search.inode = st.st_ino;
    }
    // The iteration holds the loader's lock: open the module after it.
    if (dl_iterate_phdr(&MatchLoadedModule, &search) == 0) {
        SetLastError(kErrorModuleNotFound);
        return nullptr;
    }
    void* handle = Open(search.found.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) {
        // Unloaded in the meantime.
        dlerror();
        SetLastError(kErrorModuleNotFound);
        return nullptr;
    }
    if (!addReference) {
        Close(handle);
    }
    return FromDl(handle);
}

ModuleHandle FindLoadedModule(const char16_t* name, bool addReference)
{
    if (name == nullptr || name[0] == 0) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    std::string utf8;
    if (!detail::Utf16ToUtf8(name, &utf8)) {
        SetLastError(kErrorInvalidName);
        return nullptr;
    }
    return FindLoadedModule(utf8.c_str(), addReference);
}

bool PinModule(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        SetLastError(kErrorModuleNotFound);
        return false;
    }
    // The reference taken here is never dropped, and RTLD_NODELETE keeps the
    // mapping even if it were.
    if (Open(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) {
        dlerror();
        SetLastError(kErrorModuleNotFound);
        return false;
    }
    return true;
}

ModuleHandle GetModuleFromAddress(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (address == nullptr ||
        dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        SetLastError(kErrorModuleNotFound);
        return nullptr;
    }
    // The main program has no name; dlopen(nullptr) is its handle.
    const char* name = map->l_name != nullptr && map->l_name[0] != '\0' ? map->l_name : nullptr;
    void* handle = Open(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) {
        dlerror();
        SetLastError(kErrorModuleNotFound);
        return nullptr;
    }
    // Borrowed: the reference count stays as it was.
    Close(handle);
    return FromDl(handle);
}

uint32_t GetModuleFileName(ModuleHandle module, char16_t* buffer, uint32_t size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(kErrorInvalidParameter);
        return 0;
    }
    const std::u16string path = GetModuleFileName(module);
    if (path.empty()) {
        buffer[0] = 0;
        return 0;
    }
    if (path.size() >= size) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        SetLastError(kErrorInsufficientBuffer);
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    return static_cast<uint32_t>(path.size());
}

std::u16string GetModuleFileName(ModuleHandle module)
{
    std::string path;
    if (!AbsolutePath(module, &path)) {
        return {};
    }
    std::u16string utf16;
    if (!detail::Utf8ToUtf16(path, &utf16)) {
        SetLastError(kErrorNoUnicodeTranslation);
        return {};
    }
    return utf16;
}

} // namespace win32
