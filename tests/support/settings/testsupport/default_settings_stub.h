// A base for scripted default settings services: every operation answers
// "not implemented" (0x80000043) or an empty value, so that a stand-in
// overrides only what its test reaches.
#pragma once

#include <od/detail/product_services.h>

namespace settingstest {

class StubDefaultSettings : public services::IDefaultSettingsService
{
public:
    // The settings come back value-initialised, as there is no result code here to report that
    // nothing was scripted.
    vzm::profile_store::GlobalAvSettings GetGlobalAvSettings() override { return {}; }
    // An enumeration has no empty value, so a fixed level stands in; a test that depends on the
    // level must override this and not read Low as a recommendation.
    ScanLevel GetMonitorRecommendedScanLevel() override { return ScanLevel::Low; }
    // Neither search has an error code to return: both answer -1 whatever settings they are given.
    int FindMonitorScanLevel(const AvScanSettings&) override { return -1; }
    int FindScannerScanLevel(const AvScanSettings&) override { return -1; }
    pyx::result_t GetMonitorScanSettings(AvScanSettings&, const ScanLevel&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetMonitorRecommendedScanSettings(AvScanSettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetMonitorActions(AvProtectionActions&) override { return pyx::eNotImplemented; }
    pyx::result_t GetMonitorScanArea(vzm::profile_store::ScanArea&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetMonitorFileFilter(vzm::profile_store::FileFilterProfile&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetMonitorProtectionSettings(AvProtectionSettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetMonitorProtectionSettingsForLevel(AvProtectionSettings&,
                                                       const ScanLevel&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDefaultProfileSettings(vzm::profile_store::ProfileSettings&) override
    {
        return pyx::eNotImplemented;
    }
    ScanLevel GetScannerRecommendedScanLevel() override { return ScanLevel::Low; }
    pyx::result_t GetScannerScanSettings(AvScanSettings&, const ScanLevel&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetScannerRecommendedScanSettings(AvScanSettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetScannerActions(AvProtectionActions&) override { return pyx::eNotImplemented; }
    pyx::result_t GetScannerProtectionSettings(AvProtectionSettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetScannerProtectionSettingsForLevel(AvProtectionSettings&,
                                                       const ScanLevel&) override
    {
        return pyx::eNotImplemented;
    }
    // Both profile ids are empty here and therefore equal; code that tells the main profile from
    // the unassigned one needs FixedProfilesDefaults or its own overrides.
    pyx::types::string8_t GetMainProfileId() override { return {}; }
    // The name is returned by reference, so it must refer to a member: a temporary would be gone
    // before the caller reads it. The reference holds as long as the stub lives.
    const std::u16string& GetMainProfileName() override { return m_noName; }
    pyx::types::string8_t GetUnassignedProfileId() override { return {}; }
    const std::u16string& GetUnassignedProfileName() override { return m_noName; }
    // Each call gives the same empty id, so a test that creates several profiles has to override
    // this to keep them apart.
    pyx::types::string8_t CreateProfileId() override { return {}; }
    pyx::result_t GetDefaultPolicy(vzm::VzmPolicy&) override { return pyx::eNotImplemented; }
    pyx::result_t GetDefaultPolicyWithoutProductInfo(vzm::VzmPolicy&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDefaultTaskSettings(const pyx::string16_t&, ScanTaskSettings&) override
    {
        return pyx::eNotImplemented;
    }
    // The policy is not changed and no message is added to the list, which may be null here
    // because it is never touched.
    pyx::result_t NormalizePolicyOnLoad(vzm::VzmPolicy&, services::MessageList*) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t NormalizePolicyOnSave(vzm::VzmPolicy&, services::MessageList*) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t NormalizeTaskSettingsOnLoad(ScanTaskSettings&, services::MessageList*) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t NormalizeTaskSettingsOnSave(ScanTaskSettings&, services::MessageList*) override
    {
        return pyx::eNotImplemented;
    }

private:
    // Shared by both name getters; it stays empty for the life of the object.
    const std::u16string m_noName;
};

// The product's main and unassigned profiles under their ids, with their
// English names.
class FixedProfilesDefaults : public StubDefaultSettings
{
public:
    // Only the two ids and two names are answered; CreateProfileId and the rest keep the stub's
    // answers.
    pyx::types::string8_t GetMainProfileId() override { return "MainProfile"; }
    const std::u16string& GetMainProfileName() override { return m_main; }
    pyx::types::string8_t GetUnassignedProfileId() override { return "NotProtected"; }
    const std::u16string& GetUnassignedProfileName() override { return m_unassigned; }

private:
    // Members and not literals in the getters, because the getters return references to them.
    const std::u16string m_main = u"Main profile";
    const std::u16string m_unassigned = u"Not protected";
};

} // namespace settingstest
