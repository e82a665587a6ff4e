// The VM state list's item model, checked by Qt's model tester throughout:
// the rows it shows, the filter text and the boxes, sorting, the
// persistent indexes across layout changes, and its bad-input answers.
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include <qt/viewmodels/vmstatelist/tests/vm_list_test_support.h>
#include <testsupport/page_interfaces.h>
#include <testsupport/tree_models.h>

#include <pyx/exceptions.h>

#include <QtCore/QItemSelectionModel>
#include <QtCore/QPointer>
#include <QtCore/QSortFilterProxyModel>
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using StateFilter = ui::vmlist_detail::VmProtectionStateFilter;
using ui::VmListTreeModel;
using ui::vmlist_detail::kColumnName;
using ui::vmlist_detail::kVmListColumnCount;
using vmlisttest::List;
using vmlisttest::ListLocalizer;
using vmlisttest::Record;
using Power = services::PowerState;

// The model with its column table open to the test.
class OpenModel : public VmListTreeModel
{
public:
    using VmListTreeModel::Columns;
    using VmListTreeModel::VmListTreeModel;
};

// Joins the model to a state filter and to Qt's model tester, which listens to the model's signals
// for the whole test. In Fatal mode a breach of the item model rules ends the program at once, so
// each test also checks the signals and indexes behind the steps it makes.
class VmListTreeModelTest : public ::testing::Test
{
protected:
    VmListTreeModelTest()
        : m_filter(new StateFilter), m_model(m_filter),
          m_tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        // As the page connects them.
        QObject::connect(m_filter, SIGNAL(ProtectionStateFilterChanged()), &m_model,
                         SLOT(OnVmProtectionStateFilterChanged()));
        // Both filter signals lead to the same slot, so a test only changes the filter and can
        // read the new rows straight away.
        QObject::connect(m_filter, SIGNAL(ProtectionTypeChanged()), &m_model,
                         SLOT(OnVmProtectionStateFilterChanged()));
    }

    // Gives the model both things it needs before it has rows: a localizer and a list.
    void Show(const services::VmStateList& list)
    {
        m_model.SetLocalizer(m_en.localizer);
        m_model.UpdateTree(list);
    }

    // The names of the shown rows, in display order.
    std::vector<std::string> Names() const
    {
        // Reads through index() and data(), as a view does, so the names show the filter and the
        // sort order together. The row here is the displayed row, not the place in the service's
        // list.
        std::vector<std::string> names;
        for (int row = 0; row < m_model.rowCount(); ++row)
            names.push_back(m_model.index(row, kColumnName).data().toString().toStdString());
        return names;
    }

    // Applies `text` as the pause's end would.
    void ApplyText(const QString& text)
    {
        // SetFilterString only stores the text and starts the pause. Calling the slot directly
        // applies it without waiting, so tests need no running event loop.
        m_model.SetFilterString(text);
        m_model.OnDoFilterStringApplyed();
    }

    // Finds the timer as a child object of the model. The result is null if there is none, so the
    // caller checks it first.
    QTimer* PauseTimer() const { return m_model.findChild<QTimer*>(); }

    // The order of these members matters: the filter is made before the model that takes it, and
    // the model before the tester that watches it. Destruction goes the other way, so the tester
    // is gone before the model.
    uitest::ApplicationGuard m_application;
    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
    ListLocalizer m_en;
    StateFilter* m_filter;
    OpenModel m_model;
    QAbstractItemModelTester m_tester;
};

TEST_F(VmListTreeModelTest, KeepsItsInterface)
{
    using namespace framework::ui::conformance;
    const ClassSpec* spec = FindPageInterface("ui::VmListTreeModel");
    ASSERT_NE(nullptr, spec);
    // The differences are gathered into one string, so a failure prints the whole list and not
    // just the first.
    std::string differences;
    for (const std::string& line : CheckConformance(VmListTreeModel::staticMetaObject, *spec))
        differences += line + "\n";
    EXPECT_EQ("", differences);
}

