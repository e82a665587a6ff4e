// QDom helpers shared by the XML export files: a node's value with the
// escaping rule, and whole documents loaded from and saved to files. GUI
// thread only.
#pragma once

#include <pyx/results.h>

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class QIODevice;

namespace services {
namespace export_import {
namespace qt_serializer {

// Files above this size are refused on load with 0x8000005C.
constexpr qint64 kMaxXmlFileSize = 64 * 1024 * 1024;

// With a `name`, the attribute `name`; otherwise the element's content: a
// CDATA section when `value` holds one of & ' " < >, plain character data
// otherwise, and escaped character data whenever it holds "]]>" or a
// carriage return, which a CDATA section cannot carry (a reader turns the
// carriage return into a line feed). In attributes and character data a
// carriage return is written as the character reference "&#xd;".
// Characters that XML cannot carry are refused by SaveXmlDocument.
void SetNodeValue(QDomDocument& document, QDomElement& element, const QString& value,
                  const QString& name);
// With a `name`, that attribute (empty when absent); otherwise all text and
// CDATA children of the node joined in order.
QString ValueFromNode(const QDomNode& node, const QString& name);
// A new child element `childName` of `parent` holding `value` as above. An
// empty `childName` breaks the invariant (code_contracts exception).
void SetNodeChildValue(QDomDocument& document, QDomNode& parent, const QString& childName,
                       const QString& value, const QString& name);
// ValueFromNode of the first child element `childName` of `node` (empty when
// there is none). An empty `childName` breaks the invariant.
QString ValueFromChildNode(const QDomDocument& document, const QDomNode& node,
                           const QString& childName, const QString& name);

// Parses the file without namespace processing. 0x80000059 when it cannot
// be opened, 0x8000005C above kMaxXmlFileSize, 0x8000004C when it is not
// well-formed or its document type declaration has an internal subset or an
// external identifier (only a bare "<!DOCTYPE name>" is accepted). Not
// well-formed includes what a conforming reader refuses and the parser
// would take: text read as UTF-8 that is not UTF-8 (encoded surrogates
// included), and characters that are no XML 1.0 characters, however they
// are written ("&#xD800;", "&#1;", "&#xFFFE;"). A character reference above
// U+FFFF, which the parser would cut to 16 bits, is refused the same way
// (such characters are read when written as UTF-8). Line ends of a UTF-8
// text are read as XML reads them (CR LF and a lone CR as LF). Failures are
// traced at level 300.
pyx::result_t LoadXmlDocument(const QString& fileName, QDomDocument& document);
// Writes the document indented by 4, UTF-8 without byte-order mark, CR LF
// line ends, through a temporary file that replaces `fileName` only when
// every write succeeded: 0, or 0x80000059 (traced at level 300) with any
// previous file left as it was. A document whose names or values hold a
// character that XML 1.0 cannot carry (U+0000 and the other control
// characters but tab, line feed and carriage return; U+FFFE, U+FFFF; an
// unpaired surrogate) is refused whole with 0x80000046, traced at level
// 300 with the character, and no file is touched: nothing is replaced or
// dropped, so no exported path or mask can change its meaning.
pyx::result_t SaveXmlDocument(const QString& fileName, const QDomDocument& document);
// The same for text already formed (LF line ends become CR LF).
pyx::result_t SaveTextFile(const QString& fileName, const QByteArray& utf8);
// The same for bytes written exactly as given.
pyx::result_t SaveBytesFile(const QString& fileName, const QByteArray& bytes);

namespace detail {
// The write of the file layer; tests replace it to make writes fail.
using DeviceWriter = qint64 (*)(QIODevice& device, const QByteArray& bytes);
// Answers the earlier writer; null restores the device's own write.
DeviceWriter SetDeviceWriter(DeviceWriter writer);
} // namespace detail

} // namespace qt_serializer
} // namespace export_import
} // namespace services
