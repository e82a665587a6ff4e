/*
 * Tests the server views: opening a reading with a filter, a field list and a sort order, and
 * fetching its records in chunks. The fixture loads a small set of records and opens readings on
 * them. Scripts set on the views make chosen chunk calls fail, come back empty, change size or
 * block. Blocking calls run on a thread of their own, and the test waits until the call is held
 * before it releases or stops it.
 */
#include <console/srv_views.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSRV::ChunkOutcome;
using VDSTD::CAutoPtr;

template <class Call> int RaisedCode(Call&& call)
{
    try {
        call();
    } catch (VDERR::Error* error) {
        // A null error gives -1 and no error gives 0, so both can be told from the codes expected
        // here.
        const int code = error ? error->GetCode() : -1;
        if (error)
            error->Release();
        return code;
    }
    return 0;
}

CAutoPtr<Value> Text(const char16_t* text)
{
    return CAutoPtr<Value>(VDPAR::CreateValue(text));
}

CAutoPtr<Params> Record(const char16_t* cluster, const char16_t* id, int32_t order)
{
    CAutoPtr<Params> record(VDPAR_CreateParams());
    record->AddValue(u"cluster_id", Text(cluster).get());
    record->AddValue(u"vm_id", Text(id).get());
    record->AddValue(u"order", CAutoPtr<Value>(VDPAR::CreateValue(order)).get());
    // Not among the fields the fixture asks for; if it turns up in a chunk, the field list was
    // ignored.
    record->AddValue(u"secret", Text(u"not asked for").get());
    return record;
}

// Builds the sort argument: an array with one container per field, in order of precedence. True
// means ascending, false descending.
CAutoPtr<Value> Sort(std::vector<std::pair<const char16_t*, bool>> fields)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(static_cast<uint32_t>(fields.size())));
    for (uint32_t i = 0; i < fields.size(); ++i) {
        CAutoPtr<Params> field(VDPAR_CreateParams());
        field->AddValue(u"FIELDNAME", Text(fields[i].first).get());
        field->AddValue(u"ORDER", CAutoPtr<Value>(VDPAR::CreateValue(fields[i].second)).get());
        array->SetAt(i, CAutoPtr<Value>(VDPAR::CreateValue(field.get())).get());
    }
    return array;
}

// The vm_id of every record of a chunk, and whether any holds a field that
// was not asked for.
std::vector<std::u16string> Ids(Params* chunk, bool* extraField = nullptr)
{
    std::vector<std::u16string> ids;
    // Each getter hands out a reference, so the array, element, record and id each get a CAutoPtr
    // that releases it.
    CAutoPtr<Value> array(chunk->GetValue(VDSRV::kIteratorArray));
    for (uint32_t i = 0; i < array->GetSize(); ++i) {
        CAutoPtr<Value> element(array->GetAt(i));
        CAutoPtr<Params> record(element->GetParams());
        CAutoPtr<Value> id(record->GetValue(u"vm_id"));
        ids.push_back(id->GetString());
        // Only ever set to true, so the caller has to start it at false.
        if (extraField && record->HasValue(u"secret"))
            *extraField = true;
    }
    return ids;
}

class ServerViews : public ::testing::Test
{
protected:
    ServerViews()
    {
        // Four of the six records belong to c1, and they are listed unsorted. Cluster c10 is there
        // to catch a filter that compares prefixes, and the two vm-1 records need the second sort
        // field to settle their order.
        for (auto record :
             {Record(u"c1", u"vm-2", 1), Record(u"c2", u"vm-9", 1), Record(u"c1", u"vm-1", 2),
              Record(u"c1", u"vm-1", 1), Record(u"c10", u"vm-3", 1), Record(u"c1", u"vm-10", 1)})
            records.push_back(record);
        std::vector<Params*> pointers;
        for (auto& record : records)
            pointers.push_back(record.get());
        views->SetRecords(pointers);
        // This frees what the array held before, so it relies on the array starting out empty.
        VDSTD_AllocArrayWSTR(&fields, 2);
        fields.Set(0, u"vm_id");
        fields.Set(1, u"order");
    }
    // The field names are heap copies made by Set, and they are freed here.
    ~ServerViews() override { VDSTD_FreeArrayWSTR(&fields); }

    CAutoPtr<VDSRV::ChunkAccessor> Open(const char16_t* filter = u"(&(cluster_id=\"c1\"))",
                                        const char16_t* view = VDSRV::kVirtualMachinesView)
    {
        CAutoPtr<Value> sort = Sort({{u"vm_id", true}, {u"order", false}});
        CAutoPtr<VDSRV::ChunkAccessor> accessor;
        // If the views serve no accessor, the pointer stays null, and tests check for that as well
        // as for errors.
        views->OpenChunkAccessor(view, filter, &fields, sort.get(), 3600, accessor.Out());
        return accessor;
    }

