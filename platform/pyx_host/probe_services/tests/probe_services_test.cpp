// The tracing module as the root locator uses it: loaded through the
// platform's module loading, objects created through its exported factory.
#include <pyx/itracer_config.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <pyx/trace.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <win32/last_error.h>
#include <win32/module.h>

#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::U16;

// A channel that keeps what it is given.
class RecordingChannel final : public pyx::ITracesChannel
{
public:
    // The counting only lets tests see who still holds the channel. Release never deletes, because
    // the object is a local variable of the test.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != pyx::ITracesChannel::IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = static_cast<pyx::ITracesChannel*>(this);
        return pyx::sOK;
    }
    pyx::result_t Write(uint32_t level, const char* text, uint32_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The text is copied, since the tracer frees the record's buffer as soon as Write returns.
        m_lines.push_back({level, std::string(text, length)});
        return pyx::sOK;
    }
    pyx::result_t Flush() override
    {
        ++m_flushes;
        return pyx::sOK;
    }

    std::vector<std::pair<uint32_t, std::string>> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The test's own hold counts as 1, so 1 means that nobody else keeps a reference.
    uint32_t RefCount() const { return m_refs.Value(); }
    uint32_t Flushes() const { return m_flushes.load(); }

private:
    pyx::detail::RefCount m_refs;
    std::atomic<uint32_t> m_flushes{0};
    std::mutex m_mutex;
    std::vector<std::pair<uint32_t, std::string>> m_lines;
};

// A newline at the end of the text adds no empty last line: "a\nb\n" gives two entries, so the
// number of entries equals the number of records written.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Loads the module before each test and checks afterwards that the test left nothing behind. Smart
// pointers local to a test body are gone before TearDown runs, so an object still alive there is a
// leaked reference, not a late release.
class ProbeServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_module = win32::LoadModule(PROBE_SERVICES_MODULE_PATH);
        ASSERT_NE(m_module, nullptr) << "last error " << win32::GetLastError();
        m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        m_canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
            win32::GetProcAddress(m_module, "pyxCanUnloadModule"));
        ASSERT_NE(m_getFactory, nullptr);
        ASSERT_NE(m_canUnload, nullptr);
        // The module's classes take their allocator from the locator they are created with, so it
        // has to be served before the first Create.
        m_locator.Serve(pyx::IAllocator::IID, &m_allocator);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, when the module or its functions may
        // still be null.
        if (m_canUnload) {
            EXPECT_EQ(m_canUnload(), 0) << "an object of the module is still alive";
        }
        m_locator.Withdraw(pyx::IAllocator::IID);
        // Counted while the module is still loaded; a block left here belongs to something that
        // was allocated through the locator and never freed.
        EXPECT_EQ(m_allocator.LiveBlocks(), 0u);
        if (m_module)
            win32::FreeModule(m_module);
    }

    // Goes the way a client of the module does: the exported function gives a factory for the
    // class id, and the factory makes the instance. If the first step fails, its result is
    // returned and no instance is asked for. The factory is released on return, so the instance
    // has to live without it.
    template <class T> pyx::result_t Create(pyx::clsid_t clsid, pyx::objptr_t<T>& out)
    {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        pyx::result_t result = m_getFactory(&m_locator, clsid, factory.Ref());
        if (PYX_FAILED(result))
            return result;
        return factory->CreateInstance(&m_locator, T::IID, out.Ref());
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // failure the test goes on with whatever `out` holds, normally null.
    template <class T> pyx::objptr_t<T> Create(pyx::clsid_t clsid)
    {
        pyx::objptr_t<T> out;
        EXPECT_EQ(Create(clsid, out), pyx::sOK) << std::hex << clsid;
        return out;
    }

    // Checks the result of the creation against `expected`, so the refusal tests can use it as
    // well and ignore the returned pointer. The factory is gone when this returns; the channel
    // must work without it.
    pyx::objptr_t<pyx::ITracesChannel> OpenFileChannel(const pyx::FileChannelSettings& settings,
                                                       pyx::result_t expected = pyx::sOK)
    {
        auto factory = Create<pyx::IFileChannelFactory>(pyx::tracing::kFileChannelFactoryClassId);
        pyx::objptr_t<pyx::ITracesChannel> channel;
        EXPECT_EQ(factory->CreateFileChannel(settings, channel.Ref()), expected);
        return channel;
    }

    // The limits default to 0, which leaves them unset. Fields not named here keep the defaults of
    // FileChannelSettings, and a test that needs another folder, flags or reserved word changes
    // them afterwards.
    pyx::FileChannelSettings Settings(const std::string& name, uint64_t maxFileSize = 0,
                                      uint32_t maxFileCount = 0, uint64_t maxTotalSize = 0)
    {
        pyx::FileChannelSettings settings;
        settings.fileName = U16(name);
        settings.folder = U16(m_temp.Path());
        settings.maxFileSize = maxFileSize;
        settings.maxFileCount = maxFileCount;
        settings.maxTotalSize = maxTotalSize;
        return settings;
    }

    win32::ModuleHandle m_module = nullptr;
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
    pyx::CanUnloadModuleFunction m_canUnload = nullptr;
    // Declared before the locator that serves it, so it is destroyed after it.
    testsupport::CountingAllocator m_allocator;
    testsupport::FakeLocator m_locator;
    testsupport::TempFolder m_temp;
};

