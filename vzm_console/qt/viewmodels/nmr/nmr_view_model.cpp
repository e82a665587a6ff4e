/*
 * Loads the reputation-network switches from the information service into flags, lets the form
 * change them and hands them back to the service at a sync. Switching on runs a modal window over
 * a cloned profile and takes the outcome from the clone. Switching off changes the flag at once
 * and leaves the question to UpdateDataValidity. Between these steps m_confirmReject, m_wasOn and
 * m_accepted carry what has been asked and agreed, and SyncCommonData uses m_accepted to decide
 * how the settings are stored.
 */
#include <qt/viewmodels/nmr/nmr_view_model.h>

#include <environment/ienvironmentservice.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/profiles/profile_templates.h>
#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/nmr/nmr_agreements.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <string>

namespace ui {

namespace {

using framework::ui::DialogResult;
using framework::ui::SetPropertyValue;
using framework::ui::TraceCaught;
using framework::ui::TraceUi;

// The same number registers the field with m_locks and finds its lock again in GetNMRSettingsLock,
// so both have to use this constant.
constexpr int kNmrSettingsField = 9;

// A failed result of the information service: traced with its code, then
// thrown as pyx::CheckResultFailedException.
void Check(pyx::result_t result, const char* operation)
{
    if (result >= 0)
        return;
    TraceUi(pyx::trace_level::Error, "NMRViewModel: ", operation,
            " failed: result = ", pyx::detail::TraceResult{result});
    throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
        << "NMRViewModel: " << operation << " failed";
}

// The switches the stored settings amount to, as the information service
// reports them.
vzm::NmrSwitchSettings_5_0 SwitchesOf(services::INmrInfoProviderService& provider,
                                      const vzm::NmrPolicySettings& settings)
{
    vzm::NmrSwitchSettings_5_0 switches;
    (void)provider.ExtractNmrSwitchSettings(settings, switches);
    return switches;
}

} // namespace

NMRViewModel::NMRViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_locks(profile, {kNmrSettingsField}, this)
{
}

bool NMRViewModel::GetIsNMREnabled()
{
    return m_isNmrEnabled;
}

bool NMRViewModel::GetIsExtendedNMREnabled()
{
    return m_isExtendedNmrEnabled;
}

bool NMRViewModel::GetIsLNMREnabled()
{
    return m_isLnmrEnabled;
}

bool NMRViewModel::GetUseForScanFiles()
{
    return m_useForScanFiles;
}

bool NMRViewModel::GetUseForCheckUrls()
{
    return m_useForCheckUrls;
}

bool NMRViewModel::GetUseNMRProxy()
{
    return m_useNmrProxy;
}

bool NMRViewModel::GetIsPrivateNMRUsed()
{
    // Derived from the text, so a failed lookup also reads as no private network. Each call
    // repeats the whole lookup.
    return !GetPrivateNMRText().isEmpty();
}

QString NMRViewModel::GetPrivateNMRText()
{
    try {
        const boost::shared_ptr<services::INmrInfoProviderService> provider =
            detail::RequireNmrInfoProvider();
        const boost::shared_ptr<framework::services::IEnvironmentService> environment =
            framework::services::GetEnvironmentService();
        const std::string language = environment ? environment->GetLanguage() : std::string();
        std::u16string text;
        // A failure and a success with an empty text are treated alike.
        if (provider->GetLnmr(QString::fromStdString(language).toStdU16String(), text) < 0 ||
            text.empty()) {
            // The private network may have no agreement in this language.
            text.clear();
            // English is asked for only when it was not the language just tried: with "de" and no
            // text a second call follows, with "en" none does.
            if (language != "en")
                (void)provider->GetLnmr(u"en", text);
        }
        return QString::fromStdU16String(text);
    } catch (const std::exception&) {
        TraceCaught("NMRViewModel: ");
        return QString();
    }
}

QLockFieldData* NMRViewModel::GetNMRSettingsLock()
{
    return m_locks.Find(kNmrSettingsField);
}

// Changes the flag without opening the agreement window. If nothing was accepted in that window, a
// save that switches the network on keeps the stored agreements and traces it.
void NMRViewModel::SetIsNMREnabled(bool value)
{
    SetPropertyValue(m_isNmrEnabled, value, [&] { emit IsNMREnabledChanged(value); });
}

void NMRViewModel::SetIsExtendedNMREnabled(bool value)
{
    SetPropertyValue(m_isExtendedNmrEnabled, value,
                     [&] { emit IsExtendedNMREnabledChanged(value); });
}

void NMRViewModel::SetIsLNMREnabled(bool value)
{
    SetPropertyValue(m_isLnmrEnabled, value, [&] { emit IsLNMREnabledChanged(value); });
}

void NMRViewModel::SetUseForScanFiles(bool value)
{
    SetPropertyValue(m_useForScanFiles, value, [&] { emit UseForScanFilesChanged(value); });
}

void NMRViewModel::SetUseForCheckUrls(bool value)
{
    SetPropertyValue(m_useForCheckUrls, value, [&] { emit UseForCheckUrlsChanged(value); });
}

void NMRViewModel::SetUseNMRProxy(bool value)
{
    SetPropertyValue(m_useNmrProxy, value, [&] { emit UseNMRProxyChanged(value); });
}

// The three switches load from what the information service reports of the
// stored settings; the page's own values are only followed. Saving goes
// through the service (SyncCommonData), not through these rows.
const framework::ui::FieldTable<NMRViewModel, vzm::NmrSwitchSettings_5_0>& NMRViewModel::Fields()
{
    using Page = NMRViewModel;
    using Switches = vzm::NmrSwitchSettings_5_0;
    namespace fields = framework::ui::fields;
    // Built once, at the first call, and shared by all pages; the rows therefore get the page as
    // an argument and keep no state. Loading goes through the setters, so the form hears of the
    // new values. The last three rows have no load function and serve only to report changes.
    static const framework::ui::FieldTable<Page, Switches> table{
        fields::Custom<Page, Switches>(
            [](Page& page, const Switches& stored) { page.SetIsNMREnabled(stored.isNmrEnabled); },
            {}, &Page::IsNMREnabledChanged),
        fields::Custom<Page, Switches>(
            [](Page& page, const Switches& stored) {
                page.SetIsExtendedNMREnabled(stored.isExtendedNmrEnabled);
            },
            {}, &Page::IsExtendedNMREnabledChanged),
        fields::Custom<Page, Switches>(
            [](Page& page, const Switches& stored) { page.SetIsLNMREnabled(stored.isLnmrEnabled); },
            {}, &Page::IsLNMREnabledChanged),
        fields::Custom<Page, Switches>({}, {}, &Page::UseForScanFilesChanged),
        fields::Custom<Page, Switches>({}, {}, &Page::UseForCheckUrlsChanged),
        fields::Custom<Page, Switches>({}, {}, &Page::UseNMRProxyChanged),
    };
    return table;
}

void NMRViewModel::OnInitDataImpl()
{
    const boost::shared_ptr<services::INmrInfoProviderService> provider =
        detail::RequireNmrInfoProvider();
    // The flags have to be loaded before the lines below, which derive the confirmation state from
    // m_isNmrEnabled.
    Fields().Load(
        *this, SwitchesOf(*provider, CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->nmrSettings));
    m_locks.UpdateFromProfile(m_profile);
    // A new policy with the network off gives true here and false for m_wasOn, so its first
    // validation asks. A stored policy with the network off gives false for both and is not asked.
    m_confirmReject = GetIsInitialCreation() || m_isNmrEnabled;
    m_wasOn = m_isNmrEnabled;
}

void NMRViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
    // This connection is how a validation comes to open the switch-off warning, since
    // UpdateDataValidity may call ConfirmNmrReject.
    framework::ui::ConnectChecked(this, SIGNAL(ValidateInputData()), this,
                                  SLOT(UpdateDataValidity()));
}

