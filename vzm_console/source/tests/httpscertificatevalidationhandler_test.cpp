#include "httpscertificatevalidationhandler.h"

#include "detail/tests/certificate_storage_fixture.h"
#include "tests/certificate_test_support.h"

#include <pyx/exceptions.h>
#include <pyx/object.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using network_services::HttpCertificateInfo;
using network_services::IHttpsCertificateHandler;

constexpr pyx::result_t kCheckFailed = static_cast<pyx::result_t>(0x80000072u);

// A validator that answers as told and counts what it was given.
class FakeValidator : public services::ICertificateValidator
{
public:
    void SetValidityLogic(const boost::shared_ptr<services::ICertificateValidityLogic>&) override {}
    bool Validate(const char16_t* address, const pyx::types::vector_t<X509*>& certificates) override
    {
        ++calls;
        this->address = hosttest::U8(pyx::string16_t(address));
        count = certificates.size();
        if (throws)
            throw pyx::CheckFailedException(services::detail::kCertificateValidatorFile,
                                            services::detail::kCreateChainLine)
                << "Failed to create certificate chain: 0x1234";
        return answer;
    }

    bool answer = false;
    bool throws = false;
    int calls = 0;
    std::string address;
    uint32_t count = 0;
};

pyx::types::vector_t<uint8_t> Bytes(const std::string& bytes)
{
    pyx::types::vector_t<uint8_t> v;
    for (char c : bytes)
        v.push_back(static_cast<uint8_t>(c));
    return v;
}

pyx::types::vector_t<HttpCertificateInfo> Chain(std::initializer_list<std::string> ders)
{
    pyx::types::vector_t<HttpCertificateInfo> chain;
    for (const std::string& der : ders) {
        HttpCertificateInfo element;
        element.der = Bytes(der);
        element.statuses = Bytes("\x01\x02");
        chain.push_back(element);
    }
    return chain;
}

void* Lookup(pyx::iid_t iid)
{
    void* out = nullptr;
    if (PYX_FAILED(GetServiceLocator()->GetInterface(iid, 0, &out)))
        return nullptr;
    static_cast<pyx::IObject*>(out)->Release();
    return out;
}

class HttpsHandlerTest : public certtest::CertificateStorageFixture
{
protected:
    HttpsHandlerTest() : liveBefore(pyx::detail::ModuleLockCount()) {}
    ~HttpsHandlerTest() override { EXPECT_EQ(pyx::detail::ModuleLockCount(), liveBefore); }

    pyx::objptr_t<IHttpsCertificateHandler>
    Make(boost::shared_ptr<services::ICertificateValidator> v)
    {
        pyx::objptr_t<IHttpsCertificateHandler> handler;
        EXPECT_EQ(
            services::CreateHttpsCertificateValidationHandler(&services.locator, v, handler.Ref()),
            0);
        return handler;
    }

    const int32_t liveBefore;
    boost::shared_ptr<FakeValidator> validator = boost::make_shared<FakeValidator>();
    const std::string leaf = certtest::Certificates().Der("leaf");
    const std::string intermediate = certtest::Certificates().Der("intermediate");
};

