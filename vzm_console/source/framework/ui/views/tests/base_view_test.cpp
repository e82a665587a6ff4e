/*
 * Checks the base view from outside: what it calls on its view model, what it traces, and how it
 * handles closing, geometry, timers, help, tool tips and read-only mode. The fixture supplies the
 * services the view needs and a temporary settings folder. MakeView builds an initialized view on
 * the fixture's RecordingModel, whose call list shows which slots the view invoked and in which
 * order. Changes that the view relays through the event loop reach a test after RunEvents. Tests
 * that replace the process-wide GUI context put the previous one back at the end.
 */
#include "framework/ui/views/base_view.h"

#include "framework/tests/queue_sync_context.h"
#include "framework/tests/service_host_fixture.h"
#include "framework/ui/views/tests/views_test_support.h"
#include <testsupport/table_localizer.h>

#include <environment/ienvironmentservice.h>
#include <framework/sync_context.h>
#include <help/ihelpservice.h>
#include <pyx/contracts.h>
#include <testsupport/temp_env.h>
#include <win32/help.h>
#include <win32/window.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QToolTip>
#include <QVBoxLayout>

#include <boost/make_shared.hpp>

#include <chrono>
#include <fstream>

namespace {

using framework::ui::BaseView;

// The view model's side as the view expects it, recording the calls.
class RecordingModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ProcessLongOperation READ Busy NOTIFY ProcessLongOperationChanged)

public:
    // The slots append their own names, so comparing this list checks the order of the view's
    // calls as well as their presence.
    QStringList calls;
    bool busy = false;
    bool Busy() const { return busy; }
    // The flag changes before the signal goes out, so that a receiver reading ProcessLongOperation
    // in its slot sees the new value. The signal is emitted even when the value stays the same.
    void SetBusy(bool value)
    {
        busy = value;
        emit ProcessLongOperationChanged();
    }

signals:
    void ValidateInputData();
    void DataIsChanged();
    void ProcessLongOperationChanged();
    void IsDataValidChanged();
    void IsDataCompleteChanged();

public slots:
    void OnSyncData() { calls << "OnSyncData"; }
    void OnCommitChanges() { calls << "OnCommitChanges"; }
    void OnUpdateData() { calls << "OnUpdateData"; }
    void OnFinishActivity() { calls << "OnFinishActivity"; }
};

// Stands in for the window's Qt localizer, which the view only holds.
QSharedPointer<framework::QtLocalizer> PlaceholderLocalizer()
{
    // The object behind the pointer is an int, so no method may be called on it; a test that
    // localizes takes MakeQtLocalizer instead. The deleter casts back to int*, since the default
    // one would run the QtLocalizer destructor on it.
    return QSharedPointer<framework::QtLocalizer>(
        reinterpret_cast<framework::QtLocalizer*>(new int(0)),
        [](framework::QtLocalizer* localizer) { delete reinterpret_cast<int*>(localizer); });
}

// Members are built in the order of their declaration: config needs the path of folder, which
// therefore stands before it, and the constructor body runs once both exist. The model belongs to
// the fixture and so outlives the views that a test body makes.
class BaseViewTest : public ::testing::Test
{
protected:
    BaseViewTest()
    {
        // Sends user-scope INI settings into this test's own folder, so that stored geometry
        // neither comes from the user's real settings nor ends up there, and one test does not see
        // the sizes of another.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(folder.Path()));
    }

    // The id is set before Initialize because the geometry is stored under it, and the geometry
    // tests expect the restored size as soon as MakeView returns.
    std::unique_ptr<BaseView> MakeView(const QVariantMap& parameters = {},
                                       const QString& id = "TestWindow")
    {
        auto view = std::make_unique<BaseView>(model, PlaceholderLocalizer(), parameters,
                                               boost::shared_ptr<framework::ui::IView>());
        view->setObjectName(id);
        view->Initialize();
        return view;
    }

