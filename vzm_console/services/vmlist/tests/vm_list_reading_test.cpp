/*
 * Drives the reading of the machine list against scripted server views and checks both what is
 * asked of the server and what comes back. Read runs GetFullVmListAsynk with a context built on
 * the fixture's views, tracer and stop counter, and turns whatever it throws into an Outcome that
 * the tests compare. The views record each request and chunk and can be told to fail, to resize a
 * chunk or to report another count, so the tests script them before reading and look at the
 * recorded calls and traces afterwards.
 */
#include "vmstatelist_fixture.h"

#include <services/vmlist/vm_list_reading.h>
#include <services/vmlist/vm_record_conversion.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>

namespace {

using namespace vmstatelisttest;
using services::VmStateList;
using services::VmStateListItem;
using services::vmlist::ReadingContext;
using VDSRV::ChunkOutcome;

// The outcome of one reading: 0, the console error's code, or the result
// code of a failed reading.
struct Outcome
{
    // Holds -1 when the error was thrown as a null pointer, which keeps that apart from 0 for no
    // error.
    int consoleError = 0;
    pyx::result_t result = 0;
    VmStateList raw;
};

class VmListReading : public VmStateListTest
{
protected:
    // The context borrows the fixture's views and tracer, and its stop callback captures `this`,
    // so it must not outlive the test that made it.
    ReadingContext Context(const std::u16string& clusterId = u"domain-c1")
    {
        ReadingContext context;
        context.views = views.get();
        context.clusterId = clusterId;
        context.tracer = &tracer;
        // Questions are counted only while stopAfter is not negative. With stopAfter 0 the first
        // question already gets true; with 701 the first 701 get false and the 702nd true.
        context.isStopped = [this] { return stopAfter >= 0 && ++asked > stopAfter; };
        // A console error turns into false, which marks the record as not convertible. Exceptions
        // of other types are not caught here and go on to the caller.
        context.convert = [](Params* record, VmStateListItem& item) {
            try {
                item = services::vmlist::ConvertVmRecord(record);
                return true;
            } catch (VDERR::Error* error) {
                // The error is thrown as a pointer and whoever catches it has to release it; the
                // pointer is checked first because it may be null.
                if (error)
                    error->Release();
                return false;
            }
        };
        return context;
    }

    Outcome Read(const ReadingContext& context)
    {
        Outcome outcome;
        try {
            services::vmlist::GetFullVmListAsynk(context, outcome.raw);
        } catch (VDERR::Error* error) {
            outcome.consoleError = error ? error->GetCode() : -1;
            if (error)
                error->Release();
        } catch (const pyx::ResultCodeException& error) {
            outcome.result = error.GetCode();
        }
        return outcome;
    }
    Outcome Read() { return Read(Context()); }

    // Lists the chunks as pairs of first index and count, over all readings since the views began
    // recording, so a test with several readings has to cut out its own part.
    std::vector<std::pair<int32_t, int32_t>> Requested() const
    {
        std::vector<std::pair<int32_t, int32_t>> chunks;
        for (const VDSRV::ChunkRequest& request : views->ChunkRequests())
            chunks.emplace_back(request.first, request.count);
        return chunks;
    }

