// The one process-wide view manager: every window of the plug-in is opened
// by its window id through it. Everything runs on the GUI thread.
#pragma once

#include <framework/idisposable.h>

#include <QVariantMap>

#include <boost/shared_ptr.hpp>

#include <string>

namespace framework {
namespace ui {

class IView;
struct CreationParameters;

class IViewManager : public framework::IDisposable
{
public:
    // Registers a window description; an id already registered keeps its
    // first description.
    virtual void AddWindow(const std::string& windowId, const QVariantMap& parameters) = 0;
    // The new, not yet shown window, or an empty pointer when creating it
    // fails. `parentView` may be empty. Never throws.
    virtual boost::shared_ptr<IView> Create(const std::string& windowId,
                                            const boost::shared_ptr<CreationParameters>& parameters,
                                            const boost::shared_ptr<IView>& parentView) = 0;
    // Create without a parent view.
    virtual boost::shared_ptr<IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<CreationParameters>& parameters) = 0;
    // Forgets an open window.
    virtual void RemoveWindow(const boost::shared_ptr<IView>& view) = 0;
};

} // namespace ui

namespace services {

// A copy of the process-wide view manager; empty before it is installed and
// after FreeViewManager.
boost::shared_ptr<ui::IViewManager> GetViewManager();
// Installs `manager` as the process-wide view manager, releasing any earlier
// one (the GUI start-up, through InitViewManager).
void SetViewManager(const boost::shared_ptr<ui::IViewManager>& manager);
// Empties the process-wide view manager; open windows are not affected.
void FreeViewManager();

} // namespace services
} // namespace framework
