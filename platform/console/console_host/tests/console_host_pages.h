// What the runs of the product's page families share: answering the modal
// windows a page opens, and reading and writing the parameter trees of the
// policy and task files a sheet reads and writes.
#pragma once

#include <console/vdpar.h>
#include <console_host/host.h>
#include <console_host/sheet.h>

#include "console_host_support.h"

#include <testsupport/params_tree.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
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

// Sets the assignment list `list` of a task's settings to one element:
// `infraId` with no ids in `ids`.
inline void AssignNothing(VDPAR::Params* settings, const char16_t* list, const char16_t* ids,
                          const char16_t* infraId)
{
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<VDPAR::Params> element(VDPAR_CreateParams());
    CAutoPtr<VDPAR::Value> id(VDPAR::CreateValue(infraId));
    element->SetValue(u"infrastructureId", id.get());
    CAutoPtr<VDPAR::Value> none(factory->CreateArray(0));
    element->SetValue(ids, none.get());
    CAutoPtr<VDPAR::Value> elements(factory->CreateArray(1));
    CAutoPtr<VDPAR::Value> item(VDPAR::CreateValue(element.get()));
    elements->SetAt(0, item.get());
    settings->SetValue(list, elements.get());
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

// What an administrator sees cut off in the shown part of `root`, one line
// each ("securityLevelGroup: 231 px wide, needs 254"): a group box, button,
// check box, radio button or one-line label narrower than its text (its
// minimum size); a wrapping label too low for its lines; a tree view whose
// header section is narrower than its title, or whose empty list scrolls
// sideways; with `cells`, a tree view's column narrower than its shown
// rows' texts; two push buttons side by side with no gap between them.
inline std::vector<std::string> LayoutFaults(QWidget* root, bool cells = false)
{
    std::vector<std::string> faults;
    auto name = [](const QObject* object) {
        return object->objectName().isEmpty() ? std::string(object->metaObject()->className())
                                              : object->objectName().toStdString();
    };
    auto shown = [root](QWidget* widget) { return widget->isVisibleTo(root); };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (!shown(widget))
            continue;
        auto* label = qobject_cast<QLabel*>(widget);
        const bool textWidget = qobject_cast<QGroupBox*>(widget) != nullptr ||
                                qobject_cast<QAbstractButton*>(widget) != nullptr ||
                                (label && !label->text().isEmpty() && !label->wordWrap());
        // Buttons without a text (the lock of a locking group box) and the
        // widgets inside a view (editors, the header's own buttons) size
        // themselves.
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (textWidget && widget->parentWidget() && !(button && button->text().isEmpty()) &&
            !qobject_cast<QAbstractItemView*>(widget->parentWidget()) &&
            widget->width() < widget->minimumSizeHint().width())
            faults.push_back(name(widget) + ": " + std::to_string(widget->width()) +
                             " px wide, needs " +
                             std::to_string(widget->minimumSizeHint().width()));
        // A group box's title is drawn into the label rectangle of the
        // style, clipped to it.
        if (auto* box = qobject_cast<QGroupBox*>(widget); box && !box->title().isEmpty()) {
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.lineWidth = 1;
            option.textAlignment = box->alignment();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            if (box->isCheckable())
                option.subControls |= QStyle::SC_GroupBoxCheckBox;
            if (box->isFlat())
                option.features |= QStyleOptionFrame::Flat;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, box);
            const int needed = box->fontMetrics().horizontalAdvance(box->title());
            if (title.width() < needed)
                faults.push_back(name(box) + ": its title \"" + box->title().toStdString() +
                                 "\" has " + std::to_string(title.width()) + " px, needs " +
                                 std::to_string(needed));
        }
        if (label && label->wordWrap() && !label->text().isEmpty() &&
            label->heightForWidth(label->width()) > label->height())
            faults.push_back(name(widget) + ": " + std::to_string(label->height()) +
                             " px high, needs " +
                             std::to_string(label->heightForWidth(label->width())));
        if (auto* view = qobject_cast<QTreeView*>(widget)) {
            QHeaderView* header = view->header();
            QAbstractItemModel* model = view->model();
            if (!header || !model)
                continue;
            const QStyle* style = header->style();
            const int cellMargin =
                2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->isHidden())
                    continue;
                // The header elides the title to the style's label rectangle
                // of the section (beside the sort arrow) less 4 px.
                const QString title = model->headerData(i, Qt::Horizontal).toString();
                QStyleOptionHeader option;
                option.initFrom(header);
                option.rect = QRect(0, 0, header->sectionSize(i), header->height());
                option.section = i;
                option.text = title;
                option.orientation = Qt::Horizontal;
                if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                    option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                               ? QStyleOptionHeader::SortDown
                                               : QStyleOptionHeader::SortUp;
                const int room =
                    style->subElementRect(QStyle::SE_HeaderLabel, &option, header).width() - 4;
                const int needed = header->fontMetrics().horizontalAdvance(title);
                if (room < needed)
                    faults.push_back(name(view) + " column " + std::to_string(i) + " \"" +
                                     title.toStdString() +
                                     "\": " + std::to_string(header->sectionSize(i)) +
                                     " px wide, its title has " + std::to_string(room) +
                                     " px, needs " + std::to_string(needed));
                if (!cells)
                    continue;
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QString text = model->index(row, i).data().toString();
                    const int cell = view->fontMetrics().horizontalAdvance(text) + cellMargin;
                    if (header->sectionSize(i) < cell)
                        faults.push_back(name(view) + " row " + std::to_string(row) + " column " +
                                         std::to_string(i) + " \"" + text.toStdString() +
                                         "\": " + std::to_string(header->sectionSize(i)) +
                                         " px wide, needs " + std::to_string(cell));
                }
            }
            if (model->rowCount() == 0 && view->horizontalScrollBar()->isVisible())
                faults.push_back(name(view) + ": the empty list scrolls sideways");
        }
    }
    // A page title in the sheet's tree that is wider than its row wraps.
    for (auto* tree : root->findChildren<QTreeWidget*>()) {
        if (!shown(tree))
            continue;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QRect row = tree->visualItemRect(*it);
            const QString text = (*it)->text(0);
            if (row.isEmpty() || text.isEmpty())
                continue;
            const int needed = tree->fontMetrics().horizontalAdvance(text);
            if (needed > row.width() && row.height() < 2 * tree->fontMetrics().lineSpacing())
                faults.push_back(name(tree) + " item \"" + text.toStdString() +
                                 "\": " + std::to_string(row.width()) +
                                 " px wide, one line, needs " + std::to_string(needed));
        }
    }
    for (QWidget* a : widgets) {
        auto* first = qobject_cast<QPushButton*>(a);
        if (!first || !shown(first))
            continue;
        for (QWidget* b : widgets) {
            auto* second = qobject_cast<QPushButton*>(b);
            if (!second || second == first || !shown(second) ||
                second->parentWidget() != first->parentWidget() || second->x() <= first->x())
                continue;
            const QRect left = first->geometry(), right = second->geometry();
            const bool sameRow = left.top() < right.bottom() && right.top() < left.bottom();
            if (sameRow && right.left() - left.right() - 1 < 2)
                faults.push_back(name(first) + " and " + name(second) + " touch");
        }
    }
    return faults;
}

} // namespace console_host_test
