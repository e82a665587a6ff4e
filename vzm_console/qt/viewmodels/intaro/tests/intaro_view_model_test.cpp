// The infrastructure list dialog: how it starts from the opener's choice,
// which selections choose an infrastructure, and when accepting asks to
// confirm a changed assignment.
#include <qt/viewmodels/intaro/intaro_view_model.h>

#include <qt/viewmodels/tests/connection_test_support.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QItemSelectionModel>
#include <QtTest/QSignalSpy>

namespace {

using connectiontest::ConnectionTest;
using connectiontest::InfrastructureData;
using connectiontest::InfrastructureDataList;
using State = services::intaro::InfrastructureConnectionState;
using ui::IntaroViewModel;

// Derives the fields from the id so that each can be told apart: "vc-1" gives the server id
// "uuid-vc-1" and the address "vc-1.lab". The server name is built separately, which shows that a
// row's name comes from serverName and not from name.
InfrastructureData Entry(const char* id, const char16_t* server, int32_t state)
{
    InfrastructureData data;
    data.id = id;
    data.name = id;
    data.serverId = (std::string("uuid-") + id).c_str();
    const std::u16string name = std::u16string(u"vCenter ") + server;
    data.serverName = pyx::string16_t(name.data(), static_cast<uint32_t>(name.size()));
    data.address = (std::string(id) + ".lab").c_str();
    data.connectionState = state;
    return data;
}

// The tables below fill this by position. Five neighbouring bools convert silently into each
// other, so reordering the fields would change the meaning of every case without a compile error.
struct Opening
{
    // Empty when no infrastructure was assigned.
    const char* originalId;
    bool originalIntaroMode;
    bool modeSupported;
    bool policy;
    bool ods;
    bool initialCreation;
};

class IntaroViewModelTest : public ConnectionTest
{
protected:
    // Runs before a test body opens a dialog, as the list is read during initialization. Rows 0
    // and 2 are connected and row 1 is not, which gives the tests a valid pair and an invalid
    // single row.
    IntaroViewModelTest()
    {
        // The non-Latin server name makes a faulty UTF-16 conversion visible.
        service->list.push_back(Entry("vc-1", u"один", State::Connected));
        service->list.push_back(Entry("vc-2", u"two", State::NetworkError));
        service->list.push_back(Entry("vc-3", u"three", State::Connected));
    }

    // Goes the way an opener does: the values are put into the creation parameters first, then the
    // factory creates the view model and Initialize() starts it. A test may call it repeatedly,
    // and each call gives a separate model.
    IntaroViewModel& Open(const Opening& opening)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        parameters->m_isInitialCreation = opening.initialCreation;
        parameters->SetProperty(QStringLiteral("OriginalInfrastructureId"),
                                QString::fromUtf8(opening.originalId));
        parameters->SetProperty(QStringLiteral("OriginalIsIntaroMode"), opening.originalIntaroMode);
        parameters->SetProperty(QStringLiteral("IsIntaroModeSupported"), opening.modeSupported);
        parameters->SetProperty(QStringLiteral("IsPolicy"), opening.policy);
        parameters->SetProperty(QStringLiteral("IsOds"), opening.ods);
        boost::shared_ptr<QObject> made;
        ui::IntaroViewModelFactory::Make()->Create(made, parameters);
        auto* model = qobject_cast<IntaroViewModel*>(made.get());
        EXPECT_NE(model, nullptr);
        model->Initialize();
        Attach(*model);
        // The caller gets just a reference, so the owning pointer must be stored; otherwise the
        // model would be destroyed when this function returns.
        m_held.push_back(made);
        return *model;
    }

    // Selects the first cell of each of `rows`, the last one current.
    static void Select(IntaroViewModel& model, const std::vector<int>& rows)
    {
        auto* list = qobject_cast<QAbstractItemModel*>(
            model.property("InfrastructureList").value<QObject*>());
        ASSERT_NE(list, nullptr);
        // The selection model travels as a property of the list. If none is set yet, one is
        // created as a child of the list, so it goes away together with it.
        auto* selection =
            qobject_cast<QItemSelectionModel*>(list->property("SelectionModel").value<QObject*>());
        if (!selection) {
            selection = new QItemSelectionModel(list, list);
            list->setProperty("SelectionModel", QVariant::fromValue<QObject*>(selection));
        }
        // Clearing first makes the result exactly the given rows; an empty vector leaves nothing
        // selected.
        selection->clearSelection();
        // The Select flag adds to the selection without clearing it, so {0, 2} ends with both rows
        // selected.
        for (int row : rows)
            selection->setCurrentIndex(list->index(row, 0), QItemSelectionModel::Select);
    }

private:
    // As a member of the derived fixture it is destroyed before the members of ConnectionTest, so
    // the models go before the fixture's shared state.
    std::vector<boost::shared_ptr<QObject>> m_held;
};

