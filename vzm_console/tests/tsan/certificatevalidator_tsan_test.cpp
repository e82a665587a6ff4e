// Concurrent validations for ThreadSanitizer: eight connection threads
// validate while a logic blocks on its prompt, and another thread replaces
// and cancels the logic as the connection views do. The logic must be asked
// one validation at a time, nothing may race, and replacing the logic must
// never wait for a prompt.
#include "certificatevalidator.h"

#include "encryptionservice/encryptionengine.h"
#include "encryptionservice/encryptionservices.h"
#include "storage/encrypted_storage.h"
#include "storage/registry_storage.h"
#include "storage/tests/storage_test_support.h"
#include "tests/certificate_test_support.h"
#include <testsupport/host_fakes.h>

#include <pyx/remoting.h>
#include <pyx_host/remoting_loopback.h>

#include <testsupport/meta_info.h>
#include <testsupport/temp_env.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace fs = framework::services;
using services::CertificateValidityLogicResult;

class EnvironmentWithStorage : public hosttest::FakeEnvironmentService
{
public:
    boost::shared_ptr<fs::IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string& sub) override
    {
        return boost::make_shared<fs::EncryptedStorage>(
            fs::CreateCurrentUserStorage(storagetest::kProductKey + sub),
            boost::make_shared<fs::EncryptionEngine>(fs::CreateWinCryptEncryptionService()));
    }
};

// What every logic of a run shares: how many validations are inside a
// logic at once, at most.
struct Counters
{
    std::mutex lock;
    int active = 0;
    int maxActive = 0;
    int calls = 0;
};

// Blocks each question until released or cancelled.
class BlockingLogic : public services::ICertificateValidityLogic
{
public:
    BlockingLogic(Counters& counters, bool released) : m_counters(counters), m_released(released) {}

    CertificateValidityLogicResult::Type
    CheckValidity(const services::CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const services::CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        {
            std::lock_guard<std::mutex> guard(m_counters.lock);
            ++m_counters.calls;
            m_counters.maxActive = std::max(m_counters.maxActive, ++m_counters.active);
        }
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released || m_cancelled; });
        --m_waiting;
        const bool cancelled = m_cancelled;
        lock.unlock();
        std::lock_guard<std::mutex> guard(m_counters.lock);
        --m_counters.active;
        return cancelled ? CertificateValidityLogicResult::Cancel
                         : CertificateValidityLogicResult::Ok;
    }
    void Cancel() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled = true;
        m_changed.notify_all();
    }
    // Until a question waits here.
    void WaitForQuestion()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_waiting > 0; });
    }

private:
    Counters& m_counters;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released;
    bool m_cancelled = false;
    int m_waiting = 0;
};

TEST(CertificateValidatorConcurrency, OneQuestionAtATimeAndReplacingNeverWaits)
{
    testsupport::TempUserEnvironment env;
    fs::g_EnvironmentRef = boost::make_shared<EnvironmentWithStorage>();
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    ASSERT_EQ(pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref()), 0);
    services.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());
    // Converted here, decoded by each thread: like the handler, every
    // connection validates certificates of its own.
    const std::string selfSigned = certtest::Certificates().Der("selfsigned");
    const std::string leaf = certtest::Certificates().Der("leaf");
    const std::string intermediate = certtest::Certificates().Der("intermediate");

    Counters counters;
    {
        services::CertificateValidator validator(&services.locator,
                                                 services::CreateFailValidityLogic());
        auto prompt = boost::make_shared<BlockingLogic>(counters, false);
        validator.SetValidityLogic(prompt);

        std::atomic<int> accepted{0};
        std::atomic<int> refused{0};
        std::vector<std::thread> connections;
        for (int t = 0; t < 8; ++t)
            connections.emplace_back([&, t] {
                for (int round = 0; round < 4; ++round) {
                    pyx::types::vector_t<X509*> list;
                    if ((t + round) % 2) {
                        list.push_back(certtest::Decode(selfSigned));
                    } else {
                        list.push_back(certtest::Decode(leaf));
                        list.push_back(certtest::Decode(intermediate));
                    }
                    if (validator.Validate(u"localhost:8443", list))
                        ++accepted;
                    else
                        ++refused;
                    for (X509* certificate : list)
                        X509_free(certificate);
                }
            });

        // The GUI thread replaces the prompt while it waits for an answer.
        prompt->WaitForQuestion();
        auto next = boost::make_shared<BlockingLogic>(counters, true);
        auto replaced = std::async(std::launch::async, [&] { validator.SetValidityLogic(next); });
        EXPECT_EQ(replaced.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        prompt->Cancel();

        // And keeps replacing it while connections go on.
        std::thread gui([&] {
            for (int i = 0; i < 20; ++i) {
                auto logic = boost::make_shared<BlockingLogic>(counters, true);
                validator.SetValidityLogic(logic);
                std::this_thread::yield();
            }
        });
        for (std::thread& connection : connections)
            connection.join();
        gui.join();
        EXPECT_EQ(accepted + refused, 32);
        EXPECT_GE(refused.load(), 1); // the cancelled prompt's question
    }
    EXPECT_EQ(counters.maxActive, 1);
    EXPECT_GE(counters.calls, 1);
    fs::ReleaseEnvironmentService();
}

} // namespace
