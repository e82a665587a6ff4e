/*
 * Checks Qt's string-based connections and type names at set-up. A signal text is normalized and
 * looked up in the sender's meta-object, the parameter types found there are tested for
 * registration, and the connection is made after that. Enumeration names enter the same type
 * registry as typedefs of int.
 */
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QtCore/QByteArray>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaObject>

namespace framework {
namespace ui {
namespace {

// The meta-method of a SIGNAL() text ("2name(args)"), or an invalid one.
QMetaMethod FindSignal(const QObject* sender, const char* signal)
{
    if (!sender || !signal || signal[0] == '\0')
        return QMetaMethod();
    // Normalizing removes spelling differences: "2Changed( const QString & )" is looked up as
    // "Changed(QString)".
    const QByteArray normalized = QMetaObject::normalizedSignature(signal + 1);
    const int index = sender->metaObject()->indexOfSignal(normalized.constData());
    return index < 0 ? QMetaMethod() : sender->metaObject()->method(index);
}

bool ArgumentsCanBeQueued(const QMetaMethod& method)
{
    for (int i = 0; i < method.parameterCount(); ++i)
        if (method.parameterType(i) == QMetaType::UnknownType)
            return false;
    return true;
}

} // namespace

int RegisterEnumTypeName(const char* name)
{
    CONTRACT_REQUIRE_NOT_NULL(name);
    const QByteArray normalized = QMetaObject::normalizedType(name);
    const int existing = QMetaType::type(normalized.constData());
    if (existing != QMetaType::UnknownType)
        return existing;
    // This call takes the name as it is, so it must be given the normalized spelling.
    return QMetaType::registerNormalizedTypedef(normalized, QMetaType::Int);
}

void ConnectChecked(const QObject* sender, const char* signal, const QObject* receiver,
                    const char* method, Qt::ConnectionType type)
{
    const bool connected =
        static_cast<bool>(QObject::connect(sender, signal, receiver, method, type));
    CONTRACT_INVARIANT(connected);
}

void ConnectQueuedChecked(const QObject* sender, const char* signal, const QObject* receiver,
                          const char* method)
{
    const QMetaMethod found = FindSignal(sender, signal);
    const bool queueable = found.isValid() && ArgumentsCanBeQueued(found);
    // Tested before connecting, so a signal with an unregistered argument type leaves no
    // connection behind.
    CONTRACT_INVARIANT(queueable);
    ConnectChecked(sender, signal, receiver, method, Qt::QueuedConnection);
}

} // namespace ui
} // namespace framework
