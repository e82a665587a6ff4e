/*
 * Talks REST to the integration server: a method builds a path, sends it through m_restClient with
 * Get or Post, lets CheckResponse turn a failing status into an exception, and copies the answer's
 * XML tree into the caller's structures. UseInfrastructure has to run before the calls that build
 * on InfraPath, which are the infrastructure details and the inventory sync; the rest take an
 * item, prefix or id as arguments. A sync begins with CreateSynchronizerImpl posting a filter, and
 * PollInventorySync then uses the returned id with the last version received. The chosen item and
 * its path are shared between calls under m_lock.
 */
#include "vzm_server_client.h"

#include "iso_timestamp.h"

#include <vzm_common/uri_utils.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <win32/time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vzm {
namespace {

constexpr const char* kSource = "source\\vzm_server_client";
constexpr uint32_t kDetail = pyx::trace_level::Detail;
// How much of a body the traces and the error message show.
constexpr std::size_t kTracedBytes = 4096;
// Must not be taken as the larger of the two limits: CheckResponse copies the maximum of both plus
// one byte, so either may be changed without the message or the trace running short.
constexpr std::size_t kMessageBytes = 1024;

using string8 = pyx::types::string8_t;
using pyx::string16_t;
using pyx::storage::Node;

// N and P convert between the two string types by explicit length, so a zero byte inside the text
// does not cut it short. P narrows the size to 32 bits, which bounds the texts it can take.
std::string N(const string8& text)
{
    return std::string(text.c_str(), text.size());
}
string8 P(const std::string& text)
{
    return string8(text.data(), static_cast<uint32_t>(text.size()));
}

// A conversion failure is thrown with the converter's own result code, so a half-converted path or
// name never gets to a request or a caller. Error bodies, which may hold any bytes, go through
// LenientWide instead.
string16_t Wide(const char* text, std::size_t size)
{
    string16_t out;
    const pyx::result_t converted = pyx::text::Utf8ToUtf16(text, text + size, out, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(kSource, 67, converted);
    return out;
}
string16_t Wide(const std::string& text)
{
    return Wide(text.data(), text.size());
}

std::string Narrow(const string16_t& text)
{
    std::string out;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(kSource, 67, converted);
    return out;
}

// One path segment or query value.
std::string Seg(const string8& value)
{
    // Variable parts of a path are encoded here before they are joined, so that a '/', '?' or '&'
    // inside an id does not change the path's structure. Encode single parts only: a whole path
    // passed through here would lose its own separators.
    return vzm_common::UriEncodeComponentText(std::string_view(value.c_str(), value.size()));
}
std::string Seg(const string16_t& value)
{
    return vzm_common::UriEncodeComponentText(Narrow(value));
}

// The element's text (the value with the empty name); empty when it has
// none.
string8 Text8(const Node& node)
{
    // TryGetValue's result is ignored on purpose: an element without text leaves the string empty,
    // so callers cannot tell a missing text from an empty one.
    string8 text;
    node.TryGetValue("", text);
    return text;
}
string16_t Text16(const Node& node)
{
    const string8 text = Text8(node);
    return Wide(text.c_str(), text.size());
}

bool Is(const string8& text, std::string_view expected) noexcept
{
    return std::string_view(text.c_str(), text.size()) == expected;
}

// Strips the type prefix of an object id: "VirtualMachine:vm-12" gives "vm-12", and "vm-12" comes
// back unchanged. Only the first colon counts, so "a:b:c" gives "b:c". WriteProtectionInfoBody
// puts the "VirtualMachine:" prefix back when records are sent.
std::string AfterFirstColon(const string8& id)
{
    const std::string text = N(id);
    const std::size_t colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// The comparisons here and in the three functions below are exact and case-sensitive. A word that
// is not in the list gives 0, so a server that sends a new word produces the unknown code and not
// an error.
int32_t StateCode(const std::string& text)
{
    if (text == "CONNECTED")
        return 1;
    if (text == "CONNECTING")
        return 2;
    if (text == "RECONNECTING")
        return 3;
    return 0;
}

int32_t CauseCode(const std::string& text)
{
    if (text == "NONE")
        return 1;
    if (text == "SERVER_ERROR")
        return 2;
    if (text == "NETWORK_ERROR")
        return 3;
    if (text == "INVALID_CERTIFICATE")
        return 4;
    if (text == "INVALID_CREDENTIALS")
        return 5;
    return 0;
}

int32_t PlatformCode(const std::string& text)
{
    if (text == "NSX")
        return 1;
    if (text == "VSHIELD")
        return 2;
    return 0;
}

// The codes do not follow the order of a severity or of the other tables: APPLIED is 3,
// NOT_APPLIED 2, NOT_APPLICABLE 1. They end up in the protection records, so renumbering them
// changes what users of those records see.
int32_t PolicyCode(const std::string& text)
{
    if (text == "APPLIED")
        return 3;
    if (text == "NOT_APPLIED")
        return 2;
    if (text == "NOT_APPLICABLE")
        return 1;
    return 0;
}

// UTF-8 text, with every byte of a malformed sequence taken as Latin-1, so
// that any error body converts.
string16_t LenientWide(const std::string& bytes)
{
    string16_t out;
    std::size_t i = 0;
    // One round takes a byte and the continuation bytes (10xxxxxx) after it as a piece. The bytes
    // C3 A9 form a valid piece and become one U+00E9; a lone E9 followed by 't' is an invalid
    // piece of one byte and becomes U+00E9 by the Latin-1 branch, after which 't' starts a new
    // piece.
    while (i < bytes.size()) {
        std::size_t end = i + 1;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
        const std::string piece = bytes.substr(i, end - i);
        string16_t converted;
        if (vzm_common::IsValidUtf8(piece) &&
            PYX_SUCCEEDED(
                pyx::text::Utf8ToUtf16(piece.data(), piece.data() + piece.size(), converted, 0))) {
            for (char16_t c : converted)
                out.push_back(c);
        } else {
            for (char c : piece)
                out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        }
        i = end;
    }
    return out;
}

// At most `limit` bytes of `text`, cut before a partial UTF-8 sequence.
std::string Head(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[cut] is the first byte left out. While that is a continuation byte the cut would split
    // a character, so it moves back to the lead byte, which is then left out too. With the bytes
    // 61 C3 A9 and a limit of 2, text[2] is A9, cut becomes 1, and "a" is returned.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// At most `limit` bytes of a text in a trace line, cut like Head; nothing
// is copied unless the tracer takes the line.
struct TextHead
{
    // Points into the string given to HeadOf and owns nothing, so that string must outlive the
    // trace call. The data is not zero-terminated at `size`.
    const char* data;
    std::size_t size;
};

TextHead HeadOf(const string8& text, std::size_t limit)
{
    std::size_t size = text.size();
    if (size > limit) {
        size = limit;
        while (size > 0 && (static_cast<unsigned char>(text.c_str()[size]) & 0xC0) == 0x80)
            --size;
    }
    return TextHead{text.c_str(), size};
}

pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream,
                                     const TextHead& head) noexcept
{
    // Writes exactly head.size bytes; printing head.data as a plain C string would run on to the
    // end of the whole body.
    stream.WritePadded("", 0, head.data, static_cast<uint32_t>(head.size));
    return stream;
}

// The node as one line of XML, attribute values unescaped, until `out`
// passes `limit` bytes.
void Dump(const Node& node, const std::string& indent, std::string& out, std::size_t limit)
{
    // The limit is tested on entry and between children, so the result can exceed it by the
    // element being written and the closing tags of its parents. CheckResponse relies on that
    // excess: a length above the limit is how it knows to add "...".
    if (out.size() > limit)
        return;
    const std::string name = N(node.GetName());
    out += indent + "<" + name;
    const uint32_t values = node.GetValueCount();
    for (uint32_t i = 0; i < values; ++i) {
        const std::string valueName = N(node.GetValueName(i));
        // The value with the empty name is the element's text, not an attribute; it is written
        // between the tags further down.
        if (valueName.empty())
            continue;
        out += " " + valueName + "=\"" + N(node.GetValue(i)) + "\"";
    }
    const std::string text = N(Text8(node));
    const uint32_t children = node.GetChildCount();
    if (text.empty() && children == 0) {
        out += " />";
        return;
    }
    out += ">" + text;
    if (children > 0) {
        for (uint32_t i = 0; i < children && out.size() <= limit; ++i)
            Dump(node.GetChild(i), indent + "   ", out, limit);
        out += indent;
    }
    out += "</" + name + ">";
}

// Zero stands for "no time known". WriteProtectionInfoBody asks this before formatting, so an
// unset or out-of-range time is left out of the body.
bool IsSet(pyx::datetime_t time)
{
    return time.GetValue() != 0 && time.IsValid();
}

} // namespace

// All codes below 300 count as success, including 203 and 204, which callers look at again because
// they mean there is no new data. Redirects and the client and server errors without a case of
// their own end in the unspecified error.
pyx::result_t HttpStatusToResult(uint16_t status) noexcept
{
    if (status < 300)
        return pyx::sOK;
    switch (status) {
    case 401:
        return pyx::eAccessDenied;
    case 403:
        return pyx::eProhibited;
    case 410:
        return pyx::eInvalidVersion;
    case 503:
        return static_cast<pyx::result_t>(0xA0770001u);
    default:
        return pyx::eUnspecifiedError;
    }
}

// --- escaping and the filter body -----------------------------------------

string8 EscapeXmlAttribute(const string8& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : N(text)) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters are written as numeric references because an XML parser turns a
            // literal tab or line break in an attribute value into a space. A tab becomes "&#x9;"
            // and a line feed "&#xA;"; the longest form, such as "&#x1F;", takes six characters
            // plus the terminator and fits the buffer. Bytes from 0x80 up pass through, so UTF-8
            // text stays as it is.
            if (byte < 0x20 || byte == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "&#x%X;", byte);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return P(out);
}

// Appends one spec per row to `filters` without clearing it. The null entry marks the row whose
// single property name holds quotes and brackets and is therefore set directly instead of going
// through the splitter.
void BuildInventoryFilterSpecs(pyx::types::vector_t<FilterSpec>& filters)
{
    const char* const table[][2] = {
        {"OptionManager", nullptr},
        {"Folder", "name, parent"},
        {"Datacenter", "name, parent, hostFolder, vmFolder, networkFolder, datastoreFolder"},
        {"ComputeResource", "name, parent, host, resourcePool"},
        {"ClusterComputeResource", "name, parent, host, resourcePool"},
        {"HostSystem", "name, parent, runtime.powerState, hardware.cpuInfo.numCpuCores, "
                       "hardware.cpuInfo.numCpuPackages, summary.config.product.version"},
        {"ResourcePool", "name, parent, vm, resourcePool"},
        {"VirtualApp", "name, parent"},
        {"VirtualMachine",
         "name, parent, resourcePool, runtime.host,config.uuid, config.files.vmPathName, "
         "config.datastoreUrl,config.instanceUuid, config.locationId, "
         "config.template,guest.guestId, "
         "guest.guestFullName, guest.hostName, guest.ipAddress,runtime.powerState, "
         "config.vAppConfig.product, config.managedBy"},
    };
    for (const auto& row : table) {
        FilterSpec spec;
        spec.type = row[0];
        if (!row[1]) {
            spec.properties.push_back(string8("setting[\"VirtualCenter.InstanceName\"].value"));
        } else {
            std::string name;
            // Splits the list at commas and blanks alike. An empty name is not stored, so ", "
            // yields one break and "runtime.host,config.uuid" without a blank still gives two
            // names. The terminating zero first flushes the last name and only then ends the loop;
            // testing it in the loop header would lose that name.
            for (const char* p = row[1];; ++p) {
                if (*p == ',' || *p == ' ' || *p == '\0') {
                    if (!name.empty())
                        spec.properties.push_back(P(name));
                    name.clear();
                    if (*p == '\0')
                        break;
                } else {
                    name += *p;
                }
            }
        }
        filters.push_back(std::move(spec));
    }
}

// Two views make up the selection: a recursive container view below rootId, and an object view
// that starts at the ServiceInstance and follows content.setting. The second is needed because the
// OptionManager, the first type in the filter list, is not a member of the folder tree. The
// service instance is only the starting point, hence skip.
ObjectSetSpec BuildInventoryObjectSetSpec(const string8& rootId)
{
    ObjectSetSpec set;
    ContainerViewSpec container;
    container.root = rootId;
    container.recursive = true;
    set.containerViews.push_back(std::move(container));
    ObjectViewSpec view;
    view.root = "ServiceInstance:ServiceInstance";
    view.skip = true;
    TraversalPathSpec path;
    path.objectType = "ServiceInstance";
    path.path = "content.setting";
    view.traversalPaths.push_back(std::move(path));
    set.objectViews.push_back(std::move(view));
    return set;
}

namespace {

// Writes one path and, by recursion, its children nested inside it. Empty name, objectType and
// path produce no attribute at all, which is different from sending an empty one.
void WriteTraversalPath(const TraversalPathSpec& path, std::string& out)
{
    out += "<traversalPath ";
    if (!path.name.empty())
        out += " name=\"" + N(EscapeXmlAttribute(path.name)) + "\"";
    if (!path.objectType.empty())
        out += " objectType=\"" + N(EscapeXmlAttribute(path.objectType)) + "\"";
    if (!path.path.empty())
        out += " path=\"" + N(EscapeXmlAttribute(path.path)) + "\"";
    // The skip value has three states: not stated, true and false. Without hasSkip nothing is
    // written and the choice is left to the server, whatever the value of `skip`.
    if (path.hasSkip)
        out += std::string(" skip=\"") + (path.skip ? "true" : "false") + "\"";
    if (path.children.empty()) {
        out += " />";
        return;
    }
    out += ">";
    for (const TraversalPathSpec& child : path.children)
        WriteTraversalPath(child, out);
    out += "</traversalPath>";
}

} // namespace

// A null objectSet leaves out the whole objectSetSpecs section, so that only the type filters are
// sent. Ids, types and property names go through the escaping, which the OptionManager property
// needs because its name contains double quotes.
string8 WriteFilterBody(const ObjectSetSpec* objectSet,
                        const pyx::types::vector_t<FilterSpec>& filters)
{
    std::string out;
    out.reserve(4096);
    auto attr = [](const string8& value) { return N(EscapeXmlAttribute(value)); };
    out += "<filter>";
    if (objectSet) {
        out += "<objectSetSpecs>";
        for (const ContainerViewSpec& view : objectSet->containerViews) {
            out += "<containerView root=\"" + attr(view.root) + "\" recursive=\"" +
                   (view.recursive ? "true" : "false") + "\">";
            for (const string8& type : view.types)
                out += "<object type=\"" + attr(type) + "\" />";
            out += "</containerView>";
        }
        for (const ObjectViewSpec& view : objectSet->objectViews) {
            out += "<objectView root=\"" + attr(view.root) + "\" skip=\"" +
                   (view.skip ? "true" : "false") + "\">";
            for (const TraversalPathSpec& path : view.traversalPaths)
                WriteTraversalPath(path, out);
            out += "</objectView>";
        }
        out += "</objectSetSpecs>";
    }
    for (const FilterSpec& filter : filters) {
        out += "<object type=\"" + attr(filter.type) + "\" >";
        for (const string8& property : filter.properties)
            out += "<property name=\"" + attr(property) + "\" />";
        out += "</object>";
    }
    out += "</filter>";
    return P(out);
}

// --- the client object ---------------------------------------------------

VzmServerClient::VzmServerClient(pyx::IServiceLocator* locator, const RestClientSettings& settings)
    : m_locator(locator)
{
    // Tracing is optional: without a locator m_tracer stays unset and the construction goes on.
    if (locator)
        locator->GetInterface(pyx::ITracer::IID, 0, m_tracer.Ref());
    m_restClient.Attach(new RestClientBase(locator, settings, u"api/1.0/"));
}

// Takes a ready transport in place of building one from settings. The pointer is not checked here;
// QueryInfrastructures and QueryInfrastructureInfo throw when it is null.
VzmServerClient::VzmServerClient(pyx::IServiceLocator* locator,
                                 pyx::objptr_t<IRestClient> transport)
    : m_locator(locator), m_restClient(std::move(transport))
{
    if (locator)
        locator->GetInterface(pyx::ITracer::IID, 0, m_tracer.Ref());
}

VzmServerClient::~VzmServerClient() = default;

uint32_t VzmServerClient::AddRef()
{
    return m_refs.Increment();
}

uint32_t VzmServerClient::Release()
{
    // The count after the decrement is kept in a local because the object may be gone by the time
    // it is returned; no member may be touched after the delete.
    const uint32_t left = m_refs.Decrement();
    if (left == 0)
        delete this;
    return left;
}

pyx::result_t VzmServerClient::QueryInterface(pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    // The iid 0 and IShutdown both lead to the same pointer. It comes with a reference of its own,
    // which the caller must release; for another iid the out pointer is set to null so that no
    // stale value is used.
    if (iid != 0 && iid != pyx::IShutdown::IID) {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    *out = static_cast<pyx::IShutdown*>(this);
    AddRef();
    return pyx::sOK;
}

pyx::result_t VzmServerClient::Shutdown()
{
    pyx::detail::TraceLine(m_tracer.get(), kDetail, "vzm::VzmServerClient::Shutdown()");
    // Nothing may escape through this interface method, so an exception from the transport is
    // traced and returned as a result code.
    try {
        m_restClient->CancelRequests();
        return pyx::sOK;
    } catch (...) {
        return pyx::detail::ResultFromCurrentException(m_tracer.get(), pyx::trace_level::Error,
                                                       "vzm::VzmServerClient::Shutdown: ");
    }
}

// The result ends in '/', so InfraPath can append a part such as "inventorySync" directly. Type
// "vsphere" and id "7" give "im/vsphere/7/".
pyx::string16_t VzmServerClient::InfrastructurePath(const InfrastructureListItem& item)
{
    return Wide("im/" + Seg(item.type) + "/" + Seg(item.id) + "/");
}

void VzmServerClient::UseInfrastructure(const InfrastructureListItem& item)
{
    // Item and path are replaced under one lock, so a request being prepared on another thread
    // gets either the old path or the new one, never a mix. Requests whose path is already built
    // still go to the previous infrastructure.
    std::lock_guard<std::mutex> lock(m_lock);
    m_item = item;
    m_infraUrl = InfrastructurePath(item);
    pyx::detail::TraceLine(m_tracer.get(), kDetail,
                           "vzm::VzmServerClient::UseInfrastructure: ", "m_infraUrl", "=",
                           m_infraUrl);
}

// Returns a copy, so the lock is held only while the path is built and not during the request.
// `part` has to be ASCII, since its bytes are widened one by one.
pyx::string16_t VzmServerClient::InfraPath(const char* part) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    string16_t path = m_infraUrl;
    for (const char* p = part; *p; ++p)
        path.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return path;
}

// Traces the response and throws for a failing status. The copy of the body is 4096 + 1 bytes at
// most: Head(body, 4096) has to see the byte after the limit to know that it must cut and whether
// the cut falls inside a character.
void VzmServerClient::CheckResponse(const RestResponse& response, bool ignore503) const
{
    const char* sig = "void vzm::VzmServerClient::CheckResponse(const RestResponse&, bool) const";
    // Only the body's start is traced or told: a body may be a whole
    // inventory, which is not copied for that.
    const std::string body(
        response.body.c_str(),
        std::min<std::size_t>(response.body.size(), std::max(kTracedBytes, kMessageBytes) + 1));
    pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, "(", "httpCode", "=",
                           static_cast<unsigned>(response.status), ", ", "ignore_503", "=",
                           ignore503 ? 1 : 0, ")");
    pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ",
                           "HttpStatus:", static_cast<unsigned>(response.status));
    pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ",
                           "ContentType:", response.contentType);
    // Bodies may be a whole inventory: the traces show their start.
    pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ", "BODY: ", Head(body, kTracedBytes),
                           response.body.size() > kTracedBytes ? "..." : "", " (",
                           static_cast<unsigned long long>(response.body.size()), " bytes)");
    // With ignore503 a 503 returns as if it had succeeded, so the caller must test the status
    // before reading the tree. PollInventorySync and QueryResourcePoolMappings do so and report
    // "nothing new", which turns a busy server into a later poll rather than an error.
    if (ignore503 && response.status == 503)
        return;
    const pyx::result_t code = HttpStatusToResult(response.status);
    if (response.root) {
        pyx::detail::TraceRecord record;
        // Turning the tree into text is costly, so it happens only once the tracer has accepted
        // the record.
        if (record.Begin(m_tracer.get(), kDetail)) {
            std::string dump;
            try {
                Dump(response.root, "", dump, kTracedBytes);
            } catch (...) {
                // A node that cannot be dumped shortens the trace line; it must not make a good
                // response fail.
                dump += "...";
            }
            const std::size_t length = dump.size();
            pyx::detail::WriteTraceRecord(record, sig, ": ", Head(dump, kTracedBytes),
                                          length > kTracedBytes ? "..." : "");
        }
    }
    if (PYX_FAILED(code)) {
        string16_t message = u"REST error: ";
        // LenientWide accepts any bytes. With the strict Wide, a malformed error body would throw
        // a conversion error here and hide the HTTP failure that is being reported.
        const string16_t text = LenientWide(Head(body, kMessageBytes));
        for (char16_t c : text)
            message.push_back(c);
        throw pyx::ResultCodeException(kSource, 950, code, message);
    }
}