    // The stop flag reads true from its (stopAfter + 1)th reading on.
    int stopAfter = -1;
    int asked = 0;
};

using ChunkList = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(VmListReading, TheRequestAsTheConsoleReceivesIt)
{
    SetRecords(PlainRecords(3));
    const Outcome outcome = Read();
    EXPECT_EQ(outcome.consoleError, 0);
    EXPECT_EQ(outcome.raw.size(), 3u);
    const std::vector<VDSRV::ViewRequest> requests = views->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const VDSRV::ViewRequest& request = requests[0];
    EXPECT_EQ(request.viewName, u"VirtualMachinesSrvViewName");
    EXPECT_EQ(request.filter, u"(&(cluster_id=\"domain-c1\"))");
    EXPECT_EQ(request.fields,
              (std::vector<std::u16string>{
                  u"cluster_id", u"vm_id", u"vm_name", u"vm_state", u"vm_powerstate",
                  u"vm_modification", u"vm_platformtype", u"vm_protprofilename", u"vm_type",
                  u"vm_rtpstatus", u"vm_rtperror", u"vm_rtpstatustime", u"vm_lastupdatetime",
                  u"vm_basesdate", u"vm_lastscan", u"vm_extradata", u"vm_tenant_id"}));
    // vm_id leads the sort, which brings the records of one machine next to each other.
    EXPECT_EQ(request.sort,
              (std::vector<std::pair<std::u16string, bool>>{
                  {u"vm_id", true}, {u"cluster_id", true}, {u"vm_modification", true}}));
    EXPECT_EQ(request.lifetime, 3600);
    EXPECT_TRUE(Traced(700, "UI\tGetVmStateList vm network list size: 3"));
}

TEST_F(VmListReading, ChunksOfAtMost500)
{
    SetRecords(PlainRecords(1200));
    const Outcome outcome = Read();
    // An assertion that ends the test, because the checks below index into the list.
    ASSERT_EQ(outcome.raw.size(), 1200u);
    EXPECT_EQ(Requested(), (ChunkList{{0, 500}, {500, 500}, {1000, 200}}));
    // The server's order: "vm-1", "vm-10", "vm-100", "vm-1000", "vm-1001" ...
    EXPECT_EQ(outcome.raw[0].vmId, u"vm-1");
    EXPECT_EQ(outcome.raw[1].vmId, u"vm-10");
    // Text order puts "vm-1000" right after "vm-100", so it is the fourth record, not the
    // thousandth.
    EXPECT_EQ(outcome.raw[3].vmId, u"vm-1000");
}

TEST_F(VmListReading, ChunksThatLeaveMachinesOutFailTheReading)
{
    struct Case
    {
        const char* name;
        std::function<void(VDSRV::TestableServerViews&)> script;
        pyx::result_t result;
        ChunkList chunks;
        size_t records; // read, when the reading succeeds
    };
    // The next chunk starts after the records that really came, and the reading ends once the
    // reported count is reached. With chunk 0 cut by 100, 400 came, so the next starts at 400 and
    // the last asks for 1200 - 900 = 300. With 1300 reported over 1200 records, the request for
    // 300 at 1000 brings 200, and the one at 1200 for the last 100 finds nothing, which fails the
    // reading.
    const Case cases[] = {
        {"a chunk that cannot be read", [](auto& v) { v.ScriptChunk(1, ChunkOutcome::Fail); },
         pyx::eUnspecifiedError, ChunkList{{0, 500}, {500, 500}}, 0},
        {"an empty chunk below the count", [](auto& v) { v.ScriptChunk(2, ChunkOutcome::Empty); },
         pyx::eUnspecifiedError, ChunkList{{0, 500}, {500, 500}, {1000, 200}}, 0},
        {"a negative count", [](auto& v) { v.SetReportedCount(-1); }, pyx::eUnspecifiedError,
         ChunkList{}, 0},
        {"a count that shrank: the view ends early", [](auto& v) { v.SetReportedCount(1300); },
         pyx::eUnspecifiedError, ChunkList{{0, 500}, {500, 500}, {1000, 300}, {1200, 100}}, 0},
        {"a count that grew: what the count said", [](auto& v) { v.SetReportedCount(700); }, 0,
         ChunkList{{0, 500}, {500, 200}}, 700},
        {"fewer records than asked: on by what came",
         [](auto& v) { v.ScriptChunk(0, ChunkOutcome::Resize, -100); }, 0,
         ChunkList{{0, 500}, {400, 500}, {900, 300}}, 1200},
        {"more records than asked: all of them",
         [](auto& v) { v.ScriptChunk(0, ChunkOutcome::Resize, 100); }, 0,
         ChunkList{{0, 500}, {600, 500}, {1100, 100}}, 1200},
    };
    SetRecords(PlainRecords(1200));
    for (const Case& c : cases) {
        // Drops the script of the previous case, which would otherwise still shape this reading.
        views->ClearScript();
        const size_t before = views->ChunkRequests().size();
        c.script(*views);
        const Outcome outcome = Read();
        EXPECT_EQ(outcome.consoleError, 0) << c.name;
        EXPECT_EQ(outcome.result, c.result) << c.name;
        // A failed reading leaves the list empty, even when earlier chunks had been read in full.
        EXPECT_EQ(outcome.raw.size(), c.records) << c.name;
        const ChunkList all = Requested();
        EXPECT_EQ(ChunkList(all.begin() + long(before), all.end()), c.chunks) << c.name;
    }
    // The tracer collects over the whole loop, so the messages of the failing cases are looked up
    // once at the end.
    EXPECT_TRUE(
        Traced(300, "GetNetworkVmListAsynk: failed to get chunk: nFirst = 500, size = 500"));
    EXPECT_TRUE(Traced(300, "GetNetworkVmListAsynk: empty chunk: nFirst = 1000, size = 200"));
    EXPECT_TRUE(Traced(300, "GetNetworkVmListAsynk: invalid record count: -1"));
}

TEST_F(VmListReading, RecordsThatCannotBeConvertedAreSkippedAndTraced)
{
    std::vector<CAutoPtr<Params>> records = PlainRecords(3);
    // Built without a "vm_id", which the conversion cannot do without; the other three records
    // must still arrive.
    records.push_back(RecordBuilder(nullptr).String(u"vm_name", u"anonymous"));
    SetRecords(records);
    const Outcome outcome = Read();
    EXPECT_EQ(outcome.raw.size(), 3u);
    EXPECT_TRUE(Traced(300, "GetNetworkVmListAsynk: failed to extract info from: ")) << Traces();
    EXPECT_TRUE(Traced(300, "anonymous"));
}

TEST_F(VmListReading, AStopEndsTheReadingAfterTheRecordOrInPlaceOfAChunk)
{
    SetRecords(PlainRecords(1200));
    // Read after each of the first 700 records and after the first chunk.
    stopAfter = 701;
    // The 500 records of the first chunk, the question after it and 200 more records use up the
    // 701 false answers, so the stop falls on the 701st record, inside the second chunk.
    Outcome outcome = Read();
    EXPECT_EQ(outcome.consoleError, VDERR::kCancelled);
    EXPECT_TRUE(Traced(700, "GetNetworkVmListAsynk: VM requesting has been stopped on: vm "))
        << Traces();

    // A chunk that fails after a stop is the stop.
    asked = 0;
    // The counter starts again at 0, so the first question of this reading is already answered
    // with a stop.
    stopAfter = 0;
    views->ScriptChunk(0, ChunkOutcome::Fail);
    outcome = Read();
    EXPECT_EQ(outcome.consoleError, VDERR::kCancelled);
    EXPECT_TRUE(Traced(700, "GetNetworkVmListAsynk: VM requesting has been stopped..."));
    // The stop takes precedence over the failed chunk: the caller gets a cancellation, and no read
    // failure is traced.
    EXPECT_FALSE(Traced(300, "GetNetworkVmListAsynk: failed to get chunk: ")) << Traces();
}

TEST_F(VmListReading, NoAccessorAndConsoleErrors)
{
    views->SetNoAccessor(true);
    EXPECT_EQ(Read().consoleError, VDERR::kMergeFailed);
    EXPECT_TRUE(Traced(300, "GetVmStateList: no accessor...VirtualMachinesSrvViewName"));
    // Also takes back SetNoAccessor, without which the next reading would not get as far as a
    // chunk.
    views->ClearScript();
    views->Raise(VDSRV::ViewOperation::Chunk, VDERR::kAccessDenied, false);
    SetRecords(PlainRecords(2));
    EXPECT_EQ(Read().consoleError, VDERR::kAccessDenied);
    int code = 0;
    try {
        VmStateList raw;
        // Called directly, with a null argument that GetFullVmListAsynk does not let a test pass
        // in.
        services::vmlist::GetNetworkVmListAsynk(Context(), nullptr, raw);
    } catch (VDERR::Error* error) {
        code = error->GetCode();
        error->Release();
    }
    EXPECT_EQ(code, VDERR::kInvalidArgument);
}

TEST_F(VmListReading, AClusterIdThatWouldChangeTheFilterIsRefused)
{
    SetRecords(PlainRecords(1));
    // The id is put between quotes in the filter as it stands, so a quote, parenthesis, backslash,
    // asterisk or control character leads to refusal, while Cyrillic letters, spaces, the number
    // sign and the dash pass. The id with a zero character is built with an explicit length of 3,
    // since otherwise it would end after "a".
    const std::pair<std::u16string, bool> ids[] = {
        {u"domain-c1", true},
        {u"", true},
        {u"домен-1 (ru)", false},
        {u"a\"))(|(cluster_id=\"b", false},
        {u"a)", false},
        {u"(a", false},
        {u"a\\29", false},
        {u"a*", false},
        {std::u16string(u"a\u0000b", 3), false},
        {u"a\nb", false},
        {u"a\u0085b", false},
        {u"Кластер №1 — domain-c1.example", true},
    };
    for (const auto& [id, accepted] : ids) {
        const size_t before = views->Requests().size();
        const Outcome outcome = Read(Context(id));
        // Narrows each UTF-16 unit to a char, which is enough for a failure message but does not
        // keep Cyrillic text readable.
        const std::string shown(id.begin(), id.end());
        EXPECT_EQ(outcome.result, accepted ? 0 : pyx::eInvalidArgument) << shown;
        // A refused id must not reach the server at all, so the number of view requests stays the
        // same.
        EXPECT_EQ(views->Requests().size(), before + (accepted ? 1 : 0)) << shown;
        if (accepted) {
            EXPECT_EQ(views->Requests().back().filter, u"(&(cluster_id=\"" + id + u"\"))");
        }
    }
    EXPECT_TRUE(Traced(300, "GetVmStateList: the cluster id cannot be put into the filter: "
                            "a\\u000Ab"))
        << Traces();
}

} // namespace
