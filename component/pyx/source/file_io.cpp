#include <pyx/file_io.h>

#include <pyx/exceptions.h>
#include <pyx/object.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <win32/file.h>
#include <win32/last_error.h>
#include <win32/process.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pyx {
namespace detail {

namespace {

result_t SystemError(uint32_t error) noexcept
{
    return ResultFromWin32Error(error);
}

// A name beside `target` that no other stream uses at the same time; the
// exclusive create settles any collision. The process id in it tells
// RemoveStaleTemporaries whether the writer still runs.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<uint32_t> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), ".%u.%u.%lx.tmp",
                  static_cast<unsigned>(win32::GetCurrentProcessId()),
                  static_cast<unsigned>(counter.fetch_add(1)),
                  static_cast<unsigned long>(ticks % 1000000000));
    return target + suffix;
}

// The process id in `name` when it is a temporary name of `base` (the
// target's file name), else 0.
uint32_t TemporaryWriter(const std::string& name, const std::string& base)
{
    if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.')
        return 0;
    const char* at = name.c_str() + base.size() + 1;
    // <decimal pid>.<decimal n>.<hexadecimal x>.tmp, nothing else.
    auto digits = [&at](bool hex) {
        const char* start = at;
        while ((*at >= '0' && *at <= '9') || (hex && ((*at >= 'a' && *at <= 'f'))))
            ++at;
        return at != start && at - start <= 16;
    };
    const char* pidText = at;
    if (!digits(false) || *at++ != '.' || !digits(false) || *at++ != '.' || !digits(true))
        return 0;
    if (std::string(at) != ".tmp")
        return 0;
    const unsigned long pid = std::strtoul(pidText, nullptr, 10);
    return pid > 0 && pid <= 0x7FFFFFFFul ? static_cast<uint32_t>(pid) : 0;
}

} // namespace

// One open file; closed with the last reference. A stream made by
// CreateAlways writes `m_temporary` until a Flush renames it to `m_target`.
class FileIO : public ObjectRootEx<NoServiceStrategy>, public IIO
{
public:
    using Interfaces = InterfaceList<IIO>;

    FileIO(win32::FileHandle file, std::string temporary, std::string target) noexcept
        : m_file(file), m_temporary(std::move(temporary)), m_target(std::move(target))
    {
    }
    ~FileIO()
    {
        win32::CloseFile(m_file);
        if (!m_temporary.empty())
            win32::DeleteFile(m_temporary.c_str());
    }

    result_t Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        if (!buffer && count)
            return eInvalidArgument;
        uint32_t got = 0;
        if (const uint32_t error = win32::ReadFile(m_file, buffer, count, got))
            return SystemError(error);
        if (read)
            *read = got;
        return sOK;
    }

    result_t Write(const void* data, uint32_t count, uint32_t* written) override
    {
        if (!data && count)
            return eInvalidArgument;
        if (const uint32_t error = win32::WriteFile(m_file, data, count))
            return SystemError(error);
        if (written)
            *written = count;
        return sOK;
    }

    result_t Seek(uint32_t origin, int64_t offset, uint64_t* newPosition) override
    {
        const win32::SeekOrigin from = origin == io_origin::Current ? win32::SeekOrigin::Current
                                       : origin == io_origin::End   ? win32::SeekOrigin::End
                                                                    : win32::SeekOrigin::Begin;
        uint64_t at = 0;
        if (const uint32_t error = win32::SetFilePointer(m_file, offset, from, at))
            return SystemError(error);
        if (newPosition)
            *newPosition = at;
        return sOK;
    }

    result_t GetPosition(uint64_t* position) override
    {
        if (!position)
            return eInvalidArgument;
        return Seek(io_origin::Current, 0, position);
    }

    result_t GetSize(uint64_t* size) override
    {
        if (!size)
            return eInvalidArgument;
        if (const uint32_t error = win32::GetFileSize(m_file, *size))
            return SystemError(error);
        return sOK;
    }

    result_t SetSize(uint64_t size) override
    {
        if (const uint32_t error = win32::SetFileSize(m_file, size))
            return SystemError(error);
        return sOK;
    }

    result_t Flush() override
    {
        if (const uint32_t error = win32::FlushFileBuffers(m_file))
            return SystemError(error);
        if (m_temporary.empty())
            return sOK;
        if (const uint32_t error = win32::MoveFileReplace(m_temporary.c_str(), m_target.c_str()))
            return SystemError(error);
        m_temporary.clear();
        return sOK;
    }

