#include <intaro_server/intaro_server.h>

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <random>
#include <stdexcept>
#include <strings.h>

namespace intaro_server {
namespace {

constexpr const char* kBase = "/api/1.0/";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding; anything that is not "%" and two digits stays as it is.
std::string Decode(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            parts.push_back(Decode(part));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::map<std::string, std::string> QueryValues(const std::string& query)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos)
            values[Decode(pair.substr(0, equals))] = Decode(pair.substr(equals + 1));
        start = end + 1;
    }
    return values;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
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
            out += c;
        }
    }
    return out;
}

std::string Base64(const std::string& data)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const uint32_t v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    if (i + 1 == data.size()) {
        const uint32_t v = static_cast<unsigned char>(data[i]) << 16;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const uint32_t v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

void Property(std::string& out, const char* name, const std::string& text)
{
    out += "<property name=\"";
    out += Escape(name);
    out += "\">";
    out += text;
    out += "</property>";
}

void MobIdProperty(std::string& out, const char* name, const std::string& id)
{
    out += "<property name=\"";
    out += name;
    out += "\"><MobId value=\"";
    out += id;
    out += "\"/></property>";
}

void ObjectStart(std::string& out, const std::string& type, const std::string& moRef)
{
    out += "<object id=\"";
    out += type;
    out += ':';
    out += moRef;
    out += "\" type=\"";
    out += type;
    out += "\">";
}

std::string Uuid(std::mt19937& random)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20)
            out += '-';
        out += hex[random() & 15];
    }
    return out;
}

void VirtualMachine(std::string& out, std::mt19937& random, uint32_t index,
                    const std::string& folder, const std::string& pool, const std::string& host,
                    bool svm)
{
    // Server and desktop systems; the full name tells them apart.
    static const char* guests[][2] = {
        {"winServer2016_64", "Windows Server 2016 (64-bit)"},
        {"winServer2019_64", "Windows Server 2019 (64-bit)"},
        {"win10_64", "Windows 10 (64-bit)"},
        {"win11_64", "Windows 11 (64-bit)"},
        {"linuxServer_64", "Linux Server (64-bit)"},
        {"linuxDesktop_64", "Linux Desktop (64-bit)"},
    };
    const std::string moRef = "vm-" + std::to_string(index);
    const auto& guest = guests[svm ? 5 : random() % 6];
    ObjectStart(out, "VirtualMachine", moRef);
    Property(out, "name", svm ? "SVM-" + std::to_string(index) : "vm " + std::to_string(index));
    MobIdProperty(out, "parent", "Folder:" + folder);
    MobIdProperty(out, "resourcePool", "ResourcePool:" + pool);
    MobIdProperty(out, "runtime.host", "HostSystem:" + host);
    Property(out, "config.uuid", Uuid(random));
    Property(out, "config.files.vmPathName", "[datastore1] " + moRef + "/" + moRef + ".vmx");
    out +=
        "<property name=\"config.datastoreUrl\"><ArrayOfVirtualMachineConfigInfoDatastoreUrlPair>"
        "<VirtualMachineConfigInfoDatastoreUrlPair><name>datastore1</name>"
        "<url>/datastores/5d1f0c3e-1a2b3c4d</url></VirtualMachineConfigInfoDatastoreUrlPair>"
        "</ArrayOfVirtualMachineConfigInfoDatastoreUrlPair></property>";
    Property(out, "config.instanceUuid", Uuid(random));
    Property(out, "config.locationId", Uuid(random));
    Property(out, "config.template", "false");
    Property(out, "guest.guestId", guest[0]);
    Property(out, "guest.guestFullName", guest[1]);
    Property(out, "guest.hostName", moRef + ".example.local");
    Property(out, "guest.ipAddress",
             "10." + std::to_string(index >> 16 & 255) + "." + std::to_string(index >> 8 & 255) +
                 "." + std::to_string(index & 255));
    Property(out, "runtime.powerState", random() % 8 ? "poweredOn" : "poweredOff");
    if (svm)
        out +=
            "<property name=\"config.vAppConfig.product\"><ArrayOfVAppProductInfo><VAppProductInfo>"
            "<key>0</key><name>Fendrel</name><vendor>AO Valdrin Works</vendor>"
            "<version>6.1.0.20</version></VAppProductInfo></ArrayOfVAppProductInfo></property>";
    else
        out += "<property name=\"config.vAppConfig.product\"/>";
    out += "<property name=\"config.managedBy\"/>";
    out += "</object>";
}

} // namespace

