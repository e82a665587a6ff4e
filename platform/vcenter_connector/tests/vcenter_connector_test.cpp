// The connector stand-in over a small fixture: connection checks, the
// synchronizer's deliveries to an updater on its own thread, the custom
// fields kept in their file, the test's control over each call, and the
// module that a manifest names.
#include <vcenter_connector/vcenter_connector.h>

#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>

#include <pyx/module.h>
#include <pyx/refcount.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::types::string8_t;
using vcenter_connector::Call;
using vcenter_connector::IConnectorControl;
using vzm::vcenter::IVcConnection;
using vzm::vcenter::IVcConnector;
using vzm::vcenter::IVcCustomFieldsManager;
using vzm::vcenter::IVcObjectSynchronizer;
using vzm::vcenter::VcConnectionSettings;
using Records = vzm::vcenter::IVcObjectInfoUpdaterTransaction::Records;
using Record = vzm::vcenter::IVcObjectInfoUpdaterTransaction::Record;

// Makes a std::string, which gtest can compare with literals and print on failure.
std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Records what reaches it, one line per call, from any thread.
class RecordingUpdater final : public vzm::vcenter::IVcObjectInfoUpdater,
                               public vzm::vcenter::IVcObjectInfoUpdaterTransaction
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Counts but never deletes, because the test keeps the updater on its stack. The test has to
    // keep it alive until the synchronizer has stopped.
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    // Hands itself out as the transaction, so the calls of both interfaces land in one list in the
    // order they came. The added reference is the one that the synchronizer's smart pointer gives
    // back.
    pyx::result_t CreateTransaction(IVcObjectInfoUpdaterTransaction** out) override
    {
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t BuildNew(const string8_t& rootId, Records& objects) override
    {
        std::string line = "build " + S(rootId) + ":";
        for (const auto& object : objects) {
            // Each record holds a structure of another kind; the view through their common base is
            // enough for the id and the type.
            const auto* base = static_cast<const vzm::inventory::MobInfoBase*>(object.second.get());
            // Gives entries such as "vm-1/4": the id, then the number of the mob type.
            line += " " + S(base->mobId) + "/" + std::to_string(base->mobType.value());
        }
        Add(line);
        return pyx::sOK;
    }
    // Succeeds without filling the record, which is enough here because ModifyObject below ignores
    // the old one.
    pyx::result_t GetObjectInfo(const string8_t& mobId, Record&) override
    {
        Add("get " + S(mobId));
        return pyx::sOK;
    }
    pyx::result_t BeginUpdate() override
    {
        Add("update");
        return pyx::sOK;
    }
    pyx::result_t AddObject(const string8_t& parentId, Record&) override
    {
        Add("add under " + S(parentId));
        return pyx::sOK;
    }
    pyx::result_t ModifyObject(const string8_t&, const Record&, Record& info) override
    {
        Add("modify " + S(static_cast<const vzm::inventory::MobInfoBase*>(info.get())->mobId));
        return pyx::sOK;
    }
    pyx::result_t RemoveObject(const string8_t& mobId) override
    {
        Add("remove " + S(mobId));
        return pyx::sOK;
    }
    pyx::result_t Commit() override
    {
        Add("commit");
        return pyx::sOK;
    }
    // Returns a copy made under the lock, so the test can read it while the delivery thread may
    // still add lines.
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    pyx::detail::RefCount m_refs;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Gives each test its own folder with a server, a tree and three updates, and a connector that
// serves it.
class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::WriteFile(folder / "vcenter.txt",
                               "address=vc.example\nuser=admin\npassword=s3cret\nuuid=UUID-1\n");
        // The root stands first, because the synchronizer takes the id of the first object as the
        // root. The comment line shows that such lines are skipped.
        testsupport::WriteFile(folder / "objects.txt",
                               "# root first\n"
                               "vcenter vc uuid=UUID-1 name=vc\n"
                               "folder group-d1 parent=vc\n"
                               "datacenter dc-1 parent=group-d1 hostFolder=group-h1\n"
                               "vm vm-1 parent=group-v1 pool=resgroup-1 name=one\n");
        // One line for each verb. Neither vm-2's parent group-v1 nor vm-3 is in the tree, which is
        // fine: the recording updater doesn't look ids up.
        testsupport::WriteFile(folder / "updates.txt", "add vm vm-2 parent=group-v1\n"
                                                       "modify vm vm-1 name=renamed\n"
                                                       "remove vm-3\n");
        ASSERT_EQ(vcenter_connector::CreateConnector(&services.locator, folder.Path().c_str(),
                                                     connector.Ref()),
                  pyx::sOK);
        // The control is a second interface of the same object, so what it sets acts on the
        // connector above.
        ASSERT_EQ(connector->QueryInterface(IConnectorControl::IID, control.Ref()), pyx::sOK);
    }

    // The defaults match vcenter.txt; a test changes only the part that it wants refused.
    VcConnectionSettings Settings(const char* address = "vc.example",
                                  const char* password = "s3cret") const
    {
        VcConnectionSettings settings;
        settings.address = address;
        settings.userName = "admin";
        settings.password = password;
        return settings;
    }
    // The returned connection may be a temporary: what it hands out shares the state and outlives
    // it.
    objptr_t<IVcConnection> Connect()
    {
        objptr_t<IVcConnection> connection;
        EXPECT_EQ(connector->Connect(Settings(), connection.Ref()), pyx::sOK);
        return connection;
    }

    // Members are destroyed in reverse order, so the control and the connector go before the
    // services and the folder they use.
    testsupport::TempFolder folder;
    inventory_test::Services services;
    objptr_t<IVcConnector> connector;
    objptr_t<IConnectorControl> control;
};

