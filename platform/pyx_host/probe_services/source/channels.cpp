#include "channels.h"

#include <pyx/guarded.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <win32/last_error.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace probe_services {

pyx::result_t ResultFromErrno(int err) noexcept
{
    return pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(err));
}

namespace {

// Writes the whole range, retrying after interruptions and short writes.
pyx::result_t WriteAll(int fd, const char* data, size_t size) noexcept
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return ResultFromErrno(errno);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return pyx::sOK;
}

bool PathExists(const std::string& path) noexcept
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string RolledName(const std::string& path, uint32_t index)
{
    return path + "." + std::to_string(index);
}

} // namespace

// ---------------------------------------------------------------------------

pyx::result_t DefaultChannel::Write(uint32_t, const char* text, uint32_t length)
{
    if (!text && length)
        return pyx::eInvalidArgument;
    // One write per line keeps lines of several threads apart.
    return pyx::Guarded([&]() -> pyx::result_t {
        std::string line(text ? text : "", length);
        line.push_back('\n');
        return WriteAll(STDERR_FILENO, line.data(), line.size());
    });
}

pyx::result_t DefaultChannel::Flush()
{
    return pyx::sOK; // standard error is not buffered here
}

// ---------------------------------------------------------------------------

pyx::result_t FormattingChannel::SetFormat(uint32_t format)
{
    if (format & ~uint32_t(kAll))
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_format = format;
    return pyx::sOK;
}

pyx::result_t FormattingChannel::GetFormat(uint32_t* format)
{
    if (!format)
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_mutex);
    *format = m_format;
    return pyx::sOK;
}

pyx::result_t FormattingChannel::GetTracesChannel(pyx::ITracesChannel** channel)
{
    if (!channel)
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_mutex);
    pyx::objptr_t<pyx::ITracesChannel> copy(m_inner);
    *channel = copy.Detach();
    return pyx::sOK;
}

pyx::result_t FormattingChannel::SetTracesChannel(pyx::ITracesChannel* channel)
{
    if (!channel)
        return pyx::eInvalidArgument;
    if (channel == static_cast<pyx::ITracesChannel*>(this))
        return pyx::eInvalidArgument; // would write into itself for ever
    pyx::objptr_t<pyx::ITracesChannel> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_inner;
        m_inner = channel;
    }
    return pyx::sOK; // the old channel is released outside the lock
}

pyx::result_t FormattingChannel::Write(uint32_t level, const char* text, uint32_t length)
{
    if (!text && length)
        return pyx::eInvalidArgument;
    pyx::objptr_t<pyx::ITracesChannel> inner;
    uint32_t format;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        inner = m_inner;
        format = m_format;
    }
    if (!inner)
        return pyx::sFalse;
    return pyx::Guarded([&]() -> pyx::result_t {
        std::string line;
        line.reserve(48 + length);
        char part[64];
        if (format & kTime) {
            struct timeval now;
            ::gettimeofday(&now, nullptr);
            struct tm local;
            ::localtime_r(&now.tv_sec, &local);
            std::snprintf(part, sizeof(part), "%04d-%02d-%02d %02d:%02d:%02d.%03d\t",
                          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
            line += part;
        }
        if (format & kThread) {
            std::snprintf(part, sizeof(part), "%ld\t", static_cast<long>(::syscall(SYS_gettid)));
            line += part;
        }
        if (format & kLevel) {
            std::snprintf(part, sizeof(part), "%u\t", level);
            line += part;
        }
        line.append(text ? text : "", length);
        return inner->Write(level, line.data(), static_cast<uint32_t>(line.size()));
    });
}

pyx::result_t FormattingChannel::Flush()
{
    pyx::objptr_t<pyx::ITracesChannel> inner;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        inner = m_inner;
    }
    return inner ? inner->Flush() : pyx::sOK;
}

// ---------------------------------------------------------------------------

FileChannel::~FileChannel()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Files the total limit is spread over when the settings set no count.
constexpr uint64_t kFilesForTotal = 100;

// Moves the files of an earlier name, "<stem>" and "<stem>.N", to the
// names of the completed stem, unless files of that name exist already.
void MoveStemFiles(const std::string& stemPath, const std::string& path)
{
    struct stat info;
    if (::stat(stemPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || PathExists(path))
        return;
    if (::rename(stemPath.c_str(), path.c_str()) != 0)
        return;
    for (uint32_t index = 1; index < 0xFFFFFFFEu; ++index) {
        const std::string from = RolledName(stemPath, index);
        const std::string to = RolledName(path, index);
        if (!PathExists(from) || PathExists(to) || ::rename(from.c_str(), to.c_str()) != 0)
            break;
    }
}

} // namespace