std::string Gzip(const std::string& data, int level)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    out.shrink_to_fit(); // the bound is about the size of the input
    deflateEnd(&stream);
    return out;
}

std::string GenerateFirstBatch(const InventoryShape& shape, const std::string& version,
                               bool moreDataAvailable)
{
    std::mt19937 random(shape.seed);
    std::string out;
    out.reserve(static_cast<std::size_t>(shape.vms) * 1500 + shape.hosts * 1200 + (1 << 20));
    out += "<updates version=\"" + version + "\" moreDataAvailable=\"" +
           (moreDataAvailable ? "true" : "false") + "\"><addObjects>";
    ObjectStart(out, "OptionManager", "VpxSettings");
    Property(out, "setting[\"VirtualCenter.InstanceName\"].value", "vcenter.example.local");
    out += "</object>";
    ObjectStart(out, "Folder", "group-d1");
    Property(out, "name", "Datacenters");
    out += "</object>";

    const uint32_t dcs = std::max<uint32_t>(shape.datacenters, 1);
    // Each data centre has its host and VM folders; the rest of the folders
    // hang below the VM folders.
    for (uint32_t d = 0; d < dcs; ++d) {
        const std::string dc = "datacenter-" + std::to_string(d + 1);
        ObjectStart(out, "Datacenter", dc);
        Property(out, "name", "DC " + std::to_string(d + 1));
        MobIdProperty(out, "parent", "Folder:group-d1");
        MobIdProperty(out, "hostFolder", "Folder:group-h" + std::to_string(d + 1));
        MobIdProperty(out, "vmFolder", "Folder:group-v" + std::to_string(d + 1));
        MobIdProperty(out, "networkFolder", "Folder:group-n" + std::to_string(d + 1));
        MobIdProperty(out, "datastoreFolder", "Folder:group-s" + std::to_string(d + 1));
        out += "</object>";
        // A server names these four folders as below; the inventory's view
        // finds a data centre's hosts by the host folder's name.
        const std::pair<const char*, const char*> folders[] = {
            {"h", "host"}, {"v", "vm"}, {"n", "network"}, {"s", "datastore"}};
        for (const auto& [kind, name] : folders) {
            ObjectStart(out, "Folder", std::string("group-") + kind + std::to_string(d + 1));
            Property(out, "name", name);
            MobIdProperty(out, "parent", "Datacenter:" + dc);
            out += "</object>";
        }
    }
    const uint32_t extraFolders = shape.folders > dcs * 4 ? shape.folders - dcs * 4 : 0;
    std::vector<std::string> vmFolders;
    for (uint32_t f = 0; f < extraFolders; ++f) {
        const std::string folder = "group-f" + std::to_string(f + 1);
        ObjectStart(out, "Folder", folder);
        Property(out, "name", "folder " + std::to_string(f + 1));
        MobIdProperty(out, "parent", "Folder:group-v" + std::to_string(f % dcs + 1));
        out += "</object>";
        vmFolders.push_back(folder);
    }
    if (vmFolders.empty())
        vmFolders.push_back("group-v1");

    const uint32_t clusters = std::max<uint32_t>(shape.clusters, 1);
    std::vector<std::string> pools;
    for (uint32_t c = 0; c < clusters; ++c) {
        const std::string cluster = "domain-c" + std::to_string(c + 1);
        const std::string rootPool = "resgroup-" + std::to_string(c + 1);
        ObjectStart(out, "ClusterComputeResource", cluster);
        Property(out, "name", "cluster " + std::to_string(c + 1));
        MobIdProperty(out, "parent", "Folder:group-h" + std::to_string(c % dcs + 1));
        out += "<property name=\"host\"><ArrayOfMobId>";
        for (uint32_t h = c; h < shape.hosts; h += clusters)
            out += "<MobId value=\"HostSystem:host-" + std::to_string(h + 1) + "\"/>";
        out += "</ArrayOfMobId></property>";
        MobIdProperty(out, "resourcePool", "ResourcePool:" + rootPool);
        out += "</object>";
        ObjectStart(out, "ResourcePool", rootPool);
        Property(out, "name", "Resources");
        MobIdProperty(out, "parent", "ClusterComputeResource:" + cluster);
        out += "</object>";
        pools.push_back(rootPool);
    }
    for (uint32_t p = clusters; p < shape.resourcePools; ++p) {
        const std::string pool = "resgroup-" + std::to_string(p + 1);
        ObjectStart(out, "ResourcePool", pool);
        Property(out, "name", "pool " + std::to_string(p + 1));
        MobIdProperty(out, "parent", "ResourcePool:" + pools[p % clusters]);
        out += "</object>";
        pools.push_back(pool);
    }

    uint32_t vmIndex = 1;
    for (uint32_t h = 0; h < shape.hosts; ++h) {
        const std::string host = "host-" + std::to_string(h + 1);
        ObjectStart(out, "HostSystem", host);
        Property(out, "name", "hv" + std::to_string(h + 1) + ".example.local");
        MobIdProperty(out, "parent",
                      "ClusterComputeResource:domain-c" + std::to_string(h % clusters + 1));
        Property(out, "runtime.powerState", "poweredOn");
        Property(out, "hardware.cpuInfo.numCpuCores", std::to_string(8 + (random() % 4) * 8));
        Property(out, "hardware.cpuInfo.numCpuPackages", "2");
        Property(out, "summary.config.product.version", "7.0.3");
        out += "</object>";
        // One security VM per host.
        if (vmIndex <= shape.vms) {
            VirtualMachine(out, random, vmIndex, vmFolders[vmIndex % vmFolders.size()],
                           pools[h % clusters], host, true);
            ++vmIndex;
        }
    }
    for (; vmIndex <= shape.vms; ++vmIndex) {
        const uint32_t h = static_cast<uint32_t>(random() % std::max<uint32_t>(shape.hosts, 1));
        VirtualMachine(out, random, vmIndex, vmFolders[vmIndex % vmFolders.size()],
                       pools[random() % pools.size()], "host-" + std::to_string(h + 1), false);
    }
    out += "</addObjects><modifyObjects/><removeObjects/></updates>";
    return out;
}

