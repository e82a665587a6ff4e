// The whole road of the console's Intaro service, for its end-to-end tests
// and its benchmark: the inventory store and the GUI facade of infra_manager
// behind one locator that falls back to the plug-in's root (where the
// service registers its certificate handler), the host's HTTP client and
// XML storage, a private user environment with the base services over the
// fake host modules, the certificate validator, and the integration
// server's stand-in over TLS with a certificate the client trusts.
//
// The user of this header defines VZM_FAKE_PROBE_MODULE and
// VZM_FAKE_SERVICE_MANAGER_MODULE (the paths of the fake host modules).
#pragma once

#include "base_services.h"
#include "certificatevalidator.h"
#include "certificatevaliditylogic.h"
#include "environment/ienvironmentservice.h"
#include "framework/services/base_services_settings.h"
#include "gui_facade_impl.h"
#include "inventory_manager.h"
#include "services/intaro/intaroservice.h"

#include <console/console_objects.h>
#include <console/vdpar.h>
#include <infra_manager/ivc_manager_events.h>
#include <intaro_server/intaro_server.h>
#include <network_services/http_client.h>
#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx/xml_storage.h>
#include <pyx_host/remoting_loopback.h>
#include <pyx_host/xml_services.h>
#include <testsupport/http_credentials.h>
#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

// Asks its own services first, then the plug-in's root locator, as a
// module's locator does.
class ChainLocator final : public pyx::IServiceLocator
{
public:
    // The pointer is borrowed: no reference is taken, so the first locator must outlive this
    // object.
    explicit ChainLocator(pyx::IServiceLocator* first) : m_first(first) {}
    // The count is kept for callers that pair AddRef with Release, but reaching zero deletes
    // nothing, because the object lives as a plain member of its owner.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // A zero iid stands for the object itself; an iid of another interface fails and leaves
        // `out` unwritten.
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    // A success of the first locator hides whatever the root has under the same iid. When both
    // fail, the caller gets the root's error, and without a root the first locator's.
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override
    {
        const pyx::result_t first = m_first->GetInterface(iid, serviceId, out);
        if (PYX_SUCCEEDED(first))
            return first;
        // Looked up on each call and not kept, so a root that appears or changes after
        // construction is still the one asked.
        pyx::IServiceLocator* root = GetServiceLocator();
        return root ? root->GetInterface(iid, serviceId, out) : first;
    }

private:
    pyx::IServiceLocator* m_first;
    pyx::detail::RefCount m_refs;
};

// Takes the server events of the manager's side and answers success without keeping them. Like
// ChainLocator it is a plain member whose reference count never frees it.
class QuietServerSink final : public vzm::vcenter::IVcManagerEvents
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnServerAdded(const pyx::types::string8_t&) override { return pyx::sOK; }

private:
    pyx::detail::RefCount m_refs;
};

// Accepts what the trust store does not.
class AcceptingValidityLogic : public services::ICertificateValidityLogic
{
public:
    // None of the arguments is looked at, so a certificate with failed validation results gets Ok
    // as well.
    services::CertificateValidityLogicResult::Type
    CheckValidity(const services::CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const services::CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        return services::CertificateValidityLogicResult::Ok;
    }
    // CheckValidity answers at once, so there is no pending question to call off.
    void Cancel() override {}
};

// One object holds the road from server to service. The members set up the environment and the
// store, the constructor body adds the services on top, and CreateService then makes services that
// use all of it. These services point back into the road, so they must be gone before it is.
class IntaroRoad
{
public:
    using Manager = pyx::Object<vzm::inventory::InventoryManager, pyx::LocatorObjectFactory>;
    using Facade = pyx::Object<vzm::vcenter::facade::VcGuiFacadeImpl, pyx::LocatorObjectFactory>;