TEST_F(ProbeServicesTest, ServesItsFourClassesAndNothingElse)
{
    pyx::objptr_t<pyx::ITracer> tracer;
    EXPECT_EQ(Create(pyx::tracing::kTracerClassId, tracer), pyx::sOK);
    pyx::objptr_t<pyx::ITracerConfigurator> configurator;
    // One tracer object answers for both interfaces; the other tests rely on this to configure the
    // tracer they log through.
    EXPECT_EQ(tracer->QueryInterface(pyx::ITracerConfigurator::IID, configurator.Ref()), pyx::sOK);
    EXPECT_NE(configurator, nullptr);

    pyx::objptr_t<pyx::IFileChannelFactory> factory;
    EXPECT_EQ(Create(pyx::tracing::kFileChannelFactoryClassId, factory), pyx::sOK);
    pyx::objptr_t<pyx::ITracesChannel> defaultChannel;
    EXPECT_EQ(Create(pyx::tracing::kDefaultChannelClassId, defaultChannel), pyx::sOK);
    pyx::objptr_t<pyx::IFormattingChannelConfig> formatting;
    EXPECT_EQ(Create(pyx::tracing::kFormattingChannelConfigClassId, formatting), pyx::sOK);
    pyx::objptr_t<pyx::ITracesChannel> formattingChannel;
    EXPECT_EQ(formatting->QueryInterface(pyx::ITracesChannel::IID, formattingChannel.Ref()),
              pyx::sOK);
    // The answer is 1 while objects of the module live and 0 once they are gone, which is what
    // TearDown expects.
    EXPECT_EQ(m_canUnload(), 1);

    pyx::objptr_t<pyx::IObjectFactory> none;
    // An unknown class id must fail and also leave the out pointer null, so that a caller never
    // releases garbage.
    EXPECT_EQ(m_getFactory(&m_locator, 0x12345678u, none.Ref()), pyx::eNotImplemented);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ProbeServicesTest, TracerFiltersByLevelAndStartsRefusingEverything)
{
    RecordingChannel channel; // outlives the tracer that holds it
    auto tracer = Create<pyx::ITracer>(pyx::tracing::kTracerClassId);
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(tracer);
    ASSERT_EQ(configurator->SetTracesChannel(&channel), pyx::sOK);

    // Starts at 1 so that the 0 checked below can only have come from the tracer.
    uint32_t level = 1;
    ASSERT_EQ(configurator->GetTraceLevel(&level), pyx::sOK);
    EXPECT_EQ(level, 0u);
    EXPECT_FALSE(pyx::detail::TraceLine(tracer.get(), 200, "refused at level 0"));

    ASSERT_EQ(configurator->SetTraceLevel(500), pyx::sOK);
    ASSERT_EQ(configurator->GetTraceLevel(&level), pyx::sOK);
    EXPECT_EQ(level, 500u);
    // The set level itself still passes: with 500 set, 500 is taken and 501 refused. Level 0 is
    // refused at any setting. 1000 is the mark of a growth request, but without a begun buffer it
    // is judged like any other level and is above 500.
    const struct
    {
        uint32_t level;
        bool taken;
    } cases[] = {{0, false}, {200, true}, {300, true}, {500, true}, {501, false}, {1000, false}};
    for (const auto& c : cases)
        EXPECT_EQ(pyx::detail::TraceLine(tracer.get(), c.level, "at ", c.level), c.taken)
            << c.level;

    const auto lines = channel.Lines();
    // The three taken levels are 200, 300 and 500, in the order they were written; a refused
    // record must not reach the channel even as an empty line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::make_pair(200u, std::string("at 200")));
    EXPECT_EQ(lines[2], std::make_pair(500u, std::string("at 500")));

    // A refused null must leave the earlier channel in place, which the next lines check.
    EXPECT_EQ(configurator->SetTracesChannel(nullptr), pyx::eInvalidArgument);
    pyx::objptr_t<pyx::ITracesChannel> current;
    ASSERT_EQ(configurator->GetTracesChannel(current.Ref()), pyx::sOK);
    EXPECT_EQ(current.get(), &channel);
    // GetTracesChannel handed out a reference of its own. It has to go, along with both pointers
    // to the tracer, before the count can fall back to 1.
    current.reset();
    configurator.reset();
    tracer.reset();
    EXPECT_EQ(channel.RefCount(), 1u) << "the tracer keeps no reference after its release";
}

