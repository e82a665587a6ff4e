// The interfaces of a window's view as the view models and the view manager
// see them. The form view that implements them is built with the views;
// here they are declared in their slot order, so that both sides agree.
#pragma once

#include <framework/idisposable.h>

#include <QObject>
#include <QtGlobal>

#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

class QObject;

namespace framework {
namespace ui {

class IView : public framework::IDisposable
{
public:
    virtual void Show() = 0;
    // Shows the window modally: 0 rejected, 1 accepted, other values as the
    // window sets them.
    virtual int DoModal() = 0;
    virtual void HideWindow() = 0;
    virtual void SetReadonlyMode(bool readOnly) = 0;
    virtual boost::signals2::signal<void()>& GetDataChangedSignal() = 0;
    virtual void OnApply() = 0;
    virtual bool IsDataDirty() = 0;
    virtual void ValidateInput() = 0;
    virtual bool IsDataValid() = 0;
    virtual bool IsDataComplete() = 0;
    virtual bool GetProcessLongOperation() = 0;
    virtual bool IsVisible() = 0;
    // The native window id.
    virtual quintptr GetWinId() = 0;
    // The view given as parent at creation; empty when it has gone or there
    // was none.
    virtual boost::shared_ptr<IView> GetParentView() = 0;
};

// The Qt side of a view: the view model it shows.
class IViewQtExtension : public framework::IDisposable
{
public:
    virtual boost::shared_ptr<QObject> GetContext() = 0;
};

} // namespace ui
} // namespace framework

// A view's meta-object answers these names with the interface.
Q_DECLARE_INTERFACE(framework::ui::IView, "framework::ui::IView")
Q_DECLARE_INTERFACE(framework::ui::IViewQtExtension, "framework::ui::IViewQtExtension")
