/*
 * Reads, normalises, compares and writes one policy: the profile in m_profile and two console
 * sections held beside it. ReadSettings fills the sections and then the profile; IsModified and
 * SaveSettings both rebuild the sections from what is stored at that moment and compare them with
 * the held copies, so they use the same test for a change. Both skip a section that could not be
 * read until a later ReadSettings succeeds with it. Defaults, normalisation and agreement data
 * come from process-wide services, which must be installed first.
 */
#include "policy_controller.h"

#include "nmr_trace_text.h"
#include "policy_field_ids.h"

namespace wd {
namespace settings {

namespace {

using VDPAR::Params;
using VDSTD::CAutoPtr;

constexpr const char16_t kPolicySection[] = u"VZM_POLICY";
// Nine of the 23 positions in PolicyFieldIds; 0, 6 and 11 to 22 are left out. Renumbering that
// table changes which fields these numbers select.
constexpr int32_t kDefaultMandatoryIds[] = {1, 2, 3, 4, 5, 7, 8, 9, 10};

template <class... Parts> void Trace(uint32_t level, const Parts&... parts)
{
    pyx::detail::TraceLine(GetTracer(), level, "UI\t", parts...);
}

boost::shared_ptr<services::IDefaultSettingsService> DefaultSettings()
{
    return CONTRACT_INVARIANT_NOT_NULL(services::GetDefaultSettingsService());
}

// Both empty, or both present and the console's comparison finds them equal.
bool SameSection(const CAutoPtr<Params>& a, const CAutoPtr<Params>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->Compare(b.get()) == 0;
}

} // namespace

template <>
boost::shared_ptr<framework::ISettingsAccessor>
PolicySettingsController<vzm::VzmPolicy>::CreateSettingsAccessor(VDPlugin::IEnumInterfaces* pIfaces)
{
    // Made first, so a failure throws before an accessor exists. Code and version are empty
    // strings if SetProductConfiguration has not run yet.
    const pyx::objptr_t<brixel::omnideck::IParamsConverter> converter =
        CreateParamsConverter(GetServiceLocator());
    const pyx::string16_t& code = product_detail::initialization::GetProductCode();
    const pyx::string16_t& version = product_detail::initialization::GetProductVersion();
    return boost::make_shared<wd::settings::PolicyVDPluginSettingsAccessor>(
        code.c_str(), version.c_str(), kPolicySection, pIfaces, converter.get());
}

void PolicyController::InitProfile(ProfilePtr& profile)
{
    // One description serves both sets, so an id names the same field whether mandatory or locked.
    // The count must match the table, which the header declares without a size.
    const auto description =
        boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount);
    profile->Current().mandatory.SetDescription(description);
    profile->Current().locked.SetDescription(description);
    profile->FilterFieldIds(kDefaultMandatoryIds);
}

// The settings are reset before the service fills them, so no value of an earlier policy survives;
// a failure throws with the service's code and does not bring the old values back.
void PolicyController::InitDefaultSettings(ProfilePtr& profile)
{
    *profile->Get() = vzm::VzmPolicy();
    const pyx::result_t filled = DefaultSettings()->GetDefaultPolicy(*profile->Get());
    if (PYX_FAILED(filled))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, filled)
            << "PolicyController::InitDefaultSettings";
}

// The base leaves out version, product information and agreements, so that a stored policy lacking
// them is not taken for one of this release with consent already given.
void PolicyController::PrepareSettingsForRead(ProfilePtr& profile)
{
    *profile->Get() = vzm::VzmPolicy();
    const pyx::result_t filled =
        DefaultSettings()->GetDefaultPolicyWithoutProductInfo(*profile->Get());
    if (PYX_FAILED(filled))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, filled)
            << "PolicyController::PrepareSettingsForRead";
}

void PolicyController::NormalizeSettingsOnLoad(Messages& messages)
{
    const pyx::result_t normalized =
        DefaultSettings()->NormalizePolicyOnLoad(*m_profile->Get(), &messages);
    // A failure is only traced: the load goes on with whatever the service left in the profile.
    if (PYX_FAILED(normalized))
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t",
                               "PolicyController: NormalizePolicyOnLoad failed: ",
                               pyx::detail::TraceResult{normalized});
}

