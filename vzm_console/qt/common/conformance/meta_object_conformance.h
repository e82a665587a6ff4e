// The meta-object interface a class promises to forms and page scripts,
// written down as data, and the check that a class's moc-made meta-object
// keeps it. Forms and scripts bind by name only, so a renamed property, a
// lost notify signal or a changed signature breaks pages silently; each
// view-model class has a table here and its tests run the check over it.
#pragma once

#include <QtCore/QMetaObject>

#include <string>
#include <vector>

namespace framework {
namespace ui {
namespace conformance {

enum class PropertyKind
{
    ReadWrite, // READ, WRITE and NOTIFY
    Read,      // READ and NOTIFY
    Constant   // READ and CONSTANT
};

enum class Access
{
    Public,
    Protected,
    Private
};

struct PropertySpec
{
    const char* name;
    const char* type;
    PropertyKind kind;
    // The notify signal's normalized signature; empty for a constant.
    const char* notify;
};

// A signal or slot as declared, with parameter names:
// "SetNetworkDisks(bool value)"; an unnamed parameter is written as its type
// alone. `result` is empty for a method that returns nothing.
struct MethodSpec
{
    const char* declaration;
    const char* result;
    Access access;
};

// "Unknown=0,Policy=1,Rbac=2".
struct EnumSpec
{
    const char* name;
    bool isFlag;
    const char* keys;
};

struct ClassSpec
{
    const char* className;
    const char* superClassName;
    std::vector<PropertySpec> properties;
    std::vector<MethodSpec> signalList;
    std::vector<MethodSpec> slotList;
    std::vector<EnumSpec> enums;
};

// The differences between the class's own members (those of its bases left
// out) and `spec`, one readable line each; empty when the class conforms.
// Types compare by meta-type id where Qt knows both names (QVariantMap and
// QMap<QString,QVariant> are one type), otherwise by normalized name.
// Signals whose names end in "Signal" cross threads: each of their argument
// types must be known to the meta-type system under the name written.
std::vector<std::string> CheckConformance(const QMetaObject& meta, const ClassSpec& spec);

} // namespace conformance
} // namespace ui
} // namespace framework
