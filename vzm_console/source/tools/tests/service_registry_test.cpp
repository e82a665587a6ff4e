/*
 * Runs the registration functions against base services started with fake settings and a probe
 * that collects traced lines. Each test starts from freshly initialised services and an empty
 * trace, registers a handler and checks the result, the look-up through the root locator and what
 * was traced. Two tests stop the services again to see the behaviour without a tracer and without
 * any services.
 */
#include "base_services.h"
#include "tests/host_test_support.h"
#include "tools/service_registry.h"

#include <pyx/iservicelocator.h>
#include <pyx/results.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kCertificateHandlerKey = 0x72DFAF79u;

using Handler = hosttest::AnyInterfaceService;

// Service id 0 asks for the interface under whichever key offers it. The reference is returned at
// once, so the result serves only for comparison.
void* Lookup(pyx::iid_t iid)
{
    void* out = nullptr;
    if (PYX_FAILED(GetServiceLocator()->GetInterface(iid, 0, &out)))
        return nullptr;
    static_cast<pyx::IObject*>(out)->Release();
    return out;
}

class ServiceRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(probe.ok());
        framework::services::InitBaseServices(hosttest::FakeModuleSettings());
        // Starting the services may trace lines of its own; dropping them lets the tests count
        // just the ones they cause.
        probe->traced.clear();
    }
    void TearDown() override { framework::services::FreeBaseServices(); }

    hosttest::ScopedEnvironmentService environment;
    hosttest::FakeProbe probe;
    const pyx::iid_t iids[1] = {kCertificateHandlerKey};
    Handler handler;
};

TEST_F(ServiceRegistrationTest, RegisteredObjectIsFoundThroughTheRootUntilUnregistered)
{
    EXPECT_EQ(nullptr, Lookup(kCertificateHandlerKey));
    ASSERT_EQ(
        0, framework::services::RegisterService(kCertificateHandlerKey, iids, iids + 1, &handler));
    EXPECT_EQ(static_cast<void*>(&handler), Lookup(kCertificateHandlerKey));
    EXPECT_EQ(0, framework::services::UnregisterService(kCertificateHandlerKey));
    EXPECT_EQ(nullptr, Lookup(kCertificateHandlerKey));
    // Only the handler's own reference is left, so unregistering returned the one that the
    // registry held.
    EXPECT_EQ(1u, handler.Refs());

    // A key that is not registered: accepted, nothing traced.
    EXPECT_EQ(0, framework::services::UnregisterService(kCertificateHandlerKey));
    EXPECT_TRUE(probe->traced.empty());
}

TEST_F(ServiceRegistrationTest, TakenKeyIsRefusedAndTracedWithTheKey)
{
    ASSERT_EQ(
        0, framework::services::RegisterService(kCertificateHandlerKey, iids, iids + 1, &handler));
    // Registering the very same object again is refused too: the key decides, not the object.
    EXPECT_EQ(pyx::eAlreadyDone, framework::services::RegisterService(kCertificateHandlerKey, iids,
                                                                      iids + 1, &handler));
    ASSERT_EQ(1u, probe->traced.size());
    const std::string& line = probe->traced[0];
    EXPECT_EQ(0u, line.find("300|")) << line;
    // The message follows the result code without a separator, and the key appears in lower case.
    EXPECT_NE(std::string::npos,
              line.find("(seviceRegistry->RegisterService(serviceKey, iids, object)),"
                        "(PYX_SUCCEEDED(_result)) failed: result = 0x80000067"
                        "Failed register services with service_key 0x72dfaf79"))
        << line;
    EXPECT_EQ(0, framework::services::UnregisterService(kCertificateHandlerKey));
}

TEST_F(ServiceRegistrationTest, WithoutTracerFailuresAreOnlyReturned)
{
    framework::services::FreeBaseServices();
    // Has to be set between the two calls, because the tracer is obtained while the services are
    // being initialised.
    probe->refuseTracer = true;
    framework::services::InitBaseServices(hosttest::FakeModuleSettings());
    ASSERT_EQ(nullptr, GetTracer());
    ASSERT_EQ(0, framework::services::RegisterService(7, iids, iids + 1, &handler));
    EXPECT_EQ(pyx::eAlreadyDone, framework::services::RegisterService(7, iids, iids + 1, &handler));
    EXPECT_EQ(0, framework::services::UnregisterService(7));
    EXPECT_TRUE(probe->traced.empty());
}

TEST_F(ServiceRegistrationTest, WithoutBaseServicesNothingIsRegistered)
{
    // TearDown calls FreeBaseServices once more after this, so that function has to accept
    // services that are already gone.
    framework::services::FreeBaseServices();
    EXPECT_EQ(pyx::eNotInitialized,
              framework::services::RegisterService(7, iids, iids + 1, &handler));
    EXPECT_EQ(pyx::eNotInitialized, framework::services::UnregisterService(7));
    EXPECT_EQ(1u, handler.Refs());
}

} // namespace
