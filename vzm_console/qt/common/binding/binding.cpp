/*
 * Copies a value between properties of two QObjects when one of them signals a change. Connect
 * resolves both dotted paths, creates a ProxyBinder, hooks its slots to the notify signals and
 * makes a first transfer. A later change enters one of the slots, is read by ReadPropertyValue,
 * goes through the converter and ends in ApplyValue, which compares, guards and writes. The set of
 * properties being changed is shared by all binders, so the guard also covers loops that run
 * through several bindings. That set has no lock, which ties the binders to a single thread.
 */
#include "qt/common/binding/binding.h"

#include <pyx/contracts.h>

#include <QDebug>
#include <QHash>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSet>

#include <boost/make_shared.hpp>

namespace framework {
namespace scriptengine {

// Equal keys must hash alike for QSet, and they do, because the object pointer and the name are
// also what operator== compares. Names that differ only outside Latin-1 may collide, which the set
// settles by equality.
uint qHash(const ProxyBinder::PropertyKey& key, uint seed)
{
    return uint(quintptr(key.object.data())) ^ ::qHash(key.name.toLatin1(), seed);
}

// Marks a property as changing for its scope, unless it already was.
class ProxyBinder::ChangeScope
{
public:
    explicit ChangeScope(const PropertyKey& key) : m_key(key)
    {
        // Only the outermost scope of a key inserts it, and only that scope removes it. When b is
        // written from a and then passes its change on to c, the scope for b as origin is nested
        // and must leave the mark to the outer one.
        m_inserted = !Changing().contains(key);
        if (m_inserted)
            Changing().insert(key);
    }
    ~ChangeScope()
    {
        if (m_inserted)
            Changing().remove(m_key);
    }
    ChangeScope(const ChangeScope&) = delete;
    ChangeScope& operator=(const ChangeScope&) = delete;

    static QSet<PropertyKey>& Changing()
    {
        static QSet<PropertyKey> changing;
        return changing;
    }

private:
    PropertyKey m_key;
    bool m_inserted;
};

// The null checks run in the initialiser list, so a violation throws before a binder exists.
// m_forceWrite is set only for a destination named exactly visible or enabled.
ProxyBinder::ProxyBinder(QObject* sourceObject, const QString& sourceProperty, QObject* destObject,
                         const QString& destProperty,
                         const boost::shared_ptr<IValueConverter>& converter)
    : QObject(CONTRACT_REQUIRE_NOT_NULL(sourceObject)), m_sourceObject(sourceObject),
      m_destObject(CONTRACT_REQUIRE_NOT_NULL(destObject)), m_sourceProperty(sourceProperty),
      m_destProperty(destProperty), m_forceWrite(destProperty == QLatin1String("visible") ||
                                                 destProperty == QLatin1String("enabled")),
      m_converter(CONTRACT_REQUIRE_NOT_NULL(converter))
{
}

void ProxyBinder::OnSourcePropertyChanged()
{
    QVariant value;
    // The destination can be destroyed while the source lives on; its QPointer is then null and
    // nothing is written. A converter that returns false ends the transfer as well.
    if (m_converter->Convert(utils::ReadPropertyValue(m_sourceObject, m_sourceProperty), value) &&
        m_destObject)
        ApplyValue({m_sourceObject, m_sourceProperty}, m_destObject, m_destProperty, value,
                   m_forceWrite);
}

// The way back passes false for force, so the echo of a forward transfer, forced or not, ends at
// the comparison in ApplyValue if it converts back to the value the source holds.
void ProxyBinder::OnDestinationPropertyChanged()
{
    QVariant value;
    if (m_converter->ConvertBack(utils::ReadPropertyValue(m_destObject, m_destProperty), value) &&
        m_sourceObject)
        ApplyValue({m_destObject, m_destProperty}, m_sourceObject, m_sourceProperty, value, false);
}

void ProxyBinder::ApplyValue(const PropertyKey& origin, QObject* target,
                             const QString& targetProperty, const QVariant& value, bool force)
{
    if (!value.isValid())
        return;
    // The origin is marked before the write. If the target's notify signal leads back here with a
    // different value for the origin, the origin is found in the set and keeps its value.
    ChangeScope originScope(origin);
    // Comparing before the cycle check lets an ordinary echo end without a warning: after 5 went
    // from a to b, the way back reads 5 in a and returns.
    if (utils::ReadPropertyValue(target, targetProperty) == value && !force)
        return;
    const PropertyKey targetKey{target, targetProperty};
    if (!ChangeScope::Changing().contains(targetKey)) {
        // The setter's notify signal runs the listening binders before setProperty returns, so the
        // target stays marked through the whole chain of writes that follows.
        ChangeScope targetScope(targetKey);
        target->setProperty(targetProperty.toUtf8().constData(), value);
    } else {
        qWarning() << "ProxyBinder: cyclic change detected for: "
                   << "object=" << target << ", property=" << targetProperty;
    }
}

namespace utils {

bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, int mode)
{
    return Connect(sourceRoot, sourcePath, destRoot, destPath, mode,
                   boost::make_shared<detail::DefaultConverter>());
}

bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, const QVariantMap& map, int mode)
{
    return Connect(sourceRoot, sourcePath, destRoot, destPath, mode,
                   boost::make_shared<detail::MapperConverter>(map));
}

bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, const QString& trueText, const QString& falseText, int mode)
{
    // With the last argument false, trueText stands for true and every other text for false.
    return Connect(sourceRoot, sourcePath, destRoot, destPath, mode,
                   boost::make_shared<detail::StringToBoolConverter>(trueText, falseText, false));
}

