/*
 * Shows a configurator's pages in a window, as a wizard with Back, Next and Finish or as a sheet
 * with a tree, OK and Apply. Open reads the page texts, then Select creates a page at its first
 * visit and moves between pages only if both the old and the new one agree. Pages answer through
 * HandleMessage, whose stored button bits feed UpdateButtons and the busy test behind WaitIdle.
 * Apply, Ok and Finish meet in ApplyPages, which lets the host write its objects once the created
 * pages have applied. ReleaseAll takes it apart in a fixed order: pages, configurator, page
 * windows.
 */
#include <console_host/sheet.h>

#include <win32/qt_window.h>
#include <win32/window.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <private/qobject_p.h>
#include <private/qthread_p.h>

#include <algorithm>
#include <cstring>

namespace console_host {

namespace {

// The console's own frame around the pages speaks the run's language, as
// the console would for its administrator.
QString FrameText(const std::string& language, const char* english)
{
    static const std::pair<const char*, const char*> russian[] = {
        {"Help", "Справка"},   {"< Back", "< Назад"},
        {"Next >", "Далее >"}, {"Finish", "Готово"},
        {"OK", "ОК"},          {"Apply", "Применить"},
        {"Cancel", "Отмена"},  {"This object has no pages.", "У этого объекта нет страниц."}};
    // A text missing from the table falls through to the English one, so a new button without a
    // translation still gets a caption. The match is on the exact English string, so a changed
    // caption must be changed in the table too.
    if (language == "ru")
        for (const auto& text : russian)
            if (std::strcmp(text.first, english) == 0)
                return QString::fromUtf8(text.second);
    return QString::fromUtf8(english);
}

} // namespace
namespace {

// Forms the name used in the window title and in screenshot file names. A task configurator with
// an empty task type shown as a wizard gives "Task-wizard"; with a task type, that type replaces
// "Task". A type without a case of its own gives "Type" and its number, so it still gets a label.
std::string LabelOf(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type, bool wizard,
                    const std::string& taskType)
{
    std::string label;
    switch (type) {
    case VDPlugin::IVDConfigurator::GROUP_POLICY_CONFIGURATOR:
        label = "GroupPolicy";
        break;
    case VDPlugin::IVDConfigurator::LOCAL_POLICY_CONFIGURATOR:
        label = "LocalPolicy";
        break;
    case VDPlugin::IVDConfigurator::CLUSTER_CONFIGURATOR:
        label = "Cluster";
        break;
    case VDPlugin::IVDConfigurator::TASK_CONFIGURATOR:
        label = taskType.empty() ? "Task" : taskType;
        break;
    default:
        label = "Type" + std::to_string(int(type));
        break;
    }
    return wizard ? label + "-wizard" : label;
}

} // namespace

// Builds the frame only; no call into the configurator is made before Open. The buttons made
// depend on the mode, which is why later code tests m_back, m_next, m_finish, m_apply and m_tree
// for null or branches on m_wizard before using them.
Sheet::Sheet(Host& host, VDSTD::CAutoPtr<VDPlugin::IVDConfigurator> configurator,
             VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
             VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, std::string taskType)
    : m_host(host), m_configurator(std::move(configurator)), m_type(type),
      m_wizard(pageType == VDPlugin::IVDConfigurator::WIZARD_PAGES), m_taskType(std::move(taskType))
{
    m_label = LabelOf(type, m_wizard, m_taskType);
    setWindowTitle(QString::fromStdString(m_host.WindowTitle() + " — " + m_label));
    resize(820, 580);

    auto* layout = new QVBoxLayout(this);
    m_titleLabel = new QLabel(this);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_subTitleLabel = new QLabel(this);
    m_subTitleLabel->setWordWrap(true);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_subTitleLabel);

    m_area = new QStackedWidget(this);
    m_empty = new QLabel(this);
    m_empty->setAlignment(Qt::AlignCenter);
    // Being the first widget in the stack, the empty label is what the area shows until Show puts
    // a page window in front. Open gives it a text only when there are no pages.
    m_area->addWidget(m_empty);
    if (m_wizard) {
        layout->addWidget(m_area, 1);
    } else {
        auto* splitter = new QSplitter(this);
        MakeTree(splitter);
        splitter->addWidget(m_area);
        splitter->setStretchFactor(1, 1);
        layout->addWidget(splitter, 1);
    }

