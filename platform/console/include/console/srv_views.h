// The console's server views: chunked readings of the management server's
// views through the object the console hands out as "SRV_VIEWS", the GUI-call
// factory "GUICALLS_FAC" whose stop ends the calls the console holds for a
// plug-in, and the server's enumerations of its virtual-machine view.
//
// Every object is counted; whoever receives one through an out parameter
// owns that reference. Operations may raise console errors (VDERR::Error*).
//
// The test-control parts (scripted chunks, held calls, failure injection,
// recorded requests) are this stand-in's own; docs/console-standin.md
// describes them.
#pragma once

#include <console/vdpar.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The codes the management server stores in the records of its
// virtual-machine view ("VirtualMachinesSrvViewName").
namespace vzm {
namespace conn {
namespace VM_NLST {

enum class AvailabilityStatus : int32_t
{
    Unknown = 0,
    Unavailable = 1,
    Available = 2,
    Online = 3,
};

enum class NetworkProtectionMode : int32_t
{
    Unknown = 0,
    Normal = 1,
    Mirrored = 2,
};

enum class NetworkProtectionStatus : int32_t
{
    Undefined = 0,
    NotProtected = 1,
    Protected = 2,
};

enum class NSXPolicyStatus : int32_t
{
    Undefined = 0,
    NotApplicable = 1,
    NotProtectable = 2,
    Protectable = 3,
};

// What the reporting security VM is trusted for.
enum class TrustStatus : int32_t
{
    Undefined = 0,
    NotTrusted = 1,
    FileProtectionTrusted = 2,
    NetworkProtectionTrusted = 3,
    AllTrusted = 4,
};

} // namespace VM_NLST
} // namespace conn
} // namespace vzm

namespace VDVM_NLST {

enum class PlatformType : int32_t
{
    Undefined = 0,
    Desktop = 1,
    Server = 2,
};

enum class PowerState : int32_t
{
    Undefined = 0,
    PowerOn = 1,
    PowerOff = 2,
};

enum class ProtectionState : int32_t
{
    NotProtected = 0,
    Protected = 1,
};

enum class VMType : int32_t
{
    Undefined = 0,
    SVM = 1,
    VM = 2,
    Template = 3,
};

} // namespace VDVM_NLST

namespace VDSRV {

// The name of the management server's virtual-machine view.
constexpr const char16_t* kVirtualMachinesView = u"VirtualMachinesSrvViewName";
// The array of records in a chunk (and of elements in the console's lists).
constexpr const char16_t* kIteratorArray = u"VDCSP_ITERATOR_ARRAY";

// One opened reading of a view: the matching records in the requested order,
// fixed when the reading was opened.
class VD_API ChunkAccessor : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSRV::ChunkAccessor";

    // The number of records that match.
    virtual int32_t GetRecordCount() = 0;
    // The records from index `first` on, at most `count` of them: *out
    // receives a new container whose array "VDCSP_ITERATOR_ARRAY" holds one
    // params value per record. Nonzero when the chunk was read; 0 (with *out
    // null) when it could not be. A negative index or count raises
    // VDERR::kInvalidArgument; an index at or past the end gives an empty
    // chunk.
    virtual int32_t GetChunk(int32_t first, int32_t count, VDPAR::Params** out) = 0;

protected:
    ~ChunkAccessor() = default;
};

class VD_API ServerViewProxy : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSRV::ServerViewProxy";
    // The name the console gives the object among a plug-in's interfaces.
    static constexpr const char16_t* kConsoleName = u"SRV_VIEWS";

    // Opens a reading of `viewName`: the records that `filter` selects,
    // sorted by `sortFields` (an array of params values, each with the string
    // "FIELDNAME" and the bool "ORDER": true ascending, false descending),
    // each record holding only the named `fields`. `lifetime` is how long
    // the console keeps the reading (seconds). *out receives a counted
    // accessor, or stays null when the view cannot be read. A filter or a
    // sort array the console cannot take, or a null argument, raises
    // VDERR::kInvalidArgument.
    virtual void OpenChunkAccessor(const char16_t* viewName, const char16_t* filter,
                                   const VDSTD::AKWSTRARR* fields, VDPAR::Value* sortFields,
                                   int32_t lifetime, ChunkAccessor** out) = 0;