bool ConnectOpposite(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
                     const QString& destPath, int mode)
{
    return Connect(sourceRoot, sourcePath, destRoot, destPath, mode,
                   boost::make_shared<detail::BoolOppositeConverter>());
}

// The result is false as well when only the way back could not be connected; the forward binding
// then exists and keeps working. The other false results leave no binder behind.
bool Connect(QObject* sourceRoot, const QString& sourcePath, QObject* destRoot,
             const QString& destPath, int mode, const boost::shared_ptr<IValueConverter>& converter)
{
    if (!sourceRoot || sourcePath.isEmpty() || !destRoot || destPath.isEmpty()) {
        qCritical() << "Binding: Failed due to invalid arguments..";
        return false;
    }
    QObject* source = nullptr;
    QObject* dest = nullptr;
    QString sourceProperty;
    QString destProperty;
    // Both paths are resolved before the binder is created, so a wrong path leaves nothing to
    // undo.
    if (!ResolvePropertyPath(sourceRoot, sourcePath, source, sourceProperty) ||
        !ResolvePropertyPath(destRoot, destPath, dest, destProperty))
        return false;

    auto* binder = new ProxyBinder(source, sourceProperty, dest, destProperty, converter);
    const QString sourceSignal = PropertyNotifySignal(source, sourceProperty);
    if (sourceSignal.isEmpty() || !QObject::connect(source, sourceSignal.toLatin1().constData(),
                                                    binder, SLOT(OnSourcePropertyChanged()))) {
        qCritical() << "Binding: Failed in connection: source=" << source << "/" << sourceSignal;
        delete binder; // it would never update
        return false;
    }

    // The initial transfer. An invalid value is skipped, as every later
    // transfer skips it: it would reset or remove the destination property.
    QVariant value;
    if (converter->Convert(ReadPropertyValue(source, sourceProperty), value) && value.isValid())
        dest->setProperty(destProperty.toUtf8().constData(), value);

    // The way back is connected after the initial transfer, so the destination's first
    // notification does not return through this binder and the source's value wins at the start.
    if (mode == ConnectBothWay) {
        const QString destSignal = PropertyNotifySignal(dest, destProperty);
        if (destSignal.isEmpty() ||
            !QObject::connect(dest, destSignal.toLatin1().constData(), binder,
                              SLOT(OnDestinationPropertyChanged()))) {
            qCritical() << "Binding: Failed in connection: source=" << dest << "/" << destSignal;
            return false;
        }
    }
    return true;
}

