// The scan scope's node tree, checked by Qt's model tester throughout and
// read through the column accessors that the form's script builds: stored
// and shown check states over small trees built by hand, the signals of a
// change, clicks on the boxes of a view, the model against a plain reading
// of the check-state rules over large random trees changed in every way
// the tree can change, and its answers to bad input.
#include <qt/pagemodels/ods/ods_nodes_tree_model.h>

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include <testsupport/screenshots.h>
#include <testsupport/tree_models.h>
#include <treemodel/accessors/accessors.h>
#include <treemodel/column_info.h>

#include <pyx/exceptions.h>

#include <QtCore/QDir>
#include <QtCore/QMap>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionViewItem>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ui::OdsNodesTreeModel;
using Accessor = QSharedPointer<framework::ui::IReadAccessor>;
using Writer = QSharedPointer<framework::ui::IWriteAccessor>;

constexpr int kRole = Qt::CheckStateRole;
// Shown states run 0, 1, 2 as stored states do but with other meanings: a shown 1 is
// PartiallyChecked while a stored 1 follows its parent. The case table below keeps them apart by
// writing digits for stored states and letters for shown ones.
constexpr int U = Qt::Unchecked;
constexpr int P = Qt::PartiallyChecked;
constexpr int C = Qt::Checked;

// The tree column as the VM tree's script describes it: the name, and the
// node's "selection" read and written for the check-state role, checkable.
QSharedPointer<framework::ui::IColumnInfo> SelectionColumn(bool writable = true)
{
    auto builder = framework::ui::ColumnInfoConstruct::Create();
    builder->SetDataAccessor(
        Accessor(new framework::scriptengine::treemodel::ValueReadAccessor(true)), 38);
    builder->SetDataAccessor(Accessor(new framework::ui::FormatPropertyReadAccessor("$(name)")),
                             Qt::DisplayRole);
    builder->SetDataAccessor(
        Accessor(new framework::ui::FormatPropertyReadAccessor("$(selection)")), kRole);
    if (writable)
        builder->SetWriteAccessor(
            Writer(new framework::scriptengine::treemodel::PropertyWriteAccessor("$(selection)")),
            kRole);
    return builder->GetColumnInfo();
}

// A second column with the name only.
QSharedPointer<framework::ui::IColumnInfo> NameColumn()
{
    auto builder = framework::ui::ColumnInfoConstruct::Create();
    builder->SetDataAccessor(Accessor(new framework::ui::FormatPropertyReadAccessor("$(name)")),
                             Qt::DisplayRole);
    return builder->GetColumnInfo();
}

QObject* Node(const QString& name, int selection, const QList<QObject*>& children = {})
{
    auto* object = new QObject();
    object->setProperty("name", name);
    object->setProperty(ui::kOdsNodeSelectionProperty, selection);
    if (!children.isEmpty()) {
        QVariantList list;
        for (QObject* child : children)
            list.append(QVariant::fromValue(child));
        object->setProperty("children", list);
    }
    return object;
}

// top > dc > {h1 > {v1, v2}, h2 > {v3}}, and a second top-level node "other".
// `stored` overrides the stored state 1 of the named nodes.
QObject* SmallTree(const std::map<std::string, int>& stored)
{
    const auto s = [&](const char* name) {
        const auto found = stored.find(name);
        return found == stored.end() ? 1 : found->second;
    };
    const auto n = [&](const char* name, const QList<QObject*>& children = {}) {
        return Node(QString::fromLatin1(name), s(name), children);
    };
    QObject* dc = n("dc", {n("h1", {n("v1"), n("v2")}), n("h2", {n("v3")})});
    return Node("root", 1, {n("top", {dc}), n("other")});
}

// Stored and Shown walk this list, so a node added to SmallTree must be named here too or its
// states go uncompared. The object "root" is left out because it is the tree's root data and not a
// row.
const char* const kSmallNames[] = {"top", "dc", "h1", "v1", "v2", "h2", "v3", "other"};

