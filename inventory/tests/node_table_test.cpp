// The node table's index against a plain ordered set: adds and removals in
// random order (the index's probes wrap and its removals shift entries), a
// lookup of every id after each step, and the id order; and the id order
// itself.
#include "node_table.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace vzm {
namespace inventory {
namespace {

TEST(NodeTable, FindsWhatWasAddedAndNotWhatWasRemoved)
{
    std::mt19937 random(5);
    NodeTable table;
    std::set<std::string> reference;
    std::vector<std::string> universe;
    for (int i = 0; i < 600; ++i)
        universe.push_back((i % 3 ? "vm-" : "group-v") + std::to_string(random() % 100000));
    for (int step = 0; step < 4000; ++step) {
        const std::string& id = universe[random() % universe.size()];
        const MobId key(id.c_str());
        const NodeTable::Slot slot = table.Find(key);
        ASSERT_EQ(slot != NodeTable::kNone, reference.count(id) == 1) << id << " at " << step;
        if (slot == NodeTable::kNone) {
            EXPECT_TRUE(table[table.Add(key)].id == key);
            reference.insert(id);
        } else if (random() % 3 == 0) {
            table.Remove(slot);
            reference.erase(id);
        }
        ASSERT_EQ(table.size(), reference.size());
        // Now and then, and then after only a few changes (the order is
        // merged then, not sorted): every lookup, and the order, which for
        // these ids is that of the set.
        if (step % 500 == 0 || step % 500 == 7) {
            for (const std::string& known : universe)
                ASSERT_EQ(table.Find(MobId(known.c_str())) != NodeTable::kNone,
                          reference.count(known) == 1)
                    << known << " at " << step;
            std::vector<std::string> ordered;
            for (const NodeTable::Slot slot : table.Order())
                ordered.emplace_back(table[slot].id.c_str());
            ASSERT_EQ(ordered, std::vector<std::string>(reference.begin(), reference.end()))
                << "at " << step;
        }
    }
}

TEST(MobIdOrder, BytesCompareAsSignedValuesAndAPrefixFirst)
{
    // Eight bytes are compared at a time: differences in the first block,
    // in a later one, in the tail, and bytes on both sides of 0x80.
    const std::pair<std::string, std::string> ordered[] = {
        {"", "a"},
        {"vm-1", "vm-10"},
        {"vm-10", "vm-9"},
        {"\x80", "\x7f"},
        {"\xff", "\x01"},
        {"abcdefgh\x80", "abcdefgh\x7f"},
        {"abcdefghijklmnop", "abcdefghijklmnoq"},
        {"abcdefg\xffzzzzzzzz", "abcdefg\x01"},
        {"datacenter-1", "datacenter-10"},
    };
    MobIdLess less;
    for (const auto& pair : ordered) {
        const MobId a(pair.first.data(), static_cast<uint32_t>(pair.first.size()));
        const MobId b(pair.second.data(), static_cast<uint32_t>(pair.second.size()));
        EXPECT_TRUE(less(a, b)) << pair.first << " < " << pair.second;
        EXPECT_FALSE(less(b, a)) << pair.second << " < " << pair.first;
        EXPECT_FALSE(less(a, a));
    }
}

} // namespace
} // namespace inventory
} // namespace vzm