// For calls that cannot do without an XML tree. It belongs after CheckResponse, so that a failing
// status is reported as such; what is left for it is a success without a document, for example a
// 204.
void VzmServerClient::RequireRoot(const RestResponse& response, const char* operation) const
{
    if (!response.root)
        throw pyx::ResultCodeException(
            kSource, 960, pyx::eInvalidResult,
            Wide(std::string("REST answer without XML body: ") + operation));
}

void VzmServerClient::Get(const string16_t& path, RestResponse& response)
{
    m_restClient->SendRequest(path, response);
}

void VzmServerClient::Post(const string16_t& path, const string8& body, RestResponse& response)
{
    m_restClient->SendRequest(network_services::kHttpPost, path, "text/xml; charset=utf-8", body,
                              response);
}

pyx::result_t VzmServerClient::TestConnection(pyx::IServiceLocator* locator,
                                              const RestClientSettings& settings) noexcept
{
    // Uses a client of its own for a single listing and drops the result: it is the exchange that
    // counts, and an empty list is a success too. The function is noexcept, so the constructor has
    // to be inside the try as well.
    try {
        VzmServerClient client(locator, settings);
        pyx::types::vector_t<InfrastructureListItem> list;
        client.QueryInfrastructures(list);
        return pyx::sOK;
    } catch (...) {
        return pyx::detail::ResultFromCurrentException();
    }
}

