// Configuration of the process tracer: where its records go (traces
// channels), its level, and the objects of the tracing module that make
// channels.
//
// The tracing module serves these classes through its pyxGetObjectFactory:
//   tracing::kTracerClassId                  -> pyx::ITracer (and ITracerConfigurator)
//   tracing::kFileChannelFactoryClassId      -> IFileChannelFactory
//   tracing::kDefaultChannelClassId          -> ITracesChannel
//   tracing::kFormattingChannelConfigClassId -> IFormattingChannelConfig, then ITracesChannel
#pragma once

#include <pyx/iobject.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx {

namespace tracing {
constexpr clsid_t kTracerClassId = 0x16FAFD30u;
constexpr clsid_t kFileChannelFactoryClassId = 0xC916B7E2u;
constexpr clsid_t kDefaultChannelClassId = 0x45D26B24u;
constexpr clsid_t kFormattingChannelConfigClassId = 0x3D3C6B28u;
} // namespace tracing

// A sink of committed trace records. Every method may be called from any
// thread; a channel serialises its own output.
class ITracesChannel : public IObject
{
public:
    static constexpr iid_t IID = 0x029286C5u;

    // Writes one record of `length` bytes of UTF-8 text (not terminated,
    // without a line end) committed at `level`.
    virtual result_t Write(uint32_t level, const char* text, uint32_t length) = 0;
    // Hands buffered output to the operating system.
    virtual result_t Flush() = 0;

protected:
    ~ITracesChannel() = default;
};

// Answered by the tracer's QueryInterface.
class ITracerConfigurator : public IObject
{
public:
    static constexpr iid_t IID = 0xFA0CE748u;

    // Sends every later record to `channel` (not null); the tracer keeps a
    // reference and drops the one it had.
    virtual result_t SetTracesChannel(ITracesChannel* channel) = 0;
    // Stores the current channel in *channel with one reference.
    virtual result_t GetTracesChannel(ITracesChannel** channel) = 0;
    // Records at a level above `level` are refused; 0 refuses every record.
    virtual result_t SetTraceLevel(uint32_t level) = 0;
    virtual result_t GetTraceLevel(uint32_t* level) = 0;

protected:
    ~ITracerConfigurator() = default;
};

// What a file channel writes to and how large its files may grow. The numeric
// fields are read by the file channel as follows (0 in a limit means no
// limit); every limit holds after every line:
//   flags         no option bits are defined; must be 0
//   maxFileSize   bytes the trace file may hold; a line that would make it
//                 larger rolls the file over first (it becomes "<name>.1",
//                 older files move up by one)
//   maxFileCount  files kept in all, the trace file included; the oldest one
//                 beyond the count is deleted at roll-over (1: the trace file
//                 is started anew)
//   maxTotalSize  bytes all kept files may hold together, the trace file
//                 included; before a line is written the oldest rolled
//                 files are deleted until it fits. So that a deletion costs
//                 only a small part of the older lines, the trace file is
//                 then rolled over already at maxTotalSize / maxFileCount
//                 (100 files without a count) when that is below
//                 maxFileSize.
//   reserved      must be 0
// A file name that ends in "." is a stem: the trace file is the stem
// followed by "log" ("trace." gives "trace.log", rolled "trace.log.1").
struct FileChannelSettings
{
    string16_t fileName; // the trace file's name, or a path relative to `folder`
    string16_t folder;   // empty: the current folder
    uint32_t flags = 0;
    uint64_t maxFileSize = 0;
    uint32_t maxFileCount = 0;
    uint64_t maxTotalSize = 0;
    uint32_t reserved = 0;
};

class IFileChannelFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x9AEB6639u;

    // Opens (creating when missing) the trace file named by `settings` for
    // appending and stores a channel writing to it in *channel with one
    // reference. Fails when the folder does not exist or the file cannot be
    // opened; *channel is then left null.
    virtual result_t CreateFileChannel(const FileChannelSettings& settings,
                                       ITracesChannel** channel) = 0;

protected:
    ~IFileChannelFactory() = default;
};

// The formatting channel: a traces channel that turns each record into one
// line (time, thread, level and the text) and hands the line to its inner
// channel. The same object answers ITracesChannel.
class IFormattingChannelConfig : public IObject
{
public:
    static constexpr iid_t IID = 0x46295B21u;

    // Parts of the line written in front of the record text.
    enum Format : uint32_t
    {
        kTime = 0x1,   // local time "YYYY-MM-DD hh:mm:ss.mmm"
        kThread = 0x2, // the writing thread's id
        kLevel = 0x4,  // the record's level
        kAll = kTime | kThread | kLevel,
    };

    // kAll after creation; bits outside kAll are refused (0x80000046).
    virtual result_t SetFormat(uint32_t format) = 0;
    virtual result_t GetFormat(uint32_t* format) = 0;
    // Stores the inner channel in *channel with one reference (null when
    // none is set).
    virtual result_t GetTracesChannel(ITracesChannel** channel) = 0;
    // Sets the inner channel (not null); the object keeps a reference.
    // Until one is set, lines are dropped.
    virtual result_t SetTracesChannel(ITracesChannel* channel) = 0;

protected:
    ~IFormattingChannelConfig() = default;
};

} // namespace pyx
