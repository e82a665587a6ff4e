// The trace folder of a connected hour with the VM state list open: the
// service's passes of 45,000 machines, five minutes apart on the test's
// clock, traced by the plug-in folder's own tracing module into a trace
// folder, the way the root locator sets it up.
#include "vmstatelist_fixture.h"

#include <console/vm_records.h>
#include <pyx/itracer_config.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>
#include <win32/module.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A tenth of the cluster: a sanitizer build converts and traces a pass ten
// to twenty times slower, and the whole hour of 45,000 machines would take
// it many minutes. The bounds hold all the more for the smaller cluster;
// the release build runs the whole.
constexpr uint32_t kMachines = 4500;
constexpr size_t kDumpPasses = 6;
#else
constexpr uint32_t kMachines = 45000;
constexpr size_t kDumpPasses = 2;
#endif

using namespace vmstatelisttest;

// The bytes of the trace files ("trace." …) of `folder`.
uint64_t TraceBytes(const std::string& folder)
{
    uint64_t bytes = 0;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            struct stat info;
            const std::string name = entry->d_name;
            if (name.rfind("trace.", 0) == 0 && ::stat((folder + "/" + name).c_str(), &info) == 0)
                bytes += uint64_t(info.st_size);
        }
        ::closedir(listing);
    }
    return bytes;
}

// Passes every line on to the file channel and then measures the folder:
// the largest it has been after any line.
class MeasuringChannel final : public pyx::ITracesChannel
{
public:
    MeasuringChannel(pyx::ITracesChannel* inner, std::string folder)
        : m_inner(inner), m_folder(std::move(folder))
    {
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != pyx::ITracesChannel::IID)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<pyx::ITracesChannel*>(this);
        return pyx::sOK;
    }
    pyx::result_t Write(uint32_t level, const char* text, uint32_t length) override
    {
        const pyx::result_t written = m_inner->Write(level, text, length);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_largest = std::max(m_largest, TraceBytes(m_folder));
        ++m_lines;
        return written;
    }
    pyx::result_t Flush() override { return m_inner->Flush(); }

    uint64_t Largest()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_largest;
    }
    uint64_t Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    pyx::ITracesChannel* m_inner;
    std::string m_folder;
    std::mutex m_mutex;
    uint64_t m_largest = 0;
    uint64_t m_lines = 0;
};

class VmStateListTraceTest : public VmStateListTest
{
protected:
    void SetUp() override
    {
        m_module = win32::LoadModule(VZM_PLUGIN_DIR "/probe_services.so");
        ASSERT_NE(m_module, nullptr);
        m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        ASSERT_NE(m_getFactory, nullptr);
        m_locator.Serve(pyx::IAllocator::IID, &m_allocator);
    }
    void TearDown() override
    {
        // The tracer's chain holds the measuring channel, which goes last.
        m_tracer.reset();
        m_file.reset();
        m_measuring.reset();
        m_locator.Withdraw(pyx::IAllocator::IID);
        if (m_module)
            win32::FreeModule(m_module);
    }

    template <class T> pyx::objptr_t<T> Create(pyx::clsid_t clsid)
    {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        pyx::objptr_t<T> out;
        EXPECT_EQ(pyx::sOK, m_getFactory(&m_locator, clsid, factory.Ref()));
        if (factory) {
            EXPECT_EQ(pyx::sOK, factory->CreateInstance(&m_locator, T::IID, out.Ref()));
        }
        return out;
    }

    // The tracer at `level` writing formatted lines into "trace." of the
    // trace folder with the given total (the root locator's limits
    // otherwise), through a channel that measures the folder after each.
    void StartTracer(uint32_t level, uint64_t total)
    {
        m_tracer = Create<pyx::ITracer>(pyx::tracing::kTracerClassId);
        auto files = Create<pyx::IFileChannelFactory>(pyx::tracing::kFileChannelFactoryClassId);
        ASSERT_TRUE(m_tracer && files);
        pyx::FileChannelSettings settings;
        settings.fileName = testsupport::U16("trace.");
        settings.folder = testsupport::U16(m_traces.Path());
        settings.maxFileSize = 0x40000000;
        settings.maxFileCount = 100;
        settings.maxTotalSize = total;
        ASSERT_EQ(pyx::sOK, files->CreateFileChannel(settings, m_file.Ref()));
        m_measuring = std::make_unique<MeasuringChannel>(m_file.get(), m_traces.Path());
        auto formatting =
            Create<pyx::IFormattingChannelConfig>(pyx::tracing::kFormattingChannelConfigClassId);
        ASSERT_EQ(pyx::sOK, formatting->SetTracesChannel(m_measuring.get()));
        auto formattingChannel = pyx::QueryInterface<pyx::ITracesChannel>(formatting);
        auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(m_tracer);
        ASSERT_EQ(pyx::sOK, configurator->SetTracesChannel(formattingChannel.get()));
        ASSERT_EQ(pyx::sOK, configurator->SetTraceLevel(level));
    }

