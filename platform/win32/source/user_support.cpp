#include "user_support.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win32::internal {

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return std::string();
}

} // namespace

std::string ConfiguredFolder(const char* variable, const char* leaf)
{
    const char* configured = std::getenv(variable);
    if (configured && *configured)
        return configured;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/vezmir/" + leaf;
    std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return home + "/.config/vezmir/" + leaf;
}

int MakeFolders(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    struct stat st
    {
    };
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    std::string parent = FolderOf(path);
    if (parent != path && parent != "." && parent != "/") {
        int err = MakeFolders(parent);
        if (err != 0)
            return err;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

int WriteTemporaryFile(const std::string& stem, const void* data, size_t size,
                       std::string& tempPath)
{
    std::string name = stem + ".XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    // mkostemp already creates 0600; set it again so that the mode never
    // depends on how the C library chooses it.
    if (fchmod(fd, 0600) != 0)
        err = errno;
    const auto* p = static_cast<const unsigned char*>(data);
    size_t left = size;
    while (err == 0 && left > 0) {
        ssize_t written = write(fd, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
        } else {
            p += written;
            left -= static_cast<size_t>(written);
        }
    }
    if (err == 0 && fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        unlink(name.c_str());
        return err;
    }
    tempPath = name;
    return 0;
}

void RemoveTemporaryFiles(const std::string& stem)
{
    const std::string folder = FolderOf(stem);
    const size_t slash = stem.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? stem : stem.substr(slash + 1)) + ".";
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return;
    // The names first: the folder is not changed while it is being read.
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            random = random && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        if (random)
            stale.push_back(folder + "/" + name);
    }
    closedir(entries);
    for (const std::string& path : stale) {
        struct stat st
        {
        };
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(path.c_str());
    }
}

int SyncFolder(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return err;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace win32::internal