protected:
    ~ServerViewProxy() = default;
};

// The console's factory of GUI calls as the older pages know it.
class VD_API GuiCallFactory : public VDSTD::VDBaseQI
{
public:
    static constexpr const char* kInterfaceName = "VDSRV::GuiCallFactory";
    static constexpr const char16_t* kConsoleName = u"GUICALLS_FAC";

    // Ends the console's calls of this plug-in that are in progress: a call
    // held inside the console returns at once as failed. The answer carries
    // nothing a caller relies on.
    virtual int32_t Stop() = 0;

protected:
    ~GuiCallFactory() = default;
};

// ---- test controls ----

// One OpenChunkAccessor as the console received it.
struct ViewRequest
{
    std::u16string viewName;
    std::u16string filter;
    std::vector<std::u16string> fields;
    // (field name, ascending) in the order given.
    std::vector<std::pair<std::u16string, bool>> sort;
    int32_t lifetime = 0;
};

struct ChunkRequest
{
    int32_t first = 0;
    int32_t count = 0;
};

enum class ViewOperation : int
{
    Open = 0,  // OpenChunkAccessor
    Count = 1, // GetRecordCount
    Chunk = 2, // GetChunk
};

// What a scripted chunk does instead of the plain answer.
enum class ChunkOutcome : int
{
    Fail = 0,   // answers 0 without a container
    Empty = 1,  // a container without records
    Resize = 2, // `delta` records more (or fewer, when negative) than asked
    Hold = 3,   // waits inside the console until released or stopped
};

class VD_API TestableServerViews : public ServerViewProxy
{
public:
    // The records of the virtual-machine view (each a container with a
    // string "cluster_id" and whatever else; the object keeps a reference to
    // each). Readings opened later see them; open readings keep theirs.
    // Readings of the same request share the records they hand out (made
    // once per set of records): a reader must not change them.
    virtual void SetRecords(const std::vector<VDPAR::Params*>& records) = 0;
    // Readings are not opened: OpenChunkAccessor leaves *out null.
    virtual void SetNoAccessor(bool noAccessor) = 0;
    // GetRecordCount answers `count` in place of the number of matching
    // records (chunks still come from the records); ClearScript ends it.
    virtual void SetReportedCount(int32_t count) = 0;
    // The next call (or every call) of `operation` raises `code` instead of
    // working; code 0 throws a null error.
    virtual void Raise(ViewOperation operation, int code, bool always) = 0;
    // The GetChunk call `index` (0 for the first of each reading) of the
    // next reading that reaches it, or of every reading, has `outcome`.
    virtual void ScriptChunk(uint32_t index, ChunkOutcome outcome, int32_t delta = 0,
                             bool always = false) = 0;
    // Forgets every script, raise and reported count.
    virtual void ClearScript() = 0;
    // Lets a held call go on with its plain answer (and every call held
    // later, until the next hold is scripted).
    virtual void ReleaseHeld() = 0;
    // Waits up to `ms` milliseconds until a call is held; true when one is.
    virtual bool WaitHeld(uint32_t ms) = 0;
    // Every OpenChunkAccessor and every GetChunk received, in order.
    virtual std::vector<ViewRequest> Requests() const = 0;
    virtual std::vector<ChunkRequest> ChunkRequests() const = 0;
    virtual uint32_t CountCalls() const = 0;

protected:
    ~TestableServerViews() = default;
};

class VD_API TestableGuiCallFactory : public GuiCallFactory
{
public:
    // With false, Stop is recorded and does nothing else.
    virtual void SetStopReleases(bool releases) = 0;
    // The Stop calls so far.
    virtual uint32_t StopCalls() const = 0;
    // Waits up to `ms` milliseconds until Stop has been called `count` times.
    virtual bool WaitStopCalls(uint32_t count, uint32_t ms) const = 0;

protected:
    ~TestableGuiCallFactory() = default;
};

} // namespace VDSRV

// A server-view object without records.
VD_API VDSRV::TestableServerViews* VDSRV_CreateServerViews();
// The GUI-call factory of the console that `views` belongs to (referenced;
// null gives a factory whose Stop releases nothing).
VD_API VDSRV::TestableGuiCallFactory* VDSRV_CreateGuiCallFactory(VDSRV::TestableServerViews* views);