    void RunEvents()
    {
        // Several rounds, because handling one event can post another. The fixed count also ends
        // when events keep coming.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    viewtest::ScopedProcessorFilter filter;
    viewtest::ScopedScriptEngine scriptEngine;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    testsupport::TempFolder folder;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder.Path()};
    boost::shared_ptr<RecordingModel> model = boost::make_shared<RecordingModel>();
};

// Each case lacks one of the three things the constructor requires while the other two are in
// place.
TEST_F(BaseViewTest, EmptyContextLocalizerOrScriptEngineIsRefused)
{
    EXPECT_THROW(BaseView(boost::shared_ptr<QObject>(), PlaceholderLocalizer(), {}, {}),
                 code_contracts::RequireViolationException);
    EXPECT_THROW(BaseView(model, QSharedPointer<framework::QtLocalizer>(), {}, {}),
                 code_contracts::RequireViolationException);
    framework::services::FreeScriptEngineService();
    // A try block instead of EXPECT_THROW gives access to the message, which must name the service
    // that is missing.
    try {
        BaseView view(model, PlaceholderLocalizer(), {}, {});
        ADD_FAILURE() << "a view without script engine";
    } catch (const code_contracts::RequireViolationException& error) {
        EXPECT_NE(std::string(error.what()).find("framework::services::GetScriptEngineService()"),
                  std::string::npos)
            << error.what();
    }
}

// The caller's map reaches the localizer with the view model and the view in
// place of the caller's entries of those names.
TEST_F(BaseViewTest, LocalizeHandsTheViewModelAndTheView)
{
    // {Who} is filled from the view model, {windowTitle} from the view and {Extra} from the
    // caller's map, so each part of the result shows which source answered.
    auto table =
        boost::make_shared<testsupport::TableLocalizer>(std::map<std::u16string, std::u16string>{
            {u"who", u"{Who}/{windowTitle}/{Extra}"}, {u"plain", u"{Who}/{windowTitle}"}});
    const QSharedPointer<framework::QtLocalizer> localizer = testsupport::MakeQtLocalizer(table);
    // The view is not initialized here; construction is enough for Localize.
    BaseView view(model, localizer, {}, {});
    view.setWindowTitle("Title");
    model->setProperty("Who", "model");
    QObject other;
    // The same property on both objects makes a mix-up visible: if the caller's "_ContextData_"
    // got through, the text would begin with "other" instead of "model".
    other.setProperty("Who", "other");

    EXPECT_EQ(view.Localize("plain"), "model/Title");
    const QVariantMap params{{"_ContextData_", QVariant::fromValue<QObject*>(&other)},
                             {"_ViewData_", QVariant::fromValue<QObject*>(&other)},
                             {"Extra", "extra"}};
    EXPECT_EQ(view.Localize("who", params), "model/Title/extra");
    // Scripts reach both through the meta-object.
    QString text;
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "Localize", Q_RETURN_ARG(QString, text),
                                          Q_ARG(QString, "plain")));
    EXPECT_EQ(text, "model/Title");
    EXPECT_EQ(view.property("Localizer").value<QObject*>(), localizer.data());
}

// qt_metacast returns a void pointer, so each interface is compared with the result of a
// static_cast: with several base classes an interface part can lie at another address than the
// QObject part.
TEST_F(BaseViewTest, MetaObjectAnswersTheInterfaces)
{
    auto view = MakeView();
    QObject* object = view.get();
    EXPECT_STREQ(object->metaObject()->className(), "framework::ui::BaseView");
    EXPECT_EQ(object->qt_metacast("framework::ui::IView"),
              static_cast<framework::ui::IView*>(view.get()));
    EXPECT_EQ(object->qt_metacast("framework::ui::IViewQtExtension"),
              static_cast<framework::ui::IViewQtExtension*>(view.get()));
    EXPECT_EQ(view->GetContext(), model);
}

