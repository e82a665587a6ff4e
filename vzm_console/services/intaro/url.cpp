#include "services/intaro/url.h"

#include <cctype>

namespace pyx {
namespace network {
namespace {

bool EqualsNoCase(std::string_view text, std::string_view literal)
{
    if (text.size() != literal.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(text[i]);
        const unsigned char b = static_cast<unsigned char>(literal[i]);
        if (std::tolower(a) != std::tolower(b))
            return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view literal)
{
    return text.size() >= literal.size() && EqualsNoCase(text.substr(0, literal.size()), literal);
}

bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsValidScheme(std::string_view text)
{
    if (text.empty() || !IsAsciiAlpha(text[0]))
        return false;
    for (char c : text.substr(1))
        if (!IsAsciiAlpha(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

bool AllDigits(std::string_view text)
{
    for (char c : text)
        if (!IsAsciiDigit(c))
            return false;
    return true;
}

// Whether "scheme:" followed by `rest` reads as that scheme with `rest` as
// its path part: the text after the colon does not start an authority, a
// port (digits up to a "/" or the end) or user information (up to an "@").
// The parser and the writer both decide by it, so that they agree.
bool ReadsAsSchemeAndPath(std::string_view scheme, std::string_view rest)
{
    if (!IsValidScheme(scheme) || rest.substr(0, 2) == "//")
        return false;
    const size_t end = rest.find_first_of(":?/@#");
    const std::string_view piece = rest.substr(0, end);
    const bool portLike = (end == std::string_view::npos || rest[end] == '/') && AllDigits(piece);
    const bool userInformation = end != std::string_view::npos && rest[end] == '@';
    return !portLike && !userInformation;
}

[[noreturn]] void Fail(const char* message)
{
    throw UrlSyntaxError(message);
}

void ParsePathPart(std::string_view text, Url& url)
{
    const size_t question = text.find('?');
    const size_t hash = text.find('#');
    url.path = text.substr(0, std::min(question, hash));
    if (question != std::string_view::npos && question < hash) {
        const size_t end = hash == std::string_view::npos ? text.size() : hash;
        url.query = text.substr(question + 1, end - question - 1);
        url.emptyQuery = url.query.empty();
    }
    if (hash != std::string_view::npos) {
        url.fragment = text.substr(hash + 1);
        url.emptyFragment = url.fragment.empty();
    }
}

void ParseUserInformation(std::string_view piece, Url& url)
{
    const size_t colon = piece.find(':');
    url.login = piece.substr(0, colon);
    url.emptyLogin = url.login.empty();
    if (colon != std::string_view::npos) {
        url.password = piece.substr(colon + 1);
        url.emptyPassword = url.password.empty();
    }
    if (url.login.empty() && !url.password.empty())
        Fail("URL string can not contain password without a user name");
}

void ParseHostAndPort(std::string_view piece, bool hasScheme, Url& url)
{
    if (piece.empty())
        return;
    size_t afterHost = 0;
    if (piece[0] == '[') {
        const size_t close = piece.find(']');
        if (close == std::string_view::npos)
            Fail("Host name is specified the IPv6 address, which is not closed by ']'");
        url.host = piece.substr(0, close + 1);
        afterHost = close + 1;
    } else {
        afterHost = std::min(piece.find(':'), piece.size());
        url.host = piece.substr(0, afterHost);
    }
    if (afterHost < piece.size() && piece[afterHost] == ':') {
        const std::string_view port = piece.substr(afterHost + 1);
        if (port.empty() && !hasScheme)
            Fail("If URL without scheme contains a colon after host it must contain a port after "
                 "colon");
        url.port = port;
    }
    if (url.host.empty() && !url.port.empty())
        Fail("URL string can not contain port without a host name or address");
}

} // namespace

void ParseUrl(std::string_view text, Url& url)
{
    // What the parser takes, ComposeUrl writes back so that it reads as the
    // same record; forms that no text could give back are refused here: the
    // prefix or "mailto:" with nothing after it, an empty scheme before
    // "//", a second user information, which would replace the first, and
    // neither a host nor a path at the end.
    if (text.size() >= 4 && StartsWithNoCase(text, "url:"))
        text.remove_prefix(4);
    if (text.size() >= 7 && StartsWithNoCase(text, "mailto:")) {
        if (text.size() == 7)
            Fail("No authority information or path present after URL scheme");
        url.scheme = text.substr(0, 6);
        ParsePathPart(text.substr(7), url);
        return;
    }

    size_t authority = 0;
    const size_t first = text.find_first_of(":?/@#");
    if (first != std::string_view::npos && text[first] == ':') {
        if (text.substr(first + 1, 2) == "//") {
            if (first == 0)
                Fail("URL string can not contain an empty scheme");
            url.scheme = text.substr(0, first);
            authority = first + 3;
        } else {
            const std::string_view rest = text.substr(first + 1);
            const std::string_view candidate = text.substr(0, first);
            if (ReadsAsSchemeAndPath(candidate, rest)) {
                url.scheme = candidate;
                ParsePathPart(rest, url);
                return;
            }
        }
    }
    if (authority >= text.size())
        Fail("No authority information or path present after URL scheme");

    const std::string_view part = text.substr(authority);
    const size_t stop = std::min(part.find_first_of("#/?"), part.size());
    size_t hostStart = 0;
    bool userInformation = false;
    for (size_t at = part.find('@'); at < stop; at = part.find('@', at + 1)) {
        if (userInformation)
            Fail("URL string can not contain more than one user information");
        ParseUserInformation(part.substr(hostStart, at - hostStart), url);
        hostStart = at + 1;
        userInformation = true;
    }
    ParseHostAndPort(part.substr(hostStart, stop - hostStart), !url.scheme.empty(), url);
    if (url.host.empty() && userInformation)
        Fail("URL string con not contain user information without a host name or address");
    size_t pathStart = stop;
    if (pathStart < part.size() && part[pathStart] == '/')
        ++pathStart;
    ParsePathPart(part.substr(std::min(pathStart, part.size())), url);
    // "p:///" or "/" leave nothing that a text could say again.
    const bool pathPart = !url.path.empty() || !url.query.empty() || url.emptyQuery ||
                          !url.fragment.empty() || url.emptyFragment;
    if (url.host.empty() && !pathPart)
        Fail("No authority information or path present after URL scheme");
}

std::string ComposeUrl(const Url& url)
{
    std::string out;
    if (!url.scheme.empty()) {
        out.append(url.scheme);
        out.push_back(':');
    }

    const bool pathPart = !url.path.empty() || !url.query.empty() || url.emptyQuery ||
                          !url.fragment.empty() || url.emptyFragment;
    if (!url.query.empty() && url.emptyQuery)
        Fail("URL query information is not consistent, empty query flag is set with non-empty "
             "query");
    if (!url.fragment.empty() && url.emptyFragment)
        Fail(
            "URL fragment information is not consistent, empty fragment flag is set with non-empty "
            "fragment");

    if (url.login.empty() && !url.password.empty())
        Fail("URL string can not contain password without a user name");
    if (url.host.empty() && !url.port.empty())
        Fail("URL string can not contain port without a host name or address");
    if (url.host.empty() && !url.login.empty())
        Fail("URL string can not contain user information without host information");

    if (!url.host.empty()) {
        if (!url.scheme.empty())
            out.append("//");
        if (!url.login.empty() && url.emptyLogin)
            Fail("URL login information is not consistent, empty login flag is set with non-empty "
                 "login");
        if (!url.login.empty() || url.emptyLogin) {
            out.append(url.login);
            // An empty login keeps its empty password (":@host").
            if (!url.password.empty() || url.emptyPassword) {
                if (!url.password.empty() && url.emptyPassword)
                    Fail("URL password information is not consistent, empty password flag is set "
                         "with "
                         "non-empty password");
                out.push_back(':');
                out.append(url.password);
            }
            out.push_back('@');
        }
        if (url.host.find(':') != std::string_view::npos && url.host[0] != '[') {
            out.push_back('[');
            out.append(url.host);
            out.push_back(']');
        } else {
            out.append(url.host);
        }
        if (!url.port.empty()) {
            out.push_back(':');
            out.append(url.port);
        }
    } else if (!pathPart) {
        Fail("URL scheme must be followed by authority or path, witch are both absent");
    }

    if (pathPart) {
        std::string rest(url.path);
        if (!url.query.empty() || url.emptyQuery) {
            rest.push_back('?');
            rest.append(url.query);
        }
        if (!url.fragment.empty() || url.emptyFragment) {
            rest.push_back('#');
            rest.append(url.fragment);
        }
        // A path after a scheme without authority: "mailto:" takes it as it
        // is; other schemes take it directly when it reads back so
        // ("srv:abc"), else after an empty authority ("file:///etc/x").
        if (url.host.empty() && !url.scheme.empty()) {
            if (!EqualsNoCase(url.scheme, "mailto") &&
                (EqualsNoCase(url.scheme, "file") || !ReadsAsSchemeAndPath(url.scheme, rest)))
                out.append("///");
        } else {
            out.push_back('/');
        }
        out.append(rest);
    }
    // The parser drops one leading "URL:": a text that begins so keeps its
    // own beginning behind one more.
    if (StartsWithNoCase(out, "url:"))
        out.insert(0, "URL:");
    return out;
}

} // namespace network
} // namespace pyx
