/*
 * Answers column lookups and sort requests for the blocked-IP list from one constant table. Each
 * entry pairs a function that reads a display value from a BlockedIpItem with two functions that
 * sort the service rows, so showing and sorting work on different row types. Sorting finds its
 * entry through the same range-checked lookup that is open to callers.
 */
#include "services/svm_prop/blocked_ip_columns.h"

#include <algorithm>
#include <array>
#include <functional>

namespace ui {
namespace {

using Row = services::SvmPropBlockedIpListItem;

// Longer addresses (IPv6) first, then byte order.
bool AddressBefore(const Row& left, const Row& right)
{
    if (left.addr.size() != right.addr.size())
        return left.addr.size() > right.addr.size();
    return std::lexicographical_compare(left.addr.begin(), left.addr.end(), right.addr.begin(),
                                        right.addr.end());
}
bool VlanBefore(const Row& left, const Row& right)
{
    return left.vlanTag < right.vlanTag;
}
bool BlockedBefore(const Row& left, const Row& right)
{
    return left.blockBeg < right.blockBeg;
}
bool UnblockBefore(const Row& left, const Row& right)
{
    return left.blockEnd < right.blockEnd;
}

template <bool (*Before)(const Row&, const Row&)> void Ascending(BlockedIpRows& rows)
{
    std::sort(rows.begin(), rows.end(), Before);
}
template <bool (*Before)(const Row&, const Row&)> void Descending(BlockedIpRows& rows)
{
    // The arguments are swapped rather than the result negated: a negated Before would be true
    // both ways for equal rows, which std::sort does not allow.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return Before(b, a); });
}

QVariant AddressValue(const BlockedIpItem& item)
{
    return item.address;
}
QVariant VlanValue(const BlockedIpItem& item)
{
    return QVariant::fromValue(static_cast<uint>(item.vlanId));
}
QVariant BlockedValue(const BlockedIpItem& item)
{
    return item.blockedTime;
}
QVariant UnblockValue(const BlockedIpItem& item)
{
    return item.unblockTime;
}

// Lookup goes by position and does not read the index field, so each entry's index must match its
// place.
constexpr std::array<BlockedIpColumn, 4> kColumns = {{
    {0, "ip", &AddressValue, &Ascending<AddressBefore>, &Descending<AddressBefore>},
    {1, "vlanId", &VlanValue, &Ascending<VlanBefore>, &Descending<VlanBefore>},
    {2, "blockedTime", &BlockedValue, &Ascending<BlockedBefore>, &Descending<BlockedBefore>},
    {3, "unblockTime", &UnblockValue, &Ascending<UnblockBefore>, &Descending<UnblockBefore>},
}};

} // namespace

int32_t BlockedIpColumnCount()
{
    return static_cast<int32_t>(kColumns.size());
}

const BlockedIpColumn* GetBlockedIpColumn(int32_t index)
{
    if (index < 0 || index >= BlockedIpColumnCount())
        return nullptr;
    return &kColumns[static_cast<size_t>(index)];
}

bool SortBlockedIpRows(BlockedIpRows& rows, int32_t column, int32_t order)
{
    const BlockedIpColumn* definition = GetBlockedIpColumn(column);
    if (!definition)
        return false;
    (order == 0 ? definition->sortAscending : definition->sortDescending)(rows);
    return true;
}

} // namespace ui
