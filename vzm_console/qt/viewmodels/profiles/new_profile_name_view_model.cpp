/*
 * Builds a new custom profile from a typed name and appends it to the policy, with either default
 * settings or settings read from a JSON file. The names already taken are collected at
 * construction, and the validity check compares the trimmed name with them. Both ways of adding go
 * through MakeNewProfile, which repeats that check, and append as their last step, so a failure
 * before it leaves the policy as it was. Errors travel as exceptions up to the public slots, which
 * turn them into false or a result key. Two free functions check a finished profile and imported
 * settings.
 */
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>

#include <qt/common/text/utf16_text.h>
#include <qt/viewmodels/common/result_texts.h>
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>
#include <services/exportimport/profile_settings_json.h>

#include <base_services.h>
#include <framework/ui/base/qt_trace.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

namespace ui {

namespace {

namespace ps = vzm::profile_store;

// Compares the whole text without trimming or case folding, so "Office" and "office" count as two
// names.
bool IsProfileNameUsed(const pyx::types::vector_t<ps::Profile>& profiles,
                       const pyx::types::string16_t& name)
{
    for (const ps::Profile& profile : profiles)
        if (profile.name == name)
            return true;
    return false;
}

// The accepted values have a gap (3 is not among them), so they are listed one by one; a range
// check would let 3 through. An action added to the schema must be added here too, or files that
// use it are refused.
bool IsKnownAction(uint32_t action)
{
    switch (action) {
    case ps::actions_for_infected::Auto:
    case ps::actions_for_infected::DisinfectOrBlock:
    case ps::actions_for_infected::DisinfectOrDelete:
    case ps::actions_for_infected::Delete:
    case ps::actions_for_infected::Block:
    case ps::actions_for_infected::Pass:
        return true;
    default:
        return false;
    }
}

} // namespace

// Each refusal is thrown, so that GuardSlot can trace its reason and answer the `false` passed to
// it.
bool CheckNewProfileValidity(const pyx::types::vector_t<ps::Profile>& profiles,
                             const ps::Profile& profile)
{
    return framework::ui::GuardSlot(
        framework::ui::Untagged("CheckNewProfileValidity: Invalid profile: "), false, [&] {
            if (profile.name.empty())
                throw pyx::CheckFailedException(__FILE__, __LINE__) << "Empty profile name.";
            if (IsProfileNameUsed(profiles, profile.name))
                throw pyx::CheckFailedException(__FILE__, __LINE__) << "Invalid profile name.";
            return true;
        });
}

namespace detail {

// Stops at the first value out of range and leaves `settings` unchanged then. Only settings that
// pass are modified: a detect filter of 4 becomes 7, and one of 7 stays as it is.
pyx::result_t CheckImportedProfileSettings(ps::ProfileSettings& settings)
{
    ps::AvProtectionSettings& protection = settings.protectionSettings;
    // Converted to a signed number so that -1, which is allowed, compares as below 0. With High as
    // 2, the values -1 to 2 pass and 3 gives eNotMatched.
    const int32_t scanLevel = static_cast<int32_t>(protection.scanLevel);
    if (scanLevel < -1 || scanLevel > static_cast<int32_t>(ps::av_scan_level::High))
        return pyx::eNotMatched;
    if (protection.scanSettings.heuristicLevel > ps::heuristic_level::High)
        return pyx::eNotMatched;
    if (!IsKnownAction(protection.actions.forInfected) ||
        !IsKnownAction(protection.actions.forInfectedOffline))
        return pyx::eNotMatched;
    // Viruses and trojans are always detected; the anti-malware page keeps
    // the same two bits.
    protection.scanSettings.detectFilter |= 3u;
    return 0;
}

} // namespace detail

NewProfileNameViewModel::NewProfileNameViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<PolicyProfile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
    // Needs m_profile, which the initializer list has already checked for null.
    LoadUsedProfileNames();
}

void NewProfileNameViewModel::LoadUsedProfileNames()
{
    m_usedNames.clear();
    // The main profile is a separate member of the policy and not an element of the custom list,
    // so its name has to be added by itself.
    m_usedNames.insert(
        framework::utils::Utf16ToQString(detail::RequireDefaultSettings()->GetMainProfileName()));
    for (const ps::Profile& profile : m_profile->Get()->protectionPolicy.profiles.profiles)
        m_usedNames.insert(detail::ProfileNameToQString(profile.name));
}

void NewProfileNameViewModel::OnInitConnectionsImpl()
{
    // Only the name is connected to DataIsChanged. The import path and the import flag have
    // signals of their own and no part in the validity check.
    framework::ui::ConnectChecked(this, SIGNAL(ProfileNameChanged(const QString&)), this,
                                  SIGNAL(DataIsChanged()));
    framework::ui::ConnectChecked(this, SIGNAL(UpdateDataIsValidSignal()), this,
                                  SLOT(UpdateDataIsValid()));
}

QString NewProfileNameViewModel::GetProfileName()
{
    return m_profileName;
}