    m_buttonRow = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_help = new QPushButton(FrameText(m_host.Options().language, "Help"), m_buttonRow);
    buttons->addWidget(m_help);
    buttons->addStretch();
    connect(m_help, &QPushButton::clicked, this, [this] { Help(); });
    if (m_wizard) {
        m_back = new QPushButton(FrameText(m_host.Options().language, "< Back"), m_buttonRow);
        m_next = new QPushButton(FrameText(m_host.Options().language, "Next >"), m_buttonRow);
        m_finish = new QPushButton(FrameText(m_host.Options().language, "Finish"), m_buttonRow);
        for (QPushButton* b : {m_back, m_next, m_finish})
            buttons->addWidget(b);
        connect(m_back, &QPushButton::clicked, this, [this] { Back(); });
        connect(m_next, &QPushButton::clicked, this, [this] { Next(); });
        connect(m_finish, &QPushButton::clicked, this, [this] { Finish(); });
    } else {
        m_ok = new QPushButton(FrameText(m_host.Options().language, "OK"), m_buttonRow);
        m_apply = new QPushButton(FrameText(m_host.Options().language, "Apply"), m_buttonRow);
        buttons->addWidget(m_ok);
        connect(m_ok, &QPushButton::clicked, this, [this] { Ok(); });
        connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    }
    m_cancel = new QPushButton(FrameText(m_host.Options().language, "Cancel"), m_buttonRow);
    buttons->addWidget(m_cancel);
    // Apply is made together with OK but enters the row only here, after Cancel, so the order
    // reads OK, Cancel, Apply.
    if (m_apply)
        buttons->addWidget(m_apply);
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    layout->addWidget(m_buttonRow);
}

Sheet::~Sheet()
{
    ReleaseAll();
}

void Sheet::ReportError(const std::string& where, const CaughtError& error)
{
    m_host.GetReport().Error(error.code, where + ": " + error.text);
}

// Runs a page's yes-or-no call and writes its answer to the report. A call that fails gives
// `fallback`; the callers here pass false, so a page that throws in OnDeselecting or ValidateInput
// counts as one that refused, and the sheet stays where it is.
bool Sheet::CallBool(const std::string& name, long index, const std::function<bool()>& call,
                     bool fallback)
{
    bool answer = fallback;
    CaughtError error;
    const std::string what = name + "(page " + std::to_string(index) + ")";
    if (Guard([&] { answer = call(); }, error)) {
        m_host.GetReport().Call(what, answer ? "true" : "false");
    } else {
        m_host.GetReport().Call(what, "error " + std::to_string(error.code));
        ReportError(what, error);
        answer = fallback;
    }
    return answer;
}

// The counterpart of CallBool for calls without an answer: a failure is reported and then dropped,
// so the caller carries on as if the call had succeeded.
void Sheet::Call(const std::string& name, long index, const std::function<void()>& call)
{
    CaughtError error;
    const std::string what = name + "(page " + std::to_string(index) + ")";
    if (Guard(call, error)) {
        m_host.GetReport().Call(what, "ok");
    } else {
        m_host.GetReport().Call(what, "error " + std::to_string(error.code));
        ReportError(what, error);
    }
}