class OdsNodesTreeModelTest : public ::testing::Test
{
protected:
    // The tester is attached before there is a column or a root, so the model's signals from then
    // on are checked; in Fatal mode a broken model rule ends the run at once.
    OdsNodesTreeModelTest()
        : m_tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        m_model.AddColumnInfo(SelectionColumn());
    }

    void Show(QObject* root) { m_model.SetRootData(root); }

    // Searches depth first by the display text of column 0 and returns the first match, or an
    // invalid index. It relies on unique names and on a readable column 0.
    QModelIndex Find(const std::string& name, const QModelIndex& parent = {}) const
    {
        for (int row = 0; row < m_model.rowCount(parent); ++row) {
            const QModelIndex index = m_model.index(row, 0, parent);
            if (index.data().toString().toStdString() == name)
                return index;
            const QModelIndex below = Find(name, index);
            if (below.isValid())
                return below;
        }
        return {};
    }

    // GetStoredState reads the column itself, past the model's cache, so these maps show what the
    // data objects hold and not what the model remembers.
    std::map<std::string, int> Stored() const
    {
        std::map<std::string, int> states;
        for (const char* name : kSmallNames)
            states[name] = m_model.GetStoredState(Find(name));
        return states;
    }

    std::map<std::string, int> Shown() const
    {
        std::map<std::string, int> states;
        for (const char* name : kSmallNames)
            states[name] = m_model.GetShownState(Find(name)).toInt();
        return states;
    }

    // Members are built in this order and destroyed in reverse: the application and the services
    // stand before the model is made, and the tester, which watches the model, comes last and goes
    // first.
    uitest::ApplicationGuard m_app;
    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
    OdsNodesTreeModel m_model;
    QAbstractItemModelTester m_tester;
};

// One row of the table: the tree's starting states, an optional change, and both maps expected
// after it. A null `node` means that nothing is set and the starting tree itself is judged.
struct StateCase
{
    const char* name;
    std::map<std::string, int> initial;
    // The node set and the value set, or none.
    const char* node;
    QVariant value;
    std::map<std::string, int> stored;
    std::map<std::string, int> shown;
};

TEST_F(OdsNodesTreeModelTest, StoredAndShownStates)
{
    const auto all = [](int state) {
        std::map<std::string, int> states;
        for (const char* name : kSmallNames)
            states[name] = state;
        return states;
    };
    const auto with = [](std::map<std::string, int> states,
                         const std::map<std::string, int>& changes) {
        for (const auto& change : changes)
            states[change.first] = change.second;
        return states;
    };
    // Worked through for unchecking v1 under an excluded h1: v1's parent is effectively 0, not 2,
    // so v1 goes from 2 to 1. h1 still counts as one exclusion below dc and top, which show P; h2
    // and v3 inherit top's 2 with nothing excluded below them and show C.
    const StateCase cases[] = {
        {"a top-level node that follows its parent shows Unchecked",
         {},
         nullptr,
         {},
         all(1),
         all(U)},
        {"checking stores 2 on the node and 1 below it",
         {{"h1", 0}, {"v1", 0}, {"h2", 2}, {"v3", 0}},
         "dc",
         C,
         with(all(1), {{"dc", 2}}),
         with(all(C), {{"top", U}, {"other", U}})},
        {"unchecking a child of an included node stores 0",
         {{"h1", 2}},
         "v1",
         U,
         with(all(1), {{"h1", 2}, {"v1", 0}}),
         with(all(U), {{"h1", P}, {"v2", C}})},
        {"unchecking a node whose parent is not included stores 1",
         {{"v1", 2}},
         "v1",
         U,
         all(1),
         all(U)},
        {"unchecking under an excluded parent stores 1",
         {{"top", 2}, {"h1", 0}, {"v1", 2}},
         "v1",
         U,
         with(all(1), {{"top", 2}, {"h1", 0}}),
         with(all(P), {{"h1", U}, {"v1", U}, {"v2", U}, {"h2", C}, {"v3", C}, {"other", U}})},
        {"unchecking a top-level node stores 1 on it and below it",
         {{"top", 2}, {"v2", 0}},
         "top",
         U,
         all(1),
         all(U)},
        {"an exclusion deep down makes every included node above it partial",
         {{"top", 2}, {"v3", 0}},
         nullptr,
         {},
         with(all(1), {{"top", 2}, {"v3", 0}}),
         with(all(C), {{"top", P}, {"dc", P}, {"h2", P}, {"v3", U}, {"other", U}})},
        {"partial display flows only downwards from included nodes",
         {{"v1", 0}, {"h2", 2}},
         nullptr,
         {},
         with(all(1), {{"v1", 0}, {"h2", 2}}),
         with(all(U), {{"h2", C}, {"v3", C}})},
        {"an excluded node under an included one ends the inclusion there",
         {{"top", 2}, {"dc", 0}, {"h1", 2}, {"v1", 0}},
         nullptr,
         {},
         with(all(1), {{"top", 2}, {"dc", 0}, {"h1", 2}, {"v1", 0}}),
         with(all(U), {{"top", P}, {"h1", P}, {"v2", C}})},
        {"PartiallyChecked through setData stores 2",
         {{"v1", 0}},
         "h1",
         P,
         with(all(1), {{"h1", 2}}),
         with(all(U), {{"h1", C}, {"v1", C}, {"v2", C}})},
        {"any other number checks",
         {},
         "v3",
         7,
         with(all(1), {{"v3", 2}}),
         with(all(U), {{"v3", C}})},
        {"a check state as an enumeration value is taken",
         {{"h1", 2}},
         "v2",
         QVariant::fromValue(Qt::Unchecked),
         with(all(1), {{"h1", 2}, {"v2", 0}}),
         with(all(U), {{"h1", P}, {"v1", C}})},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same model takes a new root for each case, so no cached state of the previous tree
        // may survive the reset.
        Show(SmallTree(c.initial));
        // Read once before the change, so that the change updates what was
        // read rather than starting afresh.
        Shown();
        if (c.node != nullptr) {
            EXPECT_TRUE(m_model.setData(Find(c.node), c.value, kRole));
        }
        EXPECT_EQ(c.stored, Stored());
        EXPECT_EQ(c.shown, Shown());
        // The same answers read afresh from a tree with those stored states.
        Show(SmallTree(c.stored));
        EXPECT_EQ(c.shown, Shown());
    }
}