// A child's title change becomes the view's title.
TEST_F(BaseViewTest, TitleFollowsTheChildWidgets)
{
    win32::HWND pageWindow = win32::CreateWindowEx(0, nullptr, win32::RECT(), {});
    auto view = MakeView();
    auto* child = new QWidget(view.get());
    view->EmbedIntoWindow(pageWindow);
    // The title changes after the view was embedded, so the view has to follow the change and
    // cannot have read the title just once.
    child->setWindowTitle("Child title");
    EXPECT_EQ(view->windowTitle(), "Child title");
    // The view goes before the page window, because destroying a native window destroys its child
    // windows too.
    view.reset();
    win32::DestroyWindow(pageWindow);
}

TEST_F(BaseViewTest, WindowFlagsFollowTheParameters)
{
    struct Case
    {
        QVariantMap parameters;
        bool minimize, maximize, close, topmost;
    };
    // The first row fixes the defaults: a close button, but no minimize or maximize button and not
    // topmost. Each further row differs from it only in the flags that its parameters name.
    const Case cases[] = {
        {{}, false, false, true, false},
        {{{"maxbtn", true}, {"minbtn", true}}, true, true, true, false},
        {{{"closebtn", false}}, false, false, false, false},
        {{{"topmost", true}}, false, false, true, true},
    };
    for (const Case& c : cases) {
        auto view = MakeView(c.parameters);
        const Qt::WindowFlags flags = view->windowFlags();
        // The joined parameter names in the message tell which row of the table failed.
        EXPECT_EQ(c.minimize, flags.testFlag(Qt::WindowMinimizeButtonHint))
            << c.parameters.keys().join(",").toStdString();
        EXPECT_EQ(c.maximize, flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(c.close, flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(c.topmost, flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
        if (!c.close) {
            // The view is shown first, as a hidden one would fail the check whatever Escape does.
            // sendEvent delivers at once, so the visibility can be tested right after it.
            view->show();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &escape);
            EXPECT_TRUE(view->isVisible()) << "Escape does nothing without a close button";
            view->close();
        }
    }
}

TEST_F(BaseViewTest, ShowHideAndApply)
{
    auto view = MakeView();
    view->Show();
    // The move and the cleared list separate the second Show from the first: position (0, 0) and
    // the single OnUpdateData can then come only from the second call.
    view->move(40, 40);
    model->calls.clear();
    view->Show();
    EXPECT_EQ(model->calls, QStringList{"OnUpdateData"});
    EXPECT_EQ(view->pos(), QPoint(0, 0));
    EXPECT_TRUE(view->isEnabled());

    model->calls.clear();
    view->HideWindow();
    EXPECT_EQ(model->calls, QStringList{"OnSyncData"});
    // Hiding parks the view far off the screen and disables it, while Qt still counts it as
    // visible. Code that wants to know whether a view is hidden this way cannot rely on isVisible.
    EXPECT_EQ(view->pos(), QPoint(-32000, -32000));
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isEnabled());

    model->calls.clear();
    // OnSyncData must come before OnCommitChanges, here as well as through accept below. Comparing
    // the whole list also rules out a second round of calls.
    static_cast<framework::ui::IView&>(*view).OnApply();
    EXPECT_EQ(model->calls, (QStringList{"OnSyncData", "OnCommitChanges"}));
    model->calls.clear();
    view->accept();
    EXPECT_EQ(model->calls, (QStringList{"OnSyncData", "OnCommitChanges"}));

    for (const char* line :
         {"UI\tBaseView: Show: TestWindow", "UI\tBaseView: HideWindow: TestWindow",
          "UI\tBaseView: OnApply: TestWindow"}) {
        const auto found = base.Find(line);
        ASSERT_FALSE(found.empty()) << line;
        EXPECT_EQ(found[0].level, 800u);
    }
    // A view model without "IsReadOnly" gets it as a dynamic property.
    view->SetReadonlyMode(true);
    EXPECT_TRUE(base.Traced("UI\tBaseView: SetReadonlyMode: true"));
    EXPECT_EQ(model->property("IsReadOnly"), QVariant(true));
    // Defaults of a view model without the properties.
    EXPECT_FALSE(view->IsDataDirty());
    EXPECT_TRUE(view->IsDataValid());
    EXPECT_TRUE(view->IsDataComplete());
}

TEST_F(BaseViewTest, ChangesAreRelayedAfterTheCall)
{
    auto view = MakeView();
    int changed = 0;
    view->GetDataChangedSignal().connect([&] { ++changed; });
    emit model->IsDataValidChanged();
    emit model->IsDataValidChanged();
    // Still 0 right after the emits: the view relays a change through the event loop and not
    // inside the model's signal.
    EXPECT_EQ(changed, 0);
    RunEvents();
    // Two signals give two relays; they are not merged into one.
    EXPECT_EQ(changed, 2);

    changed = 0;
    base.Clear();
    view->SetProcessLongOperation(true);
    EXPECT_EQ(view->cursor().shape(), Qt::BusyCursor);
    // Setting the value that is already in force must do nothing, so the two calls together leave
    // one trace line and, once the events have run, one relayed change.
    view->SetProcessLongOperation(true);
    EXPECT_EQ(base.Find("SetProcessLongOperation: 1").size(), 1u);
    RunEvents();
    EXPECT_EQ(changed, 1);
    view->SetProcessLongOperation(false);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    int async = 0;
    QObject::connect(view.get(), &BaseView::InputDataIsValidatedSignalAsync, [&] { ++async; });
    view->ValidateInput();
    // ValidateInput returns before the signal is emitted, so a listener cannot count on it within
    // the call.
    EXPECT_EQ(async, 0);
    RunEvents();
    EXPECT_EQ(async, 1);
}

// The model stays busy until the checks are done, so close can end only through its time limit.
// The view must be hidden all the same, with one trace line at level 300 for the wait that failed.
TEST_F(BaseViewTest, CloseWaitsForTheLongOperationAtMostOneSecond)
{
    auto gui = boost::make_shared<vzm_test::QueueSyncContext>();
    // The setter returns the context it replaces, which is kept here to be put back after the
    // checks.
    const auto previous = framework::SetGuiSyncContext(gui);
    auto view = MakeView();
    view->show();
    model->SetBusy(true);
    ASSERT_TRUE(view->GetProcessLongOperation());
    QElapsedTimer timer;
    timer.start();
    view->close();
    // About one second; the upper bound only tells a wait that ends from one
    // that does not, so a loaded machine does not fail it.
    EXPECT_GE(timer.elapsed(), 950);
    EXPECT_LE(timer.elapsed(), 5000);
    EXPECT_FALSE(view->isVisible());
    const auto failed = base.Find("UI\tBaseView: Failed processing close event: ");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].level, 300u);
    framework::SetGuiSyncContext(previous);
    model->SetBusy(false);
}

