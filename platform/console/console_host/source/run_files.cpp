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

std::unique_ptr<ScratchFolder> ScratchFolder::Make(const std::string& parent, std::string& error)
{
    std::string pattern = parent + "/vzm-console-host-run-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error = pattern + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ScratchFolder>(new ScratchFolder(pattern));
}

ScratchFolder::~ScratchFolder()
{
    // The folder is flat: the scratch files and their writers' temporaries.
    if (DIR* dir = opendir(m_path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((m_path + "/" + name).c_str());
        }
        closedir(dir);
    }
    rmdir(m_path.c_str());
}

std::string ScratchFolder::NewFile(const std::string& base)
{
    return m_path + "/" + std::to_string(m_next++) + "-" + base;
}

} // namespace console_host
