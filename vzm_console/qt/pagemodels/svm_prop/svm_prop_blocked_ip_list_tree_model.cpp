/*
 * Keeps the full list of blocked addresses in m_items, sorted in place, and shows a filtered,
 * capped copy of it as m_visibleItems. Each shown row carries the index of its entry in m_items,
 * and selection and layout changes go back to the entry through it. A new list, a new sort and a
 * new filter all end in FilterDataByIp, which rebuilds the shown rows. Sorting must come before
 * filtering, because it moves entries and makes the stored indexes stale.
 */
#include <qt/pagemodels/svm_prop/svm_prop_blocked_ip_list_tree_model.h>

#include <framework/ui/base/qt_trace.h>
#include <framework/ui/base/to_qdatetime.h>
#include <qt/common/text/console_locale.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <utils/network_utils/network_address.h>

#include <pyx/exceptions.h>

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

namespace ui {

namespace {

using Entry = services::SvmPropBlockedIpListItem;

constexpr int kSortRole = 39;
// No prefix was given: the whole address is compared.
constexpr uint8_t kNoPrefix = 255;

// The moment in the console language's short date-and-time form, local time;
// empty for no time (0 or all bits set).
QString TimeText(uint64_t value, const QLocale& locale)
{
    const QDateTime time = framework::utils::ToQDateTime(pyx::datetime_t(value));
    if (!time.isValid())
        return QString();
    return locale.toString(time.toLocalTime(), QLocale::ShortFormat);
}

// An entry matches a mask when its address has the mask's length and its
// first `prefix` bits equal the mask's. No prefix compares every bit; a
// prefix of 0 compares none, so "0.0.0.0/0" matches every IPv4 address.
bool MatchesMask(const pyx::types::byte_vector_t& address, const std::vector<uint8_t>& mask,
                 uint8_t prefix)
{
    // Equal lengths also keep the reads of `address` below within its bounds.
    if (address.size() != mask.size())
        return false;
    if (prefix == kNoPrefix)
        return std::equal(mask.begin(), mask.end(), address.begin());
    // For a 4-byte mask, 33 is refused. 32 passes, compares all four bytes and returns at `rest ==
    // 0`, so mask[whole] is never read past the end.
    if (prefix > 8 * mask.size())
        return false;
    const size_t whole = prefix / 8;
    if (!std::equal(mask.begin(), mask.begin() + whole, address.begin()))
        return false;
    const unsigned rest = prefix % 8;
    if (rest == 0)
        return true;
    const uint8_t bits = static_cast<uint8_t>(0xFFu << (8 - rest));
    return (address[whole] & bits) == (mask[whole] & bits);
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// What tells entries apart for the administrator and for an unblock.
using EntryKey = std::tuple<std::vector<uint8_t>, uint16_t, uint64_t, uint64_t>;

EntryKey KeyOf(const Entry& entry)
{
    return EntryKey(std::vector<uint8_t>(entry.addr.begin(), entry.addr.end()), entry.vlanTag,
                    entry.blockBeg, entry.blockEnd);
}

// How a shown row's entry is found again after a layout change: by its
// place in the full list (a filter leaves the places as they are), or by
// what it holds (a sort gives the places to other entries; entries of equal
// content are one to the administrator and to an unblock, which sends
// address and VLAN, and each kept one takes one of them).
std::function<bool(int, int32_t&)> PositionOf(const SvmPropBlockedIpListTreeModel& model)
{
    return [&model](int row, int32_t& position) {
        position = model.VisibleItems()[row].sourceIndex;
        return position >= 0;
    };
}

std::function<bool(int, EntryKey&)> EntryOf(const SvmPropBlockedIpListTreeModel& model)
{
    // The model is read when the function runs, not when it is made. The key is right only while
    // the shown rows and m_items agree: before SetSort moves the entries, or after FilterDataByIp
    // has rebuilt the rows.
    return [&model](int row, EntryKey& key) {
        const int32_t position = model.VisibleItems()[row].sourceIndex;
        if (position < 0 || static_cast<size_t>(position) >= model.Items().size())
            return false;
        key = KeyOf(model.Items()[static_cast<size_t>(position)]);
        return true;
    };
}

} // namespace

SvmPropBlockedIpListTreeModel::SvmPropBlockedIpListTreeModel(QObject* parent, ColumnLookup columns)
    : FlatListModelBase(nullptr, nullptr, parent), m_columns(columns)
{
    // The direct connection runs the filter inside the emit, so the rows are already rebuilt when
    // SetIpWildCardFilter returns.
    framework::ui::ConnectChecked(this, SIGNAL(IpWildCardFilterChanged()), this,
                                  SLOT(DoFilterDataByIp()), Qt::DirectConnection);
}

SvmPropBlockedIpListTreeModel::~SvmPropBlockedIpListTreeModel() = default;

QString SvmPropBlockedIpListTreeModel::GetIpWildCardFilter()
{
    return QString::fromLatin1(m_filter.data(), static_cast<int>(m_filter.size()));
}

void SvmPropBlockedIpListTreeModel::SetIpWildCardFilter(QString value)
{
    // The comparison is made on the converted bytes, so a value that converts to the filter
    // already held emits nothing.
    const QByteArray latin = value.toLatin1();
    std::string filter(latin.constData(), static_cast<size_t>(latin.size()));
    if (filter == m_filter)
        return;
    // Stored before the signal, because the connected slot filters by m_filter.
    m_filter.swap(filter);
    emit IpWildCardFilterChanged();
}

qint32 SvmPropBlockedIpListTreeModel::GetTotalRecordsCount()
{
    // Counts the full list, which a filter or a sort leaves at the same size, so only UpdateTree
    // emits the change.
    return static_cast<qint32>(m_items.size());
}

qint32 SvmPropBlockedIpListTreeModel::GetTotalFilteredCount()
{
    return m_totalFilteredCount;
}

void SvmPropBlockedIpListTreeModel::SetTotalFilteredCount(qint32 value)
{
    framework::ui::SetPropertyValue(m_totalFilteredCount, value,
                                    [this] { emit TotalFilteredCountChanged(); });
}

void SvmPropBlockedIpListTreeModel::UpdateTree(const BlockedIpRows& items)
{
    beginResetModel();
    framework::ui::GuardSlot("SvmPropBlockedIpListTreeModel::UpdateTree: ", [&] {
        // Cached texts outlive filters and sorts but not the list, so times of earlier lists do
        // not pile up.
        m_timeTexts.clear();
        m_items = items;
        // The new list takes the order already in use. This calls SetSort directly because sort()
        // returns early for an unchanged column and order.
        SetSort(m_sortColumn, m_sortOrder);
        FilterDataByIp();
    });
    endResetModel();
    emit TotalRecordsCountChanged();
}

BlockedIpRows SvmPropBlockedIpListTreeModel::GetSelectedItems()
{
    BlockedIpRows selected;
    framework::ui::GuardSlot("SvmPropBlockedIpListTreeModel::GetSelectedItems: ", [&] {
        const int visibleCount = m_visibleItems.size();
        for (const QModelIndex& index : GetSelectedIndexes()) {
            const int row = index.row();
            if (row < 0 || row >= visibleCount)
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "Invalid selected index = " << row
                    << "while, visible items count = " << visibleCount;
            // A shown row's number says nothing about its place in m_items once a filter skips
            // entries: with entries 0 and 1 filtered out, row 0 stands for entry 2.
            const int32_t source = m_visibleItems[row].sourceIndex;
            if (source < 0 || static_cast<size_t>(source) >= m_items.size())
                throw pyx::CheckFailedException(__FILE__, __LINE__)
                    << "Invalid selected index = " << source
                    << "while, visible items count = " << m_items.size();
            selected.push_back(m_items[static_cast<size_t>(source)]);
        }
    });
    return selected;
}

int SvmPropBlockedIpListTreeModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children; this keeps the model flat.
    return parent.isValid() ? 0 : m_visibleItems.size();
}

int SvmPropBlockedIpListTreeModel::columnCount(const QModelIndex&) const
{
    return BlockedIpColumnCount();
}

QVariant SvmPropBlockedIpListTreeModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != kSortRole)
        return QVariant();
    // The upper bounds matter for an index made before a filter shortened the list.
    if (!index.isValid() || index.column() >= columnCount() || index.row() >= m_visibleItems.size())
        return QVariant();
    // Views call data() from Qt's own code, which exceptions must not pass through; a failed
    // conversion gives an empty cell instead.
    try {
        const BlockedIpColumn* column = m_columns(index.column());
        if (column == nullptr || column->value == nullptr)
            return QVariant();
        return column->value(m_visibleItems[index.row()]);
    } catch (const std::exception& error) {
        framework::ui::TraceUi(
            300, "Error processing SvmPropBlockedIpListTreeModel::data conversion: ", error.what());
    }
    return QVariant();
}