TEST_F(BaseViewTest, CloseWithoutAGuiContextDoesNotWait)
{
    // With an empty context there is nothing to wait with: the busy model does not hold up the
    // close, OnFinishActivity is still called, and a single trace line records the missing
    // context.
    const auto previous = framework::SetGuiSyncContext({});
    auto view = MakeView();
    view->show();
    model->SetBusy(true);
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(model->calls.contains("OnFinishActivity"));
    EXPECT_EQ(base.Find("BaseView: no GUI context").size(), 1u);
    framework::SetGuiSyncContext(previous);
    model->SetBusy(false);
}

// A GUI context that counts the waits and message rounds asked of it.
class CountingContext final : public framework::ISyncContext
{
public:
    // Passed on without being counted, because posting a task is not running a loop; the test
    // posts one itself.
    boost::shared_ptr<framework::ITask> Post(const Function& function) override
    {
        return queue.Post(function);
    }
    bool Wait(const Predicate& predicate, uint32_t timeoutMs) override
    {
        // Counted before the real queue is asked, so a wait shows up even if its predicate holds
        // at once.
        ++waits;
        return queue.Wait(predicate, timeoutMs);
    }
    intptr_t ProcessMessage() override
    {
        ++rounds;
        return queue.ProcessMessage();
    }