DialogResult::Type NMRViewModel::OpenOverCopy(const QString& windowId,
                                              boost::shared_ptr<Profile>& copy,
                                              const QVariantMap& properties)
{
    // The page's values go into the profile before it is cloned; otherwise the window would work
    // on outdated settings. They stay there even when the window is cancelled. This call may
    // throw, and both callers catch.
    OnSyncData();
    // The clone is handed back through the reference, so the caller can read what the window left
    // in it, while m_profile is out of the window's reach.
    copy = CONTRACT_INVARIANT_NOT_NULL(framework::CloneProfile<vzm::VzmPolicy>(m_profile));
    const auto parameters = framework::MakeCreationParameters<vzm::VzmPolicy>(copy);
    for (auto property = properties.begin(); property != properties.end(); ++property)
        parameters->SetProperty(property.key(), property.value());
    return DoModalDialog(windowId, parameters);
}

void NMRViewModel::OnNmrEnabledChangedRequest()
{
    try {
        if (m_isNmrEnabled) {
            SetIsNMREnabled(false);
            return;
        }
        boost::shared_ptr<Profile> copy;
        if (OpenOverCopy(QStringLiteral("NMRAgreementConfirmation"), copy) !=
            DialogResult::Accepted)
            return;
        const vzm::NmrPolicySettings& agreed =
            CONTRACT_INVARIANT_NOT_NULL(copy->Get())->nmrSettings;
        const vzm::NmrSwitchSettings_5_0 switches =
            SwitchesOf(*detail::RequireNmrInfoProvider(), agreed);
        // The window can be closed with OK without the requests statement being accepted. It then
        // writes nothing, the clone still has the network off, and the page stays off too.
        if (!switches.isNmrEnabled)
            return;
        // Only what the window recorded counts as given: the extended
        // switch comes with the statistics agreement alone.
        m_accepted = agreed.agreementsInfo;
        SetIsNMREnabled(true);
        // This can also clear the flag: with the requests statement alone accepted, the extended
        // switch goes off even if the page had it on.
        SetIsExtendedNMREnabled(switches.isExtendedNmrEnabled);
    } catch (const std::exception&) {
        TraceCaught("OnNmrEnabledChangedRequest: ");
    }
}

