#include "services/exportimport/exclusion_list.h"

#include "services/exportimport/qt_serializer.h"

#include <storage/ui_trace.h>

#include <brixel/brenn_serializable.h>

namespace services {
namespace export_import {

namespace {

using framework::services::detail::TraceUi;

QString ToQString(const pyx::string16_t& text)
{
    return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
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

// Whether `element` lies below an element `parentName` that lies below an
// "Exclusions" element.
bool InsideList(const QDomElement& element, const QString& parentName)
{
    QDomNode node = element.parentNode();
    while (!node.isNull() && !(node.isElement() && node.toElement().tagName() == parentName))
        node = node.parentNode();
    if (node.isNull())
        return false;
    for (node = node.parentNode(); !node.isNull(); node = node.parentNode())
        if (node.isElement() && node.toElement().tagName() == QLatin1String("Exclusions"))
            return true;
    return false;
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

    ExclusionList read;
    const QDomNodeList folders = document.elementsByTagName(QStringLiteral("Folder"));
    for (int i = 0; i < folders.size(); ++i) {
        const QDomElement folder = folders.at(i).toElement();
        if (!InsideList(folder, QStringLiteral("Folders")))
            continue;
        vzm::profile_store::FileFilterPath path;
        path.path = FromQString(qt_serializer::ValueFromNode(folder, QString()).trimmed());
        path.isRecursive =
            ReadsAsTrue(qt_serializer::ValueFromNode(folder, QStringLiteral("IsRecursive")));
        read.paths.push_back(std::move(path));
    }
    const QDomNodeList masks = document.elementsByTagName(QStringLiteral("FileMask"));
    for (int i = 0; i < masks.size(); ++i) {
        const QDomElement mask = masks.at(i).toElement();
        if (InsideList(mask, QStringLiteral("FileMasks")))
            read.excludeMasks.push_back(
                FromQString(qt_serializer::ValueFromNode(mask, QString()).trimmed()));
    }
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