// What a change announces, by the names of the first and last row of each
// dataChanged, and what its receivers read meanwhile.
TEST_F(OdsNodesTreeModelTest, AChangeAnnouncesTheNodeEachParentsChildrenAndEveryAncestor)
{
    // "^" marks an announcement that IsAnnouncingAncestors() calls an
    // ancestor's; each row's stored state as its receivers read it follows,
    // and "+" when the model's DataIsChanged came with it (its data changed;
    // an ancestor's shown state alone does not count).
    struct
    {
        const char* name;
        const char* node;
        int value;
        std::vector<std::string> announced;
    } cases[] = {
        // The subtree as one range per parent, each child's subtree first.
        {"a container",
         "dc",
         C,
         {"dc..dc 2 +", "v1..v2 1 1 +", "v3..v3 1 +", "h1..h2 1 1 +", "^top..top 2"}},
        {"a machine", "v3", U, {"v3..v3 0 +", "^h2..h2 1", "^dc..dc 1", "^top..top 2"}},
        {"a top-level node", "other", C, {"other..other 2 +"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With top at 2 every row below it is effectively included, which is why unchecking v3
        // stores 0 and not 1.
        Show(SmallTree({{"top", 2}}));
        QSignalSpy spy(&m_model, &QAbstractItemModel::dataChanged);
        QSignalSpy changed(&m_model, &framework::ui::TreeModelBase::DataIsChanged);
        std::vector<std::string> announced;
        // Qt calls receivers in the order they were connected, which is what lets the lambda look
        // into both spies for the notice at hand.
        const QMetaObject::Connection watch = QObject::connect(
            &m_model, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex& first, const QModelIndex& last) {
                std::string line = m_model.IsAnnouncingAncestors() ? "^" : "";
                line += first.data().toString().toStdString() + ".." +
                        last.data().toString().toStdString();
                for (int row = first.row(); row <= last.row(); ++row) {
                    int state = -1;
                    EXPECT_TRUE(m_model.GetRowStoredState(first.sibling(row, 0), state));
                    line += " " + std::to_string(state);
                }
                // The model's own receiver has run before this one.
                if (!changed.isEmpty()) {
                    line += " +";
                    // Emptied after each line, so that a "+" belongs to one dataChanged and a
                    // notice sent after the last one is caught by the check at the end.
                    changed.clear();
                }
                announced.push_back(line);
            });
        // For dc the five announcements are the node, the children of h1, of h2 and of dc, and
        // top. By the first of them the column already holds the new states, since setData writes
        // the subtree before it emits.
        ASSERT_TRUE(m_model.SetCheckState(Find(c.node), Qt::CheckState(c.value)));
        QObject::disconnect(watch);
        EXPECT_EQ(c.announced, announced);
        EXPECT_EQ(int(announced.size()), spy.count());
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_FALSE(m_model.IsAnnouncingAncestors());
    }
    {
        SCOPED_TRACE("a change made while an ancestor is announced");
        Show(SmallTree({{"top", 2}}));
        std::vector<std::string> announced;
        // The nested change announces ancestors as well, so without this switch the receiver would
        // call itself again and again.
        bool once = true;
        QSignalSpy changed(&m_model, &framework::ui::TreeModelBase::DataIsChanged);
        const QMetaObject::Connection watch =
            QObject::connect(&m_model, &QAbstractItemModel::dataChanged,
                             [&](const QModelIndex& first, const QModelIndex&) {
                                 announced.push_back((m_model.IsAnnouncingAncestors() ? "^" : "") +
                                                     first.data().toString().toStdString() +
                                                     (changed.isEmpty() ? "" : " +"));
                                 changed.clear();
                                 if (once && m_model.IsAnnouncingAncestors()) {
                                     once = false;
                                     // ASSERT_TRUE returns from the function it stands in, here
                                     // the lambda; the comparison of the lists after the outer
                                     // change still runs.
                                     ASSERT_TRUE(m_model.SetCheckState(Find("v1"), Qt::Unchecked));
                                 }
                             });
        // v3 is reported, then h2 as an ancestor, and there the receiver unchecks v1. That change
        // runs to its end with v1, h1, dc and top before the outer one goes on with dc and top.
        // The "+" on v1 shows that the flag was lowered for the inner row and its DataIsChanged
        // sent.
        ASSERT_TRUE(m_model.SetCheckState(Find("v3"), Qt::Unchecked));
        QObject::disconnect(watch);
        // The receiver's own change is its own, then the outer ancestors
        // are announced as before.
        EXPECT_EQ(
            (std::vector<std::string>{"v3 +", "^h2", "v1 +", "^h1", "^dc", "^top", "^dc", "^top"}),
            announced);
        EXPECT_FALSE(m_model.IsAnnouncingAncestors());
    }
}

// Clicks on the check boxes of a tree view over the model, as the
// administrator picks; the view is kept as
// picks.png in testsupport::ScreenshotFolder("ods_nodes_tree") for a look at the boxes.
TEST_F(OdsNodesTreeModelTest, ClicksOnTheBoxesOfAView)
{
    Show(SmallTree({}));
    QTreeView view;
    view.setModel(&m_model);
    view.expandAll();
    view.resize(320, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto click = [&](const char* name) {
        const QModelIndex index = Find(name);
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.rect = view.visualRect(index);
        // Without this feature the style reserves no place for a check box, and the rectangle
        // asked for next would have no centre to click.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    };
    // From all 1: h1 shows U and the click stores 2; v2 inherits C and the click stores 0; dc
    // shows U, gets 2, and h1 and v2 go back to 1; v3 now inherits C from dc and gets 0.
    click("h1");
    click("v2");
    click("dc");
    click("v3");
    EXPECT_EQ((std::map<std::string, int>{{"top", 1},
                                          {"dc", 2},
                                          {"h1", 1},
                                          {"v1", 1},
                                          {"v2", 1},
                                          {"h2", 1},
                                          {"v3", 0},
                                          {"other", 1}}),
              Stored());
    EXPECT_EQ((std::map<std::string, int>{{"top", U},
                                          {"dc", P},
                                          {"h1", C},
                                          {"v1", C},
                                          {"v2", C},
                                          {"h2", P},
                                          {"v3", U},
                                          {"other", U}}),
              Shown());
    // A click on a partly checked node checks its whole subtree again.
    click("h2");
    // v3 was the one exclusion left. Its reset through h2 takes the count of dc from 1 to 0, so dc
    // turns from P to C.
    EXPECT_EQ(C, m_model.data(Find("dc"), kRole).toInt());
    // Leaves one excluded machine, so that the saved picture holds checked, unchecked and partly
    // checked boxes together.
    click("v1");
    QCoreApplication::processEvents();
    const QString folder = QString::fromStdString(testsupport::ScreenshotFolder("ods_nodes_tree"));
    EXPECT_TRUE(view.grab().save(folder + QStringLiteral("/picks.png")));
}

TEST_F(OdsNodesTreeModelTest, BadInputChangesNothing)
{
    Show(SmallTree({{"h1", 2}, {"v1", 0}}));
    const auto stored = Stored();
    const auto shown = Shown();
    QSignalSpy spy(&m_model, &QAbstractItemModel::dataChanged);
    // Not a number: no check state.
    EXPECT_FALSE(m_model.setData(Find("h1"), QStringLiteral("checked"), kRole));
    // An empty QVariant converts to 0, which equals Qt::Unchecked; the conversion's success flag
    // is what keeps it from unchecking h1.
    EXPECT_FALSE(m_model.setData(Find("h1"), QVariant(), kRole));
    EXPECT_FALSE(m_model.setData(QModelIndex(), C, kRole));
    EXPECT_EQ(0, spy.count());
    EXPECT_EQ(stored, Stored());
    EXPECT_EQ(shown, Shown());

    // A column that cannot store the state refuses the change as a whole.
    m_model.ClearColumnInfo();
    m_model.AddColumnInfo(SelectionColumn(false));
    // SetColumnData fails for dc itself, so setData leaves before ResetSubtree: h1 keeps its 2 and
    // v1 its 0, and no dataChanged goes out.
    EXPECT_FALSE(m_model.SetCheckState(Find("dc"), Qt::Checked));
    EXPECT_EQ(0, spy.count());
    EXPECT_EQ(stored, Stored());
    EXPECT_EQ(shown, Shown());
}

TEST_F(OdsNodesTreeModelTest, AColumnWithoutCheckStateShowsNoCheckBox)
{
    m_model.AddColumnInfo(NameColumn());
    Show(SmallTree({{"h1", 2}, {"v1", 0}}));
    const QModelIndex h1 = Find("h1");
    EXPECT_EQ(P, m_model.data(h1, kRole).toInt());
    // For a column other than 0 the model asks that column for the role; without a value there the
    // answer is invalid, whatever the row's column 0 holds.
    EXPECT_FALSE(m_model.data(h1.sibling(h1.row(), 1), kRole).isValid());
    EXPECT_EQ("h1", m_model.data(h1.sibling(h1.row(), 1)).toString().toStdString());

    // Before the script has set the columns up, no node has a box.
    OdsNodesTreeModel bare;
    // No AddColumnInfo here: the nodes enter the cache with hasValue false, and column 0 then
    // answers an invalid value in place of U.
    bare.SetRootData(SmallTree({{"h1", 2}}));
    EXPECT_FALSE(bare.data(bare.index(0, 0), kRole).isValid());
}

// A column whose reading fails the way a script's conversion does.
class FailingColumn : public framework::ui::IColumnInfo
{
public:
    bool GetHeaderData(int, Qt::Orientation, int, QVariant&) override { return false; }
    bool GetData(const QModelIndex&, int, QVariant&) override
    {
        // data() catches std::logic_error and its subclasses; another kind of exception would pass
        // through to the caller.
        throw std::logic_error("no conversion of the value");
    }
    bool SetData(const QModelIndex&, const QVariant&, int) override { return false; }
    QAbstractItemDelegate* GetItemDelegate() override { return nullptr; }
};

TEST_F(OdsNodesTreeModelTest, AFailedReadIsTracedAndAnsweredEmpty)
{
    Show(SmallTree({}));
    // Find compares display names, which the failing column cannot give, so the indexes are taken
    // beforehand.
    const QModelIndex dc = Find("dc");
    const QModelIndex top = Find("top");
    m_model.ClearColumnInfo();
    m_model.AddColumnInfo(QSharedPointer<FailingColumn>::create());
    // The two roles fail on different paths: the check state while the cache is being built from
    // column 0, the display role in the base's data().
    for (int role : {kRole, int(Qt::DisplayRole)}) {
        SCOPED_TRACE(role);
        m_base.Clear();
        EXPECT_FALSE(m_model.data(dc, role).isValid());
        const auto traced =
            m_base.Find("UI\tError processing OdsNodesTreeModel::data conversion: no conversion "
                        "of the value");
        ASSERT_EQ(1u, traced.size());
        EXPECT_EQ(300u, traced.front().level);
    }
    // The tree reads again once the column can be read.
    m_model.ClearColumnInfo();
    m_model.AddColumnInfo(SelectionColumn());
    EXPECT_EQ(U, m_model.data(top, kRole).toInt());
}

TEST_F(OdsNodesTreeModelTest, MadeThroughItsFaceWithNothingOfItsOwnInTheMetaObject)
{
    QObject owner;
    EXPECT_THROW(ui::CreateOdsNodesTreeModel(&owner), pyx::CheckFailedException);
    testsupport::ScopedPageModels models;
    ui::IOdsNodesTreeModel* made = ui::CreateOdsNodesTreeModel(&owner);
    ASSERT_NE(nullptr, made);
    framework::ui::TreeModelBase* tree = made->Tree().GetTreeModel();
    // Qualified, because the model's own parent(index) hides the QObject one.
    EXPECT_EQ(&owner, tree->QObject::parent());
    EXPECT_NE(nullptr, dynamic_cast<OdsNodesTreeModel*>(tree));
    // Equal meta objects mean that the class declares no Q_OBJECT of its own, and so no signal,
    // slot or property either.
    EXPECT_EQ(&framework::ui::TreeModelBase::staticMetaObject, tree->metaObject());
    EXPECT_EQ(nullptr, tree->GetFilter());
    EXPECT_EQ(0, tree->rowCount());
}

// The check-state rules read plainly, over a tree of its own: every read
// walks ancestors and subtree, every change touches every descendant.
class PlainTree
{
public:
    // `parent` is -1 for a top-level node; -2 marks a node taken out of the tree. Removed entries
    // stay in the vector, because a node's index is its name and the indexes of the others must
    // not shift.
    struct Node
    {
        int stored = 1;
        int parent = -1;
        std::vector<int> children;
    };

    int Effective(int node) const
    {
        const Node& n = nodes[node];
        if (n.stored == 1)
            return n.parent < 0 ? 1 : Effective(n.parent);
        return n.stored;
    }

    int Shown(int node) const
    {
        const int effective = Effective(node);
        if (effective == 0 || effective == 1)
            return U;
        // An included node is partial if a child shows U or P. Looking at the children is enough:
        // an exclusion deeper down makes each included node between them P, which arrives here as
        // a child that is not C.
        for (int child : nodes[node].children)
            if (Shown(child) != C)
                return P;
        return C;
    }

    void Set(int node, int value)
    {
        const Node& n = nodes[node];
        // With a parent that is effectively 2, value 0 stores 0; with another parent or none it
        // stores 1. Values 1 and 2 both store 2, as setData does with PartiallyChecked.
        nodes[node].stored = value != 0 ? 2 : (n.parent >= 0 && Effective(n.parent) == 2 ? 0 : 1);
        Follow(node);
    }

    void Follow(int node)
    {
        for (int child : nodes[node].children) {
            Follow(child);
            nodes[child].stored = 1;
        }
    }

    std::vector<Node> nodes;
};

// Drives the model and PlainTree through the same changes and compares them node by node. Child
// lists of the plain tree must stay in the order of the model's rows, since IndexOf turns a
// position in them into a row number.
class RandomTreeTest : public OdsNodesTreeModelTest
{
protected:
    // `count` nodes below up to 4 top-level nodes, each node's parent drawn
    // among the earlier ones, so depths and widths vary.
    void Build(int count)
    {
        m_plain.nodes.clear();
        std::uniform_int_distribution<int> state(0, 2);
        for (int i = 0; i < count; ++i) {
            PlainTree::Node node;
            node.stored = state(m_random);
            // The first four are top-level; node 10, say, draws its parent from 0 to 9. A parent
            // thus has the lower number, exists when its child is added, and no cycle can arise.
            node.parent = i < 4 ? -1 : std::uniform_int_distribution<int>(0, i - 1)(m_random);
            if (node.parent >= 0)
                m_plain.nodes[node.parent].children.push_back(i);
            m_plain.nodes.push_back(node);
        }
        std::function<QObject*(int)> make = [&](int i) {
            QList<QObject*> children;
            for (int child : m_plain.nodes[i].children)
                children.append(make(child));
            return Node(QString::number(i), m_plain.nodes[i].stored, children);
        };
        QList<QObject*> tops;
        for (int i = 0; i < 4 && i < count; ++i)
            tops.append(make(i));
        Show(Node("root", 1, tops));
    }

    QModelIndex IndexOf(int node) const
    {
        const int parent = m_plain.nodes[node].parent;
        const QModelIndex parentIndex = parent < 0 ? QModelIndex() : IndexOf(parent);
        // Top-level nodes are looked up in m_tops, which stays fixed because the test takes out no
        // node without a parent.
        const std::vector<int>& siblings = parent < 0 ? m_tops : m_plain.nodes[parent].children;
        const int row = int(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
        return m_model.index(row, 0, parentIndex);
    }

    void ExpectSame(const char* after)
    {
        SCOPED_TRACE(after);
        int differences = 0;
        // Stops at five differences: one wrong count can spoil a whole chain of ancestors and
        // flood the output.
        for (int i = 0; i < int(m_plain.nodes.size()) && differences < 5; ++i) {
            if (m_plain.nodes[i].parent == -2)
                continue;
            const QModelIndex index = IndexOf(i);
            const int stored = m_model.GetStoredState(index);
            const int shown = m_model.data(index, kRole).toInt();
            // What receivers of a change read must be what the column holds.
            int kept = -1;
            m_model.GetRowStoredState(index, kept);
            if (stored != m_plain.nodes[i].stored || shown != m_plain.Shown(i) || kept != stored) {
                ++differences;
                ADD_FAILURE() << "node " << i << ": stored " << stored << " shown " << shown
                              << " kept " << kept << ", expected " << m_plain.nodes[i].stored
                              << " and " << m_plain.Shown(i);
            }
        }
    }

    int AnyNode()
    {
        // Draws again when it hits a removed node. The loop can end because the four top-level
        // nodes stay.
        for (;;) {
            const int node =
                std::uniform_int_distribution<int>(0, int(m_plain.nodes.size()) - 1)(m_random);
            if (m_plain.nodes[node].parent != -2)
                return node;
        }
    }

    PlainTree m_plain;
    const std::vector<int> m_tops = {0, 1, 2, 3};
    // A fixed seed gives the same engine output in each run, so a failure can be repeated with the
    // same library.
    std::mt19937 m_random{20261228};
};

TEST_F(RandomTreeTest, AnswersAsThePlainRulesWhateverChanges)
{
    Build(2000);
    // Builds the cache, so the steps that follow test how it is kept up and not just how it is
    // built.
    ExpectSame("the first read");
    std::uniform_int_distribution<int> state(0, 2);
    for (int step = 0; step < 200; ++step) {
        const int node = AnyNode();
        // 0 to 6 set a state, 7 replaces a data object, 8 adds a node and 9 removes one, so about
        // seven steps in ten are clicks.
        const int action = std::uniform_int_distribution<int>(0, 9)(m_random);
        if (action < 7) {
            // A click on a box, or PartiallyChecked from a script.
            const int value = state(m_random);
            ASSERT_TRUE(m_model.setData(IndexOf(node), value, kRole));
            m_plain.Set(node, value);
        } else if (action == 7) {
            // The page puts another data object on the row.
            const int value = state(m_random);
            QObject* replacement = Node(QString::number(node), value);
            m_model.ReplaceData(IndexOf(node), replacement);
            // Just the stored state changes: the plain node keeps its children, so the model's
            // rows below must outlive the replacement too.
            m_plain.nodes[node].stored = value;
        } else if (action == 8) {
            // A new machine below the node.
            const int value = state(m_random);
            const int added = int(m_plain.nodes.size());
            PlainTree::Node plainNode;
            plainNode.stored = value;
            plainNode.parent = node;
            m_plain.nodes.push_back(plainNode);
            m_plain.nodes[node].children.push_back(added);
            m_model.AppendData(Node(QString::number(added), value), IndexOf(node));
        } else {
            // A leaf taken out of the tree.
            PlainTree::Node& plainNode = m_plain.nodes[node];
            // Inner and top-level nodes stay; the step then passes without a change and without
            // the comparison below.
            if (!plainNode.children.empty() || plainNode.parent < 0)
                continue;
            const QModelIndex index = IndexOf(node);
            ASSERT_TRUE(m_model.removeRow(index.row(), index.parent()));
            auto& siblings = m_plain.nodes[plainNode.parent].children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), node));
            // Set last, since the sibling list above is still found through the real parent.
            plainNode.parent = -2;
        }
        // Comparing walks the whole tree, so it is done at steps 0, 20, 40 and so on; a difference
        // therefore points at the changes since the last comparison.
        if (step % 20 == 0)
            ExpectSame("a change");
    }
    ExpectSame("the last change");
}

} // namespace