pyx::result_t FileChannel::Open(const pyx::FileChannelSettings& settings)
{
    if (settings.fileName.empty() || settings.flags != 0 || settings.reserved != 0)
        return pyx::eInvalidArgument;
    return pyx::Guarded([&]() -> pyx::result_t {
        std::string folder;
        pyx::result_t converted = pyx::text::Utf16ToUtf8(
            settings.folder.data(), settings.folder.data() + settings.folder.size(), folder, 0);
        if (PYX_FAILED(converted))
            return converted;
        std::string name;
        converted = pyx::text::Utf16ToUtf8(
            settings.fileName.data(), settings.fileName.data() + settings.fileName.size(), name, 0);
        if (PYX_FAILED(converted))
            return converted;

        if (!folder.empty()) {
            struct stat info;
            if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return pyx::ePathNotFound;
        }
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path.push_back('/');
        path += name;

        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd >= 0)
            return pyx::eAlreadyDone;
        if (path.back() == '.') {
            // A stem: its bare name would make rolled files "trace..1". The
            // files written under the bare name before are carried over.
            const std::string stemPath = path;
            path += "log";
            MoveStemFiles(stemPath, path);
        }
        m_path = std::move(path);
        m_maxFileSize = settings.maxFileSize;
        m_maxFileCount = settings.maxFileCount;
        m_maxTotalSize = settings.maxTotalSize;
        m_rollSize = m_maxFileSize;
        if (m_maxTotalSize != 0) {
            // Rolling over at the whole total would leave almost nothing of
            // the older lines once the rolled file has to go to keep the
            // total; a share of it keeps all but the oldest share.
            const uint64_t files = m_maxFileCount == 0 ? kFilesForTotal : m_maxFileCount;
            const uint64_t share = std::max<uint64_t>(m_maxTotalSize / files, 1);
            if (m_rollSize == 0 || share < m_rollSize)
                m_rollSize = share;
        }
        const pyx::result_t opened = OpenFile(false);
        if (PYX_FAILED(opened))
            return opened;
        ScanRolled();
        // Files left by earlier runs count at once.
        return MakeRoom(0);
    });
}