// Fails only when SetInterfaces or GetPagesCount does. Page texts that cannot be read, or a first
// page that cannot be created, are reported and the result is still kExitOk.
int Sheet::Open()
{
    Report& report = m_host.GetReport();
    CaughtError error;
    // The configurator gets its objects before any other call, since its answers about pages may
    // depend on them.
    if (!Guard([&] { m_configurator->SetInterfaces(m_host.Objects()); }, error)) {
        report.Call("SetInterfaces()", "error " + std::to_string(error.code));
        ReportError("SetInterfaces", error);
        return kExitConsoleError;
    }
    report.Call("SetInterfaces()", "ok");

    VDSTD::CAutoPtr<VDPAR::Params> grouping =
        m_wizard ? VDSTD::CAutoPtr<VDPAR::Params>() : QueryGrouping();

    long count = 0;
    if (!Guard([&] { count = m_configurator->GetPagesCount(); }, error)) {
        ReportError("GetPagesCount", error);
        return kExitConsoleError;
    }
    report.Call("GetPagesCount()", std::to_string(count));
    for (long i = 0; i < count; ++i) {
        PageSlot slot;
        const char16_t* helpFile = nullptr;
        long topic = 0;
        bool help = false;
        // The texts of all pages are read here, before any page is created, so the tree and the
        // titles are ready for pages nobody has visited yet.
        const bool ok = Guard(
            [&] {
                // The texts are copied at once: an answer may not outlive the
                // next call.
                const char16_t* title = m_configurator->GetPageTitle(i);
                slot.title = title ? title : u"";
                const char16_t* subTitle = m_configurator->GetPageSubTitle(i);
                slot.subTitle = subTitle ? subTitle : u"";
                help = m_configurator->GetPageHelp(i, &helpFile, &topic);
            },
            error);
        if (!ok) {
            ReportError("page " + std::to_string(i) + " texts", error);
        } else {
            report.Call("GetPageTitle(" + std::to_string(i) + ")",
                        "\"" + Narrow(slot.title.c_str()) + "\"");
            report.Call("GetPageSubTitle(" + std::to_string(i) + ")",
                        "\"" + Narrow(slot.subTitle.c_str()) + "\"");
            report.Call("GetPageHelp(" + std::to_string(i) + ")",
                        help ? Narrow(helpFile) + "#" + std::to_string(topic) : "false");
        }
        // A slot is added even when its texts failed. Slot numbers must match the configurator's
        // page numbers, because CreatePage and GetPageHelp are later called with the slot's index;
        // skipping page 1 of 3 would make page 2 answer as 1.
        m_pages.push_back(std::move(slot));
    }
    if (!m_wizard)
        BuildTree(grouping.get());
    // BuildTree has finished with the grouping by now. Detach gives up the hold of the local
    // pointer, so the container is not released at the end of Open but is left to the host.
    if (grouping)
        m_host.KeepContainer(grouping.Detach());

    if (m_pages.empty()) {
        report.Note("zero pages");
        m_empty->setText(FrameText(m_host.Options().language, "This object has no pages."));
        UpdateButtons();
        return kExitOk;
    }
    Select(0);
    return kExitOk;
}

// Makes the window of a page and asks the configurator for the page inside it. On failure the slot
// keeps its window with an error label in it, so Show can still display the page, and the error
// text stays readable through CreationError.
bool Sheet::Create(long index)
{
    PageSlot& slot = m_pages[size_t(index)];
    // Set before the attempt, not after its success: Select looks at this flag, so a page that
    // failed once is not created again at each visit.
    slot.created = true;
    slot.window = new QWidget(m_area);
    // The name prefix is a contract with eventFilter, which uses it to tell page windows from
    // their content and to stretch that content over the window.
    slot.window->setObjectName(QString("console-page-%1").arg(index));
    slot.window->installEventFilter(this);
    m_area->addWidget(slot.window);
    // The handle must be in the slot before CreatePage runs. HandleMessage finds the page by it,
    // so a page that sets its buttons while it is being created is already recognised.
    slot.hwnd = win32::qt::RegisterHostWidget(
        slot.window, [this](bool enabled) { EnableHostControls(enabled); });
    CaughtError error;
    const std::string what = "CreatePage(" + std::to_string(index) + ")";
    if (!Guard([&] { slot.page = m_configurator->CreatePage(slot.hwnd, index); }, error) ||
        !slot.page) {
        // Reached with code 0 when the call succeeded but returned no page. It is turned into a
        // failure of its own, so that the report and the label don't show "Error 0".
        if (error.code == 0) {
            error.code = VDERR::kFailure;
            error.text = "no page";
        }
        m_host.GetReport().Call(what, "error " + std::to_string(error.code));
        ReportError(what, error);
        slot.creationError = "Error " + std::to_string(error.code) + ": " + error.text;
        slot.error = new QLabel(QString::fromStdString(slot.creationError), slot.window);
        slot.error->setAlignment(Qt::AlignCenter);
        slot.error->setWordWrap(true);
        slot.page.Reset();
        return false;
    }
    m_host.GetReport().Call(what, "page " + WindowId(index));
    // Pages come into being at their first visit, so a read-only run has to tell each one as it is
    // created; there is no moment when one message would reach them all.
    if (m_host.Options().readOnly)
        SendReadOnly(index, true);
    return true;
}

