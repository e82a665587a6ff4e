// The column updater and the item delegates over a standard item model.
#include "treemodel/columnpropertyupdater/column_property_updater.h"
#include "treemodel/columnpropertyupdater/item_delegates.h"

#include "framework/ui/tests/widgets_test_support.h"

#include <pyx/contracts.h>

#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScriptEngine>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using framework::scriptengine::treemodel::ColumnPropertyUpdater;
using framework::scriptengine::treemodel::ComboBoxEnumItemDelegate;
using framework::scriptengine::treemodel::StandartItemDelegate;

// Repeats the constant that is local to the delegates' source file. The two must stay equal, or
// the texts set here would not be seen as errors.
constexpr int kErrorStatusRole = Qt::UserRole + 4;

// A Qt message handler is a plain function pointer and can capture nothing, so the recorded
// messages live in globals that each test clears first.
std::vector<std::string> g_warnings;
void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings.push_back(text.toStdString());
}

// Keeps the type beside the text, so a test can check the severity and also that no further
// message of another type was sent.
std::vector<std::pair<QtMsgType, std::string>> g_all;
void RecordAll(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    g_all.emplace_back(type, text.toStdString());
}

class ColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.setColumnCount(3);
        model.appendRow({new QStandardItem("a"), new QStandardItem("b"), new QStandardItem("c")});
        tree.setModel(&model);
    }
    // Declared before the model and the tree because widgets need a running application: members
    // are built in this order and destroyed in reverse, so the application goes last.
    uitest::ApplicationGuard m_application;
    QStandardItemModel model;
    QTreeView tree;
};

TEST_F(ColumnsTest, VisibilityAndStretchAreBindableProperties)
{
    // A null view is refused by a contract exception, not by an updater that does nothing.
    EXPECT_THROW(ColumnPropertyUpdater(nullptr, 0, nullptr),
                 code_contracts::RequireViolationException);
    auto* first = new ColumnPropertyUpdater(&tree, 1, &tree);
    auto* second = new ColumnPropertyUpdater(&tree, 2, &tree);
    QSignalSpy visible(first, &ColumnPropertyUpdater::IsVisibleChanged);
    QSignalSpy hidden(first, &ColumnPropertyUpdater::HideColumnSignal);
    EXPECT_TRUE(first->property("IsVisible").toBool());
    // Goes through the property system, as a binding does; one change must emit both signals and
    // hide the column.
    first->setProperty("IsVisible", false);
    EXPECT_EQ(visible.count(), 1);
    ASSERT_EQ(hidden.count(), 1);
    // The hide signal carries the column number given to the constructor, here 1.
    EXPECT_EQ(hidden.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(tree.isColumnHidden(1));
    // Writing the value already held emits nothing, so the count stays at 1.
    first->SetIsVisible(false);
    EXPECT_EQ(visible.count(), 1);
    first->SetIsVisible(true);
    EXPECT_FALSE(tree.isColumnHidden(1));

    const bool initial = tree.header()->stretchLastSection();
    EXPECT_EQ(first->GetStretchLastSection(), initial);
    EXPECT_EQ(second->GetStretchLastSection(), initial);
    // Both updaters act on the one header, yet a write through the second leaves the value stored
    // in the first as it was.
    second->SetStretchLastSection(!initial);
    EXPECT_EQ(tree.header()->stretchLastSection(), !initial);
    EXPECT_EQ(first->GetStretchLastSection(), initial); // its own stored value
}

// A binding that goes with the tree writes the properties while the tree's
// children are deleted: the header, its first child, is already gone.
TEST(ColumnUpdater, WritesWhileTheTreeIsDestroyedLeaveTheFreedHeaderAlone)
{
    uitest::ApplicationGuard application;
    auto* tree = new QTreeView;
    // QObject deletes children in the order they were added, so the sibling must be created before
    // the updater. The other way round, the updater would be gone when the signal comes, the
    // connection would be cut and the lambda would not run.
    auto* sibling = new QObject(tree);
    auto* updater = new ColumnPropertyUpdater(tree, 0, tree);
    bool written = false;
    QObject::connect(sibling, &QObject::destroyed, updater, [updater, &written] {
        // Negating the stored value makes sure this is a real change, not a write that could
        // return early as equal.
        updater->SetStretchLastSection(!updater->GetStretchLastSection());
        updater->SetIsVisible(false);
        written = true;
    });
    delete tree;
    // Proves that the lambda ran; without this the test would also pass if nothing had been
    // written during the destruction.
    EXPECT_TRUE(written);
}

TEST_F(ColumnsTest, BlankErrorTextsCountAsNone)
{
    StandartItemDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 10);
    const QModelIndex cell = model.index(0, 0);
    // Measured before any error text is set, as the reference for the blank case below.
    const QSize plain = delegate.sizeHint(option, cell);
    model.setData(cell, "   ", kErrorStatusRole);
    EXPECT_TRUE(StandartItemDelegate::ErrorText(cell).isEmpty());
    EXPECT_EQ(delegate.sizeHint(option, cell), plain);
    model.setData(cell, "  broken  ", kErrorStatusRole);
    EXPECT_EQ(StandartItemDelegate::ErrorText(cell), "broken");
    // 18 is the icon's 16 pixels plus a margin of 1 above and below; a taller base hint is
    // allowed.
    EXPECT_GE(delegate.sizeHint(option, cell).height(), 18);
}

