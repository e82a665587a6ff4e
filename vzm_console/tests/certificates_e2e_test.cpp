// The HTTPS certificate handler through the real host modules: the service
// manager (brixel.so) serves the binary serializer that keeps the list of
// ignored certificates, the handler is found through the root locator as
// the REST client finds it, and a second process of the same user accepts
// what the first one decided: from the ignored list, and with that list
// gone, from the installed record.
#include "base_services.h"
#include "certificatevalidator.h"
#include "detail/tests/certificate_storage_fixture.h"
#include "httpscertificatevalidationhandler.h"
#include "tests/certificate_test_support.h"
#include "tests/host_test_support.h"

#include <network_services/https_certificate_handler.h>
#include <pyx/objptr.h>
#include <testsupport/temp_env.h>
#include <win32/file_mapping.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using hosttest::S16;
using network_services::IHttpsCertificateHandler;

const char* const kHostModules[] = {"probe_services.so", "brixel.so", "pair_vault.so", "brcore.so"};

bool Exists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool Copy(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in && out && ::chmod(to.c_str(), 0755) == 0;
}

// Answers IgnoreAndInstall, as the administrator does in the prompt.
class InstallingLogic : public services::ICertificateValidityLogic
{
public:
    services::CertificateValidityLogicResult::Type
    CheckValidity(const services::CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const services::CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        return services::CertificateValidityLogicResult::IgnoreAndInstall;
    }
    void Cancel() override {}
};

class CertificatesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string source = VZM_PLUGIN_DIR_PATH;
        for (const char* module : kHostModules)
            if (!Exists(source + "/" + module))
                GTEST_SKIP() << module << " is not in " << source << " yet";
        for (const char* module : kHostModules)
            ASSERT_TRUE(Copy(source + "/" + module, m_plugin / module)) << module;
        ASSERT_EQ(0, ::mkdir((m_plugin / "pyxsm").c_str(), 0700));
        for (const char* manifest :
             {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"}) {
            std::ofstream(m_plugin / manifest) << "";
            m_settings.manifests.push_back(S16(m_plugin / manifest));
        }
        m_settings.baseFolder = S16(m_plugin.Path());
        m_settings.settingsStorage = {S16(m_plugin / "pyxsm/vzm_console_settings.kvdb"), false};
        m_settings.persistentStorage = {S16(m_plugin / "pyxsm/vzm_console_persistent.kvdb"), false};
        m_settings.traceLevel = 700;
        m_settings.traceFilePath = S16(m_plugin / "trace.");
        m_der = certtest::Certificates().Der("selfsigned");
    }

    // Starts the console's side: base services, the validator with the fail
    // logic, the registered handler.
    void Start()
    {
        framework::services::InitBaseServices(m_settings);
        services::InitCertificateValidationController(GetServiceLocator(),
                                                      services::CreateFailValidityLogic());
        services::RegisterHttpsCertificateValidationHandler(
            GetServiceLocator(), services::CertificateValidationController());
    }
    void Stop()
    {
        services::UnregisterHttpsCertificateValidationHandler();
        services::FreeCertificateValidationController();
        framework::services::FreeBaseServices();
    }

    // The host's question about the self-signed certificate, through the
    // root locator; -1 when no handler is registered, else the verdict.
    int Ask()
    {
        pyx::objptr_t<IHttpsCertificateHandler> handler;
        if (PYX_FAILED(GetServiceLocator()->GetInterface(
                IHttpsCertificateHandler::IID, 0, reinterpret_cast<void**>(handler.Ref().get()))))
            return -1;
        network_services::HttpCertificateInfo element;
        for (char c : m_der)
            element.der.push_back(static_cast<uint8_t>(c));
        pyx::types::vector_t<network_services::HttpCertificateInfo> chain;
        chain.push_back(element);
        bool accept = false;
        if (PYX_FAILED(handler->CheckServerCertificate(nullptr, u"https://localhost:8443/sdk",
                                                       chain, accept)))
            return -2;
        return accept ? 1 : 0;
    }

    testsupport::TempUserEnvironment m_env;
    certtest::ScopedCertificateEnvironment m_environment;
    testsupport::TempFolder m_plugin;
    framework::services::BaseServicesSettings m_settings;
    std::string m_der;
};

TEST_F(CertificatesEndToEnd, RefusedThenInstalledAndRememberedByTheNextProcess)
{
    Start();
    EXPECT_EQ(Ask(), 0);
    services::CertificateValidationController()->SetValidityLogic(
        boost::make_shared<InstallingLogic>());
    EXPECT_EQ(Ask(), 1);
    Stop();
    // The ignored list was published through the module's serializer.
    win32::Handle published = win32::OpenFileMapping(
        win32::kFileMapRead, false, services::detail::kTemporaryStorageMappingName);
    ASSERT_NE(published, nullptr);
    const auto* header = static_cast<const unsigned char*>(
        win32::MapViewOfFile(published, win32::kFileMapRead, 0, 0, 8));
    ASSERT_NE(header, nullptr);
    EXPECT_GT(header[4] | header[5] | header[6] | header[7], 0);
    win32::UnmapViewOfFile(header);
    win32::CloseHandle(published);

    // Another console process of the same user.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int failures = 0;
        Start();
        failures += Ask() == 1 ? 0 : 1; // from the ignored list
        Stop();
        failures +=
            win32::RemoveFileMapping(services::detail::kTemporaryStorageMappingName) ? 0 : 1;
        Start();
        failures += Ask() == 1 ? 0 : 1; // from the installed record
        Stop();
        _exit(failures);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
