/*
 * Gives the profile pages their access to the default settings service, fills in the creation
 * parameters that name a profile to a dialog, and converts ids and names between the policy's
 * strings and QString. Ids are UTF-8 and names UTF-16, so each kind has its own pair of functions.
 */
#include <qt/viewmodels/profiles/profile_dialog_parameters.h>

#include <framework/ui/base/creation_parameters.h>
#include <od/detail/product_services.h>
#include <qt/common/text/utf16_text.h>

#include <pyx/exceptions.h>

namespace ui {
namespace detail {

boost::shared_ptr<services::IDefaultSettingsService> RequireDefaultSettings()
{
    // Asked for on each call and not cached, so a service installed or replaced later is found.
    // The returned pointer shares ownership and keeps the service alive for the caller.
    boost::shared_ptr<services::IDefaultSettingsService> defaults =
        services::GetDefaultSettingsService();
    if (!defaults)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "The default settings service is not initialized";
    return defaults;
}

void SetProfileDialogParameters(
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
    const pyx::types::string8_t& profileId, const QString& profileName)
{
    // Comes first because it may throw: without a service, no property has been set yet. It also
    // holds the service while the name references below are in use.
    const boost::shared_ptr<services::IDefaultSettingsService> defaults = RequireDefaultSettings();
    const std::u16string& mainName = defaults->GetMainProfileName();
    const std::u16string& unassignedName = defaults->GetUnassignedProfileName();
    parameters->SetProperty("MainProfileId", ProfileIdToQString(defaults->GetMainProfileId()));
    parameters->SetProperty("MainProfileName", framework::utils::Utf16ToQString(mainName));
    parameters->SetProperty("UnassignedProfileId",
                            ProfileIdToQString(defaults->GetUnassignedProfileId()));
    parameters->SetProperty("UnassignedProfileName",
                            framework::utils::Utf16ToQString(unassignedName));
    parameters->SetProperty("ProfileId", ProfileIdToQString(profileId));
    parameters->SetProperty("ProfileName", profileName);
}

QString ProfileIdToQString(const pyx::types::string8_t& id)
{
    return QString::fromUtf8(id.data(), static_cast<int>(id.size()));
}

pyx::types::string8_t ToUtf8String(const QString& id)
{
    // Kept in a named variable because constData points into it until the copy is made. The size
    // counts bytes, which for non-ASCII text is more than the number of characters.
    const QByteArray bytes = id.toUtf8();
    return pyx::types::string8_t(bytes.constData(), static_cast<uint32_t>(bytes.size()));
}

QString ProfileNameToQString(const pyx::types::string16_t& name)
{
    return framework::utils::Utf16ToQString(name);
}

pyx::types::string16_t ToPyxString(const QString& name)
{
    // QString::size counts UTF-16 units, the same unit the target string uses, so a character
    // outside the basic plane counts as two.
    return pyx::types::string16_t(reinterpret_cast<const char16_t*>(name.utf16()),
                                  static_cast<uint32_t>(name.size()));
}

} // namespace detail
} // namespace ui