TEST_F(HttpsHandlerTest, AnswerTable)
{
    auto handler = Make(validator);
    const struct
    {
        const char* name;
        bool acceptIn;
        bool validatorAnswer;
        bool throws;
        std::function<pyx::types::vector_t<HttpCertificateInfo>()> chain;
        bool acceptOut;
        pyx::result_t result;
        int validatorCalls;
        const char* traced;
    } rows[] = {
        {"accepted on entry", true, false, false, [&] { return Chain({"garbage"}); }, true, 0, 0,
         "UI\tHttpsCertificateValidationHandler: HTTPS overall status OK, allow"},
        {"validator accepts", false, true, false,
         [&] {
             return Chain({leaf, intermediate});
         },
         true, 0, 1, nullptr},
        {"validator refuses", false, false, false, [&] { return Chain({leaf}); }, false, 0, 1,
         nullptr},
        {"empty list", false, false, false, [&] { return Chain({}); }, false, 0, 1, nullptr},
        {"validation throws", false, true, true, [&] { return Chain({leaf}); }, false, kCheckFailed,
         1,
         "HttpsCertificateValidationHandler: CheckFailedException - Failed to create certificate "
         "chain: 0x"},
        {"garbage element", false, true, false,
         [&] {
             return Chain({leaf, "garbage"});
         },
         false, 0, 0,
         "UI\tHttpsCertificateValidationHandler: element 1 of the chain is not a certificate"},
        {"trailing bytes", false, true, false, [&] { return Chain({leaf + '\0'}); }, false, 0, 0,
         "UI\tHttpsCertificateValidationHandler: element 0 of the chain is not a certificate"},
        {"empty element", false, true, false, [&] { return Chain({""}); }, false, 0, 0,
         "element 0 of the chain is not a certificate"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        services.tracer.Clear();
        validator->calls = 0;
        validator->answer = row.validatorAnswer;
        validator->throws = row.throws;
        bool accept = row.acceptIn;
        EXPECT_EQ(handler->CheckServerCertificate(nullptr, u"https://localhost:8443", row.chain(),
                                                  accept),
                  row.result);
        EXPECT_EQ(accept, row.acceptOut);
        EXPECT_EQ(validator->calls, row.validatorCalls);
        if (row.traced) {
            ASSERT_EQ(services.tracer.Lines().size(), 1u);
            EXPECT_TRUE(services.tracer.Contains(row.traced)) << services.tracer.LastText();
            EXPECT_EQ(services.tracer.Lines()[0].level, row.acceptIn ? 800u : 300u);
        } else {
            EXPECT_TRUE(services.tracer.Lines().empty()) << services.tracer.LastText();
        }
    }
    EXPECT_EQ(validator->address, "https://localhost:8443");
}

TEST_F(HttpsHandlerTest, RealValidatorAcceptsWhatIsInstalledOnly)
{
    certtest::Certificates();
    auto real = boost::make_shared<services::CertificateValidator>(
        &services.locator, services::CreateFailValidityLogic());
    auto handler = Make(real);
    const auto selfSigned = Chain({certtest::Certificates().Der("selfsigned")});
    bool accept = false;
    EXPECT_EQ(handler->CheckServerCertificate(nullptr, u"localhost:8443", selfSigned, accept), 0);
    EXPECT_FALSE(accept);
    // Once installed for the server, it is accepted without a question.
    services::detail::CertificateStorageHelper helper(&services.locator);
    ASSERT_TRUE(
        helper.InstallCertificate(services::detail::ServerAddress(u"localhost", 8443),
                                  services::CertificateHolder(certtest::MakeChain({"selfsigned"})),
                                  {services::CertificateValidateResult::UntrustedRoot}));
    EXPECT_EQ(handler->CheckServerCertificate(nullptr, u"localhost:8443", selfSigned, accept), 0);
    EXPECT_TRUE(accept);
}

TEST_F(HttpsHandlerTest, QueryInterface)
{
    auto handler = Make(validator);
    for (pyx::iid_t iid : {0u, IHttpsCertificateHandler::IID}) {
        void* out = nullptr;
        EXPECT_EQ(handler->QueryInterface(iid, &out), 0);
        EXPECT_EQ(out, static_cast<void*>(handler.get()));
        EXPECT_EQ(handler->Release(), 1u);
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(handler->QueryInterface(0x12345678u, &out), static_cast<pyx::result_t>(0x80000001u));
    EXPECT_EQ(out, nullptr);
}

TEST_F(HttpsHandlerTest, EmptyValidatorFailsCreationAndRegistration)
{
    IHttpsCertificateHandler* out = reinterpret_cast<IHttpsCertificateHandler*>(1);
    EXPECT_EQ(services::CreateHttpsCertificateValidationHandler(&services.locator, {}, &out),
              static_cast<pyx::result_t>(0x80000046u));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(services.tracer.Contains(
        "source\\httpscertificatevalidationhandler:78(validator.get() != 0),(bool) failed: "
        "result = falseHttpsCertificateValidationHandler: validator is absent"))
        << services.tracer.LastText();
    try {
        services::RegisterHttpsCertificateValidationHandler(&services.locator, {});
        ADD_FAILURE() << "no exception";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(e.GetLine(), 113);
        EXPECT_STREQ(e.GetFile(), "source\\httpscertificatevalidationhandler");
        EXPECT_EQ(e.GetCode(), static_cast<pyx::result_t>(0x80000046u));
    }
    EXPECT_EQ(Lookup(IHttpsCertificateHandler::IID), nullptr);
}

TEST_F(HttpsHandlerTest, ConstructionFailureIsTraced)
{
    services.locator.Withdraw(pyx::IAllocator::IID);
    IHttpsCertificateHandler* out = nullptr;
    EXPECT_LT(services::CreateHttpsCertificateValidationHandler(&services.locator, validator, &out),
              0);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(services.tracer.Contains("Exception during object construction: "))
        << services.tracer.LastText();
}

TEST_F(HttpsHandlerTest, RegisteringReplacesAndUnregisteringRemoves)
{
    auto first = services::RegisterHttpsCertificateValidationHandler(&services.locator, validator);
    EXPECT_EQ(Lookup(IHttpsCertificateHandler::IID), static_cast<void*>(first.get()));
    auto second = services::RegisterHttpsCertificateValidationHandler(&services.locator, validator);
    EXPECT_EQ(Lookup(IHttpsCertificateHandler::IID), static_cast<void*>(second.get()));
    // The registry let go of the first.
    EXPECT_EQ(first->AddRef(), 2u);
    first->Release();
    EXPECT_EQ(services::UnregisterHttpsCertificateValidationHandler(), 0);
    EXPECT_EQ(Lookup(IHttpsCertificateHandler::IID), nullptr);
    EXPECT_EQ(second->AddRef(), 2u);
    second->Release();
}

TEST_F(HttpsHandlerTest, RegistryFailureReleasesTheNewHandler)
{
    framework::services::FreeBaseServices();
    const int32_t live = pyx::detail::ModuleLockCount();
    try {
        services::RegisterHttpsCertificateValidationHandler(&services.locator, validator);
        ADD_FAILURE() << "no exception";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(e.GetLine(), 117);
        EXPECT_LT(e.GetCode(), 0);
    }
    EXPECT_EQ(pyx::detail::ModuleLockCount(), live);
    framework::services::InitBaseServices(hosttest::FakeModuleSettings());
}

} // namespace
