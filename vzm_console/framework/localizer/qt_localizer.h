// The Qt face of a localizer: texts by key with parameters from a map (or
// from the properties of the objects in it), texts with a fallback key, and
// date-times in a caller's format. Its operations are public slots, so that
// page scripts reach them through a view's "Localizer" property. GUI thread.
#pragma once

#include "framework/localizer/localizer.h"

#include <QDateTime>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <boost/shared_ptr.hpp>

#include <string>

namespace framework {

class QtLocalizer : public QObject
{
    Q_OBJECT
public:
    // The localizer of `scope` (services::CreateLocalizer); the object has no
    // parent, whatever is passed.
    explicit QtLocalizer(const QString& scope, QObject* parent = nullptr);
    // Over `localizer` (required), as a child of `parent`.
    explicit QtLocalizer(const boost::shared_ptr<localization::ILocalizer>& localizer,
                         QObject* parent = nullptr);

    // A new parentless localizer sharing the localizer of `localizer`
    // (required).
    static QSharedPointer<QtLocalizer> Create(QtLocalizer* localizer);

    const boost::shared_ptr<localization::ILocalizer>& GetLocalizer() const { return m_localizer; }

public slots:
    // The text of `key` with its parameters from `params`; a null string for
    // an empty key (nothing is asked) or a failure. Never throws.
    QString Localize(const QString& key, const QVariantMap& params = QVariantMap());
    // The text of `key`, else of `defaultKey`, else the empty text; a null
    // string for an empty key or a failure. Never throws.
    QString LocalizeOptional(const QString& key, const QString& defaultKey,
                             const QVariantMap& params = QVariantMap());
    // `dateTime` in local time in the strftime-like `dateFormat`, with %B
    // taken from `monthNames` (January first; missing months are empty).
    // An invalid date-time gives the empty text; an instant before 1970 a
    // null string and a trace.
    QString LocalizeDateTimeCustom(const QDateTime& dateTime, const QString& dateFormat,
                                   const QVariantList& monthNames = QVariantList());

private:
    boost::shared_ptr<localization::ILocalizer> m_localizer;
};

// The parameters of one call: an entry of the map by name, else the
// property of that name of the first object in the map (in key order) or of
// one of its ancestors that has it; else "Key not found".
class QtParamsResolver : public localization::IParamResolver
{
public:
    explicit QtParamsResolver(const QVariantMap& params) : m_params(params) {}
    std::u16string Resolve(const std::u16string& name) override;

private:
    QVariantMap m_params;
};

namespace services {

// Makes the localizer of the empty scope from `localizerFactory` (required:
// an invariant) and installs over it the process-wide resource provider for
// the skin folder `skinPath`, replacing an earlier one. Nothing is installed
// when the provider cannot be made (it is traced).
void InitQtLocaliserWrapper(
    const boost::shared_ptr<localization::ILocalizerFactory>& localizerFactory,
    const std::u16string& skinPath);
// `fileName` cleaned when the installed resource provider counts it as the
// skin's (in the skin folder, or a bare "/decl/" name); empty otherwise and
// without a provider.
QString SkinFileName(const QString& fileName);
// Removes the installed resource provider, if any.
void FreeQtLocaliserWrapper();

} // namespace services
} // namespace framework
