// An Intaro service stand-in for the connection pages' tests: it records the
// requests, answers what a test sets, and fires its answers from a worker
// thread, as the service's load thread does.
#pragma once

#include <certificatevaliditylogic.h>
#include <services/intaro/iintaroservice.h>

#include <pyx/results.h>

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The Intaro service as the connection view models use it. Every accepted
// load takes the next request number; answers come from Answer.
class FakeIntaroService : public services::intaro::IIntaroService
{
public:
    // What the service answers.
    pyx::result_t lastResult = pyx::eNotInitialized;
    boost::posix_time::ptime lastTime; // not-a-date-time: never connected
    services::ConnectionSettings settings;
    services::intaro::InfrastructureDataList list;
    bool tenant = false;
    // The answer of every load: 0 accepts it.
    pyx::result_t loadAnswer = 0;

    // What it was asked.
    std::vector<std::string> loads; // "list", "info", "tenant", "inventory <id>"
    std::vector<services::ConnectionSettings> loadSettings;
    int stops = 0;
    std::vector<boost::shared_ptr<services::ICertificateValidityLogic>> logics;

    void DecorateConnection() override {}
    pyx::result_t StopConnection() override
    {
        ++stops;
        return 0;
    }
    boost::posix_time::ptime GetLastConnectionTime() override { return lastTime; }
    services::ConnectionSettings GetConnectionSettings() override { return settings; }
    void SetCertificateValidityLogic(
        const boost::shared_ptr<services::ICertificateValidityLogic>& logic) override
    {
        logics.push_back(logic);
    }
    pyx::result_t LoadInfrastructureListAsynk(const services::ConnectionSettings& s) override
    {
        return Load("list", s);
    }
    pyx::result_t LoadInfrastructureInfoListAsynk(const services::ConnectionSettings& s) override
    {
        return Load("info", s);
    }
    pyx::result_t LoadInventoryAsynk(const services::ConnectionSettings& s,
                                     const std::string& id) override
    {
        return Load("inventory " + id, s);
    }
    pyx::result_t LoadTenantInventoryAsync(const services::ConnectionSettings& s) override
    {
        return Load("tenant", s);
    }
    services::intaro::InfrastructureDataList GetInfrastructureDataList() override { return list; }
    services::ConnectionSettings LoadConnectionSettings(const std::string&) override
    {
        return settings;
    }
    services::ConnectionSettings LoadConnectionSettings() override { return settings; }
    pyx::result_t GetLastResult() override { return lastResult; }
    InfrastructureListLoadedSignal& GetInfrastructureListLoadedSignal() override
    {
        return m_loaded;
    }
    uint64_t GetLastRequestNumber() override { return m_number; }
    InfrastructureRequestAnsweredSignal& GetInfrastructureRequestAnsweredSignal() override
    {
        return m_answered;
    }
    bool IsTenant() override { return tenant; }
    std::string GetTenantId() override { return tenant ? "tenant" : ""; }

    // Both signals with the answer to `request`, fired on a worker thread
    // and waited for, as the service's load thread does.
    void Answer(uint64_t request, int result,
                const services::intaro::InfrastructureDataList& answer = {})
    {
        std::thread([&] {
            m_loaded(result, answer);
            m_answered(request, result, answer);
        }).join();
    }

private:
    pyx::result_t Load(const std::string& what, const services::ConnectionSettings& s)
    {
        loads.push_back(what);
        loadSettings.push_back(s);
        if (PYX_SUCCEEDED(loadAnswer))
            ++m_number;
        return loadAnswer;
    }

    uint64_t m_number = 0;
    InfrastructureListLoadedSignal m_loaded;
    InfrastructureRequestAnsweredSignal m_answered;
};

} // namespace testsupport
