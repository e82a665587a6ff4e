/*
 * Runs the conformance check over small fixture classes and over the lock object and the
 * enumeration wrappers. ScanArea keeps the table that ScanAreaSpec returns, and the other fixtures
 * are copies of it that depart from that table in one place. No fixture is instantiated, as the
 * check reads only the static meta-object. Renamed puts the table under a copy's class name, so
 * that the name itself is no difference, and Joined makes one text of the result, empty when the
 * class conforms. The item list type has to be registered before ScanArea can pass.
 */
#include <qt/common/conformance/meta_object_conformance.h>

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <testsupport/ui_core_interfaces.h>

#include <QObject>
#include <QVariantMap>
#include <QVector>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixture {
using ItemList = QVector<int>;
} // namespace fixture
using UnregisteredItems = QVector<int>;

namespace {

using namespace framework::ui::conformance;

// One small page section, declared as its table says.
class ScanArea : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks NOTIFY NetworkDisksChanged)
    Q_PROPERTY(int Count READ GetCount NOTIFY CountChanged)
signals:
    // Unnamed here and in the table, since the checker compares parameter names too.
    void NetworkDisksChanged(bool);
    void CountChanged();
    // The name ends in "Signal", so the checker also asks whether the argument types are
    // registered. moc records the type as it is spelled here, namespace included.
    void OnLoadedSignal(int result, fixture::ItemList list);
public slots:
    bool GetNetworkDisks() { return false; }
    void SetNetworkDisks(bool value) { (void)value; }
    int GetCount() { return 0; }
    // The table writes this result as QMap<QString,QVariant>; the two spellings match by meta-type
    // id.
    QVariantMap GetMap() { return {}; }
protected slots:
    // The one slot that is not public, which gives the access comparison something to tell apart.
    void Update() {}
};

// The order of the entries matters to the tests below: they change signalList[2] and take off the
// last slot, Update().
const ClassSpec& ScanAreaSpec()
{
    static const ClassSpec spec{
        "ScanArea",
        "QObject",
        {{"NetworkDisks", "bool", PropertyKind::ReadWrite, "NetworkDisksChanged(bool)"},
         {"Count", "int", PropertyKind::Read, "CountChanged()"}},
        {{"NetworkDisksChanged(bool)", "", Access::Public},
         {"CountChanged()", "", Access::Public},
         {"OnLoadedSignal(int result, fixture::ItemList list)", "", Access::Public}},
        {{"GetNetworkDisks()", "bool", Access::Public},
         {"SetNetworkDisks(bool value)", "", Access::Public},
         {"GetCount()", "int", Access::Public},
         {"GetMap()", "QMap<QString,QVariant>", Access::Public},
         {"Update()", "", Access::Protected}},
        {},
    };
    return spec;
}

// Broken copies, each with one fault.
class MissingNotify : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks)
    Q_PROPERTY(int Count READ GetCount NOTIFY CountChanged)
signals:
    // The signal itself stays, so only the property's link to it differs from the table.
    void NetworkDisksChanged(bool);
    void CountChanged();
    void OnLoadedSignal(int result, fixture::ItemList list);
public slots:
    bool GetNetworkDisks() { return false; }
    void SetNetworkDisks(bool value) { (void)value; }
    int GetCount() { return 0; }
    QVariantMap GetMap() { return {}; }
protected slots:
    void Update() {}
};

class RenamedParameter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks NOTIFY NetworkDisksChanged)
    Q_PROPERTY(int Count READ GetCount NOTIFY CountChanged)
signals:
    void NetworkDisksChanged(bool);
    void CountChanged();
    void OnLoadedSignal(int result, fixture::ItemList list);
public slots:
    bool GetNetworkDisks() { return false; }
    // The types still match, so the slot is found and only the parameter's name is reported.
    void SetNetworkDisks(bool enabled) { (void)enabled; }
    int GetCount() { return 0; }
    QVariantMap GetMap() { return {}; }
protected slots:
    void Update() {}
};

class WrongResult : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks NOTIFY NetworkDisksChanged)
    Q_PROPERTY(int Count READ GetCount NOTIFY CountChanged)
signals:
    void NetworkDisksChanged(bool);
    void CountChanged();
    void OnLoadedSignal(int result, fixture::ItemList list);
public slots:
    bool GetNetworkDisks() { return false; }
    void SetNetworkDisks(bool value) { (void)value; }
    int GetCount() { return 0; }
    // The result type plays no part in finding a slot, so this is reported as a wrong result and
    // not as a missing slot.
    QString GetMap() { return {}; }
protected slots:
    void Update() {}
};

class WriteOnRead : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks NOTIFY NetworkDisksChanged)
    Q_PROPERTY(int Count READ GetCount WRITE SetCount NOTIFY CountChanged)
signals:
    void NetworkDisksChanged(bool);
    void CountChanged();
    void OnLoadedSignal(int result, fixture::ItemList list);
public slots:
    bool GetNetworkDisks() { return false; }
    void SetNetworkDisks(bool value) { (void)value; }
    int GetCount() { return 0; }
    QVariantMap GetMap() { return {}; }
protected slots:
    void Update() {}

public:
    // A plain function and not a slot; as a slot it would also be reported as undeclared.
    void SetCount(int) {}
};

// The queued signal's list type spelled without its namespace.
class UnqueueableArgument : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        bool NetworkDisks READ GetNetworkDisks WRITE SetNetworkDisks NOTIFY NetworkDisksChanged)
    Q_PROPERTY(int Count READ GetCount NOTIFY CountChanged)
