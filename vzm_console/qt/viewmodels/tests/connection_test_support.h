// What the tests of the connection view models share: an Intaro service
// stand-in that records the requests and fires its answers from a worker
// thread, connection prompts that record what they are asked, an
// environment with a domain the test sets, a view manager whose dialogs a
// test answers, and a derived connection model that takes its answers the
// way the connection pages do.
#pragma once

#include <qt/viewmodels/baseserverconnectionviewmodel.h>
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>

#include <certificatevaliditylogic.h>
#include <framework/tests/service_host_fixture.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/connection_prompts.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <services/intaro/intaroservice.h>
#include <testsupport/fake_intaro_service.h>
#include <testsupport/host_fakes.h>
#include <testsupport/tree_models.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace connectiontest {

using services::ConnectionSettings;
using services::intaro::InfrastructureData;
using services::intaro::InfrastructureDataList;
using testsupport::FakeIntaroService;

// A certificate prompt that only remembers whether it was cancelled.
class FakeCertificatePrompt : public services::ICertificateValidityLogic
{
public:
    services::CertificateValidityLogicResult::Type
    CheckValidity(const services::CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const services::CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        return services::CertificateValidityLogicResult::Cancel;
    }
    void Cancel() override { cancelled = true; }
    bool cancelled = false;
};

// Records the prompts' calls: "certificate", "proxy", "reset".
class RecordingPrompts : public ui::IConnectionPrompts
{
public:
    boost::shared_ptr<services::ICertificateValidityLogic>
    CreateCertificatePrompt(const boost::shared_ptr<framework::ui::IView>& parentView) override
    {
        calls.push_back("certificate");
        parents.push_back(parentView);
        prompts.push_back(boost::make_shared<FakeCertificatePrompt>());
        return prompts.back();
    }
    void InstallProxyPrompt(const boost::shared_ptr<framework::ui::IView>& parentView) override
    {
        calls.push_back("proxy");
        parents.push_back(parentView);
    }
    void ResetProxyPrompt() override { calls.push_back("reset"); }

    std::vector<std::string> calls;
    std::vector<boost::shared_ptr<framework::ui::IView>> parents;
    std::vector<boost::shared_ptr<FakeCertificatePrompt>> prompts;
};

// The console user's domain as a test sets it.
class DomainEnvironment : public hosttest::FakeEnvironmentService
{
public:
    bool inDomain = false;
    std::u16string domain;
    std::u16string user = u"admin";
    bool IsInDomain() override { return inDomain; }
    std::u16string GetCurrentUserDomain() override { return domain; }
    std::u16string GetCurrentUserName() override { return user; }
};

class ScopedDomainEnvironment
{
public:
    ScopedDomainEnvironment() : service(boost::make_shared<DomainEnvironment>())
    {
        framework::services::g_EnvironmentRef = service;
    }
    ~ScopedDomainEnvironment() { framework::services::ReleaseEnvironmentService(); }
    boost::shared_ptr<DomainEnvironment> service;
};

// The edition of the product configuration for the scope.
class ScopedEdition
{
public:
    explicit ScopedEdition(bool tenant)
        : m_previous(product_detail::initialization::IsTenantEdition())
    {
        product_detail::initialization::SetTenantEdition(tenant);
    }
    ~ScopedEdition() { product_detail::initialization::SetTenantEdition(m_previous); }

private:
    bool m_previous;
};

// A page's connection model as the next pages derive one: it starts the
// requests of the base and takes the answers to its own through its Qt
// signal, as the connection pages' factories connect it.
class TestConnectionModel : public ui::BaseServerConnectionViewModel
{
    Q_OBJECT
public:
    using BaseServerConnectionViewModel::BaseServerConnectionViewModel;
    using BaseServerConnectionViewModel::EditConnectionSettings;
    using BaseServerConnectionViewModel::HandleConnectionException;
    using BaseServerConnectionViewModel::QueryInfrastructureInventory;
    using BaseServerConnectionViewModel::SelectInfrastructure;
    using BaseServerConnectionViewModel::SyncConnectionStateFromService;