Qt::ItemFlags SvmPropBlockedIpListTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void SvmPropBlockedIpListTreeModel::sort(int column, Qt::SortOrder order)
{
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    // The filter runs even when SetSort refuses. After a successful sort it must, since every
    // sourceIndex still names the old place.
    const auto change = [&] {
        SetSort(column, order);
        FilterDataByIp();
    };
    // A column outside the table moves no entry and only filters again.
    if (column >= 0 && column < columnCount())
        ChangeLayout<EntryKey>("SvmPropBlockedIpListTreeModel::sort: ", EntryOf(*this), change);
    else
        ChangeLayout<int32_t>("SvmPropBlockedIpListTreeModel::sort: ", PositionOf(*this), change);
}

void SvmPropBlockedIpListTreeModel::DoFilterDataByIp()
{
    ChangeLayout<int32_t>("SvmPropBlockedIpListTreeModel::DoFilterDataByIp: ", PositionOf(*this),
                          [this] { FilterDataByIp(); });
}

// Returns false and leaves the remembered column and order as they were when the column is outside
// the table or the sort fails, so sort() does not take a later try for one already done.
bool SvmPropBlockedIpListTreeModel::SetSort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return false;
    if (!SortBlockedIpRows(m_items, column, order == Qt::AscendingOrder ? 0 : 1))
        return false;
    m_sortOrder = order;
    m_sortColumn = column;
    return true;
}

