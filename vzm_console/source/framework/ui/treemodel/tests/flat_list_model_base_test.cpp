// The flat list base's kept layout change: the persistent indexes follow the
// keys of their rows across a sort or a filter, rows of one key stay apart,
// an index whose key is gone (or whose row had none) becomes invalid, and a
// change that throws is traced and keeps no index.
#include "framework/ui/treemodel/flat_list_model_base.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"

#include <QtCore/QPersistentModelIndex>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// One row per letter; a letter is its row's key, and "-" a row without one.
class Letters final : public framework::ui::FlatListModelBase
{
public:
    Letters() : FlatListModelBase(nullptr, nullptr, nullptr) {}

    // The rows become `rows` in one kept layout change; `before` runs first
    // inside it.
    void Show(const QString& rows, const std::function<void()>& before = {})
    {
        ChangeLayout<QChar>(
            "Test: ",
            [this](int row, QChar& key) {
                key = m_rows[row];
                return key != QLatin1Char('-');
            },
            [&] {
                if (before)
                    before();
                m_rows = rows;
            });
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(QString(m_rows[index.row()]))
                                                          : QVariant();
    }

private:
    QString m_rows;
};

class FlatListModelBaseTest : public uitest::ApplicationGuard, public ::testing::Test
{
protected:
    // The rows of `held` now, -1 for an invalid index.
    static std::vector<int> RowsOf(const std::vector<QPersistentModelIndex>& held)
    {
        std::vector<int> rows;
        for (const QPersistentModelIndex& index : held)
            rows.push_back(index.isValid() ? index.row() : -1);
        return rows;
    }
    std::vector<QPersistentModelIndex> Hold(const std::vector<int>& rows, int column = 0)
    {
        std::vector<QPersistentModelIndex> held;
        for (int row : rows)
            held.emplace_back(model.index(row, column));
        return held;
    }

    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    // No model tester: it holds indexes of its own on every row across a
    // layout change, which would keep every row of a key.
    Letters model;
};

TEST_F(FlatListModelBaseTest, HeldRowsFollowTheirKeys)
{
    struct Case
    {
        const char* name;
        const char* before;
        std::vector<int> held;
        const char* after;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a sort", "abcd", {0, 2, 3}, "dcba", {3, 1, 0}},
        {"a filter", "abcd", {1, 2}, "acd", {-1, 1}},
        {"two indexes of one row", "abc", {1, 1}, "bca", {0, 0}},
        {"equal keys stay apart, in their order", "aab", {0, 1}, "baa", {1, 2}},
        {"a lone key takes the first row of its kind", "aab", {1}, "aba", {0}},
        {"one row left for two of a key", "aab", {0, 1}, "ab", {0, -1}},
        {"a row without a key keeps nothing", "a-b", {1, 2}, "-ba", {-1, 1}},
        {"no rows left", "ab", {0, 1}, "", {-1, -1}},
    };
    for (const Case& c : cases) {
        model.Show(c.before);
        const std::vector<QPersistentModelIndex> held = Hold(c.held);
        model.Show(c.after);
        EXPECT_EQ(c.expected, RowsOf(held)) << c.name;
    }
}

TEST_F(FlatListModelBaseTest, AnIndexKeepsItsColumn)
{
    model.Show("ab");
    const std::vector<QPersistentModelIndex> held = Hold({0}, 1);
    model.Show("ba");
    ASSERT_TRUE(held[0].isValid());
    EXPECT_EQ(1, held[0].row());
    EXPECT_EQ(1, held[0].column());
}

TEST_F(FlatListModelBaseTest, AChangeThatThrowsIsTracedKeepsNoIndexAndStillEnds)
{
    model.Show("abc");
    const std::vector<QPersistentModelIndex> held = Hold({0, 2});
    QSignalSpy about(&model, SIGNAL(layoutAboutToBeChanged()));
    QSignalSpy changed(&model, SIGNAL(layoutChanged()));
    base.Clear();
    model.Show("cba", [] { throw std::runtime_error("broken"); });
    EXPECT_EQ((std::vector<int>{-1, -1}), RowsOf(held));
    EXPECT_EQ(1, about.count());
    EXPECT_EQ(1, changed.count());
    const std::vector<vzm_test::TraceEntry> traced = base.Find("Test: ");
    ASSERT_EQ(1u, traced.size());
    EXPECT_EQ(300u, traced[0].level);
    EXPECT_EQ("UI\tTest: broken", traced[0].text);
    // The rows stayed as they were.
    EXPECT_EQ(QString("a"), model.index(0, 0).data().toString());
}

} // namespace