// Runs the same cases through CheckConnection and Connect, which have to agree. The case with a
// leading blank shows that the address isn't trimmed.
TEST_F(ConnectorTest, ChecksAddressAndCredentials)
{
    const struct
    {
        const char* address;
        const char* password;
        pyx::result_t expected;
    } cases[] = {
        {"vc.example", "s3cret", pyx::sOK},
        {"other.example", "s3cret", pyx::eNotFound},
        {"vc.example", "wrong", pyx::eAccessDenied},
        {" vc.example", "s3cret", pyx::eNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(connector->CheckConnection(Settings(c.address, c.password)), c.expected);
        objptr_t<IVcConnection> connection;
        EXPECT_EQ(connector->Connect(Settings(c.address, c.password), connection.Ref()),
                  c.expected);
        // A refused Connect must leave the pointer null, and an accepted one must set it.
        EXPECT_EQ(static_cast<bool>(connection), c.expected == pyx::sOK);
    }
    VcConnectionSettings last;
    ASSERT_EQ(control->LastSettings(last), pyx::sOK);
    // The last case was refused, yet its settings are the ones reported: they are stored before
    // the check.
    EXPECT_EQ(S(last.address), " vc.example");

    string8_t uuid;
    ASSERT_EQ(Connect()->GetUuid(uuid), pyx::sOK);
    EXPECT_EQ(S(uuid), "UUID-1");
}

TEST_F(ConnectorTest, SynchronizerDeliversTheTreeThenTheUpdatesUntilStopped)
{
    objptr_t<IVcObjectSynchronizer> synchronizer;
    ASSERT_EQ(Connect()->GetObjectSynchronizer(synchronizer.Ref()), pyx::sOK);
    EXPECT_EQ(synchronizer->NeedsRestart(), 0);
    // Declared after the synchronizer and thus destroyed before it, so the Stop below is needed to
    // end the thread while the updater still exists.
    RecordingUpdater updater;
    ASSERT_EQ(synchronizer->Start(&updater), pyx::sOK);
    // Waits for both commits, up to 2000 times 10 ms, about 20 seconds. Stopping earlier could cut
    // off the updates, as the synchronizer looks at its stop flag before it begins them.
    for (int i = 0; i < 2000 && control->Commits() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(synchronizer->Stop(), pyx::sOK);
    // Checks the order as well as the content: the tree is committed on its own before the update
    // begins, and "get vm-1" comes before "modify vm-1" because the old record is fetched first.
    EXPECT_EQ(updater.Lines(),
              (std::vector<std::string>{"build vc: vc/1 group-d1/2 dc-1/5 vm-1/4", "commit",
                                        "update", "add under group-v1", "get vm-1", "modify vm-1",
                                        "remove vm-3", "commit"}));
    EXPECT_EQ(control->Commits(), 2u);

    // The fixture asks for a new connection until the next Connect.
    testsupport::WriteFile(folder / "needs_restart", "");
    EXPECT_EQ(synchronizer->NeedsRestart(), 1);
    // The new connection is dropped at once; what counts is that an accepted Connect removes the
    // marker, which the old synchronizer then sees as well.
    Connect();
    EXPECT_EQ(synchronizer->NeedsRestart(), 0);
}

TEST_F(ConnectorTest, CustomFieldsLiveInTheirFile)
{
    objptr_t<IVcCustomFieldsManager> fields;
    ASSERT_EQ(Connect()->GetCustomFieldsManager(fields.Ref()), pyx::sOK);
    vzm::vcenter::VcCustomFieldDefinition definition;
    definition.name = "Protection";
    int32_t key = 0;
    ASSERT_EQ(fields->AddField(definition, &key), pyx::sOK);
    // The refused call leaves key as the first one set it, and the lines below rely on that.
    EXPECT_EQ(fields->AddField(definition, &key), pyx::eAlreadyDone);
    // The value has a space on purpose: names may not contain one, values may.
    EXPECT_EQ(fields->SetField(string8_t("vm-1"), key, string8_t("protected now")), pyx::sOK);
    // With a single field defined, key + 1 is sure to be unknown.
    EXPECT_EQ(fields->SetField(string8_t("vm-1"), key + 1, string8_t("x")), pyx::eNotFound);
    definition.name = "two words";
    EXPECT_EQ(fields->AddField(definition, nullptr), pyx::eInvalidArgument);

    // Another connection reads what the first one wrote.
    objptr_t<IVcCustomFieldsManager> again;
    ASSERT_EQ(Connect()->GetCustomFieldsManager(again.Ref()), pyx::sOK);
    vzm::vcenter::VcCustomFieldDefinitions known;
    ASSERT_EQ(again->GetAvailableFields(known), pyx::sOK);
    // Exactly one field: neither the repeated name nor the one with a space was stored.
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].key, key);
    EXPECT_EQ(S(known[0].name), "Protection");
    // Looks at the file itself, since the manager interface used here has no call that reads a
    // value back.
    EXPECT_NE(testsupport::ReadFile(folder / "custom_fields.txt")
                  .find("value vm-1 " + std::to_string(key) + " protected now"),
              std::string::npos);
}