void PolicyController::NormalizeSettingsOnSave(Messages& messages)
{
    const pyx::result_t normalized =
        DefaultSettings()->NormalizePolicyOnSave(*m_profile->Get(), &messages);
    if (PYX_FAILED(normalized))
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "UI\t",
                               "PolicyController: NormalizePolicyOnSave failed: ",
                               pyx::detail::TraceResult{normalized});
    // Comes after the service's pass, so it works on the corrected settings, and runs even when
    // that pass failed.
    NormalizeNmrAggreementVersion(m_profile->Get()->nmrSettings);
}

// A successful read replaces the held copy, "not found" is a known state with an empty copy, and
// another failure keeps the old copy but marks it unknown. Nothing is returned, so an unreadable
// section does not stop the policy from being read.
void PolicyController::ReadSection(Section& section)
{
    CAutoPtr<Params> read;
    const pyx::result_t result = m_settingsAccessor->ReadSection(section.name, read);
    if (PYX_SUCCEEDED(result)) {
        section.held = read;
        section.unknown = false;
    } else if (result == pyx::eNotFound) {
        section.held.Reset();
        section.unknown = false;
    } else {
        section.unknown = true;
        Trace(pyx::trace_level::Warning, "PolicyController: the section ", section.name,
              " cannot be read (", pyx::detail::TraceResult{result},
              "); it is neither rebuilt nor written until it can be read");
    }
}

bool PolicyController::Rebuild(Section& section, CAutoPtr<Params>& rebuilt)
{
    CAutoPtr<Params> stored;
    const pyx::result_t result = m_settingsAccessor->ReadSection(section.name, stored);
    if (PYX_FAILED(result) && result != pyx::eNotFound) {
        section.unknown = true;
        Trace(pyx::trace_level::Warning, "PolicyController: the section ", section.name,
              " cannot be read (", pyx::detail::TraceResult{result},
              "); it is neither rebuilt nor written until it can be read");
        return false;
    }
    // What is stored now wins over the held copy, so entries written there since the last read
    // reach the builder. When the section is not found the held copy serves, and with both empty
    // the builder gets null.
    Params* base = stored ? stored.get() : section.held.get();
    // The builders create their output only when it is empty, so clearing it makes them start a
    // new object.
    rebuilt.Reset();
    pyx::result_t built;
    if (section.events) {
        const auto helper = CONTRACT_INVARIANT_NOT_NULL(services::GetEventsHelper());
        built = helper->BuildNotificationParams(base, rebuilt);
    } else {
        const auto helper = CONTRACT_INVARIANT_NOT_NULL(services::GetNetworkListHelper());
        built = helper->BuildNetworkListParams(base, rebuilt);
    }
    if (PYX_FAILED(built))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, built)
            << "PolicyController: the section cannot be built";
    return true;
}

pyx::result_t PolicyController::SaveSection(Section& section)
{
    CAutoPtr<Params> rebuilt;
    // An unknown section counts as success, so it does not fail the save of the rest; the warning
    // trace is the only sign of it.
    if (section.unknown || !Rebuild(section, rebuilt))
        return pyx::sOK;
    const bool events = section.events;
    // Compared with the copy last read or written, not with what is stored now. A section not
    // found at the last read has an empty held copy, so a newly built one differs and is written.
    if (SameSection(rebuilt, section.held)) {
        Trace(pyx::trace_level::Detail,
              events ? "PolicyController: Skip to save event params list (not changed)."
                     : "PolicyController: Skip to save network params list (not changed).");
        return pyx::sOK;
    }
    Trace(pyx::trace_level::Detail, events ? "PolicyController: Updating event params list..."
                                           : "PolicyController: Updating network params list...");
    const pyx::result_t saved = m_settingsAccessor->SaveSection(section.name, rebuilt.get());
    // Held only once written: a failed write stays a change, tried again
    // by the next apply.
    if (PYX_SUCCEEDED(saved))
        section.held = rebuilt;
    return saved;
}

pyx::result_t PolicyController::ReadSettings()
{
    return pyx::Guarded(GetTracer(), "PolicyController::ReadSettings: ", [&] {
        ReadSection(m_networkListParams);
        ReadSection(m_eventParams);
        return m_settingsAccessor->ReadSettings(m_profile);
    });
}

