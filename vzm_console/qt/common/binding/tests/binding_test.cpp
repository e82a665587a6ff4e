// Property bindings between fixture objects with the kinds of properties
// bindings meet.
#include "qt/common/binding/binding.h"

#include <pyx/contracts.h>

#include <QCoreApplication>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Carries one property for each case the bindings treat differently. The setters that go through
// Set notify only on a real change, silent has no notify signal, and visible notifies on every
// write.
class Fixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool flag READ flag WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(int number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QVariantMap map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(QString silent READ silent WRITE setSilent)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    Q_ENUMS(Mode)
public:
    enum Mode
    {
        Off = 0,
        On = 1,
        Auto = 2
    };
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString& v) { Set(m_text, v, "text", &Fixture::textChanged); }
    bool flag() const { return m_flag; }
    void setFlag(bool v) { Set(m_flag, v, "flag", &Fixture::flagChanged); }
    int number() const { return m_number; }
    void setNumber(int v) { Set(m_number, v, "number", &Fixture::numberChanged); }
    Mode mode() const { return m_mode; }
    void setMode(Mode v) { Set(m_mode, v, "mode", &Fixture::modeChanged); }
    QVariantMap map() const { return m_map; }
    void setMap(const QVariantMap& v) { Set(m_map, v, "map", &Fixture::mapChanged); }
    QString silent() const { return m_silent; }
    void setSilent(const QString& v)
    {
        // Counted like the others, but nothing is emitted, so a binding can write this property
        // and cannot listen to it.
        ++writes["silent"];
        m_silent = v;
    }
    bool visible() const { return m_visible; }
    void setVisible(bool v)
    {
        // There is no comparison here, so a repeated write of the same value is counted and
        // notified as well.
        ++writes["visible"];
        m_visible = v;
        emit visibleChanged();
    }

    // Setter calls by property name, whether or not the value changed. The tests read it to tell a
    // skipped write from one that had no effect.
    std::map<std::string, int> writes;

signals:
    void textChanged();
    void flagChanged();
    void numberChanged();
    void modeChanged();
    void mapChanged();
    void visibleChanged();

private:
    // Counts before comparing, so redundant writes show up in the tests. The field is stored
    // before the signal is emitted, because the binders read the property again while the signal
    // runs.
    template <class T>
    void Set(T& field, const T& value, const char* name, void (Fixture::*signal)())
    {
        ++writes[name];
        if (field == value)
            return;
        field = value;
        emit(this->*signal)();
    }

    QString m_text;
    bool m_flag = false;
    int m_number = 0;
    Mode m_mode = Off;
    QVariantMap m_map;
    QString m_silent;
    bool m_visible = false;
};

using namespace framework::scriptengine;
using namespace framework::scriptengine::utils;

// Global because a Qt message handler is a plain function and cannot carry a reference to the
// test.
std::vector<std::string> g_messages;
void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.push_back(text.toStdString());
}

// Gives each test a view model, a view and an edit inside the view, and records Qt's messages so
// that the tests can count warnings.
class BindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        m_previous = qInstallMessageHandler(Record);
        vm.setObjectName("vm");
        view.setObjectName("view");
        // As a child of view, edit is found by the path "edit.text" from view and is deleted
        // together with it.
        edit = new Fixture(&view);
        edit->setObjectName("edit");
    }
    // The handler is process-wide, so the previous one has to be put back after each test.
    void TearDown() override { qInstallMessageHandler(m_previous); }
    // Counts the messages that contain the text, each of them once.
    size_t Messages(const std::string& part) const
    {
        size_t count = 0;
        for (const auto& message : g_messages)
            count += message.find(part) != std::string::npos;
        return count;
    }

    QtMessageHandler m_previous = nullptr;
    Fixture vm;
    Fixture view;
    Fixture* edit = nullptr;
};

TEST_F(BindingTest, InvalidArgumentsAndWrongPaths)
{
    // The first three rows fail the argument check. In the last two the path breaks off: there is
    // no object called "nothing", and the property "text" holds a string instead of an object.
    const struct
    {
        QObject* sourceRoot;
        QString sourcePath;
        QObject* destRoot;
        QString destPath;
        const char* message;
    } cases[] = {
        {nullptr, "text", edit, "text", "Binding: Failed due to invalid arguments.."},
        {&vm, "", edit, "text", "Binding: Failed due to invalid arguments.."},
        {&vm, "text", edit, "", "Binding: Failed due to invalid arguments.."},
        {&vm, "text", &view, "nothing.text", "Binding: Wrong path in: path="},
        {&vm, "text", &view, "text.x", "Binding: Wrong path in: path="},
    };
    for (const auto& row : cases) {
        // Cleared for each row, so that the count of 1 belongs to this row alone.
        g_messages.clear();
        EXPECT_FALSE(
            Connect(row.sourceRoot, row.sourcePath, row.destRoot, row.destPath, ConnectBothWay));
        EXPECT_EQ(Messages(row.message), 1u) << row.message;
    }
    EXPECT_TRUE(vm.findChildren<ProxyBinder*>().isEmpty());
}

