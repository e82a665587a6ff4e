/*
 * Drives the delegate's tool tip, editor and write-back paths against a real one-column table. The
 * fixture fills three rows, one text too wide for its cell, one with an explicit tool tip and one
 * short, and the tests share that model, view and delegate. Tips are requested by calling
 * helpEvent with a hand-made event, so no mouse movement is needed.
 */
#include "framework/ui/treemodel/item_delegates.h"

#include "framework/ui/tests/widgets_test_support.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

using framework::ui::AutoToolTipItemDelegate;
using framework::ui::DefaultItemDelgate;

class DelegateTest : public ::testing::Test
{
protected:
    DelegateTest()
    {
        model.setColumnCount(1);
        model.appendRow(new QStandardItem("a rather long text that cannot fit in the cell"));
        model.appendRow(new QStandardItem("tip"));
        model.item(1)->setData("  a<b & c  ", Qt::ToolTipRole);
        model.appendRow(new QStandardItem("f"));
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        // At this width row 0 overflows, which is what makes its own text the tip.
        view.setColumnWidth(0, 40);
        view.resize(300, 200);
        view.show();
    }

    // The tool tip shown for row `row` (empty when none was shown).
    QString TipFor(int row)
    {
        // An empty text hides the current tip. QToolTip is global, so without this a tip left from
        // an earlier row could be reported for this one.
        QToolTip::showText(QPoint(), QString());
        const QModelIndex index = model.index(row, 0);
        const QPoint at = view.visualRect(index).center();
        QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(index);
        EXPECT_TRUE(delegate.helpEvent(&event, &view, option, index));
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // Members are built in declaration order and destroyed in reverse, so this one outlives the
    // widgets below.
    uitest::ApplicationGuard application;
    QStandardItemModel model;
    QTableView view;
    DefaultItemDelgate delegate;
};

TEST_F(DelegateTest, ToolTips)
{
    EXPECT_EQ("<div>a rather long text that cannot fit in the cell</div>", TipFor(0));
    EXPECT_EQ("<div>a&lt;b &amp; c</div>", TipFor(1));
    EXPECT_NE("<div>f</div>", TipFor(2));

    QHelpEvent event(QEvent::ToolTip, QPoint(), QPoint());
    QStyleOptionViewItem option;
    // A missing event or view is answered with false.
    EXPECT_FALSE(delegate.helpEvent(nullptr, &view, option, model.index(0, 0)));
    EXPECT_FALSE(delegate.helpEvent(&event, nullptr, option, model.index(0, 0)));
}

TEST_F(DelegateTest, MetaObjects)
{
    const QMetaObject& meta = AutoToolTipItemDelegate::staticMetaObject;
    EXPECT_STREQ("framework::ui::AutoToolTipItemDelegate", meta.className());
    // methodOffset skips the inherited methods, so the difference counts those the class itself
    // declares.
    ASSERT_EQ(1, meta.methodCount() - meta.methodOffset());
    EXPECT_EQ("helpEvent(QHelpEvent*,QAbstractItemView*,QStyleOptionViewItem,QModelIndex)",
              meta.method(meta.methodOffset()).methodSignature().toStdString());
    EXPECT_EQ(&meta, delegate.metaObject());
}

TEST_F(DelegateTest, EditorAndModelData)
{
    QWidget parent;
    QStyleOptionViewItem option;
    QWidget* editor = delegate.createEditor(&parent, option, model.index(2, 0));
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(nullptr, line);
    const QMargins margins = line->textMargins();
    // A font height of 16 without text margins gives 18, or 20 with a frame.
    EXPECT_EQ(line->fontMetrics().height() + margins.top() + margins.bottom() + 2 +
                  (line->hasFrame() ? 2 : 0),
              line->minimumHeight());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    line->setText("  f  ");
    delegate.setModelData(line, &model, model.index(2, 0));
    // The trimmed text equals the stored "f", so nothing is written and no signal goes out.
    EXPECT_EQ(0, changed.count());
    line->setText(" g ");
    delegate.setModelData(line, &model, model.index(2, 0));
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ("g", model.item(2)->text());

    // With false under role 41 the text is stored untrimmed.
    model.item(2)->setData(false, 41);
    changed.clear();
    line->setText(" g ");
    delegate.setModelData(line, &model, model.index(2, 0));
    EXPECT_EQ(" g ", model.item(2)->text());
    delegate.setModelData(line, &model, QModelIndex());

    // A number cell gets Qt's editor.
    model.item(2)->setData(5, Qt::EditRole);
    QWidget* numberEditor = delegate.createEditor(&parent, option, model.index(2, 0));
    EXPECT_EQ(nullptr, qobject_cast<QLineEdit*>(numberEditor));
}

} // namespace