// Makes the page current without asking anyone; the questions are asked in Select.
void Sheet::Show(long index)
{
    PageSlot& slot = m_pages[size_t(index)];
    // Set before OnSelected is called, so that a button message the page sends from there updates
    // the buttons for this page and not for the one just left.
    m_current = index;
    m_area->setCurrentWidget(slot.window);
    m_titleLabel->setText(QString::fromStdU16String(slot.title));
    m_subTitleLabel->setText(QString::fromStdU16String(slot.subTitle));
    m_subTitleLabel->setVisible(!slot.subTitle.empty());
    SyncTree(index);
    if (slot.page) {
        Call("OnSelected", index, [&] { slot.page->OnSelected(); });
        // Until the first paint has been seen, the page's own widget is watched as well, since
        // eventFilter does not count the paint of the surrounding page window.
        if (!m_painted) {
            if (QWidget* view = win32::qt::FindWidget(slot.page->GetHwnd()))
                view->installEventFilter(this);
        }
    }
    UpdateButtons();
}

// Moves to a page in a fixed order: the old page's OnDeselecting, creation if this is the first
// visit, the new page's OnSelecting, then Show with OnSelected. Returns false for an index out of
// range or when either page refuses; choosing the current page returns true without calling it.
bool Sheet::Select(long index)
{
    if (index < 0 || index >= PageCount())
        return false;
    if (index == m_current)
        return true;
    const long old = m_current;
    if (old >= 0 && m_pages[size_t(old)].page) {
        auto page = m_pages[size_t(old)].page;
        if (!CallBool(
                "OnDeselecting", old, [&] { return page->OnDeselecting(); }, false)) {
            // The user may have clicked another row already, so the tree is set back to the page
            // that refused to be left.
            SyncTree(old);
            return false;
        }
    }
    if (!m_pages[size_t(index)].created)
        Create(index);
    // A page that failed to be created has nobody to ask and is shown with its error label.
    if (auto page = m_pages[size_t(index)].page) {
        if (!CallBool(
                "OnSelecting", index, [&] { return page->OnSelecting(); }, false)) {
            // The old page has already agreed to be left, so it is shown anew, which also sends it
            // OnSelected again. On the very first selection there is no old page, and m_current
            // stays at -1.
            if (old >= 0)
                Show(old);
            return false;
        }
    }
    Show(index);
    return true;
}

// Going forward validates the current page first, and then Select puts its own questions. Going
// back skips validation, so a half-filled page does not hold the user. On the last page this is
// the same as Finish.
bool Sheet::Next()
{
    if (!m_wizard || m_current < 0)
        return false;
    if (m_current == PageCount() - 1)
        return Finish();
    if (auto page = m_pages[size_t(m_current)].page) {
        if (!CallBool(
                "ValidateInput", m_current, [&] { return page->ValidateInput(); }, false))
            return false;
    }
    return Select(m_current + 1);
}

bool Sheet::Back()
{
    if (!m_wizard || m_current <= 0)
        return false;
    return Select(m_current - 1);
}

// Works only on the last page of a wizard. That page is validated and asked to be left before
// anything is applied; the sheet closes only after ApplyPages has succeeded, so a failure leaves
// it open with the error shown.
bool Sheet::Finish()
{
    if (!m_wizard || m_current < 0 || m_current != PageCount() - 1)
        return false;
    if (auto page = m_pages[size_t(m_current)].page) {
        if (!CallBool(
                "ValidateInput", m_current, [&] { return page->ValidateInput(); }, false))
            return false;
        if (!CallBool(
                "OnDeselecting", m_current, [&] { return page->OnDeselecting(); }, false))
            return false;
    }
    if (!ApplyPages())
        return false;
    CloseSheet();
    return true;
}

// Applies the created pages in index order and then lets the host write the objects. The first
// failure stops the loop: with pages 0, 1 and 2 created and 1 failing, 0 has applied, 2 is not
// called and WriteObjects is not reached. m_modified is cleared only at the very end, so Apply
// stays available for another try.
bool Sheet::ApplyPages()
{
    for (long i = 0; i < PageCount(); ++i) {
        auto page = m_pages[size_t(i)].page;
        // A page that was not visited, or that failed to be created, has no changes to apply.
        if (!page)
            continue;
        CaughtError error;
        if (!Guard([&] { page->Apply(); }, error)) {
            m_host.GetReport().Call("Apply(page " + std::to_string(i) + ")",
                                    "error " + std::to_string(error.code));
            ReportError("Apply(page " + std::to_string(i) + ")", error);
            m_subTitleLabel->setText(
                QString::fromStdString("Error " + std::to_string(error.code) + ": " + error.text));
            m_subTitleLabel->setVisible(true);
            return false;
        }
        m_host.GetReport().Call("Apply(page " + std::to_string(i) + ")", "ok");
    }
    if (m_host.WriteObjects() != kExitOk)
        return false;
    m_modified = false;
    UpdateButtons();
    return true;
}

