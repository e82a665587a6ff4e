#include "resourceprovider/resource_provider.h"

#include <base_services.h>
#include <qt/common/text/utf16_text.h>

#include <pyx/contracts.h>
#include <pyx/trace.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QtCore/private/qfsfileengine_p.h>

#include <algorithm>
#include <atomic>

namespace framework {
namespace localization {

namespace {

// File endings served from the localizer, compared without case.
const char* const kServedKinds[] = {".png", ".gif", ".jpeg", ".jpg", ".bmp", ".ico",
                                    ".qml", ".js",  ".ini",  ".ui",  ".xml"};

bool IsServedKind(const QString& fileName)
{
    for (const char* kind : kServedKinds)
        if (fileName.endsWith(QLatin1String(kind), Qt::CaseInsensitive))
            return true;
    return false;
}

// The localizer key of a served name, or a null string when none is formed.
QString KeyOf(const QString& fileName, const QString& slashed)
{
    const int at = slashed.lastIndexOf(QLatin1String("/decl/"));
    if (at >= 0)
        return slashed.mid(at + 1);
    if (fileName.startsWith(QLatin1Char(':'))) {
        static const QRegularExpression prefix(QStringLiteral("^:/[^/]*/"));
        QString rest = fileName;
        const QRegularExpressionMatch match = prefix.match(rest);
        if (match.hasMatch())
            rest.remove(0, match.capturedLength());
        return QStringLiteral("decl/") + rest;
    }
    return QString();
}

std::atomic<uint64_t> g_generation{0};

} // namespace

uint64_t ResourceGeneration()
{
    return g_generation.load();
}

ResourceProvider::ResourceProvider(const std::u16string& skinPath,
                                   const boost::shared_ptr<ILocalizer>& localizer)
    : m_localizer(CONTRACT_REQUIRE_NOT_NULL(localizer))
{
    m_skin = framework::utils::Utf16ToQString(skinPath);
    m_skin.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (m_skin.size() > 1 && m_skin.endsWith(QLatin1Char('/')))
        m_skin.chop(1);
    const int slash = m_skin.lastIndexOf(QLatin1Char('/'));
    m_pluginPrefix = slash > 0 ? m_skin.left(slash + 1) : QStringLiteral("/");
    ++g_generation;
}

ResourceProvider::~ResourceProvider()
{
    ++g_generation;
}

QAbstractFileEngine* ResourceProvider::create(const QString& fileName) const
{
    // The fast path, paid by every file name of the process: a name outside
    // the skin is declined after a prefix test, with nothing allocated.
    const bool resource = fileName.startsWith(QLatin1String(":/"));
    if (!resource && !fileName.startsWith(QLatin1String("/decl/"))) {
        if (fileName.size() <= m_pluginPrefix.size())
            return nullptr;
        for (int i = 0; i < m_pluginPrefix.size(); ++i) {
            const QChar c = fileName.at(i) == QLatin1Char('\\') ? QLatin1Char('/') : fileName.at(i);
            if (c != m_pluginPrefix.at(i))
                return nullptr;
        }
    }

    QString slashed = fileName;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (IsServedKind(fileName)) {
        const QString key = KeyOf(fileName, slashed);
        if (!key.isNull()) {
            pyx::objptr_t<pyx::IIO> stream;
            m_localizer->GetStream(key.toStdU16String(), stream);
            if (stream)
                return new detail::ResourceFileEngine(fileName, stream, m_localizer);
        }
        return nullptr; // Qt's own engines: the plain file, or Qt's resources
    }
    if (resource)
        return nullptr;
    if (slashed.startsWith(QLatin1String("/decl/")))
        return new QFSFileEngine(m_skin + QStringLiteral("/resources/neutral") + slashed);
    if (slashed.contains(QLatin1String("/decl/")) &&
        !slashed.contains(QLatin1String("/resources/")))
        return new QFSFileEngine(
            slashed.replace(QLatin1String("/decl/"), QLatin1String("/resources/neutral/decl/")));
    return nullptr;
}

QString ResourceProvider::SkinFileName(const QString& fileName) const
{
    QString name = fileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = QDir::cleanPath(name);
    if (name.startsWith(QLatin1String("/decl/")) || name.startsWith(m_skin + QLatin1Char('/')))
        return name;
    return QString();
}

ResourceProvider* CreateResourceProvider(const std::u16string& skinPath,
                                         const boost::shared_ptr<ILocalizer>& localizer) noexcept
{
    try {
        return new ResourceProvider(skinPath, localizer);
    } catch (const std::exception& error) {
        pyx::detail::TraceLine(::GetTracer(), pyx::trace_level::Error, "UI\t", error.what());
    } catch (...) {
        pyx::detail::TraceLine(::GetTracer(), pyx::trace_level::Error, "UI\t",
                               "unknown exception while creating the resource provider");
    }
    return nullptr;
}

namespace detail {

ResourceFileEngine::ResourceFileEngine(const QString& fileName,
                                       const pyx::objptr_t<pyx::IIO>& stream,
                                       const boost::shared_ptr<ILocalizer>& localizer)
    : m_stream(stream), m_fileName(fileName), m_localizer(localizer)
{
}

ResourceFileEngine::~ResourceFileEngine()
{
    m_stream.reset(); // before the localizer that keeps its code loaded
}

bool ResourceFileEngine::open(QIODevice::OpenMode openMode)
{
    const QIODevice::OpenMode allowed =
        QIODevice::ReadOnly | QIODevice::Text | QIODevice::Unbuffered;
    return m_stream && (openMode & allowed) == openMode;
}

bool ResourceFileEngine::close()
{
    const bool held = bool(m_stream);
    m_stream.reset();
    return held;
}

bool ResourceFileEngine::flush()
{
    return true;
}
bool ResourceFileEngine::syncToDisk()
{
    return false;
}

qint64 ResourceFileEngine::size() const
{
    uint64_t size = 0;
    if (!m_stream || PYX_FAILED(m_stream->GetSize(&size)))
        return 0;
    return qint64(size);
}

qint64 ResourceFileEngine::pos() const
{
    uint64_t position = 0;
    if (!m_stream || PYX_FAILED(m_stream->GetPosition(&position)))
        return -1;
    return qint64(position);
}

bool ResourceFileEngine::seek(qint64 pos)
{
    return m_stream && PYX_SUCCEEDED(m_stream->Seek(pyx::io_origin::Begin, pos, nullptr));
}

bool ResourceFileEngine::isSequential() const
{
    return false;
}
bool ResourceFileEngine::remove()
{
    return false;
}
bool ResourceFileEngine::copy(const QString&)
{
    return false;
}
bool ResourceFileEngine::rename(const QString&)
{
    return false;
}
bool ResourceFileEngine::renameOverwrite(const QString&)
{
    return false;
}
bool ResourceFileEngine::link(const QString&)
{
    return false;
}
bool ResourceFileEngine::mkdir(const QString&, bool) const
{
    return false;
}
bool ResourceFileEngine::rmdir(const QString&, bool) const
{
    return false;
}
bool ResourceFileEngine::setSize(qint64)
{
    return false;
}
bool ResourceFileEngine::caseSensitive() const
{
    return false;
}
bool ResourceFileEngine::isRelativePath() const
{
    return false;
}

QStringList ResourceFileEngine::entryList(QDir::Filters, const QStringList&) const
{
    return QStringList();
}

QAbstractFileEngine::FileFlags ResourceFileEngine::fileFlags(FileFlags type) const
{
    return type & FileFlags(0x624444);
}

bool ResourceFileEngine::setPermissions(uint)
{
    return false;
}
QByteArray ResourceFileEngine::id() const
{
    return QByteArray();
}

QString ResourceFileEngine::fileName(FileName file) const
{
    const int slash = std::max(m_fileName.lastIndexOf(QLatin1Char('/')),
                               m_fileName.lastIndexOf(QLatin1Char('\\')));
    switch (file) {
    case BaseName:
        return slash < 0 ? m_fileName : m_fileName.mid(slash + 1);
    case PathName:
    case AbsolutePathName:
        if (slash < 0)
            return QStringLiteral(".");
        return slash == 0 ? m_fileName.left(1) : m_fileName.left(slash);
    case LinkName:
    case BundleName:
        return QString();
    default: // DefaultName, AbsoluteName, CanonicalName, CanonicalPathName
        if (file == CanonicalPathName)
            return slash <= 0 ? m_fileName.left(1) : m_fileName.left(slash);
        return m_fileName;
    }
}

uint ResourceFileEngine::ownerId(FileOwner) const
{
    return 0;
}
QString ResourceFileEngine::owner(FileOwner) const
{
    return QString();
}
bool ResourceFileEngine::setFileTime(const QDateTime&, FileTime)
{
    return false;
}
QDateTime ResourceFileEngine::fileTime(FileTime) const
{
    return QDateTime();
}
void ResourceFileEngine::setFileName(const QString&) {}
int ResourceFileEngine::handle() const
{
    return -1;
}
bool ResourceFileEngine::cloneTo(QAbstractFileEngine*)
{
    return false;
}

QAbstractFileEngine::Iterator* ResourceFileEngine::beginEntryList(QDir::Filters, const QStringList&)
{
    return nullptr;
}

QAbstractFileEngine::Iterator* ResourceFileEngine::endEntryList()
{
    return nullptr;
}

qint64 ResourceFileEngine::read(char* data, qint64 maxlen)
{
    if (!m_stream || maxlen < 0)
        return -1;
    // Qt takes a read shorter than asked for the end of the file, while a
    // stream may hand over its bytes in pieces: read on until the request
    // is filled or the stream reports its end. A failed read is an error,
    // never the end of the file: a truncated form or script must not load
    // as if whole.
    const qint64 wanted = std::min<qint64>(maxlen, 0x7FFFFFFF);
    qint64 total = 0;
    while (total < wanted) {
        uint32_t read = 0;
        if (PYX_FAILED(m_stream->Read(data + total, uint32_t(wanted - total), &read)))
            return -1;
        if (read == 0)
            break;
        total += std::min<qint64>(read, wanted - total);
    }
    return total;
}

qint64 ResourceFileEngine::readLine(char*, qint64)
{
    return -1;
}
qint64 ResourceFileEngine::write(const char*, qint64)
{
    return -1;
}
bool ResourceFileEngine::extension(Extension, const ExtensionOption*, ExtensionReturn*)
{
    return false;
}
bool ResourceFileEngine::supportsExtension(Extension) const
{
    return false;
}

} // namespace detail
} // namespace localization
} // namespace framework
