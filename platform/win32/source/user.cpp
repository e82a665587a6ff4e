#include "win32/user.h"

#include "utf.h"
#include "win32/last_error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace win32 {

namespace {

std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

uint32_t ToUtf16(const std::string& in, std::u16string& out)
{
    return detail::Utf8ToUtf16(in, &out) ? kErrorSuccess : kErrorNoUnicodeTranslation;
}

uint32_t ReadJoinInformation(DomainJoinInformation& info)
{
    std::string join = Setting("VZM_DOMAIN_JOIN");
    std::string name = Setting("VZM_DOMAIN_NAME");
    if (join.empty())
        join = name.empty() ? "unjoined" : "domain";
    DomainJoinInformation result;
    if (join == "unjoined") {
        result.status = DomainJoinStatus::kUnjoined;
    } else if (join == "workgroup" || join == "domain") {
        if (name.empty())
            return kErrorInvalidParameter;
        result.status = join == "domain" ? DomainJoinStatus::kDomain : DomainJoinStatus::kWorkgroup;
        uint32_t err = ToUtf16(name, result.name);
        if (err != kErrorSuccess)
            return err;
    } else {
        return kErrorInvalidParameter;
    }
    info = std::move(result);
    return kErrorSuccess;
}

uint32_t ComputerName(std::u16string& out)
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return Win32ErrorFromErrno(errno);
    // The short name, as Windows names the computer.
    std::string name(host);
    name = name.substr(0, name.find('.'));
    return ToUtf16(name, out);
}

uint32_t UserName(std::u16string& out)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int err = 0;
    while ((err = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (err != 0)
        return Win32ErrorFromErrno(err);
    if (found == nullptr || found->pw_name == nullptr)
        return kErrorNotFound;
    return ToUtf16(found->pw_name, out);
}

} // namespace

uint32_t GetDomainJoinInformation(DomainJoinInformation& info)
{
    try {
        return ReadJoinInformation(info);
    } catch (const std::bad_alloc&) {
        return kErrorNotEnoughMemory;
    }
}

uint32_t GetLoggedOnUserInformation(LoggedOnUserInformation& info)
{
    try {
        LoggedOnUserInformation result;
        DomainJoinInformation join;
        uint32_t err = ReadJoinInformation(join);
        if (err == kErrorSuccess)
            err = UserName(result.userName);
        std::u16string computer;
        if (err == kErrorSuccess)
            err = ComputerName(computer);
        if (err != kErrorSuccess)
            return err;
        result.logonDomain = join.status == DomainJoinStatus::kDomain ? join.name : computer;
        std::string server = Setting("VZM_LOGON_SERVER");
        if (server.empty())
            result.logonServer = computer;
        else if ((err = ToUtf16(server, result.logonServer)) != kErrorSuccess)
            return err;
        info = std::move(result);
        return kErrorSuccess;
    } catch (const std::bad_alloc&) {
        return kErrorNotEnoughMemory;
    }
}

} // namespace win32
