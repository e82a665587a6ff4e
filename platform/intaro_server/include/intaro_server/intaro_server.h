// A local stand-in of the integration server: the REST paths the client
// uses under "api/1.0/", answered from scripted content, with the server's
// cookie, Basic authentication and gzip answers. docs/intaro-rest.md gives
// the answer shapes.
//
// Every method may be called while the server runs; answers are built from
// the content as it stands when the request arrives.
#pragma once

#include <intaro_server/https_server.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace intaro_server {

// The media type of every XML answer.
constexpr const char* kXmlMediaType = "application/xml; charset=utf-8";
// The session cookie the server sets after a successful sign-in.
constexpr const char* kSessionCookie = "INTAROSESSION";

struct IntaroOptions
{
    // Empty user: no authentication asked. Otherwise a request without
    // these Basic credentials (or the session cookie) is answered 401.
    std::string user;
    std::string password;
    // Answer gzip-encoded when the request accepts it.
    bool gzip = true;
    // A request without the session cookie is answered 401 even with
    // credentials, once a session was handed out.
    bool requireCookie = false;
};

struct InfrastructureEntry
{
    std::string id;
    std::string type = "vsphere";
    std::string name;
    std::string serverId;
    std::string rootId = "group-d1";
    std::string state = "CONNECTED";
    std::string cause = "NONE";
    std::string protectionPlatformType = "NSX";
};

// Shape of a generated vCenter: the maxima of one integration server.
struct InventoryShape
{
    uint32_t datacenters = 10;
    uint32_t clusters = 100;
    uint32_t hosts = 2500;
    uint32_t resourcePools = 1100;
    uint32_t folders = 3040;
    uint32_t vms = 45000;
    uint32_t seed = 1;
};

// The first batch of a synchronizer for `shape`: every object with the 17
// filter properties of a virtual machine, the properties of the other
// types, one security VM per host (its vApp product is the product's), and
// server and desktop guest systems.
std::string GenerateFirstBatch(const InventoryShape& shape, const std::string& version,
                               bool moreDataAvailable);
// A delta of `changes` modified virtual machines (names and power states)
// of `shape`, drawn with `seed`.
std::string GenerateDelta(const InventoryShape& shape, uint32_t changes, uint32_t seed,
                          const std::string& version, bool moreDataAvailable);
// gzip of `data` at `level`.
std::string Gzip(const std::string& data, int level = 6);

class IntaroServer
{
public:
    // Starts serving at once.
    IntaroServer(ServerOptions tls, IntaroOptions options);
    ~IntaroServer();

    HttpsServer& Http() { return *m_http; }
    std::string Address() const { return m_http->Address(); }

    void AddInfrastructure(const InfrastructureEntry& entry);
    // The batches a synchronizer of `infraId` serves: a poll without a
    // version gets the first, a poll with the version of batch i gets batch
    // i + 1, a poll with the last version gets 204. Each batch is a whole
    // "updates" document (see the generator).
    void SetInventoryBatches(const std::string& infraId, std::vector<std::string> batches,
                             std::vector<std::string> versions);
    // The next `times` polls of `infraId`'s synchronizer answer `status`
    // (503, 203, ...) with no body, before the batches go on.
    void InterruptPolls(const std::string& infraId, int status, uint32_t times);
    // The answers' documents of the NSX paths and of the tenant side.
    void SetSecurityGroups(const std::string& infraId, std::string document);
    void SetServiceProfiles(const std::string& infraId, std::string document);
    void SetMappings(const std::string& infraId, std::string document);
    void SetTenantInventory(const std::string& vWdxId, std::string document);

    // While held, every synchronizer poll waits before it is answered, until
    // HoldPolls(false) or the server's end; HeldPolls counts the polls that
    // have waited so far.
    void HoldPolls(bool hold);
    uint32_t HeldPolls() const;

    // The last protectionInfo document pushed for `infraId`.
    std::string PushedProtectionInfo(const std::string& infraId) const;
    // How many synchronizers were created.
    uint32_t Synchronizers() const;

private:
    void Handle(const Request& request, Reply& reply);

    struct Content;
    std::unique_ptr<Content> m_content;
    std::unique_ptr<HttpsServer> m_http;
};

} // namespace intaro_server