// Announces no row changes itself, so callers run it inside a model reset or ChangeLayout.
void SvmPropBlockedIpListTreeModel::FilterDataByIp()
{
    QVector<BlockedIpItem> rows;
    rows.reserve(m_maxVisibleCount);
    qint32 matched = 0;
    const QLocale locale = framework::utils::ConsoleLocale();
    framework::ui::GuardSlot("SvmPropBlockedIpListTreeModel::FilterDataByIp: ", [&] {
        vzm::network_protection::NetworkAddressInfo info;
        // The filter is parsed once for the whole pass. Text that parses as an address is compared
        // by bits; other text is compared with the start of each address text.
        const bool ipmask =
            PYX_SUCCEEDED(services::ParseNetworkAddress(m_filter + " novlan", info));
        const std::vector<uint8_t> mask(info.bytes.begin(), info.bytes.end());
        framework::ui::TraceUi(
            700, "SvmPropBlockedIpListTreeModel: FilterDataByIp: will filter blocked ip list by ",
            ipmask ? "ipmask" : "substring", ".", " filter = ", "\"", m_filter, "\"");
        for (size_t position = 0; position < m_items.size(); ++position) {
            Entry& entry = m_items[position];
            // The text is written into the entry in m_items, so later passes over the same list
            // reuse it. MakeRow needs it too, even when the match was made by bits.
            if (entry.addrText.empty())
                entry.addrText = services::NetworkAddressTypeToStr(
                    std::vector<uint8_t>(entry.addr.begin(), entry.addr.end()));
            const bool matches = ipmask ? MatchesMask(entry.addr, mask, info.subnetBitsAmount)
                                        : StartsWith(entry.addrText, m_filter);
            if (!matches)
                continue;
            // Counted before the cap: were the cap 100, 250 matches would give 100 rows and a
            // count of 250. The rows kept are the first in sort order.
            ++matched;
            if (rows.size() < m_maxVisibleCount)
                rows.append(MakeRow(entry, static_cast<int32_t>(position), locale));
        }
    });
    // Swapped in before the count is set, so a slot on the count's signal already sees the new
    // rows.
    m_visibleItems.swap(rows);
    SetTotalFilteredCount(matched);
}

QString SvmPropBlockedIpListTreeModel::CachedTimeText(uint64_t value, const QLocale& locale)
{
    // Looked up by time alone, so a text keeps the locale it was made with until UpdateTree clears
    // the cache. Testing the iterator lets an empty cached text count as found.
    const auto found = m_timeTexts.constFind(value);
    if (found != m_timeTexts.constEnd())
        return found.value();
    const QString text = TimeText(value, locale);
    m_timeTexts.insert(value, text);
    return text;
}

BlockedIpItem SvmPropBlockedIpListTreeModel::MakeRow(const Entry& entry, int32_t position,
                                                     const QLocale& locale)
{
    BlockedIpItem row;
    row.address =
        QString::fromLatin1(entry.addrText.data(), static_cast<int>(entry.addrText.size()));
    row.vlanId = entry.vlanTag;
    row.blockedTime = CachedTimeText(entry.blockBeg, locale);
    row.unblockTime = CachedTimeText(entry.blockEnd, locale);
    // Valid only until m_items is sorted or replaced.
    row.sourceIndex = position;
    return row;
}

ISvmPropBlockedIpListTreeModel* MakeSvmPropBlockedIpListTreeModel(QObject* parent)
{
    return new SvmPropBlockedIpListTreeModel(parent);
}

} // namespace ui
