// The parameter bundle a window is opened with: properties for its view
// model, context values for the view model's factory, the edited profile and
// the initial-creation flag. Services derive their own bundles from it to
// hand their objects to the view models of their pages. Always held through
// a boost::shared_ptr.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <boost/shared_ptr.hpp>

namespace framework {

class Profile;

namespace ui {

struct CreationParameters
{
    CreationParameters() = default;
    explicit CreationParameters(const boost::shared_ptr<Profile>& profile) : m_profile(profile) {}
    virtual ~CreationParameters() = default;

    void SetProperty(const QString& name, const QVariant& value) { m_properties[name] = value; }
    boost::shared_ptr<Profile> GetProfile() const { return m_profile; }
    void SetContextValue(const QString& name, const QVariant& value) { m_context[name] = value; }
    // An invalid value for a name never set.
    QVariant GetContextValue(const QString& name) const { return m_context.value(name); }

    QVariantMap m_context;
    QVariantMap m_properties;
    QVariantMap m_extraProperties;
    boost::shared_ptr<Profile> m_profile;
    bool m_isInitialCreation = false;
};

} // namespace ui
} // namespace framework
