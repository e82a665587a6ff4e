#include "services/exportimport/qt_serializer.h"

#include <storage/ui_trace.h>

#include <pyx/contracts.h>
#include <pyx/textconv.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace services {
namespace export_import {
namespace qt_serializer {

namespace {

using framework::services::detail::TraceUi;

constexpr pyx::result_t kMediaError = static_cast<pyx::result_t>(0x80000059u);
constexpr pyx::result_t kTooLarge = static_cast<pyx::result_t>(0x8000005Cu);

qint64 DeviceWrite(QIODevice& device, const QByteArray& bytes)
{
    return device.write(bytes);
}

detail::DeviceWriter g_writer = &DeviceWrite;

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// The first document type declaration of `bytes` is "<!DOCTYPE", blanks, a
// name, optional blanks and ">": no identifiers, no internal subset.
bool IsBareDoctype(const QByteArray& bytes)
{
    static const QByteArray start("<!DOCTYPE");
    const int at = bytes.indexOf(start);
    if (at < 0)
        return true;
    int i = at + start.size();
    const auto blank = [&](int k) {
        return k < bytes.size() &&
               (bytes[k] == ' ' || bytes[k] == '\t' || bytes[k] == '\r' || bytes[k] == '\n');
    };
    if (!blank(i))
        return false;
    while (blank(i))
        ++i;
    const int name = i;
    while (i < bytes.size() && !blank(i) && bytes[i] != '>' && bytes[i] != '[')
        ++i;
    if (i == name)
        return false;
    while (blank(i))
        ++i;
    return i < bytes.size() && bytes[i] == '>';
}

// The XML 1.0 characters: tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD, and U+10000 up as surrogate pairs.
bool IsXmlChar(uint32_t c) noexcept
{
    return c >= 0x20 ? (c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000)
                     : (c == 0x9 || c == 0xA || c == 0xD);
}

// The first character of `text` that XML cannot carry, as its code (a lone
// surrogate as its own value), or -1 when there is none.
int64_t FirstNonXmlChar(const QString& text) noexcept
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!IsXmlChar(c.unicode()) || c.isSurrogate())
            return c.unicode();
    }
    return -1;
}

// The first node of the tree below `root` (itself included) whose name,
// value or attributes hold a character XML cannot carry; a null node when
// there is none. `code` receives the character. The walk keeps no stack, so
// that a deep document costs no recursion.
QDomNode FindNonXmlChar(const QDomNode& root, int64_t& code)
{
    QDomNode node = root;
    while (!node.isNull()) {
        code = FirstNonXmlChar(node.nodeName());
        if (code < 0 && !node.isElement() && !node.isDocument() && !node.isDocumentType())
            code = FirstNonXmlChar(node.nodeValue());
        if (code < 0 && node.isElement()) {
            const QDomNamedNodeMap attributes = node.attributes();
            for (int i = 0; code < 0 && i < attributes.count(); ++i) {
                const QDomNode attribute = attributes.item(i);
                code = FirstNonXmlChar(attribute.nodeName());
                if (code < 0)
                    code = FirstNonXmlChar(attribute.nodeValue());
            }
        }
        if (code >= 0)
            return node;
        // Down to the first child, else up to the nearest following sibling.
        QDomNode next = node.isDocumentType() ? QDomNode() : node.firstChild();
        while (next.isNull() && node != root) {
            next = node.nextSibling();
            if (next.isNull())
                node = node.parentNode();
        }
        if (next.isNull())
            return QDomNode();
        node = next;
    }
    return QDomNode();
}

std::string CharacterName(int64_t code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Strict UTF-8: no byte that is not UTF-8, no encoded surrogate, nothing
// cut short.
bool IsStrictUtf8(const QByteArray& bytes) noexcept
{
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p != end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        uint32_t codePoint = 0;
        const uint32_t used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0)
            return false;
        p += used;
    }
    return true;
}

