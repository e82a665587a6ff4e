// The form loader over the real formhost.so of the plug-in folder.
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/tests/widgets_test_support.h"

#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string PluginFolder()
{
    // An unset variable becomes an empty string, because building a std::string from a null
    // pointer is undefined behaviour.
    const char* folder = std::getenv("VZM_PLUGIN_DIR");
    return folder ? folder : "";
}

std::u16string U16(const std::string& text)
{
    return QString::fromStdString(text).toStdU16String();
}

// Turns a std::runtime_error into its message, so that a test compares the failure text with one
// EXPECT_EQ. A call that returns normally gives "<no failure>", which matches no expected message;
// exceptions of other types pass through to the test framework.
std::string FailureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no failure>";
}

class QtUiLoaderTest : public ::testing::Test
{
protected:
    // The loader is process-wide, so it is freed even when a failed ASSERT left the test body
    // early; otherwise the next test would start with a loader installed.
    void TearDown() override { framework::FreeQtUiLoader(); }
    uitest::ApplicationGuard m_application;
    testsupport::TempFolder m_temp;
};

TEST_F(QtUiLoaderTest, OneLoaderPerProcessBetweenInitAndFree)
{
    EXPECT_EQ(FailureOf([] { framework::GetQtUiLoader(); }), "QtUiLoader: not initialized");
    auto first = framework::InitQtUiLoader(U16(PluginFolder()));
    ASSERT_TRUE(first);
    // The temporary folder holds no formhost.so, so getting `first` back shows that a second init
    // ignores its path while a loader is installed.
    EXPECT_EQ(framework::InitQtUiLoader(U16(m_temp.Path())), first);
    EXPECT_EQ(framework::GetQtUiLoader(), first);

    testsupport::WriteFile(m_temp / "page.ui", R"(<ui version="4.0"><class>Page</class>
<widget class="QWidget" name="Page"/></ui>)");
    // Owns the loaded form and deletes it at the end of the test, after the loader was freed but
    // before `first` goes out of scope.
    QWidget parent;
    QWidget* form = first->LoadUIForm(QString::fromStdString(m_temp / "page.ui"), &parent);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parent(), &parent);
    EXPECT_EQ(first->LoadUIForm(QString::fromStdString(m_temp / "none.ui"), nullptr), nullptr);

    framework::FreeQtUiLoader();
    EXPECT_EQ(FailureOf([] { framework::GetQtUiLoader(); }), "QtUiLoader: not initialized");
}

TEST_F(QtUiLoaderTest, AMissingLibraryNamesItsPath)
{
    EXPECT_EQ(FailureOf([&] { framework::InitQtUiLoader(U16(m_temp.Path())); }),
              "QtUiLoader: failed to load from: " + m_temp.Path() + "/formhost.so");
    // A failed init installs nothing: the getter still fails as it did before any init.
    EXPECT_EQ(FailureOf([] { framework::GetQtUiLoader(); }), "QtUiLoader: not initialized");
}

TEST_F(QtUiLoaderTest, ALibraryWithoutTheEntryPointIsUnloaded)
{
    // Any other shared object stands in for a formhost without its export.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(PluginFolder() + "/lexicon_host.so"),
                            QString::fromStdString(m_temp / "formhost.so")));
    EXPECT_EQ(FailureOf([&] { framework::InitQtUiLoader(U16(m_temp.Path())); }),
              "QtUiLoader: failed to resolve: QtUiTools_LoadUIForm");
    EXPECT_EQ(win32::FindLoadedModule((m_temp / "formhost.so").c_str(), false), nullptr);
}

} // namespace
