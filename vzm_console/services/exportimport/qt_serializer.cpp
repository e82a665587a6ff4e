#include "services/exportimport/qt_serializer.h"

#include <storage/ui_trace.h>

#include <pyx/contracts.h>

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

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

} // namespace

void SetNodeValue(QDomDocument& document, QDomElement& element, const QString& value,
                  const QString& name)
{
    if (!name.isEmpty()) {
        element.setAttribute(name, value);
        return;
    }
    static const QRegularExpression special(QStringLiteral("[&'\"<>]"));
    if (value.contains(special) && !value.contains(QLatin1String("]]>")))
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
    const QByteArray bytes = file.read(kMaxXmlFileSize + 1);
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
    QString message;
    int line = 0;
    int column = 0;
    QDomDocument parsed;
    if (!parsed.setContent(bytes, false, &message, &line, &column)) {
        TraceUi(pyx::trace_level::Error, "Wrong xml context in file: ", Utf8(fileName),
                ", error=", Utf8(message), ", line=", line, ", column=", column);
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