// --- infrastructures -------------------------------------------------------

void VzmServerClient::QueryInfrastructures(pyx::types::vector_t<InfrastructureListItem>& list)
{
    if (!m_restClient)
        throw pyx::CheckFailedException(kSource, 283);
    // The path is fixed and does not use m_infraUrl, so this call works before UseInfrastructure
    // and supplies the items to choose from. New items are appended to what `list` already holds.
    RestResponse response;
    Get(u"/im/vsphere", response);
    CheckResponse(response, false);
    RequireRoot(response, "QueryInfrastructures");
    const uint32_t count = response.root.GetChildCount();
    list.reserve(list.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        // The try is inside the loop so that an unreadable element costs only itself: it is traced
        // and the next one is read. Because push_back is the last step, a half-filled item never
        // gets into the list.
        try {
            const Node element = response.root.GetChild(i);
            InfrastructureListItem item;
            if (auto status = element.GetOptionalChild("connectionStatus")) {
                if (auto state = status->GetOptionalChild("state"))
                    item.connectionStatus.state = StateCode(N(Text8(*state)));
                if (auto cause = status->GetOptionalChild("cause"))
                    item.connectionStatus.cause = CauseCode(N(Text8(*cause)));
                if (auto message = status->GetOptionalChild("message"))
                    item.connectionStatus.message = P(Narrow(Text16(*message)));
            }
            if (auto name = element.GetOptionalChild("name"))
                item.name = P(Narrow(Text16(*name)));
            if (auto serverId = element.GetOptionalChild("serverId"))
                item.serverId = Text8(*serverId);
            item.id = element.GetValue("id");
            item.type = element.GetValue("type");
            list.push_back(std::move(item));
        } catch (...) {
            pyx::detail::ResultFromCurrentException(
                m_tracer.get(), pyx::trace_level::Error,
                "void vzm::VzmServerClient::QueryInfrastructures(...): ");
        }
    }
}

