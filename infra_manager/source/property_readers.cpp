#include "property_readers.h"

#include "text_tests.h"

#include <pyx/exceptions.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <cstring>
#include <exception>
#include <limits>
#include <string_view>

namespace vzm {
namespace vcenter_facade_detail {

namespace {

constexpr const char* kSource = "infra_manager/source/property_readers.cpp";

using string8 = pyx::types::string8_t;
using pyx::string16_t;

std::u16string_view View(const string16_t& text) noexcept
{
    return std::u16string_view(text.begin(), text.size());
}

string16_t ToUtf16(const string8& text)
{
    string16_t out;
    const pyx::result_t converted =
        pyx::text::Utf8ToUtf16(text.c_str(), text.c_str() + text.size(), out, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(kSource, __LINE__, converted);
    return out;
}

// The element's own text, empty when it has none.
string8 NodeText(const pyx::storage::Node& node)
{
    string8 text;
    node.TryGetValue("", text);
    return text;
}

// The text of a required child; false when the child is missing.
bool ChildText(const pyx::storage::Node& item, const char* name, string16_t& text)
{
    pyx::storage::Node child;
    if (!item.TryGetChild(name, child))
        return false;
    text = ToUtf16(NodeText(child));
    return true;
}

void TraceSkippedItem(pyx::ITracer* tracer, const string8& objectId, const char* property,
                      uint32_t index, const char* missing)
{
    pyx::detail::TraceLine(tracer, 300, __PRETTY_FUNCTION__, ": Object '", objectId,
                           "', property '", property, "': item ", index, " has no '", missing,
                           "', skipped.");
}

// A signed 16-bit number in decimal, optional sign, nothing else.
bool ParseInt16(const string16_t& value, int16_t& out) noexcept
{
    std::u16string_view text = View(value);
    bool negative = false;
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    long number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c - u'0');
        if (number > 32768)
            return false;
    }
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int16_t>::min() ||
        number > std::numeric_limits<int16_t>::max())
        return false;
    out = static_cast<int16_t>(number);
    return true;
}

void ReadCpuCount(pyx::ITracer* tracer, const PropertyList& properties, const char* name,
                  const string8& objectId, uint16_t& field)
{
    const ObjectPropertyUpdate* property = FindProperty(properties, name);
    if (!property)
        return;
    int16_t count = 0;
    if (!ParseInt16(property->value, count)) {
        pyx::detail::TraceLine(tracer, 300, __PRETTY_FUNCTION__, ": Object '", objectId,
                               "', property '", name, "': '", property->value,
                               "' is not a 16-bit number, the previous value is kept.");
        return;
    }
    field = static_cast<uint16_t>(count);
}

template <class T> void ReadName(pyx::ITracer* tracer, const PropertyList& properties, T& object)
{
    if (const ObjectPropertyUpdate* name = FindProperty(properties, "name"))
        object.name = DecodeUriEncodedString(tracer, name->value);
}

void ReadMobId(const PropertyList& properties, const char* name, string8& field)
{
    if (const ObjectPropertyUpdate* property = FindProperty(properties, name))
        field = MobIdOf(property->value);
}

void ReadMobIds(pyx::ITracer* tracer, const PropertyList& properties, const char* name,
                const string8& objectId, pyx::types::vector_t<string8>& field)
{
    if (const ObjectPropertyUpdate* property = FindProperty(properties, name))
        ReadMobIdArray(tracer, property->node, field, objectId, name);
}

} // namespace

const ObjectPropertyUpdate* FindProperty(const PropertyList& properties, const char* name) noexcept
{
    const std::size_t length = std::strlen(name);
    for (const ObjectPropertyUpdate& property : properties)
        if (property.name.size() == length && std::memcmp(property.name.c_str(), name, length) == 0)
            return &property;
    return nullptr;
}

std::optional<string16_t> FindPropertyValue(const PropertyList& properties, const char* name)
{
    if (const ObjectPropertyUpdate* property = FindProperty(properties, name))
        return property->value;
    return std::nullopt;
}

string8 MobIdOf(const string8& id)
{
    const std::string_view text(id.c_str(), id.size());
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return id;
    return string8(text.data() + colon + 1, static_cast<uint32_t>(text.size() - colon - 1));
}

