// Property bindings: a property of one QObject tied to a property of
// another, so that a change on one side is copied to the other through a
// value converter. Paths are dotted: object names (or QObject-valued
// properties) from a root, then the property name. Messages go through
// Qt's message functions ("Binding: ", "ProxyBinder: "); nothing is thrown
// except from a binder's construction. GUI thread.
#pragma once

#include "qt/common/binding/value_converters.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace scriptengine {

// Listens to the notify signals of its two properties and copies values
// between them. A child of the source object, destroyed with it.
class ProxyBinder : public QObject
{
    Q_OBJECT
public:
    // All three are required ("sourceObject", "destObject", "converter").
    ProxyBinder(QObject* sourceObject, const QString& sourceProperty, QObject* destObject,
                const QString& destProperty, const boost::shared_ptr<IValueConverter>& converter);

public slots:
    void OnSourcePropertyChanged();
    void OnDestinationPropertyChanged();

private:
    // An object's property, while it takes part in a change.
    struct PropertyKey
    {
        QPointer<QObject> object;
        QString name;
        bool operator==(const PropertyKey& other) const
        {
            return object == other.object && name == other.name;
        }
    };
    friend uint qHash(const PropertyKey& key, uint seed);
    class ChangeScope;

    void ApplyValue(const PropertyKey& origin, QObject* target, const QString& targetProperty,
                    const QVariant& value, bool force);

    QPointer<QObject> m_sourceObject;
    QPointer<QObject> m_destObject;
    QString m_sourceProperty;
    QString m_destProperty;
    bool m_forceWrite;
    boost::shared_ptr<IValueConverter> m_converter;
};

namespace utils {

enum ConnectMode
{
    ConnectOneWay = 0,
    ConnectBothWay = 1, // any other value is one-way
};

// Binds source (root, path) to destination (root, path). True when both
// paths resolved and every connection the mode asks for was made. The
// converter is the default one, a mapper over `map`, or text-to-bool over
// (trueText, falseText).
bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, int mode);
bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, const QVariantMap& map, int mode);
bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, const QString& trueText, const QString& falseText, int mode);
// With the bool-opposite converter.
bool ConnectOpposite(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
                     const QString& destPath, int mode);
// The core operation, with a converter of the caller's.
bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, int mode,
             const boost::shared_ptr<IValueConverter>& converter);

// The object and property a dotted path names from `root`.
bool ResolvePropertyPath(QObject* root, const QString& path, QObject*& object,
                         QString& propertyName);
// The declared type of a property; QVariant::Invalid when it is not
// declared. Requires an object, a name and a meta-object (contract checks).
QVariant::Type PropertyVariantType(QObject* object, const QString& propertyName);
// The property's value, an enum property's as its key name.
QVariant ReadPropertyValue(QObject* object, const QString& propertyName);
// "2" + the signature of the property's notify signal, or "" (warned).
QString PropertyNotifySignal(QObject* object, const QString& propertyName);
// "2" + the normalised signature of a declared signal, or "" (warned).
QString SignalSignature(QObject* object, const QString& signal);
// A signature (ends with ")") or a property name whose notify signal is
// meant.
QString SignalOrNotifySignal(QObject* object, const QString& text);

} // namespace utils
} // namespace scriptengine
} // namespace framework