    CAutoPtr<VDSRV::TestableServerViews> views{VDSRV_CreateServerViews()};
    // Has to be declared after views, because members are initialised in order of declaration and
    // the factory is given the views whose calls it will stop.
    CAutoPtr<VDSRV::TestableGuiCallFactory> factory{VDSRV_CreateGuiCallFactory(views.get())};
    std::vector<CAutoPtr<Params>> records;
    VDSTD::AKWSTRARR fields;
};

TEST_F(ServerViews, ServesTheFiltersClusterSortedWithTheRequestedFieldsOnly)
{
    CAutoPtr<VDSRV::ChunkAccessor> accessor = Open();
    ASSERT_TRUE(accessor);
    EXPECT_EQ(accessor->GetRecordCount(), 4);
    CAutoPtr<Params> chunk;
    // Ten records are asked for and four exist: a short chunk is still a success.
    ASSERT_EQ(accessor->GetChunk(0, 10, chunk.Out()), 1);
    bool extraField = false;
    // Ascending ids by UTF-16 units, "order" descending within one id.
    EXPECT_EQ(Ids(chunk.get(), &extraField),
              (std::vector<std::u16string>{u"vm-1", u"vm-1", u"vm-10", u"vm-2"}));
    EXPECT_FALSE(extraField);
    CAutoPtr<Value> array(chunk->GetValue(VDSRV::kIteratorArray));
    CAutoPtr<Value> first(array->GetAt(0));
    CAutoPtr<Params> record(first->GetParams());
    // Of the two vm-1 records the one with order 2 comes first, as the second sort field is
    // descending.
    EXPECT_EQ(CAutoPtr<Value>(record->GetValue(u"order"))->GetInt(), 2);

    ASSERT_EQ(accessor->GetChunk(3, 5, chunk.Out()), 1);
    EXPECT_EQ(Ids(chunk.get()), (std::vector<std::u16string>{u"vm-2"}));
    // Starting right behind the last record is allowed and gives an empty chunk; only a negative
    // start is refused.
    ASSERT_EQ(accessor->GetChunk(4, 5, chunk.Out()), 1);
    EXPECT_TRUE(Ids(chunk.get()).empty());
    EXPECT_EQ(RaisedCode([&] { accessor->GetChunk(-1, 5, chunk.Out()); }), VDERR::kInvalidArgument);

    const std::vector<VDSRV::ViewRequest> requests = views->Requests();
    // One opening is one request, however many chunks are read from it.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].viewName, VDSRV::kVirtualMachinesView);
    EXPECT_EQ(requests[0].filter, u"(&(cluster_id=\"c1\"))");
    EXPECT_EQ(requests[0].fields, (std::vector<std::u16string>{u"vm_id", u"order"}));
    EXPECT_EQ(requests[0].sort.size(), 2u);
    EXPECT_FALSE(requests[0].sort[1].second);
    EXPECT_EQ(requests[0].lifetime, 3600);
    // Four calls, including the refused one with -1.
    EXPECT_EQ(views->ChunkRequests().size(), 4u);
}

TEST_F(ServerViews, FiltersAndViewsItDoesNotServe)
{
    // An unknown view is answered with no accessor, while an unsupported filter raises an error.
    EXPECT_FALSE(Open(u"(&(cluster_id=\"c1\"))", u"OtherView"));
    // The filters differ from the accepted form by one step each: no enclosing (&...), a second
    // condition, and a value without quotes.
    for (const char16_t* filter :
         {u"(cluster_id=\"c1\")", u"(&(cluster_id=\"c1\")(vm_id=\"vm-1\"))", u"(&(cluster_id=c1))"})
        EXPECT_EQ(RaisedCode([&] { Open(filter); }), VDERR::kInvalidArgument)
            << std::string(filter, filter + std::char_traits<char16_t>::length(filter));
    // The filter is well formed but names no cluster exactly, so the reading opens with no
    // records, although c1 and c10 begin with "c".
    EXPECT_EQ(Open(u"(&(cluster_id=\"c\"))")->GetRecordCount(), 0);
    views->SetNoAccessor(true);
    EXPECT_FALSE(Open());
}

