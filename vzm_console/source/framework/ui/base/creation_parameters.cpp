#include "framework/ui/base/creation_parameters.h"

namespace framework {
namespace ui {

CreationParameters::CreationParameters() = default;

CreationParameters::CreationParameters(const boost::shared_ptr<Profile>& profile)
    : m_profile(profile)
{
}

CreationParameters::~CreationParameters() = default;

void CreationParameters::SetProperty(const QString& name, const QVariant& value)
{
    m_properties.insert(name, value);
}

boost::shared_ptr<Profile> CreationParameters::GetProfile() const
{
    return m_profile;
}

void CreationParameters::SetContextValue(const QString& name, const QVariant& value)
{
    m_context.insert(name, value);
}

QVariant CreationParameters::GetContextValue(const QString& name) const
{
    return m_context.value(name);
}

} // namespace ui
} // namespace framework