void NewProfileNameViewModel::SetProfileName(QString value)
{
    // The value is moved into the member, so the signal is emitted with the member and not with
    // the parameter.
    framework::ui::SetPropertyValue(m_profileName, std::move(value),
                                    [this] { emit ProfileNameChanged(m_profileName); });
}

QString NewProfileNameViewModel::GetImportProfileSettingsFilePath()
{
    return m_importProfileSettingsFilePath;
}

// The path is only kept for the form. ImportNewProfile works with the path passed to it and does
// not read this member.
void NewProfileNameViewModel::SetImportProfileSettingsFilePath(QString value)
{
    framework::ui::SetPropertyValue(m_importProfileSettingsFilePath, std::move(value), [this] {
        emit ImportProfileSettingsFilePathChanged(m_importProfileSettingsFilePath);
    });
}

bool NewProfileNameViewModel::GetDoImportProfileSettings()
{
    return m_doImportProfileSettings;
}

// Only stored and reported: neither AddNewProfile nor ImportNewProfile looks at the flag, so the
// caller decides which of them to run.
void NewProfileNameViewModel::SetDoImportProfileSettings(bool value)
{
    framework::ui::SetPropertyValue(m_doImportProfileSettings, value, [this] {
        emit DoImportProfileSettingsChanged(m_doImportProfileSettings);
    });
}

void NewProfileNameViewModel::UpdateDataIsValid()
{
    // Trimmed in the same way as in MakeNewProfile, so the name that is checked is the name that
    // is stored: " Office " is refused when "Office" is taken.
    const QString name = m_profileName.trimmed();
    SetIsDataValid(!name.isEmpty() && !m_usedNames.contains(name));
}

ps::Profile NewProfileNameViewModel::MakeNewProfile()
{
    // Computed again here, so that the result does not depend on whether the validity signal has
    // been handled since the last change of the name.
    UpdateDataIsValid();
    if (!GetIsDataValid())
        throw pyx::CheckFailedException(__FILE__, __LINE__) << "invalid data";
    const boost::shared_ptr<services::IDefaultSettingsService> defaults =
        detail::RequireDefaultSettings();
    ps::Profile profile;
    // The defaults are what the service gives; a failing service leaves the
    // structure's own defaults.
    (void)defaults->GetDefaultProfileSettings(profile);
    // Id and name are set after the defaults have been filled in, so nothing from that call can
    // replace them.
    profile.id = defaults->CreateProfileId();
    profile.name = detail::ToPyxString(m_profileName.trimmed());
    return profile;
}

void NewProfileNameViewModel::AppendNewProfile(const ps::Profile& profile)
{
    // An empty name is skipped without an error. Profiles from MakeNewProfile cannot have one, as
    // the validity check has refused it.
    if (!profile.name.empty())
        m_profile->Get()->protectionPolicy.profiles.profiles.push_back(profile);
}

bool NewProfileNameViewModel::AddNewProfile()
{
    return framework::ui::GuardSlot(framework::ui::Untagged("Failed to call AppendNewProfile: "),
                                    false, [&] {
                                        // The profile is complete before the append starts, so an
                                        // exception from MakeNewProfile adds nothing.
                                        AppendNewProfile(MakeNewProfile());
                                        return true;
                                    });
}

QString NewProfileNameViewModel::ImportNewProfile(QString filePath)
{
    // Stays 0, the success code, unless the catch block replaces it.
    pyx::result_t code = 0;
    try {
        ps::Profile profile = MakeNewProfile();
        const pyx::result_t imported = ImportProfileSettingsImpl(filePath, profile);
        // Thrown instead of returned, so that a failed import skips the append and leaves through
        // the same catch block as a refused name.
        if (PYX_FAILED(imported))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, imported);
        AppendNewProfile(profile);
    } catch (...) {
        // Turns the exception being handled into a result code, so it has to be called inside the
        // catch block.
        code = pyx::detail::TraceError(GetTracer(), "ImportNewProfile: ");
    }
    return EnumToKeyText<::ResultCode>(ToExportImportResult(code));
}

pyx::result_t NewProfileNameViewModel::ImportProfileSettingsImpl(const QString& filePath,
                                                                 ps::Profile& profile)
{
    try {
        if (filePath.isEmpty())
            throw pyx::CheckFailedException(__FILE__, __LINE__) << "File path is empty.";
        const pyx::types::string16_t fileName = detail::ToPyxString(filePath);
        // A copy of the settings part only. The import and the check work on this copy, so a file
        // that fails halfway leaves `profile` with the settings it had.
        ps::ProfileSettings settings = profile;
        pyx::result_t result =
            services::export_import::ImportFromJsonFile(GetServiceLocator(), fileName, settings);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result);
        result = detail::CheckImportedProfileSettings(settings);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "The file's settings hold a value out of range";
        // Assigned through the base type, so the id and name given by MakeNewProfile survive the
        // import.
        static_cast<ps::ProfileSettings&>(profile) = settings;
        return 0;
    } catch (...) {
        return pyx::detail::TraceError(GetTracer(), "ImportProfileSettingsImpl: ");
    }
}

} // namespace ui
