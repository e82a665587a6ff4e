// The node pages against the service's worker thread: answers fired while
// pages are made, connected and released on the GUI thread. An answer
// reaches only a page that still waits for it, and every view model is
// destroyed on the GUI thread, also when the worker held the last
// reference. Built into the sanitizer programs too.
#include "nodes_test_support.h"

#include <qt/common/viewmodel/view_model_registrations.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <atomic>
#include <thread>

namespace {

using namespace connectiontest;
using namespace nodestest;

std::atomic<int> g_offThreadDestructions{0};
std::atomic<int> g_trees{0};

class CountedNodes final : public TestNodes
{
public:
    using TestNodes::TestNodes;
    ~CountedNodes() override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++g_offThreadDestructions;
        if (Model().rowCount() > 0)
            ++g_trees;
    }
};

class BaseNodesThreadsTest : public ConnectionTest
{
};

TEST_F(BaseNodesThreadsTest, AnswersFromAWorkerWhilePagesComeAndGo)
{
    ASSERT_TRUE(Records::Get().Ok());
    TestInventory* raw = nullptr;
    const auto inventory = TestInventory::Make(raw);
    raw->Root("root").Add("root", "host-1", vzm::inventory::mob_type::Host).Add("host-1", "vm-1");
    service->settings.address = "intaro.lab";
    service->settings.login = "admin";
    service->settings.password = "s3cret-pass";
    const InfrastructureDataList list = List({Entry("vc-1", u"vCenter 1", inventory)});

    std::atomic<uint64_t> wanted{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            const uint64_t request = wanted.load();
            if (request == 0) {
                std::this_thread::yield();
                continue;
            }
            service->Answer(request, 0, list);
        }
    });

    constexpr int kRounds = 1000;
    for (int round = 0; round < kRounds; ++round) {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        auto* connection = new TestServerConnection(parameters, service, nullptr);
        boost::shared_ptr<QObject> heldConnection = ui::factory_kit::AdoptViewModel(connection);
        connection->Initialize();
        auto* nodes = new CountedNodes(parameters, connection);
        boost::shared_ptr<QObject> heldNodes = ui::factory_kit::AdoptViewModel(nodes);
        ui::BaseNodesViewModel::ForwardOwnAnswers(*service, heldNodes, nodes);
        nodes->Initialize();
        connection->SetInfrastructureId(QStringLiteral("vc-1"));
        emit nodes->InitialConnect();
        wanted.store(service->GetLastRequestNumber());
        // Some pages take their answer, others go before it comes.
        if (round % 2 == 0) {
            QElapsedTimer waited;
            waited.start();
            while (connection->GetConnectionState() == ConnectionStatusType::Connecting &&
                   waited.elapsed() < 2000)
                QCoreApplication::processEvents();
        }
        heldNodes.reset();
        heldConnection.reset();
        QCoreApplication::processEvents();
    }
    stop.store(true);
    worker.join();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(g_offThreadDestructions.load(), 0);
    // The pages that waited got their tree.
    EXPECT_GT(g_trees.load(), 0);
}

} // namespace
