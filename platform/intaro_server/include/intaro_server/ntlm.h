// The server side of an NTLM handshake for tests: answers the negotiate
// message with a challenge on the same connection, then checks the
// authenticate message: its user, domain and NTLMv2 proof against a
// password.
#pragma once

#include <intaro_server/https_server.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace intaro_server {

class NtlmAuthenticator
{
public:
    // `user`, `domain` and `password` are UTF-8.
    NtlmAuthenticator(std::string user, std::string domain, std::string password);

    // True when `request` carries a valid authenticate message (the
    // connection's challenge answered with the password); otherwise fills
    // `reply` with the 401 of the next step (a challenge, or the demand to
    // start) and returns false.
    bool Check(const Request& request, Reply& reply);

    // What the last authenticate message named (UTF-8), and the order of
    // the message types seen (1, 2 for the challenge sent, 3).
    std::string LastUser() const;
    std::string LastDomain() const;
    std::vector<int> Messages() const;

private:
    std::string m_user, m_domain, m_password;
    mutable std::mutex m_lock;
    std::map<uint32_t, std::string> m_challenges; // by connection
    std::string m_lastUser, m_lastDomain;
    std::vector<int> m_messages;
};

} // namespace intaro_server
