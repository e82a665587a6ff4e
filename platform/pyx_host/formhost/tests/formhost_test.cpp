// The form loader module loaded as the plug-in loads it.
#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using LoadForm = QWidget* (*)(const QString&, QWidget*);

// Filled by Record while a test runs. It is a global because a Qt message handler is a plain
// function pointer and can carry no fixture object.
std::vector<std::string> g_warnings;

// Keeps the text of warnings and drops every other message, so while it is installed no Qt message
// reaches the usual output.
void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings.push_back(text.toStdString());
}

// Both custom classes name QFrame as their base, but the tests expect a Designer plug-in only for
// VzmFixtureWidget. One load therefore covers a real custom widget and the fallback to the base
// class. Properties marked stdset="0" end up as dynamic properties, readable through property().
const char* const kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Page</class>
 <widget class="QWidget" name="Page">
  <property name="initscript" stdset="0"><string>bind(this, "text")</string></property>
  <layout class="QVBoxLayout" name="layout">
   <item>
    <widget class="QLabel" name="title">
     <property name="text"><string>Title</string></property>
     <property name="loc" stdset="0"><string>page.title</string></property>
     <property name="tt" stdset="0"><string>page.title.tip</string></property>
     <property name="helpid" stdset="0"><number>42</number></property>
     <property name="stylesheetpath" stdset="0"><string>/decl/styles/page.css</string></property>
    </widget>
   </item>
   <item>
    <widget class="QLineEdit" name="name"/>
   </item>
   <item>
    <widget class="VzmAbsentWidget" name="absent"/>
   </item>
   <item>
    <widget class="VzmFixtureWidget" name="custom">
     <property name="caption"><string>from the form</string></property>
    </widget>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget>
   <class>VzmFixtureWidget</class>
   <extends>QFrame</extends>
   <header>vzm_fixture_widget.h</header>
  </customwidget>
  <customwidget>
   <class>VzmAbsentWidget</class>
   <extends>QFrame</extends>
   <header>vzm_absent_widget.h</header>
  </customwidget>
 </customwidgets>
</ui>
)";

class FormhostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps a reference to argc and uses argv for its whole life, so these are
        // static rather than locals of this function.
        static int argc = 1;
        static char name[] = "formhost_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        // As the plug-in adds its "plugins" folder: QUiLoader looks in each
        // library path + "/designer".
        QCoreApplication::addLibraryPath(QStringLiteral(FORMHOST_TEST_PLUGINS));
    }
    void SetUp() override
    {
        m_module = win32::LoadModule(FORMHOST_MODULE_PATH);
        ASSERT_NE(m_module, nullptr);
        // The symbol is found by its unmangled extern "C" name, so the compiler cannot check the
        // cast: LoadForm must be kept in step with the module's signature by hand.
        m_load =
            reinterpret_cast<LoadForm>(win32::GetProcAddress(m_module, "QtUiTools_LoadUIForm"));
        ASSERT_NE(m_load, nullptr);
        g_warnings.clear();
        // Installed last: if an assertion above fails, m_previous stays null, and TearDown, which
        // still runs, then puts Qt's default handler back.
        m_previous = qInstallMessageHandler(Record);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previous);
        // The module stays loaded: its loader is reused by later tests, as in
        // the plug-in, where the library lives as long as the GUI part.
    }

    // Writes `bytes` into the test's temporary folder and returns the full path, ready to hand to
    // m_load.
    QString Form(const std::string& name, const std::string& bytes)
    {
        testsupport::WriteFile(m_temp / name, bytes);
        return QString::fromStdString(m_temp / name);
    }

    win32::ModuleHandle m_module = nullptr;
    LoadForm m_load = nullptr;
    QtMessageHandler m_previous = nullptr;
    testsupport::TempFolder m_temp;
};

TEST_F(FormhostTest, BuildsTheFormAsAChildKeepingNamesAndDynamicProperties)
{
    // Owns the form: a successful load makes it a child of this widget, which deletes it at the
    // end of the test.
    QWidget parent;
    QWidget* form = m_load(Form("page.ui", kForm), &parent);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parent(), &parent);
    EXPECT_EQ(form->objectName(), "Page");
    EXPECT_EQ(form->property("initscript").toString(), "bind(this, \"text\")");
    auto* title = form->findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("loc").toString(), "page.title");
    EXPECT_EQ(title->property("tt").toString(), "page.title.tip");
    EXPECT_EQ(title->property("helpid").toInt(), 42);
    EXPECT_EQ(title->property("stylesheetpath").toString(), "/decl/styles/page.css");
    EXPECT_NE(form->findChild<QLineEdit*>("name"), nullptr);
}

TEST_F(FormhostTest, AMissingDesignerPluginGivesTheBaseClassAndAWarning)
{
    QWidget parent;
    QWidget* form = m_load(Form("page.ui", kForm), &parent);
    ASSERT_NE(form, nullptr);
    QWidget* absent = form->findChild<QWidget*>("absent");
    ASSERT_NE(absent, nullptr);
    // The class name comes from the object really built, so QFrame here shows that the <extends>
    // entry was used.
    EXPECT_STREQ(absent->metaObject()->className(), "QFrame");
    // Each warning adds 0 or 1, however often it names the class, so the sum counts warnings.
    // Exactly one is expected; unrelated warnings add nothing.
    size_t mentions = 0;
    for (const auto& warning : g_warnings)
        mentions += warning.find("VzmAbsentWidget") != std::string::npos;
    EXPECT_EQ(mentions, 1u);
}

TEST_F(FormhostTest, CustomWidgetsComeFromTheDesignerPlugins)
{
    QWidget parent;
    QWidget* form = m_load(Form("page.ui", kForm), &parent);
    ASSERT_NE(form, nullptr);
    QWidget* custom = form->findChild<QWidget*>("custom");
    ASSERT_NE(custom, nullptr);
    // A fallback would report QFrame here, as for the absent widget.
    EXPECT_STREQ(custom->metaObject()->className(), "VzmFixtureWidget");
    EXPECT_EQ(custom->property("caption").toString(), "from the form");
}

TEST_F(FormhostTest, UnreadableOrBrokenFormsGiveNullWithAWarning)
{
    // The first path is never written, so opening fails; the second file opens, but its XML stops
    // inside a tag, so the loader returns null.
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {QString::fromStdString(m_temp / "missing.ui"), "cannot open the form"},
        {Form("broken.ui", "<ui version=\"4.0\"><widget"), "cannot build the form"},
    };
    for (const auto& row : cases) {
        // Without this, the second row could find the warning left by the first.
        g_warnings.clear();
        QWidget parent;
        EXPECT_EQ(m_load(row.path, &parent), nullptr);
        // Must stop the test, since back() on an empty vector is undefined.
        ASSERT_EQ(g_warnings.empty(), false);
        // The module warns after the loader has returned, so its message is the last one even if
        // Qt warned earlier.
        EXPECT_NE(g_warnings.back().find(row.reason), std::string::npos) << g_warnings.back();
        EXPECT_NE(g_warnings.back().find(row.path.toStdString()), std::string::npos);
    }
}

} // namespace