TEST_F(ProbeServicesTest, RecordProtocolGrowsKeepsBytesAndRefusesMisuse)
{
    RecordingChannel channel; // outlives the tracer that holds it
    auto tracer = Create<pyx::ITracer>(pyx::tracing::kTracerClassId);
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(tracer);
    configurator->SetTracesChannel(&channel);
    // High enough for the records at 700 and 800 below to pass the filter.
    configurator->SetTraceLevel(1000);

    pyx::detail::TraceRecord record;
    ASSERT_EQ(tracer->BeginRecord(700, &record, 512), pyx::sOK);
    ASSERT_NE(record.buffer, nullptr);
    // Marks the start of the buffer, to show later that the bytes survive a growth that may move
    // the block.
    std::memcpy(record.buffer, "head", 4);
    // A growth request must carry 1000 in place of the level.
    EXPECT_EQ(tracer->BeginRecord(700, &record, 4096), pyx::eInvalidArgument);
    // Grows the capacity from 512 to 100000. The buffer may have moved, so it is read again from
    // the record instead of from a saved pointer.
    ASSERT_EQ(tracer->BeginRecord(1000, &record, 100000), pyx::sOK);
    EXPECT_EQ(std::string(record.buffer, 4), "head");
    // Fills the record to its last byte: 4 + 99996 = 100000. The commit that follows claims twice
    // as much and must still deliver 100000.
    std::memset(record.buffer + 4, 'x', 99996);
    // The committed length is capped at what the record holds.
    ASSERT_EQ(tracer->CommitRecord(record.buffer, 200000), pyx::sOK);
    EXPECT_EQ(tracer->BeginRecord(700, nullptr, 10), pyx::eInvalidArgument);
    EXPECT_EQ(tracer->CommitRecord(nullptr, 0), pyx::eInvalidArgument);

    // A long line through the framework's stream grows the record itself.
    const std::string longText(3000, 'y');
    EXPECT_TRUE(pyx::detail::TraceLine(tracer.get(), 800, longText, " end"));

    const auto lines = channel.Lines();
    // The refused growth request and the two calls with null produced no line of their own.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, 700u);
    EXPECT_EQ(lines[0].second.size(), 100000u);
    EXPECT_EQ(lines[0].second.substr(0, 6), "headxx");
    EXPECT_EQ(lines[1].second, longText + " end");
}

