// The QDialog base of every view that lives inside a native console window:
// it re-parents its own window into the console's page window and fills it,
// takes the wizard background of the visual style, keeps the keyboard focus
// consistent between its widgets and the native windows around it (without
// wrapping Tab around at its first and last control), disables the
// console's windows while a modal window of the page is shown, and answers
// the console's read-only message. GUI thread only.
#pragma once

#include "framework/ui/views/iview_win_extension.h"

#include <win32/window.h>

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <vector>

namespace framework {
namespace ui {

class WinWidget : public QDialog, public IViewWinExtension
{
public:
    explicit WinWidget(QWidget* parent);
    // Gives the disabled native ancestors their previous state back when
    // modal windows of the page are still open, so the console's windows
    // are never left disabled.
    ~WinWidget() override;
    WinWidget(const WinWidget&) = delete;
    WinWidget& operator=(const WinWidget&) = delete;

    void EmbedIntoWindow(win32::HWND parent) override;

    // The read-only hook of "RWM_VDODCON_PPN_SET_READONLY": true when the
    // page took the mode. False here; views override it.
    virtual bool SetReadOnly(bool readOnly);

    // The page's own window, made when the page is created.
    win32::HWND NativeWindow() const { return m_window; }
    win32::HWND NativeParent() const { return m_nativeParent; }

    // The id of "RWM_VDODCON_PPN_SET_READONLY".
    static win32::UINT ReadOnlyMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    bool focusNextPrevChild(bool next) override;

    // While locked (the console marked the whole object read-only), the
    // read-only message cannot switch read-only mode off.
    void SetReadOnlyLocked(bool locked) { m_readOnlyLocked = locked; }

private:
    bool IsEmbedded() const;
    void SaveFocus();
    void ResetFocus();
    void ActivateIfNeeded();
    void FitToNativeParent();
    void ApplyWizardBackground();
    void InstallEventFilters(QObject* root);
    void AddHiddenDefaultButton();
    void AddModalWindow(QWidget* window);
    // Takes the window as a QObject: a child being destroyed is no widget any
    // more.
    void RemoveModalWindow(QObject* window);
    void DisableNativeAncestors();
    void RestoreNativeAncestors();
    void ProcessTabFocusInEventEmbeded(Qt::FocusReason reason);
    void ProcessReadOnlyMessage(const win32::MSG& message);

    struct DisabledWindow
    {
        win32::HWND window;
        bool wasEnabled;
    };

    win32::HWND m_window = nullptr;
    win32::HWND m_nativeParent = nullptr;
    QPointer<QWidget> m_savedFocus;
    std::vector<DisabledWindow> m_disabledWindows;
    QHash<QObject*, bool> m_modalWindows;
    bool m_readOnlyLocked = false;
};

} // namespace ui
} // namespace framework