// Why a character reference outside CDATA sections, comments and
// processing instructions cannot be read as it stands, or null. The parser
// takes references to surrogates ("&#xD83D;&#xDE00;" even becomes one pair),
// which a conforming reader refuses, and cuts references above U+FFFF to 16
// bits; the tree it builds shows neither.
const char* CharacterReferenceFault(const QByteArray& bytes) noexcept
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    const auto startsWith = [&](const char* literal) {
        const size_t length = std::strlen(literal);
        return static_cast<size_t>(end - p) >= length && std::memcmp(p, literal, length) == 0;
    };
    const auto skipPast = [&](const char* close) {
        const char* found = std::search(p, end, close, close + std::strlen(close));
        p = found == end ? end : found + std::strlen(close);
    };
    while (p < end) {
        if (startsWith("<![CDATA[")) {
            skipPast("]]>");
        } else if (startsWith("<!--")) {
            skipPast("-->");
        } else if (startsWith("<?")) {
            skipPast("?>");
        } else if (startsWith("&#")) {
            p += 2;
            const bool hex = p < end && *p == 'x';
            if (hex)
                ++p;
            uint64_t value = 0;
            for (; p < end && *p != ';'; ++p) {
                const char c = *p;
                const int digit = c >= '0' && c <= '9'          ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (digit < 0)
                    break; // not a reference: the parser refuses it
                value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
                if (value > 0x10FFFF)
                    return "a character reference to no character";
            }
            if (value >= 0xD800 && value <= 0xDFFF)
                return "a character reference to a surrogate";
            if (value > 0xFFFF)
                return "a character reference above U+FFFF, which this reader would cut short";
        } else {
            ++p;
        }
    }
    return nullptr;
}

