// B1: the HTTPS certificate handler judging a 3-certificate chain that the
// host refused (accept false on entry), with the fail logic and nothing
// installed: decoding, chain, usage, name, thumbprint and both storage
// look-ups. The baseline, timed in the same run over the same DER blobs:
// d2i_X509 of the three, X509_verify_cert against an equally prepared store,
// X509_check_host and a SHA-1 X509_digest. Counter "ratio_b1" is the
// handler's time over the baseline's (target: bench/targets.txt). The first
// call, which builds the validator's trust store, is reported on its own
// (BM_B1FirstCall, one iteration, run first).
#include "certificatevalidator.h"
#include "encryptionservice/encryptionengine.h"
#include "encryptionservice/encryptionservices.h"
#include "httpscertificatevalidationhandler.h"
#include "storage/encrypted_storage.h"
#include "storage/registry_storage.h"
#include <testsupport/host_fakes.h>

#include <pyx/remoting.h>
#include <pyx_host/remoting_loopback.h>

#include <testsupport/meta_info.h>
#include <testsupport/openssl_certs.h>
#include <testsupport/temp_env.h>

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <openssl/evp.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace {

namespace fs = framework::services;

// The trailing separator matters: BenchEnvironment appends the sub-key straight onto this text.
const std::u16string kProductKey =
    u"SOFTWARE\\ValdrinWorks\\Components\\34\\Products\\VZM\\5.0.0.0\\";

// Overrides only the encrypted user storage of the fake environment, so that this look-up goes
// through the decrypting layer over registry storage.
class BenchEnvironment : public hosttest::FakeEnvironmentService
{
public:
    boost::shared_ptr<fs::IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string& sub) override
    {
        return boost::make_shared<fs::EncryptedStorage>(
            fs::CreateCurrentUserStorage(kProductKey + sub),
            boost::make_shared<fs::EncryptionEngine>(fs::CreateWinCryptEncryptionService()));
    }
};

// Everything both sides need, made once.
struct Setup
{
    // The order counts: the environment service and the served serializer are in place before the
    // validator and the handler are made from the locator.
    Setup()
    {
        // Must be set before the first check, which builds the validator's trust store; the final
        // 1 replaces a value already in the environment.
        setenv("VZM_NETWORK_SERVICES_CA_FILE", certificates.TrustFile().c_str(), 1);
        fs::g_EnvironmentRef = boost::make_shared<BenchEnvironment>();
        pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref());
        services.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());
        validator = boost::make_shared<services::CertificateValidator>(
            &services.locator, services::CreateFailValidityLogic());
        services::CreateHttpsCertificateValidationHandler(&services.locator, validator,
                                                          handler.Ref());
        // Baseline relies on this order: index 0 is the certificate it verifies, 1 and 2 are its
        // untrusted helpers.
        for (const char* name : {"leaf", "intermediate", "root"}) {
            ders.push_back(certificates.Der(name));
            network_services::HttpCertificateInfo element;
            // The cast keeps the byte value where char is signed: 0x82 arrives as 130, not as a
            // negative number.
            for (char c : ders.back())
                element.der.push_back(static_cast<uint8_t>(c));
            chain.push_back(element);
        }
        // Loaded once here, so that Baseline pays for verifying but not for reading trust files.
        store = X509_STORE_new();
        X509_STORE_load_file(store, X509_get_default_cert_file());
        X509_STORE_load_file(store, certificates.TrustFile().c_str());
    }

    // Members are destroyed in reverse order, so the temporary environment outlives everything
    // below it, and the locator in services outlives the objects made from it.
    testsupport::TempUserEnvironment env;
    testsupport::ChainCertificates certificates;
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    boost::shared_ptr<services::ICertificateValidator> validator;
    pyx::objptr_t<network_services::IHttpsCertificateHandler> handler;
    std::vector<std::string> ders;
    pyx::types::vector_t<network_services::HttpCertificateInfo> chain;
    X509_STORE* store = nullptr;

    ~Setup()
    {
        // Handler and validator are dropped here by hand because members are destroyed only after
        // this body, when the environment service would already be released.
        X509_STORE_free(store);
        handler.reset();
        validator.reset();
        fs::ReleaseEnvironmentService();
    }
};