// Validates only the page in view, then applies all created ones. A sheet without pages skips the
// validation but still writes the objects.
bool Sheet::Apply()
{
    if (m_wizard || m_closed)
        return false;
    if (m_current >= 0) {
        if (auto page = m_pages[size_t(m_current)].page)
            if (!CallBool(
                    "ValidateInput", m_current, [&] { return page->ValidateInput(); }, false))
                return false;
    }
    return ApplyPages();
}

bool Sheet::Ok()
{
    if (!Apply())
        return false;
    CloseSheet();
    return true;
}

void Sheet::Cancel()
{
    m_host.GetReport().Note("cancel");
    CloseSheet();
}

// Hides the sheet and emits closed() at most once. The flag is set before hide() and the signal,
// so whatever they set off sees the sheet as closed. Pages and configurator live on until
// ReleaseAll.
void Sheet::CloseSheet()
{
    if (m_closed)
        return;
    m_closed = true;
    hide();
    emit closed();
}

// Closing the window by its frame counts as Cancel, unless the sheet has closed itself already;
// then no second "cancel" is noted.
void Sheet::closeEvent(QCloseEvent* event)
{
    if (!m_closed)
        Cancel();
    event->accept();
}

// Sends the page's own window the read-only message, with the address of `answer` as LPARAM for
// the page to write its reply to. The result is -1 when there is no such page or when the page
// wrote nothing.
int Sheet::SendReadOnly(long index, bool readOnly)
{
    if (index < 0 || index >= PageCount() || !m_pages[size_t(index)].page)
        return -1;
    int32_t answer = -1;
    const VDPlugin::HWND window = m_pages[size_t(index)].page->GetHwnd();
    win32::SendMessageW(window, m_host.MessageIds().setReadOnly, readOnly ? 1 : 0,
                        reinterpret_cast<win32::LPARAM>(&answer));
    m_host.GetReport().Call("SendMessage(page " + std::to_string(index) +
                                ", RWM_VDODCON_PPN_SET_READONLY, " + (readOnly ? "1" : "0") + ")",
                            std::to_string(answer));
    return answer;
}

// Gives the current page's help as file and topic joined by "#", so file "guide" with topic 12
// becomes "guide#12". The result is empty when no page is current, when the call fails or when the
// page has no help.
std::string Sheet::Help()
{
    if (m_current < 0)
        return "";
    const char16_t* file = nullptr;
    long topic = 0;
    bool found = false;
    CaughtError error;
    if (!Guard([&] { found = m_configurator->GetPageHelp(m_current, &file, &topic); }, error)) {
        ReportError("GetPageHelp", error);
        return "";
    }
    const std::string answer = found ? Narrow(file) + "#" + std::to_string(topic) : "";
    m_host.GetReport().Call("GetPageHelp(" + std::to_string(m_current) + ")",
                            found ? answer : "false");
    return answer;
}

// Looks into Qt's private queue of the application's thread, because the public interface has no
// such question. The lock is needed since other threads may post at any moment, so the answer
// holds only for the moment it is given.
bool PostedEventsPending()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    QThreadData* data = QObjectPrivate::get(application)->threadData.loadRelaxed();
    QMutexLocker lock(&data->postEventList.mutex);
    for (int i = data->postEventList.startOffset; i < data->postEventList.size(); ++i) {
        // A delivered or withdrawn event leaves a null entry behind.
        const QPostEvent& posted = data->postEventList.at(i);
        // Deferred deletions are left out: processEvents does not deliver those that belong to an
        // outer loop level, so counting them would keep WaitIdle from ever seeing an empty queue.
        if (posted.event && posted.event->type() != QEvent::DeferredDelete)
            return true;
    }
    return false;
}