TEST_F(BindingTest, APathReachesDescendantsAndObjectValuedProperties)
{
    // A dynamic property with an object pointer. It leads to vm although vm is not a child of
    // view.
    view.setProperty("holder", QVariant::fromValue<QObject*>(&vm));
    QObject* object = nullptr;
    QString name;
    ASSERT_TRUE(ResolvePropertyPath(&view, "edit.text", object, name));
    EXPECT_EQ(object, edit);
    EXPECT_EQ(name, "text");
    ASSERT_TRUE(ResolvePropertyPath(&view, "holder.flag", object, name));
    EXPECT_EQ(object, &vm);
    // A path with a single part names a property of the root itself.
    ASSERT_TRUE(ResolvePropertyPath(&view, "flag", object, name));
    EXPECT_EQ(object, &view);
}

TEST_F(BindingTest, TwoWayTextAndInitialTransfer)
{
    vm.setText("initial");
    ASSERT_TRUE(Connect(&vm, "text", &view, "edit.text", ConnectBothWay));
    EXPECT_EQ(edit->text(), "initial");
    vm.setText("from vm");
    EXPECT_EQ(edit->text(), "from vm");
    edit->setText("from edit");
    EXPECT_EQ(vm.text(), "from edit");
    // Each change is echoed once to the side it came from, where the values are already equal, so
    // the guard has nothing to report.
    EXPECT_EQ(Messages("cyclic"), 0u);
}

TEST_F(BindingTest, AFailedSourceConnectionLeavesNoBinder)
{
    // The property silent can be read but has no notify signal. PropertyNotifySignal warns about
    // that, and Connect then reports the failed connection, hence one message of each kind.
    EXPECT_FALSE(Connect(&vm, "silent", edit, "text", ConnectOneWay));
    EXPECT_EQ(Messages("Binding: no source notify signal: "), 1u);
    EXPECT_EQ(Messages("Binding: Failed in connection: source="), 1u);
    EXPECT_TRUE(vm.findChildren<ProxyBinder*>().isEmpty());
}

TEST_F(BindingTest, ADestinationWithoutNotifyKeepsTheForwardDirection)
{
    vm.setText("a");
    // The result is false because silent cannot notify the way back, yet the initial transfer was
    // made and the binder remains for later changes of vm.
    EXPECT_FALSE(Connect(&vm, "text", edit, "silent", ConnectBothWay));
    EXPECT_EQ(edit->silent(), "a");
    vm.setText("b");
    EXPECT_EQ(edit->silent(), "b");
}

// Hands every value on as an invalid one.
class InvalidConverter : public IValueConverter
{
public:
    bool Convert(const QVariant&, QVariant& output) override
    {
        output = QVariant();
        // Returning true with an invalid output differs from returning false: Connect and
        // ApplyValue have to check the validity themselves.
        return true;
    }
    bool ConvertBack(const QVariant&, QVariant& output) override
    {
        output = QVariant();
        return true;
    }
};

TEST_F(BindingTest, AnInvalidInitialValueIsNotWritten)
{
    // Creates a dynamic property. Writing an invalid variant to it would remove it, so the text
    // "kept" shows that no write took place.
    edit->setProperty("dynamic", "kept");
    vm.setText("x");
    edit->writes.clear();
    ASSERT_TRUE(Connect(&vm, "text", edit, "dynamic", ConnectOneWay,
                        boost::make_shared<InvalidConverter>()));
    EXPECT_EQ(edit->property("dynamic").toString(), "kept");
    ASSERT_TRUE(
        Connect(&vm, "text", edit, "text", ConnectOneWay, boost::make_shared<InvalidConverter>()));
    // Here the destination is a declared property, and the counter shows that its setter was not
    // called.
    EXPECT_EQ(edit->writes["text"], 0);
}

TEST_F(BindingTest, EnumsBindAsKeyNames)
{
    vm.setMode(Fixture::Auto);
    EXPECT_EQ(ReadPropertyValue(&vm, "mode"), QVariant("Auto"));
    ASSERT_TRUE(Connect(&vm, "mode", edit, "text", ConnectBothWay));
    EXPECT_EQ(edit->text(), "Auto");
    // The text "On" reaches the enum property through setProperty, which turns the key name back
    // into the value 1.
    edit->setText("On");
    EXPECT_EQ(vm.mode(), Fixture::On);
    // A second binding on the same source. The mode is read as "On", and the map gives 1 for it.
    ASSERT_TRUE(Connect(&vm, "mode", edit, "number",
                        QVariantMap{{"Off", 0}, {"On", 1}, {"Auto", 2}}, ConnectBothWay));
    EXPECT_EQ(edit->number(), 1);
    // On the way back the map is searched for the value 2, which gives the key "Auto" and so the
    // mode Auto.
    edit->setNumber(2);
    EXPECT_EQ(vm.mode(), Fixture::Auto);
}