// Needs UseInfrastructure first, as the path is the chosen infrastructure itself. An optional
// element that is missing leaves the caller's field untouched, so pass a fresh structure to avoid
// mixing old and new values.
void VzmServerClient::QueryInfrastructureInfo(InfrastructureInfo& info)
{
    if (!m_restClient)
        throw pyx::CheckFailedException(kSource, 328);
    RestResponse response;
    Get(InfraPath(""), response);
    CheckResponse(response, false);
    RequireRoot(response, "QueryInfrastructureInfo");
    const Node& root = response.root;
    info.id = root.GetValue("id");
    info.type = root.GetValue("type");
    if (auto child = root.GetOptionalChild("serverId"))
        info.serverId = Text8(*child);
    if (auto child = root.GetOptionalChild("serverName"))
        info.serverName = Text16(*child);
    if (auto child = root.GetOptionalChild("locale"))
        info.locale = Text8(*child);
    if (auto child = root.GetOptionalChild("name"))
        info.name = P(Narrow(Text16(*child)));
    if (auto child = root.GetOptionalChild("rootId"))
        info.rootId = Text8(*child);
    if (auto child = root.GetOptionalChild("address"))
        info.address = P(Narrow(Text16(*child)));
    if (auto child = root.GetOptionalChild("protectionPlatformType"))
        info.protectionPlatformType = PlatformCode(N(Text8(*child)));
}