// Made at first use and gone at exit, with its temporary folder and
// shared-memory objects.
Setup& Shared()
{
    static Setup setup;
    return setup;
}

// True means the expected refusal: the call itself returned 0 and accept stayed false. An error
// result counts as failure even though accept is false then too.
bool Check(Setup& setup)
{
    bool accept = false;
    const pyx::result_t result = setup.handler->CheckServerCertificate(
        nullptr, u"https://localhost:8443/sdk", setup.chain, accept);
    return result == 0 && !accept;
}

// The baseline's work for one connection.
bool Baseline(Setup& setup)
{
    X509* certificates[3] = {};
    for (int i = 0; i < 3; ++i) {
        // d2i_X509 advances the pointer it is given, so it gets a local copy and the stored blob
        // can be decoded again in the next call.
        const auto* p = reinterpret_cast<const unsigned char*>(setup.ders[i].data());
        certificates[i] = d2i_X509(nullptr, &p, static_cast<long>(setup.ders[i].size()));
    }
    // The stack only borrows the certificates: sk_X509_free releases the stack alone, and the loop
    // at the end frees each certificate once.
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    sk_X509_push(untrusted, certificates[1]);
    sk_X509_push(untrusted, certificates[2]);
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, setup.store, certificates[0], untrusted);
    const bool verified = X509_verify_cert(context) == 1;
    X509_STORE_CTX_free(context);
    sk_X509_free(untrusted);
    // 9 is the length of "localhost", the host in the URL that Check passes.
    const bool named = X509_check_host(certificates[0], "localhost", 9, 0, nullptr) == 1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool hashed = X509_digest(certificates[0], EVP_sha1(), digest, &length) == 1;
    for (X509* certificate : certificates)
        X509_free(certificate);
    // The results are combined only after all three steps have run, so a failed one does not
    // shorten the timed work.
    return verified && named && hashed;
}

void BM_B1FirstCall(benchmark::State& state)
{
    // Fetched before the clock starts, so that building Setup is not counted as part of the first
    // call.
    Setup& setup = Shared();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!Check(setup))
            state.SkipWithError("the handler did not refuse the chain");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["first_call_ms"] = seconds * 1e3;
}
// Registered ahead of the other benchmark and fixed at one iteration: any earlier or repeated call
// would find the trust store already built.
BENCHMARK(BM_B1FirstCall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_B1CheckServerCertificate(benchmark::State& state)
{
    Setup& setup = Shared();
    // Many calls per clock reading keep the cost of reading the clock negligible.
    constexpr int kCalls = 1000;
    double handlerSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            if (!Check(setup)) {
                state.SkipWithError("the handler did not refuse the chain");
                return;
            }
        // One reading ends the handler's interval and starts the baseline's; both run in each
        // iteration, so slow phases of the machine tend to touch both.
        auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            if (!Baseline(setup)) {
                state.SkipWithError("the baseline did not verify the chain");
                return;
            }
        auto end = std::chrono::steady_clock::now();
        handlerSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    // For example, 5 iterations make 5,000 calls, and 0.5 s in the handler then gives 0.1 ms per
    // call.
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["handler_ms"] = handlerSeconds / calls * 1e3;
    state.counters["baseline_ms"] = baselineSeconds / calls * 1e3;
    // Both sides made the same number of calls, so the totals divide directly: 0.5 s over 0.25 s
    // is 2.
    state.counters["ratio_b1"] = handlerSeconds / baselineSeconds;
}
// The library's own time per iteration covers 1,000 calls of both sides together; the per-call
// figures are in the counters.
BENCHMARK(BM_B1CheckServerCertificate)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