// Covers the start-up rule that Intaro mode needs three things together: no original id, support
// by the page and the original mode. In "an id and Intaro mode" the id "vc-1" alone keeps the mode
// off.
TEST_F(IntaroViewModelTest, StartsFromTheOpenersChoice)
{
    struct Case
    {
        const char* name;
        Opening opening;
        bool intaroMode;
        // True just for the case that starts in Intaro mode, because no row is selected yet in the
        // other ones.
        bool valid;
    } cases[] = {
        {"an infrastructure assigned", {"vc-1", false, true, true, false, false}, false, false},
        {"an id and Intaro mode", {"vc-1", true, true, true, false, false}, false, false},
        {"Intaro mode", {"", true, true, true, false, false}, true, true},
        {"Intaro mode not supported", {"", true, false, true, false, false}, false, false},
        {"nothing assigned", {"", false, true, false, true, false}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntaroViewModel& model = Open(c.opening);
        EXPECT_EQ(model.GetIsIntaroMode(), c.intaroMode);
        EXPECT_EQ(model.GetIsDataValid(), c.valid);
        EXPECT_EQ(model.GetInfrastructureCount(), 3);
        EXPECT_EQ(model.GetOriginalInfrastructureId(), QString::fromUtf8(c.opening.originalId));
        EXPECT_EQ(model.GetIsPolicy(), c.opening.policy);
        EXPECT_EQ(model.GetIsOds(), c.opening.ods);
    }
    EXPECT_TRUE(service->loads.empty()); // the dialog asks the service nothing
    // Matches the trace literally, so rewording it in the view model breaks this test.
    EXPECT_TRUE(Traced("IntaroInfrastructureList: Filling VM list..."));
}

TEST_F(IntaroViewModelTest, TheRowsCarryTheInfrastructuresInTheServicesOrder)
{
    IntaroViewModel& model = Open({"", false, false, true, false, false});
    auto* list =
        qobject_cast<QAbstractItemModel*>(model.property("InfrastructureList").value<QObject*>());
    ASSERT_NE(list, nullptr);
    // Checked with ASSERT because the rows are accessed by index afterwards.
    ASSERT_EQ(list->rowCount(), 3);
    // The list model hands out each row's data object under role 33.
    const QObject* first = list->index(0, 0).data(33).value<QObject*>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->property("id").toString(), QStringLiteral("vc-1"));
    EXPECT_EQ(first->property("name").toString(), QString::fromUtf8("vCenter один"));
    EXPECT_EQ(first->property("uuid").toString(), QStringLiteral("uuid-vc-1"));
    EXPECT_EQ(first->property("address").toString(), QStringLiteral("vc-1.lab"));
    // The entry was given the service's state and the row is compared with the user interface's
    // one, so this covers the mapping between the two enumerations.
    EXPECT_EQ(first->property("state").toInt(), int(IntaroConnectionStateType::Connected));
    const QObject* second = list->index(1, 0).data(33).value<QObject*>();
    ASSERT_NE(second, nullptr);
    // A second, different state shows that the mapping does not give the same value for every row.
    EXPECT_EQ(second->property("state").toInt(), int(IntaroConnectionStateType::NetworkError));
}

// The steps share one model, so each also checks that the previous choice is replaced and not
// merely that a new one is made.
TEST_F(IntaroViewModelTest, OneConnectedRowChoosesItsInfrastructure)
{
    IntaroViewModel& model = Open({"", false, true, true, false, false});
    Select(model, {0});
    EXPECT_EQ(model.GetSelectedInfrastructureId(), QStringLiteral("vc-1"));
    EXPECT_TRUE(model.GetIsDataValid());
    // The row is alone but not connected: the id "vc-1" from the step before must be cleared and
    // the data become invalid again.
    Select(model, {1}); // in NetworkError
    EXPECT_EQ(model.GetSelectedInfrastructureId(), QString());
    EXPECT_FALSE(model.GetIsDataValid());
    // Nothing is selected anew here; validity changes through the IsIntaroModeChanged connection.
    model.SetIsIntaroMode(true); // valid without a row in Intaro mode
    EXPECT_TRUE(model.GetIsDataValid());
    // Has to be off before the next check, since the mode would keep the data valid whatever is
    // selected.
    model.SetIsIntaroMode(false);
    // Both rows are connected, so it is their number and not their state that leaves the id empty.
    Select(model, {0, 2});
    EXPECT_EQ(model.GetSelectedInfrastructureId(), QString());
    EXPECT_FALSE(model.GetIsDataValid());
    Select(model, {2});
    EXPECT_EQ(model.GetSelectedInfrastructureId(), QStringLiteral("vc-3"));
}

TEST_F(IntaroViewModelTest, SelectsTheOriginalInfrastructure)
{
    IntaroViewModel& model = Open({"vc-3", false, false, true, false, false});
    // Selects nothing, but makes sure that the list has a selection model before the original row
    // is looked up.
    Select(model, {});
    auto* list =
        qobject_cast<QAbstractItemModel*>(model.property("InfrastructureList").value<QObject*>());
    // The list asks its view to make the row current.
    QSignalSpy current(list, SIGNAL(OnSetCurrentIndex(QModelIndex)));
    model.SelectOriginalInfrastructure();
    // One signal means one matching row, and the assertion protects the access to current[0]
    // below.
    ASSERT_EQ(current.count(), 1);
    // "vc-3" is the third entry, hence row 2.
    EXPECT_EQ(current[0][0].toModelIndex().row(), 2);
}