std::string GenerateDelta(const InventoryShape& shape, uint32_t changes, uint32_t seed,
                          const std::string& version, bool moreDataAvailable)
{
    std::mt19937 random(seed);
    std::string out = "<updates version=\"" + version + "\" moreDataAvailable=\"" +
                      (moreDataAvailable ? "true" : "false") + "\"><addObjects/><modifyObjects>";
    for (uint32_t i = 0; i < changes; ++i) {
        const uint32_t vm = 1 + static_cast<uint32_t>(random() % std::max<uint32_t>(shape.vms, 1));
        ObjectStart(out, "VirtualMachine", "vm-" + std::to_string(vm));
        Property(out, "name", "vm " + std::to_string(vm) + " renamed " + version);
        Property(out, "runtime.powerState", random() % 2 ? "poweredOn" : "suspended");
        out += "</object>";
    }
    out += "</modifyObjects><removeObjects/></updates>";
    return out;
}

struct IntaroServer::Content
{
    IntaroOptions options;
    mutable std::mutex lock;
    std::vector<InfrastructureEntry> infrastructures;
    struct Sync
    {
        std::vector<std::string> batches;
        std::vector<std::string> versions;
        // The compressed form of each batch, made at its first gzip answer:
        // a batch never changes, and compressing tens of megabytes again
        // for every poll would make the stand-in the slow end of the road.
        std::vector<std::string> gzipped;
    };
    std::map<std::string, Sync> batches;
    struct Interruption
    {
        int status = 0;
        uint32_t times = 0;
    };
    std::map<std::string, Interruption> interruptions;
    std::map<std::string, std::string> securityGroups, serviceProfiles, mappings, tenants,
        protectionInfo;
    uint32_t synchronizers = 0;
    std::string session;
    // Held polls wait on their own lock, so that the other requests go on.
    mutable std::mutex holdLock;
    std::condition_variable holdChanged;
    bool hold = false;
    bool stopping = false;
    uint32_t heldPolls = 0;
};

