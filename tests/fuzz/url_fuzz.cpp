// Server addresses: whatever ParseUrl takes, ComposeUrl writes without an
// error, and ParseUrl reads that text as the same record.
#include "services/intaro/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool Same(const pyx::network::Url& a, const pyx::network::Url& b)
{
    return a.scheme == b.scheme && a.login == b.login && a.password == b.password &&
           a.host == b.host && a.port == b.port && a.path == b.path && a.query == b.query &&
           a.fragment == b.fragment && a.emptyLogin == b.emptyLogin &&
           a.emptyPassword == b.emptyPassword && a.emptyQuery == b.emptyQuery &&
           a.emptyFragment == b.emptyFragment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    pyx::network::Url url;
    try {
        pyx::network::ParseUrl(text, url);
    } catch (const pyx::network::UrlSyntaxError&) {
        return 0;
    }
    std::string composed;
    try {
        composed = pyx::network::ComposeUrl(url);
    } catch (const pyx::network::UrlSyntaxError&) {
        std::abort(); // parsed, but cannot be written
    }
    pyx::network::Url again;
    try {
        pyx::network::ParseUrl(composed, again);
    } catch (const pyx::network::UrlSyntaxError&) {
        std::abort(); // written so that it no longer parses
    }
    if (!Same(url, again))
        std::abort(); // read back as another address
    return 0;
}
