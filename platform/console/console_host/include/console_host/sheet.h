// A property sheet or wizard of the console host: the page tree (property
// sheets), the page area with one host window per created page, the buttons,
// and the console's page protocol: creation on first selection, the
// deselect/select handshake, validation, apply in index order and the
// registered page messages. GUI thread only.
#pragma once

#include <console_host/host.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;

namespace console_host {

// Whether an event posted to an object of the GUI thread is still to be
// delivered. Deferred deletions do not count: only the event loop they were
// posted from delivers them.
bool PostedEventsPending();

class Sheet : public QWidget
{
    Q_OBJECT

public:
    Sheet(Host& host, VDSTD::CAutoPtr<VDPlugin::IVDConfigurator> configurator,
          VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES type,
          VDPlugin::IVDConfigurator::tagPAGE_TYPES pageType, std::string taskType);
    ~Sheet() override;

    // SetInterfaces, the grouping, the page list; selects the first page.
    // kExitConsoleError when SetInterfaces raised.
    int Open();

    bool IsWizard() const { return m_wizard; }
    long PageCount() const { return long(m_pages.size()); }
    long Current() const { return m_current; }
    bool IsModified() const { return m_modified; }
    bool IsClosed() const { return m_closed; }
    // "<configurator>" as screenshot names use it: GroupPolicy, LocalPolicy,
    // Cluster or the task type, with "-wizard" for wizards.
    std::string Label() const { return m_label; }
    std::string Title(long index) const;
    std::string SubTitle(long index) const;
    // The window id of a created page (its widget's object name), else "".
    std::string WindowId(long index) const;
    bool IsCreated(long index) const;
    // The page's creation error as shown in the page area, else "".
    std::string CreationError(long index) const;
    // The last wizard-button bits a page sent (3 until it sends any).
    int Buttons(long index) const;
    bool BackEnabled() const;
    bool NextEnabled() const;
    bool FinishEnabled() const;
    bool ApplyEnabled() const;
    // The text of the page tree: one line per item, children indented.
    std::string TreeText() const;
    bool GroupingsDiffer() const { return m_groupingsDiffer; }
    VDPlugin::HWND PageWindow(long index) const;

    // Selection with the deselect/select handshake; false when a page kept
    // the selection. Creates the page on its first selection.
    bool Select(long index);
    // Wizard steps; false when the page stayed.
    bool Next();
    bool Back();
    bool Finish();
    // Property sheet: ValidateInput of the current page, Apply of every
    // created page, then the files. False when something refused or failed.
    bool Apply();
    bool Ok();
    void Cancel();
    // Sends "RWM_VDODCON_PPN_SET_READONLY" to the page's own window; the
    // page's answer, or -1 without a page.
    int SendReadOnly(long index, bool readOnly);
    // Help of the current page: "<file>#<topic>", or "" without help.
    std::string Help();
    // The current page is busy: created, and its last button bits are 0.
    bool IsBusy() const;
    // Runs the event loop at least once, then until it is idle: no posted
    // event is left for the GUI thread (the page's queued steps have all
    // run) and the current page is not busy; false when that does not come
    // within `milliseconds`.
    bool WaitIdle(int milliseconds);
    // Where a typed key goes: the focus widget when it lies in this sheet;
    // otherwise the current page's own focus widget (the one that gets the
    // focus when the window is activated), else the page's first widget
    // that takes focus, else the page, else the sheet. Offscreen and on an
    // inactive window the application has no focus widget at all.
    QWidget* KeyTarget() const;
    QImage Grab();
    // When the first page's view first painted after OnSelected.
    bool Painted() const { return m_painted; }
    std::chrono::steady_clock::time_point FirstPaint() const { return m_firstPaint; }

    // Releases the pages in index order, then the configurator.
    void ReleaseAll();

    // The native message of a page window; true when answered.
    bool HandleMessage(VDPlugin::HWND window, win32::UINT message, win32::WPARAM wParam,
                       win32::LPARAM lParam, long* result);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void PressNext();

private:
    struct PageSlot
    {
        std::u16string title;
        std::u16string subTitle;
        QWidget* window = nullptr; // the console window handed to CreatePage
        VDPlugin::HWND hwnd = nullptr;
        VDSTD::CAutoPtr<VDPlugin::IVDConfiguratorPage> page;
        QLabel* error = nullptr;
        std::string creationError;
        int buttons = 3;
        bool created = false;
    };

    // The page tree (page_tree.cpp): made into `splitter`, the grouping
    // asked of the configurator (null: no groups), the pages placed by it.
    void MakeTree(QSplitter* splitter);
    VDSTD::CAutoPtr<VDPAR::Params> QueryGrouping();
    void BuildTree(VDPAR::Params* grouping);
    bool Create(long index);
    void Show(long index);
    void UpdateButtons();
    void EnableHostControls(bool enabled);
    void CloseSheet();
    bool ApplyPages();
    bool CallBool(const std::string& name, long index, const std::function<bool()>& call,
                  bool fallback);
    void Call(const std::string& name, long index, const std::function<void()>& call);
    void ReportError(const std::string& where, const CaughtError& error);
    void OnTreeSelection();
    void SyncTree(long index);

    Host& m_host;
    VDSTD::CAutoPtr<VDPlugin::IVDConfigurator> m_configurator;
    VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES m_type;
    bool m_wizard;
    std::string m_taskType;
    std::string m_label;
    std::vector<PageSlot> m_pages;
    long m_current = -1;
    bool m_modified = false;
    bool m_closed = false;
    bool m_groupingsDiffer = false;
    bool m_selecting = false;
    bool m_painted = false;
    std::chrono::steady_clock::time_point m_firstPaint;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_subTitleLabel = nullptr;
    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_area = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    QWidget* m_buttonRow = nullptr;
    std::map<long, int> m_treeItems;
};

} // namespace console_host