    vzm_test::QueueSyncContext queue;
    int waits = 0;
    int rounds = 0;
};

// Counts the events Qt delivers to it.
class EventCounter : public QObject
{
public:
    // Counts and consumes QEvent::User, the type that the test posts. Everything else goes to
    // QObject, which needs it for its own work, such as deferred deletion.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++delivered;
            return true;
        }
        return QObject::event(event);
    }
    int delivered = 0;
};

// Closing a view from its destructor waits for nothing: neither the GUI
// context's loop nor Qt's runs, so that neither a posted task nor a posted
// event is delivered while the view goes.
TEST_F(BaseViewTest, DestroyingAnOpenBusyViewRunsNoEventLoop)
{
    auto gui = boost::make_shared<CountingContext>();
    const auto previous = framework::SetGuiSyncContext(gui);
    bool ranInside = false;
    // Stands outside the block so that it is still alive when its event is delivered after the
    // view has gone.
    EventCounter counter;
    {
        auto view = MakeView();
        view->show();
        model->SetBusy(true);
        // One probe for each loop: a task in the GUI context and, on the next line, an event in
        // Qt's queue. If the destructor ran either loop, that probe would fire before the checks
        // below.
        gui->Post([&] { ranInside = true; });
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        view.reset();
    }
    EXPECT_FALSE(ranInside);
    EXPECT_EQ(gui->waits, 0);
    EXPECT_EQ(gui->rounds, 0);
    EXPECT_EQ(counter.delivered, 0);
    EXPECT_TRUE(model->calls.contains("OnFinishActivity"));
    // Both were pending, and are delivered once a loop runs.
    EXPECT_EQ(gui->ProcessMessage(), 1);
    EXPECT_TRUE(ranInside);
    QCoreApplication::sendPostedEvents(&counter, QEvent::User);
    EXPECT_EQ(counter.delivered, 1);
    framework::SetGuiSyncContext(previous);
    model->SetBusy(false);
}

TEST_F(BaseViewTest, GeometryIsKeptPerWindowId)
{
    environment.service->organizationKey = u"Vezmir\\Admin";
    environment.service->productKey = u"Console\\6.0\\";
    {
        auto view = MakeView();
        view->show();
        view->setGeometry(30, 40, 321, 234);
        view->close();
    }
    auto again = MakeView();
    // The size is compared without a call to show, so it was restored while the view was being set
    // up.
    EXPECT_EQ(again->size(), QSize(321, 234));
    auto other = MakeView({}, "OtherWindow");
    EXPECT_NE(other->size(), QSize(321, 234));
    {
        // A window without an id must not fail on closing; its geometry goes under the name
        // "Dump", as checked below.
        auto unnamed = MakeView({}, QString());
        unnamed->show();
        unnamed->close();
    }
    // One file per organisation and product, registry separators turned
    // into folders, no trailing separator.
    const QString file = QString::fromStdString(folder.Path()) + "/Vezmir/Admin/Console/6.0.ini";
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_TRUE(stored.contains("Windows/TestWindow/geometry"));
    EXPECT_TRUE(stored.contains("Windows/Dump/geometry"));
    // This view was made but has not been closed yet, so nothing has been written for it.
    EXPECT_FALSE(stored.contains("Windows/OtherWindow/geometry"));
}