TEST_F(VmListTreeModelTest, RowsAppearWithTheFirstLocalizerAndEveryColumnIsAlwaysThere)
{
    EXPECT_EQ(0, m_model.rowCount());
    EXPECT_EQ(kVmListColumnCount, m_model.columnCount());
    // The list given before a localizer is kept, not dropped: SetLocalizer below shows these two
    // rows without another UpdateTree.
    m_model.UpdateTree(List({Record(u"a"), Record(u"b")}));
    EXPECT_EQ(0, m_model.rowCount()); // no localizer yet
    EXPECT_TRUE(m_model.GetVisibleRowIndexes().isEmpty());
    m_model.SetLocalizer(m_en.localizer);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Names());
    m_model.UpdateTree(List({}));
    EXPECT_EQ(0, m_model.rowCount());
    EXPECT_EQ(kVmListColumnCount, m_model.columnCount());
}

TEST_F(VmListTreeModelTest, SvmsTemplatesAndManagedMachinesAreNeverShown)
{
    // The first three are left out by machine type or by the managed flag, whatever the filter
    // boxes say. The last machine is display row 0 but place 3 in the service's list, and
    // GetVisibleRowIndexes returns the latter.
    Show(List({Record(u"svm").Type(services::VmType::SVM),
               Record(u"template").Type(services::VmType::Template), Record(u"managed").Managed(),
               Record(u"vm")}));
    EXPECT_EQ((std::vector<std::string>{"vm"}), Names());
    // The rows keep their place in the list.
    EXPECT_EQ((QVector<int>{3}), m_model.GetVisibleRowIndexes());
}

TEST_F(VmListTreeModelTest, TheBoxesShowTheirMachines)
{
    Show(List({Record(u"protected").Protected(), Record(u"running"),
               Record(u"off").Power(Power::PowerOff)}));
    struct Case
    {
        bool isProtected, powerOn, powerOff;
        std::vector<std::string> shown;
    };
    // The power boxes add machines and the protection box narrows the result. With "on" alone,
    // "protected" and "running" show; adding "off" brings in the third; asking for protected ones
    // drops "running", which is on but not protected.
    const Case cases[] = {
        {false, true, false, {"protected", "running"}},
        {false, true, true, {"protected", "running", "off"}},
        {true, true, false, {"protected"}},
        {false, false, true, {"off"}},
    };
    for (const Case& c : cases) {
        // Goes back to the "all" state before each case, then sets the three boxes explicitly, so
        // a case does not depend on the one before it.
        m_filter->SetFilterAll(true);
        m_filter->SetFilterProtected(c.isProtected);
        m_filter->SetFilterPowerOn(c.powerOn);
        m_filter->SetFilterPowerOff(c.powerOff);
        EXPECT_EQ(c.shown, Names()) << c.isProtected << c.powerOn << c.powerOff;
    }
}

