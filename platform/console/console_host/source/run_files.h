// What one run of the console host owns on disk besides the files it edits:
// advisory locks on those files, so that two runs never edit one file, and
// a private scratch folder, so that two runs never share a working copy.
#pragma once

#include <memory>
#include <string>

namespace console_host {

// An advisory lock (flock) held for the life of the object. It lies on
// "<path>.lock" beside the file, not on the file itself: every write
// replaces the file by rename, and a lock on it would stay with the old
// inode while the next run locks the new one. The lock file is removed
// before the lock is released; a taker re-checks after locking that the
// name still leads to the inode it locked, so a removal never lets two
// runs hold the lock at once.
class FileLock
{
public:
    enum class Outcome
    {
        kTaken,
        kBusy,   // another run holds it (only when not waiting)
        kFailed, // the lock file cannot be made
    };

    // Takes the lock of `path`, waiting for it when `wait` is true.
    // `detail` receives the holder's process id on kBusy, the system's
    // reason on kFailed.
    static std::unique_ptr<FileLock> Take(const std::string& path, bool wait, Outcome& outcome,
                                          std::string& detail);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(std::string lockPath, int fd) : m_lockPath(std::move(lockPath)), m_fd(fd) {}

    std::string m_lockPath;
    int m_fd;
};

// A folder of mode 0700 made by mkdtemp in `parent`
// ("vzm-console-host-run-XXXXXX"), removed with its files by the
// destructor. Its run holds a lock (flock) on the folder itself, and one on
// "owner.lock" inside, for as long as it lives: a run that is killed, at any
// point, leaves the folder behind but not the locks, and the next Make in
// that parent removes such folders.
class ScratchFolder
{
public:
    // Null with `error` set when the folder cannot be made. Removes first
    // the folders of this user in `parent` that no live run holds: whose
    // own lock, owner lock and "owner.new" lock are all free (an empty
    // folder, one without its owner lock, one half removed). A folder whose
    // lock a live process holds is left alone, as are other users' folders
    // and other names.
    static std::unique_ptr<ScratchFolder> Make(const std::string& parent, std::string& error);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // A path inside that was never handed out before, ending in `base`.
    std::string NewFile(const std::string& base);

    // The name of the owner's lock inside the folder, and the name it has
    // while it is made.
    static constexpr const char* kOwnerLock = "owner.lock";
    static constexpr const char* kOwnerNew = "owner.new";

private:
    ScratchFolder(std::string path, int folderFd, int ownerFd)
        : m_path(std::move(path)), m_folderFd(folderFd), m_ownerFd(ownerFd)
    {
    }

    std::string m_path;
    int m_folderFd;
    int m_ownerFd;
    unsigned m_next = 0;
};

// Makes every missing folder of `path` with mode 0700.
void MakeFolders(const std::string& path);

} // namespace console_host