TEST_F(BindingTest, VisibleAndEnabledAreAlwaysRewritten)
{
    vm.setFlag(true);
    ASSERT_TRUE(Connect(&vm, "flag", edit, "visible", ConnectOneWay));
    // Taken after Connect, so that the write of the initial transfer is not counted.
    const int before = edit->writes["visible"];
    emit vm.flagChanged(); // unchanged value, notified again
    EXPECT_EQ(edit->writes["visible"], before + 1);
    // The control case: flag is not a forced name, so the same repeated notification ends at the
    // comparison without a write.
    ASSERT_TRUE(Connect(&vm, "flag", edit, "flag", ConnectOneWay));
    const int flagWrites = edit->writes["flag"];
    emit vm.flagChanged();
    EXPECT_EQ(edit->writes["flag"], flagWrites);
}

TEST_F(BindingTest, OppositeAndTextToBoolBindings)
{
    ASSERT_TRUE(ConnectOpposite(&vm, "flag", edit, "flag", ConnectBothWay));
    // The flag of vm is still false at this point, so the initial transfer writes true.
    EXPECT_TRUE(edit->flag());
    edit->setFlag(false);
    EXPECT_TRUE(vm.flag());
    EXPECT_EQ(Messages("cyclic"), 0u);

    Fixture other;
    other.setText("yes");
    Fixture box;
    ASSERT_TRUE(Connect(&other, "text", &box, "flag", "yes", "no", ConnectBothWay));
    EXPECT_TRUE(box.flag());
    // The text "maybe" converts to false, and the changed flag sends "no" back. That differs from
    // "maybe", but the text is still marked as changing, so it is left alone and one warning is
    // logged.
    other.setText("maybe");
    EXPECT_FALSE(box.flag());
    EXPECT_EQ(other.text(), "maybe");
    EXPECT_EQ(Messages("ProxyBinder: cyclic change detected for: "), 1u);
}

TEST_F(BindingTest, AChainWritesEachPropertyOncePerChange)
{
    Fixture a, b, c;
    ASSERT_TRUE(Connect(&a, "number", &b, "number", ConnectBothWay));
    ASSERT_TRUE(Connect(&b, "number", &c, "number", ConnectBothWay));
    a.writes.clear();
    b.writes.clear();
    c.writes.clear();
    // The 5 goes from a to b and on to c inside this call. Each echo finds an equal value one step
    // back and ends before the setter, so every counter stays at 1.
    a.setNumber(5);
    EXPECT_EQ(b.number(), 5);
    EXPECT_EQ(c.number(), 5);
    EXPECT_EQ(a.writes["number"], 1);
    EXPECT_EQ(b.writes["number"], 1);
    EXPECT_EQ(c.writes["number"], 1);
    // The same chain in the other direction: c writes b, and b writes a.
    c.setNumber(6);
    EXPECT_EQ(a.number(), 6);
    EXPECT_EQ(Messages("cyclic"), 0u);
}

TEST_F(BindingTest, SignalsAndNotifySignals)
{
    // Covers trimming and normalising together: the outer blanks and the one between the
    // parentheses disappear.
    EXPECT_EQ(SignalOrNotifySignal(&vm, "  textChanged( )  "), "2textChanged()");
    EXPECT_EQ(SignalOrNotifySignal(&vm, "flag"), "2flagChanged()");
    EXPECT_EQ(SignalOrNotifySignal(&vm, "gone()"), "");
    EXPECT_EQ(Messages("Binding: no signal: "), 1u);
    EXPECT_EQ(PropertyVariantType(&vm, "flag"), QVariant::Bool);
    EXPECT_EQ(PropertyVariantType(&vm, "nothing"), QVariant::Invalid);
    // A missing object or name is a broken contract and throws, whereas an undeclared property, as
    // in the line before, is an ordinary answer.
    EXPECT_THROW(PropertyVariantType(nullptr, "flag"), code_contracts::RequireViolationException);
    EXPECT_THROW(PropertyVariantType(&vm, ""), code_contracts::RequireViolationException);
    EXPECT_THROW(
        ProxyBinder(&vm, "text", nullptr, "text", boost::make_shared<detail::DefaultConverter>()),
        code_contracts::RequireViolationException);
}

} // namespace

#include "binding_test.moc"
