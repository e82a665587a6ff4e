#include "framework/ui/views/qt_message_processors.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/qt_trace.h"

#include "framework/ui/views/tests/views_test_support.h"
#include <pyx/itracer_config.h>
#include <pyx/objclient.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A value whose conversion for the trace is counted.
struct CountedText
{
    int* conversions;
};

std::string TraceArg(const CountedText& text)
{
    ++*text.conversions;
    return "counted";
}

using framework::ui::NeedToFreeTabFocus;
using framework::ui::ProcessNativeEvent;
using framework::ui::TraceQtMessage;
using viewtest::Send;

class QtMessageProcessorsTest : public ::testing::Test
{
protected:
    viewtest::ScopedProcessorFilter filter;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
};

// The values of a UI line are converted only when the tracer takes it.
TEST_F(QtMessageProcessorsTest, UiLinesTheLevelDropsConvertNothing)
{
    auto configurator = pyx::QueryInterface<pyx::ITracerConfigurator>(GetTracer());
    ASSERT_EQ(pyx::sOK, configurator->SetTraceLevel(500));
    int conversions = 0;
    framework::ui::TraceUi(800, "dropped ", CountedText{&conversions}, QStringLiteral(" text"));
    EXPECT_EQ(0, conversions);
    EXPECT_FALSE(base.Traced("dropped"));
    framework::ui::TraceUi(500, "taken ", CountedText{&conversions}, QStringLiteral(" text"));
    EXPECT_EQ(1, conversions);
    const auto lines = base.Find("taken");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("UI\ttaken counted text", lines[0].text);
    EXPECT_EQ(500u, lines[0].level);
}

TEST_F(QtMessageProcessorsTest, QtMessagesTracedByType)
{
    struct Case
    {
        QtMsgType type;
        uint32_t level;
    };
    const Case cases[] = {{QtDebugMsg, 800},
                          {QtWarningMsg, 500},
                          {QtCriticalMsg, 300},
                          {QtFatalMsg, 200},
                          {QtInfoMsg, 1000}};
    for (const Case& c : cases) {
        base.Clear();
        TraceQtMessage(c.type, "message text");
        const auto lines = base.Find("QT: message text");
        ASSERT_EQ(lines.size(), 1u) << c.type;
        EXPECT_EQ(lines[0].level, c.level) << c.type;
        EXPECT_EQ(lines[0].text, "UI\tQT: message text");
    }
    base.Clear();
    TraceQtMessage(QtWarningMsg, nullptr);
    const auto lines = base.Find("QT: (null)");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 500u);
}

// Qt ends the process after a fatal message; the line is written first. The
// child reports what its tracer took on its error output, which the parent
// matches.
vzm_test::ScopedBaseServices* g_childServices = nullptr;

TEST(QtMessageProcessorsDeathTest, FatalMessageTracedBeforeTheEnd)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            hosttest::ScopedEnvironmentService environment;
            vzm_test::ScopedBaseServices base;
            g_childServices = &base;
            qInstallMessageHandler(
                [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                    TraceQtMessage(type, text.toUtf8().constData());
                    for (const auto& line : g_childServices->Find("QT: "))
                        std::fprintf(stderr, "traced %u [%s]\n", line.level, line.text.c_str());
                });
            qFatal("fatal text");
        },
        "traced 200 \\[UI\tQT: fatal text\\]");
}

struct TextCase
{
    const char* name;
    const char* text;
    win32::WPARAM size;
    win32::LRESULT result;
    const char16_t* copied; // null: the message goes on to Qt
};

TEST_F(QtMessageProcessorsTest, GetTextAnswersNameAndText)
{
    QWidget top;
    auto* edit = new QLineEdit(&top);
    const TextCase cases[] = {
        {"userName", "alice", 64, 14, u"userName|alice"},
        {"userName", "alice", 6, 5, u"userN"},
        {"userName", "alice", 1, 0, nullptr},
        {"", "alice", 64, 5, u"alice"},
        {"nameOnly", "", 64, 8, u"nameOnly"},
        {"", "", 64, 0, nullptr},
        // A cut after the first half of a surrogate pair copies one unit fewer.
        {"", "ab\xF0\x9F\x98\x80", 4, 2, u"ab"},
        {"", "ab\xF0\x9F\x98\x80", 5, 4, u"ab\U0001F600"},
    };
    for (const TextCase& c : cases) {
        edit->setObjectName(c.name);
        edit->setText(QString::fromUtf8(c.text));
        char16_t buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        long result = -1;
        win32::MSG message;
        message.hwnd = win32::qt::HandleOf(edit);
        message.message = win32::WM_GETTEXT;
        message.wParam = c.size;
        message.lParam = reinterpret_cast<win32::LPARAM>(buffer);
        const bool answered = ProcessNativeEvent(&message, &result);
        EXPECT_EQ(answered, c.copied != nullptr) << c.name << "/" << c.text << "/" << c.size;
        EXPECT_EQ(result, c.result) << c.name << "/" << c.text << "/" << c.size;
        if (c.copied != nullptr) {
            EXPECT_EQ(std::u16string(buffer), std::u16string(c.copied));
        }
        // Through the layer, as the console sends it.
        EXPECT_EQ(Send(edit, win32::WM_GETTEXT, c.size, reinterpret_cast<win32::LPARAM>(buffer)),
                  c.result);
    }
}