TEST_F(ServerViews, ScriptedChunksCountsAndErrors)
{
    // The first argument is the number of the chunk call within a reading, counted from 0. Call 0
    // has no script and is answered normally.
    views->ScriptChunk(1, ChunkOutcome::Fail);
    views->ScriptChunk(2, ChunkOutcome::Empty);
    views->ScriptChunk(3, ChunkOutcome::Resize, -1);
    views->ScriptChunk(4, ChunkOutcome::Resize, 2);
    // Replaces the real count, so callers can be tested against a nonsensical one.
    views->SetReportedCount(-3);
    CAutoPtr<VDSRV::ChunkAccessor> accessor = Open();
    EXPECT_EQ(accessor->GetRecordCount(), -3);
    CAutoPtr<Params> chunk;
    EXPECT_EQ(accessor->GetChunk(0, 2, chunk.Out()), 1);
    EXPECT_EQ(Ids(chunk.get()).size(), 2u);
    // A failed call answers 0 and leaves no chunk, whereas the empty one after it answers 1 with a
    // chunk that has no records.
    EXPECT_EQ(accessor->GetChunk(0, 2, chunk.Out()), 0);
    EXPECT_FALSE(chunk);
    EXPECT_EQ(accessor->GetChunk(0, 2, chunk.Out()), 1);
    EXPECT_TRUE(Ids(chunk.get()).empty());
    EXPECT_EQ(accessor->GetChunk(0, 2, chunk.Out()), 1);
    // Resize changes the number of records by its last argument: 2 - 1 = 1 here, and 2 + 2 = 4 in
    // the next call.
    EXPECT_EQ(Ids(chunk.get()).size(), 1u);
    EXPECT_EQ(accessor->GetChunk(0, 2, chunk.Out()), 1);
    EXPECT_EQ(Ids(chunk.get()).size(), 4u);
    // Scripts without `always` were used up; a new reading is plain.
    CAutoPtr<VDSRV::ChunkAccessor> again = Open();
    EXPECT_EQ(again->GetChunk(0, 2, chunk.Out()), 1);
    EXPECT_EQ(again->GetChunk(2, 2, chunk.Out()), 1);
    EXPECT_EQ(Ids(chunk.get()).size(), 2u);

    views->ClearScript();
    // The reading opened earlier reports the real count again, so the script is consulted at each
    // call and not at opening.
    EXPECT_EQ(again->GetRecordCount(), 4);
    views->Raise(VDSRV::ViewOperation::Open, VDERR::kFailure, false);
    EXPECT_EQ(RaisedCode([&] { Open(); }), VDERR::kFailure);
    EXPECT_TRUE(Open());
    // Code 0 raises a null error, and true keeps it in force, hence -1 twice.
    views->Raise(VDSRV::ViewOperation::Count, 0, true);
    EXPECT_EQ(RaisedCode([&] { again->GetRecordCount(); }), -1);
    EXPECT_EQ(RaisedCode([&] { again->GetRecordCount(); }), -1);
    views->Raise(VDSRV::ViewOperation::Chunk, VDERR::kCancelled, false);
    EXPECT_EQ(RaisedCode([&] { again->GetChunk(0, 1, chunk.Out()); }), VDERR::kCancelled);
    // Two counts that were answered and two that raised: the counter includes failed calls.
    EXPECT_EQ(views->CountCalls(), 4u);
}

TEST_F(ServerViews, HeldChunksGoOnWhenReleasedAndFailWhenTheCallsAreStopped)
{
    CAutoPtr<VDSRV::ChunkAccessor> accessor = Open();
    CAutoPtr<Params> chunk;
    // GetChunk answers 0 or 1, so -1 would show that the call did not return a result.
    int32_t answer = -1;

    views->ScriptChunk(0, ChunkOutcome::Hold);
    std::thread released([&] { answer = accessor->GetChunk(0, 1, chunk.Out()); });
    // Without this wait the release could run before the call is held, and the call would then
    // have nobody to release it.
    ASSERT_TRUE(views->WaitHeld(5000));
    views->ReleaseHeld();
    // Only after the join may answer and chunk be read, since the other thread writes them.
    released.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Ids(chunk.get()).size(), 1u);

    // The GUI-call factory's stop releases a held call as failed, and fails
    // at once a call held later on a reading opened before it.
    views->ScriptChunk(1, ChunkOutcome::Hold);
    views->ScriptChunk(2, ChunkOutcome::Hold);
    std::thread stopped([&] { answer = accessor->GetChunk(1, 1, chunk.Out()); });
    ASSERT_TRUE(views->WaitHeld(5000));
    EXPECT_EQ(factory->Stop(), 0);
    stopped.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(chunk);
    // Made on the test's own thread: if the stop did not reach this call, it would be held and the
    // test would hang.
    EXPECT_EQ(accessor->GetChunk(2, 1, chunk.Out()), 0);
    EXPECT_EQ(factory->StopCalls(), 1u);

    // Without releasing, the factory's stop is only counted.
    factory->SetStopReleases(false);
    // A new reading, so its calls count from 0 again. The earlier stop does not carry over to it:
    // its call is held as scripted.
    CAutoPtr<VDSRV::ChunkAccessor> later = Open();
    views->ScriptChunk(0, ChunkOutcome::Hold);
    std::thread held([&] { answer = later->GetChunk(0, 1, chunk.Out()); });
    ASSERT_TRUE(views->WaitHeld(5000));
    factory->Stop();
    EXPECT_TRUE(factory->WaitStopCalls(2, 5000));
    // With no waiting time this only asks for the current state: the call is still held after the
    // stop.
    EXPECT_TRUE(views->WaitHeld(0));
    views->ReleaseHeld();
    held.join();
    // The call ends as a success because ReleaseHeld let it go on, not the stop.
    EXPECT_EQ(answer, 1);
}

} // namespace
