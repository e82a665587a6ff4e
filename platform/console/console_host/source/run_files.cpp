#include "run_files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace console_host {

void MakeFolders(const std::string& path)
{
    std::string partial;
    std::stringstream parts(path);
    std::string part;
    if (!path.empty() && path[0] == '/')
        partial = "/";
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        partial += part + "/";
        mkdir(partial.c_str(), 0700);
    }
}

// --- FileLock -----------------------------------------------------------------

namespace {

// The process id the holder wrote into its lock file, or "unknown".
std::string Holder(const std::string& lockPath)
{
    char text[32] = {};
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "unknown";
    const ssize_t size = read(fd, text, sizeof text - 1);
    close(fd);
    std::string pid(text, size > 0 ? size_t(size) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    return pid.empty() ? "unknown" : pid;
}

} // namespace

std::unique_ptr<FileLock> FileLock::Take(const std::string& path, bool wait, Outcome& outcome,
                                         std::string& detail)
{
    const std::string lockPath = path + ".lock";
    for (;;) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            outcome = Outcome::kFailed;
            detail = std::strerror(errno);
            return nullptr;
        }
        int locked;
        do
            locked = flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int saved = errno;
            close(fd);
            if (saved == EWOULDBLOCK) {
                outcome = Outcome::kBusy;
                detail = Holder(lockPath);
            } else {
                outcome = Outcome::kFailed;
                detail = std::strerror(saved);
            }
            return nullptr;
        }
        // The holder before us may have removed the name while we waited:
        // then our lock is on a file nobody else will open again.
        struct stat opened;
        struct stat named;
        if (fstat(fd, &opened) == 0 && stat(lockPath.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            const std::string pid = std::to_string(getpid()) + "\n";
            if (ftruncate(fd, 0) != 0 || write(fd, pid.data(), pid.size()) < 0) {
                // The process id is only for the message of a refused run.
            }
            outcome = Outcome::kTaken;
            return std::unique_ptr<FileLock>(new FileLock(lockPath, fd));
        }
        close(fd);
    }
}

FileLock::~FileLock()
{
    unlink(m_lockPath.c_str());
    close(m_fd);
}

// --- ScratchFolder ------------------------------------------------------------

namespace {

constexpr const char kScratchPrefix[] = "vzm-console-host-run-";
constexpr int kAttempts = 16;

// Removes the entries of a flat folder and the folder itself.
void RemoveFlatFolder(const std::string& path)
{
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((path + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

// True when a live process holds the lock of the regular file `path` of
// this user's (an earlier build's run holds the owner lock only).
bool LockHeld(const std::string& path, uid_t user)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat lock;
    const bool held = fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_uid == user &&
                      flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

// Removes the scratch folders in `parent` that no live run of this user
// holds. A run holds a lock on its folder itself from just after mkdtemp
// until the folder is gone, so a folder whose lock is free belongs to a run
// that is dead, whatever it got to (an empty folder, one without the owner
// lock, one half removed). A run that makes its folder this moment finds,
// once it holds the lock, that its folder is gone and makes another. The
// owner lock inside is still held too, for the cleaners of earlier builds,
// and a folder whose owner lock is held is one of their runs and left
// alone: "owner.new" is looked at first, since such a run renames it to the
// owner lock while it is held.
void RemoveLeftFolders(const std::string& parent)
{
    DIR* dir = opendir(parent.c_str());
    if (!dir)
        return;
    const uid_t user = geteuid();
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, sizeof kScratchPrefix - 1, kScratchPrefix) != 0)
            continue;
        const std::string path = parent + "/" + name;
        struct stat named;
        if (lstat(path.c_str(), &named) != 0 || !S_ISDIR(named.st_mode) || named.st_uid != user)
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        if (fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            !LockHeld(path + "/" + ScratchFolder::kOwnerNew, user) &&
            !LockHeld(path + "/" + ScratchFolder::kOwnerLock, user))
            RemoveFlatFolder(path);
        close(fd);
    }
    closedir(dir);
}

} // namespace

std::unique_ptr<ScratchFolder> ScratchFolder::Make(const std::string& parent, std::string& error)
{
    RemoveLeftFolders(parent);
    // A few tries: each one lost to a cleaner that took the new folder for
    // a dead run's before it was locked.
    for (int attempt = 0;; ++attempt) {
        std::string pattern = parent + "/" + kScratchPrefix + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            error = pattern + ": " + std::strerror(errno);
            return nullptr;
        }
        // Until the lock is held another run may take the folder for a dead
        // run's and remove it: then it is made anew.
        const int folderFd = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0) {
            if (errno == ENOENT && attempt < kAttempts)
                continue;
            error = pattern + ": " + std::strerror(errno);
            rmdir(pattern.c_str());
            return nullptr;
        }
        int locked;
        do
            locked = flock(folderFd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat opened;
        struct stat named;
        if (locked != 0) {
            error = pattern + ": " + std::strerror(errno);
            close(folderFd);
            rmdir(pattern.c_str());
            return nullptr;
        }
        if (fstat(folderFd, &opened) != 0 || stat(pattern.c_str(), &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            close(folderFd);
            if (attempt < kAttempts)
                continue;
            error = pattern + ": removed by another run each time it was made";
            return nullptr;
        }
        // The owner lock, for the cleaners of earlier builds, which look at
        // it alone: locked before it gets the name they look for.
        const std::string made = pattern + "/" + kOwnerNew;
        const int fd = open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            rename(made.c_str(), (pattern + "/" + kOwnerLock).c_str()) != 0) {
            error = made + ": " + std::strerror(errno);
            if (fd >= 0)
                close(fd);
            RemoveFlatFolder(pattern);
            close(folderFd);
            return nullptr;
        }
        const std::string pid = std::to_string(getpid()) + "\n";
        if (write(fd, pid.data(), pid.size()) < 0) {
            // The process id is only for whoever looks into the folder.
        }
        return std::unique_ptr<ScratchFolder>(new ScratchFolder(pattern, folderFd, fd));
    }
}

ScratchFolder::~ScratchFolder()
{
    // The folder is flat: the scratch files, their writers' temporaries and
    // the owner lock. Both locks are held until the folder is gone: a run
    // killed half-way leaves a folder whose lock is free.
    RemoveFlatFolder(m_path);
    close(m_ownerFd);
    close(m_folderFd);
}

std::string ScratchFolder::NewFile(const std::string& base)
{
    return m_path + "/" + std::to_string(m_next++) + "-" + base;
}

} // namespace console_host