// What another console wrote before a window opens is what the window
// opens with; a window closed where it opened leaves the file untouched.
TEST_F(BaseViewTest, GeometryIsReadAtOpenAndWrittenOnlyWhenChanged)
{
    environment.service->organizationKey = u"Vezmir";
    environment.service->productKey = u"Console";
    const QString file = QString::fromStdString(folder.Path()) + "/Vezmir/Console.ini";
    {
        // The two windows leave different sizes in the file: 321 x 234 for TestWindow and 400 x
        // 300 for OtherWindow.
        auto view = MakeView();
        view->show();
        view->setGeometry(30, 40, 321, 234);
        view->close();
        auto other = MakeView({}, "OtherWindow");
        other->show();
        other->setGeometry(50, 60, 400, 300);
        other->close();
    }
    {
        // Plays the other console by copying OtherWindow's entry over that of TestWindow, which
        // must then open with 400 x 300. The block matters: QSettings writes pending changes to
        // the file when it is destroyed.
        QSettings elsewhere(file, QSettings::IniFormat);
        elsewhere.setValue("Windows/TestWindow/geometry",
                           elsewhere.value("Windows/OtherWindow/geometry"));
    }
    // One hour back is far beyond the resolution of file times, so a write shows in lastModified
    // even if it comes within the same second as the earlier ones.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    {
        auto view = MakeView();
        EXPECT_EQ(view->size(), QSize(400, 300));
        view->show();
        // The file is dated back after the view has opened, which leaves only the close between
        // here and the check. setFileTime needs an open file, hence the open and close around it.
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stored.setFileTime(old, QFileDevice::FileModificationTime));
        stored.close();
        view->close();
    }
    EXPECT_EQ(QFileInfo(file).lastModified(), old);
    {
        // The counterpart: a window closed with a changed geometry does write, and the next one
        // opens with 222 x 111.
        auto view = MakeView();
        view->show();
        view->setGeometry(30, 40, 222, 111);
        view->close();
    }
    EXPECT_NE(QFileInfo(file).lastModified(), old);
    auto again = MakeView();
    EXPECT_EQ(again->size(), QSize(222, 111));
}

TEST_F(BaseViewTest, CustomTimers)
{
    auto view = MakeView();
    QStringList fired;
    QObject::connect(view.get(), &BaseView::OnCustomTimer, [&](const QString& id) { fired << id; });
    view->RestartCustomTimer("tick", 5000);
    // The second call must replace the interval of the first: with 5000 ms still in force, no tick
    // would fit into the 2000 ms loop below. Three ticks from one start also show that the timer
    // repeats.
    view->RestartCustomTimer("tick", 10);
    QElapsedTimer timer;
    timer.start();
    while (fired.size() < 3 && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(fired, (QStringList{"tick", "tick", "tick"}));
    // The stop must win over the reset just before it. The list is cleared only after the stop,
    // and the 60 ms that follow would be room for about six ticks of 10 ms.
    view->ResetCustomTimer("tick");
    view->StopCustomTimer("tick");
    fired.clear();
    timer.restart();
    while (timer.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(fired.isEmpty());

    // An interval of 0 is refused with a trace line at level 500 and starts no timer. In Qt a
    // timer of 0 ms would fire on each pass of the event loop.
    view->RestartCustomTimer("zero", 0);
    EXPECT_EQ(base.Find("interval refused for zero").size(), 1u);
    EXPECT_EQ(base.Find("interval refused for zero")[0].level, 500u);
    timer.restart();
    while (timer.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(fired.isEmpty());
}

// F1 shows the help id of the focus widget or its nearest ancestor that
// has one, else the view's own.
TEST_F(BaseViewTest, ContextHelpFollowsTheFocus)
{
    const std::string helpFile = folder / "console.chm";
    testsupport::WriteFile(helpFile, "help");
    // The service is released and set up again, so that help requests in this test go to the file
    // just written.
    framework::services::ReleaseHelpService();
    framework::services::InitHelpService(std::u16string(helpFile.begin(), helpFile.end()));
    win32::ClearHelpDisplayLog();

    auto view = MakeView();
    auto* layout = new QVBoxLayout(view.get());
    auto* box = new QGroupBox(view.get());
    // The box and the view carry ids, the line edit has none. Topic 4711 therefore proves the
    // climb from the focus widget to its parent, and 17 the fall back to the view.
    box->setProperty("helpid", 4711);
    auto* inside = new QLineEdit(box);
    // A layout made with a widget as its parent installs itself there, which is why box->layout()
    // finds it on the next line.
    new QVBoxLayout(box);
    box->layout()->addWidget(inside);
    layout->addWidget(box);
    view->setProperty("helpid", 17);
    view->show();
    QApplication::setActiveWindow(view.get());

    auto pressF1 = [&](QWidget* target) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // A new key event starts out accepted, so the flag is cleared first; the return value then
        // tells whether the view took the key.
        f1.setAccepted(false);
        // The tests pass the view as target even when the line edit has the focus, so the view
        // must look up the focus widget itself.
        QCoreApplication::sendEvent(target, &f1);
        return f1.isAccepted();
    };
    inside->setFocus();
    ASSERT_EQ(view->focusWidget(), inside);
    EXPECT_TRUE(pressF1(view.get()));
    inside->clearFocus();
    ASSERT_EQ(view->focusWidget(), nullptr);
    EXPECT_TRUE(pressF1(view.get()));
    const auto log = win32::GetHelpDisplayLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].topic, 4711u);
    EXPECT_EQ(log[1].topic, 17u);

    // Setting an invalid QVariant removes a dynamic property. With no id left on the way up, F1
    // stays unaccepted and no help is shown, with or without a focus widget.
    view->setProperty("helpid", QVariant());
    box->setProperty("helpid", QVariant());
    win32::ClearHelpDisplayLog();
    EXPECT_FALSE(pressF1(view.get()));
    inside->setFocus();
    EXPECT_FALSE(pressF1(view.get()));
    EXPECT_TRUE(win32::GetHelpDisplayLog().empty());
    framework::services::ReleaseHelpService();
}