TEST_F(VmListTreeModelTest, TheFilterTextSearchesTheActiveColumns)
{
    // The data keeps the columns apart: "online" has the word in its name but an unknown SVM
    // status, while "db" has the status and not the word. A match therefore tells which column was
    // searched.
    Show(List(
        {Record(u"abc").Path(u"/p/1"), Record(u"A.C").Path(u"/p/2"), Record(u"x[y").Path(u"/p/3"),
         Record(u"web").Path(u"/racks/ABC-2"),
         Record(u"online").Path(u"/p/5").Availability(services::AvailabilityStatus::Unknown,
                                                      services::NetworkAvailabilityStatus::Unknown),
         Record(u"db").Path(u"/p/6").Availability(services::AvailabilityStatus::Online,
                                                  services::NetworkAvailabilityStatus::Unknown)}));
    struct Case
    {
        const char* text;
        std::vector<std::string> shown;
    };
    // "a.c" finds "web" only through its path, where it matches "ABC" in any case. "^a" loses that
    // row, because the paths start with a slash and each column's text is matched from its own
    // beginning.
    const Case cases[] = {
        // A regular expression, and plain text in any case.
        {"a.c", {"abc", "A.C", "web"}},
        {"A.C", {"abc", "A.C", "web"}},
        {"^a", {"abc", "A.C"}},
        // Not an expression: plain text only.
        {"[", {"x[y"}},
        // Name and path only: the status texts ("en:svm online") are not
        // searched in the basic set.
        {"svm online", {}},
        {"online", {"online"}},
        {"", {"abc", "A.C", "x[y", "web", "online", "db"}},
    };
    for (const Case& c : cases) {
        ApplyText(c.text);
        EXPECT_EQ(c.shown, Names()) << c.text;
    }
    // The extended file-protection set searches the SVM connection too.
    ApplyText("svm online");
    // Changing the mode alters the set of searched columns and filters again at once, with the
    // text already applied and no pause.
    m_model.SetIsExtendedMode(true);
    EXPECT_EQ((std::vector<std::string>{"db"}), Names());
    // The network set does not.
    m_model.SetProtectionType(ProtectionType::Network);
    EXPECT_TRUE(Names().empty());
    // With the text still "svm online", neither the network set nor the basic file set finds "db";
    // it takes extended mode and file protection together.
    m_model.SetIsExtendedMode(false);
    m_model.SetProtectionType(ProtectionType::File);
    EXPECT_TRUE(Names().empty());
}

TEST_F(VmListTreeModelTest, TheFilterTextAppliesAfterAPauseOnce)
{
    Show(List({Record(u"ab"), Record(u"abc"), Record(u"x")}));
    // The two spies separate the steps: FilterStringChanged comes when a text is set,
    // layoutChanged only when it is applied.
    QSignalSpy relayouts(&m_model, SIGNAL(layoutChanged()));
    QSignalSpy changed(&m_model, SIGNAL(FilterStringChanged()));
    QTimer* pause = PauseTimer();
    ASSERT_NE(nullptr, pause);
    EXPECT_TRUE(pause->isSingleShot());
    EXPECT_FALSE(pause->isActive());

    m_model.SetFilterString("ab");
    EXPECT_TRUE(pause->isActive());
    EXPECT_EQ(500, pause->interval());
    m_model.SetFilterString("abc"); // within the pause: it starts again
    EXPECT_TRUE(pause->isActive());
    // Both texts were announced although the first one is never applied: "ab" was replaced by
    // "abc" before the pause ended.
    EXPECT_EQ(2, changed.count());
    EXPECT_EQ(0, relayouts.count());
    EXPECT_EQ(3, m_model.rowCount()); // nothing applied yet

    // Emits the timer's signal directly instead of waiting half a second. This tests the
    // connection from the timer to the model as well, which ApplyText goes around.
    QMetaObject::invokeMethod(pause, "timeout"); // the pause ends
    EXPECT_EQ((std::vector<std::string>{"abc"}), Names());
    EXPECT_EQ(1, relayouts.count());
    EXPECT_EQ(QString("abc"), m_model.GetFilterString());

    // The same text again changes nothing and starts no pause.
    pause->stop();
    // The timer was stopped by hand just above, because emitting its signal does not stop it. An
    // active timer here could then come only from this call.
    m_model.SetFilterString("abc");
    EXPECT_FALSE(pause->isActive());
    EXPECT_EQ(2, changed.count());
    // An applied text once more relayouts nothing.
    m_model.OnDoFilterStringApplyed();
    EXPECT_EQ(1, relayouts.count());
}