bool ResolvePropertyPath(QObject* root, const QString& path, QObject*& object,
                         QString& propertyName)
{
    const QStringList parts = path.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QObject* current = root;
    // The last part is the property name and is not looked up here. For "edit.text" the loop runs
    // once, for "edit"; for "text" it does not run and the object is the root itself.
    for (int i = 0; i + 1 < parts.size() && current; ++i) {
        // findChild searches all descendants, not just direct children, and an object found by
        // name takes precedence over a property of the same name.
        QObject* next = current->findChild<QObject*>(parts[i]);
        if (!next) {
            const QVariant value = current->property(parts[i].toLatin1().constData());
            if (value.canConvert<QObject*>())
                next = value.value<QObject*>();
        }
        current = next;
    }
    if (!current) {
        qCritical() << "Binding: Wrong path in: path=\"" << path << "\", object=\"" << root << "\"";
        return false;
    }
    object = current;
    propertyName = parts.last();
    return true;
}

QVariant::Type PropertyVariantType(QObject* object, const QString& propertyName)
{
    CONTRACT_REQUIRE_NOT_NULL(object);
    CONTRACT_REQUIRE(!propertyName.isEmpty());
    const QMetaObject* meta = CONTRACT_REQUIRE_NOT_NULL(object->metaObject());
    const int index = meta->indexOfProperty(propertyName.toLatin1().constData());
    // Dynamic properties are not part of the meta-object, so they give Invalid even when they hold
    // a value.
    return index < 0 ? QVariant::Invalid : meta->property(index).type();
}

QVariant ReadPropertyValue(QObject* object, const QString& propertyName)
{
    if (!object)
        return QVariant();
    const QVariant value = object->property(propertyName.toUtf8().constData());
    if (!value.isValid())
        return value;
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(propertyName.toLatin1().constData());
    // A dynamic property has no index and is returned as it is.
    if (index < 0 || !meta->property(index).isEnumType())
        return value;
    // With the key name, an enum can be bound to text or looked up in a map, and setProperty
    // accepts the name when it is written back. A number without a key gives a valid variant with
    // a null string.
    return QString::fromLatin1(meta->property(index).enumerator().valueToKey(value.toInt()));
}

QString PropertyNotifySignal(QObject* object, const QString& propertyName)
{
    const QMetaObject* meta = object ? object->metaObject() : nullptr;
    if (!meta) {
        qCritical() << "Binding: Failed to get meatObject...";
        return QString();
    }
    const int index = meta->indexOfProperty(propertyName.toUtf8().constData());
    // The leading 2 is the code that the SIGNAL macro puts before a signature, and the
    // string-based QObject::connect expects it: textChanged() becomes "2textChanged()".
    if (index >= 0 && meta->property(index).hasNotifySignal())
        return QLatin1Char('2') +
               QString::fromLatin1(meta->property(index).notifySignal().methodSignature());
    qWarning() << "Binding: no source notify signal: " << propertyName;
    return QString();
}

QString SignalSignature(QObject* object, const QString& signal)
{
    const QMetaObject* meta = object ? object->metaObject() : nullptr;
    if (!meta) {
        qCritical() << "Binding: Failed to get meatObject...";
        return QString();
    }
    // Signals are looked up in normalised form, so "textChanged( )" is found as "textChanged()".
    const QByteArray normalised = QMetaObject::normalizedSignature(signal.toLatin1().constData());
    if (meta->indexOfSignal(normalised.constData()) < 0) {
        qWarning() << "Binding: no signal: " << signal;
        return QString();
    }
    return QLatin1Char('2') + QString::fromLatin1(normalised);
}

QString SignalOrNotifySignal(QObject* object, const QString& text)
{
    // Trimming comes first because the last character decides between the two readings.
    const QString trimmed = text.trimmed();
    return trimmed.endsWith(QLatin1Char(')')) ? SignalSignature(object, trimmed)
                                              : PropertyNotifySignal(object, trimmed);
}

} // namespace utils
} // namespace scriptengine
} // namespace framework
