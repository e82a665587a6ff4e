// What the profile pages share: the creation parameters that name a
// profile to a dialog, and the conversions between the profile fields
// (UTF-8 ids, UTF-16 names) and the texts of the forms.
#pragma once

#include <pyx/string.h>

#include <QtCore/QString>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace ui {
struct CreationParameters;
}
} // namespace framework

namespace services {
class IDefaultSettingsService;
}

namespace ui {
namespace detail {

// The installed default settings service; throws pyx::CheckFailedException
// when there is none.
boost::shared_ptr<services::IDefaultSettingsService> RequireDefaultSettings();

// Sets, in this order, "MainProfileId", "MainProfileName",
// "UnassignedProfileId", "UnassignedProfileName" (from the default settings
// service), "ProfileId" and "ProfileName". Throws as RequireDefaultSettings.
void SetProfileDialogParameters(
    const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
    const pyx::types::string8_t& profileId, const QString& profileName);

QString ProfileIdToQString(const pyx::types::string8_t& id);
pyx::types::string8_t ToUtf8String(const QString& id);
QString ProfileNameToQString(const pyx::types::string16_t& name);
pyx::types::string16_t ToPyxString(const QString& name);

} // namespace detail
} // namespace ui