TEST_F(VmListTreeModelTest, SortingByAColumnSurvivesNewListsAndMinusOneIsTheServicesOrder)
{
    Show(List({Record(u"vm10"), Record(u"vm2"), Record(u"vm1")}));
    QSignalSpy relayouts(&m_model, SIGNAL(layoutChanged()));
    m_model.sort(kColumnName, Qt::AscendingOrder);
    // Repeating the sort already in force must do nothing, hence one layout change for two calls.
    m_model.sort(kColumnName, Qt::AscendingOrder);
    EXPECT_EQ(1, relayouts.count());
    // Digits in names compare as numbers: vm2 comes before vm10, which plain text order would
    // reverse.
    EXPECT_EQ((std::vector<std::string>{"vm1", "vm2", "vm10"}), Names());
    m_model.sort(kColumnName, Qt::DescendingOrder);
    EXPECT_EQ((std::vector<std::string>{"vm10", "vm2", "vm1"}), Names());
    // Filtering keeps the order.
    ApplyText("vm1");
    EXPECT_EQ((std::vector<std::string>{"vm10", "vm1"}), Names());
    ApplyText("");
    // The column and direction are kept by the model and applied to the new list, so no second
    // sort() call is needed.
    m_model.UpdateTree(List({Record(u"vm3"), Record(u"vm20"), Record(u"vm4")}));
    EXPECT_EQ((std::vector<std::string>{"vm20", "vm4", "vm3"}), Names());
    // These are the service's places in display order: vm20 was given at 1, vm4 at 2 and vm3 at 0.
    EXPECT_EQ((QVector<int>{1, 2, 0}), m_model.GetVisibleRowIndexes());
    m_model.sort(-1, Qt::AscendingOrder);
    EXPECT_EQ((std::vector<std::string>{"vm3", "vm20", "vm4"}), Names());
    // A column just past the last one is not a sort column either, and the service's order stays.
    m_model.sort(kVmListColumnCount, Qt::AscendingOrder);
    EXPECT_EQ((std::vector<std::string>{"vm3", "vm20", "vm4"}), Names());
}

TEST_F(VmListTreeModelTest, ANewLocalizerRewritesTheTexts)
{
    // One second after the start of 1970 is decades ago, so the age is certain to be in years.
    // Only the beginning of the text is compared, as the number grows with the clock.
    Show(List({Record(u"a").BasesDate(1)}));
    const QModelIndex age = m_model.index(0, ui::vmlist_detail::kColumnBaseDate);
    EXPECT_TRUE(age.data().toString().startsWith("en:years "));
    EXPECT_EQ(QString("en:no tenant"),
              m_model.index(0, ui::vmlist_detail::kColumnTenantName).data().toString());
    ListLocalizer ru(u"ru");
    // The list is not given again. Texts that hold words of the language have to be made anew from
    // the kept records, and the same index then reads the Russian one.
    m_model.SetLocalizer(ru.localizer);
    EXPECT_TRUE(age.data().toString().startsWith("ru:years "));
    EXPECT_EQ(QString("ru:no tenant"),
              m_model.index(0, ui::vmlist_detail::kColumnTenantName).data().toString());
}