// A page that has cleared both its button bits is taken to be working. A current slot without a
// page, such as one that failed to be created, is not busy.
bool Sheet::IsBusy() const
{
    return m_current >= 0 && m_pages[size_t(m_current)].page &&
           m_pages[size_t(m_current)].buttons == 0;
}

// True once the queue is empty and the current page is not busy, false when the time is up first.
// At least one round of events runs before the deadline is looked at, so 0 milliseconds still
// delivers what is queued.
bool Sheet::WaitIdle(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QTimer wake;
    wake.setSingleShot(true);
    for (;;) {
        // One round delivers what was posted before it; what it posts in
        // turn is left for the next.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool pending = PostedEventsPending();
        if (!pending && !IsBusy())
            return true;
        if (deadline.hasExpired())
            return false;
        if (!pending) {
            // A busy page with nothing queued waits for its work elsewhere,
            // which reports through the event loop.
            wake.start(int(std::min<qint64>(deadline.remainingTime(), 20)));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
}

// Finds where a key press should go even when the window system has given the sheet no focus.
// Tried in turn are the real focus inside the sheet, the widget that last had focus in the page,
// the first enabled and visible one that Tab can reach, and the page window itself. Without a
// current page it is the sheet.
QWidget* Sheet::KeyTarget() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return focus;
    if (m_current < 0 || !m_pages[size_t(m_current)].window)
        return const_cast<Sheet*>(this);
    QWidget* page = m_pages[size_t(m_current)].window;
    if (QWidget* last = page->focusWidget(); last && page->isAncestorOf(last))
        return last;
    // The focus chain is a ring through the whole window, so the walk stops when it is back at the
    // page, and widgets outside the page are passed over.
    for (QWidget* next = page->nextInFocusChain(); next && next != page;
         next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(page) &&
            (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    return page;
}

QImage Sheet::Grab()
{
    return grab().toImage();
}

std::string Sheet::Title(long index) const
{
    return index >= 0 && index < PageCount() ? Narrow(m_pages[size_t(index)].title.c_str()) : "";
}

std::string Sheet::SubTitle(long index) const
{
    return index >= 0 && index < PageCount() ? Narrow(m_pages[size_t(index)].subTitle.c_str()) : "";
}

// The object name of the page's own widget, found through the page's handle; empty when there is
// no page or no widget for it. Screenshot names are built from it.
std::string Sheet::WindowId(long index) const
{
    if (index < 0 || index >= PageCount() || !m_pages[size_t(index)].page)
        return "";
    QWidget* view = win32::qt::FindWidget(m_pages[size_t(index)].page->GetHwnd());
    return view ? view->objectName().toStdString() : "";
}

// Tells whether a page object exists. This differs from the slot's `created` flag, which is also
// set after a failed attempt.
bool Sheet::IsCreated(long index) const
{
    return index >= 0 && index < PageCount() && m_pages[size_t(index)].page;
}

std::string Sheet::CreationError(long index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)].creationError : "";
}

int Sheet::Buttons(long index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)].buttons : 0;
}

// The handle of the window the host made around the page, the one HandleMessage compares with. The
// page's own handle comes from its GetHwnd.
VDPlugin::HWND Sheet::PageWindow(long index) const
{
    return index >= 0 && index < PageCount() ? m_pages[size_t(index)].hwnd : nullptr;
}

bool Sheet::BackEnabled() const
{
    return m_back && m_back->isEnabled();
}

// Next is hidden on the last page, hence the test for visibility; it also makes this false while
// the sheet itself is hidden.
bool Sheet::NextEnabled() const
{
    return m_next && m_next->isVisible() && m_next->isEnabled();
}

bool Sheet::FinishEnabled() const
{
    return m_finish && m_finish->isEnabled();
}

bool Sheet::ApplyEnabled() const
{
    return m_apply && m_apply->isEnabled();
}

// Derives the button states from the current page's bits, 1 for Back and 2 for Next. On page 1 of
// 3 with bits 3, Back and Next are enabled and Finish is not; on page 2 with the same bits Next is
// hidden and Finish enabled. Back is disabled on page 0 whatever its bits say.
void Sheet::UpdateButtons()
{
    const int bits = m_current >= 0 ? m_pages[size_t(m_current)].buttons : 0;
    if (m_wizard) {
        const bool last = m_current >= 0 && m_current == PageCount() - 1;
        m_back->setEnabled(m_current > 0 && (bits & 1));
        m_next->setVisible(!last);
        m_next->setEnabled(!last && m_current >= 0 && (bits & 2));
        // On the last page Finish takes the Next bit.
        m_finish->setEnabled(last && (bits & 2));
    } else {
        m_apply->setEnabled(m_modified);
    }
    m_help->setEnabled(m_current >= 0);
}