// Each case opens a dialog, makes a choice and accepts it. The cases cover the silent ways through
// CompleteSelection, the four warning texts, a cancelled box and the two refusals without a box.
TEST_F(IntaroViewModelTest, AcceptingAsksOnlyWhenAnAssignmentChanges)
{
    struct Case
    {
        const char* name;
        Opening opening;
        int selectRow; // -1: Intaro mode
        // 1 accepts the box and 0 cancels it. The value also guards the cases without a box: where
        // acceptance is expected it is 0, and where refusal is expected it is 1, so an unexpected
        // box would also turn the result around.
        int boxAnswer;
        bool completes;
        const char* textKey; // "" when nothing is asked
    } cases[] = {
        {"initial creation", {"vc-1", false, true, true, false, true}, 2, 0, true, ""},
        {"nothing assigned", {"", false, true, true, false, false}, 2, 0, true, ""},
        {"no change", {"vc-1", false, true, true, false, false}, 0, 0, true, ""},
        {"Intaro mode kept", {"", true, true, true, false, false}, -1, 0, true, ""},
        {"policy to Intaro mode",
         {"vc-1", false, true, true, false, false},
         -1,
         1,
         true,
         "VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage"},
        {"policy to Intaro mode, cancelled",
         {"vc-1", false, true, true, false, false},
         -1,
         0,
         false,
         "VcenterChangedToIntaro_SettingsWillBeLost_PolicyWarningMessage"},
        {"policy from Intaro mode",
         {"", true, true, true, false, false},
         2,
         1,
         true,
         "VcenterChangedFromIntaro_SettingsWillBeLost_PolicyWarningMessage"},
        {"policy to another one",
         {"vc-1", false, true, true, false, false},
         2,
         1,
         true,
         "VcenterChanged_SettingsWillBeLost_PolicyWarningMessage"},
        {"scan task",
         {"vc-1", false, false, false, true, false},
         2,
         1,
         true,
         "VcenterChanged_SettingsWillBeLost_OdsWarningMessage"},
        {"neither", {"vc-1", false, false, false, false, false}, 2, 1, false, ""},
        {"invalid", {"vc-1", false, false, true, false, false}, 1, 1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntaroViewModel& model = Open(c.opening);
        // The form switches Intaro mode off when a row is chosen.
        model.SetIsIntaroMode(c.selectRow < 0);
        // Comes after the mode is set, so the selection is made in the state in which it will be
        // accepted. Row 1 in "invalid" yields no id, because that entry is in NetworkError.
        if (c.selectRow >= 0)
            Select(model, {c.selectRow});
        // Drops what earlier cases recorded, so that the checks below see just the boxes opened by
        // CompleteSelection in this one.
        opened.clear();
        openedWith.clear();
        answer = [&c](QObject&) { return c.boxAnswer; };
        EXPECT_EQ(model.CompleteSelection(), c.completes);
        // An empty key means that no box may appear, and there are then no box properties to
        // check.
        if (!*c.textKey) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        // Demands exactly one box, which also makes openedWith[0] below valid to read.
        ASSERT_EQ(opened, std::vector<std::string>{"MessageBox"});
        const QVariantMap& box = openedWith[0]->m_properties;
        EXPECT_EQ(box.value("Text").toString(), QLatin1String(c.textKey));
        // The title key is the text key plus "_Header", a pairing that all four pairs of texts
        // follow.
        EXPECT_EQ(box.value("Title").toString(), QLatin1String(c.textKey) + "_Header");
        EXPECT_EQ(box.value("Icon").toString(), QStringLiteral("Warning"));
        EXPECT_TRUE(box.value("Ok").toBool());
        EXPECT_TRUE(box.value("Cancel").toBool());
    }
    // Left behind by the "neither" case, the one that reaches the confirmation with both flags
    // off.
    EXPECT_TRUE(
        Traced("ConfirmChangeAssignment: Invalid state. This is neither policy nor ods task."));
}

TEST_F(IntaroViewModelTest, AnEmptyListGivesAnEmptyTree)
{
    // Must come before Open, since the dialog takes the list while it initializes.
    service->list.clear();
    IntaroViewModel& model = Open({"vc-1", false, true, true, false, false});
    auto* list =
        qobject_cast<QAbstractItemModel*>(model.property("InfrastructureList").value<QObject*>());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(model.GetInfrastructureCount(), 0);
    // The opener still names "vc-1", but an original id alone does not make the data valid, and
    // neither does support for Intaro mode while the mode is off.
    EXPECT_FALSE(model.GetIsDataValid());
    model.SelectOriginalInfrastructure(); // finds nothing, changes nothing
    EXPECT_EQ(model.GetSelectedInfrastructureId(), QString());
}

} // namespace
