// The traces channels of the tracing module: the default channel (standard
// error), the formatting channel and the file channel with its factory.
#pragma once

#include <pyx/itracer_config.h>
#include <pyx/object.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace probe_services {

// Objects created through the module's factory for the root locator take
// only its allocator: the tracer is not there yet when they are made, and a
// reference to the locator would close a cycle through the tracer.
using AllocatorOnly = pyx::ServiceStrategyAdapter<pyx::AllocatorProvider>;

// Writes each record as one line to standard error.
class DefaultChannel : public pyx::ObjectRootEx<AllocatorOnly>, public pyx::ITracesChannel
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ITracesChannel>;

    explicit DefaultChannel(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t Write(uint32_t level, const char* text, uint32_t length) override;
    pyx::result_t Flush() override;
};

// Puts time, thread and level in front of each record and hands the line to
// the inner channel.
class FormattingChannel : public pyx::ObjectRootEx<AllocatorOnly>,
                          public pyx::IFormattingChannelConfig,
                          public pyx::ITracesChannel
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IFormattingChannelConfig, pyx::ITracesChannel>;

    explicit FormattingChannel(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t SetFormat(uint32_t format) override;
    pyx::result_t GetFormat(uint32_t* format) override;
    pyx::result_t GetTracesChannel(pyx::ITracesChannel** channel) override;
    pyx::result_t SetTracesChannel(pyx::ITracesChannel* channel) override;

    pyx::result_t Write(uint32_t level, const char* text, uint32_t length) override;
    pyx::result_t Flush() override;

private:
    std::mutex m_mutex; // guards the two fields below, never held while writing
    pyx::objptr_t<pyx::ITracesChannel> m_inner;
    uint32_t m_format = pyx::IFormattingChannelConfig::kAll;
};

// Appends lines to one trace file and rolls it over by the size limits of
// its settings (see pyx::FileChannelSettings). The limits hold after every
// line, the trace file included, also while other processes append to the
// same file.
class FileChannel : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public pyx::ITracesChannel
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ITracesChannel>;

    FileChannel() = default;
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;
    ~FileChannel();

    // Validates the settings and opens the file for appending (creating it
    // when missing). 0x80000046 for an empty file name or non-zero flags or
    // reserved word, 0x80010103 when the folder does not exist, the mapped
    // system error when the file cannot be opened. A name that ends in "."
    // is a stem: the file is the stem followed by "log" (see
    // pyx::FileChannelSettings).
    pyx::result_t Open(const pyx::FileChannelSettings& settings);

    pyx::result_t Write(uint32_t level, const char* text, uint32_t length) override;
    pyx::result_t Flush() override;

    const std::string& path() const noexcept { return m_path; }
    // The size at which the trace file is rolled over: the file limit, or
    // less, so that the total limit keeps many rolled files (0: none).
    uint64_t rollSize() const noexcept { return m_rollSize; }

private:
    pyx::result_t OpenFile(bool truncate);
    pyx::result_t RollOver();
    // Re-reads the sizes of the rolled files from the folder.
    void ScanRolled();
    // Brings the file's size up to date; reopens the file when another
    // process moved it aside.
    pyx::result_t Refresh();
    void DropOldestRolled();
    pyx::result_t MakeRoom(uint64_t length);

    std::mutex m_mutex;
    std::string m_path; // UTF-8
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    uint64_t m_maxFileSize = 0;
    uint32_t m_maxFileCount = 0;
    uint64_t m_maxTotalSize = 0;
    uint64_t m_rollSize = 0;
    std::vector<uint64_t> m_rolled; // sizes of "<name>.1", "<name>.2" …
    uint64_t m_rolledTotal = 0;
};

class FileChannelFactory : public pyx::ObjectRootEx<AllocatorOnly>, public pyx::IFileChannelFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IFileChannelFactory>;

    explicit FileChannelFactory(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t CreateFileChannel(const pyx::FileChannelSettings& settings,
                                    pyx::ITracesChannel** channel) override;
};

// The system's result for the calling thread's errno.
pyx::result_t ResultFromErrno(int err) noexcept;

} // namespace probe_services