// --- inventory synchronisation -------------------------------------------------

string8 VzmServerClient::CreateSynchronizerImpl(const ObjectSetSpec* objectSet,
                                                const pyx::types::vector_t<FilterSpec>& filters)
{
    // The returned id names the synchronizer on the server and is what PollInventorySync expects.
    // Both calls take their path from InfraPath, so the infrastructure must not be switched
    // between them.
    const string8 body = WriteFilterBody(objectSet, filters);
    const string16_t path = InfraPath("inventorySync");
    pyx::detail::TraceLine(m_tracer.get(), kDetail,
                           "vzm::VzmServerClient::CreateSynchronizerImpl: ", "POST REQUEST: ", path,
                           "\n", HeadOf(body, kTracedBytes));
    RestResponse response;
    Post(path, body, response);
    CheckResponse(response, false);
    RequireRoot(response, "CreateSynchronizerImpl");
    return response.root.GetValue("id");
}

namespace {

// Appends one update per child of `list`. The added and the modified objects have the same form,
// so both go through here.
void ReadObjects(const Node& list, pyx::types::vector_t<ObjectUpdate>& out)
{
    const uint32_t count = list.GetChildCount();
    out.reserve(out.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        const Node element = list.GetChild(i);
        ObjectUpdate update;
        update.id = element.GetValue("id");
        update.type = element.GetValue("type");
        const uint32_t properties = element.GetChildCount();
        update.properties.reserve(properties);
        for (uint32_t p = 0; p < properties; ++p) {
            const Node property = element.GetChild(p);
            ObjectPropertyUpdate value;
            value.name = property.GetValue("name");
            // The node is kept beside the plain value because a complex property has no single
            // text; its reader has to walk the node.
            value.node = property;
            string8 action;
            const uint32_t children = property.GetChildCount();
            // The order of the cases matters. A removal wins over any content; a lone MobId child
            // is a reference and gives its "value" attribute, so a child <MobId
            // value="Folder:group-1"/> yields "Folder:group-1"; other children make the property
            // complex; only a childless property is read as text. Testing for children before
            // MobId would turn the references into complex values.
            if (property.TryGetValue("action", action) && Is(action, "remove")) {
                value.removed = true;
            } else if (children == 1 && Is(property.GetChildName(0), "MobId")) {
                // The unsigned literal matches the index overload of GetChild exactly; there is
                // also one that takes a name, used further down.
                value.value = property.GetChild(0u).GetValue<string16_t>("value");
            } else if (children > 0) {
                value.complex = true;
            } else {
                value.value = Text16(property);
            }
            update.properties.push_back(std::move(value));
        }
        out.push_back(std::move(update));
    }
}

} // namespace

// Fetches one batch of changes. `updates` is rewritten and not added to, so the caller has to
// apply a batch before polling again, and should poll again at once while moreDataAvailable is
// set. If the request fails, the exception leaves before `updates` is touched.
void VzmServerClient::PollInventorySync(const string8& synchronizerId, const string8& version,
                                        ObjectUpdates& updates)
{
    string16_t path = InfraPath("inventorySync/");
    std::string tail = Seg(synchronizerId);
    // An empty version, as on the first poll, is left out of the query altogether instead of being
    // sent as an empty value.
    if (!version.empty())
        tail += "?version=" + Seg(version);
    // Widening byte by byte is right only because the tail is ASCII, made of literals and encoded
    // parts. A raw UTF-8 byte would come out as a Latin-1 character.
    for (char c : tail)
        path.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    RestResponse response;
    Get(path, response);
    CheckResponse(response, true);
    // The tree holds what the batch reads; the decoded text, as large as the
    // whole inventory, goes before the batch is read out of the tree.
    pyx::types::string8_t().swap(response.body);
    // The lists are emptied before the "nothing new" exit, so that a reused structure does not
    // deliver the previous batch a second time.
    updates.addObjects.clear();
    updates.modifyObjects.clear();
    updates.removeObjects.clear();
    if (response.status == 203 || response.status == 204 || response.status == 503 ||
        !response.root) {
        // Handing back the version that was sent makes the next poll ask from the same point, so
        // no change is skipped after a 503 or an empty answer.
        updates.version = version;
        updates.moreDataAvailable = false;
        return;
    }
    const Node& root = response.root;
    updates.version = root.GetValue("version");
    // Only the exact text "true" counts; anything else ends the run of batches.
    updates.moreDataAvailable = N(root.GetValue("moreDataAvailable")) == "true";
    ReadObjects(root.GetChild("addObjects"), updates.addObjects);
    ReadObjects(root.GetChild("modifyObjects"), updates.modifyObjects);
    const Node removed = root.GetChild("removeObjects");
    const uint32_t count = removed.GetChildCount();
    updates.removeObjects.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        updates.removeObjects.push_back(removed.GetChild(i).GetValue("id"));
}

// --- protection information ------------------------------------------------