private:
    const win32::FileHandle m_file;
    std::string m_temporary;
    const std::string m_target;
};

namespace {

// CreateAlways: a temporary file beside `path` with the permission bits the
// file will have, in `file`. Refused like the system would refuse writing
// the file itself: an existing file must be writable. With
// AttributeOpenReparsePoint a link at `path` counts as no file.
uint32_t CreateReplacement(const std::string& path, uint32_t access, uint32_t attributes,
                           std::string& temporary, win32::FileHandle& file)
{
    win32::FileStatus existing;
    const bool followLink = (attributes & AttributeOpenReparsePoint) == 0;
    uint32_t mode;
    const uint32_t looked = win32::GetFileStatus(path.c_str(), followLink, existing);
    if (looked == win32::kErrorSuccess && !existing.link) {
        if (existing.folder) {
            win32::SetLastError(win32::kErrorAccessDenied);
            return win32::kErrorAccessDenied;
        }
        win32::FileHandle probe = win32::kInvalidFile;
        if (const uint32_t error = win32::OpenFile(path.c_str(), win32::kFileWrite,
                                                   win32::FileDisposition::OpenExisting, 0, probe))
            return error;
        win32::CloseFile(probe);
        mode = existing.mode;
    } else {
        if (looked != win32::kErrorSuccess && looked != win32::kErrorFileNotFound)
            return looked;
        mode = (attributes & AttributeOwnerOnly) ? 0600u : win32::DefaultFileMode();
        if (attributes & AttributeReadOnly)
            mode &= ~0222u;
    }
    uint32_t error = win32::kErrorFileExists;
    for (int attempt = 0; attempt < 16 && error == win32::kErrorFileExists; ++attempt) {
        temporary = TemporaryName(path);
        error = win32::OpenFile(temporary.c_str(), access, win32::FileDisposition::CreateNew, 0600,
                                file);
    }
    if (error != win32::kErrorSuccess) {
        temporary.clear();
        return error;
    }
    if (const uint32_t chmodded = win32::SetFileMode(file, mode)) {
        win32::CloseFile(file);
        win32::DeleteFile(temporary.c_str());
        temporary.clear();
        win32::SetLastError(chmodded);
        return chmodded;
    }
    return win32::kErrorSuccess;
}

// The folder and the file name of `path` ("." for a bare name).
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

} // namespace
} // namespace detail