TEST_F(ProbeServicesTest, RecordsOfManyThreadsStayWhole)
{
    auto tracer = Create<pyx::ITracer>(pyx::tracing::kTracerClassId);
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(tracer);
    auto channel = OpenFileChannel(Settings("threads.log"));
    ASSERT_NE(channel, nullptr);
    configurator->SetTracesChannel(channel.get());
    configurator->SetTraceLevel(700);

    constexpr int kThreads = 8;
    constexpr int kRecords = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Gives thread 0 600 times "a" and thread 7 670 times "h". As letter and length belong
            // to one thread, bytes of another thread inside a line would break the pattern or the
            // length checked below.
            const std::string filler(600 + t * 10, char('a' + t)); // forces a growth
            for (int i = 0; i < kRecords; ++i)
                pyx::detail::TraceLine(tracer.get(), 700, t, ":", i, ":", filler);
        });
    for (auto& thread : threads)
        thread.join();
    channel->Flush();

    const auto lines = SplitLines(ReadFile(m_temp / "threads.log"));
    // 8 threads with 200 records each make 1600 lines; a lost or a split record changes the
    // number.
    ASSERT_EQ(lines.size(), size_t(kThreads * kRecords));
    std::vector<int> seen(kThreads, 0);
    const std::regex shape("([0-9]):([0-9]+):([a-h]+)");
    for (const auto& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line.substr(0, 40);
        const int t = std::stoi(match[1]);
        EXPECT_EQ(match[3].length(), size_t(600 + t * 10));
        // `seen[t]` is the number expected next from thread t, so a gap, a repetition or a swap
        // fails here. Lines of different threads may come in any order.
        EXPECT_EQ(std::stoi(match[2]), seen[t]++) << "records of one thread keep their order";
    }
}

TEST_F(ProbeServicesTest, FormattingChannelPrefixesTimeThreadAndLevel)
{
    RecordingChannel inner; // outlives the formatting channel that holds it
    auto formatting =
        Create<pyx::IFormattingChannelConfig>(pyx::tracing::kFormattingChannelConfigClassId);
    auto asChannel = pyx::QueryInterface<pyx::ITracesChannel>(formatting);
    // Without an inner channel the line goes nowhere.
    EXPECT_EQ(asChannel->Write(300, "dropped", 7), pyx::sFalse);
    EXPECT_EQ(formatting->SetTracesChannel(nullptr), pyx::eInvalidArgument);
    // A channel accepted as its own inner channel would call itself on every Write without end.
    EXPECT_EQ(formatting->SetTracesChannel(asChannel.get()), pyx::eInvalidArgument);

    ASSERT_EQ(formatting->SetTracesChannel(&inner), pyx::sOK);
    // Starts at 0 so that the value compared below must have been filled in by GetFormat.
    uint32_t format = 0;
    ASSERT_EQ(formatting->GetFormat(&format), pyx::sOK);
    EXPECT_EQ(format, uint32_t(pyx::IFormattingChannelConfig::kAll));
    ASSERT_EQ(asChannel->Write(300, "full line", 9), pyx::sOK);

    EXPECT_EQ(formatting->SetFormat(0x8), pyx::eInvalidArgument);
    ASSERT_EQ(formatting->SetFormat(pyx::IFormattingChannelConfig::kLevel), pyx::sOK);
    ASSERT_EQ(asChannel->Write(500, "level only", 10), pyx::sOK);
    ASSERT_EQ(formatting->SetFormat(0), pyx::sOK);
    ASSERT_EQ(asChannel->Write(500, "bare", 4), pyx::sOK);
    asChannel->Flush();
    // Flush is passed on to the inner channel once, and no Write before it caused a flush.
    EXPECT_EQ(inner.Flushes(), 1u);

    const auto lines = inner.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The prefix is date and time down to milliseconds, the thread as a number, and the level,
    // each followed by a tab. With only the level chosen the other parts vanish along with their
    // tabs, and with format 0 the text arrives unchanged.
    EXPECT_TRUE(std::regex_match(
        lines[0].second,
        std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\t[0-9]+\t300\t"
                   "full line")))
        << lines[0].second;
    EXPECT_EQ(lines[1].second, "500\tlevel only");
    EXPECT_EQ(lines[2].second, "bare");

    pyx::objptr_t<pyx::ITracesChannel> current;
    ASSERT_EQ(formatting->GetTracesChannel(current.Ref()), pyx::sOK);
    EXPECT_EQ(current.get(), &inner);
}