    // The steps build on each other: what is served on the store's locator early can be found by
    // objects created later. The Require checks all come before the process-wide set-up further
    // down, because a constructor that throws never runs the destructor that undoes it.
    IntaroRoad()
    {
        Require(certificates.Ok(), "test certificates");
        for (uint32_t id : {network_services::kBasicAuthorizationTypeId,
                            network_services::kNtlmAuthorizationTypeId,
                            network_services::kDomainAuthorizationTypeId})
            store.registry.Register(CredentialsDescriptor(id));
        // The store already serves this registry as IMetaInfoProvider. The cast picks another
        // interface of the same object, so the credential descriptors registered above can be
        // reached through both.
        store.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                            static_cast<pyx::IStructMetaInfoRegistry*>(&store.registry));
        store.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &sink);
        Manager* created = nullptr;
        Require(Manager::CreateObject(&store.locator, &created) == pyx::sOK, "inventory manager");
        // Attach takes over the one reference that CreateObject gave, without adding another.
        manager.Attach(static_cast<vzm::inventory::IInventoryManager*>(created));
        store.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        Require(network_services::CreateHttpClientFactory(nullptr, httpFactory) == 0,
                "HTTP client");
        store.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
        Require(pyx_host::CreateXmlStorageFactory(&store.locator, xmlFactory.Ref()) == 0,
                "XML storage");
        // The factory comes back as a plain IObject, so its stream interface has to be queried
        // before it can be served under that interface's IID.
        Require(xmlFactory->QueryInterface(pyx::IXmlStreamStorageFactory::IID, xmlStream.Ref()) ==
                    0,
                "XML stream");
        store.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());
        Require(pyx_host::remoting::CreateRemotingSerializer(&store.locator, serializer.Ref()) == 0,
                "serializer");
        store.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());

        // The environment service is shared by the process, so one left by earlier code is
        // released before this road creates its own.
        framework::services::ReleaseEnvironmentService();
        framework::services::CreateEnvironmentService(u"/opt/vzm/", u"ValdrinWorks",
                                                      u"Components\\34\\Products\\VZM\\5.0.0.0\\");
        framework::services::BaseServicesSettings settings;
        settings.tracerModulePath = Utf16(VZM_FAKE_PROBE_MODULE);
        settings.serviceManagerModulePath = Utf16(VZM_FAKE_SERVICE_MANAGER_MODULE);
        // Unlike the two fake modules above, this path is meant to lead to no module at all.
        settings.keyValueModulePath = Utf16("/nonexistent/pair_vault.so");
        framework::services::InitBaseServices(settings);
        // Undone by FreeCertificateValidationController, which the destructor calls before it
        // frees the base services set up above.
        services::InitCertificateValidationController(&store.locator,
                                                      boost::make_shared<AcceptingValidityLogic>());

        // Chain and key must belong to the same certificate. The client accepts this leaf through
        // the CA file that `trust` puts in the environment.
        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(TestCertificates::kLeaf);
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, intaro_server::IntaroOptions());
        table.Attach(VDPlugin_CreateInterfaceTable());
        context.Attach(VDPAR_CreateParams());
    }
    // Takes down in reverse: the server, the certificate controller, the base services, then the
    // environment.
    ~IntaroRoad()
    {
        intaro.reset();
        services::FreeCertificateValidationController();
        framework::services::FreeBaseServices();
        framework::services::ReleaseEnvironmentService();
        // The locator must let go of these objects while they still exist: `sink`, for one, is
        // destroyed before `store`, which owns the locator.
        for (pyx::iid_t iid :
             {pyx::remoting::IRemotingSerializer::IID, pyx::IXmlStreamStorageFactory::IID,
              network_services::IHttpClientFactory::IID, vzm::inventory::IInventoryManager::IID,
              vzm::vcenter::IVcManagerEvents::IID, pyx::IStructMetaInfoRegistry::IID})
            store.locator.Withdraw(iid);
        manager.reset();
    }

    // A service of its own over the road; a tenant id makes it a tenant's.
    boost::shared_ptr<services::intaro::IIntaroService>
    CreateService(const char16_t* tenant = nullptr)
    {
        // A null tenant leaves the context as it is.
        if (tenant) {
            VDSTD::CAutoPtr<VDPAR::Value> id(VDPAR::CreateValue(tenant));
            context->SetValue(u"VSERVER_UID", id.get());
        }
        table->Set(u"NH_CONTEXT", context.get());
        services::intaro::IntaroServiceHost host;
        // The service looks things up through the chain, so it also finds what is registered only
        // at the plug-in's root. Its traces go to the store's tracer, where Traced and Count of
        // the store can read them.
        host.locator = &chain;
        host.tracer = &store.tracer;
        // The lambda keeps `this`, so a facade can be asked for only while the road exists.
        host.createFacade = [this](vzm::vcenter::facade::IVcGuiFacade** out) {
            return CreateFacade(out);
        };
        return services::intaro::CreateIntaroService(table.get(), host);
    }

    // Built over the chain, while the manager is built over the store's locator alone. `out` is
    // written whatever the result.
    pyx::result_t CreateFacade(vzm::vcenter::facade::IVcGuiFacade** out)
    {
        Facade* created = nullptr;
        const pyx::result_t result = Facade::CreateObject(&chain, &created);
        *out = created;
        return result;
    }

    services::ConnectionSettings Login() const
    {
        services::ConnectionSettings settings;
        settings.address = intaro->Address();
        settings.login = "admin";
        settings.password = "s3cret";
        settings.savePassword = true;
        return settings;
    }

    const TestCertificates& certificates = TestCertificates::Shared();
    // Set before the constructor body runs, hence before the HTTP client factory is created.
    ScopedEnv trust{network_services::kExtraCaFileVariable, TestCertificates::Shared().CaFile()};
    TempUserEnvironment user;
    inventory_test::Services store;
    // Declared after `store`, so the locator it borrows is still there when the chain is
    // destroyed.
    ChainLocator chain{&store.locator};
    QuietServerSink sink;
    pyx::objptr_t<vzm::inventory::IInventoryManager> manager;
    pyx::objptr_t<network_services::IHttpClientFactory> httpFactory;
    pyx::objptr_t<pyx::IObject> xmlFactory;
    pyx::objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    VDSTD::CAutoPtr<VDPlugin::InterfaceTable> table;
    VDSTD::CAutoPtr<VDPAR::Params> context;

private:
    // Throws, so that a half-built road is never used: a false result with "HTTP client" gives the
    // message "IntaroRoad: failed to set up HTTP client".
    static void Require(bool ok, const char* what)
    {
        if (!ok)
            throw std::runtime_error(std::string("IntaroRoad: failed to set up ") + what);
    }
    // Widens byte by byte, which is right for ASCII paths only; UTF-8 sequences are not decoded.
    static pyx::string16_t Utf16(const std::string& text)
    {
        pyx::string16_t out;
        for (char c : text)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        return out;
    }
};

} // namespace testsupport
