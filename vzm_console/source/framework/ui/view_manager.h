// The view manager: knows every window from its description in main.ini and
// opens windows by id, wiring view model, localizer and form view together.
// GUI thread only.
#pragma once

#include "framework/ui/base/iview_manager.h"

#include <QString>
#include <QVariantMap>

#include <boost/weak_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace framework {

namespace localization {
class ILocalizerFactory;
} // namespace localization

namespace ui {

class IViewModelRegistry;

class ViewManager : public IViewManager
{
public:
    // Both must be non-empty (precondition).
    ViewManager(const boost::shared_ptr<IViewModelRegistry>& viewModelRegistry,
                const boost::shared_ptr<localization::ILocalizerFactory>& localizationFactory);

    void AddWindow(const std::string& windowId, const QVariantMap& parameters) override;
    boost::shared_ptr<IView> Create(const std::string& windowId,
                                    const boost::shared_ptr<CreationParameters>& parameters,
                                    const boost::shared_ptr<IView>& parentView) override;
    boost::shared_ptr<IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<CreationParameters>& parameters) override;
    void RemoveWindow(const boost::shared_ptr<IView>& view) override;
    // Forgets the open windows whose view no longer exists.
    void RemoveClosedWindows();

    // The open windows, in creation order.
    size_t OpenWindowCount() const { return m_openWindows.size(); }

private:
    boost::shared_ptr<IView> CreateView(const std::string& windowId,
                                        const boost::shared_ptr<CreationParameters>& parameters,
                                        const boost::shared_ptr<IView>& parentView);

    std::map<std::string, QVariantMap> m_windows;
    boost::shared_ptr<IViewModelRegistry> m_viewModelRegistry;
    boost::shared_ptr<localization::ILocalizerFactory> m_localizerFactory;
    std::vector<std::pair<std::string, boost::weak_ptr<IView>>> m_openWindows;
};

// A window's parameter list: entries name(value), optionally separated by
// white space; names are ASCII letters and digits; a value runs to its
// matching ")", nested parentheses included. A later entry replaces an
// earlier one of the same name. A broken list is traced (level 500) and
// gives the entries read before the break.
QVariantMap ParseWindowParams(const QString& text);

} // namespace ui

namespace services {

// Adds the window descriptions of the ini file at `path` to the installed
// view manager (nothing without one). The reader's errors, and std::bad_cast
// for a section name that is no valid text, end the loading.
void LoadWindowDescriptions(const std::u16string& path);

// Creates the process-wide view manager from `registry` and the process-wide
// localizer factory, installs it (releasing any earlier one) and loads the
// window descriptions at `path`.
void InitViewManager(const boost::shared_ptr<ui::IViewModelRegistry>& registry,
                     const std::u16string& path);

} // namespace services
} // namespace framework