TEST_F(ProbeServicesTest, DefaultChannelWritesWholeLinesToStandardError)
{
    auto channel = Create<pyx::ITracesChannel>(pyx::tracing::kDefaultChannelClassId);
    const std::string path = m_temp / "stderr.txt";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Standard error is process-wide, so the original descriptor is kept and put back right after
    // the two writes.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    // The results are stored and checked only after standard error is restored, so that nothing a
    // check prints there can land in the file.
    const pyx::result_t first = channel->Write(300, "one", 3);
    const pyx::result_t second = channel->Write(500, "two\tparts", 9);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_EQ(first, pyx::sOK);
    EXPECT_EQ(second, pyx::sOK);
    // Each record gets one newline and a tab inside the text is kept. There is no Flush before the
    // read, so Write itself has to bring the line out.
    EXPECT_EQ(ReadFile(path), "one\ntwo\tparts\n");
}

TEST_F(ProbeServicesTest, FileChannelAppendsToAnExistingFile)
{
    {
        // The inner block closes the stream, so the earlier line is on disk before the channel
        // opens the file.
        std::ofstream existing(m_temp / "trace.log");
        existing << "earlier\n";
    }
    auto channel = OpenFileChannel(Settings("trace.log"));
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->Write(300, "first", 5), pyx::sOK);
    ASSERT_EQ(channel->Write(300, "second", 6), pyx::sOK);
    ASSERT_EQ(channel->Flush(), pyx::sOK);
    EXPECT_EQ(ReadFile(m_temp / "trace.log"), "earlier\nfirst\nsecond\n");

    // An empty folder names the current folder.
    pyx::FileChannelSettings relative;
    relative.fileName = U16(m_temp / "relative.log"); // an absolute name works as well
    auto second = OpenFileChannel(relative);
    ASSERT_NE(second, nullptr);
    // Read back without a Flush: the line has to be in the file when Write returns.
    second->Write(300, "x", 1);
    EXPECT_EQ(ReadFile(m_temp / "relative.log"), "x\n");
}

TEST_F(ProbeServicesTest, FileChannelRefusesUnusableSettings)
{
    auto noName = Settings("");
    // The name, flags and reserved word are refused with the same result, each tried alone with
    // the other settings valid.
    OpenFileChannel(noName, pyx::eInvalidArgument);
    auto flags = Settings("a.log");
    flags.flags = 1;
    OpenFileChannel(flags, pyx::eInvalidArgument);
    auto reserved = Settings("a.log");
    reserved.reserved = 7;
    OpenFileChannel(reserved, pyx::eInvalidArgument);
    auto missingFolder = Settings("a.log");
    missingFolder.folder = U16(m_temp / "missing");
    OpenFileChannel(missingFolder, pyx::ePathNotFound);
    // A folder in place of the file.
    ASSERT_EQ(::mkdir((m_temp / "dir.log").c_str(), 0700), 0);
    auto factory = Create<pyx::IFileChannelFactory>(pyx::tracing::kFileChannelFactoryClassId);
    pyx::objptr_t<pyx::ITracesChannel> channel;
    // Only the failure is checked, not its value, since it is mapped from the system's error for
    // opening a folder.
    EXPECT_TRUE(PYX_FAILED(factory->CreateFileChannel(Settings("dir.log"), channel.Ref())));
    EXPECT_EQ(channel, nullptr);
    // The refused flags and reserved word used this name in an existing folder, so the settings
    // must be judged before a file is created.
    EXPECT_FALSE(Exists(m_temp / "a.log"));
}