pyx::result_t PolicyController::SaveSettings()
{
    return pyx::Guarded(GetTracer(), "PolicyController::SaveSettings: ", [&] {
        // An error code from one write does not stop the next, and the earliest error is returned:
        // if only the network section fails, the caller gets its code although events and policy
        // were written. An exception, such as one from Rebuild, ends the sequence at once.
        pyx::result_t first = SaveSection(m_networkListParams);
        const pyx::result_t events = SaveSection(m_eventParams);
        if (PYX_SUCCEEDED(first))
            first = events;
        boost::shared_ptr<framework::Profile> profile = m_profile;
        const pyx::result_t policy = m_settingsAccessor->SaveSettings(profile);
        return PYX_FAILED(first) ? first : policy;
    });
}

bool PolicyController::IsModified()
{
    if (m_profile->IsChanged())
        return true;
    try {
        // Each rebuild reads the storage, so the answer can change between two calls without an
        // edit on a page. A failed read marks the section unknown and takes it out of the
        // comparison.
        for (Section* section : {&m_networkListParams, &m_eventParams}) {
            CAutoPtr<Params> rebuilt;
            if (!section->unknown && Rebuild(*section, rebuilt) &&
                !SameSection(rebuilt, section->held))
                return true;
        }
    } catch (...) {
        // A section that cannot be rebuilt (its helper is missing) cannot be
        // compared. The policy counts as changed, so that the apply goes on
        // to the save, which answers the same failure as its result code.
        pyx::detail::TraceError(GetTracer(), "PolicyController::IsModified: ");
        return true;
    }
    return false;
}

namespace {

// This release's agreement record with only the agreements `recorded`
// accepts, in this release's order.
vzm::AcceptedNmrAgreementsInfo RecordedOf(const vzm::AcceptedNmrAgreementsInfo& supported,
                                          const vzm::AcceptedNmrAgreementsInfo& recorded)
{
    vzm::AcceptedNmrAgreementsInfo kept;
    kept.acceptedIn = supported.acceptedIn;
    // The outer list sets the order: supported a, b, c against recorded c, a, a, x gives a, c. The
    // id x is dropped because this release does not list it, and the break keeps the second a from
    // adding a duplicate.
    for (const pyx::types::string8_t& id : supported.acceptedAgreements)
        for (const pyx::types::string8_t& accepted : recorded.acceptedAgreements)
            if (id == accepted) {
                kept.acceptedAgreements.push_back(id);
                break;
            }
    return kept;
}

} // namespace

void PolicyController::NormalizeNmrAggreementVersion(vzm::NmrPolicySettings& settings)
{
    const auto provider = CONTRACT_INVARIANT_NOT_NULL(services::GetNmrInfoProviderService());
    vzm::NmrSwitchSettings_5_0 switches;
    if (PYX_FAILED(provider->ExtractNmrSwitchSettings(settings, switches))) {
        Trace(pyx::trace_level::Error,
              "NormalizeNmrAggreementVersion: failed to ExtractNmrSwitchSettings: ",
              NmrTraceText(settings));
        return;
    }
    // Rebuilt over the stored settings: with the networks off the provider
    // keeps the agreements recorded there. With a network on the record
    // takes this release's form, its names and ids, but only the agreements
    // the policy records: a save never records a consent that was not given
    // (the statistics agreement of a policy that has the requests one only).
    vzm::NmrPolicySettings rebuilt = settings;
    pyx::result_t built = 0;
    if (switches.isNmrEnabled || switches.isExtendedNmrEnabled) {
        vzm::AcceptedNmrAgreementsInfo supported;
        built = provider->GetSupportedAgreements(supported);
        if (PYX_SUCCEEDED(built))
            built = provider->BuildNmrPolicySettings(
                switches, RecordedOf(supported, settings.agreementsInfo), rebuilt);
    } else {
        built = provider->BuildNmrPolicySettings(switches, rebuilt);
    }
    if (PYX_FAILED(built)) {
        Trace(pyx::trace_level::Error,
              "NormalizeNmrAggreementVersion: failed to BuildNmrPolicySettings: ",
              NmrTraceText(switches));
        return;
    }
    // Assigned only after every provider call succeeded; until here the work is on a copy, so a
    // failure leaves the caller's settings untouched.
    settings = rebuilt;
}

// Each wrapper brings its own controller, so the held sections of two policies never mix.
SettingsWrapperPtr CreatePolicySettingsWrapper()
{
    return boost::make_shared<SettingsWrapper<PolicyController>>();
}

} // namespace settings
} // namespace wd