TEST_F(QtMessageProcessorsTest, GetTextLeavesPasswordsAndWindowsToQt)
{
    QWidget top;
    top.setObjectName("dialog");
    top.setWindowTitle("Title");
    auto* edit = new QLineEdit("secret", &top);
    edit->setObjectName("password");
    char16_t buffer[64] = {};
    for (QLineEdit::EchoMode mode :
         {QLineEdit::Password, QLineEdit::NoEcho, QLineEdit::PasswordEchoOnEdit}) {
        edit->setEchoMode(mode);
        EXPECT_EQ(Send(edit, win32::WM_GETTEXT, 64, reinterpret_cast<win32::LPARAM>(buffer)), 8)
            << mode;
        EXPECT_EQ(std::u16string(buffer), u"password");
        EXPECT_EQ(Send(edit, win32::WM_GETTEXTLENGTH), 8);
    }
    edit->setEchoMode(QLineEdit::Normal);
    EXPECT_EQ(Send(edit, win32::WM_GETTEXTLENGTH), 15);

    // A window answers its native title, which is Qt's.
    long result = -1;
    win32::MSG message;
    message.hwnd = win32::qt::HandleOf(&top);
    message.message = win32::WM_GETTEXT;
    message.wParam = 64;
    message.lParam = reinterpret_cast<win32::LPARAM>(buffer);
    EXPECT_FALSE(ProcessNativeEvent(&message, &result));
    EXPECT_EQ(result, 0);
    message.message = win32::WM_GETTEXTLENGTH;
    EXPECT_FALSE(ProcessNativeEvent(&message, &result));
    // A handle without widget, and no message at all.
    message.hwnd = nullptr;
    EXPECT_FALSE(ProcessNativeEvent(&message, &result));
    EXPECT_FALSE(ProcessNativeEvent(nullptr, &result));
    EXPECT_FALSE(ProcessNativeEvent(&message, nullptr));
}

TEST_F(QtMessageProcessorsTest, CheckEnabledAndObjectStates)
{
    QWidget top;
    auto* box = new QCheckBox(&top);
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(Send(box, win32::BM_GETCHECK), 2);
    box->setCheckState(Qt::Checked);
    EXPECT_EQ(Send(box, win32::BM_GETCHECK), 1);
    auto* button = new QPushButton(&top);
    button->setCheckable(true);
    button->setChecked(true);
    EXPECT_EQ(Send(button, win32::BM_GETCHECK), 1);
    button->setChecked(false);
    EXPECT_EQ(Send(button, win32::BM_GETCHECK), 0);

    // A label has no check state: Qt's answer, then DefWindowProc's.
    long result = -1;
    auto* label = new QLabel("x", &top);
    win32::MSG message;
    message.hwnd = win32::qt::HandleOf(label);
    message.message = win32::BM_GETCHECK;
    EXPECT_FALSE(ProcessNativeEvent(&message, &result));

    const auto enabled = framework::ui::EnabledStateMessage();
    EXPECT_EQ(enabled, win32::RegisterWindowMessageW(u"vd.qt_compatibility.msg_geisenabled"));
    EXPECT_EQ(Send(label, enabled), 1);
    label->setEnabled(false);
    EXPECT_EQ(Send(label, enabled), 0);

    message.message = win32::WM_GETOBJECT;
    result = -1;
    EXPECT_TRUE(ProcessNativeEvent(&message, &result));
    EXPECT_EQ(result, 0);
}

// A page in a dialog: name, a line edit, a plain button and a last edit.
class DialogCodesTest : public QtMessageProcessorsTest
{
protected:
    DialogCodesTest()
    {
        dialog.setObjectName("page");
        auto* layout = new QVBoxLayout(&dialog);
        first = new QLineEdit(&dialog);
        first->setObjectName("first");
        button = new QPushButton("plain", &dialog);
        button->setObjectName("button");
        button->setAutoDefault(false);
        button->setDefault(false);
        last = new QLineEdit(&dialog);
        last->setObjectName("last");
        for (QWidget* widget : {static_cast<QWidget*>(first), static_cast<QWidget*>(button),
                                static_cast<QWidget*>(last)})
            layout->addWidget(widget);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        win32::ResetKeyState();
    }

    win32::LRESULT Code(QWidget* widget, win32::UINT keyMessage, int key)
    {
        widget->setFocus();
        win32::MSG keyboard;
        keyboard.message = keyMessage;
        keyboard.wParam = static_cast<win32::WPARAM>(key);
        return Send(widget, win32::WM_GETDLGCODE, 0, reinterpret_cast<win32::LPARAM>(&keyboard));
    }

    QDialog dialog;
    QLineEdit* first = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* last = nullptr;
};