TEST_F(ConnectorTest, CallsFailOrWaitOnDemand)
{
    // The settings are right, so the refusal can come only from the scripted code.
    ASSERT_EQ(control->FailCall(Call::Connect, pyx::eAccessDenied), pyx::sOK);
    objptr_t<IVcConnection> connection;
    EXPECT_EQ(connector->Connect(Settings(), connection.Ref()), pyx::eAccessDenied);
    ASSERT_EQ(control->FailCall(Call::Connect, 0), pyx::sOK);

    ASSERT_EQ(control->HoldCall(Call::Connect, true), pyx::sOK);
    // Connect has to run on another thread, because it blocks inside the connector until the hold
    // is lifted.
    auto held = std::async(std::launch::async, [&] {
        objptr_t<IVcConnection> made;
        return connector->Connect(Settings(), made.Ref());
    });
    // Makes sure that the call has reached the gate, so the next check sees a held call and not
    // one that hasn't started.
    ASSERT_EQ(control->WaitUntilHeld(Call::Connect, 5000), pyx::sOK);
    // Still waiting after 50 ms: the hold lasts until it is lifted and doesn't run out by itself.
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ASSERT_EQ(control->HoldCall(Call::Connect, false), pyx::sOK);
    EXPECT_EQ(held.get(), pyx::sOK);
    // Two calls: the one made to fail and the held one. Both passed the counter before anything
    // stopped them.
    EXPECT_EQ(control->CallCount(Call::Connect), 2u);
    // With a timeout of 0 this only asks whether a call is held now. The get() above has returned,
    // so the call has already left the gate.
    EXPECT_EQ(control->WaitUntilHeld(Call::Connect, 0), pyx::eOperationTimeout);
}

TEST_F(ConnectorTest, TheModuleServesTheFolderOfItsVariable)
{
    // Set before the object is created, because the connector reads the variable in its
    // constructor and this way in has no folder argument.
    testsupport::ScopedEnv fixture(vcenter_connector::kFixtureVariable, folder.Path());
    win32::ModuleHandle module = win32::LoadModule(VCENTER_CONNECTOR_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    // The factory function is found by its exported name, so the cast has to match its real
    // signature.
    auto getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
        win32::GetProcAddress(module, "pyxGetObjectFactory"));
    ASSERT_NE(getFactory, nullptr);
    {
        // The inner block releases the factory and the connector before FreeModule. Their code
        // lives in the module, so a Release after the unload would run code that is no longer
        // there.
        objptr_t<pyx::IObjectFactory> factory;
        ASSERT_EQ(
            getFactory(&services.locator, vcenter_connector::kVcConnectorClassId, factory.Ref()),
            pyx::sOK);
        objptr_t<IVcConnector> loaded;
        ASSERT_EQ(factory->CreateInstance(&services.locator, IVcConnector::IID, loaded.Ref()),
                  pyx::sOK);
        // Success proves that the folder came from the variable: the address and credentials match
        // only this test's vcenter.txt.
        EXPECT_EQ(loaded->CheckConnection(Settings()), pyx::sOK);
    }
    win32::FreeModule(module);
}

} // namespace