TEST_F(ProbeServicesTest, FileChannelRollsOverByFileSizeAndCount)
{
    // 100 bytes a file, three files in all: the trace file and two rolled.
    auto channel = OpenFileChannel(Settings("trace.log", 100, 3));
    ASSERT_NE(channel, nullptr);
    // Each Write adds 40 bytes, so the twelve lines spread over six files in pairs: 00 and 01, 02
    // and 03, up to 10 and 11.
    for (int i = 0; i < 12; ++i) {
        char line[40];
        std::snprintf(line, sizeof(line), "line %02d %028d", i, 0); // 39 bytes + newline
        ASSERT_EQ(channel->Write(300, line, 39), pyx::sOK);
    }
    channel->Flush();
    // Two lines of 40 bytes fit in 100; the third rolls the file over.
    EXPECT_EQ(ReadFile(m_temp / "trace.log").substr(0, 7), "line 10");
    EXPECT_EQ(ReadFile(m_temp / "trace.log.1").substr(0, 7), "line 08");
    EXPECT_EQ(ReadFile(m_temp / "trace.log.2").substr(0, 7), "line 06");
    EXPECT_FALSE(Exists(m_temp / "trace.log.3"));
    for (const char* name : {"trace.log", "trace.log.1", "trace.log.2"})
        EXPECT_EQ(ReadFile(m_temp / name).size(), 80u) << name;

    // A line longer than the limit goes alone into a fresh file.
    const std::string big(150, 'b');
    // With its newline this is 151 bytes against a limit of 100. The 80 bytes already in the trace
    // file are rolled to ".1" first, so the long line shares its file with nothing and is not cut.
    ASSERT_EQ(channel->Write(300, big.data(), uint32_t(big.size())), pyx::sOK);
    EXPECT_EQ(ReadFile(m_temp / "trace.log"), big + "\n");
    EXPECT_EQ(ReadFile(m_temp / "trace.log.1").substr(0, 7), "line 10");
}

TEST_F(ProbeServicesTest, FileChannelKeepsOneFileOrTheTotalSize)
{
    auto single = OpenFileChannel(Settings("single.log", 50, 1));
    ASSERT_NE(single, nullptr);
    for (const char* text :
         {"aaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccc"})
        single->Write(300, text, 20);
    // Each line takes 21 bytes: two make 42 and fit in 50, the third would make 63. With one file
    // allowed there is nowhere to roll to, so the older lines are dropped and the third starts the
    // file anew.
    EXPECT_EQ(ReadFile(m_temp / "single.log"), "cccccccccccccccccccc\n");
    EXPECT_FALSE(Exists(m_temp / "single.log.1"));

    // Ten files allowed, but only 100 bytes in all, the trace file
    // included: the trace file rolls over at a tenth of the total, so each
    // 40-byte line goes alone into a file, and two fit.
    auto total = OpenFileChannel(Settings("total.log", 45, 10, 100));
    ASSERT_NE(total, nullptr);
    const std::string line(39, 't');
    for (int i = 0; i < 6; ++i)
        total->Write(300, line.data(), 39);
    // Two files of 40 bytes make 80; a third would bring the folder to 120, over the total of 100,
    // although the count alone would allow ten.
    EXPECT_EQ(ReadFile(m_temp / "total.log"), line + "\n");
    EXPECT_TRUE(Exists(m_temp / "total.log.1"));
    EXPECT_FALSE(Exists(m_temp / "total.log.2"));
}

// The bytes of the files whose names begin with `prefix` in `folder`.
uint64_t FolderBytes(const std::string& folder, const std::string& prefix, size_t* files = nullptr)
{
    uint64_t bytes = 0;
    size_t count = 0;
    DIR* listing = ::opendir(folder.c_str());
    // `files` is not written in this case, so a caller should set its variable beforehand.
    if (!listing)
        return 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        struct stat info;
        // rfind with position 0 matches only at the start of the name. Subfolders are left out,
        // and so is an entry whose stat fails, for example one deleted since it was listed.
        if (name.rfind(prefix, 0) == 0 && ::stat((folder + "/" + name).c_str(), &info) == 0 &&
            S_ISREG(info.st_mode)) {
            bytes += uint64_t(info.st_size);
            ++count;
        }
    }
    ::closedir(listing);
    if (files)
        *files = count;
    return bytes;
}

