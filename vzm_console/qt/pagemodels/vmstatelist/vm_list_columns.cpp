/*
 * Describes the columns of the machine list and sorts rows by them. A single definition table,
 * indexed by column id, gives each column its key, its text, its sort value and whether it has an
 * icon; the column objects, the sorts and CompareSortValues() all read from it. The objects are
 * built once, and callers get a copy in which one of the Apply functions then marks the active
 * columns. Names, paths and tenants sort in natural order through keys of integers built before
 * the sort, so that no text is parsed again at each comparison.
 */
#include <qt/pagemodels/vmstatelist/vm_list_columns.h>

#include <framework/ui/base/natural_compare.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/value_mapper.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_loc_helper.h>

#include <QtCore/QChar>

#include <algorithm>
#include <cstring>

namespace ui {
namespace vmlist_detail {

namespace {

// Decides which accessor of a definition is read: the number for the first two kinds, the text for
// the others.
enum class SortKind
{
    Integer,   // a status, as an integer
    Int64,     // seconds, signed 64-bit
    Natural,   // the text in natural order without case
    CodeUnits, // the text by UTF-16 code units
};

using TextOf = const QString& (*)(const VmListItem&);
using NumberOf = int64_t (*)(const VmListItem&);

// `number` may be null for the text kinds and is called without a check, so a column of a numeric
// kind, or one with an icon, must supply it.
struct Definition
{
    const char* key;
    SortKind kind;
    TextOf text;
    NumberOf number; // for Integer and Int64
    bool hasIcon;    // columns 0 and 1: the icon of `number`
};

// Text accessors return references, so the empty text needs an object that outlives the call.
const QString& NoText()
{
    static const QString empty;
    return empty;
}

const QString& EmptyText(const VmListItem&)
{
    return NoText();
}

// The helper's text of the item; empty while its container has no helper.
template <const QString& (VmListLocHelper::*Get)(const VmListItem&) const>
const QString& HelperText(const VmListItem& item)
{
    // A row that is in no container yields an empty text, so it can still be shown and compared.
    if (item.container == nullptr)
        return NoText();
    const boost::shared_ptr<VmListLocHelper>& helper = item.container->GetLocHelper();
    return helper ? ((*helper).*Get)(item) : NoText();
}

const QString& NameText(const VmListItem& item)
{
    return item.name;
}

const QString& PathText(const VmListItem& item)
{
    return item.path;
}

const QString& BaseDateText(const VmListItem& item)
{
    return item.baseDateText;
}

// Widened to 64 bits to fit the one accessor type; the icon code narrows it back to the
// enumeration.
int64_t CommonStatus(const VmListItem& item)
{
    return item.commonProtectionStatus;
}

int64_t NetworkCommonStatus(const VmListItem& item)
{
    return item.networkCommonProtectionStatus;
}

// The base date column shows baseDateText but sorts by this number, so its order does not depend
// on how dates are written.
int64_t BaseDateAge(const VmListItem& item)
{
    return item.baseDateAge;
}

int64_t LastOdsScanTime(const VmListItem& item)
{
    return item.lastOdsScanTime;
}

// The column table, in column order.
const Definition kDefinitions[kVmListColumnCount] = {
    {"columnCommonProtectionStatus", SortKind::Integer, &EmptyText, &CommonStatus, true},
    {"columnNetworkProtectionStatus", SortKind::Integer, &EmptyText, &NetworkCommonStatus, true},
    {"columnTenantName", SortKind::Natural, &HelperText<&VmListLocHelper::GetTenantNameText>,
     nullptr, false},
    {"columnNsxProtectableStatus", SortKind::CodeUnits,
     &HelperText<&VmListLocHelper::GetNsxProtectableStatusText>, nullptr, false},
    {"columnNetworkNsxProtectableStatus", SortKind::CodeUnits,
     &HelperText<&VmListLocHelper::GetNetworkNsxProtectableStatusText>, nullptr, false},
    {"columnName", SortKind::Natural, &NameText, nullptr, false},
    {"columnPath", SortKind::Natural, &PathText, nullptr, false},
    {"columnSvmConnectionStatus", SortKind::CodeUnits,
     &HelperText<&VmListLocHelper::GetSvmConnectionStatusText>, nullptr, false},
    {"columnVmPlatformType", SortKind::CodeUnits,
     &HelperText<&VmListLocHelper::GetVmPlatformTypeText>, nullptr, false},
    {"columnProtectionProfileName", SortKind::CodeUnits,
     &HelperText<&VmListLocHelper::GetProtectionProfileNameText>, nullptr, false},
    {"columnBaseDate", SortKind::Int64, &BaseDateText, &BaseDateAge, false},
    {"columnLastOdsScan", SortKind::Int64, &HelperText<&VmListLocHelper::GetLastOdsScanText>,
     &LastOdsScanTime, false},
    {"columnNetworkSvmConnectionStatus", SortKind::CodeUnits,
     &HelperText<&VmListLocHelper::GetNetworkSvmConnectionStatusText>, nullptr, false},
};

// Reduces a comparison result of any size to -1, 0 or 1, so that CompareSortValues() answers alike
// for each kind.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Compares unit by unit; when one key is the beginning of the other, the shorter one comes first.
int CompareKeys(const uint32_t* a, size_t lengthA, const uint32_t* b, size_t lengthB)
{
    const size_t common = std::min(lengthA, lengthB);
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// Unstable, in place, without a tie-break; descending uses the reversed
// comparison rather than reversing the ascending result.
template <class Less> void SortRows(VmListRows& rows, bool descending, Less less)
{
    // The row list is implicitly shared. Detaching first leaves other holders of the same list
    // with their order.
    rows.detach();
    // The arguments are swapped and the result is not negated: a negated "less" would be true for
    // equal rows, which std::sort does not allow.
    if (descending)
        std::sort(rows.begin(), rows.end(),
                  [&less](const VmListItem* a, const VmListItem* b) { return less(*b, *a); });
    else
        std::sort(rows.begin(), rows.end(),
                  [&less](const VmListItem* a, const VmListItem* b) { return less(*a, *b); });
}

// By the rows' natural sort keys, built once per sort.
void SortNatural(VmListRows& rows, bool descending, TextOf text)
{
    struct Entry
    {
        const VmListItem* row;
        const uint32_t* key;
        size_t length;
    };
    NaturalSortKeys keys;
    // Sixteen units a row is just a reservation; longer texts make the store grow.
    keys.Reserve(static_cast<size_t>(rows.size()), static_cast<size_t>(rows.size()) * 16);
    for (const VmListItem* row : qAsConst(rows))
        keys.Add(text(*row));
    // Keys are fetched only after the last Add(): adding can move the stored units, and the length
    // of the newest key is measured to the current end of the store.
    std::vector<Entry> entries;
    entries.reserve(keys.Count());
    // Keys were added in row order, so key i belongs to row i as long as `rows` is untouched.
    for (size_t i = 0; i < keys.Count(); ++i)
        entries.push_back({rows[static_cast<int>(i)], keys.Key(i), keys.Length(i)});
    const auto less = [](const Entry& a, const Entry& b) {
        return CompareKeys(a.key, a.length, b.key, b.length) < 0;
    };
    if (descending)
        std::sort(entries.begin(), entries.end(),
                  [&less](const Entry& a, const Entry& b) { return less(b, a); });
    else
        std::sort(entries.begin(), entries.end(), less);
    // The entries hold the row pointers by now, so the list can be overwritten in place without
    // losing one.
    rows.detach();
    for (size_t i = 0; i < entries.size(); ++i)
        rows[static_cast<int>(i)] = entries[i].row;
}

void Sort(const Definition& column, VmListRows& rows, bool descending)
{
    switch (column.kind) {
    case SortKind::Integer:
    case SortKind::Int64: {
        const NumberOf number = column.number;
        SortRows(rows, descending, [number](const VmListItem& a, const VmListItem& b) {
            return number(a) < number(b);
        });
        return;
    }
    case SortKind::Natural:
        SortNatural(rows, descending, column.text);
        return;
    case SortKind::CodeUnits: {
        const TextOf text = column.text;
        SortRows(rows, descending,
                 [text](const VmListItem& a, const VmListItem& b) { return text(a) < text(b); });
        return;
    }
    }
}

// `id` indexes the definition table unchecked and must be from 0 to kVmListColumnCount - 1.
VmListColumn MakeColumn(int id)
{
    const Definition& definition = kDefinitions[id];
    VmListColumn column;
    column.id = id;
    column.key = definition.key;
    const TextOf text = definition.text;
    column.text = [text](const VmListItem& item) { return text(item); };
    if (definition.hasIcon) {
        const NumberOf status = definition.number;
        column.decoration = [status](const VmListItem& item) {
            return QVariant(GetProtectionStatusIcon(
                static_cast<ProtectionCommonStatus::Type>(static_cast<int32_t>(status(item)))));
        };
    } else {
        column.decoration = [](const VmListItem&) { return QVariant(); };
    }
    // Captures the id and not the local column, which is gone once this function has returned it.
    column.sortAscending = [id](VmListRows& rows) { Sort(kDefinitions[id], rows, false); };
    column.sortDescending = [id](VmListRows& rows) { Sort(kDefinitions[id], rows, true); };
    // No column is active until one of the Apply functions has run on the caller's copy.
    column.isActive = false;
    return column;
}

const VmListColumns& ColumnTable()
{
    static const VmListColumns table = [] {
        VmListColumns columns;
        columns.reserve(kVmListColumnCount);
        for (int id = 0; id < kVmListColumnCount; ++id)
            columns.push_back(MakeColumn(id));
        return columns;
    }();
    return table;
}

using IconTable = framework::ValueMapper<ProtectionCommonStatus::Type, QIcon>;

// Filled at the first request for an icon and not at program load, when there may be no
// application object yet.
const IconTable& ProtectionStatusIconMapper()
{
    static const IconTable table = [] {
        IconTable icons;
        icons.AddMapping(ProtectionCommonStatus::Off,
                         QIcon(QStringLiteral("/decl/common/images/vm_status_off.png")));
        icons.AddMapping(ProtectionCommonStatus::On,
                         QIcon(QStringLiteral("/decl/common/images/vm_status_on.png")));
        icons.AddMapping(ProtectionCommonStatus::Protected,
                         QIcon(QStringLiteral("/decl/common/images/vm_status_protected.png")));
        return icons;
    }();
    return table;
}

// Key units. Every unit of a text is its case folding + 2, so that the end
// of a run (1) sorts before any character, as a shorter run does. A run of
// digits starts with the unit of the digit "0", which compares with the
// units of the other characters as any digit does (no other character
// folds to a digit), then holds its length without leading zeros and its
// digits: longer numbers are larger, and "7" and "007" make one key.
constexpr uint32_t kEndOfRun = 1;
constexpr uint32_t kTextOffset = 2;
// The digit "0" is 48, so this is 50: above "/" (49) and below ":" (60), where a digit would
// stand.
constexpr uint32_t kNumber = u'0' + kTextOffset;

// ASCII digits only; digits of other scripts are handled as text.
bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Each unit folded as the comparison without case folds it: ASCII letters
// to lower case, any other unit by Unicode's simple case folding, a low
// surrogate after its high surrogate as the folded code point of the pair.
uint32_t FoldedUnit(char16_t unit, char16_t previous)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    // The high surrogate has already gone into the key by itself; the low one adds the folded code
    // point of the pair. U+10400 gives D801 and then 10428, the same units as its lower case form
    // U+10428.
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
        return QChar::toCaseFolded(QChar::surrogateToUcs4(previous, unit));
    return QChar::toCaseFolded(static_cast<uint>(unit));
}

} // namespace

VmListColumns GetVmListColumns()
{
    return ColumnTable();
}

// Writes the flag of each column, so a new set replaces the former one. The order of `names` has
// no effect, and a name that matches no key is ignored.
void ApplyColumnSet(const std::vector<std::string>& names, VmListColumns& columns)
{
    for (VmListColumn& column : columns)
        column.isActive = std::find(names.begin(), names.end(), column.key) != names.end();
}

// "columnBaseDate" and "columnLastOdsScan" are in none of the three sets here, so they are
// inactive after any of these calls.
void ApplyFileProtectionColumns(VmListColumns& columns)
{
    static const std::vector<std::string> names = {
        "columnName",
        "columnPath",
        "columnCommonProtectionStatus",
        "columnNsxProtectableStatus",
        "columnSvmConnectionStatus",
        "columnVmPlatformType",
        "columnProtectionProfileName",
        "columnTenantName",
    };
    ApplyColumnSet(names, columns);
}

void ApplyNetworkProtectionColumns(VmListColumns& columns)
{
    static const std::vector<std::string> names = {
        "columnName",
        "columnPath",
        "columnNetworkProtectionStatus",
        "columnNetworkNsxProtectableStatus",
        "columnNetworkSvmConnectionStatus",
    };
    ApplyColumnSet(names, columns);
}

void ApplyBasicColumns(VmListColumns& columns)
{
    static const std::vector<std::string> names = {"columnName", "columnPath"};
    ApplyColumnSet(names, columns);
}

QIcon GetProtectionStatusIcon(ProtectionCommonStatus::Type status)
{
    return framework::ui::GuardSlot("ProtectionStatusIconMapper: ", QIcon(),
                                    [&] { return ProtectionStatusIconMapper().Map(status); });
}

int CompareSortValues(int id, const VmListItem& a, const VmListItem& b)
{
    // An unknown column makes all rows equal instead of reading outside the table.
    if (id < 0 || id >= kVmListColumnCount)
        return 0;
    const Definition& column = kDefinitions[id];
    switch (column.kind) {
    case SortKind::Integer:
    case SortKind::Int64: {
        const int64_t x = column.number(a);
        const int64_t y = column.number(b);
        // Compared and not subtracted, since the difference of two 64-bit values can overflow.
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case SortKind::Natural:
        // Compares the two texts directly, whereas a sort of the rows uses prebuilt keys. The two
        // must rank texts alike, so a change to the folding or digit rules of the keys has to
        // match NaturalCompare().
        return Sign(NaturalCompare(column.text(a), column.text(b), Qt::CaseInsensitive));
    case SortKind::CodeUnits:
        return Sign(column.text(a).compare(column.text(b), Qt::CaseSensitive));
    }
    return 0;
}

void NaturalSortKeys::Reserve(size_t texts, size_t units)
{
    m_starts.reserve(texts);
    m_units.reserve(units);
}

// Appends one text's key as alternating runs of text and digits. "a7" gives 99, 1, 50, 1, 55, 1
// and "a10" gives 99, 1, 50, 2, 49, 48, 1: they part at the digit count, 1 against 2, so "a7"
// comes first. An empty text adds no units and sorts before the others.
void NaturalSortKeys::Add(const QString& text)
{
    m_starts.push_back(m_units.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const int size = text.size();
    int at = 0;
    while (at < size) {
        if (IsDigit(units[at])) {
            int first = at;
            while (at < size && IsDigit(units[at]))
                ++at;
            // A run of zeros is stripped completely and gets the length 0, so zero sorts below any
            // other number.
            while (first < at && units[first] == u'0')
                ++first;
            // The digits that follow need no offset: they are compared only after equal lengths,
            // and so only with other digits.
            m_units.push_back(kNumber);
            m_units.push_back(static_cast<uint32_t>(at - first));
            for (int i = first; i < at; ++i)
                m_units.push_back(units[i]);
        } else {
            char16_t previous = 0;
            for (; at < size && !IsDigit(units[at]); ++at) {
                m_units.push_back(FoldedUnit(units[at], previous) + kTextOffset);
                previous = units[at];
            }
        }
        m_units.push_back(kEndOfRun);
    }
}

// A key ends where the next one starts, and the last ends with the store. `i` must be the index of
// an added text.
size_t NaturalSortKeys::Length(size_t i) const
{
    const size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] : m_units.size();
    return end - m_starts[i];
}

int NaturalSortKeys::Compare(size_t i, size_t j) const
{
    return CompareKeys(Key(i), Length(i), Key(j), Length(j));
}

} // namespace vmlist_detail
} // namespace ui