pyx::result_t FileChannel::OpenFile(bool truncate)
{
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    if (truncate)
        flags |= O_TRUNC;
    const int fd = ::open(m_path.c_str(), flags, 0666);
    if (fd < 0)
        return ResultFromErrno(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = errno;
        ::close(fd);
        return err ? ResultFromErrno(err) : pyx::eInvalidArgument;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    m_device = static_cast<uint64_t>(info.st_dev);
    m_inode = static_cast<uint64_t>(info.st_ino);
    return pyx::sOK;
}

void FileChannel::ScanRolled()
{
    m_rolled.clear();
    m_rolledTotal = 0;
    struct stat info;
    while (m_rolled.size() < 0xFFFFFFFEu &&
           ::stat(RolledName(m_path, uint32_t(m_rolled.size() + 1)).c_str(), &info) == 0) {
        m_rolled.push_back(static_cast<uint64_t>(info.st_size));
        m_rolledTotal += m_rolled.back();
    }
}

pyx::result_t FileChannel::Refresh()
{
    struct stat info;
    if (::fstat(m_fd, &info) == 0)
        m_size = static_cast<uint64_t>(info.st_size); // other writers' lines count too
    struct stat named;
    if (::stat(m_path.c_str(), &named) == 0 && static_cast<uint64_t>(named.st_dev) == m_device &&
        static_cast<uint64_t>(named.st_ino) == m_inode)
        return pyx::sOK;
    // Another process rolled the file over (or it was removed): write to
    // the file of the name again, and count the rolled files anew.
    ::close(m_fd);
    m_fd = -1;
    const pyx::result_t reopened = OpenFile(false);
    ScanRolled();
    return reopened;
}

void FileChannel::DropOldestRolled()
{
    ::unlink(RolledName(m_path, uint32_t(m_rolled.size())).c_str());
    m_rolledTotal -= m_rolled.back();
    m_rolled.pop_back();
}

// Called with the lock held and the file open. The trace file becomes
// "<name>.1", "<name>.k" becomes "<name>.k+1"; files beyond the count are
// deleted, oldest first. The trace file is then started anew.
pyx::result_t FileChannel::RollOver()
{
    ::close(m_fd);
    m_fd = -1;

    if (m_maxFileCount == 1) {
        // No rolled files are kept: start the trace file anew.
        return OpenFile(true);
    }
    // After the shift there are one more rolled files beside the new trace
    // file; keep at most maxFileCount - 1 of them.
    if (m_maxFileCount != 0)
        while (!m_rolled.empty() && m_rolled.size() + 1 > m_maxFileCount - 1)
            DropOldestRolled();
    for (size_t index = m_rolled.size(); index >= 1; --index)
        ::rename(RolledName(m_path, uint32_t(index)).c_str(),
                 RolledName(m_path, uint32_t(index + 1)).c_str());
    if (::rename(m_path.c_str(), RolledName(m_path, 1).c_str()) != 0) {
        // The file cannot be moved aside: start it anew rather than let it
        // grow past its limit.
        ScanRolled();
        return OpenFile(true);
    }
    m_rolled.insert(m_rolled.begin(), m_size);
    m_rolledTotal += m_size;
    // Not truncated: another process may have started the new file already.
    return OpenFile(false);
}

// Called with the lock held and the file open: rolls the file over and
// deletes the oldest rolled files until a line of `length` bytes fits the
// limits.
pyx::result_t FileChannel::MakeRoom(uint64_t length)
{
    if (m_rollSize != 0 && m_size > 0 && m_size + length > m_rollSize) {
        const pyx::result_t rolled = RollOver();
        if (PYX_FAILED(rolled))
            return rolled;
    }
    if (m_maxTotalSize == 0)
        return pyx::sOK;
    while (!m_rolled.empty() && m_size + length + m_rolledTotal > m_maxTotalSize)
        DropOldestRolled();
    if (m_size > 0 && m_size + length > m_maxTotalSize) {
        // Only the trace file is left and it is full.
        ::close(m_fd);
        m_fd = -1;
        return OpenFile(true);
    }
    return pyx::sOK;
}

pyx::result_t FileChannel::Write(uint32_t, const char* text, uint32_t length)
{
    if (!text && length)
        return pyx::eInvalidArgument;
    return pyx::Guarded([&]() -> pyx::result_t {
        std::string line(text ? text : "", length);
        line.push_back('\n');

        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0) {
            // A failed roll-over left no file: try to open it again.
            const pyx::result_t reopened = m_path.empty() ? pyx::eNotInitialized : OpenFile(false);
            if (PYX_FAILED(reopened))
                return reopened;
            ScanRolled();
        } else {
            const pyx::result_t refreshed = Refresh();
            if (PYX_FAILED(refreshed))
                return refreshed;
        }
        // A line larger than all files may hold together is cut to fit.
        if (m_maxTotalSize != 0 && line.size() > m_maxTotalSize) {
            line.resize(m_maxTotalSize - 1);
            line.push_back('\n');
        }
        // A line is never split: one longer than the roll-over size goes
        // alone into a fresh file.
        const pyx::result_t room = MakeRoom(line.size());
        if (PYX_FAILED(room))
            return room;
        const pyx::result_t written = WriteAll(m_fd, line.data(), line.size());
        if (PYX_SUCCEEDED(written))
            m_size += line.size();
        return written;
    });
}

pyx::result_t FileChannel::Flush()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd < 0)
        return pyx::sOK;
    return ::fdatasync(m_fd) == 0 ? pyx::sOK : ResultFromErrno(errno);
}

// ---------------------------------------------------------------------------

pyx::result_t FileChannelFactory::CreateFileChannel(const pyx::FileChannelSettings& settings,
                                                    pyx::ITracesChannel** channel)
{
    if (!channel)
        return pyx::eInvalidArgument;
    *channel = nullptr;
    using Object = pyx::Object<FileChannel, pyx::SimpleObjectFactory>;
    Object* created = nullptr;
    pyx::result_t result = Object::CreateObject(&created);
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<Object> holder;
    holder.Attach(created);
    result = holder->Open(settings);
    if (PYX_FAILED(result))
        return result;
    *channel = static_cast<pyx::ITracesChannel*>(holder.Detach());
    return pyx::sOK;
}

} // namespace probe_services