TEST_F(VmListTreeModelTest, TheSelectionAndTheCurrentRowFollowTheirMachines)
{
    // A view shares the model's selection, as the page's form does, and a
    // sorting proxy holds indexes of its own.
    QTreeView view;
    view.setModel(&m_model);
    // Must follow setModel, which gives the view a new selection model of its own and would undo
    // this. The shared selection model belongs to the same item model, as the view requires.
    view.setSelectionModel(m_model.GetSelectionModel());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&m_model);
    // With the dynamic sort the proxy reacts to each change of the model by itself, so its mapping
    // and its persistent indexes are exercised by all the steps below.
    proxy.setDynamicSortFilter(true);
    proxy.sort(ui::vmlist_detail::kColumnPath, Qt::DescendingOrder);
    QAbstractItemModelTester proxyTester(&proxy,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    Show(List({Record(u"a"), Record(u"b"), Record(u"c"), Record(u"d"), Record(u"e")}));
    QItemSelectionModel* selection = m_model.GetSelectionModel();
    // The order of selectedRows is not promised, so the names are sorted and the checks compare
    // them as a set.
    const auto selected = [&] {
        std::vector<std::string> names;
        for (const QModelIndex& index : selection->selectedRows(kColumnName))
            names.push_back(index.data().toString().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The current index may be in any column, so its row is read through the name column. No
    // current row gives "(none)", which cannot be mistaken for one of the machine names.
    const auto current = [&] {
        const QModelIndex index = selection->currentIndex();
        return index.isValid()
                   ? m_model.index(index.row(), kColumnName).data().toString().toStdString()
                   : std::string("(none)");
    };
    // The Rows flag selects a row in all its columns. selectedRows counts only such rows and would
    // leave out a single selected cell.
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection->select(m_model.index(1, 0), rows);
    selection->select(m_model.index(3, 0), rows);
    // NoUpdate moves the current row without touching the selection, so the two can be followed
    // separately: "c" is current while "b" and "d" are selected.
    selection->setCurrentIndex(m_model.index(2, 0), QItemSelectionModel::NoUpdate);
    ASSERT_EQ((std::vector<std::string>{"b", "d"}), selected());

    ApplyText("^[bce]$"); // a and d go
    EXPECT_EQ((std::vector<std::string>{"b", "c", "e"}), Names());
    // "d" was selected and is filtered out, so its selection is lost. It does not come back when
    // the row returns after the text is cleared below.
    EXPECT_EQ((std::vector<std::string>{"b"}), selected());
    EXPECT_EQ("c", current());

    // Here "c" stays in the middle while "b" moves from row 0 to row 2. The persistent indexes
    // have to move with it, or the selection would land on "e".
    m_model.sort(kColumnName, Qt::DescendingOrder);
    EXPECT_EQ((std::vector<std::string>{"e", "c", "b"}), Names());
    EXPECT_EQ((std::vector<std::string>{"b"}), selected());
    EXPECT_EQ("c", current());
    ApplyText("");
    EXPECT_EQ((std::vector<std::string>{"e", "d", "c", "b", "a"}), Names());
    EXPECT_EQ((std::vector<std::string>{"b"}), selected());
    // In descending order row 0 is "e", so it joins "b" in the selection.
    selection->select(m_model.index(0, 0), rows); // e

    // A new list: the same machines by id, in new places; c is gone.
    m_model.UpdateTree(List({Record(u"f"), Record(u"e").Path(u"/moved"), Record(u"b")}));
    EXPECT_EQ((std::vector<std::string>{"f", "e", "b"}), Names());
    // Records of the same name have the same id here unless Id() sets another, so "e" is still the
    // same machine although its path and place changed. "c" was the current one and is gone, which
    // leaves no current row.
    EXPECT_EQ((std::vector<std::string>{"b", "e"}), selected());
    EXPECT_EQ("(none)", current());
    EXPECT_EQ(QString("/moved"),
              m_model.index(1, ui::vmlist_detail::kColumnPath).data().toString());

    // The proxy follows every change ("/moved", "/dc/f", "/dc/b").
    ASSERT_EQ(3, proxy.rowCount());
    EXPECT_EQ(QString("e"), proxy.index(0, kColumnName).data().toString());
    EXPECT_EQ(QString("b"), proxy.index(2, kColumnName).data().toString());

    // Another machine under the same name is not the same machine.
    m_model.UpdateTree(List({Record(u"b").Id(u"vm-other"), Record(u"e")}));
    // "b" was selected too, but the new record has another id, so its selection ends with the old
    // machine.
    EXPECT_EQ((std::vector<std::string>{"e"}), selected());
}

TEST_F(VmListTreeModelTest, AColumnThatThrowsIsTracedAndGivesNoValue)
{
    Show(List({Record(u"a")}));
    // The column's text is made by a replaceable function that data() calls on reading. The
    // exception must be caught there, because data() is called from Qt's own code, which is not
    // made to pass exceptions on.
    m_model.Columns()[kColumnName].text = [](const ui::vmlist_detail::VmListItem&) -> QString {
        throw std::runtime_error("broken column");
    };
    // Earlier traces are dropped, so a match below can only come from the read that follows.
    m_base.Clear();
    EXPECT_FALSE(m_model.index(0, kColumnName).data().isValid());
    EXPECT_TRUE(m_base.Traced("UI\tError processing VmListTreeModel::data conversion: broken "
                              "column"));
    // The other columns still answer.
    EXPECT_EQ(QString("/dc/a"), m_model.index(0, ui::vmlist_detail::kColumnPath).data().toString());
}

TEST_F(VmListTreeModelTest, ASortThatThrowsIsTracedAndTheLayoutChangeStillEnds)
{
    Show(List({Record(u"b"), Record(u"a")}));
    // Only the ascending function is replaced, and the test sorts ascending.
    m_model.Columns()[kColumnName].sortAscending = [](ui::vmlist_detail::VmListRows&) {
        throw std::runtime_error("broken sort");
    };
    QSignalSpy about(&m_model, SIGNAL(layoutAboutToBeChanged()));
    QSignalSpy changed(&m_model, SIGNAL(layoutChanged()));
    m_base.Clear();
    m_model.sort(kColumnName, Qt::AscendingOrder);
    EXPECT_TRUE(m_base.Traced("UI\tUpdateLayout: broken sort"));
    // The two signals have to come as a pair even when the sort throws. A view told that the
    // layout is about to change would otherwise wait for an end that never comes.
    EXPECT_EQ(1, about.count());
    EXPECT_EQ(1, changed.count());
    // The rows keep the order they had before the failed sort.
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), Names());
    // A new list is not shown in a sort that cannot be made.
    m_model.UpdateTree(List({Record(u"c")}));
    // The failed column is still the chosen sort, so the new list meets the same exception and no
    // row is shown. Going back to the service's order below needs no sort function, and the kept
    // list appears.
    EXPECT_EQ(0, m_model.rowCount());
    m_model.sort(-1, Qt::AscendingOrder);
    EXPECT_EQ((std::vector<std::string>{"c"}), Names());
}