TEST_F(DialogCodesTest, TabLeavesThePageOnlyAtItsEnds)
{
    EXPECT_EQ(Code(first, win32::WM_KEYDOWN, win32::VK_TAB), 0x83);
    EXPECT_EQ(Code(button, win32::WM_KEYDOWN, win32::VK_TAB), 0x83);
    base.Clear();
    EXPECT_EQ(Code(last, win32::WM_KEYDOWN, win32::VK_TAB), 0);
    // The three lines of the decision, and its answer.
    const auto traces = base.Traces();
    std::vector<std::string> texts;
    for (const auto& entry : traces)
        if (entry.text.find("WinWidget: ") != std::string::npos)
            texts.push_back(entry.text);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "UI\tWinWidget: Current focus is: page\\last");
    EXPECT_EQ(texts[1], "UI\tWinWidget: First focus is: page\\first");
    EXPECT_EQ(texts[2], "UI\tWinWidget: Next focus is: *null*");
    EXPECT_EQ(texts[3], "UI\tWinWidget: NeedToFreeTabFocus return 1");

    win32::SetKeyState(win32::VK_SHIFT, true);
    EXPECT_EQ(Code(first, win32::WM_KEYDOWN, win32::VK_TAB), 0);
    EXPECT_EQ(Code(last, win32::WM_KEYDOWN, win32::VK_TAB), 0x83);
    EXPECT_TRUE(base.Traced("WinWidget: Last focus is: page\\last"));
    EXPECT_TRUE(base.Traced("WinWidget: Previous focus is: page\\button"));
    win32::ResetKeyState();
}

TEST_F(DialogCodesTest, ReturnAndOtherKeys)
{
    EXPECT_EQ(Code(first, win32::WM_KEYDOWN, win32::VK_RETURN), 0x87);
    EXPECT_EQ(Code(button, win32::WM_KEYDOWN, win32::VK_RETURN), 0x83);
    button->setDefault(true);
    EXPECT_EQ(Code(button, win32::WM_KEYDOWN, win32::VK_RETURN), 0x87);
    first->setReadOnly(true);
    EXPECT_EQ(Code(first, win32::WM_KEYDOWN, win32::VK_RETURN), 0x83);
    EXPECT_EQ(Code(first, win32::WM_KEYUP, win32::VK_TAB), 0x83);
    EXPECT_EQ(Code(first, win32::WM_KEYDOWN, 'A'), 0x83);

    // No keyboard message: unanswered.
    long result = -1;
    win32::MSG message;
    message.hwnd = win32::qt::HandleOf(first);
    message.message = win32::WM_GETDLGCODE;
    EXPECT_FALSE(ProcessNativeEvent(&message, &result));
}

TEST_F(DialogCodesTest, PopupsAndEditedItemViewsWantEveryKey)
{
    auto* combo = new QComboBox(&dialog);
    combo->addItems({"a", "b"});
    dialog.layout()->addWidget(combo);
    combo->show();
    combo->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Code(last, win32::WM_KEYDOWN, win32::VK_TAB), 0x87);
    combo->hidePopup();
    QApplication::processEvents();

    QStandardItemModel model(2, 1);
    auto* view = new QTreeView(&dialog);
    view->setModel(&model);
    dialog.layout()->addWidget(view);
    view->show();
    view->setCurrentIndex(model.index(0, 0));
    view->edit(model.index(0, 0));
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(&dialog);
    editor->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    win32::MSG keyboard;
    keyboard.message = win32::WM_KEYDOWN;
    keyboard.wParam = win32::VK_TAB;
    EXPECT_EQ(Send(editor, win32::WM_GETDLGCODE, 0, reinterpret_cast<win32::LPARAM>(&keyboard)),
              0x87);
}

TEST_F(QtMessageProcessorsTest, WindowPositionsKeptWithinTheGuard)
{
    QWidget widget;
    struct Case
    {
        int cx;
        int cy;
        win32::UINT flags;
        win32::UINT expected;
        size_t warnings;
    };
    const Case cases[] = {{4097, 100, 0, win32::SWP_NOSIZE, 1},
                          {100, 4097, 0x10, 0x10 | win32::SWP_NOSIZE, 1},
                          {4096, 4096, 0, 0, 0},
                          {5000, 5000, win32::SWP_NOSIZE, win32::SWP_NOSIZE, 0}};
    for (const Case& c : cases) {
        base.Clear();
        win32::WINDOWPOS position;
        position.cx = c.cx;
        position.cy = c.cy;
        position.flags = c.flags;
        EXPECT_EQ(Send(&widget, win32::WM_WINDOWPOSCHANGING, 0,
                       reinterpret_cast<win32::LPARAM>(&position)),
                  0);
        EXPECT_EQ(position.flags, c.expected) << c.cx << "x" << c.cy;
        EXPECT_EQ(base.Find("WinMsgProcessor").size(), c.warnings) << c.cx << "x" << c.cy;
    }
    base.Clear();
    Send(&widget, win32::WM_WINDOWPOSCHANGING, 0, 0);
    EXPECT_TRUE(
        base.Traced("WinMsgProcessor: WM_WINDOWPOSCHANGING unexpected. Windowpos is NULL."));
}

} // namespace