IntaroServer::IntaroServer(ServerOptions tls, IntaroOptions options) : m_content(new Content)
{
    m_content->options = std::move(options);
    m_http = std::make_unique<HttpsServer>(
        std::move(tls), [this](const Request& request, Reply& reply) { Handle(request, reply); });
}

IntaroServer::~IntaroServer()
{
    {
        std::lock_guard<std::mutex> guard(m_content->holdLock);
        m_content->stopping = true;
    }
    m_content->holdChanged.notify_all();
    m_http.reset();
}

void IntaroServer::HoldPolls(bool hold)
{
    {
        std::lock_guard<std::mutex> guard(m_content->holdLock);
        m_content->hold = hold;
    }
    m_content->holdChanged.notify_all();
}

uint32_t IntaroServer::HeldPolls() const
{
    std::lock_guard<std::mutex> guard(m_content->holdLock);
    return m_content->heldPolls;
}

void IntaroServer::AddInfrastructure(const InfrastructureEntry& entry)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    m_content->infrastructures.push_back(entry);
}

void IntaroServer::SetInventoryBatches(const std::string& infraId, std::vector<std::string> batches,
                                       std::vector<std::string> versions)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    Content::Sync sync{std::move(batches), std::move(versions), {}};
    // A batch given again keeps its compressed form.
    const auto old = m_content->batches.find(infraId);
    if (old != m_content->batches.end()) {
        sync.gzipped.resize(sync.batches.size());
        for (std::size_t i = 0; i < sync.batches.size() && i < old->second.gzipped.size(); ++i)
            if (sync.batches[i] == old->second.batches[i])
                sync.gzipped[i] = std::move(old->second.gzipped[i]);
    }
    m_content->batches[infraId] = std::move(sync);
}

void IntaroServer::InterruptPolls(const std::string& infraId, int status, uint32_t times)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    m_content->interruptions[infraId] = Content::Interruption{status, times};
}

void IntaroServer::SetSecurityGroups(const std::string& infraId, std::string document)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    m_content->securityGroups[infraId] = std::move(document);
}

void IntaroServer::SetServiceProfiles(const std::string& infraId, std::string document)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    m_content->serviceProfiles[infraId] = std::move(document);
}

void IntaroServer::SetMappings(const std::string& infraId, std::string document)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    m_content->mappings[infraId] = std::move(document);
}

void IntaroServer::SetTenantInventory(const std::string& vWdxId, std::string document)
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    m_content->tenants[vWdxId] = std::move(document);
}

std::string IntaroServer::PushedProtectionInfo(const std::string& infraId) const
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    auto found = m_content->protectionInfo.find(infraId);
    return found == m_content->protectionInfo.end() ? std::string() : found->second;
}

uint32_t IntaroServer::Synchronizers() const
{
    std::lock_guard<std::mutex> guard(m_content->lock);
    return m_content->synchronizers;
}

