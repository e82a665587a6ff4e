/*
 * Forwards questions from scripts to the settings metadata service, holding its pointer for the
 * length of one call.
 */
#include "settings_meta_data.h"

#include <settingsaccessor/settings_meta_service.h>

namespace ui {

SettingsMetaData::SettingsMetaData(QObject* parent) : QObject(parent) {}

bool SettingsMetaData::IsReadOnly(const QString& path)
{
    const services::SettingsMetaServicePtr service = services::GetSettingsMetaService();
    if (!service)
        return false;
    // The explicit length keeps a path with an embedded null character whole; an empty path
    // becomes an empty string.
    const pyx::string16_t text(reinterpret_cast<const char16_t*>(path.utf16()),
                               static_cast<pyx::string16_t::size_type>(path.size()));
    return service->IsReadOnly(text);
}

bool SettingsMetaData::GetIsRbackReadonly()
{
    const services::SettingsMetaServicePtr service = services::GetSettingsMetaService();
    return service && service->GetIsRbackReadonly();
}

} // namespace ui
