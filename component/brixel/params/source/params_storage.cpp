/*
 * Presents VDPAR containers and arrays as pyx::IStorage nodes, so that the serializer can write a
 * structure into them and read it back. The base class maps the storage calls to PutValue and
 * FindValue, which the derived storages implement for a plain container, for one whose entries are
 * wrapped with policy flags, and for an array. Whether a node call means an array or a container
 * is decided by the arrayExpected signal, which has to be set before the call and is cleared by
 * it. Lookups in containers also record the found names in a visited tree when there is one.
 */
#include "params_storage.h"

#include <brixel/omnideck/params_utils.h>

#include <pyx/datetime.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace brixel {
namespace omnideck {

namespace {

using pyx::types::variant_t;
using VDPAR::Value;
using VDSTD::CAutoPtr;

constexpr const char kSourceFile[] = "component/brixel/params/source/params_storage";
// Entry of a policy wrapper that holds the actual value; the flags lie beside it under the
// attribute names.
constexpr const char16_t kVal[] = u"VDPRSS_Val";
// Entry with a structure's type id. PutValue drops it unless the serializer asked for it, and
// FindValue makes one up when it is absent.
constexpr const char16_t kUniqueId[] = u"unique_id";

// Seconds between 1601-01-01 and 1970-01-01, and file-time ticks per second.
constexpr int64_t kEpochSeconds = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;
// The product of the two constants above, unsigned so that it can be subtracted from a raw tick
// count.
constexpr uint64_t kEpochTicks = 116444736000000000ULL;

// A null name and a failed conversion both end in std::bad_cast, so callers use this inside their
// try block, where it becomes a result code.
std::u16string ToWide(const char* name)
{
    if (!name)
        throw std::bad_cast();
    std::u16string wide;
    if (PYX_FAILED(pyx::text::Utf8ToUtf16(name, name + std::strlen(name), wide, 0)))
        throw std::bad_cast();
    return wide;
}

// The caller passes its own __LINE__, since taken in here it would point at this function for
// every failed check.
[[noreturn]] void CheckFailed(int32_t line)
{
    throw pyx::CheckFailedException(kSourceFile, line);
}

// The console value standing for `value`, or null when it cannot be carried.
CAutoPtr<Value> ToConsole(VDPAR::ValuesFactory& factory, const variant_t& value)
{
    using namespace pyx::types;
    // Signed and unsigned tags of one width share a case, because the console has only signed
    // integers. The reading side restores the bits by width, so the sign does not need to be
    // stored.
    switch (value.GetTag()) {
    case vtBool:
        return CAutoPtr<Value>(factory.CreateBool(value.Get<bool>()));
    case vtInt8:
    case vtUInt8:
        // An int8 of -1 goes out as 255. Narrow accepts 255 for a one-byte target and stores the
        // same byte 0xFF again.
        return CAutoPtr<Value>(factory.CreateInt(int32_t(value.Get<uint8_t>())));
    case vtInt16:
    case vtUInt16:
        return CAutoPtr<Value>(factory.CreateInt(int32_t(value.Get<uint16_t>())));
    case vtInt32:
    case vtUInt32:
        // Keeps the bit pattern: a uint32 of 4294967295 becomes the console int -1, and
        // FromConsole copies the four bytes back unchanged.
        return CAutoPtr<Value>(factory.CreateInt(static_cast<int32_t>(value.Get<uint32_t>())));
    case vtInt64:
    case vtUInt64:
        return CAutoPtr<Value>(factory.CreateLong(static_cast<int64_t>(value.Get<uint64_t>())));
    case vtDouble:
        return CAutoPtr<Value>(factory.CreateDouble(value.Get<double>()));
    case vtDateTime: {
        const pyx::datetime_t& when = value.Get<pyx::datetime_t>();
        // The console keeps signed 32-bit seconds: anything outside that
        // range (and the not-a-date value) would be stored as another date.
        if (!when.IsValid())
            return CAutoPtr<Value>();
        // For dates before 1970 the unsigned subtraction wraps, and the cast turns it into the
        // negative distance: one second earlier gives -10000000 ticks and so -1. Fractions of a
        // second are cut off toward zero.
        const int64_t seconds =
            static_cast<int64_t>(when.GetValue() - kEpochTicks) / kTicksPerSecond;
        if (seconds < std::numeric_limits<int32_t>::min() ||
            seconds > std::numeric_limits<int32_t>::max())
            return CAutoPtr<Value>();
        return CAutoPtr<Value>(factory.CreateDateTime(static_cast<int32_t>(seconds)));
    }
    case vtString8: {
        const string8_t& text = value.Get<string8_t>();
        std::u16string wide;
        // The text is passed on as a NUL-terminated string, so an embedded zero byte is refused
        // here just as U+0000 is for string16 below.
        if (std::memchr(text.data(), 0, text.size()) ||
            PYX_FAILED(pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), wide, 0)))
            return CAutoPtr<Value>();
        return CAutoPtr<Value>(factory.CreateString(wide.c_str()));
    }
    case vtString16: {
        // Console strings end at U+0000: a text holding one would lose its
        // tail without a word.
        const string16_t& text = value.Get<string16_t>();
        const std::u16string wide(text.data(), text.size());
        if (wide.find(u'\0') != std::u16string::npos)
            return CAutoPtr<Value>();
        return CAutoPtr<Value>(factory.CreateString(wide.c_str()));
    }
    case vtByteVector: {
        const byte_vector_t& bytes = value.Get<byte_vector_t>();
        return CAutoPtr<Value>(
            factory.CreateBlob(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    case vtByteRange: {
        const byte_range_t& range = value.Get<byte_range_t>();
        return CAutoPtr<Value>(factory.CreateBlob(range.first, range.size()));
    }
    // Tags without a console form end here, the empty variant among them; SetValue answers the
    // null with eNotMatched.
    default:
        return CAutoPtr<Value>();
    }
}

// An integer of `bits` width read from a console int: accepted when it fits
// that width as signed or as unsigned.
template <class T> bool Narrow(int32_t number, void* target)
{
    // For a one-byte T the range is -128 to 255, so -1 and 255 both store 0xFF while 256 and -129
    // are refused. The 64-bit arithmetic keeps the shift for two-byte types within range as well.
    constexpr int64_t low = -(int64_t(1) << (sizeof(T) * 8 - 1));
    constexpr int64_t high = (int64_t(1) << (sizeof(T) * 8)) - 1;
    if (number < low || number > high)
        return false;
    const T narrowed = static_cast<T>(number);
    // T gives only the width. The target may be the signed or the unsigned integer of that size,
    // so the bytes are copied instead of assigned through a typed pointer.
    std::memcpy(target, &narrowed, sizeof(T));
    return true;
}

// Writes the console value into the variant's own alternative (through its
// reference when it holds one); an empty variant takes the console value's
// natural alternative. False when the pairing cannot be converted.
bool FromConsole(const Value& console, variant_t& value)
{
    using namespace pyx::types;
    uint32_t kind = value.GetKind();
    // Only an empty variant that is not a reference gets its type from the console value.
    // Otherwise the caller has already fixed the type, and the value must fit it.
    if (kind == vtEmpty && !value.IsReference()) {
        switch (console.GetType()) {
        case Value::STRING_T:
            value.InitDefault(vtString16);
            break;
        case Value::BOOL_T:
            value.InitDefault(vtBool);
            break;
        case Value::INT_T:
            value.InitDefault(vtInt32);
            break;
        case Value::LONG_T:
            value.InitDefault(vtInt64);
            break;
        case Value::DATE_TIME_T:
            value.InitDefault(vtDateTime);
            break;
        case Value::BINARY_T:
            value.InitDefault(vtByteVector);
            break;
        case Value::FLOAT_T:
        case Value::DOUBLE_T:
            value.InitDefault(vtDouble);
            break;
        default:
            // Containers and arrays have no variant alternative; they are reached through the node
            // calls.
            return false;
        }
        // InitDefault has changed the alternative, and the pairing below is decided by the new
        // one.
        kind = value.GetKind();
    }
    void* address = value.GetValueAddress();
    if (!address)
        return false;

    switch (console.GetType()) {
    case Value::STRING_T: {
        const char16_t* text = console.GetString();
        // A string value without text is read as the empty string.
        if (!text)
            text = u"";
        if (kind == vtString16) {
            *static_cast<string16_t*>(address) = pyx::text::ToString16(text);
            return true;
        }
        if (kind == vtString8) {
            string8_t narrow;
            size_t length = 0;
            while (text[length])
                ++length;
            // A lone surrogate has no UTF-8 form: refused, not replaced.
            std::string encoded;
            for (size_t i = 0; i < length; ++i) {
                const char16_t unit = text[i];
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF &&
                    (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF))
                    return false;
            }
            if (PYX_FAILED(pyx::text::Utf16ToUtf8(text, text + length, encoded, 0)))
                return false;
            *static_cast<string8_t*>(address) = string8_t(encoded.data(), encoded.size());
            return true;
        }
        return false;
    }
    case Value::BOOL_T:
        if (kind != vtBool)
            return false;
        *static_cast<bool*>(address) = console.GetBool();
        return true;
    // An int goes into integers of up to 32 bits. Bool, double and 64-bit targets are refused,
    // which matches ToConsole, where a 64-bit integer is written as a long.
    case Value::INT_T: {
        const int32_t number = console.GetInt();
        switch (kind) {
        case vtInt8:
        case vtUInt8:
            return Narrow<uint8_t>(number, address);
        case vtInt16:
        case vtUInt16:
            return Narrow<uint16_t>(number, address);
        case vtInt32:
        case vtUInt32:
            std::memcpy(address, &number, sizeof(number));
            return true;
        default:
            return false;
        }
    }
    // A long fits only the 64-bit alternatives; it is not narrowed even when the number is small.
    case Value::LONG_T: {
        if (kind != vtInt64 && kind != vtUInt64)
            return false;
        const int64_t number = console.GetLong();
        std::memcpy(address, &number, sizeof(number));
        return true;
    }
    case Value::DATE_TIME_T: {
        if (kind != vtDateTime)
            return false;
        // Reverses ToConsole: 0 gives 116444736000000000 ticks. The lowest 32-bit value,
        // -2147483648, still leaves 9496989952 seconds after the shift, so the tick count stays
        // positive for the whole console range.
        const int64_t seconds = console.GetDateTime();
        *static_cast<pyx::datetime_t*>(address) =
            pyx::datetime_t(static_cast<uint64_t>((seconds + kEpochSeconds) * kTicksPerSecond));
        return true;
    }
    case Value::BINARY_T: {
        uint32_t size = 0;
        const unsigned char* bytes = console.GetBlob(&size);
        if (kind == vtByteVector) {
            byte_vector_t& target = *static_cast<byte_vector_t*>(address);
            // The blob replaces the former content of the vector; an empty blob leaves it empty.
            target.clear();
            if (size)
                target.insert(target.end(), bytes, size);
            return true;
        }
        if (kind == vtByteRange) {
            const byte_range_t& range = *static_cast<const byte_range_t*>(address);
            // A byte range points at memory of fixed size that cannot grow or shrink here, so the
            // blob must have exactly that size: 16 bytes into a range of 16, not 15 or 17.
            if (range.size() != size)
                return false;
            // An empty blob may come without a data pointer, so nothing is copied for size zero.
            if (size)
                std::memcpy(range.first, bytes, size);
            return true;
        }
        return false;
    }
    case Value::FLOAT_T:
        if (kind != vtDouble)
            return false;
        *static_cast<double*>(address) = console.GetFloat();
        return true;
    case Value::DOUBLE_T:
        if (kind != vtDouble)
            return false;
        *static_cast<double*>(address) = console.GetDouble();
        return true;
    default:
        return false;
    }
}

// Records a lookup of `name` with value `found` in `visited`: a container
// as an empty container (reused when one was recorded already), handed back
// as the visited child; anything else as an int placeholder.
void Record(VDPAR::Params& visited, VDPAR::ValuesFactory& factory, const std::u16string& name,
            const Value& found, CAutoPtr<VDPAR::Params>* visitedChild)
{
    if (found.GetType() == Value::PARAMS_T) {
        Value* earlier = nullptr;
        // A second lookup of the same name must continue the first record. With a new container
        // the names recorded by the first one would be lost, and CollectUnsupported would report
        // them as not read.
        if (visited.TryGetValue(name.c_str(), &earlier)) {
            CAutoPtr<Value> held(earlier);
            if (earlier->GetType() == Value::PARAMS_T) {
                CAutoPtr<VDPAR::Params> child(earlier->GetParams());
                if (child) {
                    if (visitedChild)
                        *visitedChild = child;
                    return;
                }
            }
        }
        CAutoPtr<VDPAR::Params> child(VDPAR_CreateParams());
        CAutoPtr<Value> wrapped(factory.CreateParamsValue(child.get()));
        // The container is stored while still empty; lookups in the child storage add their names
        // to it later through visitedChild.
        visited.SetValue(name.c_str(), wrapped.get());
        if (visitedChild)
            *visitedChild = child;
        return;
    }
    // The number has no meaning: CollectUnsupported looks only at whether the name is present and
    // whether its type is a container. Arrays get this placeholder too.
    CAutoPtr<Value> placeholder(factory.CreateInt(0));
    visited.SetValue(name.c_str(), placeholder.get());
}

// Clears the node signals whatever the outcome of the node call.
class NodeSignalsReset
{
public:
    explicit NodeSignalsReset(ParamsSignals& signals) noexcept : m_signals(signals) {}
    NodeSignalsReset(const NodeSignalsReset&) = delete;
    NodeSignalsReset& operator=(const NodeSignalsReset&) = delete;
    // Runs on returns and on exceptions. An arrayExpected left set would make the next node call
    // create or demand an array where a container is meant. writeUniqueId is not touched, since it
    // has to survive until the "unique_id" is written.
    ~NodeSignalsReset() { m_signals.ClearNodeSignals(); }

private:
    ParamsSignals& m_signals;
};

} // namespace

// Ties a flag entry of the policy wrapper to the list that writes search and reads extend. The
// list is only pointed to, so it must outlive the storages that use the attribute. The last member
// says whether a wrapper without this flag is an error on reading: yes for kind 0, no for kind 1.
PolicyAttribute MakePolicyAttribute(int kind, FieldPaths& list)
{
    switch (kind) {
    case 0:
        return PolicyAttribute{u"VDPRSS_Mnd", &list, true};
    case 1:
        return PolicyAttribute{u"VDPRSS_ValLck", &list, false};
    default:
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
    }
}

// --- ParamsStorageBase ---------------------------------------------------------------

ParamsStorageBase::ParamsStorageBase(const ParamsStorageContext& context,
                                     VDPAR::ValuesFactory* factory, VDPAR::Params* visited)
    : m_context(context), m_locator(context.locator),
      m_tracer(pyx::GetInterface<pyx::ITracer>(context.locator)),
      m_factory(CAutoPtr<VDPAR::ValuesFactory>::Share(factory)), m_serializer(context.serializer),
      m_visited(CAutoPtr<VDPAR::Params>::Share(visited))
{
    // A root node passes no factory and gets a new one here; child storages receive the factory of
    // their parent, so one tree shares a single factory.
    if (!m_factory)
        m_factory.Attach(VDPAR_CreateValuesFactory());
}

ParamsStorageBase::~ParamsStorageBase() = default;

pyx::result_t ParamsStorageBase::QueryInterface(pyx::iid_t iid, void** out)
{
    // Both ids are answered with the same IStorage pointer, as the offsets are 0. The caller
    // receives a reference of its own and must release it; for an unknown id the output is set to
    // null.
    static const struct
    {
        pyx::iid_t iid;
        size_t offset;
    } kTable[] = {{0, 0}, {pyx::IStorage::IID, 0}};
    if (!out)
        return pyx::eInvalidArgument;
    for (const auto& entry : kTable) {
        if (entry.iid == iid) {
            *out = reinterpret_cast<char*>(static_cast<pyx::IStorage*>(this)) + entry.offset;
            AddRef();
            return pyx::sOK;
        }
    }
    *out = nullptr;
    return pyx::eInterfaceNotSupported;
}

pyx::result_t ParamsStorageBase::CreateNode(const char* name, pyx::IStorage** node)
{
    try {
        // Declared before the signals are read, so they stay valid for the whole call and are
        // cleared when it ends.
        NodeSignalsReset reset(Signals());
        const std::u16string wide = ToWide(name);
        pyx::objptr_t<pyx::IStorage> child;
        if (Signals().arrayExpected) {
            CAutoPtr<Value> array(m_factory->CreateArray(0));
            // The size must be set before elements arrive, because Index refuses positions at or
            // beyond it. With elementCount 3 the names "0", "1" and "2" are accepted.
            array->SetSize(Signals().elementCount);
            PutValue(wide, array.get());
            child =
                ParamsHeapNode<ParamsArrayStorage>::Create(m_context, m_factory.get(), array.get());
        } else {
            CAutoPtr<VDPAR::Params> container(VDPAR_CreateParams());
            CAutoPtr<Value> wrapped(m_factory->CreateParamsValue(container.get()));
            // The container goes into its parent first and is filled afterwards through the child
            // storage. A later failure therefore leaves a partly filled entry behind.
            PutValue(wide, wrapped.get());
            // No visited child is passed, since recording serves reads only.
            child = CreateChildStorage(&wide, container.get(), nullptr);
        }
        // Without an output pointer the child storage is released on return, while the entry just
        // stored stays.
        if (node)
            *node = child.Detach();
        return pyx::sOK;
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

// Common end of GetNode and GetNodeByIndex: turns a value already found into a storage of the kind
// the arrayExpected signal asks for. A value of the other kind is traced and answered with
// eNotMatched, not thrown.
pyx::result_t ParamsStorageBase::OpenNode(const std::u16string& wide, const char* name,
                                          CAutoPtr<Value>& value,
                                          CAutoPtr<VDPAR::Params>& visitedChild,
                                          pyx::IStorage** node)
{
    pyx::objptr_t<pyx::IStorage> child;
    if (Signals().arrayExpected) {
        if (value->GetType() != Value::ARRAY_T) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                   "ParamsStorageBase::GetNode: node ", name,
                                   "expected to be of type ARRAY_T");
            return pyx::eNotMatched;
        }
        // The array storage gets no visited child, so lookups below an array leave no record.
        child = ParamsHeapNode<ParamsArrayStorage>::Create(m_context, m_factory.get(), value.get());
    } else {
        if (value->GetType() != Value::PARAMS_T) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                   "ParamsStorageBase::GetNode: node ", name,
                                   "expected to be of type PARAMS_T");
            return pyx::eNotMatched;
        }
        CAutoPtr<VDPAR::Params> container(value->GetParams());
        // A value that claims to be a container must have one; this is a broken check and not a
        // mismatch in the input's shape.
        if (!container)
            CheckFailed(__LINE__);
        child = CreateChildStorage(&wide, container.get(), visitedChild.get());
    }
    if (node)
        *node = child.Detach();
    return pyx::sOK;
}

