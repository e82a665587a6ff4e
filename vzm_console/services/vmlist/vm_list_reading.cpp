/*
 * Reads the virtual machines of one cluster from the console's view, chunk by chunk, into a list
 * of converted items. GetFullVmListAsynk opens an accessor with a filter, a field list and a sort
 * order, then GetNetworkVmListAsynk walks it and returns once the list is filled. The work runs on
 * the calling thread, and isStopped is polled between records and chunks. Both a stop and a
 * failure leave by exception, with different error types, and the caller's list is replaced only
 * after a complete reading.
 */
#include <services/vmlist/vm_list_reading.h>

#include <utils/params_utils.h>

#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <algorithm>
#include <cstdio>

namespace services {
namespace vmlist {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// The columns requested from the view. FieldArray takes its count from this table, so a name added
// here is requested without further change.
const char16_t* const kFields[] = {
    u"cluster_id",        u"vm_id",           u"vm_name",         u"vm_state",
    u"vm_powerstate",     u"vm_modification", u"vm_platformtype", u"vm_protprofilename",
    u"vm_type",           u"vm_rtpstatus",    u"vm_rtperror",     u"vm_rtpstatustime",
    u"vm_lastupdatetime", u"vm_basesdate",    u"vm_lastscan",     u"vm_extradata",
    u"vm_tenant_id",
};

// vm_id has to stay first: MergeVmStateList compares neighbouring records only, and a machine
// whose records were scattered would get several items.
const char16_t* const kSortFields[] = {u"vm_id", u"cluster_id", u"vm_modification"};

// Characters that would let an id end the quoted value, open or close a
// term, escape or match anything.
bool Unfit(char16_t unit)
{
    return unit == u'"' || unit == u'(' || unit == u')' || unit == u'\\' || unit == u'*' ||
           unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

// The id for a trace: control characters as \uXXXX, so that the line stays
// one line.
std::u16string Printable(const std::u16string& text)
{
    std::u16string out;
    for (const char16_t unit : text) {
        if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
            // A backslash, the letter u and four hex digits make 6 characters, 7 with the
            // terminating null. A char16_t needs no more than four digits, so 8 is enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
            out.append(escaped, escaped + 6);
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

// Frees the field texts whatever happens.
struct FieldArray
{
    VDSTD::AKWSTRARR array;
    FieldArray()
    {
        const uint32_t count = sizeof kFields / sizeof kFields[0];
        VDSTD_AllocArrayWSTR(&array, count);
        for (uint32_t i = 0; i < count; ++i)
            array.Set(i, kFields[i]);
    }
    ~FieldArray() { VDSTD_FreeArrayWSTR(&array); }
    // The destructor frees the array, so a copy would lead to a second release of the same texts.
    FieldArray(const FieldArray&) = delete;
    FieldArray& operator=(const FieldArray&) = delete;
};

// A stop is the page's own doing (it closed, or asked for a new pass): a
// step of the life cycle, not a failure.
template <class... Values> void TraceStopped(const ReadingContext& context, const Values&... values)
{
    pyx::detail::TraceLine(context.tracer, pyx::trace_level::Info, "UI\t", values...);
}

// Raises kCancelled where FailReading throws a ResultCodeException, so a caller can tell a stop
// from a failed reading.
[[noreturn]] void RaiseStopped()
{
    VDERR_throwError("VDSTD", VDERR::kCancelled, __FILE__, __LINE__);
}

[[noreturn]] void FailReading(const char16_t* why)
{
    throw pyx::ResultCodeException(__FILE__, __LINE__, pyx::eUnspecifiedError,
                                   pyx::string16_t(why));
}

// A chunk that was not read (or was empty): a stop is the reason when the
// service was stopped meanwhile (the console ends the calls of a stopped
// reader), else the chunk failed, traced as `what` with its place.
[[noreturn]] void EndOnMissingChunk(const ReadingContext& context, const char* what, int32_t first,
                                    int32_t size, const char16_t* why)
{
    // Asked before the failure is traced, because the stop itself may be what ended the call;
    // otherwise closing the page would be logged as an error.
    if (context.isStopped()) {
        TraceStopped(context, "GetNetworkVmListAsynk: VM requesting has been stopped...");
        RaiseStopped();
    }
    pyx::detail::TraceLine(context.tracer, pyx::trace_level::Error, "UI\t", what,
                           "nFirst = ", first, ", size = ", size);
    FailReading(why);
}

} // namespace

// Renders the parameters only after Begin has accepted the level, so a dump of a whole chunk costs
// nothing when that level is not traced.
void TraceParams(pyx::ITracer* tracer, uint32_t level, const char* text, Params* params)
{
    pyx::detail::TraceRecord record;
    if (!record.Begin(tracer, level))
        return;
    std::u16string rendered;
    try {
        rendered = utils::DumpVDParams(std::u16string(), std::u16string(), params, true);
    } catch (...) {
        // Begin has already succeeded, so the record is committed with 0 before the exception goes
        // on to the caller.
        record.Commit(0);
        throw;
    }
    pyx::detail::WriteTraceRecord(record, "UI\t", text, rendered);
}

// Refuses an unfit id instead of escaping it, so the quoted value in the filter is exactly the id
// given. For the id c1 the result is (&(cluster_id="c1")).
std::u16string VmStateListFilter(const std::u16string& clusterId, pyx::ITracer* tracer)
{
    if (std::any_of(clusterId.begin(), clusterId.end(), Unfit)) {
        pyx::detail::TraceLine(
            tracer, pyx::trace_level::Error, "UI\t",
            "GetVmStateList: the cluster id cannot be put into the filter: ", Printable(clusterId));
        throw pyx::ResultCodeException(__FILE__, __LINE__, pyx::eInvalidArgument,
                                       pyx::string16_t(u"The cluster id cannot be filtered by"));
    }
    return u"(&(cluster_id=\"" + clusterId + u"\"))";
}

// Builds an array of three parameter sets, one per sort field, each holding the field's name and
// an ascending flag. Their order in the array follows kSortFields, from the main key to the last
// tie-breaker.
CAutoPtr<Value> CreateSortFields()
{
    CAutoPtr<Value> sort = utils::CreateParamsWithFactory();
    VDPAR::ArrayValue array(sort.get());
    const uint32_t count = sizeof kSortFields / sizeof kSortFields[0];
    // Sized before the loop, since SetAt below fills the positions 0 to count - 1.
    array.SetSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        CAutoPtr<Params> field(VDPAR_CreateParams());
        CAutoPtr<Value> name(VDPAR::CreateValue(kSortFields[i]));
        CAutoPtr<Value> ascending(VDPAR::CreateValue(true));
        field->AddValue(u"FIELDNAME", name.get());
        field->AddValue(u"ORDER", ascending.get());
        CAutoPtr<Value> element(VDPAR::CreateValue(field.get()));
        array.SetAt(i, element.get());
    }
    return sort;
}

CAutoPtr<VDSRV::ChunkAccessor> OpenVmStateListAccessor(const ReadingContext& context)
{
    // Comes first, so an id that cannot be filtered by fails before the field array is allocated
    // or the console is called.
    const std::u16string filter = VmStateListFilter(context.clusterId, context.tracer);
    FieldArray fields;
    CAutoPtr<Value> sort = CreateSortFields();
    CAutoPtr<VDSRV::ChunkAccessor> accessor;
    context.views->OpenChunkAccessor(VDSRV::kVirtualMachinesView, filter.c_str(), &fields.array,
                                     sort.get(), kReadingLifetime, accessor.Out());
    // The call can return without an accessor; that is raised here, so the caller gets a usable
    // pointer or an exception.
    if (!accessor) {
        pyx::detail::TraceLine(context.tracer, pyx::trace_level::Error, "UI\t",
                               "GetVmStateList: no accessor...", VDSRV::kVirtualMachinesView);
        VDERR_throwError("VDSTD", VDERR::kMergeFailed, __FILE__, __LINE__);
    }
    return accessor;
}

// Asks for records from a running position until the count reported at the start is reached. A
// record that cannot be converted is skipped, but a missing or empty chunk ends the whole reading.
void GetNetworkVmListAsynk(const ReadingContext& context, VDSRV::ChunkAccessor* accessor,
                           VmStateList& raw)
{
    if (!accessor)
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
    const int32_t count = accessor->GetRecordCount();
    pyx::detail::TraceLine(context.tracer, pyx::trace_level::Info, "UI\t",
                           "GetVmStateList vm network list size: ", count);
    // Must precede the cast below: -1 as uint32_t would ask reserve for 4294967295 items. A count
    // of 0 is no error; the loop is not entered and the caller gets an empty list.
    if (count < 0) {
        pyx::detail::TraceLine(context.tracer, pyx::trace_level::Error, "UI\t",
                               "GetNetworkVmListAsynk: invalid record count: ", count);
        FailReading(u"The console gave a negative record count");
    }
    VmStateList items;
    items.reserve(static_cast<uint32_t>(count));
    int32_t position = 0;
    while (position < count) {
        // The last request is cut to what is left. With a count of 250 and chunks of 100, the
        // requests would be for 100, 100 and 50.
        const int32_t n = std::min(count - position, kChunkSize);
        CAutoPtr<Params> chunk;
        const int32_t read = accessor->GetChunk(position, n, chunk.Out());
        if (!read || !chunk)
            EndOnMissingChunk(context, "GetNetworkVmListAsynk: failed to get chunk: ", position, n,
                              u"A chunk of the VM list could not be read");
        TraceParams(context.tracer, pyx::trace_level::Detail,
                    "GetNetworkVmListAsynk chunk info: ", chunk.get());

        Value* found = nullptr;
        chunk->TryGetValue(VDSRV::kIteratorArray, &found);
        // Takes over the pointer that TryGetValue gave out, so it is released on each way out of
        // this turn. Without an iterator array it stays null and the chunk counts as empty.
        CAutoPtr<Value> records(found);
        const uint32_t received =
            records && records->GetType() == Value::ARRAY_T ? records->GetSize() : 0;
        if (received == 0) {
            // Asking again for the same records would never end.
            EndOnMissingChunk(context, "GetNetworkVmListAsynk: empty chunk: ", position, n,
                              u"A chunk of the VM list held no record");
        }
        for (uint32_t i = 0; i < received; ++i) {
            CAutoPtr<Value> element(records->GetAt(i));
            // An element that is not a parameter set becomes a null record and goes to convert
            // like the others.
            CAutoPtr<Params> record(element->GetType() == Value::PARAMS_T ? element->GetParams()
                                                                          : nullptr);
            VmStateListItem item;
            // Counts records received, not records kept or asked for. If 60 of 100 arrive and 3 of
            // them fail to convert, the next request starts 60 further on; counting after the
            // conversion would start it 3 too early and read records twice.
            ++position;
            if (!context.convert(record.get(), item)) {
                TraceParams(context.tracer, pyx::trace_level::Error,
                            "GetNetworkVmListAsynk: failed to extract info from: ", record.get());
                continue;
            }
            items.push_back(std::move(item));
            if (context.isStopped()) {
                // The name is read from the list because item was moved from just above.
                TraceStopped(context, "GetNetworkVmListAsynk: VM requesting has been stopped on: ",
                             items[items.size() - 1].vmName);
                RaiseStopped();
            }
        }
        // Also needed after the loop: a record that failed to convert skips the check above, so a
        // stop during the chunk's last such records is noticed here, before another chunk is
        // requested.
        if (context.isStopped()) {
            TraceStopped(context, "GetNetworkVmListAsynk: VM requesting has been stopped...");
            RaiseStopped();
        }
    }
    // Reached only after the last chunk; any exception above leaves raw untouched, so a partial
    // list is not handed out.
    raw.swap(items);
}

void GetFullVmListAsynk(const ReadingContext& context, VmStateList& raw)
{
    pyx::detail::TraceLine(context.tracer, pyx::trace_level::Detail, "UI\t",
                           "GetFullVmListAsynk...");
    // The local pointer holds the accessor for the whole reading and lets go of it on return, also
    // when the reading throws.
    CAutoPtr<VDSRV::ChunkAccessor> accessor = OpenVmStateListAccessor(context);
    GetNetworkVmListAsynk(context, accessor.get(), raw);
}

} // namespace vmlist
} // namespace services
