/*
 * Exercises the checked connections, the changed-value setter rule and the enumeration names on a
 * small view model whose signals carry a list. The model registers the list's name before
 * connecting, a worker thread emits, and the test's own thread then processes the events that
 * deliver the copy. A second signal spells the list under an unregistered name, which the queued
 * connection has to refuse.
 */
#include <qt/common/viewmodel/meta_object_support.h>

#include "framework/ui/base/tests/ui_test_support.h"

#include <pyx/contracts.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QVector>

#include <gtest/gtest.h>

#include <thread>

namespace fixture {
// A service result that travels to the GUI thread by value.
using ItemList = QVector<int>;
} // namespace fixture

// The same type under a name without its namespace: moc spells it so in
// the signature, and nothing registers that spelling.
using UnregisteredList = QVector<int>;

namespace {

class FixtureViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Level READ GetLevel WRITE SetLevel NOTIFY LevelChanged)
    Q_PROPERTY(QString Name READ GetName WRITE SetName NOTIFY NameChanged)
public:
    void Connect()
    {
        // Must come before the connection, which looks the type up under the very spelling used in
        // the signal's signature and throws when it is unknown.
        framework::ui::RegisterMetaTypeName<fixture::ItemList>("fixture::ItemList");
        framework::ui::ConnectQueuedChecked(this,
                                            SIGNAL(OnListLoadedSignal(int, fixture::ItemList)),
                                            this, SLOT(OnListLoaded(int, fixture::ItemList)));
    }
    void ConnectUnqueueable()
    {
        framework::ui::ConnectQueuedChecked(this, SIGNAL(OnBadSignal(UnregisteredList)), this,
                                            SLOT(OnBad(UnregisteredList)));
    }

    // The slot writes these and the test reads them. Queued delivery puts both on the test's
    // thread, so they need no lock.
    std::thread::id slotThread;
    fixture::ItemList received;
    int result = 0;

signals:
    void LevelChanged(int value);
    void NameChanged();
    void OnListLoadedSignal(int result, fixture::ItemList list);
    void OnBadSignal(UnregisteredList list);

public slots:
    int GetLevel() { return m_level; }
    void SetLevel(int value)
    {
        // The field is stored before the lambda runs, so the signal carries the new value.
        framework::ui::SetPropertyValue(m_level, value, [&] { emit LevelChanged(m_level); });
    }
    QString GetName() { return m_name; }
    void SetName(QString value)
    {
        framework::ui::SetPropertyValue(m_name, value, [&] { emit NameChanged(); });
    }
    void OnListLoaded(int value, fixture::ItemList list)
    {
        slotThread = std::this_thread::get_id();
        result = value;
        received = list;
    }
    // Matches OnBadSignal, which leaves the unregistered argument type as the only ground for
    // refusing that connection.
    void OnBad(UnregisteredList) {}

private:
    int m_level = 0;
    QString m_name;
};

TEST(MetaObjectSupportTest, SettersAnnounceOnlyChanges)
{
    FixtureViewModel model;
    QSignalSpy level(&model, SIGNAL(LevelChanged(int)));
    QSignalSpy name(&model, SIGNAL(NameChanged()));
    // setProperty goes through the WRITE functions; 0 and an empty name equal the starting values,
    // so neither signal may fire.
    model.setProperty("Level", 0);
    model.setProperty("Name", QString());
    EXPECT_EQ(0, level.count());
    EXPECT_EQ(0, name.count());
    model.setProperty("Level", 3);
    model.setProperty("Level", 3);
    model.setProperty("Name", "a");
    ASSERT_EQ(1, level.count());
    EXPECT_EQ(3, level.at(0).at(0).toInt());
    EXPECT_EQ(1, name.count());
}

TEST(MetaObjectSupportTest, AQueuedResultReachesTheGuiThreadWithItsOwnCopy)
{
    // Queued calls are delivered through the application's event processing, so an application
    // object has to exist.
    uitest::EnsureCoreApplication();
    FixtureViewModel model;
    model.Connect();
    fixture::ItemList list{1, 2, 3};
    std::thread worker([&] { emit model.OnListLoadedSignal(7, list); });
    // Joining first means the emission is complete before the list is edited, so there is no race.
    // QVector shares its data until a write, and the write of 99 detaches the test's list from the
    // queued copy.
    worker.join();
    list[0] = 99; // the emitter's list changes after the emission
    EXPECT_EQ(0, model.result) << "a queued slot ran on the emitting thread";

    QElapsedTimer timer;
    timer.start();
    // The slot sets the result to 7, which ends the loop; if it never runs, the time limit does
    // and the next check fails.
    while (model.result == 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(7, model.result);
    EXPECT_EQ(std::this_thread::get_id(), model.slotThread);
    EXPECT_EQ((fixture::ItemList{1, 2, 3}), model.received);
}

TEST(MetaObjectSupportTest, RefusedConnectionsBreakTheInvariant)
{
    FixtureViewModel model;
    EXPECT_THROW(model.ConnectUnqueueable(), code_contracts::InvariantViolationException);
    EXPECT_THROW(framework::ui::ConnectChecked(&model, SIGNAL(NoSuchSignal()), &model,
                                               SLOT(OnBad(UnregisteredList))),
                 code_contracts::InvariantViolationException);
    // NameChanged has no arguments, so the argument check passes and the refusal comes from the
    // missing slot.
    EXPECT_THROW(framework::ui::ConnectQueuedChecked(&model, SIGNAL(NameChanged()), &model,
                                                     SLOT(NoSuchSlot())),
                 code_contracts::InvariantViolationException);
    // GetName is declared as a slot, so it can be connected by name; its return value is dropped.
    EXPECT_NO_THROW(
        framework::ui::ConnectChecked(&model, SIGNAL(NameChanged()), &model, SLOT(GetName())));
}

} // namespace

#include "meta_object_support_test.moc"

namespace {

// An enumeration's name becomes another name of int: nothing of this
// module stays in Qt's registry, and its values pass as numbers.
TEST(MetaObjectSupportTest, EnumerationNamesAreNamesOfInt)
{
    EXPECT_EQ(QMetaType::Int, framework::ui::RegisterEnumTypeName("FixtureLevel::Type"));
    EXPECT_EQ(QMetaType::Int, QMetaType::type("FixtureLevel::Type"));
    EXPECT_EQ(QMetaType::Int, framework::ui::RegisterEnumTypeName("FixtureLevel::Type"))
        << "registering again is harmless";
    // A null pointer asks for a default-constructed value of the given type, so only the id
    // decides what the variant reports.
    const QVariant value(QMetaType::type("FixtureLevel::Type"), nullptr);
    EXPECT_EQ(QVariant::Int, value.type());

    // A name that already names a type keeps it.
    EXPECT_EQ(QMetaType::QString, framework::ui::RegisterEnumTypeName("QString"));
    // The name already belongs to a list type, and the call below must answer that id instead of
    // turning the name into int.
    const int list = qRegisterMetaType<fixture::ItemList>("fixture::EnumNameItemList");
    EXPECT_EQ(list, framework::ui::RegisterEnumTypeName("fixture::EnumNameItemList"));
}

} // namespace
