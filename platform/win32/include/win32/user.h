// The logged-on user and the computer's domain membership, as Windows code
// asks for them.
//
// The user is the effective user of the process, named by the password
// database. Linux has no domain join of the Windows kind, so membership comes
// from two settings, read on every call:
//   VZM_DOMAIN_JOIN   "unjoined", "workgroup" or "domain". When unset or
//                     empty: "domain" if VZM_DOMAIN_NAME is set and not
//                     empty, otherwise "unjoined" - by default the computer
//                     is in no domain.
//   VZM_DOMAIN_NAME   the name of the domain or workgroup; required for
//                     "workgroup" and "domain", ignored for "unjoined".
//   VZM_LOGON_SERVER  the server that logged the user on; the computer's
//                     name when unset or empty.
// A setting with any other value makes the functions fail with
// kErrorInvalidParameter, so that a mistyped setting is not taken for "not in
// a domain".
//
// Both functions answer 0 or a Windows error number and leave their output
// untouched on failure. They may be called from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace win32 {

enum class DomainJoinStatus : uint32_t
{
    kUnknown = 0,
    kUnjoined = 1,
    kWorkgroup = 2,
    kDomain = 3,
};

struct DomainJoinInformation
{
    // The domain or workgroup name; empty when unjoined.
    std::u16string name;
    DomainJoinStatus status = DomainJoinStatus::kUnknown;
};

uint32_t GetDomainJoinInformation(DomainJoinInformation& info);

struct LoggedOnUserInformation
{
    std::u16string userName;
    // The domain the user logged on to: the domain when the computer is in
    // one, otherwise the computer's name (a local account).
    std::u16string logonDomain;
    // Further domains the computer's workstation service knows; always empty.
    std::u16string otherDomains;
    std::u16string logonServer;
};

// Fails with kErrorNotFound when the effective user has no entry in the
// password database, kErrorNoUnicodeTranslation when a name is not UTF-8.
uint32_t GetLoggedOnUserInformation(LoggedOnUserInformation& info);

} // namespace win32