// Whether the parser reads `bytes` as UTF-8: no UTF-16 byte order mark and
// no declaration naming another encoding (the bytes are matched as Latin-1,
// a UTF-8 byte order mark included). The parser would replace what is not
// UTF-8 silently, so such text must be found before.
bool ReadAsUtf8(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    static const QRegularExpression declaration(QStringLiteral(
        "^(?:\\x{EF}\\x{BB}\\x{BF})?<\\?xml[^>]*?\\bencoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = declaration.match(
        QString::fromLatin1(bytes.left(256).constData(), std::min(256, bytes.size())));
    return !match.hasMatch() ||
           match.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
           match.captured(1).compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

} // namespace

void SetNodeValue(QDomDocument& document, QDomElement& element, const QString& value,
                  const QString& name)
{
    if (!name.isEmpty()) {
        element.setAttribute(name, value);
        return;
    }
    // A CDATA section can carry neither "]]>" nor a carriage return (a
    // reader turns it into a line feed): such a value is escaped character
    // data, where the writer escapes a carriage return as "&#xd;".
    static const QRegularExpression special(QStringLiteral("[&'\"<>]"));
    if (value.contains(special) && !value.contains(QLatin1String("]]>")) &&
        !value.contains(QLatin1Char('\r')))
        element.appendChild(document.createCDATASection(value));
    else
        element.appendChild(document.createTextNode(value));
}

QString ValueFromNode(const QDomNode& node, const QString& name)
{
    if (!name.isEmpty())
        return node.toElement().attribute(name);
    QString value;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        if (child.isText() || child.isCDATASection())
            value += child.nodeValue();
    return value;
}

void SetNodeChildValue(QDomDocument& document, QDomNode& parent, const QString& childName,
                       const QString& value, const QString& name)
{
    CONTRACT_INVARIANT_FALSE(childName.isEmpty());
    QDomElement child = document.createElement(childName);
    SetNodeValue(document, child, value, name);
    parent.appendChild(child);
}

QString ValueFromChildNode(const QDomDocument&, const QDomNode& node, const QString& childName,
                           const QString& name)
{
    CONTRACT_INVARIANT_FALSE(childName.isEmpty());
    return ValueFromNode(node.firstChildElement(childName), name);
}

pyx::result_t LoadXmlDocument(const QString& fileName, QDomDocument& document)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TraceUi(pyx::trace_level::Error, "Failed to open file for reading: ", Utf8(fileName));
        return kMediaError;
    }
    if (file.size() > kMaxXmlFileSize) {
        TraceUi(pyx::trace_level::Error, "File too large: ", Utf8(fileName));
        return kTooLarge;
    }
    // Read in pieces up to one byte past the limit: a single read of that
    // size would take the whole limit in memory for every file, and a file
    // may hold more than its size said (a device, a file that grows).
    QByteArray bytes;
    bytes.reserve(static_cast<int>(file.size()));
    while (bytes.size() <= kMaxXmlFileSize) {
        const QByteArray piece =
            file.read(std::min<qint64>(1 << 20, kMaxXmlFileSize + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > kMaxXmlFileSize) {
        TraceUi(pyx::trace_level::Error, "File too large: ", Utf8(fileName));
        return kTooLarge;
    }
    // Refused before parsing, so that no entity of an internal subset is
    // ever expanded.
    if (!IsBareDoctype(bytes)) {
        TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                ", error=document type declaration with an internal subset or an external "
                "identifier");
        return pyx::eNotFound;
    }
    if (ReadAsUtf8(bytes)) {
        if (!IsStrictUtf8(bytes)) {
            TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                    ", error=text that is not UTF-8");
            return pyx::eNotFound;
        }
        // Line ends as XML reads them: CR LF and a lone CR are LF. The parser
        // would keep them, so that an exported "a\nb" (written "a\r\nb")
        // read as "a\r\nb"; a carriage return written as a reference stays.
        bytes.replace("\r\n", "\n");
        bytes.replace('\r', '\n');
    }
    if (const char* fault = CharacterReferenceFault(bytes)) {
        TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                ", error=", fault);
        return pyx::eNotFound;
    }
    QString message;
    int line = 0;
    int column = 0;
    QDomDocument parsed;
    if (!parsed.setContent(bytes, false, &message, &line, &column)) {
        TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                ", error=", Utf8(message), ", line=", line, ", column=", column);
        return pyx::eNotFound;
    }
    // The parser takes characters that XML 1.0 does not allow, raw or as
    // references ("&#1;", "&#xFFFE;"); such a document is as malformed as
    // any other.
    int64_t code = -1;
    const QDomNode faulty = FindNonXmlChar(parsed, code);
    if (!faulty.isNull()) {
        TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                ", error=a character XML cannot carry (", CharacterName(code),
                "), line=", faulty.lineNumber(), ", column=", faulty.columnNumber());
        return pyx::eNotFound;
    }
    const QDomDocumentType type = parsed.doctype();
    if (!type.isNull() &&
        (!type.publicId().isEmpty() || !type.systemId().isEmpty() ||
         !type.internalSubset().trimmed().isEmpty() || type.entities().count() != 0 ||
         type.notations().count() != 0 || !IsBareDoctype(bytes))) {
        TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                ", error=document type declaration with an internal subset or an external "
                "identifier");
        return pyx::eNotFound;
    }
    document = parsed;
    return pyx::sOK;
}

pyx::result_t SaveTextFile(const QString& fileName, const QByteArray& utf8)
{
    QByteArray bytes = utf8;
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return SaveBytesFile(fileName, bytes);
}

pyx::result_t SaveBytesFile(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        TraceUi(pyx::trace_level::Error, "Failed to open file for writing: ", Utf8(fileName));
        return kMediaError;
    }
    if (g_writer(file, bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        TraceUi(pyx::trace_level::Error, "Failed to write file: ", Utf8(fileName));
        return kMediaError;
    }
    return pyx::sOK;
}

pyx::result_t SaveXmlDocument(const QString& fileName, const QDomDocument& document)
{
    int64_t code = -1;
    if (!FindNonXmlChar(document, code).isNull()) {
        TraceUi(pyx::trace_level::Error, "Failed to write file: ", Utf8(fileName),
                ": a value holds a character XML cannot carry (", CharacterName(code), ")");
        return pyx::eInvalidArgument;
    }
    return SaveTextFile(fileName, document.toString(4).toUtf8());
}

namespace detail {

DeviceWriter SetDeviceWriter(DeviceWriter writer)
{
    DeviceWriter previous = g_writer;
    g_writer = writer ? writer : &DeviceWrite;
    return previous;
}

} // namespace detail
} // namespace qt_serializer
} // namespace export_import
} // namespace services