void IntaroServer::Handle(const Request& request, Reply& reply)
{
    Content& c = *m_content;
    if (request.method == "GET" &&
        request.target.find("/inventorySync/sync-") != std::string::npos) {
        std::unique_lock<std::mutex> held(c.holdLock);
        if (c.hold) {
            ++c.heldPolls;
            c.holdChanged.notify_all();
            c.holdChanged.wait(held, [&c] { return !c.hold || c.stopping; });
        }
    }
    std::lock_guard<std::mutex> guard(c.lock);
    const bool acceptsGzip =
        c.options.gzip && request.Header("Accept-Encoding").find("gzip") != std::string::npos;
    auto xml = [&reply](int status, std::string body) {
        reply.status = status;
        reply.AddHeader("Content-Type", kXmlMediaType);
        reply.body = std::move(body);
    };
    auto error = [&reply](int status, const std::string& text) {
        reply.status = status;
        reply.AddHeader("Content-Type", "text/plain; charset=utf-8");
        reply.body = text;
    };

    // Authentication: the session cookie, or Basic credentials.
    if (!c.options.user.empty()) {
        const std::string cookie = request.Header("Cookie");
        const bool hasSession =
            !c.session.empty() &&
            cookie.find(std::string(kSessionCookie) + "=" + c.session) != std::string::npos;
        const bool hasCredentials = request.Header("Authorization") ==
                                    "Basic " + Base64(c.options.user + ":" + c.options.password);
        const bool allowed =
            hasSession || (hasCredentials && !(c.options.requireCookie && !c.session.empty()));
        if (!allowed) {
            reply.AddHeader("WWW-Authenticate", "Basic realm=\"intaro\"");
            error(401, "authentication required");
            return;
        }
        if (!hasSession) {
            if (c.session.empty())
                c.session = "s" + std::to_string(request.connection) + "x" +
                            std::to_string(c.synchronizers + 7);
            reply.AddHeader("Set-Cookie",
                            std::string(kSessionCookie) + "=" + c.session + "; Path=/; HttpOnly");
        }
    }

    const std::string path = request.Path();
    if (path.compare(0, std::strlen(kBase), kBase) != 0) {
        error(404, "no such path");
        return;
    }
    const std::vector<std::string> parts = Segments(path.substr(std::strlen(kBase)));
    const std::map<std::string, std::string> query = QueryValues(request.Query());
    auto findInfra = [&c](const std::string& id) -> const InfrastructureEntry* {
        for (const auto& entry : c.infrastructures)
            if (entry.id == id)
                return &entry;
        return nullptr;
    };

    if (parts.size() == 2 && parts[0] == "im" && parts[1] == "vsphere" && request.method == "GET") {
        std::string body = "<infrastructures>";
        for (const auto& e : c.infrastructures)
            body += "<infrastructure id=\"" + Escape(e.id) + "\" type=\"" + Escape(e.type) +
                    "\"><name>" + Escape(e.name) + "</name><serverId>" + Escape(e.serverId) +
                    "</serverId><connectionStatus><state>" + e.state + "</state><cause>" + e.cause +
                    "</cause><message></message></connectionStatus></infrastructure>";
        body += "</infrastructures>";
        xml(200, body);
    } else if (parts.size() >= 3 && parts[0] == "im") {
        const InfrastructureEntry* infra = findInfra(parts[2]);
        if (!infra) {
            error(404, "unknown infrastructure");
            return;
        }
        const std::string id = infra->id;
        const std::vector<std::string> rest(parts.begin() + 3, parts.end());
        if (rest.empty() && request.method == "GET") {
            xml(200, "<infrastructure id=\"" + Escape(id) + "\" type=\"" + Escape(infra->type) +
                         "\"><name>" + Escape(infra->name) + "</name><address>" +
                         Escape(infra->name) + "</address><locale>en</locale><serverId>" +
                         Escape(infra->serverId) + "</serverId><serverName>" + Escape(infra->name) +
                         "</serverName><rootId>" + Escape(infra->rootId) +
                         "</rootId><protectionPlatformType>" + infra->protectionPlatformType +
                         "</protectionPlatformType></infrastructure>");
        } else if (rest.size() == 1 && rest[0] == "inventorySync" && request.method == "POST") {
            if (request.body.rfind("<filter>", 0) != 0) {
                error(400, "filter expected");
                return;
            }
            ++c.synchronizers;
            xml(201, "<synchronizer id=\"sync-" + std::to_string(c.synchronizers) + "\"/>");
        } else if (rest.size() == 2 && rest[0] == "inventorySync" && request.method == "GET") {
            if (rest[1].rfind("sync-", 0) != 0) {
                error(410, "unknown synchronizer");
                return;
            }
            Content::Interruption& interruption = c.interruptions[id];
            if (interruption.times > 0) {
                --interruption.times;
                reply.status = interruption.status;
                return;
            }
            const Content::Sync& sync = c.batches[id];
            std::size_t next = 0;
            auto version = query.find("version");
            if (version != query.end()) {
                std::size_t i = 0;
                while (i < sync.versions.size() && sync.versions[i] != version->second)
                    ++i;
                if (i == sync.versions.size()) {
                    error(410, "unknown version");
                    return;
                }
                next = i + 1;
            }
            if (next >= sync.batches.size()) {
                reply.status = 204;
                return;
            }
            if (acceptsGzip && !sync.batches[next].empty()) {
                Content::Sync& cached = c.batches[id];
                cached.gzipped.resize(cached.batches.size());
                if (cached.gzipped[next].empty())
                    cached.gzipped[next] = Gzip(cached.batches[next]);
                xml(200, cached.gzipped[next]);
                reply.AddHeader("Content-Encoding", "gzip");
                return;
            }
            xml(200, sync.batches[next]);
        } else if (rest.size() == 1 && rest[0] == "protectioninfo") {
            if (request.method == "POST") {
                c.protectionInfo[id] = request.body;
                reply.status = 204;
                return;
            }
            // The vm elements of the last push.
            const std::string& pushed = c.protectionInfo[id];
            std::string body = "<protectionInfoList>";
            const std::size_t first = pushed.find("<vm ");
            const std::size_t last = pushed.rfind("</protectionInfo>");
            if (first != std::string::npos && last != std::string::npos && first < last)
                body += pushed.substr(first, last - first);
            body += "</protectionInfoList>";
            xml(200, body);
        } else if (rest.size() >= 3 && rest[0] == "nsx" && rest[1] == "manager" &&
                   rest[2] == "securitygroups") {
            const std::string& groups = c.securityGroups[id];
            if (rest.size() == 3) {
                xml(200, groups.empty() ? "<nsxSecurityGroups/>" : groups);
                return;
            }
            // One group: its element cut out of the list.
            const std::string marker = "<nsxSecurityGroup id=\"" + Escape(rest[3]) + "\"";
            const std::size_t start = groups.find(marker);
            const std::size_t end = groups.find("</nsxSecurityGroup>", start);
            if (start == std::string::npos || end == std::string::npos) {
                error(404, "unknown security group");
                return;
            }
            xml(200, groups.substr(start, end + 19 - start));
        } else if (rest.size() == 5 && rest[0] == "nsx" && rest[3] == "fileProtection" &&
                   rest[4] == "serviceprofiles") {
            const std::string& profiles = c.serviceProfiles[id];
            xml(200, profiles.empty() ? "<nsxServiceProfiles/>" : profiles);
        } else {
            error(404, "no such path");
        }
    } else if (parts.size() == 3 && parts[0] == "mt" && parts[2] == "ResourcePoolToVWdxMappings") {
        auto infra = query.find("infra");
        if (infra == query.end() || !findInfra(infra->second)) {
            error(404, "unknown infrastructure");
            return;
        }
        const std::string& document = c.mappings[infra->second];
        auto version = query.find("version");
        // A client that already holds the server's version gets 204.
        const std::string marker =
            version == query.end() ? std::string() : "version=\"" + version->second + "\"";
        if (document.empty() || (!marker.empty() && document.find(marker) != std::string::npos)) {
            reply.status = 204;
            return;
        }
        xml(200, document);
    } else if (parts.size() == 4 && parts[0] == "mt" && parts[1] == "tenantsByVWdx" &&
               parts[3] == "inventory") {
        auto found = c.tenants.find(parts[2]);
        if (found == c.tenants.end()) {
            reply.status = 204;
            return;
        }
        xml(200, found->second);
    } else {
        error(404, "no such path");
    }

    if (acceptsGzip && !reply.body.empty()) {
        reply.body = Gzip(reply.body);
        reply.AddHeader("Content-Encoding", "gzip");
    }
}

} // namespace intaro_server
