#include "services/policy/nmr_info_provider/nmr_info_provider.h"

#include <base_services.h>
#include <utils/params_utils.h>
#include <vzm_settings_helpers/settings_helpers.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

#include <boost/make_shared.hpp>

#include <exception>
#include <string>

namespace services {

const char* const kSupportedNmrAgreements[4] = {
    "VZM_TQ_NMRRequests_5_0", "VZM_TQ_NMRStatistics_5_0", "VZM_TQ_NMRRequests_6_0",
    "VZM_TQ_NMRStatistics_6_0"};

namespace {

using VDSTD::CAutoPtr;
namespace level = pyx::trace_level;

constexpr pyx::result_t kNotSupported = static_cast<pyx::result_t>(0x80000043u);
constexpr pyx::result_t kConsoleFailure = static_cast<pyx::result_t>(0x8000004Bu);
constexpr pyx::result_t kNoProductName = static_cast<pyx::result_t>(0x8000004Cu);
constexpr pyx::result_t kUnexpected = static_cast<pyx::result_t>(0x80000040u);
constexpr pyx::result_t kEnglishFallback = 1;

constexpr char kGetLnmr[] = "services::`anonymous-namespace'::NmrInfoProviderService::GetLnmr";

// The text form of agreements in traces: the product names by language and
// the accepted ids.
std::u16string Describe(const vzm::AcceptedNmrAgreementsInfo& info)
{
    std::u16string text = u"{acceptedIn=[";
    for (size_t i = 0; i < info.acceptedIn.productName.size(); ++i) {
        const auto& entry = info.acceptedIn.productName[i];
        if (i)
            text += u", ";
        text.append(entry.lang.data(), entry.lang.data() + entry.lang.size());
        text += u": ";
        text.append(entry.name.data(), entry.name.size());
    }
    text += u"], acceptedAgreements=[";
    for (size_t i = 0; i < info.acceptedAgreements.size(); ++i) {
        const auto& id = info.acceptedAgreements[i];
        if (i)
            text += u", ";
        text.append(id.data(), id.data() + id.size());
    }
    return text + u"]}";
}

const pyx::types::string16_t* FindName(const vzm::AcceptedNmrAgreementsInfo& info,
                                       const std::string& language)
{
    for (const auto& entry : info.acceptedIn.productName)
        if (std::string(entry.lang.data(), entry.lang.size()) == language)
            return &entry.name;
    return nullptr;
}

class NmrInfoProviderService final : public INmrInfoProviderService
{
public:
    explicit NmrInfoProviderService(VDPlugin::IEnumInterfaces* pIfaces)
    {
        CONTRACT_REQUIRE_NOT_NULL(pIfaces);
        const pyx::result_t code = pyx::GetInterface(GetServiceLocator(), 0, m_converter.Ref());
        if (PYX_FAILED(code))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, code);
        // The configurator that gave the interfaces may go before the
        // service does.
        m_interfaces = CAutoPtr<VDPlugin::IEnumInterfaces>::Share(pIfaces);
    }

    pyx::result_t GetSupportedAgreements(vzm::AcceptedNmrAgreementsInfo& info) override
    {
        vzm::FillProductInfo(info.acceptedIn);
        info.acceptedAgreements.clear();
        for (const char* id : kSupportedNmrAgreements)
            info.acceptedAgreements.push_back(pyx::types::string8_t(id));
        return pyx::sOK;
    }

    pyx::result_t GetLnmr(const std::u16string& language, std::u16string& eula) override
    {
        try {
            const CAutoPtr<VDNMR::PrivateNetworkProxy> proxy =
                VDPlugin::GetTypedInterface<VDNMR::PrivateNetworkProxy>(m_interfaces.get(),
                                                                        u"NNMR_PROXY");
            if (!proxy) {
                pyx::detail::TraceLine(GetTracer(), level::Info, "UI\t", kGetLnmr, "NNMR_PROXY",
                                       " not supported for PNMR");
                return kNotSupported;
            }
            const CAutoPtr<VDPAR::Params> network(proxy->QueryPrivateNetwork(language.c_str()));
            if (!network)
                return pyx::sOK;
            pyx::detail::TraceLine(GetTracer(), level::Info, "UI\t", kGetLnmr, " PNMR is used");
            VDPAR::Value* value = nullptr;
            if (network->TryGetValue(u"NNmrEula", &value)) {
                const CAutoPtr<VDPAR::Value> held(value);
                eula = value->GetString();
            }
            return pyx::sOK;
        } catch (VDERR::Error* raised) {
            if (raised && raised->GetCode() == VDERR::kFailure) {
                // No private network is configured: the cloud network is
                // used. That is the usual state of a console, not a failure
                // to report to it.
                const CAutoPtr<VDERR::Error> held(raised);
                pyx::detail::TraceLine(GetTracer(), level::Info, kGetLnmr, " NMR is used");
                return pyx::sOK;
            }
            const CAutoPtr<VDERR::Error> error =
                utils::ReportConsoleError(raised, __FILE__, __LINE__);
            const char16_t* message = error->GetMessage();
            pyx::detail::TraceLine(GetTracer(), level::Error, kGetLnmr, message ? message : u"");
            pyx::detail::TraceLine(GetTracer(), level::Error, kGetLnmr,
                                   " Cannot get eula for PNMR");
            return kConsoleFailure;
        } catch (const std::exception& e) {
            pyx::detail::TraceLine(GetTracer(), level::Info, "UI\t", kGetLnmr, e.what());
            pyx::detail::TraceLine(GetTracer(), level::Info, "UI\t", kGetLnmr,
                                   " Unexpected get eula for PNMR");
            return kUnexpected;
        }
    }