    // An hour: the first pass and eleven more, five minutes apart, over the
    // generator's cluster of 45,000 machines (or the first `passes` of it).
    void RunAnHour(size_t passes = 12)
    {
        console_vm_records::RecordShape shape;
        shape.vms = kMachines;
        shape.svms = kMachines / 18;
        shape.now = clock->NowUtcSeconds();
        shape.anomalies = false;
        const console_vm_records::GeneratedRecords generated = console_vm_records::Generate(shape);
        views->SetRecords(generated.Pointers());
        views->ScriptChunk(0, VDSRV::ChunkOutcome::Hold);
        services::VmStateListServiceHost host = Host();
        host.tracer = m_tracer.get();
        boost::shared_ptr<IVmStateListService> service =
            services::CreateVmStateListService(table.get(), host);
        StateRecorder states(service->GetStateChangedSignal());
        views->ReleaseHeld();
        // A pass of parameter dumps takes seconds on a busy machine: each
        // wait is given two minutes, in the helpers' steps of a minute.
        auto passesEnded = [&](size_t count) {
            for (int step = 0; step < 2; ++step)
                if (states.Wait(count))
                    return true;
            return false;
        };
        auto workerWaits = [&] {
            for (int step = 0; step < 2; ++step)
                if (clock->WaitUntilWaiting())
                    return true;
            return false;
        };
        ASSERT_TRUE(passesEnded(1));
        for (size_t pass = 2; pass <= passes; ++pass) {
            ASSERT_TRUE(workerWaits()) << "pass " << pass;
            clock->Advance(300000);
            ASSERT_TRUE(passesEnded(pass)) << "pass " << pass;
        }
        EXPECT_EQ(views->Requests().size(), passes);
        EXPECT_EQ(ListOf(*service).size(), size_t(shape.vms));
        service->Stop();
    }

    win32::ModuleHandle m_module = nullptr;
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
    testsupport::CountingAllocator m_allocator;
    testsupport::FakeLocator m_locator;
    testsupport::TempFolder m_traces;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<pyx::ITracesChannel> m_file;
    std::unique_ptr<MeasuringChannel> m_measuring;
};

constexpr uint64_t kMiB = 1024 * 1024;

// The console host's default level, failures and warnings.
TEST_F(VmStateListTraceTest, AnHourAtTheDefaultLevelWritesAtMostAHundredMegabytes)
{
    StartTracer(500, 0x40000000);
    RunAnHour();
    const uint64_t bytes = TraceBytes(m_traces.Path());
    std::printf("trace folder after an hour at level 500: %llu bytes in %llu lines\n",
                static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(m_measuring->Lines()));
    EXPECT_LE(bytes, 100 * kMiB);
}

// Parameter dumps, every chunk of every pass: far more than the total,
// which holds after every line. The total is lowered so that the test
// writes megabytes, not a gigabyte; the first passes of the hour write
// more than it, so they show the roll-overs.
TEST_F(VmStateListTraceTest, PassesOfParameterDumpsNeverPassTheTotal)
{
    const uint64_t total = 8 * kMiB;
    StartTracer(1000, total);
    RunAnHour(kDumpPasses);
    std::printf("level 1000: %llu lines, the folder at most %llu bytes\n",
                static_cast<unsigned long long>(m_measuring->Lines()),
                static_cast<unsigned long long>(m_measuring->Largest()));
    // About a line per 450 machines of every pass.
    EXPECT_GT(m_measuring->Lines(), kDumpPasses * kMachines / 450);
    EXPECT_LE(m_measuring->Largest(), total);
    // Most of the total still holds the latest lines.
    EXPECT_GE(TraceBytes(m_traces.Path()), total / 2);
}

} // namespace
