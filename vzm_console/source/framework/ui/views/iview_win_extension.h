// The native side of a view: embedding it into a console window.
#pragma once

#include <framework/idisposable.h>

#include <win32/window.h>

namespace framework {
namespace ui {

class IViewWinExtension : public framework::IDisposable
{
public:
    ~IViewWinExtension() override = default;
    // Makes the view a child of the native window `parent`; nothing happens
    // unless `parent` is a window.
    virtual void EmbedIntoWindow(win32::HWND parent) = 0;
};

} // namespace ui
} // namespace framework