void VzmServerClient::GetVmProtectionInfoList(const string16_t& prefix, const string8& svmUuid,
                                              pyx::types::vector_t<VmProtectionInfo>& list)
{
    const char* sig = "void vzm::VzmServerClient::GetVmProtectionInfoList(...)";
    // The path is built on the caller's prefix and not on m_infraUrl, so this call does not depend
    // on UseInfrastructure. Without an svmUuid the query is left out and the server is asked for
    // its list without that restriction.
    std::string tail = "protectioninfo";
    if (!svmUuid.empty())
        tail += "?svmUuid=" + Seg(svmUuid);
    string16_t path = prefix;
    for (char c : tail)
        path.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    RestResponse response;
    Get(path, response);
    CheckResponse(response, false);
    RequireRoot(response, "GetVmProtectionInfoList");
    const uint32_t count = response.root.GetChildCount();
    list.reserve(list.size() + count);
    static const struct
    {
        const char* element;
        pyx::datetime_t VmProtectionInfo::*field;
    } stamps[] = {
        {"lastRealtimeProtected", &VmProtectionInfo::lastProtectionTimestamp},
        {"lastFullScanStarted", &VmProtectionInfo::lastFullScanStartedTimestamp},
        {"lastFullScanCompleted", &VmProtectionInfo::lastFullScanCompletedTimestamp},
        {"lastIncomingAttack", &VmProtectionInfo::lastIncomingAttackTimestamp},
        {"lastOutgoingAttack", &VmProtectionInfo::lastOutgoingAttackTimestamp},
        {"lastInfectionFound", &VmProtectionInfo::lastInfectionFoundTimestamp},
    };
    for (uint32_t i = 0; i < count; ++i) {
        const Node vm = response.root.GetChild(i);
        // The record is added first and filled in place. The reference stays valid because nothing
        // else is added to the list during the round.
        list.push_back(VmProtectionInfo());
        VmProtectionInfo& info = list.back();
        info.id = P(AfterFirstColon(vm.GetValue("id")));
        if (auto osInfo = vm.GetOptionalChild("osInfo")) {
            // The OS name travels percent-encoded inside the XML, the reverse of what
            // WriteProtectionInfoBody does. A text that cannot be decoded is still useful, so it
            // is kept instead of failing the list.
            const std::string raw = Narrow(Text16(*osInfo));
            try {
                info.osInfo = P(vzm_common::UriDecodeText(raw));
            } catch (const std::exception& e) {
                // The text is kept as it came.
                info.osInfo = P(raw);
                pyx::detail::TraceLine(
                    m_tracer.get(), pyx::trace_level::Error, sig, ": ",
                    "UriDecode(osInfo) failed, e=", e.what() ? e.what() : "(null)");
            }
        }
        for (const auto& stamp : stamps) {
            auto element = vm.GetOptionalChild(stamp.element);
            // A missing element leaves the default time of the new record.
            if (!element)
                continue;
            const string8 text = element->GetValue("timestamp");
            try {
                info.*stamp.field = ParseIsoTimestamp(std::string_view(text.c_str(), text.size()));
            } catch (const std::exception& e) {
                // One unreadable time stamp does not cost the whole list.
                info.*stamp.field = pyx::datetime_t();
                pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Warning, sig, ": ",
                                       "unreadable time stamp of vm ", info.id, " in ",
                                       stamp.element, ": ", e.what());
            }
        }
        // Words that PolicyCode does not know, like a missing element on a field that starts at
        // zero, give no usable status; neither is an error.
        if (auto status = vm.GetOptionalChild("nsxPolicyStatus"))
            info.nsxPolicyStatus = PolicyCode(N(Text8(*status)));
        if (auto status = vm.GetOptionalChild("netNsxPolicyStatus"))
            info.netNSXPolicyStatus = PolicyCode(N(Text8(*status)));
    }
}

// Writes the records as the server expects them, guided by each record's `updates` bits, the
// values of protection_updates. A bit alone is not enough: the matching value must be set too. The
// two NSX policy bits, 0x200 and 0x400, write nothing here, since those states are only read from
// the server.
string8 VzmServerClient::WriteProtectionInfoBody(const string8& svmUuid, pyx::datetime_t now,
                                                 const pyx::types::vector_t<VmProtectionInfo>& list)
{
    auto attr = [](const string8& value) { return N(EscapeXmlAttribute(value)); };
    auto full = [](pyx::datetime_t t) { return N(FormatIsoTimestamp(t)); };
    // The three real-time protection times are sent with the seconds format, the scan, attack and
    // infection times and the body's own time stamp with the full one.
    auto shortForm = [](pyx::datetime_t t) { return N(FormatIsoTimestampSeconds(t)); };
    std::string out;
    out.reserve(1024);
    out += "<protectionInfo svmUuid=\"" + attr(svmUuid) + "\" timestamp=\"" + full(now) + "\">\n";
    for (const VmProtectionInfo& info : list) {
        // The cache side uses bare ids; the prefix added here is the one AfterFirstColon removes
        // on reading. "vm-12" is sent as "VirtualMachine:vm-12".
        out += " <vm id=\"" + attr(P("VirtualMachine:" + N(info.id))) + "\"";
        // The tenant does not depend on an update bit: it is sent with the VM whenever it is
        // present and not empty.
        if (info.tenantId.has_value() && !info.tenantId.get().empty())
            out += " tenantId=\"" + attr(P(Narrow(info.tenantId.get()))) + "\"";
        out += " >\n";
        const int32_t bits = info.updates;
        // Percent-encoding comes first and the XML escaping second, because the receiver undoes
        // them in the opposite order: the XML parser first, the URI decoding after it.
        if ((bits & 0x1) && !info.osInfo.empty())
            out += "  <osInfo>" +
                   N(EscapeXmlAttribute(P(vzm_common::UriEncodeText(N(info.osInfo))))) +
                   "</osInfo>\n";
        // Three facts share one element, so they are worked out before it is opened. With updates
        // 0x00A and both times set, the element gets `timestamp` and `started` but not `stopped`;
        // with 0x008 and a zero last-protection time it is not written at all.
        const bool last = (bits & 0x8) && IsSet(info.lastProtectionTimestamp);
        const bool started = (bits & 0x2) && IsSet(info.protectionStartedTimestamp);
        const bool stopped = (bits & 0x4) && IsSet(info.protectionStoppedTimestamp);
        if (last || started || stopped) {
            out += "  <lastRealtimeProtected";
            if (last)
                out += " timestamp=\"" + shortForm(info.lastProtectionTimestamp) + "\"";
            if (started)
                out += " started=\"" + shortForm(info.protectionStartedTimestamp) + "\"";
            if (stopped)
                out += " stopped=\"" + shortForm(info.protectionStoppedTimestamp) + "\"";
            out += " />\n";
        }
        const struct
        {
            int32_t bit;
            const char* element;
            pyx::datetime_t value;
        } stamps[] = {
            {0x10, "lastFullScanStarted", info.lastFullScanStartedTimestamp},
            {0x20, "lastFullScanCompleted", info.lastFullScanCompletedTimestamp},
            {0x40, "lastIncomingAttack", info.lastIncomingAttackTimestamp},
            {0x80, "lastOutgoingAttack", info.lastOutgoingAttackTimestamp},
            {0x100, "lastInfectionFound", info.lastInfectionFoundTimestamp},
        };
        // The remaining times have an element each. A new record with all bits set therefore sends
        // just those times that are known.
        for (const auto& stamp : stamps)
            if ((bits & stamp.bit) && IsSet(stamp.value))
                out += std::string("  <") + stamp.element + " timestamp=\"" + full(stamp.value) +
                       "\" />\n";
        // The vm element is written even when no bit produced content, so the VM is still named in
        // the message.
        out += " </vm>\n";
    }
    out += "</protectionInfo>";
    return P(out);
}