TEST_F(VmListTreeModelTest, RolesAndIndexesOutsideTheRowsAndColumnsGiveNothing)
{
    Show(List({Record(u"a").Protected()}));
    const QModelIndex name = m_model.index(0, kColumnName);
    // Role 39 gives the same text as the display role.
    EXPECT_EQ(QString("a"), name.data(39).toString());
    EXPECT_FALSE(name.data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(name.data(Qt::DecorationRole).isValid());
    // Column 0 is the one with an icon, while the name column has none. QIcon has no equality
    // operator, so the cache keys are compared, and equal keys mean the very same icon.
    const QIcon icon = qvariant_cast<QIcon>(m_model.index(0, 0).data(Qt::DecorationRole));
    EXPECT_EQ(ui::vmlist_detail::GetProtectionStatusIcon(
                  ui::vmlist_detail::ProtectionCommonStatus::Protected)
                  .cacheKey(),
              icon.cacheKey());
    // The exact set of flags is compared, so a cell that became editable or draggable would fail
    // here too.
    EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, m_model.flags(name));

    // There is one row, so row 1 is already outside. The last two ask for children of a valid
    // cell: the model is flat, and even position (0, 0) does not exist below a parent.
    for (const QModelIndex& outside :
         {m_model.index(1, 0), m_model.index(-1, 0), m_model.index(0, kVmListColumnCount),
          m_model.index(0, -1), m_model.index(0, 0, name),
          m_model.index(0, 0, m_model.index(0, 3))})
        EXPECT_FALSE(outside.isValid());
    EXPECT_EQ(0, m_model.rowCount(name));
    EXPECT_FALSE(m_model.parent(name).isValid());
    EXPECT_FALSE(m_model.data(QModelIndex()).isValid());
    EXPECT_EQ(Qt::NoItemFlags, m_model.flags(QModelIndex()));
    // Read-only.
    EXPECT_FALSE(m_model.setData(name, "b"));
    // The refusals are all told by the return value, and the row count afterwards confirms that
    // nothing was changed.
    EXPECT_FALSE(m_model.setHeaderData(0, Qt::Horizontal, "Name"));
    EXPECT_FALSE(m_model.insertRows(0, 1));
    EXPECT_FALSE(m_model.removeRows(0, 1));
    EXPECT_FALSE(m_model.insertColumns(0, 1));
    EXPECT_FALSE(m_model.removeColumns(0, 1));
    EXPECT_EQ(1, m_model.rowCount());
    // Without column descriptions from a form, no header text.
    EXPECT_FALSE(m_model.headerData(0, Qt::Horizontal).isValid());
}

