// What the runs of the product's page families share: answering the modal
// windows a page opens, and reading the parameter trees of the policy files
// a sheet wrote.
#pragma once

#include <console/vdpar.h>
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_support.h"

#include <testsupport/params_tree.h>

#include <QApplication>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace console_host_test {

using VDSTD::CAutoPtr;

// Closes the open cell editor with Return, as an administrator does, and
// runs the event loop until the commit and the end of the edit, which come
// through it, have run and the editor is gone.
inline void ReturnInto(QLineEdit* editor)
{
    QPointer<QLineEdit> closing(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([&] { return !closing && !console_host::PostedEventsPending(); }))
        << "the edit did not end";
}

// Closes the sheet and stops the host when a run's scope ends, also when a
// check ends it early; a run that stopped the host itself sets `stopped`.
struct HostStopper
{
    console_host::Host& host;
    bool stopped = false;
    ~HostStopper()
    {
        if (!stopped) {
            host.CloseSheet();
            host.Stop(false);
        }
    }
};

// Answers the modal windows the page opens, in order: each step names the
// window id it expects (the window's object name) and runs on it once it
// is the active modal window. A window that opens out of turn is rejected
// and recorded.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    void Expect(const std::string& windowId, Step step)
    {
        m_steps.emplace_back(windowId, std::move(step));
    }
    bool Done() const { return m_steps.empty(); }
    const std::vector<std::string>& Unexpected() const { return m_unexpected; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_last || !modal->isVisible())
            return;
        m_last = modal;
        const std::string id = modal->objectName().toStdString();
        if (m_steps.empty() || m_steps.front().first != id) {
            m_unexpected.push_back(id);
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        Step step = std::move(m_steps.front().second);
        m_steps.pop_front();
        step(modal);
        // A step that failed leaves no window open behind it.
        if (::testing::Test::HasFatalFailure() && modal->isVisible())
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    std::deque<std::pair<std::string, Step>> m_steps;
    std::vector<std::string> m_unexpected;
};

using testsupport::Enter;
using testsupport::Member;

// The "VDPRSS_Val" of the named value of `container` (the stored value
// itself: setting it changes the tree).
inline CAutoPtr<VDPAR::Value> Stored(VDPAR::Params* container, const char16_t* name)
{
    CAutoPtr<VDPAR::Value> value(container->GetValue(name));
    CAutoPtr<VDPAR::Params> wrapper(value->GetParams());
    return CAutoPtr<VDPAR::Value>(wrapper->GetValue(u"VDPRSS_Val"));
}

// The stored value of the field at `path` (container names, then the field)
// of a policy section.
inline CAutoPtr<VDPAR::Value> Field(VDPAR::Params* section,
                                    std::initializer_list<const char16_t*> path)
{
    std::vector<const char16_t*> names(path);
    const char16_t* field = names.back();
    names.pop_back();
    CAutoPtr<VDPAR::Params> at = CAutoPtr<VDPAR::Params>::Share(section);
    for (const char16_t* name : names)
        at = Enter(at.get(), {name});
    return Stored(at.get(), field);
}

// Puts the original's whole entry of the field at `path` back into `saved`,
// so that the trees can be compared apart from the fields a test edited.
inline void Restore(VDPAR::Params* saved, VDPAR::Params* original,
                    std::vector<const char16_t*> names)
{
    const char16_t* field = names.back();
    names.pop_back();
    CAutoPtr<VDPAR::Params> to = CAutoPtr<VDPAR::Params>::Share(saved);
    CAutoPtr<VDPAR::Params> from = CAutoPtr<VDPAR::Params>::Share(original);
    for (const char16_t* name : names) {
        to = Enter(to.get(), {name});
        from = Enter(from.get(), {name});
    }
    CAutoPtr<VDPAR::Value> entry(from->GetValue(field));
    CAutoPtr<VDPAR::Params> copy(CAutoPtr<VDPAR::Params>(entry->GetParams())->Clone());
    to->SetValue(field, CAutoPtr<VDPAR::Value>(VDPAR::CreateValue(copy.get())).get());
}

// Selects the page of `windowId` and gives its index, -1 when no page has
// it; a page's window id is known once it is created, on its first
// selection.
inline long PageOf(console_host::Sheet& sheet, const std::string& windowId)
{
    for (long i = 0; i < sheet.PageCount(); ++i)
        if (sheet.IsCreated(i) && sheet.WindowId(i) == windowId)
            return sheet.Select(i) ? i : -1;
    for (long i = 0; i < sheet.PageCount(); ++i) {
        if (sheet.IsCreated(i) || !sheet.Select(i))
            continue;
        if (sheet.WindowId(i) == windowId)
            return i;
    }
    return -1;
}

} // namespace console_host_test
