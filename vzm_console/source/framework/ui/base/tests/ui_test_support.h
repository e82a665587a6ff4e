// Stand-ins for the UI framework's tests: a view that records its calls and
// answers a scripted modal result, a view manager that hands out such views,
// scripted desktop services, and a Qt application object for the tests that
// need an event loop.
#pragma once

#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/desktop_services.h"
#include "framework/ui/base/iview.h"
#include "framework/ui/base/iview_manager.h"

#include <testsupport/null_view.h>

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

// Fails the test program instead of letting a deadlock hang it.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "watchdog: the test hung (deadlock)\n");
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// One application object for the whole test program, created on first use;
// argc and argv live as long as it.
inline void EnsureCoreApplication()
{
    static int argc = 1;
    static char name[] = "vzm_ui_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

// A view that records the calls a test looks at and answers a scripted
// modal result.
class FakeView : public testsupport::NullView
{
public:
    explicit FakeView(boost::shared_ptr<QObject> model = {},
                      boost::shared_ptr<framework::ui::IView> parent = {})
        : NullView(std::move(model)), parent(std::move(parent))
    {
    }

    void Show() override { calls.push_back("Show"); }
    int DoModal() override
    {
        calls.push_back("DoModal");
        if (onModal)
            onModal();
        return modalResult;
    }
    void HideWindow() override { calls.push_back("HideWindow"); }
    void SetReadonlyMode(bool) override { calls.push_back("SetReadonlyMode"); }
    void OnApply() override { calls.push_back("OnApply"); }
    boost::shared_ptr<framework::ui::IView> GetParentView() override { return parent.lock(); }

    boost::weak_ptr<framework::ui::IView> parent;
    int modalResult = 1;
    std::function<void()> onModal;
    std::vector<std::string> calls;
};

// A view without a Qt side.
class BareView : public FakeView
{
};

// Hands out the views that `make` builds and records every call.
class FakeViewManager : public framework::ui::IViewManager
{
public:
    struct Call
    {
        std::string windowId;
        boost::shared_ptr<framework::ui::CreationParameters> parameters;
        boost::shared_ptr<framework::ui::IView> parent;
    };

    void AddWindow(const std::string&, const QVariantMap&) override {}
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
           const boost::shared_ptr<framework::ui::IView>& parent) override
    {
        calls.push_back({windowId, parameters, parent});
        return make ? make(windowId, parameters, parent) : nullptr;
    }
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        return Create(windowId, parameters, {});
    }
    void RemoveWindow(const boost::shared_ptr<framework::ui::IView>&) override {}

    std::function<boost::shared_ptr<framework::ui::IView>(
        const std::string&, const boost::shared_ptr<framework::ui::CreationParameters>&,
        const boost::shared_ptr<framework::ui::IView>&)>
        make;
    std::vector<Call> calls;
};

// Installs a view manager for the scope.
class ScopedViewManager
{
public:
    ScopedViewManager() : manager(boost::make_shared<FakeViewManager>())
    {
        framework::services::SetViewManager(manager);
    }
    ~ScopedViewManager() { framework::services::FreeViewManager(); }
    boost::shared_ptr<FakeViewManager> manager;
};

// Answers the scripted choice and records the start folders it was given.
class ScriptedDesktopServices : public framework::ui::IDesktopServices
{
public:
    struct Chooser
    {
        bool save;
        QString caption;
        QString folder;
        QString filter;
        boost::shared_ptr<framework::ui::IView> parent;
    };

    QString GetOpenFileName(const boost::shared_ptr<framework::ui::IView>& parent,
                            const QString& caption, const QString& folder,
                            const QString& filter) override
    {
        choosers.push_back({false, caption, folder, filter, parent});
        return choice;
    }
    QString GetSaveFileName(const boost::shared_ptr<framework::ui::IView>& parent,
                            const QString& caption, const QString& folder,
                            const QString& filter) override
    {
        choosers.push_back({true, caption, folder, filter, parent});
        return choice;
    }
    bool OpenUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return openResult;
    }

    QString choice;
    bool openResult = true;
    std::vector<Chooser> choosers;
    std::vector<QUrl> opened;
};

class ScopedDesktopServices
{
public:
    ScopedDesktopServices()
        : services(boost::make_shared<ScriptedDesktopServices>()),
          m_previous(framework::ui::SetDesktopServices(services))
    {
    }
    ~ScopedDesktopServices() { framework::ui::SetDesktopServices(m_previous); }
    boost::shared_ptr<ScriptedDesktopServices> services;

private:
    boost::shared_ptr<framework::ui::IDesktopServices> m_previous;
};

} // namespace uitest