signals:
    void NetworkDisksChanged(bool);
    void CountChanged();
    // The same C++ type as fixture::ItemList, but the meta-object holds the spelling. The names
    // differ and this one has no meta-type id, so the table's signal finds no match.
    void OnLoadedSignal(int result, UnregisteredItems list);
public slots:
    bool GetNetworkDisks() { return false; }
    void SetNetworkDisks(bool value) { (void)value; }
    int GetCount() { return 0; }
    QVariantMap GetMap() { return {}; }
protected slots:
    void Update() {}
};

// No lines give an empty text, so a comparison with "" prints all the differences when it fails.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The table of a copy: the section's table under the copy's class name.
ClassSpec Renamed(const char* className)
{
    ClassSpec spec = ScanAreaSpec();
    spec.className = className;
    return spec;
}

TEST(MetaObjectConformanceTest, TheCheckerCatchesEachBrokenCopy)
{
    // Has to come before the check of ScanArea: without a registration, OnLoadedSignal would be
    // reported as carrying an unregistered type.
    qRegisterMetaType<fixture::ItemList>("fixture::ItemList");
    EXPECT_EQ("", Joined(CheckConformance(ScanArea::staticMetaObject, ScanAreaSpec())));

    struct Case
    {
        const QMetaObject* meta;
        const char* className;
        const char* fault;
    };
    // Each fault is searched for as a part of the result, so other lines may stand beside it.
    // UnqueueableArgument, for one, also has its own OnLoadedSignal reported as undeclared.
    const Case cases[] = {
        {&MissingNotify::staticMetaObject, "MissingNotify",
         "property NetworkDisks notifies nothing, expected NetworkDisksChanged(bool)"},
        {&RenamedParameter::staticMetaObject, "RenamedParameter",
         "slot SetNetworkDisks(bool) names parameter 0 'enabled', expected 'value'"},
        {&WrongResult::staticMetaObject, "WrongResult",
         "slot GetMap() returns QString, expected QMap<QString,QVariant>"},
        {&WriteOnRead::staticMetaObject, "WriteOnRead", "property Count has a WRITE accessor"},
        {&UnqueueableArgument::staticMetaObject, "UnqueueableArgument",
         "signal OnLoadedSignal(int,fixture::ItemList) is missing"},
    };
    for (const Case& c : cases) {
        const std::string found = Joined(CheckConformance(*c.meta, Renamed(c.className)));
        EXPECT_NE(std::string::npos, found.find(c.fault)) << c.className << ":\n" << found;
    }

    // A table that itself spells the type without its namespace still
    // fails: nothing registers that name, so the signal cannot be queued.
    ClassSpec spec = Renamed("UnqueueableArgument");
    // Entry 2 is OnLoadedSignal. Table and class now agree on the spelling, so the signal is found
    // and the registration check is reached.
    spec.signalList[2].declaration = "OnLoadedSignal(int result, UnregisteredItems list)";
    const std::string found = Joined(CheckConformance(UnqueueableArgument::staticMetaObject, spec));
    EXPECT_NE(std::string::npos,
              found.find("carries UnregisteredItems, which is not registered and cannot be queued"))
        << found;
}

TEST(MetaObjectConformanceTest, ExtraAndWrongClassMembersAreReported)
{
    ClassSpec spec = ScanAreaSpec();
    spec.className = "ui::ScanArea";
    // Takes off Update(), the last entry, to list it again as public while the class declares it
    // protected.
    spec.slotList.pop_back();
    spec.slotList.push_back({"Update()", "", Access::Public});
    // ScanArea has no enumerations, so this one entry gives two lines: the wrong count and the
    // missing name.
    spec.enums.push_back({"Mode", false, "A=0"});
    const std::string found = Joined(CheckConformance(ScanArea::staticMetaObject, spec));
    for (const char* fault : {"class name is ScanArea, expected ui::ScanArea",
                              "slot Update() is protected, expected public",
                              "0 enumerations, expected 1", "enumeration Mode is missing"})
        EXPECT_NE(std::string::npos, found.find(fault)) << fault << "\n" << found;

    // A fresh copy undoes the changes above. With its entry gone, Update() is left unmatched and
    // comes out as undeclared.
    spec = ScanAreaSpec();
    spec.slotList.pop_back();
    EXPECT_NE(std::string::npos, Joined(CheckConformance(ScanArea::staticMetaObject, spec))
                                     .find("undeclared slot Update()"));
}

TEST(MetaObjectConformanceTest, TheLockObjectAndTheWrappersConform)
{
    EXPECT_EQ("", Joined(CheckConformance(ui::QLockFieldData::staticMetaObject,
                                          LockFieldDataInterface())));
    // Wrappers and tables are paired by index, so entry i of both has to describe the same
    // enumeration.
    const auto* wrappers = framework::ui::enums::ScriptableEnums();
    const std::vector<ClassSpec>& specs = ScriptableEnumInterfaces();
    // Ends the test on a wrong count, before the loop uses the number of tables to index the
    // wrappers.
    ASSERT_EQ(34u, specs.size());
    for (size_t i = 0; i < specs.size(); ++i)
        EXPECT_EQ("", Joined(CheckConformance(*wrappers[i].metaObject, specs[i])));
}

} // namespace

// The fixtures above are only read through their static meta-objects, so the
// virtual functions moc writes for them, local to this file, are never called.
#pragma GCC diagnostic ignored "-Wunused-function"
#include "meta_object_conformance_test.moc"