TEST_F(ProbeServicesTest, FileChannelHoldsTheTotalAfterEveryLine)
{
    // The limits of the root locator's trace file, scaled down: the file
    // limit as large as the total, as there. Lines of every length, up to
    // one longer than the total.
    struct Case
    {
        uint64_t maxFileSize;
        uint32_t maxFileCount;
        uint64_t maxTotalSize;
    };
    // The first case has file limit and total equal, the second has nothing but a total, and in
    // the third the file limit times the count (5000) is more than the total.
    for (const Case& c : {Case{4000, 100, 4000}, Case{0, 0, 3000}, Case{500, 10, 4000}}) {
        // A folder for each case, so that files of the previous one are not counted.
        testsupport::TempFolder folder;
        auto settings = Settings("trace.", c.maxFileSize, c.maxFileCount, c.maxTotalSize);
        settings.folder = U16(folder.Path());
        auto channel = OpenFileChannel(settings);
        ASSERT_NE(channel, nullptr);
        uint64_t written = 0;
        for (uint32_t i = 0; i < 2000; ++i) {
            // Lengths run from 1 to 120 in a mixed order, since 37 and 120 share no factor: 1, 38,
            // 75, 112, 29 and so on. Every 97th text, first at i = 96, is ten bytes longer than
            // the total, 4010 for a total of 4000.
            const std::string text(i % 97 == 96 ? c.maxTotalSize + 10 : 1 + (i * 37) % 120, 'x');
            ASSERT_EQ(channel->Write(300, text.data(), uint32_t(text.size())), pyx::sOK);
            written += text.size() + 1;
            size_t files = 0;
            const uint64_t bytes = FolderBytes(folder.Path(), "trace.", &files);
            // Checked after each single line, because a total exceeded for a moment and corrected
            // by the next write would not show at the end. It holds after the oversized texts too.
            ASSERT_LE(bytes, c.maxTotalSize) << "line " << i << " of " << c.maxTotalSize;
            if (c.maxFileCount != 0) {
                ASSERT_LE(files, c.maxFileCount) << "line " << i;
            }
        }
        // The deletions cost a small share of the older lines: after a run
        // of ordinary lines most of the total is there.
        const std::string text(60, 'y');
        // 200 lines of 61 bytes are 12200 bytes, about three times the largest total, so the
        // folder is full of ordinary lines when it is measured.
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(channel->Write(300, text.data(), uint32_t(text.size())), pyx::sOK);
        // The lower bound catches a channel that meets the limit by deleting too much: 2400 bytes
        // must remain of 4000, and 1800 of 3000.
        EXPECT_GE(FolderBytes(folder.Path(), "trace."), c.maxTotalSize * 6 / 10) << written;
        EXPECT_TRUE(Exists(folder.Path() + "/trace.log"));
        EXPECT_FALSE(Exists(folder.Path() + "/trace."));
    }
}

TEST_F(ProbeServicesTest, FileChannelCompletesAStemAndCarriesItsEarlierFilesOver)
{
    // Files of the bare stem from before, over the total together.
    {
        // These unnamed streams are closed at the end of their statements, so the files are
        // complete before the channel opens. With newlines they hold 301 and 901 bytes, 1202
        // together against a total of 1000.
        std::ofstream(m_temp / "trace.") << std::string(300, 'a') << "\n";
        std::ofstream(m_temp / "trace..1") << std::string(900, 'b') << "\n";
        std::ofstream(m_temp / "other.log") << "not ours\n";
    }
    auto channel = OpenFileChannel(Settings("trace.", 1000, 100, 1000));
    ASSERT_NE(channel, nullptr);
    // Opening alone brought the folder within the total: the older lines
    // were rolled over, and the oldest file, too large to be kept beside
    // them, is gone.
    EXPECT_FALSE(Exists(m_temp / "trace."));
    // This is the first rolled file of the bare stem: the name "trace." followed by ".1".
    EXPECT_FALSE(Exists(m_temp / "trace..1"));
    EXPECT_FALSE(Exists(m_temp / "trace.log.2"));
    EXPECT_EQ(ReadFile(m_temp / "trace.log.1"), std::string(300, 'a') + "\n");
    EXPECT_LE(FolderBytes(m_temp.Path(), "trace."), 1000u);
    // The new line goes into a fresh "trace.log" and is not appended to the 301 bytes carried
    // over, which already sit in ".1".
    ASSERT_EQ(channel->Write(300, "new", 3), pyx::sOK);
    EXPECT_EQ(ReadFile(m_temp / "trace.log"), "new\n");
    // The name does not begin with the stem, so neither the clean-up nor the total may touch it.
    EXPECT_EQ(ReadFile(m_temp / "other.log"), "not ours\n");

    // A trace file of the completed name is never overwritten by an old one.
    testsupport::TempFolder both;
    std::ofstream(both / "trace.") << "old\n";
    std::ofstream(both / "trace.log") << "current\n";
    auto settings = Settings("trace.");
    settings.folder = U16(both.Path());
    auto again = OpenFileChannel(settings);
    ASSERT_NE(again, nullptr);
    // When both names exist nothing is renamed: the channel goes on with "trace.log" and the file
    // of the bare stem stays as it was.
    EXPECT_EQ(ReadFile(both / "trace.log"), "current\n");
    EXPECT_EQ(ReadFile(both / "trace."), "old\n");
}

