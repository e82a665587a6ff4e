/*
 * Decides which upgrade warnings apply and arms them through the one-time subscribers. A factory
 * builds a notifier that copies the warnings; Query then compares stored data with this release,
 * fills the window properties and arms the windows before the change flag. Check makes the same
 * decisions without arming anything. Product names come from two sources: the built-in name table
 * and names stored with the settings for corrections, and the reputation-network provider for
 * agreements. The caller must keep the notifier until a page is selected, since destroying it
 * drops what is still pending.
 */
#include <qt/actions/settings_upgrade_notifiers.h>

#include <environment/ienvironmentservice.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/nmr_trace_text.h>
#include <od/detail/product_services.h>
#include <qt/common/text/utf16_text.h>
#include <vzmmain/product_names.h>

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/contracts.h>

#include <boost/make_shared.hpp>

#include <QtCore/QString>
#include <QtCore/QVariantMap>

namespace ui {
namespace actions {
namespace {

using detail::EventsSetChangedFlagActionSubscriber;
using detail::EventsWindowNotifierSubscriber;
using framework::ui::TraceUi;

constexpr uint32_t kError = 300;
constexpr uint32_t kDetail = 800;
constexpr pyx::result_t kNotFound = static_cast<pyx::result_t>(0x8000004Cu);

QString ToQString(const pyx::types::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

std::string CurrentLanguage()
{
    // Without an environment service the language is empty, which matches only a name entry whose
    // own language is empty.
    const auto environment = framework::services::GetEnvironmentService();
    return environment ? environment->GetLanguage() : std::string();
}

pyx::types::string16_t NameForCurrentLanguage(const ProductNames& names)
{
    pyx::types::string16_t name;
    // The result code is ignored on purpose of display: with no entry for the language, the name
    // stays as constructed and the window gets an empty one.
    FindProductName(names, CurrentLanguage(), name);
    return name;
}

ProductNames ToVector(const pyx::types::vector_t<vzm::product_info::LocalizedProductName>& names)
{
    return ProductNames(names.begin(), names.end());
}

// The provider is verified on each call, so callers use the result without a test of their own.
boost::shared_ptr<services::INmrInfoProviderService> NmrProvider()
{
    const boost::shared_ptr<services::INmrInfoProviderService> provider =
        services::GetNmrInfoProviderService();
    code_contracts::VerifyInvariant(code_contracts::detail::MakePointerCheck(
        provider,
        {"services::GetNmrInfoProviderService()", __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__}));
    return provider;
}

pyx::types::string16_t AgreementProductName(const vzm::AcceptedNmrAgreementsInfo& agreements)
{
    std::u16string name;
    NmrProvider()->GetProductName(agreements, CurrentLanguage(), name);
    return pyx::types::string16_t(name.c_str());
}

QString Joined(const Warnings& warnings)
{
    QString text;
    // Each warning ends in a newline, the last one too: "a" and "b" give "a\nb\n". Even a single
    // empty warning yields non-empty text, so the caller's isEmpty test is true exactly when the
    // list has no entries, in agreement with the test in Check.
    for (const pyx::types::string16_t& warning : warnings)
        text += ToQString(warning) + "\n";
    return text;
}

// The correction warning of a policy or a task.
bool QuerySettingsCorrections(EventsWindowNotifierSubscriber& window, const Warnings& warnings,
                              const ProductNames& savedNames, const char* traceName)
{
    const QString text = Joined(warnings);
    if (text.isEmpty())
        return false;
    // The current names come from this release's table, the saved ones from the caller. Both are
    // looked up for the same interface language.
    ProductNames current;
    GetCurrentProductInfo(current);
    QVariantMap properties;
    properties["CurrentPublicReleaseName"] = ToQString(NameForCurrentLanguage(current));
    properties["SavedPublicReleaseName"] = ToQString(NameForCurrentLanguage(savedNames));
    properties["WarningText"] = text;
    TraceUi(kDetail, traceName, ": add Subscribe...");
    // False here means the events service is gone, and the callers then leave the change flag
    // unarmed.
    return window.AddNotifier(properties);
}

// The factory hands this class out as IQueryAction. As the class is local to this source file, a
// caller that needs Check has to reach ICheckAction by a dynamic cast.
class PolicySettingsUpgradeNotifier final : public IQueryAction, public ICheckAction
{
public:
    PolicySettingsUpgradeNotifier(
        const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
        const boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>>& profile,
        const Warnings& warnings, const PageFilter& isMyPage)
        : m_profile(profile), m_warnings(warnings),
          m_changedFlag(
              boost::make_shared<EventsSetChangedFlagActionSubscriber>(dispatcher, isMyPage)),
          m_nmrVersionWindow(boost::make_shared<EventsWindowNotifierSubscriber>(
              dispatcher, "PolicyNmrVersionUpgradeWarning", isMyPage)),
          m_settingsVersionWindow(boost::make_shared<EventsWindowNotifierSubscriber>(
              dispatcher, "PolicySettingsVersionUpgradeWarning", isMyPage))
    {
    }

    bool Query() override
    {
        // Both queries run before their results are combined; joined directly by ||, a hit in the
        // first would skip the second and its window. For example, unfit agreements plus one
        // correction arm two windows and one change flag.
        const bool agreements = QueryAgreements();
        // The saved release's names are read from the current policy's productInfo, whereas the
        // agreements test reads Saved().
        const bool corrections = QuerySettingsCorrections(
            *m_settingsVersionWindow, m_warnings, ToVector(Current().productInfo.productName),
            "PolicySettingsUpgradeNotifier");
        // The flag is connected last, and slots run in order of connection, so on a selection the
        // modal windows come before the page is marked changed. When the events service is gone
        // AddAction fails, so Query returns false even though QueryAgreements ignores its own
        // AddNotifier result.
        return (agreements || corrections) && m_changedFlag->AddAction();
    }

    bool Check() override
    {
        // Evaluated before the warnings so that an incompatibility is traced even when the
        // corrections alone already make the answer true.
        const bool incompatible = CheckForNmrSettingsVersion();
        if (incompatible)
            TraceUi(kDetail, "PolicySettingsUpgradeNotifier: check for NMR compatibility: nmr is "
                             "incompatibile...");
        if (!m_warnings.empty()) {
            TraceUi(kDetail, "PolicySettingsUpgradeNotifier: check for settings changed: settings "
                             "has been changed...");
            return true;
        }
        if (!incompatible)
            TraceUi(kDetail, "PolicySettingsUpgradeNotifier: no changed settings...");
        return incompatible;
    }

private:
    const vzm::VzmPolicy& Current() const { return *m_profile->Get(); }
    // The settings as last read or applied; the current ones when the
    // profile holds no saved structure.
    const vzm::VzmPolicy& Saved() const
    {
        // The static cast checks nothing at run time and relies on a CProfile of VzmPolicy keeping
        // its saved structure as a VzmPolicy. The returned reference points into the profile, so
        // it must not be kept beyond a change of it.
        const auto* saved = static_cast<const vzm::VzmPolicy*>(m_profile->Saved().structure.get());
        return saved ? *saved : Current();
    }

    // True means that the stored settings do not fit, despite the neutral name.
    bool CheckForNmrSettingsVersion() const
    {
        const auto provider = NmrProvider();
        vzm::NmrSwitchSettings_5_0 switches;
        // The starting value decides when extraction fails without setting it: 1 is neither 5 nor
        // 6, so the settings then count as not fitting and the failure is merely traced.
        auto compatibility = static_cast<vzm::nmr_settings_compatibility::Enum>(1);
        if (provider->ExtractNmrSwitchSettings(Saved().nmrSettings, switches, compatibility) < 0)
            TraceUi(kError, "CheckForNmrSettingsVersion: failed to ExtractNmrSwitchSettings: ",
                    wd::settings::NmrTraceText(Saved().nmrSettings));
        return compatibility != 5 && compatibility != 6;
    }

    bool QueryAgreements()
    {
        if (!CheckForNmrSettingsVersion())
            return false;
        QVariantMap properties;
        // This window takes the saved name under SavedPolicyPublicReleaseName, while the
        // corrections windows use SavedPublicReleaseName. Both names here come from
        // AgreementProductName, so they are looked up in the same way.
        properties["CurrentPublicReleaseName"] =
            ToQString(detail::GetCurrentNMRAgreementProductName());
        properties["SavedPolicyPublicReleaseName"] =
            ToQString(AgreementProductName(Saved().nmrSettings.agreementsInfo));
        m_nmrVersionWindow->AddNotifier(properties);
        return true;
    }

    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> m_profile;
    Warnings m_warnings;
    // The subscribers must live in shared pointers because Subscribe calls shared_from_this. They
    // own the pending actions, so releasing them with the notifier also disconnects those actions.
    boost::shared_ptr<EventsSetChangedFlagActionSubscriber> m_changedFlag;
    boost::shared_ptr<EventsWindowNotifierSubscriber> m_nmrVersionWindow;
    boost::shared_ptr<EventsWindowNotifierSubscriber> m_settingsVersionWindow;
};

// The task variant has no agreements test: corrections alone decide both Query and Check, and the
// saved names are passed in instead of being read from a profile.
class TaskSettingsUpgradeNotifier final : public IQueryAction, public ICheckAction
{
public:
    TaskSettingsUpgradeNotifier(
        const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
        const ProductNames& savedNames, const Warnings& warnings, const PageFilter& isMyPage)
        : m_productInfo(savedNames), m_warnings(warnings),
          m_changedFlag(
              boost::make_shared<EventsSetChangedFlagActionSubscriber>(dispatcher, isMyPage)),
          m_settingsVersionWindow(boost::make_shared<EventsWindowNotifierSubscriber>(
              dispatcher, "TaskVersionUpgradeWarning", isMyPage))
    {
    }

    bool Query() override
    {
        // The window is armed first, and && leaves the flag alone when there are no corrections or
        // arming fails.
        return QuerySettingsCorrections(*m_settingsVersionWindow, m_warnings, m_productInfo,
                                        "TaskSettingsUpgradeNotifier") &&
               m_changedFlag->AddAction();
    }
    bool Check() override { return !m_warnings.empty(); }

private:
    ProductNames m_productInfo;
    Warnings m_warnings;
    boost::shared_ptr<EventsSetChangedFlagActionSubscriber> m_changedFlag;
    boost::shared_ptr<EventsWindowNotifierSubscriber> m_settingsVersionWindow;
};

} // namespace

void GetCurrentProductInfo(ProductNames& names)
{
    // Clearing first lets a caller reuse a filled vector without collecting duplicate entries.
    names.clear();
    for (const vzm::product_info::ProductNameRow& row : vzm::product_info::kProductNames)
        names.push_back({pyx::types::string8_t(row.lang), pyx::types::string16_t(row.name)});
}

pyx::result_t FindProductName(const ProductNames& names, const std::string& lang,
                              pyx::types::string16_t& name)
{
    // Compared by length and bytes, so case counts and no fallback takes place: "en" does not
    // match an entry "en-US".
    for (const vzm::product_info::LocalizedProductName& entry : names)
        if (std::string(entry.lang.data(), entry.lang.size()) == lang) {
            name = entry.name;
            return 0;
        }
    return kNotFound;
}

namespace detail {

pyx::types::string16_t GetCurrentNMRAgreementProductName()
{
    vzm::AcceptedNmrAgreementsInfo supported;
    NmrProvider()->GetSupportedAgreements(supported);
    return AgreementProductName(supported);
}

} // namespace detail

boost::shared_ptr<IQueryAction> CreatePolicySettingsUpgradeNotifier(
    const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
    const boost::shared_ptr<framework::Profile>& profile, const Warnings& warnings,
    PageFilter isMyPage)
{
    const auto policy = framework::ProfileCast<vzm::VzmPolicy>(profile);
    // Checked before construction, because the notifier dereferences the profile without testing
    // it.
    code_contracts::RequireNotNull(code_contracts::detail::MakePointerCheck(
        policy, {"framework::ProfileCast<struct_type>(profile)", __PRETTY_FUNCTION__, CONTRACT_FILE,
                 __LINE__}));
    return boost::make_shared<PolicySettingsUpgradeNotifier>(dispatcher, policy, warnings,
                                                             isMyPage);
}

boost::shared_ptr<IQueryAction> CreateTaskSettingsUpgradeNotifier(
    const boost::shared_ptr<framework::services::IEventDispatcher>& dispatcher,
    const ProductNames& savedNames, const Warnings& warnings, PageFilter isMyPage)
{
    return boost::make_shared<TaskSettingsUpgradeNotifier>(dispatcher, savedNames, warnings,
                                                           isMyPage);
}

} // namespace actions
} // namespace ui