string8 ToUtf8(const string16_t& value)
{
    string8 out;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(value.begin(), value.begin() + value.size(), out, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(kSource, __LINE__, converted);
    return out;
}

string8 MobIdOf(const string16_t& value)
{
    const std::u16string_view text = View(value);
    const std::size_t colon = text.find(u':');
    const std::size_t start = colon == std::u16string_view::npos ? 0 : colon + 1;
    string8 out;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(text.data() + start, text.data() + text.size(), out, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(kSource, __LINE__, converted);
    return out;
}

void ReadMobIdArray(pyx::ITracer* tracer, const pyx::storage::Node& node,
                    pyx::types::vector_t<string8>& ids, const string8& objectId,
                    const char* property)
{
    ids.clear();
    pyx::storage::Node list;
    if (!node || !node.TryGetChild("ArrayOfMobId", list))
        return;
    const uint32_t count = list.GetChildCount();
    ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        string8 value;
        if (!list.GetChild(i).TryGetValue("value", value)) {
            TraceSkippedItem(tracer, objectId, property, i, "value");
            continue;
        }
        ids.push_back(MobIdOf(value));
    }
}

uint32_t ReadPowerState(const pyx::storage::Node& node)
{
    pyx::storage::Node state;
    if (!node || (!node.TryGetChild("VirtualMachinePowerState", state) &&
                  !node.TryGetChild("HostSystemPowerState", state)))
        return inventory::power_state::Unknown;
    const string8 text = NodeText(state);
    const std::string_view word(text.c_str(), text.size());
    if (word == "poweredOff")
        return inventory::power_state::PoweredOff;
    if (word == "suspended")
        return inventory::power_state::Suspended;
    if (word == "poweredOn")
        return inventory::power_state::PoweredOn;
    if (word == "standBy")
        return inventory::power_state::Standby;
    return inventory::power_state::Unknown;
}

void ReadVAppProductInfo(pyx::ITracer* tracer, const pyx::storage::Node& node,
                         pyx::types::vector_t<inventory::mob_info::ProductInfo>& products,
                         const string8& objectId, const char* property)
{
    products.clear();
    pyx::storage::Node list;
    if (!node || !node.TryGetChild("ArrayOfVAppProductInfo", list))
        return;
    const uint32_t count = list.GetChildCount();
    for (uint32_t i = 0; i < count; ++i) {
        const pyx::storage::Node item = list.GetChild(i);
        inventory::mob_info::ProductInfo product;
        const char* missing = !ChildText(item, "name", product.name)         ? "name"
                              : !ChildText(item, "vendor", product.vendor)   ? "vendor"
                              : !ChildText(item, "version", product.version) ? "version"
                                                                             : nullptr;
        if (missing) {
            TraceSkippedItem(tracer, objectId, property, i, missing);
            continue;
        }
        products.push_back(std::move(product));
    }
}

void ReadDatastoreUrls(pyx::ITracer* tracer, const pyx::storage::Node& node,
                       pyx::types::vector_t<vcenter::mob_info::DataStoreUrlPair>& urls,
                       const string8& objectId, const char* property)
{
    urls.clear();
    pyx::storage::Node list;
    if (!node || !node.TryGetChild("ArrayOfVirtualMachineConfigInfoDatastoreUrlPair", list))
        return;
    const uint32_t count = list.GetChildCount();
    for (uint32_t i = 0; i < count; ++i) {
        const pyx::storage::Node item = list.GetChild(i);
        vcenter::mob_info::DataStoreUrlPair pair;
        const char* missing = !ChildText(item, "name", pair.name) ? "name"
                              : !ChildText(item, "url", pair.url) ? "url"
                                                                  : nullptr;
        if (missing) {
            TraceSkippedItem(tracer, objectId, property, i, missing);
            continue;
        }
        urls.push_back(std::move(pair));
    }
}

void ResolveConfigPath(const string16_t& relative,
                       const pyx::types::vector_t<vcenter::mob_info::DataStoreUrlPair>& urls,
                       string16_t& path)
{
    path.clear();
    const std::u16string_view text = View(relative);
    const std::size_t open = text.find(u'[');
    const std::size_t close = text.find(u']');
    if (open == std::u16string_view::npos || close == std::u16string_view::npos || close < open) {
        path = relative;
        return;
    }
    const std::u16string_view datastore = text.substr(open + 1, close - open - 1);
    const vcenter::mob_info::DataStoreUrlPair* pair = nullptr;
    for (const auto& candidate : urls) {
        if (View(candidate.name) == datastore) {
            pair = &candidate;
            break;
        }
    }
    if (!pair || pair->url.empty()) {
        path = relative;
        return;
    }
    const std::size_t start = text.find_first_not_of(u' ', close + 1);
    path = pair->url;
    if (start == std::u16string_view::npos)
        return;
    std::u16string_view rest = text.substr(start);
    const bool urlEndsInSlash = path[path.size() - 1] == u'/';
    if (urlEndsInSlash && rest[0] == u'/')
        rest.remove_prefix(1);
    else if (!urlEndsInSlash && rest[0] != u'/')
        path.append(u"/", 1);
    path.append(rest.data(), static_cast<string16_t::size_type>(rest.size()));
}

bool IsSvm(pyx::ITracer* tracer, const inventory::mob_info::VirtualMachine& vm) noexcept
{
    try {
        for (const auto& product : vm.productInfo) {
            if (View(product.name) == u"Fendrel" && View(product.vendor) == u"AO Valdrin Works")
                return true;
            string16_t lower = product.name;
            for (char16_t& c : lower)
                c = ToLowerChar(c);
            pyx::detail::TraceLine(tracer, 800, __PRETTY_FUNCTION__, ": IsSvm(), name=", lower);
            const std::u16string_view name = View(lower);
            if (name.find(u"valdrin") != std::u16string_view::npos &&
                (name.find(u"virtualization") != std::u16string_view::npos ||
                 name.find(u"network") != std::u16string_view::npos))
                return true;
        }
    } catch (const std::exception& e) {
        const char* what = e.what();
        pyx::detail::TraceLine(tracer, 300, __PRETTY_FUNCTION__,
                               ": IsSvm(...) failed, e=", what ? what : "(null)");
    }
    return false;
}

string16_t DecodeUriEncodedString(pyx::ITracer* tracer, const string16_t& value) noexcept
{
    auto digit = [](char16_t c) -> unsigned {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return 0;
    };
    try {
        const std::u16string_view text = View(value);
        if (text.find(u'%') == std::u16string_view::npos)
            return value;
        string16_t out;
        std::size_t copied = 0;
        for (std::size_t i = 0; i + 2 < text.size(); ++i) {
            if (text[i] != u'%')
                continue;
            char16_t decoded = 0;
            switch (digit(text[i + 1]) * 16 + digit(text[i + 2])) {
            case 0x25:
                decoded = u'%';
                break;
            case 0x2B:
                decoded = u'+';
                break;
            case 0x2D:
                decoded = u'-';
                break;
            case 0x2E:
                decoded = u'.';
                break;
            case 0x2F:
                decoded = u'/';
                break;
            case 0x5C:
                decoded = u'\\';
                break;
            default:
                break;
            }
            if (decoded == 0)
                continue;
            out.append(text.data() + copied, static_cast<string16_t::size_type>(i - copied));
            out.append(&decoded, 1);
            i += 2;
            copied = i + 1;
        }
        out.append(text.data() + copied, static_cast<string16_t::size_type>(text.size() - copied));
        return out;
    } catch (const std::exception& e) {
        const char* what = e.what();
        pyx::detail::TraceLine(tracer, 300, __PRETTY_FUNCTION__, ": DecodeUriEncodedString(", value,
                               ") failed, e=", what ? what : "(null)");
        return value;
    } catch (...) {
        return value;
    }
}

void ReadFolderProperties(pyx::ITracer* tracer, const PropertyList& properties,
                          vcenter::mob_info::Folder& object)
{
    ReadName(tracer, properties, object);
    ReadMobId(properties, "parent", object.parent);
    ReadMobIds(tracer, properties, "childEntity", object.mobId, object.objects);
}

void ReadDatacenterProperties(pyx::ITracer* tracer, const PropertyList& properties,
                              vcenter::mob_info::DataCenter& object)
{
    ReadName(tracer, properties, object);
    ReadMobId(properties, "parent", object.parent);
    ReadMobId(properties, "hostFolder", object.hostFolder);
    ReadMobId(properties, "vmFolder", object.vmFolder);
    ReadMobId(properties, "networkFolder", object.networkFolder);
    ReadMobId(properties, "datastoreFolder", object.datastoreFolder);
}

void ReadComputeResourceProperties(pyx::ITracer* tracer, const PropertyList& properties,
                                   vcenter::mob_info::ComputeResource& object)
{
    ReadName(tracer, properties, object);
    ReadMobId(properties, "parent", object.parent);
    ReadMobIds(tracer, properties, "host", object.mobId, object.hosts);
    ReadMobId(properties, "resourcePool", object.rootResourcePool);
}

void ReadHostProperties(pyx::ITracer* tracer, const PropertyList& properties,
                        vcenter::mob_info::Host& object)
{
    ReadName(tracer, properties, object);
    if (const ObjectPropertyUpdate* version =
            FindProperty(properties, "summary.config.product.version"))
        object.version = DecodeUriEncodedString(tracer, version->value);
    ReadMobId(properties, "parent", object.parent);
    if (const ObjectPropertyUpdate* power = FindProperty(properties, "runtime.powerState"))
        object.powerState = ReadPowerState(power->node);
    ReadCpuCount(tracer, properties, "hardware.cpuInfo.numCpuPackages", object.mobId,
                 object.numCpus);
    ReadCpuCount(tracer, properties, "hardware.cpuInfo.numCpuCores", object.mobId, object.numCores);
}

void ReadResourcePoolProperties(pyx::ITracer* tracer, const PropertyList& properties,
                                vcenter::mob_info::ResourcePool& object)
{
    ReadName(tracer, properties, object);
    if (const ObjectPropertyUpdate* parent = FindProperty(properties, "parent")) {
        object.parent = MobIdOf(parent->value);
        object.isRoot = ContainsDomain(parent->value);
    }
    ReadMobIds(tracer, properties, "vm", object.mobId, object.vms);
    ReadMobIds(tracer, properties, "resourcePool", object.mobId, object.resourcePools);
}

void ReadVAppProperties(pyx::ITracer* tracer, const PropertyList& properties,
                        vcenter::mob_info::VApp& object)
{
    ReadName(tracer, properties, object);
    ReadMobId(properties, "parent", object.parent);
}

void ReadVirtualMachineProperties(pyx::ITracer* tracer, const PropertyList& properties,
                                  vcenter::mob_info::VirtualMachine& object)
{
    ReadName(tracer, properties, object);
    if (const ObjectPropertyUpdate* tmpl = FindProperty(properties, "config.template"))
        object.isTemplate = EqualsNoCase(tmpl->value.c_str(), u"true");
    if (const ObjectPropertyUpdate* parent = FindProperty(properties, "parent")) {
        object.parentFolder = MobIdOf(parent->value);
        if (object.isTemplate && !object.parentFolder.empty())
            object.parent = object.parentFolder;
    }
    if (const ObjectPropertyUpdate* uuid = FindProperty(properties, "config.uuid"))
        object.uuid = ParseGuidNoThrow(uuid->value);
    if (const ObjectPropertyUpdate* uuid = FindProperty(properties, "config.instanceUuid"))
        object.instanceUuid = ParseGuidNoThrow(uuid->value);
    if (const ObjectPropertyUpdate* location = FindProperty(properties, "config.locationId"))
        object.locationId = ParseGuidNoThrow(location->value);
    ReadMobId(properties, "runtime.host", object.host);
    if (const ObjectPropertyUpdate* pool = FindProperty(properties, "resourcePool")) {
        object.parentResourcePool = MobIdOf(pool->value);
        if (!object.isTemplate && !object.parentResourcePool.empty())
            object.parent = object.parentResourcePool;
    }
    if (const ObjectPropertyUpdate* host = FindProperty(properties, "guest.hostName"))
        object.hostName = host->value;
    if (const ObjectPropertyUpdate* ip = FindProperty(properties, "guest.ipAddress"))
        object.ipAddress = ToUtf8(ip->value);
    if (const ObjectPropertyUpdate* guest = FindProperty(properties, "guest.guestId"))
        object.guestOs.guestTypeId = ToUtf8(guest->value);
    if (const ObjectPropertyUpdate* guest = FindProperty(properties, "guest.guestFullName")) {
        object.guestOs.fullName = ToUtf8(guest->value);
        object.guestOs.isServer = IsServerOs(
            std::string_view(object.guestOs.fullName.c_str(), object.guestOs.fullName.size()));
    }
    if (const ObjectPropertyUpdate* path = FindProperty(properties, "config.files.vmPathName"))
        object.configPathRelative = path->value;
    if (const ObjectPropertyUpdate* power = FindProperty(properties, "runtime.powerState"))
        object.powerState = ReadPowerState(power->node);
    if (const ObjectPropertyUpdate* urls = FindProperty(properties, "config.datastoreUrl"))
        ReadDatastoreUrls(tracer, urls->node, object.dataStoreUrls, object.mobId,
                          "config.datastoreUrl");
    if (const ObjectPropertyUpdate* products =
            FindProperty(properties, "config.vAppConfig.product"))
        ReadVAppProductInfo(tracer, products->node, object.productInfo, object.mobId,
                            "config.vAppConfig.product");
    if (const ObjectPropertyUpdate* managed = FindProperty(properties, "config.managedBy")) {
        pyx::storage::Node info;
        object.isManaged = managed->node && managed->node.TryGetChild("ManagedByInfo", info);
    }
    // The flag and the two places may come in different updates (a machine
    // made a template, a template made a machine): the machine hangs by what
    // it is now, not by what it was when a place came.
    if (object.isTemplate && !object.parentFolder.empty())
        object.parent = object.parentFolder;
    else if (!object.isTemplate && !object.parentResourcePool.empty())
        object.parent = object.parentResourcePool;
    ResolveConfigPath(object.configPathRelative, object.dataStoreUrls, object.configPath);
    object.isSVM = IsSvm(tracer, object);
}

} // namespace vcenter_facade_detail
} // namespace vzm
