#include <win32/qt_window.h>
#include <win32/window.h>

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "win32_window_qt_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv); // lives until the process ends
    }
};

// The window's backend, and what its native handler holds, go with the
// widget at once: the backend is code of the module that registered the
// widget, so it must not wait for some later window creation, which may
// come after that module was unloaded.
TEST_F(QtWindowTest, AWidgetsWindowGoesWithTheWidget)
{
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    auto* widget = new QWidget;
    win32::HWND window = win32::qt::HandleOf(widget, [held](win32::MSG*, long*) { return false; });
    held.reset();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(win32::IsWindow(window));
    EXPECT_FALSE(watched.expired());

    delete widget;
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(win32::IsWindow(window));
    EXPECT_FALSE(win32::DestroyWindow(window)); // already gone from the table
}

// A handle replaced by one with a native handler is forgotten once, and the
// replacement goes with the widget as well.
TEST_F(QtWindowTest, AReplacedHandleAndItsReplacementBothGo)
{
    auto* widget = new QWidget;
    win32::HWND first = win32::qt::HandleOf(widget, {});
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    win32::HWND second = win32::qt::HandleOf(widget, [held](win32::MSG*, long*) { return false; });
    held.reset();
    EXPECT_NE(first, second);
    EXPECT_FALSE(win32::IsWindow(first));
    EXPECT_TRUE(win32::IsWindow(second));
    delete widget;
    EXPECT_TRUE(watched.expired());
}

// A live widget's window stays whatever asks to forget it.
TEST_F(QtWindowTest, ALiveWindowIsNotForgotten)
{
    QWidget widget;
    win32::HWND window = win32::qt::HandleOf(&widget, {});
    win32::ForgetWindow(window);
    EXPECT_TRUE(win32::IsWindow(window));
    EXPECT_EQ(win32::qt::FindWidget(window), &widget);
}

} // namespace
