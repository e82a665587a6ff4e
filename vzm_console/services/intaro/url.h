// Splitting an integration-server address into its parts and writing them
// back, so that a default port can be added to whatever the administrator
// typed: a bare host, host:port, a URL with a scheme, or a bracketed IPv6
// address.
//
// The grammar is deliberately loose: no percent-decoding, no normalisation
// and no check of the characters inside host, path, query or fragment. The
// record's parts are views into the parsed text, which must outlive it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pyx {
namespace network {

struct Url
{
    std::string_view scheme; // without the colon
    std::string_view login;
    std::string_view password;
    std::string_view host; // an IPv6 address keeps its brackets
    std::string_view port;
    std::string_view path;      // without the leading "/"
    std::string_view query;     // without the "?"
    std::string_view fragment;  // without the "#"
    bool emptyLogin = false;    // user information present with an empty login
    bool emptyPassword = false; // ":" in the user information followed by nothing
    bool emptyQuery = false;    // "?" followed by "#" or the end
    bool emptyFragment = false; // "#" followed by the end
};

class UrlSyntaxError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Fills `url` (expected fresh) from `text`; throws UrlSyntaxError, leaving
// `url` partly filled. Texts that no composition could give back are
// refused: "URL:" or "mailto:" alone, an empty scheme ("://host"), more
// than one user information ("a@b@host"), and a text that leaves neither a
// host nor a path ("p:///", "/").
void ParseUrl(std::string_view text, Url& url);

// Writes `url` back as text; throws UrlSyntaxError for an inconsistent
// record. Whatever ParseUrl filled is written so that ParseUrl reads the
// same record from it: a scheme with a path and no authority as
// "scheme:path" where that reads back, otherwise (and always for "file") as
// "scheme:///path"; a text that would begin with "URL:" behind one more.
std::string ComposeUrl(const Url& url);

} // namespace network
} // namespace pyx
