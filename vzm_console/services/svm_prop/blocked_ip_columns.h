// The columns of an SVM's blocked-IP list: for each, the value shown for a
// displayed row and the two orders of the service rows the displayed rows
// are made from. One static set, read-only from its first use on; the item
// model of the list takes its column count and columns from it.
#pragma once

#include "services/svm_prop/isvmpropservice.h"

#include <QString>
#include <QVariant>

#include <cstdint>

namespace ui {

// One displayed row of the blocked-IP list.
struct BlockedIpItem
{
    QString address;
    uint16_t vlanId = 0;
    QString blockedTime;
    QString unblockTime;
    // The position of the row's entry in the full list it was made from.
    int32_t sourceIndex = -1;
};

using BlockedIpRows = pyx::types::vector_t<services::SvmPropBlockedIpListItem>;

struct BlockedIpColumn
{
    int32_t index;
    const char* name;
    QVariant (*value)(const BlockedIpItem& item);
    // In place; not stable: rows with equal keys may change places.
    void (*sortAscending)(BlockedIpRows& rows);
    void (*sortDescending)(BlockedIpRows& rows);
};

// 4: "ip", "vlanId", "blockedTime", "unblockTime", at their indexes.
int32_t BlockedIpColumnCount();
// The column at `index`; null outside 0 to count - 1.
const BlockedIpColumn* GetBlockedIpColumn(int32_t index);

// Sorts `rows` by the column at `column`: ascending for order 0,
// descending for any other. A column outside the set leaves the rows as
// they are and answers false.
bool SortBlockedIpRows(BlockedIpRows& rows, int32_t column, int32_t order);

} // namespace ui
