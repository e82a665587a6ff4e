// The Intaro service's construction over explicit host services, and the
// pure helpers it is made of, for the tests and for the pages that build
// facade settings the same way.
#pragma once

#include <infra_manager/ivc_gui_facade.h>
#include <infra_manager_schema/structures.h>
#include <services/intaro/iintaroservice.h>

#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>

#include <boost/date_time/posix_time/ptime.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace services {
namespace intaro {

// What a service works with. Empty members take the plug-in's own: the root
// service locator, the process tracer, and the GUI facade of infra_manager
// created through the locator (class 0x1F1581F9).
struct IntaroServiceHost
{
    pyx::IServiceLocator* locator = nullptr;
    pyx::ITracer* tracer = nullptr;
    // A new facade in *out (one reference), or a failure code.
    std::function<pyx::result_t(vzm::vcenter::facade::IVcGuiFacade** out)> createFacade;
};

// A service of its own (not the process-wide one). Throws as
// CreateIntaroService does.
boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces,
                                                      const IntaroServiceHost& host);

// Makes `service` the process-wide one (empty: none) and answers the one
// held before, which is neither stopped nor released here. For hosts and
// tests whose pages use a service they made themselves.
boost::shared_ptr<IIntaroService> ReplaceIntaroService(boost::shared_ptr<IIntaroService> service);

// The facade settings of a connection: the address with the default port
// of info provider 1 ("7271") added when it names none, "en", check mode 0,
// info provider 1, and authentication 2 (domain) or 0. Throws
// pyx::network::UrlSyntaxError for an address that is no URL (an empty one
// included).
vzm::vcenter::facade::VcFacadeSettings MakeVcFacadeSettings(const ConnectionSettings& settings);
bool operator==(const vzm::vcenter::facade::VcFacadeSettings& a,
                const vzm::vcenter::facade::VcFacadeSettings& b);

// `address` with `defaultPort` added when it names no port; unchanged for an
// empty port text. Throws pyx::network::UrlSyntaxError.
std::string AddDefaultPort(const std::string& address, const std::string& defaultPort);

// The lower-case hexadecimal SHA-256 of `bytes` (64 characters).
std::string MakeCredentialDigest(const std::string& bytes);

// The connection settings with which a tenant's console logs on: the fixed
// tenant login, the upper-case digest of the tenant id as password, no domain
// authentication; address and savePassword are the request's.
ConnectionSettings BuildTenantCredential(const std::string& tenantId, ConnectionSettings settings);

// "INTARO\" + key + "\", with "\" and "%" in the key written as "%5C" and
// "%25" so that a key cannot reach another key's values. An empty key throws
// pyx::CheckFailedException.
std::u16string MakeSettingsKeyPath(const std::string& key);

// The 8-byte little-endian file time of `time` truncated to the second, and
// back (0 gives not-a-date-time; a size other than 8 throws).
std::array<uint8_t, 8> ToStoredTime(const boost::posix_time::ptime& time);
boost::posix_time::ptime FromStoredTime(const uint8_t* bytes, size_t size);

} // namespace intaro
} // namespace services