    std::vector<int> answers;

signals:
    void OnIntaroInfoListLoadedSignal(int result, services::intaro::InfrastructureDataList list);

protected slots:
    void OnIntaroInfoListLoaded(int result, services::intaro::InfrastructureDataList list)
    {
        answers.push_back(result);
        SetConnectionStateEx(!PYX_FAILED(result) && !list.empty() ? ConnectionStatusType::Connected
                                                                  : ConnectionStatusType::Failed,
                             ResultCode::Ok);
    }

protected:
    void OnInitConnectionsImpl() override
    {
        BaseServerConnectionViewModel::OnInitConnectionsImpl();
        framework::ui::RegisterMetaTypeName<services::intaro::InfrastructureDataList>(
            "services::intaro::InfrastructureDataList");
        framework::ui::ConnectQueuedChecked(
            this,
            SIGNAL(OnIntaroInfoListLoadedSignal(int, services::intaro::InfrastructureDataList)),
            this, SLOT(OnIntaroInfoListLoaded(int, services::intaro::InfrastructureDataList)));
    }
};

// The connection view models' world: the environment, the base services
// (their trace records), the list models, a view manager whose windows a
// test makes and answers, the recording prompts, and the stand-in service
// as the process-wide Intaro service.
class ConnectionTest : public ::testing::Test
{
protected:
    using MakeDialog = std::function<boost::shared_ptr<QObject>(
        const std::string&, const boost::shared_ptr<framework::ui::CreationParameters>&)>;

    ConnectionTest()
    {
        uitest::EnsureCoreApplication();
        m_previousPrompts = ui::SetConnectionPrompts(prompts);
        m_previousService = services::intaro::ReplaceIntaroService(service);
        views.manager->make =
            [this](const std::string& windowId,
                   const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
                   const boost::shared_ptr<framework::ui::IView>& parent)
            -> boost::shared_ptr<framework::ui::IView> {
            opened.push_back(windowId);
            openedWith.push_back(parameters);
            // A plain window takes its parameters as properties, as the view
            // manager applies them to a window's view model.
            boost::shared_ptr<QObject> model =
                makeDialog ? makeDialog(windowId, parameters) : boost::make_shared<QObject>();
            if (model && !makeDialog)
                framework::ui::PropertyMap(parameters->m_properties).ApplyTo(model.get());
            if (!model)
                return {};
            auto view = boost::make_shared<uitest::FakeView>(model, parent);
            // The view owns its hook: a raw pointer, or the two keep each
            // other alive.
            uitest::FakeView* raw = view.get();
            QObject* dialog = model.get();
            view->onModal = [this, raw, dialog] {
                raw->modalResult = answer ? answer(*dialog) : 0;
            };
            return view;
        };
    }
    ~ConnectionTest() override
    {
        services::intaro::ReplaceIntaroService(m_previousService);
        ui::SetConnectionPrompts(m_previousPrompts);
    }

    // Gives `viewModel` a view of its own, the parent of its dialogs.
    boost::shared_ptr<framework::ui::IView> Attach(framework::ui::BaseViewModel& viewModel)
    {
        auto view = boost::make_shared<uitest::FakeView>();
        m_views.push_back(view);
        viewModel.SetDialog(view);
        return view;
    }
    std::vector<std::string> TracesAt(uint32_t level) const
    {
        std::vector<std::string> texts;
        for (const vzm_test::TraceEntry& entry : host.Traces())
            if (entry.level == level)
                texts.push_back(entry.text);
        return texts;
    }
    bool Traced(const std::string& part) const { return host.Traced(part); }
    static void DeliverQueued() { QCoreApplication::sendPostedEvents(); }

    ScopedDomainEnvironment environment;
    vzm_test::ScopedBaseServices host;
    testsupport::ScopedPageModels pageModels;
    uitest::ScopedViewManager views;
    boost::shared_ptr<FakeIntaroService> service = boost::make_shared<FakeIntaroService>();
    boost::shared_ptr<RecordingPrompts> prompts = boost::make_shared<RecordingPrompts>();
    // The window's view model (a plain object without it; none: the window
    // cannot be made) and the window's answer (1 Accepted; 0 without it).
    MakeDialog makeDialog;
    std::function<int(QObject& dialog)> answer;
    std::vector<std::string> opened;
    std::vector<boost::shared_ptr<framework::ui::CreationParameters>> openedWith;

private:
    boost::shared_ptr<ui::IConnectionPrompts> m_previousPrompts;
    boost::shared_ptr<services::intaro::IIntaroService> m_previousService;
    std::vector<boost::shared_ptr<framework::ui::IView>> m_views;
};

} // namespace connectiontest
