/*
 * Turns virtual machine rows into a CSV or XML file. Both exports pass every row through RowTexts,
 * which fills one array of 17 texts indexed by Column; the CSV path then joins the array into a
 * line of bytes, while the XML path spreads it over a DOM element. Dates come from a
 * DateTimePattern built once per export from the system locale, which falls back to
 * LocaleDateTimeText for what it does not format itself. The whole output is put together in
 * memory before qt_serializer writes it.
 */
#include "services/exportimport/vm_list_export.h"

#include "services/exportimport/qt_serializer.h"

#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/to_qdatetime.h>
#include <qt/common/mappers/value_mapper.h>
#include <qt/common/text/utf16_text.h>

#include <pyx/trace.h>
#include <win32/time.h>

#include <QDomDocument>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace services {
namespace export_import {

namespace {

using framework::ui::TraceUi;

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

// The table lives in a function-local static, so the returned reference stays good while the
// program runs, and later calls find the table already built. The other functions of this shape
// work the same way.
const TextMapper<AvailabilityStatus::Type>& AvailabilityTexts()
{
    static const TextMapper<AvailabilityStatus::Type> texts(
        {{AvailabilityStatus::Unknown, "Unknown"},
         {AvailabilityStatus::Unavailable, "Unavailable"},
         {AvailabilityStatus::Available, "Available"},
         {AvailabilityStatus::Online, "Online"}});
    return texts;
}
// Same texts as AvailabilityTexts, but over a different enumeration, so the two cannot share a
// table: TextMapper is typed by its key.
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
// Serves two columns: NsxProtectableStatus and NetworkNsxProtectableStatus.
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
// The texts are "On" and "Off", not the enumerator names. They are part of the file's content, so
// renaming an enumerator must not change them.
const TextMapper<PowerState::Type>& PowerTexts()
{
    static const TextMapper<PowerState::Type> texts({{PowerState::Undefined, "Undefined"},
                                                     {PowerState::PowerOn, "On"},
                                                     {PowerState::PowerOff, "Off"}});
    return texts;
}
// Stands in for the profile's name in RowTexts when a row has none.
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

// Makes a new QString, which is fine for the one file name of an export; row values go through
// Assign instead.
QString FromPyx(const pyx::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

// `text` set to `value`, in the storage it already has when that is its
// own: a long export then allocates for its first row only.
void Assign(QString& text, const pyx::string16_t& value)
{
    // QString counts its units in an int, so a larger size would be cut by the cast below. The
    // check comes first, so `text` is unchanged when it throws.
    if (value.size() > static_cast<size_t>(INT_MAX))
        throw std::length_error("a text of more than INT_MAX UTF-16 units");
    // Copies the units, so `text` does not depend on `value` afterwards. If the QString shares its
    // data with another, such as a mapper's table entry left from the row before, Qt detaches it
    // first and the table keeps its text.
    text.setUnicode(reinterpret_cast<const QChar*>(value.data()), static_cast<int>(value.size()));
}

// The 17 values of a row, in the order of the CSV columns.
enum Column
{
    VmId,
    // The suffix "Column" sets a constant apart from the enumeration of the same name used by the
    // mappers above.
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

// Compares the counts and nothing more: two constants or two names swapped would still compile and
// put values under the wrong header. A new column needs its constant and its name at the same
// position, a larger kCsvColumnCount, a text in RowTexts and, for XML, an entry in kAttributes.
static_assert(kColumnCount == detail::kCsvColumnCount, "one name per column");
const char* const* const kColumnNames = detail::kCsvColumnNames;

// Sets all 17 elements on every call. The callers reuse one array for all rows, so an element
// skipped here would carry the value of the previous machine into the next line.
void RowTexts(const VmListExportItem& item, const detail::DateTimePattern& dates,
              QString (&texts)[kColumnCount])
{
    static const QString kUndefined = QStringLiteral("Undefined");
    static const QString kNeverStarted = QStringLiteral("Never started");
    Assign(texts[VmId], item.vmId);
    texts[NsxProtectableStatusColumn] = NsxTexts().Text(item.nsxProtectableStatus);
    texts[ProtectionStateColumn] = ProtectionTexts().Text(item.protectionState);
    texts[PowerStateColumn] = PowerTexts().Text(item.powerState);
    Assign(texts[FullPath], item.vmPath);
    // A named profile shows its name; without one the column tells the kind of profile. An empty
    // name with type Root gives "Root", for example.
    if (!item.protectionProfileName.empty())
        Assign(texts[ProtectionProfileName], item.protectionProfileName);
    else
        texts[ProtectionProfileName] = ProfileTypeTexts().Text(item.protectionProfileType);
    texts[PlatformTypeColumn] = PlatformTexts().Text(item.platformType);
    dates.Write(item.lastUpdateTime, kUndefined, texts[LastUpdateTime]);
    dates.Write(item.basesDate, kUndefined, texts[BaseDate]);
    // A zero scan time reads "Never started", while a zero in the two dates above reads
    // "Undefined".
    dates.Write(item.lastScanTime, kNeverStarted, texts[LastScanTime]);
    texts[NetworkProtectionStatusColumn] = NetworkStatusTexts().Text(item.networkProtectionStatus);
    texts[NetworkProtectionModeColumn] = ModeTexts().Text(item.networkProtectionMode);
    texts[NetworkNsxProtectableStatus] = NsxTexts().Text(item.networkNsxProtectableStatus);
    texts[FileProtectionAvailabilityStatus] = AvailabilityTexts().Text(item.availabilityStatus);
    texts[NetworkProtectionAvailabilityStatus] =
        NetworkAvailabilityTexts().Text(item.networkAvailabilityStatus);
    Assign(texts[TenantId], item.tenantId);
    Assign(texts[TenantName], item.tenantName);
}

// Takes one UTF-16 unit, and both callers pass the first unit of a value. The same characters
// further inside a value do not count: "a-b" is written as it stands, "-b" is not.
bool IsFormulaStart(ushort c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// AppendCsvLine repeats this set in its own scan. A character added here must be added there too,
// or its fast path would write the field without quotes.
bool NeedsQuotes(ushort c)
{
    return c == u',' || c == u'"' || c == u'\r' || c == u'\n';
}

// Appends the line of `values` as QuoteCsvValue writes each field, in
// UTF-8. A field goes as it stands when one scan finds only ASCII that
// needs no quotes; the line's room is taken once, and fields are stored
// straight into it.
void AppendCsvLine(QByteArray& out, const QString* values)
{
    // Room for the plain case: one byte per UTF-16 unit and one separator after each field, the
    // last being the CR. The extra byte in the resize is for the LF. A row of 17 empty texts thus
    // takes 17 + 1 = 18 bytes: 16 commas, CR and LF.
    int room = 0;
    for (int i = 0; i < kColumnCount; ++i)
        room += values[i].size() + 1;
    int at = out.size();
    out.resize(at + room + 1);
    char* to = out.data() + at;
    for (int i = 0; i < kColumnCount; ++i) {
        const QString& value = values[i];
        const ushort* const begin = reinterpret_cast<const ushort*>(value.constData());
        const int size = value.size();
        // Copied and checked in the same pass, without a branch per
        // character; a field that needs more is written again below.
        bool special = size != 0 && IsFormulaStart(*begin);
        for (int c = 0; c < size; ++c) {
            const ushort u = begin[c];
            special |= (u >= 0x80) | (u == u',') | (u == u'"') | (u == u'\r') | (u == u'\n');
            // The cast keeps the low byte, which is right for ASCII alone. For any other unit the
            // byte is wrong, but `special` is then set and the field is written over from the same
            // start, as `to` has not moved yet.
            to[c] = static_cast<char>(u);
        }
        if (!special) {
            to += size;
        } else {
            // Quotes and UTF-8 make the field longer than its room.
            const QByteArray field = detail::QuoteCsvValue(value).toUtf8();
            // The resize may move the buffer, so the position is kept as an offset and turned back
            // into a pointer afterwards. Using the old `to` would write into freed memory.
            const int written = static_cast<int>(to - out.data());
            // Swaps the field's assumed length for its real one, keeping the room of the fields
            // still to come. For `a,b` the field becomes `"a,b"`, so the room grows by 5 - 3 = 2.
            room += field.size() - size;
            out.resize(at + room + 1);
            to = out.data() + written;
            std::memcpy(to, field.constData(), static_cast<size_t>(field.size()));
            to += field.size();
        }
        *to++ = i + 1 < kColumnCount ? ',' : '\r';
    }
    *to++ = '\n';
    out.resize(static_cast<int>(to - out.data()));
}

} // namespace

namespace detail {

// The order must match Column, since these names are looked up by its constants. They are ASCII,
// which both exports rely on when they read them as Latin-1.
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

// Returns the value itself when nothing needs quoting. Otherwise `a"b` becomes `"a""b"` and `=1`
// becomes `"'=1"`. The rule looks at the first character, not at the meaning, so a negative number
// such as -5 is also written as `"'-5"`.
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
    // Covers the two outer quotes, the apostrophe and one doubled quote; with more quotes inside,
    // the string grows as it is appended to.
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

QString LocaleDateTimeText(const QLocale& locale, const QString& format, int64_t seconds,
                           const QString& defaultText)
{
    // Zero means "no time", so the very first second of 1970 cannot be shown as a date.
    if (seconds == 0)
        return defaultText;
    const QDateTime time = framework::utils::ToQDateTime(seconds);
    if (!time.isValid())
        return defaultText;
    // The local time is taken from the C library's zone rules as a fixed
    // offset: Qt's own conversion to local time costs more than the rest of
    // a long export. A format naming the time zone keeps Qt's conversion,
    // which writes the zone's abbreviation.
    const bool namesZone = format.contains(u't');
    QString text;
    const time_t utc = static_cast<time_t>(time.toSecsSinceEpoch());
    struct tm local = {};
    // tm_gmtoff is the offset in force at that very moment, daylight saving included, so it is
    // looked up for each date and not once per export. With an offset of 3600, second 1 shows as
    // 01:00:01. If localtime_r fails, Qt converts instead.
    if (!namesZone && localtime_r(&utc, &local))
        text = locale.toString(QDateTime::fromSecsSinceEpoch(utc, Qt::OffsetFromUTC,
                                                             static_cast<int>(local.tm_gmtoff)),
                               format);
    else
        text = locale.toString(time.toLocalTime(), format);
    return text.isEmpty() ? defaultText : text;
}

DateTimePattern::DateTimePattern(const QLocale& locale, const QString& format)
    : m_locale(locale), m_format(format)
{
    // Called from the body because m_parts and the name tables are declared after m_prepared: in
    // its initializer they would not be constructed yet. Prepare may give up halfway, hence the
    // clearing of the parts it had collected.
    m_prepared = Prepare();
    if (!m_prepared)
        m_parts.clear();
}

// Splits the format as QLocale reads it: a run of one pattern letter is one
// field, anything but a letter is written as it stands. Runs whose reading
// QLocale leaves to odd rules (a lone "y", "yyy", more than four letters)
// leave the format unprepared rather than guessed at.
bool DateTimePattern::Prepare()
{
    // AppendNumber writes ASCII digits, so a locale with its own digits has to go through QLocale.
    if (m_locale.zeroDigit() != u'0')
        return false;
    // Looked up ahead of the split, because the AM/PM mark usually follows the hour it governs: in
    // "h:mm AP" the "h" is reached first.
    bool twelveHours = false;
    for (const QChar c : m_format)
        twelveHours = twelveHours || c == u'a' || c == u'A';
    const int size = m_format.size();
    // Each pass takes one run. "dd.MM.yy" becomes Day2, ".", Month2, "." and Year2, which writes 5
    // March 2024 as "05.03.24". An empty format gives no parts and still counts as prepared; Write
    // then yields the default text.
    for (int i = 0; i < size;) {
        const QChar c = m_format[i];
        int repeat = 1;
        while (i + repeat < size && m_format[i + repeat] == c)
            ++repeat;
        const ushort u = c.unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        // An apostrophe opens quoted text, which is not split here.
        if (u == '\'' || (!letter && u >= 0x80 && c.isLetter()))
            return false;
        if (!letter) {
            // Neighbouring literal runs join into one part: the comma and the space of "d, M" are
            // two runs but one append per date.
            if (m_parts.empty() || m_parts.back().field != Field::Literal)
                m_parts.push_back({Field::Literal, QString()});
            m_parts.back().literal.append(QString(repeat, c));
            i += repeat;
            continue;
        }
        static const Field kDays[] = {Field::Day, Field::Day2, Field::DayShort, Field::DayLong};
        static const Field kMonths[] = {Field::Month, Field::Month2, Field::MonthShort,
                                        Field::MonthLong};
        Field field = Field::Literal;
        switch (u) {
        case 'y':
            if (repeat != 2 && repeat != 4)
                return false;
            field = repeat == 2 ? Field::Year2 : Field::Year4;
            break;
        case 'M':
        case 'd':
            if (repeat > 4)
                return false;
            // The run's length picks the field: "M" gives 3, "MM" 03, "MMM" the short name and
            // "MMMM" the long one. The check above keeps the index within 0 to 3.
            field = (u == 'M' ? kMonths : kDays)[repeat - 1];
            break;
        case 'h':
        case 'H':
        case 'm':
        case 's':
            if (repeat > 2)
                return false;
            if (u == 'h' || u == 'H') {
                // "h" follows the twelve-hour clock just when the format has an AM/PM mark; "H" is
                // the 24-hour clock either way.
                const bool twelve = u == 'h' && twelveHours;
                field = twelve ? (repeat == 1 ? Field::Hour12 : Field::Hour12Padded)
                               : (repeat == 1 ? Field::Hour24 : Field::Hour24Padded);
            } else if (u == 'm') {
                field = repeat == 1 ? Field::Minute : Field::MinutePadded;
            } else {
                field = repeat == 1 ? Field::Second : Field::SecondPadded;
            }
            break;
        case 'A':
        case 'a': {
            // "AP" and "ap" are one field; a lone "A" or "a" is too.
            const QChar next = i + 1 < size ? m_format[i + 1] : QChar();
            const QChar pair = u == 'A' ? u'P' : u'p';
            // Doubled letters and mixed case, such as "aa" or "Ap", leave the format unprepared.
            if (repeat > 1 || next == (u == 'A' ? u'p' : u'P'))
                return false;
            field = u == 'A' ? Field::AmPmUpper : Field::AmPmLower;
            // "AP" is two different letters, so the run count above saw 1; both must be skipped,
            // or the "P" would end in the default branch and refuse the format.
            repeat = next == pair ? 2 : 1;
            break;
        }
        default:
            return false;
        }
        m_parts.push_back({field, QString()});
        i += repeat;
    }
    // QLocale counts months and days from 1, the tables from 0, so that tm_mon can index the month
    // names directly.
    for (int month = 0; month < 12; ++month) {
        m_monthNames[0][month] = m_locale.monthName(month + 1, QLocale::ShortFormat);
        m_monthNames[1][month] = m_locale.monthName(month + 1, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        m_dayNames[0][day] = m_locale.dayName(day + 1, QLocale::ShortFormat);
        m_dayNames[1][day] = m_locale.dayName(day + 1, QLocale::LongFormat);
    }
    m_amPm[0][0] = m_locale.amText().toUpper();
    m_amPm[0][1] = m_locale.pmText().toUpper();
    m_amPm[1][0] = m_locale.amText().toLower();
    m_amPm[1][1] = m_locale.pmText().toLower();
    return true;
}

namespace {

// A date's text is put together here and handed to its QString in one
// copy; a longer text than the inline room just moves to the heap.
using DateBuffer = QVarLengthArray<QChar, 96>;

// Writes a value of zero or more in decimal, padded with zeros to at least `width` digits: 7 with
// width 2 gives "07", 123 stays "123". A negative value would not work, as its remainders are
// negative. Digits come out lowest first and are appended in reverse; the loop runs once even for
// 0, so that gives "0".
void AppendNumber(DateBuffer& out, int value, int width)
{
    QChar digits[12];
    int count = 0;
    do {
        digits[count++] = QChar(static_cast<ushort>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad)
        out.append(QChar(u'0'));
    while (count > 0)
        out.append(digits[--count]);
}

void AppendText(DateBuffer& out, const QString& text)
{
    out.append(text.constData(), text.size());
}

} // namespace

QString DateTimePattern::Text(int64_t seconds, const QString& defaultText) const
{
    QString text;
    Write(seconds, defaultText, text);
    return text;
}

void DateTimePattern::Write(int64_t seconds, const QString& defaultText, QString& text) const
{
    // Must give the same results as LocaleDateTimeText, as either may serve a given date. The
    // cheap tests come first, and the early returns leave just prepared formats and convertible
    // times for the loop below.
    if (seconds == 0) {
        text = defaultText;
        return;
    }
    if (!m_prepared) {
        text = LocaleDateTimeText(m_locale, m_format, seconds, defaultText);
        return;
    }
    // Within the platform's range of times every conversion succeeds, so
    // only a time outside it asks whether it is one.
    if ((seconds < 0 || seconds > win32::kMaxTime64) &&
        !framework::utils::ToQDateTime(seconds).isValid()) {
        text = defaultText;
        return;
    }
    const time_t utc = static_cast<time_t>(seconds);
    struct tm local = {};
    // A failed conversion becomes year -1 and so takes the same way out as a year outside 1 to
    // 9999.
    const int year = localtime_r(&utc, &local) ? local.tm_year + 1900 : -1;
    // Years before the era or past four digits are rare enough to leave to
    // QLocale's own rules.
    if (year < 1 || year > 9999) {
        text = LocaleDateTimeText(m_locale, m_format, seconds, defaultText);
        return;
    }
    // tm_wday starts with Sunday as 0, the name table with Monday: Sunday turns into (0 + 6) % 7 =
    // 6, Monday into 0.
    const int dayOfWeek = (local.tm_wday + 6) % 7;
    // Midnight and noon both read 12; hour 13 reads 1.
    const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    DateBuffer buffer;
    for (const Part& part : m_parts) {
        switch (part.field) {
        case Field::Literal:
            AppendText(buffer, part.literal);
            break;
        case Field::Year2:
            AppendNumber(buffer, year % 100, 2);
            break;
        case Field::Year4:
            AppendNumber(buffer, year, 4);
            break;
        case Field::Month:
        case Field::Month2:
            AppendNumber(buffer, local.tm_mon + 1, part.field == Field::Month2 ? 2 : 1);
            break;
        case Field::MonthShort:
        case Field::MonthLong:
            // The comparison serves as the index: 0 for the short names, 1 for the long ones. Day
            // names and AM/PM texts are picked the same way.
            AppendText(buffer, m_monthNames[part.field == Field::MonthLong][local.tm_mon]);
            break;
        case Field::Day:
        case Field::Day2:
            AppendNumber(buffer, local.tm_mday, part.field == Field::Day2 ? 2 : 1);
            break;
        case Field::DayShort:
        case Field::DayLong:
            AppendText(buffer, m_dayNames[part.field == Field::DayLong][dayOfWeek]);
            break;
        case Field::Hour12:
        case Field::Hour12Padded:
            AppendNumber(buffer, hour12, part.field == Field::Hour12Padded ? 2 : 1);
            break;
        case Field::Hour24:
        case Field::Hour24Padded:
            AppendNumber(buffer, local.tm_hour, part.field == Field::Hour24Padded ? 2 : 1);
            break;
        case Field::Minute:
        case Field::MinutePadded:
            AppendNumber(buffer, local.tm_min, part.field == Field::MinutePadded ? 2 : 1);
            break;
        case Field::Second:
        case Field::SecondPadded:
            AppendNumber(buffer, local.tm_sec, part.field == Field::SecondPadded ? 2 : 1);
            break;
        case Field::AmPmUpper:
        case Field::AmPmLower:
            // Noon itself already counts as pm: hour 11 gives index 0, hour 12 gives 1.
            AppendText(buffer, m_amPm[part.field == Field::AmPmLower][local.tm_hour >= 12]);
            break;
        }
    }
    // Copies into the storage `text` holds, which is what lets the rows of an export reuse it.
    text.setUnicode(buffer.constData(), buffer.size());
    if (text.isEmpty())
        text = defaultText;
}

} // namespace detail

namespace {

// Read at each export, so that a change of the system's format shows in the
// next file.
detail::DateTimePattern SystemDates()
{
    const QLocale locale = QLocale::system();
    return detail::DateTimePattern(locale, locale.dateTimeFormat(QLocale::ShortFormat));
}

} // namespace

pyx::result_t ExportVmListToCsv(pyx::IServiceLocator*, const pyx::string16_t& fileName,
                                const std::vector<VmListExportItem>& items)
{
    const QString name = FromPyx(fileName);
    TraceUi(pyx::trace_level::Detail, "Saving virtual machine list to file: ", name);
    QByteArray text;
    if (!items.empty()) {
        const detail::DateTimePattern dates = SystemDates();
        // A guess of 320 bytes per line, header included, to spare repeated growth: 999 rows
        // reserve 320,000 bytes. The cap at 1,048,576 lines keeps the product at 335,544,320, well
        // within the int that reserve takes; a longer text simply grows.
        text.reserve(static_cast<int>(std::min<size_t>(items.size() + 1, 1u << 20) * 320));
        QString header[kColumnCount];
        for (int i = 0; i < kColumnCount; ++i)
            header[i] = QString::fromLatin1(kColumnNames[i]);
        AppendCsvLine(text, header);
        // Declared outside the loop so that the strings keep their storage from row to row.
        QString row[kColumnCount];
        for (const VmListExportItem& item : items) {
            RowTexts(item, dates, row);
            AppendCsvLine(text, row);
        }
    }
    // Also reached with an empty list, so that an empty file is written and the result still tells
    // whether saving worked.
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

    // All columns but FullPath, which is set apart below. A column left out of this list would be
    // missing from the XML without any error, since the static_assert above does not cover it.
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
    const detail::DateTimePattern dates = SystemDates();
    QString row[kColumnCount];
    for (const VmListExportItem& item : items) {
        RowTexts(item, dates, row);
        QDomElement element = document.createElement(QStringLiteral("VirtualMachine"));
        for (Column column : kAttributes)
            qt_serializer::SetNodeValue(document, element, row[column],
                                        QString::fromLatin1(kColumnNames[column]));
        // Set with an empty name, unlike the attributes, because the path is the element's
        // content.
        qt_serializer::SetNodeValue(document, element, row[FullPath], QString());
        root.appendChild(element);
    }
    // An empty list still gets here with a bare root element, so the XML file is a complete
    // document, where the CSV file would be empty.
    return qt_serializer::SaveXmlDocument(name, document);
}

} // namespace export_import
} // namespace services
