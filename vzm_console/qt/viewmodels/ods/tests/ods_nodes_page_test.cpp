// The scan scope page: the scope kind read from and written to the task in
// both editions, the page's validity for each scope, its signals, and the
// Intaro service's answers fired from a worker thread while pages are made
// and released (each page destroyed on the GUI thread, nothing reached
// after it is gone).
#include "../../tests/nodes_test_support.h"
#include "scope_test_support.h"

#include <qt/viewmodels/ods/nsx_security_group_tree_view_model.h>
#include <qt/viewmodels/ods/ods_nodes_view_model.h>
#include <qt/viewmodels/ods/ods_nodes_vm_tree_view_model.h>

#include <framework/ui/base/iview_model_registry.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <pyx/contracts.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <atomic>
#include <thread>

namespace {

using namespace connectiontest;
using namespace nodestest;
namespace task = vzm::vm_list_scanner_task;
using ui::OdsNodesViewModel;

class OdsNodesPageTest : public ConnectionTest
{
protected:
    OdsNodesPageTest()
    {
        EXPECT_TRUE(Records::Get().Ok());
        service->settings.address = "intaro.lab";
        service->settings.login = "admin";
        service->settings.password = "s3cret-pass";
        inventory = TestInventory::Make(raw);
        raw->Root("root")
            .Add("root", "host-1", vzm::inventory::mob_type::Host)
            .Add("host-1", "vm-1");
    }

    // The page as the registry makes it, over a copy of `settings`.
    OdsNodesViewModel& MakePage(const task::VmListScannerTaskSettings& settings)
    {
        profile = boost::make_shared<OdsNodesViewModel::Profile>(settings,
                                                                 framework::FieldsDescriptionPtr());
        boost::shared_ptr<QObject> page;
        ui::MakeOdsNodesViewModelFactory()->Create(
            page, boost::make_shared<framework::ui::CreationParameters>(profile));
        m_held.push_back(page);
        auto* view = static_cast<OdsNodesViewModel*>(page.get());
        view->Initialize();
        return *view;
    }
    static task::VmListScannerTaskSettings Settings(uint32_t scope)
    {
        task::VmListScannerTaskSettings settings;
        settings.infrastructureId = S8("vc-1");
        settings.scanScopeType = scope;
        return settings;
    }
    // The page's connection model takes a list whose vc-1 has the groups.
    void Connect(OdsNodesViewModel& page, const std::vector<std::string>& groups)
    {
        InfrastructureData entry = Entry("vc-1", u"vc1.lab", inventory);
        for (const std::string& id : groups) {
            services::intaro::NsxSecurityGroupInfo group;
            group.id = S8(id);
            entry.nsxSecurityGroups.push_back(group);
        }
        ui::ServerConnectionViewModel* connection = page.GetConnectionModel();
        service->list = List({entry});
        connection->RefreshFromService();
        connection->SetConnectionState(ConnectionStatusType::Connected);
        emit connection->RaiseIntaroInfrastructureDataLoaded(true);
        DeliverQueued();
    }