void VzmServerClient::SetVmProtectionInfoList(const string16_t& prefix, const string8& svmUuid,
                                              const pyx::types::vector_t<VmProtectionInfo>& list)
{
    string16_t path = prefix;
    for (char c : std::string("protectioninfo"))
        path.push_back(static_cast<char16_t>(c));
    // The system time is UTC, so the body's time stamp does not depend on the local time zone.
    win32::FileTime now{};
    win32::GetSystemTimeAsFileTime(&now);
    const string8 body = WriteProtectionInfoBody(svmUuid, pyx::datetime_t(now.Value()), list);
    pyx::detail::TraceLine(m_tracer.get(), kDetail,
                           "void vzm::VzmServerClient::SetVmProtectionInfoList(...): ", "body", "=",
                           HeadOf(body, kTracedBytes));
    RestResponse response;
    Post(path, body, response);
    // Only the status matters, as no document is needed in the answer. A failure throws, and the
    // const list keeps its update bits, so the caller can still send the same records again.
    CheckResponse(response, false);
}

// --- NSX ---------------------------------------------------------------------

namespace {

// Unlike InfrastructurePath this adds no '/' after the id, so `tail` must bring its own. The item
// comes from the caller, which keeps the NSX calls independent of UseInfrastructure.
string16_t ItemPath(const InfrastructureListItem& item, const std::string& tail)
{
    return Wide("im/" + Seg(item.type) + "/" + Seg(item.id) + tail);
}

template <class Tuple> void ReadVmList(const Node& element, pyx::types::vector_t<Tuple>& vms)
{
    // A missing vmList leaves `vms` as it was, whereas an empty one clears it. The first is what
    // an answer without the VM details looks like, the second a group without members.
    auto list = element.GetOptionalChild("vmList");
    if (!list)
        return;
    vms.clear();
    const uint32_t count = list->GetChildCount();
    vms.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Node vm = list->GetChild(i);
        // Children with other names are passed over, so `count` is only an upper bound for the
        // reserve.
        if (N(vm.GetName()) != "vm")
            continue;
        Tuple tuple;
        tuple.id = P(AfterFirstColon(vm.GetValue("id")));
        tuple.name = Text16(vm.GetChild("name"));
        vms.push_back(std::move(tuple));
    }
}

void ReadSecurityGroup(const Node& element, vcenter::facade::nsx::NsxSecurityGroupInfo& group)
{
    // An element of another name is ignored without an error and leaves `group` unchanged.
    // GetSecurityGroups tests the name itself before it adds an entry, so its list gets no blank
    // groups from this exit.
    if (N(element.GetName()) != "nsxSecurityGroup")
        return;
    group.id = element.GetValue("id");
    group.name = Text16(element.GetChild("name"));
    ReadVmList(element, group.virtualMachines);
}

void ReadServiceProfile(const Node& element, vcenter::facade::nsx::NsxServiceProfile& profile)
{
    if (N(element.GetName()) != "nsxServiceProfile")
        return;
    profile.id = element.GetValue("id");
    profile.name = Text16(element.GetChild("name"));
    // The vendor template is optional as a whole; without it the three template fields keep their
    // previous values. When it is there, its idFromVendor and name children are read as required
    // ones.
    if (auto vendor = element.GetOptionalChild("vendorTemplate")) {
        profile.templateId = vendor->GetValue<string16_t>("id");
        profile.idFromVendor = Text16(vendor->GetChild("idFromVendor"));
        profile.templateName = Text16(vendor->GetChild("name"));
    }
    ReadVmList(element, profile.virtualMachines);
}

} // namespace

void VzmServerClient::GetSecurityGroups(
    const InfrastructureListItem& item, bool fillVmList,
    pyx::types::vector_t<vcenter::facade::nsx::NsxSecurityGroupInfo>& groups)
{
    const char* sig = "void vzm::VzmServerClient::GetSecurityGroups(...)";
    RestResponse response;
    Get(ItemPath(item,
                 std::string("/nsx/manager/securitygroups?fillVmList=") + (fillVmList ? "1" : "0")),
        response);
    CheckResponse(response, false);
    RequireRoot(response, "GetSecurityGroups");
    const uint32_t count = response.root.GetChildCount();
    pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ", "Retrieved nodes count: ", count);
    // The old list is dropped only after the answer has passed both checks, so a failed request
    // leaves the caller's groups in place.
    groups.clear();
    groups.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Node element = response.root.GetChild(i);
        const string8 name = element.GetName();
        // An unknown element is traced and skipped so that the rest of the list still arrives; the
        // trace is the only sign of it.
        if (N(name) != "nsxSecurityGroup") {
            pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ",
                                   "Unexpected node skipped: ", name);
            continue;
        }
        groups.push_back(vcenter::facade::nsx::NsxSecurityGroupInfo());
        ReadSecurityGroup(element, groups.back());
    }
}