bool NMRViewModel::ConfirmNmrReject()
{
    try {
        // The copy only feeds the window and is dropped afterwards; the answer alone counts.
        boost::shared_ptr<Profile> copy;
        QVariantMap properties;
        properties.insert(QStringLiteral("NetworkWasOn"), m_wasOn);
        return OpenOverCopy(QStringLiteral("NMRRejectWarningMessage"), copy, properties) ==
               DialogResult::Accepted;
    } catch (const std::exception&) {
        TraceCaught("ConfirmNmrReject: ");
        // A window that could not be shown counts as not confirmed, so the page stays invalid and
        // the next validation asks again.
        return false;
    }
}

void NMRViewModel::UpdateDataValidity()
{
    try {
        bool valid = true;
        if (m_isNmrEnabled) {
            m_confirmReject = true;
            m_wasOn = true;
        } else if (m_confirmReject) {
            // Refusing leaves m_confirmReject set, so every further validation with the network
            // off asks again. Confirming clears it, and the question returns only after a
            // validation with the network on or a load that sets it.
            valid = ConfirmNmrReject();
            if (valid)
                m_confirmReject = false;
        }
        SetIsDataValid(valid);
        SetIsDataComplete(true);
    } catch (const std::exception&) {
        TraceCaught("UpdateDataValidity: ");
    }
}

void NMRViewModel::OnSyncDataImpl()
{
    SyncCommonData();
}

void NMRViewModel::SyncCommonData()
{
    const boost::shared_ptr<services::INmrInfoProviderService> provider =
        detail::RequireNmrInfoProvider();
    vzm::NmrPolicySettings& settings = CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->nmrSettings;
    vzm::NmrSwitchSettings_5_0 switches = SwitchesOf(*provider, settings);
    const bool enabled = m_isNmrEnabled;
    // Compares the page with the stored state, so it must be worked out before the switch is
    // overwritten in the next line. After a save from off to on, a second save finds no change and
    // takes the update path.
    const bool changed = switches.isNmrEnabled != enabled;
    switches.isNmrEnabled = enabled;
    // Switching on records the agreements the window recorded; anything
    // else keeps the record of the policy, switching off included.
    const bool recordAccepted = changed && enabled && m_accepted.has_value();
    if (changed && enabled && !recordAccepted)
        TraceUi(500, "NMRViewModel: the reputation network is switched on without an accepted "
                     "agreement; the stored agreements are kept");
    // The agreements that will be in force after this save: the new ones if they are being
    // recorded, else those already stored.
    const vzm::AcceptedNmrAgreementsInfo& record =
        recordAccepted ? *m_accepted : settings.agreementsInfo;
    // In this edition the page's own flags for the extended and private network are not used: the
    // first follows the statistics agreement in the record, the second the main switch.
    if (product_detail::initialization::IsTenantEdition()) {
        switches.isExtendedNmrEnabled =
            enabled && detail::HasAgreement(record, detail::kStatisticsAgreement);
        switches.isLnmrEnabled = enabled;
    } else {
        // The extended form cannot outlast the main switch: off with the extended flag set is
        // stored as off and off. The private network keeps its own value.
        switches.isExtendedNmrEnabled = m_isExtendedNmrEnabled && enabled;
        switches.isLnmrEnabled = m_isLnmrEnabled;
    }
    if (recordAccepted) {
        const vzm::AcceptedNmrAgreementsInfo accepted = *m_accepted;
        // Building takes the accepted agreements along with the switches; the update in the other
        // branch is passed the switches alone.
        Check(provider->BuildNmrPolicySettings(switches, accepted, settings),
              "BuildNmrPolicySettings");
    } else {
        Check(provider->UpdateNmrPolicySettings(switches, settings), "UpdateNmrPolicySettings");
    }
    // Reached only when the service succeeded, since Check throws; after a failure the locks are
    // not written either.
    m_locks.SyncToProfile(m_profile);
}

} // namespace ui