    pyx::result_t GetProductName(const vzm::AcceptedNmrAgreementsInfo& info,
                                 const std::string& language, std::u16string& name) override
    {
        try {
            pyx::ITracer* tracer = GetTracer();
            pyx::detail::TraceRecord record;
            if (record.Begin(tracer, level::Detail))
                pyx::detail::WriteTraceRecord(
                    record, "UI\tNmrInfoProviderService::GetProductName: info: ", Describe(info));
            if (const pyx::types::string16_t* found = FindName(info, language)) {
                name.assign(found->data(), found->size());
                return pyx::sOK;
            }
            if (const pyx::types::string16_t* english = FindName(info, "en")) {
                name.assign(english->data(), english->size());
                return kEnglishFallback;
            }
            return kNoProductName;
        } catch (const std::exception& e) {
            pyx::detail::TraceLine(GetTracer(), level::Warning,
                                   "UI\tNmrInfoProviderService::GetProductName: Failed to get "
                                   "Product Name from NmrAgreementInfo: ",
                                   e.what());
            return kUnexpected;
        }
    }

    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                         vzm::NmrPolicySettings& settings) override
    {
        // The policy controller rebuilds every loaded policy through here:
        // only switching a network on records the agreements as accepted
        // now; otherwise what the administrator accepted earlier stays.
        if (!switches.isNmrEnabled && !switches.isExtendedNmrEnabled)
            return UpdateNmrPolicySettings(switches, settings);
        vzm::AcceptedNmrAgreementsInfo supported;
        GetSupportedAgreements(supported);
        return BuildNmrPolicySettings(switches, supported, settings);
    }

    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                         const vzm::AcceptedNmrAgreementsInfo& info,
                                         vzm::NmrPolicySettings& settings) override
    {
        return m_converter->BuildNmrPolicySettings(switches, info, settings);
    }

    pyx::result_t UpdateNmrPolicySettings(const vzm::NmrSwitchSettings_5_0& switches,
                                          vzm::NmrPolicySettings& settings) override
    {
        const vzm::AcceptedNmrAgreementsInfo kept = settings.agreementsInfo;
        return BuildNmrPolicySettings(switches, kept, settings);
    }

    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                                           vzm::NmrSwitchSettings_5_0& switches) override
    {
        vzm::nmr_settings_compatibility::Enum dropped{};
        return ExtractNmrSwitchSettings(settings, switches, dropped);
    }

    pyx::result_t
    ExtractNmrSwitchSettings(const vzm::NmrPolicySettings& settings,
                             vzm::NmrSwitchSettings_5_0& switches,
                             vzm::nmr_settings_compatibility::Enum& compatibility) override
    {
        return m_converter->ExtractNmrSwitchSettings(settings, switches, compatibility);
    }

private:
    pyx::objptr_t<vzm::INmrSettingsConverter> m_converter;
    CAutoPtr<VDPlugin::IEnumInterfaces> m_interfaces;
};

} // namespace

boost::shared_ptr<INmrInfoProviderService>
CreateNmrInfoProviderService(VDPlugin::IEnumInterfaces* interfaces)
{
    if (boost::shared_ptr<INmrInfoProviderService> installed = GetNmrInfoProviderService())
        return installed;
    const NmrInfoProviderFactory factory = GetNmrInfoProviderFactory();
    const boost::shared_ptr<INmrInfoProviderService> service =
        factory ? factory(interfaces) : boost::make_shared<NmrInfoProviderService>(interfaces);
    if (!service)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "CreateNmrInfoProviderService: the provider cannot be created";
    SetNmrInfoProviderService(service);
    return service;
}

void FreeNmrInfoProviderService()
{
    // The slot is empty before the provider goes, so that its destructor
    // never meets itself installed.
    boost::shared_ptr<INmrInfoProviderService> released = GetNmrInfoProviderService();
    SetNmrInfoProviderService(nullptr);
}

} // namespace services