result_t CreateIOFromFile(const file_name_t& fileName, uint32_t accessAndShare, uint32_t openMode,
                          uint32_t attributes, IIO** io) noexcept
{
    if (!io)
        return eInvalidArgument;
    std::string path;
    try {
        if (PYX_FAILED(
                text::Utf16ToUtf8(fileName.data(), fileName.data() + fileName.size(), path, 0)))
            return eInvalidArgument;
        const bool reads = (accessAndShare & (ReadAccess | ExecuteAccess)) != 0;
        const bool writes = (accessAndShare & WriteAccess) != 0;
        const uint32_t access =
            (reads || !writes ? win32::kFileRead : 0u) | (writes ? win32::kFileWrite : 0u);
        const uint32_t createMode = (attributes & AttributeReadOnly) ? 0400u : 0600u;
        std::string temporary;
        win32::FileHandle file = win32::kInvalidFile;
        uint32_t error;
        switch (openMode) {
        case CreateAlways:
            // A name that is a link replaces the file it names, as writing
            // through the link would, and keeps the link; unless the link
            // itself is to be replaced.
            if ((attributes & AttributeOpenReparsePoint) == 0) {
                std::string resolved;
                if (win32::GetFinalPathName(path.c_str(), resolved) == win32::kErrorSuccess)
                    path = resolved;
            }
            error = detail::CreateReplacement(path, access, attributes, temporary, file);
            break;
        case CreateNew:
            error = win32::OpenFile(path.c_str(), access, win32::FileDisposition::CreateNew,
                                    createMode, file);
            break;
        case OpenAlways:
            error = win32::OpenFile(path.c_str(), access, win32::FileDisposition::OpenAlways,
                                    createMode, file);
            break;
        case TruncateExisting:
            error = win32::OpenFile(path.c_str(), access, win32::FileDisposition::TruncateExisting,
                                    0, file);
            break;
        default:
            error = win32::OpenFile(path.c_str(), access, win32::FileDisposition::OpenExisting, 0,
                                    file);
            break;
        }
        if (error != win32::kErrorSuccess)
            return detail::SystemError(error);
        if (attributes & (AttributeRandomAccess | AttributeSequentialScan))
            win32::AdviseFileAccess(file, (attributes & AttributeRandomAccess)
                                              ? win32::AccessPattern::Random
                                              : win32::AccessPattern::Sequential);
        using Stream = Object<detail::FileIO, SimpleObjectFactory>;
        Stream* stream = nullptr;
        const result_t created = Stream::CreateObject(&stream, file, temporary,
                                                      temporary.empty() ? std::string() : path);
        if (PYX_FAILED(created)) {
            // Only the allocation can fail: the object never took the file
            // or the temporary file.
            win32::CloseFile(file);
            if (!temporary.empty())
                win32::DeleteFile(temporary.c_str());
            return created;
        }
        *io = stream;
        return sOK;
    } catch (...) {
        return detail::ResultFromCurrentException();
    }
}

result_t RemoveStaleTemporaries(const file_name_t& fileName, uint32_t* removed) noexcept
{
    if (removed)
        *removed = 0;
    try {
        std::string path;
        if (PYX_FAILED(
                text::Utf16ToUtf8(fileName.data(), fileName.data() + fileName.size(), path, 0)))
            return eInvalidArgument;
        std::string folder, base;
        detail::SplitPath(path, folder, base);
        if (base.empty())
            return eInvalidArgument;
        std::vector<std::string> names;
        const uint32_t listed = win32::ListFolder(folder.c_str(), names);
        if (listed == win32::kErrorFileNotFound || listed == win32::kErrorPathNotFound)
            return sOK;
        if (listed != win32::kErrorSuccess)
            return detail::SystemError(listed);
        const uint32_t self = win32::GetCurrentProcessId();
        uint32_t failure = win32::kErrorSuccess;
        for (const std::string& name : names) {
            const uint32_t writer = detail::TemporaryWriter(name, base);
            if (writer == 0 || writer == self || win32::IsProcessRunning(writer))
                continue;
            const std::string temporary = folder + "/" + name;
            // Only a plain file: a folder or a link of that name is not ours.
            win32::FileStatus status;
            if (win32::GetFileStatus(temporary.c_str(), false, status) != win32::kErrorSuccess ||
                status.folder || status.link)
                continue;
            const uint32_t deleted = win32::DeleteFile(temporary.c_str());
            if (deleted == win32::kErrorSuccess) {
                if (removed)
                    ++*removed;
            } else if (deleted != win32::kErrorFileNotFound && failure == win32::kErrorSuccess) {
                failure = deleted; // another cleaner may have taken it first
            }
        }
        return failure == win32::kErrorSuccess ? sOK : detail::SystemError(failure);
    } catch (...) {
        return detail::ResultFromCurrentException();
    }
}

} // namespace pyx
