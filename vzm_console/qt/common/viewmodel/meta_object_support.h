// The rules every view model keeps for what forms and scripts bind to by
// name: a setter stores and announces only a changed value, the argument
// types of a signal that crosses threads are registered under the exact
// names its signature uses, and every connection a view model makes while
// it sets itself up is checked. GUI thread, except where a function says
// otherwise.
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>

#include <utility>

namespace framework {
namespace ui {

// Registers T under `name`, the spelling of the type in the signatures that
// carry it ("services::intaro::InfrastructureDataList"); registering again
// is harmless. Any thread.
template <class T> int RegisterMetaTypeName(const char* name)
{
    return qRegisterMetaType<T>(name);
}

// Registers `name`, the spelling of an int-sized enumeration in the
// signatures and properties that carry it ("AvScanLevelType::Type"), as
// another name of int, unless a type of that name exists already. Values
// then pass through QVariant, queued signals and scripts as plain numbers,
// and the registration holds no function of this module: Qt keeps every
// meta type for the life of the process, and a type whose functions lay
// in a plug-in copy since unloaded crashed the next copy at its first use.
// Answers the type's id (QMetaType::Int for a new registration). Any
// thread.
int RegisterEnumTypeName(const char* name);

// The setter rule: an equal value changes nothing and emits nothing; a
// different one is stored and `notify` runs once (with the new value when
// the signal carries it). True when the value changed.
template <class T, class U, class Notify>
bool SetPropertyValue(T& stored, U&& value, Notify&& notify)
{
    if (stored == value)
        return false;
    stored = std::forward<U>(value);
    std::forward<Notify>(notify)();
    return true;
}

// connect() by SIGNAL()/SLOT() texts, as the view models' set-up makes its
// connections. A connection Qt refuses is a broken invariant
// (CONTRACT_INVARIANT), which aborts the set-up.
void ConnectChecked(const QObject* sender, const char* signal, const QObject* receiver,
                    const char* method, Qt::ConnectionType type = Qt::AutoConnection);

// A queued connection of a signal that may be emitted on another thread.
// Beyond ConnectChecked, every argument type of the signal must be known to
// the meta-type system under the name the signature spells, so that the
// arguments can be copied to the receiver's thread; an unknown one (a type
// named without its namespace, or not registered yet) is the same broken
// invariant, found here instead of as a warning at the first emission.
void ConnectQueuedChecked(const QObject* sender, const char* signal, const QObject* receiver,
                          const char* method);

} // namespace ui
} // namespace framework
