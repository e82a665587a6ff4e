#include <intaro_server/ntlm.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace intaro_server {
namespace {

std::string Base64Decode(const std::string& text)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

std::string Base64Encode(const std::string& data)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char c : data) {
        bits = (bits << 8) | c;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += digits[(bits >> count) & 63];
        }
    }
    if (count > 0)
        out += digits[(bits << (6 - count)) & 63];
    while (out.size() % 4)
        out += '=';
    return out;
}

uint32_t Le32(const std::string& m, std::size_t at)
{
    if (at + 4 > m.size())
        return 0;
    return static_cast<uint32_t>(static_cast<unsigned char>(m[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(m[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(m[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(m[at + 3])) << 24;
}

uint16_t Le16(const std::string& m, std::size_t at)
{
    if (at + 2 > m.size())
        return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(m[at]) |
                                 static_cast<unsigned char>(m[at + 1]) << 8);
}

void Put16(std::string& m, uint16_t v)
{
    m.push_back(static_cast<char>(v & 0xFF));
    m.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& m, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A field (length, maximum, offset) of a message, or empty when it lies
// outside.
std::string Field(const std::string& m, std::size_t at)
{
    const uint16_t length = Le16(m, at);
    const uint32_t offset = Le32(m, at + 4);
    if (offset > m.size() || length > m.size() - offset)
        return std::string();
    return m.substr(offset, length);
}

// UTF-8 (code points below U+10000) to UTF-16LE bytes.
std::string Utf16le(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xE0 && i + 2 < text.size()) {
            cp = (c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 | (text[i + 2] & 0x3F);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            cp = (c & 0x1F) << 6 | (text[i + 1] & 0x3F);
            n = 2;
        }
        Put16(out, static_cast<uint16_t>(cp));
        i += n;
    }
    return out;
}

std::string FromUtf16le(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint32_t cp = Le16(bytes, i);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | cp >> 6));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | cp >> 12));
            out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string Upper(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Md4(const std::string& data)
{
    // MD4 lives in OpenSSL's legacy provider.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)standard;
    EVP_MD* md4 = EVP_MD_fetch(nullptr, "MD4", nullptr);
    if (!md4)
        throw std::runtime_error("MD4 is not available");
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, md4, nullptr);
    EVP_MD_free(md4);
    return std::string(reinterpret_cast<char*>(digest), 16);
}

std::string HmacMd5(const std::string& key, const std::string& data)
{
    unsigned char digest[16];
    unsigned int length = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
    return std::string(reinterpret_cast<char*>(digest), 16);
}

} // namespace

NtlmAuthenticator::NtlmAuthenticator(std::string user, std::string domain, std::string password)
    : m_user(std::move(user)), m_domain(std::move(domain)), m_password(std::move(password))
{
}

std::string NtlmAuthenticator::LastUser() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastUser;
}

std::string NtlmAuthenticator::LastDomain() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastDomain;
}

std::vector<int> NtlmAuthenticator::Messages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

bool NtlmAuthenticator::Check(const Request& request, Reply& reply)
{
    auto demand = [&reply](const std::string& header) {
        reply.status = 401;
        reply.AddHeader("WWW-Authenticate", header);
        reply.AddHeader("Content-Type", "text/plain");
        reply.body = "NTLM authentication required";
    };
    const std::string authorization = request.Header("Authorization");
    if (authorization.compare(0, 5, "NTLM ") != 0) {
        demand("NTLM");
        return false;
    }
    const std::string message = Base64Decode(authorization.substr(5));
    if (message.compare(0, 8, std::string("NTLMSSP\0", 8)) != 0) {
        demand("NTLM");
        return false;
    }
    const uint32_t type = Le32(message, 8);
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back(static_cast<int>(type));
    if (type == 1) {
        std::string challenge(8, '\0');
        RAND_bytes(reinterpret_cast<unsigned char*>(&challenge[0]), 8);
        m_challenges[request.connection] = challenge;
        const std::string target = Utf16le(Upper(m_domain.empty() ? "INTARO" : m_domain));
        std::string info;
        Put16(info, 2); // the NetBIOS domain name
        Put16(info, static_cast<uint16_t>(target.size()));
        info += target;
        Put16(info, 0); // end of the list
        Put16(info, 0);
        const uint32_t flags =
            0x00000001 | 0x00000004 | 0x00000200 | 0x00008000 | 0x00080000 | 0x00800000;
        std::string out("NTLMSSP\0", 8);
        Put32(out, 2);
        const uint32_t payload = 48;
        Put16(out, static_cast<uint16_t>(target.size()));
        Put16(out, static_cast<uint16_t>(target.size()));
        Put32(out, payload);
        Put32(out, flags);
        out += challenge;
        out += std::string(8, '\0');
        Put16(out, static_cast<uint16_t>(info.size()));
        Put16(out, static_cast<uint16_t>(info.size()));
        Put32(out, payload + static_cast<uint32_t>(target.size()));
        out += target;
        out += info;
        m_messages.push_back(2);
        demand("NTLM " + Base64Encode(out));
        return false;
    }
    if (type != 3) {
        demand("NTLM");
        return false;
    }
    const auto found = m_challenges.find(request.connection);
    const uint32_t flags = Le32(message, 60);
    const bool unicode = (flags & 1) != 0;
    const std::string domainBytes = Field(message, 28);
    const std::string userBytes = Field(message, 36);
    m_lastUser = unicode ? FromUtf16le(userBytes) : userBytes;
    m_lastDomain = unicode ? FromUtf16le(domainBytes) : domainBytes;
    const std::string nt = Field(message, 20);
    if (found == m_challenges.end() || nt.size() <= 16 || m_lastUser != m_user) {
        demand("NTLM");
        return false;
    }
    const std::string ntowf =
        HmacMd5(Md4(Utf16le(m_password)), Utf16le(Upper(m_lastUser)) + Utf16le(m_lastDomain));
    const std::string blob = nt.substr(16);
    const bool proven = HmacMd5(ntowf, found->second + blob) == nt.substr(0, 16);
    m_challenges.erase(found);
    if (!proven) {
        demand("NTLM");
        return false;
    }
    return true;
}

} // namespace intaro_server