    scopetest::ScopedDescriptors descriptors;
    TestInventory* raw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    boost::shared_ptr<OdsNodesViewModel::Profile> profile;

private:
    std::vector<boost::shared_ptr<QObject>> m_held;
};

TEST_F(OdsNodesPageTest, TheScopeKindLoadsAndStores)
{
    struct Case
    {
        const char* name;
        bool tenant;
        uint32_t stored;
        InfrastructureType::Type loaded;
        InfrastructureType::Type chosen;
        uint32_t written;
    };
    const Case cases[] = {
        {"trees", false, 1, InfrastructureType::HostsAndClusters,
         InfrastructureType::NsxSecurityGroup, 2},
        {"groups", false, 2, InfrastructureType::NsxSecurityGroup,
         InfrastructureType::HostsAndClusters, 1},
        {"tenant", true, 2, InfrastructureType::HostsAndClusters,
         InfrastructureType::NsxSecurityGroup, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEdition edition(c.tenant);
        auto& page = MakePage(Settings(c.stored));
        EXPECT_EQ(c.loaded, page.GetInfrastructureType());
        EXPECT_EQ(c.loaded, page.property("InfrastructureType").toInt());
        page.SetInfrastructureType(c.chosen);
        page.OnSyncData();
        EXPECT_EQ(c.written, profile->Get()->scanScopeType);
    }
}

// The page with its write-back open to the test, whose refusal the
// framework's OnSyncData would only trace.
class OpenPage : public OdsNodesViewModel
{
public:
    using OdsNodesViewModel::OdsNodesViewModel;
    using OdsNodesViewModel::OnSyncDataImpl;
};

std::string Description(const pyx::Exception& error)
{
    const pyx::string16_t text = error.GetDescription();
    return QString::fromUtf16(reinterpret_cast<const ushort*>(text.data()),
                              static_cast<int>(text.size()))
        .toStdString();
}

TEST_F(OdsNodesPageTest, AScopeThePageCannotShowIsRefused)
{
    try {
        MakePage(Settings(0));
        ADD_FAILURE() << "scope 0 loaded";
    } catch (const pyx::RuntimeError& error) {
        EXPECT_EQ("OdsNodesViewModel: UpdateScanScopeType: invalid scan scope", Description(error));
    }

    profile = boost::make_shared<OdsNodesViewModel::Profile>(Settings(1),
                                                             framework::FieldsDescriptionPtr());
    OpenPage page(boost::make_shared<framework::ui::CreationParameters>(profile), profile, service,
                  nullptr);
    page.Initialize();
    page.SetInfrastructureType(InfrastructureType::HostsAndClusters_NsxSecurityProfiles);
    emit page.ValidateInputData();
    EXPECT_FALSE(page.GetIsDataValid());
    EXPECT_TRUE(Traced("OdsNodesViewModel: UpdateDataValidity: invalid scan scope: 2"));
    profile->Get()->scanScopeType = 7;
    try {
        page.OnSyncDataImpl();
        ADD_FAILURE() << "type 2 written";
    } catch (const pyx::RuntimeError& error) {
        EXPECT_EQ("OdsNodesViewModel: SyncScanScopeType: invalid infrastructure type",
                  Description(error));
    }
    EXPECT_EQ(7u, profile->Get()->scanScopeType);
}

TEST_F(OdsNodesPageTest, AChangeOfScopeSignalsAndMakesThePageValidAgain)
{
    auto& page = MakePage(Settings(1));
    emit page.ValidateInputData();
    ASSERT_FALSE(page.GetIsDataValid()); // nothing picked
    QSignalSpy type(&page, SIGNAL(InfrastructureTypeChanged()));
    QSignalSpy data(&page, SIGNAL(DataIsChanged()));
    page.SetInfrastructureType(InfrastructureType::HostsAndClusters);
    EXPECT_EQ(0, type.count());
    page.SetInfrastructureType(InfrastructureType::NsxSecurityGroup);
    EXPECT_EQ(1, type.count());
    EXPECT_GE(data.count(), 1);
    EXPECT_TRUE(page.GetIsDataValid());
}

TEST_F(OdsNodesPageTest, ValidityFollowsThePicksOfTheScope)
{
    {
        SCOPED_TRACE("groups");
        auto& page = MakePage(Settings(2));
        Connect(page, {"sg-1", "sg-2"});
        emit page.ValidateInputData();
        EXPECT_FALSE(page.GetIsDataValid());
        ui::NsxSecurityGroupTreeViewModel* groups = page.GetNsxSecurityGroupTree();
        testsupport::AddSelectionColumn(groups->GetNodesTree());
        auto* model =
            qobject_cast<QAbstractItemModel*>(groups->property("NodesTree").value<QObject*>());
        ASSERT_EQ(2, model->rowCount());
        ASSERT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        emit page.ValidateInputData();
        EXPECT_TRUE(page.GetIsDataValid());
        page.OnSyncData();
        ASSERT_EQ(1u, profile->Get()->infraNsxGroupsToScan.size());
        EXPECT_EQ("sg-2", Std(profile->Get()->infraNsxGroupsToScan[0].nsxGroups[0]));
        EXPECT_EQ(2u, profile->Get()->scanScopeType);
    }
    {
        SCOPED_TRACE("trees");
        task::VmListScannerTaskSettings settings = Settings(1);
        task::InfrastructureMobIdsAssignment picked;
        picked.infrastructureId = S8("vc-1");
        picked.mobIds.push_back(S8("host-1"));
        settings.infraObjectsToScan.push_back(picked);
        auto& page = MakePage(settings);
        emit page.ValidateInputData();
        EXPECT_TRUE(page.GetIsDataValid());
        EXPECT_TRUE(page.GetVmTree()->GetNodesIsSelected());
    }
}

TEST_F(OdsNodesPageTest, ANullProfileIsRefused)
{
    using Refused = code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    EXPECT_THROW(OdsNodesViewModel(boost::make_shared<framework::ui::CreationParameters>(), {},
                                   service, nullptr),
                 Refused);
    // The factory hands the profile of another type over as none.
    boost::shared_ptr<QObject> page;
    EXPECT_THROW(ui::MakeOdsNodesViewModelFactory()->Create(
                     page, boost::make_shared<framework::ui::CreationParameters>()),
                 Refused);
}

std::atomic<int> g_offThreadDestructions{0};

TEST_F(OdsNodesPageTest, AnswersFromAWorkerWhilePagesComeAndGo)
{
    const InfrastructureDataList list = List({Entry("vc-1", u"vc1.lab", inventory)});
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

    int connected = 0;
    constexpr int kRounds = 1000;
    QThread* gui = QCoreApplication::instance()->thread();
    for (int round = 0; round < kRounds; ++round) {
        auto settings = boost::make_shared<OdsNodesViewModel::Profile>(
            Settings(1), framework::FieldsDescriptionPtr());
        boost::shared_ptr<QObject> held;
        ui::MakeOdsNodesViewModelFactory()->Create(
            held, boost::make_shared<framework::ui::CreationParameters>(settings));
        auto* page = static_cast<OdsNodesViewModel*>(held.get());
        QObject::connect(
            page, &QObject::destroyed, page,
            [gui] {
                if (QThread::currentThread() != gui)
                    ++g_offThreadDestructions;
            },
            Qt::DirectConnection);
        page->Initialize();
        ui::ServerConnectionViewModel* connection = page->GetConnectionModel();
        emit page->GetVmTree()->InitialConnect();
        wanted.store(service->GetLastRequestNumber());
        // Some pages take their answer, others go before it comes.
        if (round % 2 == 0) {
            QElapsedTimer waited;
            waited.start();
            while (connection->GetConnectionState() == ConnectionStatusType::Connecting &&
                   waited.elapsed() < 2000)
                QCoreApplication::processEvents();
            if (connection->GetConnectionState() == ConnectionStatusType::Connected)
                ++connected;
        }
        held.reset();
        QCoreApplication::processEvents();
    }
    stop.store(true);
    worker.join();
    // An answer after the last page has gone reaches nothing.
    service->Answer(service->GetLastRequestNumber(), 0, list);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(0, g_offThreadDestructions.load());
    EXPECT_GT(connected, 0);
}

} // namespace