pyx::result_t ParamsStorageBase::GetNode(const char* name, pyx::IStorage** node)
{
    try {
        NodeSignalsReset reset(Signals());
        const std::u16string wide = ToWide(name);
        CAutoPtr<Value> value;
        CAutoPtr<VDPAR::Params> visitedChild;
        if (!FindValue(wide, value, &visitedChild)) {
            // In lenient mode a missing node is reported as ePathNotFound, so the caller can tell
            // that there is no storage to read from. GetValue answers the same situation with sOK.
            if (Lenient()) {
                pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Info,
                                       "ParamsStorageBase::GetNode: node '", name,
                                       "' not found in params container, skip");
                return pyx::ePathNotFound;
            }
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                   "ParamsStorageBase::GetNode: node '", name,
                                   "' not found in params container");
            // Thrown inside the try block, so the caller still receives a result code from the
            // handler below.
            VDERR_throwError("VDSTD", VDERR::kValueNotFound, __FILE__, __LINE__, wide.c_str());
        }
        return OpenNode(wide, name, value, visitedChild, node);
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

pyx::result_t ParamsStorageBase::GetNodeByIndex(uint32_t index, pyx::IStorage** node)
{
    if (!IsArray())
        return pyx::eNotImplemented;
    try {
        NodeSignalsReset reset(Signals());
        // Checked here so that a bad index gives eInvalidArgument; ParamsArrayStorage::Index would
        // raise a check failure for it instead.
        if (index >= ArraySize())
            return pyx::eInvalidArgument;
        // As GetNode with the index's decimal name would.
        char name[16];
        // The largest index, 4294967295, takes ten digits and a terminator, so the text fits.
        std::snprintf(name, sizeof(name), "%u", index);
        const std::u16string wide = ToWide(name);
        CAutoPtr<Value> value;
        CAutoPtr<VDPAR::Params> visitedChild;
        // The result can be ignored: the array's FindValue either returns true or throws.
        FindValue(wide, value, &visitedChild);
        return OpenNode(wide, name, value, visitedChild, node);
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

pyx::result_t ParamsStorageBase::DeleteNode(const char*)
{
    return pyx::eNotImplemented;
}

pyx::result_t ParamsStorageBase::GetName(char*, uint32_t*)
{
    return pyx::eNotImplemented;
}

pyx::result_t ParamsStorageBase::GetNodesCount(uint32_t* count)
{
    // Only arrays can be counted and walked by index; containers are read by name.
    if (!IsArray())
        return pyx::eNotImplemented;
    if (!count)
        return pyx::eInvalidArgument;
    try {
        *count = ArraySize();
        return pyx::sOK;
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

pyx::result_t ParamsStorageBase::GetValuesCount(uint32_t* count)
{
    // An element of an array can be read as a node or as a value, so both counts are the array's
    // size.
    return GetNodesCount(count);
}

// On entry *length is the room in the buffer, on return the length of the name without terminator.
// For index 12 a null buffer only reports 2, room 1 gives eBufferTooSmall, room 2 receives "12"
// without a terminator, and room 3 receives one as well.
pyx::result_t ParamsStorageBase::GetNodeName(uint32_t index, char* buffer, uint32_t* length)
{
    if (!IsArray())
        return pyx::eNotImplemented;
    if (!length)
        return pyx::eInvalidArgument;
    try {
        if (index >= ArraySize())
            return pyx::eInvalidArgument;
        char text[16];
        const uint32_t size = static_cast<uint32_t>(std::snprintf(text, sizeof(text), "%u", index));
        // Saved first, because the next line overwrites the caller's value with the needed length,
        // which is reported even when the buffer is too small.
        const uint32_t room = *length;
        *length = size;
        if (!buffer)
            return pyx::sOK;
        if (room < size)
            return pyx::eBufferTooSmall;
        std::memcpy(buffer, text, size);
        if (room > size)
            buffer[size] = '\0';
        return pyx::sOK;
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

pyx::result_t ParamsStorageBase::GetValueName(uint32_t, char*, uint32_t*)
{
    return pyx::eNotImplemented;
}

pyx::result_t ParamsStorageBase::SetValue(const char* name, const variant_t* value, uint32_t)
{
    try {
        if (!value)
            return pyx::eInvalidArgument;
        const std::u16string wide = ToWide(name);
        CAutoPtr<Value> console = ToConsole(*m_factory, *value);
        // A value that cannot be carried is refused with a trace, and the container is left
        // unchanged.
        if (!console) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                   "ParamsStorageBase::SetValue: cannot convert value '", name,
                                   "'");
            return pyx::eNotMatched;
        }
        // PutValue may drop a "unique_id" on purpose; the engine still sees success then.
        PutValue(wide, console.get());
        return pyx::sOK;
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

pyx::result_t ParamsStorageBase::GetValueByIndex(uint32_t, variant_t*, uint32_t)
{
    return pyx::eNotImplemented;
}

pyx::result_t ParamsStorageBase::GetValue(const char* name, variant_t* value, uint32_t)
{
    try {
        if (!value)
            return pyx::eInvalidArgument;
        const std::u16string wide = ToWide(name);
        CAutoPtr<Value> found;
        // A plain value has no names below it, so no visited child is asked for.
        if (!FindValue(wide, found, nullptr)) {
            if (Lenient()) {
                pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Info,
                                       "ParamsStorageBase::GetValue: value '", name,
                                       "' not found in params container, skip");
                // The variant is left as the caller passed it, so a missing entry keeps the value
                // the field had before.
                return pyx::sOK;
            }
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                   "ParamsStorageBase::GetValue: value '", name,
                                   "' not found in params container");
            VDERR_throwError("VDSTD", VDERR::kValueNotFound, __FILE__, __LINE__, wide.c_str());
        }
        // The entry was found, and recorded where lookups are recorded, but its type does not fit
        // the variant. Lenient mode makes no difference here.
        if (!FromConsole(*found, *value)) {
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                   "ParamsStorageBase::GetValue: cannot convert value '", name,
                                   "'");
            return pyx::eNotMatched;
        }
        return pyx::sOK;
    } catch (...) {
        return HandleConverterException(m_tracer.get());
    }
}

pyx::result_t ParamsStorageBase::Flush()
{
    // Nothing is buffered: PutValue writes straight into the container or array.
    return pyx::sOK;
}

// By default no type id can be supplied; the node storages override this.
CAutoPtr<Value> ParamsStorageBase::MakeUniqueIdValue(uint32_t)
{
    return CAutoPtr<Value>();
}

// --- ParamsNodeStorage ---------------------------------------------------------------

ParamsNodeStorage::ParamsNodeStorage(const ParamsStorageContext& context,
                                     VDPAR::ValuesFactory* factory, VDPAR::Params* container,
                                     VDPAR::Params* visited)
    : ParamsStorageBase(context, factory, visited),
      m_container(CAutoPtr<VDPAR::Params>::Share(container))
{
    if (!m_container)
        CheckFailed(__LINE__);
}

void ParamsNodeStorage::PutValue(const std::u16string& name, Value* value)
{
    // The policy storage passes its wrapper through here under the bare name, so the same filter
    // covers both forms.
    if (name == kUniqueId) {
        if (!Signals().writeUniqueId)
            return; // only structures on descriptor holders carry their type id
        // One request permits one write. Without the reset, the id of an embedded structure stored
        // next would be written as well.
        Signals().writeUniqueId = false;
    }
    m_container->SetValue(name.c_str(), value);
}

bool ParamsNodeStorage::FindValue(const std::u16string& name, CAutoPtr<Value>& value,
                                  CAutoPtr<VDPAR::Params>* visitedChild)
{
    Value* found = nullptr;
    // An id present in the params wins over the expected one, so the engine gets to see the stored
    // type.
    if (m_container->TryGetValue(name.c_str(), &found)) {
        value.Attach(found);
    } else if (name == kUniqueId && Signals().expectedTypeId != 0) {
        // The call is virtual on purpose: the policy storage must receive a wrapped id here,
        // because its own FindValue takes the result apart again.
        value = MakeUniqueIdValue(Signals().expectedTypeId);
        if (!value)
            return false;
    } else {
        return false;
    }
    // A made-up "unique_id" is recorded too. That has no effect on the unsupported entries, since
    // CollectUnsupported goes through the names of the source only.
    if (Visited())
        Record(*Visited(), *Factory(), name, *value, visitedChild);
    return true;
}

pyx::objptr_t<pyx::IStorage> ParamsNodeStorage::CreateChildStorage(const std::u16string*,
                                                                   VDPAR::Params* container,
                                                                   VDPAR::Params* visitedChild)
{
    return ParamsHeapNode<ParamsNodeStorage>::Create(Context(), Factory(), container, visitedChild);
}

CAutoPtr<Value> ParamsNodeStorage::MakeUniqueIdValue(uint32_t typeId)
{
    // The cast keeps the bits, and FromConsole copies them back unchanged into a 32-bit target.
    return CAutoPtr<Value>(Factory()->CreateInt(static_cast<int32_t>(typeId)));
}

// --- ParamsPolicyNodeStorage -----------------------------------------------------------

ParamsPolicyNodeStorage::ParamsPolicyNodeStorage(const ParamsStorageContext& context,
                                                 VDPAR::ValuesFactory* factory,
                                                 VDPAR::Params* container, VDPAR::Params* visited,
                                                 std::u16string prefix,
                                                 const PolicyAttributes* attributes)
    : ParamsNodeStorage(context, factory, container, visited), m_prefix(std::move(prefix)),
      m_attributes(attributes)
{
    // The attributes are only pointed to and are passed on to child storages, so they must outlive
    // the whole tree of nodes.
    if (!m_attributes)
        CheckFailed(__LINE__);
}

// Compares whole paths: an entry "a" does not cover "a.b", and case matters.
bool ParamsPolicyNodeStorage::Listed(const FieldPaths& list, const std::u16string& path) const
{
    for (const pyx::string16_t& entry : list)
        if (entry.size() == path.size() &&
            std::char_traits<char16_t>::compare(entry.data(), path.data(), path.size()) == 0)
            return true;
    return false;
}

// Wraps the value as {VDPRSS_Val: value, VDPRSS_Mnd: flag, VDPRSS_ValLck: flag}. A flag is true
// when the full path is in that attribute's list; with the prefix "net." and the name "port" the
// lists are searched for "net.port".
void ParamsPolicyNodeStorage::PutValue(const std::u16string& name, Value* value)
{
    CAutoPtr<VDPAR::Params> wrapper(VDPAR_CreateParams());
    wrapper->AddValue(kVal, value);
    const std::u16string path = m_prefix + name;
    for (const PolicyAttribute& attribute : *m_attributes) {
        CAutoPtr<Value> flag(Factory()->CreateBool(Listed(*attribute.list, path)));
        wrapper->AddValue(attribute.nodeName, flag.get());
    }
    CAutoPtr<Value> wrapped(Factory()->CreateParamsValue(wrapper.get()));
    // The entry is stored under the bare name; the prefix serves only to find the path in the
    // lists.
    ParamsNodeStorage::PutValue(name, wrapped.get());
}

// Finds the wrapper under the name, turns its set flags into list entries and returns the inner
// value. The visited child handed back belongs to that inner value and not to the wrapper, so
// lookups further down are recorded in the same nesting as the input.
bool ParamsPolicyNodeStorage::FindValue(const std::u16string& name, CAutoPtr<Value>& value,
                                        CAutoPtr<VDPAR::Params>* visitedChild)
{
    CAutoPtr<Value> wrapped;
    CAutoPtr<VDPAR::Params> visitedWrapper;
    if (!ParamsNodeStorage::FindValue(name, wrapped, &visitedWrapper))
        return false;
    // In a policy container the entries must be wrappers; a bare value under the name is a broken
    // check and does not count as missing.
    if (wrapped->GetType() != Value::PARAMS_T)
        CheckFailed(__LINE__);
    CAutoPtr<VDPAR::Params> wrapper(wrapped->GetParams());
    if (!wrapper)
        CheckFailed(__LINE__);

    // The wrapper's entries are looked up as a node storage over it would,
    // recording into the wrapper's visited child.
    auto find = [&](const char16_t* entry, CAutoPtr<Value>& out, CAutoPtr<VDPAR::Params>* child) {
        Value* found = nullptr;
        if (!wrapper->TryGetValue(entry, &found))
            return false;
        out.Attach(found);
        // Flags are recorded as well, so flags that were read do not turn up among the unsupported
        // entries.
        if (visitedWrapper)
            Record(*visitedWrapper, *Factory(), entry, *out, child);
        return true;
    };

    const std::u16string path = m_prefix + name;
    for (const PolicyAttribute& attribute : *m_attributes) {
        CAutoPtr<Value> flag;
        if (!find(attribute.nodeName, flag, nullptr)) {
            if (attribute.required)
                VDERR_throwError("VDSTD", VDERR::kValueNotFound, __FILE__, __LINE__, name.c_str());
            // A missing optional flag ends the loop, so attributes behind it would not be read.
            // Optional ones therefore belong at the end, as VDPRSS_ValLck is now.
            break;
        }
        if (flag->GetType() != Value::BOOL_T)
            CheckFailed(__LINE__);
        // Adds the path without looking for it first, so looking up a flagged entry twice lists it
        // twice.
        if (flag->GetBool())
            attribute.list->push_back(pyx::string16_t(path.data(), path.size()));
    }
    // A wrapper without VDPRSS_Val counts as not found, though its flags have been added to the
    // lists by then.
    return find(kVal, value, visitedChild);
}

pyx::objptr_t<pyx::IStorage>
ParamsPolicyNodeStorage::CreateChildStorage(const std::u16string* name, VDPAR::Params* container,
                                            VDPAR::Params* visitedChild)
{
    std::u16string prefix;
    // The child's prefix ends in a dot: below "a." a node named "b" gets "a.b.", and its field "c"
    // has the path "a.b.c". Without a name the paths start anew.
    if (name)
        prefix = m_prefix + *name + u".";
    return ParamsHeapNode<ParamsPolicyNodeStorage>::Create(
        Context(), Factory(), container, visitedChild, std::move(prefix), m_attributes);
}

// Gives the made-up id the form of a stored entry. VDPRSS_Mnd is required, so FindValue would
// throw if the wrapper came without its flags.
CAutoPtr<Value> ParamsPolicyNodeStorage::MakeUniqueIdValue(uint32_t typeId)
{
    CAutoPtr<Value> id(ParamsNodeStorage::MakeUniqueIdValue(typeId));
    CAutoPtr<VDPAR::Params> wrapper(VDPAR_CreateParams());
    wrapper->AddValue(kVal, id.get());
    const std::u16string path = m_prefix + kUniqueId;
    for (const PolicyAttribute& attribute : *m_attributes) {
        CAutoPtr<Value> flag(Factory()->CreateBool(Listed(*attribute.list, path)));
        wrapper->AddValue(attribute.nodeName, flag.get());
    }
    return CAutoPtr<Value>(Factory()->CreateParamsValue(wrapper.get()));
}

// --- ParamsArrayStorage ----------------------------------------------------------------

ParamsArrayStorage::ParamsArrayStorage(const ParamsStorageContext& context,
                                       VDPAR::ValuesFactory* factory, Value* array)
    : ParamsStorageBase(context, factory, nullptr), m_array(CAutoPtr<Value>::Share(array))
{
    // The base class gets a null visited tree, so nothing below an array is recorded.
    if (!m_array || m_array->GetType() != Value::ARRAY_T)
        CheckFailed(__LINE__);
}

uint32_t ParamsArrayStorage::Index(const std::u16string& name) const
{
    // Unsigned decimal digits whose value fits 32 bits and lies below the
    // array's size; anything else is a broken check.
    if (name.empty() || name.size() > 10)
        CheckFailed(__LINE__);
    // Ten digits make at most 9999999999, which 64 bits hold without overflow; 4294967296 is then
    // stopped by the range check. Leading zeros are accepted, so "007" means 7.
    uint64_t index = 0;
    for (char16_t unit : name) {
        if (unit < u'0' || unit > u'9')
            CheckFailed(__LINE__);
        index = index * 10 + uint64_t(unit - u'0');
    }
    if (index > std::numeric_limits<uint32_t>::max() || index >= m_array->GetSize())
        CheckFailed(__LINE__);
    return static_cast<uint32_t>(index);
}

void ParamsArrayStorage::PutValue(const std::u16string& name, Value* value)
{
    // The array does not grow here: CreateNode has sized it, and Index raises a check failure for
    // positions beyond that.
    m_array->SetAt(Index(name), value);
}

bool ParamsArrayStorage::FindValue(const std::u16string& name, CAutoPtr<Value>& value,
                                   CAutoPtr<VDPAR::Params>*)
{
    // A name that is no valid index throws instead of returning false, so lenient mode does not
    // skip missing elements as it does missing names in a container.
    value.Attach(m_array->GetAt(Index(name)));
    return true;
}

pyx::objptr_t<pyx::IStorage> ParamsArrayStorage::CreateChildStorage(const std::u16string*,
                                                                    VDPAR::Params* container,
                                                                    VDPAR::Params*)
{
    // Elements are plain node storages even when the array lies in a policy container: fields
    // inside an element have no wrapper and no flags, and those the structure does not know are
    // not reported as unsupported.
    return ParamsHeapNode<ParamsNodeStorage>::Create(Context(), Factory(), container, nullptr);
}

} // namespace omnideck
} // namespace brixel