TEST_F(ColumnsTest, ToolTipsPreferTheErrorText)
{
    auto* delegate = new StandartItemDelegate(&model);
    tree.setItemDelegate(delegate);
    tree.resize(300, 200);
    tree.show();
    const QModelIndex cell = model.index(0, 0);
    model.setData(cell, "model tip", Qt::ToolTipRole);
    // Both texts are set at once, so the first tip shows which of them wins; the blanks around
    // this one must be gone from the tip.
    model.setData(cell, " disk full ", kErrorStatusRole);
    const QRect rect = tree.visualRect(cell);
    QHelpEvent event(QEvent::ToolTip, rect.center(), tree.viewport()->mapToGlobal(rect.center()));
    QStyleOptionViewItem option;
    option.rect = rect;
    // A null event is declined before anything is read from it.
    EXPECT_FALSE(delegate->helpEvent(nullptr, &tree, option, cell));
    EXPECT_TRUE(delegate->helpEvent(&event, &tree, option, cell));
    EXPECT_EQ(QToolTip::text(), "<div>disk full</div>");
    // With the error text emptied, the same event on the same cell falls back to the model's tip.
    model.setData(cell, "", kErrorStatusRole);
    EXPECT_TRUE(delegate->helpEvent(&event, &tree, option, cell));
    EXPECT_EQ(QToolTip::text(), "<div>model tip</div>");
    QToolTip::hideText();
}

TEST_F(ColumnsTest, TheComboDelegateKeepsUnknownValues)
{
    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(Record);
    // The keys are chosen so that string order differs from numeric order, with one that is no
    // number. No localizer is passed, so the names themselves become the shown texts.
    ComboBoxEnumItemDelegate delegate(
        nullptr, nullptr, QVariantMap{{"1", "one"}, {"10", "ten"}, {"2", "two"}, {"x", "bad"}});
    qInstallMessageHandler(previous);
    QStringList order;
    QList<int> values;
    for (const auto& item : delegate.Items()) {
        order << item.text;
        values << item.value;
    }
    // "10" sorts between "1" and "2", and "x" comes last with the value 0.
    EXPECT_EQ(order, (QStringList{"one", "ten", "two", "bad"}));
    EXPECT_EQ(values, (QList<int>{1, 10, 2, 0}));
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_NE(g_warnings[0].find("x"), std::string::npos);

    const QModelIndex cell = model.index(0, 1);
    // Made without a parent widget, so the unique_ptr is the editor's only owner.
    std::unique_ptr<QWidget> editor(delegate.createEditor(nullptr, QStyleOptionViewItem(), cell));
    auto* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(combo, nullptr);
    // QStandardItem keeps one value for the edit and display roles, so this write is also the
    // display text that setEditorData looks up.
    model.setData(cell, "ten");
    delegate.setEditorData(combo, cell);
    // "ten" is the second item, row 1, and writing back stores its number 10, not the row.
    EXPECT_EQ(combo->currentIndex(), 1);
    delegate.setModelData(combo, &model, cell);
    EXPECT_EQ(model.data(cell, Qt::EditRole).toInt(), 10);

    model.setData(cell, "stored by a newer version");
    delegate.setEditorData(combo, cell);
    EXPECT_EQ(combo->currentIndex(), -1);
    // With no row selected the write is skipped, so the cell keeps its text instead of getting the
    // 1 of the first item.
    delegate.setModelData(combo, &model, cell);
    EXPECT_EQ(model.data(cell).toString(), "stored by a newer version");
}

TEST(CreateItemDelegate, OnlyComboEnumDescriptionsMakeADelegate)
{
    uitest::ApplicationGuard application;
    g_all.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordAll);
    QScriptEngine engine;
    QObject parent;
    auto* delegate = framework::scriptengine::treemodel::CreateItemDelegate(
        engine.evaluate("({name: 'combo_enum', params: {mapper: {'2': 'two', '10': 'ten'}}})"),
        nullptr, &parent);
    ASSERT_NE(delegate, nullptr);
    // The delegate belongs to the parent passed in, so the test does not delete it.
    EXPECT_EQ(delegate->parent(), &parent);
    ASSERT_EQ(delegate->Items().size(), 2);
    EXPECT_EQ(delegate->Items()[0].value, 10); // "10" sorts before "2"
    EXPECT_EQ(delegate->Items()[1].text, "two");

    // One script for each refusal, in the order the function checks them: not an object, no name,
    // a name that is no string, an unknown name. The round brackets make the script engine read
    // the braces as an object and not as a block.
    const struct
    {
        const char* script;
        const char* message;
    } refused[] = {
        {"3", "ScriptEngine: CreateItemDelegate: unsupported data type"},
        {"({params: {}})", "ScriptEngine: CreateItemDelegate: unknown delegate type"},
        {"({name: 5})", "ScriptEngine: CreateItemDelegate: unsupported delegate type format"},
        {"({name: 'slider'})",
         "ScriptEngine: CreateItemDelegate: unsupported delegate type: slider"},
    };
    for (const auto& entry : refused) {
        // Cleared for each script, so the count of one below means that a refusal sends a single
        // message.
        g_all.clear();
        EXPECT_EQ(framework::scriptengine::treemodel::CreateItemDelegate(
                      engine.evaluate(entry.script), nullptr, &parent),
                  nullptr)
            << entry.script;
        ASSERT_EQ(g_all.size(), 1u) << entry.script;
        // Compares the whole text, so quotes around "slider" or an extra space would fail here.
        EXPECT_EQ(g_all[0].second, entry.message);
    }
    // A missing name is no authoring fault of the delegate's: debug level only.
    g_all.clear();
    framework::scriptengine::treemodel::CreateItemDelegate(engine.evaluate("({})"), nullptr,
                                                           &parent);
    ASSERT_EQ(g_all.size(), 1u);
    EXPECT_EQ(g_all[0].first, QtDebugMsg);
    qInstallMessageHandler(previous);
}

} // namespace
