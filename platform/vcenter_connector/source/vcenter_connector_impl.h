// The connector object of the stand-in and the state it shares with the
// connections, synchronizers and custom-fields managers it hands out.
#pragma once

#include <vcenter_connector/vcenter_connector.h>

#include <pyx/object.h>

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vcenter_connector {

struct FixtureState
{
    static constexpr size_t kCalls = static_cast<size_t>(Call::Count);

    // Counts the call, waits while it is held, and answers its failure code
    // (0: go on).
    pyx::result_t Enter(Call call);
    std::string Folder();
    // A value of "vcenter.txt"; empty when missing.
    std::string Server(const char* key);
    void CountCommit();

    std::mutex mutex;
    std::condition_variable changed;
    std::string folder;
    std::array<pyx::result_t, kCalls> failures{};
    std::array<bool, kCalls> holds{};
    std::array<uint32_t, kCalls> waiting{};
    std::array<uint32_t, kCalls> counts{};
    uint32_t commits = 0;
    vzm::vcenter::VcConnectionSettings lastSettings;
    // Serialises the changes of the custom-fields file.
    std::mutex fieldsMutex;
};

class FixtureConnector : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                         public vzm::vcenter::IVcConnector,
                         public IConnectorControl
{
public:
    using Interfaces = pyx::InterfaceList<vzm::vcenter::IVcConnector, IConnectorControl>;

    // Serves the folder of kFixtureVariable when it is set.
    explicit FixtureConnector(pyx::IServiceLocator* locator);

    // 0 for the fixture's address and credentials; 0x8000004C for another
    // address, 0x80000045 for other credentials.
    pyx::result_t CheckConnection(const vzm::vcenter::VcConnectionSettings& settings) override;
    pyx::result_t Connect(const vzm::vcenter::VcConnectionSettings& settings,
                          vzm::vcenter::IVcConnection** connection) override;

    pyx::result_t UseFolder(const char* folder) override;
    pyx::result_t FailCall(Call call, pyx::result_t code) override;
    pyx::result_t HoldCall(Call call, bool hold) override;
    pyx::result_t WaitUntilHeld(Call call, uint32_t timeoutMs) override;
    uint32_t CallCount(Call call) override;
    uint32_t Commits() override;
    pyx::result_t LastSettings(vzm::vcenter::VcConnectionSettings& settings) override;

private:
    pyx::result_t Check(Call call, const vzm::vcenter::VcConnectionSettings& settings);

    std::shared_ptr<FixtureState> m_state;
};

} // namespace vcenter_connector
