// The dialog that names a new custom protection profile and appends it to
// the policy it was given (a clone, when the profile list opens it),
// optionally with settings read from a file that the profile list
// exported. Also the check the profile list applies to the profile it
// takes from the dialog. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <profile_store_schema/structures.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/results.h>
#include <pyx/vector.h>

#include <QtCore/QSet>
#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace ui {

// True when `profile` may join `profiles`: its name is not empty and no
// element of `profiles` has that name (exact comparison). A refusal is
// traced at level 300 with the reason.
bool CheckNewProfileValidity(const pyx::types::vector_t<vzm::profile_store::Profile>& profiles,
                             const vzm::profile_store::Profile& profile);

namespace detail {
// Settings read from a file, checked before they enter a policy: a scan
// level outside -1..2, a heuristic level outside 0..2 or an action outside
// {0, 1, 2, 4, 5, 6} answers 0x8000004A; the threat types always keep
// viruses and trojans (bits 1 and 2). 0 otherwise.
pyx::result_t CheckImportedProfileSettings(vzm::profile_store::ProfileSettings& settings);
} // namespace detail

class NewProfileNameViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(
        QString ProfileName READ GetProfileName WRITE SetProfileName NOTIFY ProfileNameChanged)
    Q_PROPERTY(QString ImportProfileSettingsFilePath READ GetImportProfileSettingsFilePath WRITE
                   SetImportProfileSettingsFilePath NOTIFY ImportProfileSettingsFilePathChanged)
    Q_PROPERTY(bool DoImportProfileSettings READ GetDoImportProfileSettings WRITE
                   SetDoImportProfileSettings NOTIFY DoImportProfileSettingsChanged)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile"). The names the new
    // profile may not take are read here: the main profile's localized name
    // and those of the policy's custom profiles. Throws when no default
    // settings service is installed.
    NewProfileNameViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);

signals:
    void ProfileNameChanged(const QString&);
    void ImportProfileSettingsFilePathChanged(const QString&);
    void DoImportProfileSettingsChanged(bool);

public slots:
    QString GetProfileName();
    void SetProfileName(QString value);
    QString GetImportProfileSettingsFilePath();
    void SetImportProfileSettingsFilePath(QString value);
    bool GetDoImportProfileSettings();
    void SetDoImportProfileSettings(bool value);
    // Appends a profile with the default settings; false (traced) when the
    // name is not valid or a step fails, nothing appended then.
    bool AddNewProfile();
    // Appends a profile with the settings of the file; answers the key of
    // the ResultCode value ("Ok", "FileNotFound", "NotMatched",
    // "InternalError" ...). Nothing is appended unless it answers "Ok".
    QString ImportNewProfile(QString filePath);
    // Valid: the trimmed name is not empty and not one of the used names.
    void UpdateDataIsValid();

protected:
    void OnInitConnectionsImpl() override;

private:
    void LoadUsedProfileNames();
    vzm::profile_store::Profile MakeNewProfile();
    void AppendNewProfile(const vzm::profile_store::Profile& profile);
    pyx::result_t ImportProfileSettingsImpl(const QString& filePath,
                                            vzm::profile_store::Profile& profile);

    const boost::shared_ptr<PolicyProfile> m_profile;
    QString m_profileName;
    QString m_importProfileSettingsFilePath;
    bool m_doImportProfileSettings = false;
    QSet<QString> m_usedNames;
};

} // namespace ui