void VzmServerClient::QuerySecurityGroupInfo(const InfrastructureListItem& item,
                                             const string8& groupId,
                                             vcenter::facade::nsx::NsxSecurityGroupInfo& group)
{
    RestResponse response;
    Get(ItemPath(item, "/nsx/manager/securitygroups/" + Seg(groupId)), response);
    CheckResponse(response, false);
    RequireRoot(response, "QuerySecurityGroupInfo");
    // If the answer's root is some other element, `group` comes back unchanged and nothing is
    // thrown; a caller who needs to know can compare the id.
    ReadSecurityGroup(response.root, group);
}

void VzmServerClient::GetNsxServiceProfiles(
    const InfrastructureListItem& item, bool fillVmList,
    pyx::types::vector_t<vcenter::facade::nsx::NsxServiceProfile>& profiles)
{
    const char* sig = "void vzm::VzmServerClient::GetNsxServiceProfiles(...)";
    RestResponse response;
    Get(ItemPath(item,
                 std::string("/nsx/manager/services/fileProtection/serviceprofiles?fillVmList=") +
                     (fillVmList ? "1" : "0")),
        response);
    CheckResponse(response, false);
    RequireRoot(response, "GetNsxServiceProfiles");
    const uint32_t count = response.root.GetChildCount();
    pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ", "Retrieved nodes count: ", count);
    // Cleared after the checks for the same reason as in GetSecurityGroups: an exception from the
    // request keeps the previous profiles.
    profiles.clear();
    profiles.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Node element = response.root.GetChild(i);
        const string8 name = element.GetName();
        if (N(name) != "nsxServiceProfile") {
            pyx::detail::TraceLine(m_tracer.get(), kDetail, sig, ": ",
                                   "Unexpected node skipped: ", name);
            continue;
        }
        profiles.push_back(vcenter::facade::nsx::NsxServiceProfile());
        ReadServiceProfile(element, profiles.back());
    }
}

// --- tenants -----------------------------------------------------------------

bool VzmServerClient::QueryResourcePoolMappings(const InfrastructureListItem& item,
                                                const string16_t& svmUuid,
                                                const string16_t& version,
                                                TenantsInfoUpdates& updates)
{
    // The infrastructure goes into the query here and is not part of the path as in ItemPath. It
    // always follows the '?', so the optional svmUuid and version can simply be added with '&'.
    std::string path = "mt/" + Seg(item.type) + "/ResourcePoolToVWdxMappings?infra=" + Seg(item.id);
    if (!svmUuid.empty())
        path += "&svmUuid=" + Seg(svmUuid);
    if (!version.empty())
        path += "&version=" + Seg(version);
    RestResponse response;
    Get(Wide(path), response);
    CheckResponse(response, true);
    if (response.status == 203 || response.status == 204 || response.status == 503 ||
        !response.root) {
        // Returns false with the version that was passed in, so the next call asks from the same
        // point. The mapping lists are not touched in this case.
        updates.version = version;
        return false;
    }
    const Node& root = response.root;
    const uint32_t groups = root.GetChildCount();
    // The tree has four levels: groups, then the kind of change, then the mappings, then their
    // resource pools. The mappings of all groups are collected into the same three lists, appended
    // to whatever `updates` held, so a reused structure needs clearing by the caller.
    for (uint32_t g = 0; g < groups; ++g) {
        const Node group = root.GetChild(g);
        const uint32_t kinds = group.GetChildCount();
        for (uint32_t k = 0; k < kinds; ++k) {
            const Node kind = group.GetChild(k);
            const std::string name = N(kind.GetName());
            pyx::types::vector_t<ResourcePoolMapping>* target =
                name == "addMapping"      ? &updates.addMappings
                : name == "updateMapping" ? &updates.updateMappings
                : name == "deleteMapping" ? &updates.deleteMappings
                                          : nullptr;
            // A kind with an unknown name is skipped with its mappings.
            if (!target)
                continue;
            const uint32_t mappings = kind.GetChildCount();
            for (uint32_t m = 0; m < mappings; ++m) {
                const Node element = kind.GetChild(m);
                ResourcePoolMapping mapping;
                mapping.vWdxId = element.GetValue<string16_t>("vWdxId");
                mapping.vWdxName = element.GetValue<string16_t>("vWdxName");
                const uint32_t pools = element.GetChildCount();
                for (uint32_t p = 0; p < pools; ++p)
                    mapping.resourcePools.push_back(Text8(element.GetChild(p)));
                target->push_back(std::move(mapping));
            }
        }
    }
    // The new version is stored last. If reading a mapping throws, the old version is still there,
    // and the next request covers the same changes again.
    updates.version = root.GetValue<string16_t>("version");
    return true;
}

void VzmServerClient::QueryTenantInventory(const string16_t& vWdxId, TenantInventory& inventory)
{
    RestResponse response;
    Get(Wide("mt/tenantsByVWdx/" + Seg(vWdxId) + "/inventory"), response);
    // A 503 is an error here, unlike in the versioned queries: there is no version to keep and no
    // "nothing new" answer to give in its place.
    CheckResponse(response, false);
    // An answer without content leaves `inventory` as it was and looks to the caller like a tenant
    // list without new entries.
    if (response.status == 203 || response.status == 204 || !response.root)
        return;
    const uint32_t count = response.root.GetChildCount();
    inventory.entries.reserve(inventory.entries.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        const Node element = response.root.GetChild(i);
        TenantInventoryEntry entry;
        entry.id = element.GetValue("id");
        const uint32_t tenants = element.GetChildCount();
        // Builds each entry from the inside out: objects into their tenant, tenants into the
        // entry, and the finished entry into the inventory. If a read throws, complete entries
        // stay in the inventory and the unfinished one is dropped.
        for (uint32_t t = 0; t < tenants; ++t) {
            const Node tenantNode = element.GetChild(t);
            TenantInfo tenant;
            tenant.moRef = tenantNode.GetValue("moRef");
            tenant.name = tenantNode.GetValue<string16_t>("name");
            const uint32_t objects = tenantNode.GetChildCount();
            for (uint32_t o = 0; o < objects; ++o) {
                const Node object = tenantNode.GetChild(o);
                vcenter::facade::nsx::MobIdNameTuple tuple;
                tuple.id = object.GetValue("moRef");
                tuple.name = object.GetValue<string16_t>("name");
                tenant.objects.push_back(std::move(tuple));
            }
            entry.tenants.push_back(std::move(tenant));
        }
        inventory.entries.push_back(std::move(entry));
    }
}

} // namespace vzm