// The console's read-only mode holds against the read-only message.
TEST_F(BaseViewTest, ReadonlyModeOfTheConsoleHoldsAgainstTheMessage)
{
    win32::HWND pageWindow = win32::CreateWindowEx(0, nullptr, win32::RECT(), {});
    auto view = MakeView();
    view->EmbedIntoWindow(pageWindow);
    view->SetReadonlyMode(true);
    // Starts at a value that none of the checks expects, so a message without an answer fails the
    // test. SendMessageW returns only after the message was handled, which keeps the pointer to
    // this local valid.
    int32_t answer = -1;
    win32::SendMessageW(view->NativeWindow(), framework::ui::WinWidget::ReadOnlyMessage(), 0,
                        reinterpret_cast<win32::LPARAM>(&answer));
    // While the console's mode is on, the request to leave read-only mode (0) is refused with the
    // answer 0 and the model keeps its value. Once the mode is off, the requests 1 and 0 are both
    // answered with 1, and the model ends up writable.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(model->property("IsReadOnly"), QVariant(true));
    view->SetReadonlyMode(false);
    win32::SendMessageW(view->NativeWindow(), framework::ui::WinWidget::ReadOnlyMessage(), 1,
                        reinterpret_cast<win32::LPARAM>(&answer));
    EXPECT_EQ(answer, 1);
    win32::SendMessageW(view->NativeWindow(), framework::ui::WinWidget::ReadOnlyMessage(), 0,
                        reinterpret_cast<win32::LPARAM>(&answer));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(model->property("IsReadOnly"), QVariant(false));
    view.reset();
    win32::DestroyWindow(pageWindow);
}

TEST_F(BaseViewTest, ToolWindowOnlyOnTheActiveView)
{
    auto view = MakeView();
    auto* edit = new QLineEdit(view.get());
    view->show();
    QWidget other;
    other.show();
    // Another window is active first, so the request must be ignored. The same call after the view
    // has become active shows the tip, so the activation alone makes the difference.
    QApplication::setActiveWindow(&other);
    view->ShowToolWindow(edit, "hint", 3, 4);
    EXPECT_FALSE(QToolTip::isVisible());
    QApplication::setActiveWindow(view.get());
    view->ShowToolWindow(edit, "hint", 3, 4);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "hint");
    // An empty text takes the shown tip away.
    view->ShowToolWindow(edit, QString());
    QElapsedTimer timer; // Qt lets a tool tip fade out
    timer.start();
    while (QToolTip::isVisible() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace

#include "base_view_test.moc"