TEST_F(VmListTreeModelTest, PropertiesSignalOnlyTheirChanges)
{
    QSignalSpy extended(&m_model, SIGNAL(IsExtendedModeChanged()));
    QSignalSpy type(&m_model, SIGNAL(ProtectionTypeChanged()));
    QSignalSpy relayouts(&m_model, SIGNAL(layoutChanged()));
    // These are the values a new model already has, so setting them must be silent. The three
    // counts are summed, which is 0 only if each of them is 0.
    m_model.SetIsExtendedMode(false);
    m_model.SetProtectionType(ProtectionType::File);
    EXPECT_EQ(0, extended.count() + type.count() + relayouts.count());
    // Goes through the Qt property system by name, as bound page code would, and must end in the
    // same setter and signal.
    m_model.setProperty("IsExtendedMode", true);
    m_model.setProperty("ProtectionType", int(ProtectionType::Network));
    EXPECT_EQ(1, extended.count());
    EXPECT_EQ(1, type.count());
    // One layout change for each property, since both affect which columns the filter text
    // searches.
    EXPECT_EQ(2, relayouts.count());
    EXPECT_TRUE(m_model.GetIsExtendedMode());
    EXPECT_EQ(ProtectionType::Network, m_model.GetProtectionType());
    EXPECT_EQ(m_filter, m_model.GetFilter());
    EXPECT_EQ(m_filter, m_model.GetProtectionStateFilter());
}

TEST(VmListTreeModelFactoryTest, TheFaceMakesTheModelThroughTheInstalledFactory)
{
    // This test has no fixture, so it makes sure of the application itself.
    uitest::EnsureApplication();
    StateFilter loose;
    // No page model factory is installed yet, so the call has to throw. The filter on the stack is
    // not taken over.
    EXPECT_THROW(ui::CreateVmListTreeModel(&loose, nullptr), pyx::CheckFailedException);

    testsupport::ScopedPageModels models;
    QObject page;
    // A QPointer becomes null when its object is deleted, which lets the end of the test see who
    // owned the filter.
    QPointer<StateFilter> parentless = new StateFilter;
    ui::IVmListTreeModel* model = ui::CreateVmListTreeModel(parentless, &page);
    ASSERT_NE(nullptr, dynamic_cast<VmListTreeModel*>(model));
    EXPECT_EQ(dynamic_cast<VmListTreeModel*>(model), model->Model());
    EXPECT_EQ(model->Tree().GetItemModel(), model->Model());
    EXPECT_EQ(&page, model->Tree().GetItemModel()->parent());
    EXPECT_EQ(parentless.data(), model->GetProtectionStateFilter());
    // A filter without a parent becomes a child of the model, and the model is a child of the
    // page, so the whole chain goes with the page.
    EXPECT_EQ(model->Tree().GetItemModel(), parentless->parent());
    // A filter with a parent of its own stays with it.
    QObject owner;
    QPointer<StateFilter> owned = new StateFilter(&owner);
    ui::IVmListTreeModel* second = ui::CreateVmListTreeModel(owned, &page);
    EXPECT_EQ(&owner, owned->parent());
    // Deleting a child takes it off its parent's list, so the page does not delete the models
    // again. The adopted filter dies with its model, and the one that belongs to `owner` lives on.
    delete model->Tree().GetItemModel();
    delete second->Tree().GetItemModel();
    EXPECT_TRUE(parentless.isNull());
    EXPECT_FALSE(owned.isNull());
    // A null filter breaks the constructor's contract and throws before a model exists.
    EXPECT_THROW(VmListTreeModel(nullptr), code_contracts::ContractViolationException);
}

} // namespace
