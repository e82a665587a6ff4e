#include "services/exportimport/vm_list_export.h"

#include "services/exportimport/qt_serializer.h"

#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/to_qdatetime.h>
#include <qt/common/mappers/value_mapper.h>
#include <qt/common/text/utf16_text.h>

#include <pyx/trace.h>

#include <QDomDocument>
#include <QLocale>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>

namespace services {
namespace export_import {

namespace {

using framework::ui::detail::TraceUi;

// The export texts of one enumeration; a value without one gives the empty
// text and a trace. Tables are built on first use, never while the module
// loads.
template <class E> class TextMapper
{
public:
    explicit TextMapper(std::initializer_list<std::pair<E, const char*>> texts)
    {
        for (const auto& text : texts)
            m_mapper.AddMapping(text.first, QString::fromUtf8(text.second));
    }
    QString Text(E value) const { return framework::MapOrDefault(m_mapper, value, QString()); }

private:
    framework::ValueMapper<E, QString> m_mapper;
};

const TextMapper<AvailabilityStatus::Type>& AvailabilityTexts()
{
    static const TextMapper<AvailabilityStatus::Type> texts(
        {{AvailabilityStatus::Unknown, "Unknown"},
         {AvailabilityStatus::Unavailable, "Unavailable"},
         {AvailabilityStatus::Available, "Available"},
         {AvailabilityStatus::Online, "Online"}});
    return texts;
}
const TextMapper<NetworkAvailabilityStatus::Type>& NetworkAvailabilityTexts()
{
    static const TextMapper<NetworkAvailabilityStatus::Type> texts(
        {{NetworkAvailabilityStatus::Unknown, "Unknown"},
         {NetworkAvailabilityStatus::Unavailable, "Unavailable"},
         {NetworkAvailabilityStatus::Available, "Available"},
         {NetworkAvailabilityStatus::Online, "Online"}});
    return texts;
}
const TextMapper<NetworkProtectionMode::Type>& ModeTexts()
{
    static const TextMapper<NetworkProtectionMode::Type> texts(
        {{NetworkProtectionMode::Unknown, "Unknown"},
         {NetworkProtectionMode::Normal, "Normal"},
         {NetworkProtectionMode::Mirrored, "Mirrored"}});
    return texts;
}
const TextMapper<NetworkProtectionStatus::Type>& NetworkStatusTexts()
{
    static const TextMapper<NetworkProtectionStatus::Type> texts(
        {{NetworkProtectionStatus::Undefined, "Undefined"},
         {NetworkProtectionStatus::NotProtected, "NotProtected"},
         {NetworkProtectionStatus::Protected, "Protected"}});
    return texts;
}
const TextMapper<NsxProtectableStatus::Type>& NsxTexts()
{
    static const TextMapper<NsxProtectableStatus::Type> texts(
        {{NsxProtectableStatus::Undefined, "Undefined"},
         {NsxProtectableStatus::NotApplicable, "NotApplicable"},
         {NsxProtectableStatus::NotApplied, "NotApplied"},
         {NsxProtectableStatus::Applied, "Applied"}});
    return texts;
}
const TextMapper<PlatformType::Type>& PlatformTexts()
{
    static const TextMapper<PlatformType::Type> texts({{PlatformType::Undefined, "Undefined"},
                                                       {PlatformType::Desktop, "Desktop"},
                                                       {PlatformType::Server, "Server"}});
    return texts;
}
const TextMapper<PowerState::Type>& PowerTexts()
{
    static const TextMapper<PowerState::Type> texts({{PowerState::Undefined, "Undefined"},
                                                     {PowerState::PowerOn, "On"},
                                                     {PowerState::PowerOff, "Off"}});
    return texts;
}
const TextMapper<ProtectionProfileType::Type>& ProfileTypeTexts()
{
    static const TextMapper<ProtectionProfileType::Type> texts(
        {{ProtectionProfileType::Unassigned, "Unassigned"},
         {ProtectionProfileType::Root, "Root"},
         {ProtectionProfileType::Custom, "Custom"},
         {ProtectionProfileType::Unprotected, "Unprotected"},
         {ProtectionProfileType::ProtectionDisabled, "ProtectionDisabled"}});
    return texts;
}
const TextMapper<ProtectionState::Type>& ProtectionTexts()
{
    static const TextMapper<ProtectionState::Type> texts(
        {{ProtectionState::NotProtected, "NotProtected"},
         {ProtectionState::Protected, "Protected"}});
    return texts;
}

QString FromPyx(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

QString ProfileNameText(const VmListExportItem& item)
{
    if (!item.protectionProfileName.empty())
        return FromPyx(item.protectionProfileName);
    return ProfileTypeTexts().Text(item.protectionProfileType);
}

// The 17 values of a row, in the order of the CSV columns.
enum Column
{
    VmId,
    NsxProtectableStatusColumn,
    ProtectionStateColumn,
    PowerStateColumn,
    FullPath,
    ProtectionProfileName,
    PlatformTypeColumn,
    LastUpdateTime,
    BaseDate,
    LastScanTime,
    NetworkProtectionStatusColumn,
    NetworkProtectionModeColumn,
    NetworkNsxProtectableStatus,
    FileProtectionAvailabilityStatus,
    NetworkProtectionAvailabilityStatus,
    TenantId,
    TenantName,
    kColumnCount
};

static_assert(kColumnCount == detail::kCsvColumnCount, "one name per column");
const char* const* const kColumnNames = detail::kCsvColumnNames;

void RowTexts(const VmListExportItem& item, QString (&texts)[kColumnCount])
{
    static const QString kUndefined = QStringLiteral("Undefined");
    static const QString kNeverStarted = QStringLiteral("Never started");
    texts[VmId] = FromPyx(item.vmId);
    texts[NsxProtectableStatusColumn] = NsxTexts().Text(item.nsxProtectableStatus);
    texts[ProtectionStateColumn] = ProtectionTexts().Text(item.protectionState);
    texts[PowerStateColumn] = PowerTexts().Text(item.powerState);
    texts[FullPath] = FromPyx(item.vmPath);
    texts[ProtectionProfileName] = ProfileNameText(item);
    texts[PlatformTypeColumn] = PlatformTexts().Text(item.platformType);
    texts[LastUpdateTime] = detail::DateTimeText(item.lastUpdateTime, kUndefined);
    texts[BaseDate] = detail::DateTimeText(item.basesDate, kUndefined);
    texts[LastScanTime] = detail::DateTimeText(item.lastScanTime, kNeverStarted);
    texts[NetworkProtectionStatusColumn] = NetworkStatusTexts().Text(item.networkProtectionStatus);
    texts[NetworkProtectionModeColumn] = ModeTexts().Text(item.networkProtectionMode);
    texts[NetworkNsxProtectableStatus] = NsxTexts().Text(item.networkNsxProtectableStatus);
    texts[FileProtectionAvailabilityStatus] = AvailabilityTexts().Text(item.availabilityStatus);
    texts[NetworkProtectionAvailabilityStatus] =
        NetworkAvailabilityTexts().Text(item.networkAvailabilityStatus);
    texts[TenantId] = FromPyx(item.tenantId);
    texts[TenantName] = FromPyx(item.tenantName);
}

bool IsFormulaStart(ushort c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

bool NeedsQuotes(ushort c)
{
    return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
}

// Appends the field as QuoteCsvValue writes it, in UTF-8, without a text of
// its own for the common case of a field that needs no quotes.
void AppendCsvField(QByteArray& out, const QString& value)
{
    const ushort* const begin = value.utf16();
    const ushort* const end = begin + value.size();
    bool plain = value.isEmpty() || !IsFormulaStart(*begin);
    for (const ushort* c = begin; plain && c != end; ++c)
        plain = *c < 0x80 && !NeedsQuotes(*c);
    if (plain) {
        for (const ushort* c = begin; c != end; ++c)
            out.append(static_cast<char>(*c));
        return;
    }
    out.append(detail::QuoteCsvValue(value).toUtf8());
}

void AppendCsvLine(QByteArray& out, const QString* values)
{
    for (int i = 0; i < kColumnCount; ++i) {
        AppendCsvField(out, values[i]);
        if (i + 1 < kColumnCount)
            out.append(',');
        else
            out.append("\r\n", 2);
    }
}

} // namespace

namespace detail {

const char* const kCsvColumnNames[kCsvColumnCount] = {"VmId",
                                                      "NsxProtectableStatus",
                                                      "ProtectionState",
                                                      "PowerState",
                                                      "FullPath",
                                                      "ProtectionProfileName",
                                                      "PlatformType",
                                                      "LastUpdateTime",
                                                      "BaseDate",
                                                      "LastScanTime",
                                                      "NetworkProtectionStatus",
                                                      "NetworkProtectionMode",
                                                      "NetworkNsxProtectableStatus",
                                                      "FileProtectionAvailabilityStatus",
                                                      "NetworkProtectionAvailabilityStatus",
                                                      "TenantId",
                                                      "TenantName"};

QString QuoteCsvValue(const QString& value)
{
    const bool formula = !value.isEmpty() && IsFormulaStart(value[0].unicode());
    bool quote = formula;
    for (const QChar c : value)
        if (NeedsQuotes(c.unicode())) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    QString quoted;
    quoted.reserve(value.size() + 4);
    quoted += u'"';
    if (formula)
        quoted += u'\'';
    for (const QChar c : value) {
        if (c == u'"')
            quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString DateTimeText(int64_t seconds, const QString& defaultText)
{
    if (seconds == 0)
        return defaultText;
    const QDateTime time = framework::utils::ToQDateTime(seconds);
    if (!time.isValid())
        return defaultText;
    // The system locale and its format are read once, and the local time is
    // taken from the C library's zone rules as a fixed offset: Qt's own
    // conversion to local time costs more than the rest of a long export.
    // A format naming the time zone keeps Qt's conversion, which writes the
    // zone's abbreviation.
    static const QLocale locale = QLocale::system();
    static const QString format = locale.dateTimeFormat(QLocale::ShortFormat);
    static const bool namesZone = format.contains(u't');
    QString text;
    const time_t utc = static_cast<time_t>(time.toSecsSinceEpoch());
    struct tm local = {};
    if (!namesZone && localtime_r(&utc, &local))
        text = locale.toString(QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC,
                                                             static_cast<int>(local.tm_gmtoff)),
                               format);
    else
        text = locale.toString(time.toLocalTime(), format);
    return text.isEmpty() ? defaultText : text;
}

} // namespace detail

pyx::result_t ExportVmListToCsv(pyx::IServiceLocator*, const pyx::string16_t& fileName,
                                const std::vector<VmListExportItem>& items)
{
    const QString name = FromPyx(fileName);
    TraceUi(pyx::trace_level::Detail, "Saving virtual machine list to file: ", name);
    QByteArray text;
    if (!items.empty()) {
        text.reserve(static_cast<int>(std::min<size_t>(items.size() + 1, 1u << 20) * 320));
        QString header[kColumnCount];
        for (int i = 0; i < kColumnCount; ++i)
            header[i] = QString::fromLatin1(kColumnNames[i]);
        AppendCsvLine(text, header);
        QString row[kColumnCount];
        for (const VmListExportItem& item : items) {
            RowTexts(item, row);
            AppendCsvLine(text, row);
        }
    }
    return qt_serializer::SaveBytesFile(name, text);
}

pyx::result_t ExportVmListToXml(pyx::IServiceLocator*, const pyx::string16_t& fileName,
                                const std::vector<VmListExportItem>& items)
{
    const QString name = FromPyx(fileName);
    TraceUi(pyx::trace_level::Detail, "Saving virtual machine list to file: ", name);
    QDomImplementation implementation;
    QDomDocument document(
        implementation.createDocumentType(QStringLiteral("VirtualMachines"), QString(), QString()));
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("VirtualMachines"));
    document.appendChild(root);

    static const Column kAttributes[] = {VmId,
                                         NsxProtectableStatusColumn,
                                         NetworkNsxProtectableStatus,
                                         ProtectionStateColumn,
                                         NetworkProtectionStatusColumn,
                                         NetworkProtectionModeColumn,
                                         PowerStateColumn,
                                         FileProtectionAvailabilityStatus,
                                         NetworkProtectionAvailabilityStatus,
                                         ProtectionProfileName,
                                         PlatformTypeColumn,
                                         LastUpdateTime,
                                         BaseDate,
                                         LastScanTime,
                                         TenantId,
                                         TenantName};
    QString row[kColumnCount];
    for (const VmListExportItem& item : items) {
        RowTexts(item, row);
        QDomElement element = document.createElement(QStringLiteral("VirtualMachine"));
        for (Column column : kAttributes)
            qt_serializer::SetNodeValue(document, element, row[column],
                                        QString::fromLatin1(kColumnNames[column]));
        qt_serializer::SetNodeValue(document, element, row[FullPath], QString());
        root.appendChild(element);
    }
    return qt_serializer::SaveXmlDocument(name, document);
}

} // namespace export_import
} // namespace services
