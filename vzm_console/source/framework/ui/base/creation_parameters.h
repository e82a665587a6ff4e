// What an opener hands to the view manager when it opens a window: the
// properties the new view model takes, context values for the factory that
// builds it, the settings profile being edited and the initial-creation
// flag. Always held through a shared owner; the window's view model and all
// the child view models it creates share one object.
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
    // Three empty maps, no profile, not an initial creation.
    CreationParameters();
    // Three empty maps and `profile` (may be empty).
    explicit CreationParameters(const boost::shared_ptr<Profile>& profile);
    virtual ~CreationParameters();

    CreationParameters(const CreationParameters&) = default;
    CreationParameters& operator=(const CreationParameters&) = default;

    // Inserts `name` into m_properties or replaces its value.
    void SetProperty(const QString& name, const QVariant& value);
    // A copy of the profile's owner; empty when there is none.
    boost::shared_ptr<Profile> GetProfile() const;
    // Inserts `name` into m_context or replaces its value.
    void SetContextValue(const QString& name, const QVariant& value);
    // The context value of `name`; an invalid QVariant when there is none.
    QVariant GetContextValue(const QString& name) const;

    // Values for the factory of the new window's view model.
    QVariantMap m_context;
    // Every entry with a valid value becomes a Qt property of the view
    // model during its initialisation.
    QVariantMap m_properties;
    // Carried and copied with the others; the framework does not read it.
    QVariantMap m_extraProperties;
    boost::shared_ptr<Profile> m_profile;
    // The window edits an object that is being created.
    bool m_isInitialCreation = false;
};

} // namespace ui
} // namespace framework
