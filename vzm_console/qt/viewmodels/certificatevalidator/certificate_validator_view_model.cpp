/*
 * Keeps the state of a certificate warning as notifying properties and opens a details window for
 * the certificate on request. The factory takes the holder out of the creation parameters and
 * gives it to the constructor, which keeps it for ShowCertificate. Setters store through
 * SetPropertyValue, and OnInitConnectionsImpl passes two of their signals on to DataIsChanged, so
 * those links must exist before the user's choices can mark the data changed.
 */
#include <qt/viewmodels/certificatevalidator/certificate_validator_view_model.h>

#include <certificateviews/certificate_details.h>
#include <certificateviews/certificatelogiccreationparameters.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::SetPropertyValue;
using framework::ui::TraceUi;

} // namespace

// The null check here lets ShowCertificate dereference m_certificate without a test of its own; an
// empty holder passes it and is dealt with there.
CertificateValidatorViewModel::CertificateValidatorViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<services::CertificateHolder>& certificate, QObject* parent)
    : BaseViewModel(creationParameters, parent),
      m_certificate(CONTRACT_REQUIRE_NOT_NULL(certificate))
{
}

void CertificateValidatorViewModel::OnInitDataImpl() {}

void CertificateValidatorViewModel::OnSyncDataImpl() {}

void CertificateValidatorViewModel::OnInitConnectionsImpl()
{
    // Only the user's two choices count as edits. The results and the address describe the server,
    // so linking them as well would mark the page changed before anyone had decided anything.
    ConnectChecked(this, SIGNAL(ValidationVerdictChanged()), this, SIGNAL(DataIsChanged()));
    ConnectChecked(this, SIGNAL(DoInstallCertificateChanged()), this, SIGNAL(DataIsChanged()));
}

CertificateValidationResult::Type CertificateValidatorViewModel::GetValidationResult()
{
    return m_validationResult;
}

void CertificateValidatorViewModel::SetValidationResult(CertificateValidationResult::Type value)
{
    SetPropertyValue(m_validationResult, value, [&] { emit ValidationResultChanged(); });
}

QVariantList CertificateValidatorViewModel::GetValidationResults()
{
    return m_validationResults;
}

void CertificateValidatorViewModel::SetValidationResults(QVariantList value)
{
    // Lists compare by content: setting {3, 10} over {3, 10} raises no signal, even from a new
    // list object.
    SetPropertyValue(m_validationResults, value, [&] { emit ValidationResultsChanged(); });
}

CertificateValidationVerdict::Type CertificateValidatorViewModel::GetValidationVerdict()
{
    return m_validationVerdict;
}

void CertificateValidatorViewModel::SetValidationVerdict(CertificateValidationVerdict::Type value)
{
    SetPropertyValue(m_validationVerdict, value, [&] { emit ValidationVerdictChanged(); });
}

QString CertificateValidatorViewModel::GetServerAddress()
{
    return m_serverAddress;
}

void CertificateValidatorViewModel::SetServerAddress(QString value)
{
    SetPropertyValue(m_serverAddress, value, [&] { emit ServerAddressChanged(); });
}

bool CertificateValidatorViewModel::GetDoInstallCertificate()
{
    return m_doInstallCertificate;
}

void CertificateValidatorViewModel::SetDoInstallCertificate(bool value)
{
    SetPropertyValue(m_doInstallCertificate, value, [&] { emit DoInstallCertificateChanged(); });
}

void CertificateValidatorViewModel::ShowCertificate()
{
    // Qt does not support exceptions that leave a slot, so a std::exception from reading the
    // details or opening the window ends here as a trace at level 300.
    try {
        services::CertificateDetails details;
        if (!services::ReadCertificateDetails(*m_certificate, details)) {
            TraceUi(500, "CertificateValidatorViewModel: ShowCertificate: there is no certificate "
                         "to show");
            return;
        }
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        parameters->m_properties = details.ToProperties();
        DoModalDialog(QStringLiteral("CertificateDetails"), parameters);
    } catch (const std::exception& error) {
        TraceUi(300, "CertificateValidatorViewModel: ShowCertificate: ", error.what());
    }
}

void CertificateValidatorViewModelFactory::Create(
    boost::shared_ptr<QObject>& viewModel,
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    // Each call wraps the result in a holder object of its own, so parameters without a
    // certificate give an empty holder, not a null pointer.
    viewModel = factory_kit::AdoptViewModel(new CertificateValidatorViewModel(
        parameters,
        boost::make_shared<services::CertificateHolder>(services::GetCertificateHolder(parameters)),
        nullptr));
}

boost::shared_ptr<framework::ui::IViewModelFactory> CertificateValidatorViewModelFactory::Make()
{
    return boost::make_shared<CertificateValidatorViewModelFactory>();
}

} // namespace ui