TEST_F(ProbeServicesTest, FileChannelsOfTwoWritersKeepTheTotalTogether)
{
    // Two runs over one trace folder append to the same file; each sees
    // the other's lines and roll-overs.
    auto settings = Settings("shared.", 0, 10, 2000);
    // Two separate channel objects on one path stand in for two processes. Each keeps its own
    // descriptor and its own idea of the file's size, which the other's writes make out of date.
    auto first = OpenFileChannel(settings);
    auto second = OpenFileChannel(settings);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string text(49, 's');
    for (int i = 0; i < 400; ++i) {
        // The second channel writes when i is a multiple of 3 and the first writes the two lines
        // between, so both meet files that the other has extended or rolled. 400 lines of 50 bytes
        // are 20000 bytes, ten times the total.
        ASSERT_EQ((i % 3 ? first : second)->Write(300, text.data(), 49), pyx::sOK);
        ASSERT_LE(FolderBytes(m_temp.Path(), "shared."), 2000u) << "line " << i;
    }
    // At least three quarters of the total must survive; two writers that each rolled or deleted
    // for the same line would leave less.
    EXPECT_GE(FolderBytes(m_temp.Path(), "shared."), 1500u);
}

TEST_F(ProbeServicesTest, RootLocatorSetUpWritesFormattedLinesToTheFile)
{
    // The calls and their order as the root locator makes them.
    auto tracer = Create<pyx::ITracer>(pyx::tracing::kTracerClassId);
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(tracer);
    auto settings = Settings("trace.");
    // 0x40000000 bytes are 1 GiB, for the single file and for the total alike, so nothing rolls
    // over in this test.
    settings.maxFileSize = 0x40000000;
    settings.maxFileCount = 100;
    settings.maxTotalSize = 0x40000000;
    auto fileChannel = OpenFileChannel(settings);
    ASSERT_NE(fileChannel, nullptr);
    auto formatting =
        Create<pyx::IFormattingChannelConfig>(pyx::tracing::kFormattingChannelConfigClassId);
    auto formattingChannel = pyx::QueryInterface<pyx::ITracesChannel>(formatting);
    ASSERT_EQ(formatting->SetTracesChannel(fileChannel.get()), pyx::sOK);
    ASSERT_EQ(configurator->SetTracesChannel(formattingChannel.get()), pyx::sOK);
    // From here on the tracer alone holds the formatting channel, which alone holds the file
    // channel. The chain must survive on those references.
    fileChannel.reset();
    formatting.reset();
    formattingChannel.reset();
    ASSERT_EQ(configurator->SetTraceLevel(700), pyx::sOK);
    configurator.reset();

    // With level 700 set, the record at 300 is written and the one at 800 refused, which leaves
    // the single line counted below.
    pyx::detail::TraceLine(tracer.get(), 300, "aildr\t", "something failed");
    pyx::detail::TraceLine(tracer.get(), 800, "too detailed");
    tracer.reset(); // releases the chain and closes the file

    // The name is a stem, which the channel completes.
    EXPECT_FALSE(Exists(m_temp / "trace."));
    const auto lines = SplitLines(ReadFile(m_temp / "trace.log"));
    ASSERT_EQ(lines.size(), 1u);
    // The leading ".*" stands for the time, then come the thread number, the level and the text.
    // The tab after "aildr" belongs to the text and passes through unchanged.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(".*\t[0-9]+\t300\taildr\tsomething failed")))
        << lines[0];
}

} // namespace
