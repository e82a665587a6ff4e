#include "services/exportimport/exclusion_list.h"

#include "services/exportimport/qt_serializer.h"

#include <qt/common/text/utf16_text.h>
#include <storage/ui_trace.h>

#include <brixel/brenn_serializable.h>

#include <QVector>

#include <vector>

namespace services {
namespace export_import {

namespace {

using framework::services::detail::TraceUi;

QString ToQString(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

pyx::types::string16_t FromQString(const QString& text)
{
    return pyx::types::string16_t(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<size_t>(text.size()));
}

bool ReadsAsTrue(const QString& text)
{
    return !(text.isEmpty() || text == QLatin1String("0") ||
             text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// The "Folder" elements below a "Folders" element and the "FileMask"
// elements below a "FileMasks" element, where that list element lies below
// an "Exclusions" element: each element once, in document order. One walk
// of the tree, keeping on the way down how many such list elements enclose
// the current node, instead of a search of the whole document per name and
// a climb to the root per element found.
void CollectEntries(const QDomDocument& document, QVector<QDomElement>& folders,
                    QVector<QDomElement>& masks)
{
    const QString exclusionsName = QStringLiteral("Exclusions");
    const QString foldersName = QStringLiteral("Folders");
    const QString folderName = QStringLiteral("Folder");
    const QString masksName = QStringLiteral("FileMasks");
    const QString maskName = QStringLiteral("FileMask");
    // Per open element of the path: what entering it added to the counts.
    struct Open
    {
        bool exclusions;
        bool folders;
        bool masks;
    };
    std::vector<Open> path;
    int exclusions = 0;
    int inFolders = 0;
    int inMasks = 0;
    QDomNode node = document.firstChild();
    while (!node.isNull()) {
        Open entered{false, false, false};
        const bool element = node.isElement();
        if (element) {
            const QString name = node.toElement().tagName();
            if (inFolders > 0 && name == folderName)
                folders.append(node.toElement());
            else if (inMasks > 0 && name == maskName)
                masks.append(node.toElement());
            // A list element counts only below an "Exclusions" element
            // that encloses it, never the list element itself.
            entered.folders = exclusions > 0 && name == foldersName;
            entered.masks = exclusions > 0 && name == masksName;
            entered.exclusions = name == exclusionsName;
        }
        const QDomNode child = element ? node.firstChild() : QDomNode();
        if (!child.isNull()) {
            path.push_back(entered);
            exclusions += entered.exclusions ? 1 : 0;
            inFolders += entered.folders ? 1 : 0;
            inMasks += entered.masks ? 1 : 0;
            node = child;
            continue;
        }
        // Up until a following sibling is found.
        while (!node.isNull()) {
            const QDomNode next = node.nextSibling();
            if (!next.isNull()) {
                node = next;
                break;
            }
            node = node.parentNode();
            if (node.isNull() || path.empty()) {
                node = QDomNode();
                break;
            }
            const Open left = path.back();
            path.pop_back();
            exclusions -= left.exclusions ? 1 : 0;
            inFolders -= left.folders ? 1 : 0;
            inMasks -= left.masks ? 1 : 0;
        }
    }
}

} // namespace

pyx::result_t SaveExclusionsToXml(pyx::IServiceLocator*, const pyx::string16_t& fileName,
                                  const ExclusionList& list)
{
    const QString name = ToQString(fileName);
    TraceUi(pyx::trace_level::Detail, "Saving exclusion to xml file: ", name.toStdString());
    QDomDocument document(QDomImplementation().createDocumentType(QStringLiteral("Exclusions"),
                                                                  QString(), QString()));
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("Exclusions"));
    document.appendChild(root);

    QDomElement folders = document.createElement(QStringLiteral("Folders"));
    for (const vzm::profile_store::FileFilterPath& path : list.paths) {
        QDomElement folder = document.createElement(QStringLiteral("Folder"));
        qt_serializer::SetNodeValue(
            document, folder, path.isRecursive ? QStringLiteral("true") : QStringLiteral("false"),
            QStringLiteral("IsRecursive"));
        qt_serializer::SetNodeValue(document, folder, ToQString(path.path), QString());
        folders.appendChild(folder);
    }
    root.appendChild(folders);

    QDomElement masks = document.createElement(QStringLiteral("FileMasks"));
    for (const pyx::types::string16_t& mask : list.excludeMasks) {
        QDomElement element = document.createElement(QStringLiteral("FileMask"));
        qt_serializer::SetNodeValue(document, element, ToQString(mask), QString());
        masks.appendChild(element);
    }
    root.appendChild(masks);
    return qt_serializer::SaveXmlDocument(name, document);
}

pyx::result_t LoadExclusionsFromXml(pyx::IServiceLocator*, const pyx::string16_t& fileName,
                                    ExclusionList& list)
{
    const QString name = ToQString(fileName);
    TraceUi(pyx::trace_level::Detail, "Loading exclusion from xml file: ", name.toStdString());
    QDomDocument document;
    const pyx::result_t loaded = qt_serializer::LoadXmlDocument(name, document);
    if (PYX_FAILED(loaded))
        return loaded;
    if (document.documentElement().tagName() != QLatin1String("Exclusions"))
        return pyx::eNotMatched;

    QVector<QDomElement> folders;
    QVector<QDomElement> masks;
    CollectEntries(document, folders, masks);
    ExclusionList read;
    read.paths.reserve(static_cast<uint32_t>(folders.size()));
    for (const QDomElement& folder : folders) {
        vzm::profile_store::FileFilterPath path;
        path.path = FromQString(qt_serializer::ValueFromNode(folder, QString()).trimmed());
        path.isRecursive =
            ReadsAsTrue(qt_serializer::ValueFromNode(folder, QStringLiteral("IsRecursive")));
        read.paths.push_back(std::move(path));
    }
    read.excludeMasks.reserve(static_cast<uint32_t>(masks.size()));
    for (const QDomElement& mask : masks)
        read.excludeMasks.push_back(
            FromQString(qt_serializer::ValueFromNode(mask, QString()).trimmed()));
    list.paths.swap(read.paths);
    list.excludeMasks.swap(read.excludeMasks);
    return pyx::sOK;
}

pyx::result_t LoadExclusionsFromDat(pyx::IServiceLocator*, const pyx::string16_t& fileName,
                                    vzm::profile_store::FileFilterProfile& profile)
{
    return ::ImportBrennExclusions(fileName, profile);
}

} // namespace export_import
} // namespace services
