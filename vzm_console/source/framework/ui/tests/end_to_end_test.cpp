// The MVVM core end to end, offscreen: Qt installed, windows described in a
// main.ini, a page that opens a child window and reads its results, workers
// that update the page through the GUI context, a removal driven by a
// selection through a proxy, and Qt uninstalled from a worker thread.
#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/view_model_registry.h"
#include "framework/ui/qt_installation.h"
#include "framework/ui/tests/fake_view_creation.h"
#include "framework/ui/tests/widgets_test_support.h"
#include "framework/ui/treemodel/tests/tree_model_test_support.h"
#include "framework/ui/view_manager.h"
#include "framework/ui/views/qt_message_processors.h"

#include "framework/tests/service_host_fixture.h"

#include <framework/sync_context.h>
#include <testsupport/temp_env.h>
#include <win32/qt_window.h>
#include <win32/window.h>

#include <QLabel>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using framework::ui::BaseViewModel;
using framework::ui::CreationParameters;

// The child window's view model: answers "answer" from its property "seed".
class ChildViewModel : public BaseViewModel
{
public:
    using BaseViewModel::BaseViewModel;

protected:
    void OnInitDataImpl() override { setProperty("answer", property("seed").toInt() * 2); }
};

class ChildFactory : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<CreationParameters>& parameters) override
    {
        viewModel = boost::make_shared<ChildViewModel>(parameters);
    }
};

TEST(EndToEndTest, TheCoreTogether)
{
    uitest::ApplicationGuard application;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::Watchdog watchdog(std::chrono::seconds(60));

    framework::InstallQt(QString(), true);
    const auto gui = framework::GetGuiSyncContext();
    ASSERT_TRUE(gui);

    // The installation routes Qt's messages into the trace and answers
    // window messages for Qt widgets.
    qWarning("end to end warning");
    const auto warnings = base.Find("UI\tQT: end to end warning");
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(500u, warnings[0].level);
    {
        QLabel label("x");
        label.setEnabled(false);
        EXPECT_EQ(0, win32::SendMessageW(win32::qt::HandleOf(&label),
                                         framework::ui::EnabledStateMessage(), 0, 0));
        label.setEnabled(true);
        EXPECT_EQ(1, win32::SendMessageW(win32::qt::HandleOf(&label),
                                         framework::ui::EnabledStateMessage(), 0, 0));
    }

    testsupport::TempFolder folder;
    const std::string ini = folder / "main.ini";
    testsupport::WriteFile(ini, "[Page]\n@=t(qtdialog) scope(policy)\n"
                                "[Child]\n@=t(qtdialog) viewmodelid(Child) source(child.ui)\n");
    auto creation = boost::make_shared<uitest::FakeCreation>();
    const auto previousCreation = framework::ui::SetViewCreation(creation);
    auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
    registry->RegisterFactory("Child", boost::make_shared<ChildFactory>());
    framework::services::InitViewManager(registry, std::u16string(ini.begin(), ini.end()));

    // The page opens its child window modally and reads its results.
    const auto page = framework::services::GetViewManager()->Create(
        "Page", boost::make_shared<CreationParameters>());
    ASSERT_TRUE(page);
    auto* pageModel =
        static_cast<BaseViewModel*>(framework::ui::ExtractQtExtensionModel(page).get());
    QVariantMap results{{"answer", QVariant()}};
    EXPECT_EQ(framework::ui::DialogResult::Accepted,
              pageModel->DoModalDialog("Child", QVariantMap{{"seed", 21}}, results));
    EXPECT_EQ(42, results.value("answer").toInt());
    EXPECT_EQ("policy", creation->scopes.back());

    // Workers update the page's view model through the GUI context.
    std::atomic<int> updates{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (int i = 0; i < 250; ++i)
                gui->Post([&] {
                    pageModel->setProperty("updates", pageModel->property("updates").toInt() + 1);
                    ++updates;
                });
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_TRUE(gui->Wait([&] { return updates.load() == 1000; }, 10000));
    EXPECT_EQ(1000, pageModel->property("updates").toInt());

    // A removal driven by the selection through a proxy.
    auto* list = new framework::ui::TreeModelBase(uitest::FlatRoot(10), nullptr, pageModel);
    uitest::AddColumns(*list);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(list);
    proxy.sort(0, Qt::DescendingOrder);
    QItemSelectionModel selection(&proxy);
    list->SetSelectionModel(&selection);
    selection.select(proxy.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(proxy.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->RemoveSelectedRows();
    EXPECT_EQ((QStringList{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r8"}), uitest::Names(*list));

    framework::services::FreeViewManager();
    framework::ui::SetViewCreation(previousCreation);

    // Qt goes from a worker thread while the GUI thread keeps its events
    // moving.
    std::atomic<bool> done{false};
    std::thread teardown([&] {
        framework::UninstallQt();
        done = true;
    });
    while (!done)
        gui->ProcessMessage();
    teardown.join();
    EXPECT_FALSE(framework::GetGuiSyncContext());
    EXPECT_EQ(nullptr, framework::GetQtRootObject());
    uitest::DisposeNow();
}

} // namespace
