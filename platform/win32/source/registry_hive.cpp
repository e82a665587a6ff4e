#include "registry_hive.h"

#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <openssl/evp.h>

namespace win32::internal {

namespace {

constexpr char kMagic[8] = {'V', 'Z', 'M', 'H', 'I', 'V', 'E', '\0'};
constexpr uint32_t kFormatVersion = 1;
constexpr size_t kDigestSize = kRegDigestSize;

locale_t UnicodeLocale()
{
    // C.UTF-8 carries the full Unicode case tables in the C library itself,
    // so the mapping does not depend on which locales are installed.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

char16_t FoldUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    locale_t locale = UnicodeLocale();
    if (locale == locale_t(0))
        return c;
    wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
    // A mapping that leaves the basic plane would change the unit count.
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutName(std::vector<uint8_t>& out, const std::u16string& name)
{
    PutU32(out, static_cast<uint32_t>(name.size()));
    for (char16_t c : name) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

void PutNode(std::vector<uint8_t>& out, const RegNode& node)
{
    PutName(out, node.name);
    PutU32(out, static_cast<uint32_t>(node.values.size()));
    for (const RegValue& value : node.values) {
        PutName(out, value.name);
        PutU32(out, value.type);
        PutU32(out, static_cast<uint32_t>(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    PutU32(out, static_cast<uint32_t>(node.children.size()));
    for (const auto& child : node.children)
        PutNode(out, *child.second);
}

bool Digest(const uint8_t* data, size_t size, uint8_t* digest)
{
    unsigned int length = 0;
    return EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) == 1 &&
           length == kDigestSize;
}

class Reader
{
public:
    Reader(const uint8_t* p, size_t size) : m_p(p), m_left(size) {}

    bool U32(uint32_t& v)
    {
        if (m_left < 4)
            return false;
        v = static_cast<uint32_t>(m_p[0]) | static_cast<uint32_t>(m_p[1]) << 8 |
            static_cast<uint32_t>(m_p[2]) << 16 | static_cast<uint32_t>(m_p[3]) << 24;
        m_p += 4;
        m_left -= 4;
        return true;
    }

    bool Name(std::u16string& name)
    {
        uint32_t units = 0;
        if (!U32(units) || m_left / 2 < units)
            return false;
        name.resize(units);
        for (uint32_t i = 0; i < units; ++i)
            name[i] = static_cast<char16_t>(m_p[2 * i] | m_p[2 * i + 1] << 8);
        m_p += 2 * static_cast<size_t>(units);
        m_left -= 2 * static_cast<size_t>(units);
        return true;
    }

    bool Bytes(std::vector<uint8_t>& bytes)
    {
        uint32_t count = 0;
        if (!U32(count) || m_left < count)
            return false;
        bytes.assign(m_p, m_p + count);
        m_p += count;
        m_left -= count;
        return true;
    }

    bool Node(RegNode& node, size_t depth)
    {
        if (!Name(node.name))
            return false;
        if (depth > 0 && (node.name.empty() || node.name.find(u'\\') != std::u16string::npos))
            return false;
        if (depth == 0 && !node.name.empty())
            return false;
        uint32_t count = 0;
        if (!U32(count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            RegValue value;
            if (!Name(value.name) || !U32(value.type) || !Bytes(value.data))
                return false;
            value.folded = FoldRegistryName(value.name);
            if (node.Value(value.folded))
                return false;
            node.values.push_back(std::move(value));
        }
        if (!U32(count) || (count > 0 && depth >= kRegMaxDepth))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            auto child = std::make_unique<RegNode>();
            if (!Node(*child, depth + 1))
                return false;
            std::u16string folded = FoldRegistryName(child->name);
            if (!node.children.emplace(std::move(folded), std::move(child)).second)
                return false;
        }
        return true;
    }

    bool AtEnd() const { return m_left == 0; }

private:
    const uint8_t* m_p;
    size_t m_left;
};

} // namespace

std::u16string FoldRegistryName(const std::u16string& name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = FoldUnit(c);
    return folded;
}

RegNode* RegNode::Child(const std::u16string& folded) const
{
    auto it = children.find(folded);
    return it == children.end() ? nullptr : it->second.get();
}

RegValue* RegNode::Value(const std::u16string& folded)
{
    for (RegValue& value : values) {
        if (value.folded == folded)
            return &value;
    }
    return nullptr;
}

std::vector<uint8_t> SerializeHive(const RegNode& root)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(out, kFormatVersion);
    PutNode(out, root);
    uint8_t digest[kDigestSize];
    if (!Digest(out.data(), out.size(), digest))
        return std::vector<uint8_t>();
    out.insert(out.end(), digest, digest + kDigestSize);
    return out;
}

std::unique_ptr<RegNode> ParseHive(const uint8_t* data, size_t size)
{
    if (size < sizeof kMagic + 4 + kDigestSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return nullptr;
    size_t body = size - kDigestSize;
    uint8_t digest[kDigestSize];
    if (!Digest(data, body, digest) || std::memcmp(digest, data + body, kDigestSize) != 0)
        return nullptr;
    Reader reader(data + sizeof kMagic, body - sizeof kMagic);
    uint32_t version = 0;
    if (!reader.U32(version) || version != kFormatVersion)
        return nullptr;
    auto root = std::make_unique<RegNode>();
    if (!reader.Node(*root, 0) || !reader.AtEnd())
        return nullptr;
    return root;
}

} // namespace win32::internal
