#include "services/svm_prop/blocked_ip_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

services::SvmPropBlockedIpListItem Row(std::vector<uint8_t> address, uint16_t vlan,
                                       uint64_t blocked, uint64_t unblock)
{
    services::SvmPropBlockedIpListItem row;
    for (uint8_t byte : address)
        row.addr.push_back(byte);
    row.vlanTag = vlan;
    row.blockBeg = blocked;
    row.blockEnd = unblock;
    return row;
}

// The rows' VLAN numbers, which tell the rows apart in these cases.
std::vector<uint16_t> Order(const ui::BlockedIpRows& rows)
{
    std::vector<uint16_t> order;
    for (const auto& row : rows)
        order.push_back(row.vlanTag);
    return order;
}

ui::BlockedIpRows Sample()
{
    ui::BlockedIpRows rows;
    rows.push_back(Row({10, 0, 0, 2}, 2, 30, 300));
    std::vector<uint8_t> v6(16, 0);
    v6[0] = 0xFE;
    v6[1] = 0x80;
    rows.push_back(Row(v6, 3, 10, 200));
    rows.push_back(Row({10, 0, 0, 1}, 1, 20, 100));
    return rows;
}

TEST(BlockedIpColumnsTest, FourColumnsInIndexOrder)
{
    ASSERT_EQ(4, ui::BlockedIpColumnCount());
    const char* names[] = {"ip", "vlanId", "blockedTime", "unblockTime"};
    for (int32_t i = 0; i < 4; ++i) {
        const ui::BlockedIpColumn* column = ui::GetBlockedIpColumn(i);
        ASSERT_NE(nullptr, column);
        EXPECT_EQ(i, column->index);
        EXPECT_STREQ(names[i], column->name);
    }
    EXPECT_EQ(nullptr, ui::GetBlockedIpColumn(-1));
    EXPECT_EQ(nullptr, ui::GetBlockedIpColumn(4));

    const ui::BlockedIpItem item{"10.0.0.1", 7, "blocked", "unblock"};
    EXPECT_EQ("10.0.0.1", ui::GetBlockedIpColumn(0)->value(item).toString().toStdString());
    EXPECT_EQ(7u, ui::GetBlockedIpColumn(1)->value(item).toUInt());
    EXPECT_EQ("blocked", ui::GetBlockedIpColumn(2)->value(item).toString().toStdString());
    EXPECT_EQ("unblock", ui::GetBlockedIpColumn(3)->value(item).toString().toStdString());
}

TEST(BlockedIpColumnsTest, SortsByEachColumnBothWays)
{
    struct Case
    {
        int32_t column;
        std::vector<uint16_t> ascending;
    } cases[] = {
        {0, {3, 1, 2}}, // the 16-byte address first, then 10.0.0.1 before 10.0.0.2
        {1, {1, 2, 3}},
        {2, {3, 1, 2}},
        {3, {1, 3, 2}},
    };
    for (const Case& c : cases) {
        ui::BlockedIpRows rows = Sample();
        ASSERT_TRUE(ui::SortBlockedIpRows(rows, c.column, 0));
        EXPECT_EQ(c.ascending, Order(rows)) << c.column;
        ASSERT_TRUE(ui::SortBlockedIpRows(rows, c.column, 1));
        EXPECT_EQ(std::vector<uint16_t>(c.ascending.rbegin(), c.ascending.rend()), Order(rows))
            << c.column;
    }
    for (int32_t outside : {-1, 4}) {
        ui::BlockedIpRows rows = Sample();
        EXPECT_FALSE(ui::SortBlockedIpRows(rows, outside, 0));
        EXPECT_EQ(Order(Sample()), Order(rows));
    }
}

} // namespace
