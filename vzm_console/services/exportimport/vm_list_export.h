// The VM-list export of the VM state list page: the rows as a CSV file (for
// a name ending in ".csv") or an XML file, with the enumerated states as
// fixed English texts and dates in the short date-and-time format of the
// user's system locale. Nothing in the system reads these files back. GUI
// thread only.
#pragma once

#include "services/vmlist/vm_list_types.h"

#include <pyx/iservicelocator.h>
#include <pyx/results.h>

#include <QLocale>
#include <QString>

#include <vector>

namespace services {
namespace export_import {

// Both write the rows in order, through a temporary file that replaces the
// file only when every write succeeded; 0, or 0x80000059 (traced at level
// 300) with any previous file left as it was. The locator is not used.
//
// Texts are taken unit for unit, a leading U+FEFF or U+FFFE included.
//
// CSV: UTF-8 without byte-order mark, CR LF line ends, a header line of the
// 17 column names and one line per row; an empty list writes an empty file.
// Every character is written as it is, but an unpaired surrogate, which
// UTF-8 cannot carry: it is written as "?".
pyx::result_t ExportVmListToCsv(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                const std::vector<VmListExportItem>& items);
// XML: a root "VirtualMachines" with one "VirtualMachine" per row, its
// values as attributes and the VM's path as its content. A value holding a
// character that XML cannot carry (a control character but tab, line feed
// and carriage return; U+FFFE, U+FFFF; an unpaired surrogate) refuses the
// export with 0x80000046 and no file is written
// (qt_serializer::SaveXmlDocument).
pyx::result_t ExportVmListToXml(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                const std::vector<VmListExportItem>& items);

namespace detail {

// The CSV columns in order; the XML attributes carry the same names, but
// for "FullPath", which is the element's content.
constexpr int kCsvColumnCount = 17;
extern const char* const kCsvColumnNames[kCsvColumnCount];

// A CSV field (RFC 4180): quoted, with quotes doubled, when it holds a
// comma, a quote, CR or LF. A value beginning with "=", "+", "-" or "@",
// which a spreadsheet would run as a formula, is written quoted with a
// leading apostrophe.
QString QuoteCsvValue(const QString& value);
// The date text of seconds since 1970 (0, or a time out of range:
// `defaultText`) in local time, through QLocale: what DateTimePattern
// writes, and its way for formats it does not prepare.
QString LocaleDateTimeText(const QLocale& locale, const QString& format, int64_t seconds,
                           const QString& defaultText);

// A locale's date-and-time format split into its fields once, so that an
// export formats each date with a few appends from the C library's local
// time instead of QLocale parsing the format anew every time. A format
// with quoted text, fractions of a second, the time zone or digits other
// than ASCII is not prepared and goes through LocaleDateTimeText.
class DateTimePattern
{
public:
    DateTimePattern(const QLocale& locale, const QString& format);
    // The text LocaleDateTimeText gives for the same locale and format.
    QString Text(int64_t seconds, const QString& defaultText) const;
    // The same text into `text`, whose storage a caller writing many dates
    // reuses.
    void Write(int64_t seconds, const QString& defaultText, QString& text) const;
    bool Prepared() const { return m_prepared; }

private:
    enum class Field
    {
        Literal,
        Year2,
        Year4,
        Month,
        Month2,
        MonthShort,
        MonthLong,
        Day,
        Day2,
        DayShort,
        DayLong,
        Hour12,
        Hour12Padded,
        Hour24,
        Hour24Padded,
        Minute,
        MinutePadded,
        Second,
        SecondPadded,
        AmPmUpper,
        AmPmLower
    };
    struct Part
    {
        Field field;
        QString literal;
    };

    bool Prepare();

    QLocale m_locale;
    QString m_format;
    bool m_prepared = false;
    std::vector<Part> m_parts;
    QString m_monthNames[2][12]; // short, long
    QString m_dayNames[2][7];    // short, long; Monday first
    QString m_amPm[2][2];        // upper, lower; am, pm
};

} // namespace detail
} // namespace export_import
} // namespace services