// Switches the row as a whole instead of each button. Qt disables the children along with their
// parent but remembers their own state, so enabling the row again brings back what UpdateButtons
// had set.
void Sheet::EnableHostControls(bool enabled)
{
    m_buttonRow->setEnabled(enabled);
    if (m_tree)
        m_tree->setEnabled(enabled);
}

// Takes a message that a page sent to its host window. False means that the window or the message
// is not one of the sheet's, and `result` is then untouched.
bool Sheet::HandleMessage(VDPlugin::HWND window, win32::UINT message, win32::WPARAM wParam,
                          win32::LPARAM lParam, long* result)
{
    long index = -1;
    for (long i = 0; i < PageCount(); ++i)
        if (m_pages[size_t(i)].hwnd == window)
            index = i;
    if (index < 0)
        return false;
    const Host::Messages& ids = m_host.MessageIds();
    const std::string where =
        " page=" + std::to_string(index) + " wParam=" + std::to_string(wParam);
    if (message == ids.modified) {
        m_host.GetReport().Message("RWM_VDODCON_PPN_PAGE_MODIFIED" + where);
        m_modified = true;
    } else if (message == ids.setWizButton) {
        m_host.GetReport().Message("RWM_PPN_PAGE_SET_WIZBUTTON" + where);
        // Only the two low bits are kept, for the page that sent them, even if it is not the
        // current one. A value of 0 makes the page busy in the eyes of IsBusy until it sends
        // another.
        m_pages[size_t(index)].buttons = int(wParam & 3);
    } else if (message == ids.pressWizButton) {
        m_host.GetReport().Message("RWM_PPN_PAGE_PRESS_WIZBUTTON" + where);
        // Pressed after the page's notification has returned, never inside it.
        if (wParam == 1 && m_wizard)
            QMetaObject::invokeMethod(this, "PressNext", Qt::QueuedConnection);
    } else {
        return false;
    }
    (void)lParam;
    *result = 0;
    UpdateButtons();
    return true;
}

void Sheet::PressNext()
{
    // The call was queued, so the sheet may have been closed between the page's message and now.
    if (!m_closed)
        Next();
}

bool Sheet::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Paint && !m_painted && widget &&
        !widget->objectName().startsWith("console-page-")) {
        // Only the first paint of a watched widget other than a page window is timed; later ones
        // leave m_firstPaint alone.
        m_painted = true;
        m_firstPaint = std::chrono::steady_clock::now();
    }
    // The tree's rows are laid out again for its new width, so that wrapped
    // titles get the lines they need.
    if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, m_tree, [tree = m_tree] { tree->doItemsLayout(); });
    // A page window holds one page: the page (or the creation error) fills it.
    if (widget &&
        (event->type() == QEvent::Resize || event->type() == QEvent::ChildPolished ||
         event->type() == QEvent::LayoutRequest) &&
        widget->objectName().startsWith("console-page-")) {
        for (QObject* child : widget->children())
            if (auto* content = qobject_cast<QWidget*>(child))
                if (content->geometry() != widget->rect())
                    content->setGeometry(widget->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// Releases everything taken from the configurator and can be called more than once: with nothing
// left it returns at once, so the destructor adds no second set of report lines. Pages go before
// the configurator that created them.
void Sheet::ReleaseAll()
{
    if (!m_configurator && m_pages.empty())
        return;
    for (long i = 0; i < PageCount(); ++i) {
        if (m_pages[size_t(i)].page) {
            m_pages[size_t(i)].page.Reset();
            m_host.GetReport().Call("Release(page " + std::to_string(i) + ")", "ok");
        }
    }
    if (m_configurator) {
        m_configurator.Reset();
        m_host.GetReport().Call("Release(configurator)", "ok");
    }
    // The page windows go after their pages: a page's widget lives inside.
    for (auto& slot : m_pages) {
        delete slot.window;
        slot.window = nullptr;
    }
    m_pages.clear();
    m_current = -1;
}

} // namespace console_host
