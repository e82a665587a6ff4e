/*
 * Compares a class's moc-made meta-object with a table and returns the differences as lines of
 * text. CheckConformance makes a Checker for a single Run, which looks at the class and base
 * names, then properties, signals, slots, leftover methods and enumerations. Parse splits a
 * table's declaration text into name, types and parameter names, and SameSignature matches these
 * with a meta-method. The signal and slot checks record the methods they matched, so the check for
 * leftover methods has to come after both. Differences gather in string streams and move to the
 * result at the end of a check.
 */
#include <qt/common/conformance/meta_object_conformance.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QMetaType>

#include <sstream>

namespace framework {
namespace ui {
namespace conformance {
namespace {

// The types and parameter names run in parallel, with an empty name for an unnamed parameter, so
// one index serves both lists.
struct Declaration
{
    QByteArray name;
    QList<QByteArray> types;
    QList<QByteArray> parameterNames;
    QByteArray signature; // normalized, without parameter names
};

// Splits "a, QMap<QString,QVariant> b" at the commas outside angle brackets.
QList<QByteArray> SplitParameters(const QByteArray& list)
{
    QList<QByteArray> parts;
    int depth = 0;
    QByteArray current;
    for (char c : list) {
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        // In "a, QMap<QString,QVariant> b" the first comma is met at depth 0 and splits; the
        // second is met at depth 1 and stays in the type.
        if (c == ',' && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current.append(c);
    }
    // The last parameter has no comma after it. An empty list, as in "CountChanged()", gives no
    // parts rather than one empty part.
    if (!current.trimmed().isEmpty())
        parts.append(current.trimmed());
    return parts;
}

// The text needs its parentheses. "SetNetworkDisks(bool value)" gives the name SetNetworkDisks,
// the type bool, the parameter name value and the signature "SetNetworkDisks(bool)".
Declaration Parse(const char* declaration)
{
    Declaration result;
    const QByteArray text(declaration);
    const int open = text.indexOf('(');
    result.name = text.left(open).trimmed();
    const QByteArray inner = text.mid(open + 1, text.lastIndexOf(')') - open - 1);
    QByteArray signature = result.name + '(';
    const QList<QByteArray> parts = SplitParameters(inner);
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        // A name follows the type after the last blank outside brackets.
        int split = -1;
        int depth = 0;
        for (int j = 0; j < part.size(); ++j) {
            if (part[j] == '<')
                ++depth;
            else if (part[j] == '>')
                --depth;
            else if (part[j] == ' ' && depth == 0)
                split = j;
        }
        // In "int result" the split is at 3, giving int and result. Without an outer blank the
        // whole part is the type, so a type that contains one itself, such as "const QString&",
        // needs a parameter name after it.
        const QByteArray type = split < 0 ? part : part.left(split).trimmed();
        const QByteArray name = split < 0 ? QByteArray() : part.mid(split + 1).trimmed();
        result.types.append(QMetaObject::normalizedType(type.constData()));
        result.parameterNames.append(name);
        signature += (i ? "," : "") + result.types.last();
    }
    result.signature = QMetaObject::normalizedSignature((signature + ')').constData());
    return result;
}

bool SameType(const QByteArray& a, const QByteArray& b)
{
    const QByteArray na = QMetaObject::normalizedType(a.constData());
    const QByteArray nb = QMetaObject::normalizedType(b.constData());
    if (na == nb)
        return true;
    // The ids depend on what the process has registered so far, so an alias of an application type
    // matches only after its registration.
    const int ia = QMetaType::type(na.constData());
    const int ib = QMetaType::type(nb.constData());
    // Unregistered names all give UnknownType; without the first test any two of them would count
    // as the same type.
    return ia != QMetaType::UnknownType && ia == ib;
}

// The normalized signature with each argument type replaced by the one Qt
// knows it as, so that aliases match.
bool SameSignature(const QMetaMethod& method, const Declaration& declaration)
{
    if (method.name() != declaration.name)
        return false;
    const QList<QByteArray> types = method.parameterTypes();
    // Equal counts are needed before the loop indexes both lists, and CheckMethods relies on them
    // when it compares parameter names. The result type is not compared, so a wrong one is
    // reported as such and not as a missing method.
    if (types.size() != declaration.types.size())
        return false;
    for (int i = 0; i < types.size(); ++i)
        if (!SameType(types[i], declaration.types[i]))
            return false;
    return true;
}

const char* AccessText(Access access)
{
    switch (access) {
    case Access::Public:
        return "public";
    case Access::Protected:
        return "protected";
    default:
        return "private";
    }
}

Access ToAccess(QMetaMethod::Access access)
{
    switch (access) {
    case QMetaMethod::Public:
        return Access::Public;
    case QMetaMethod::Protected:
        return Access::Protected;
    default:
        return Access::Private;
    }
}

// Keeps references to the meta-object and the table, so both have to outlive it. Its lists are not
// reset, so one object serves one Run.
class Checker
{
public:
    Checker(const QMetaObject& meta, const ClassSpec& spec) : m_meta(meta), m_spec(spec) {}

    std::vector<std::string> Run()
    {
        if (QByteArray(m_meta.className()) != m_spec.className)
            Report() << "class name is " << m_meta.className() << ", expected " << m_spec.className;
        // Null for a class without a base meta-object, such as QObject; it then compares as an
        // empty name.
        const QMetaObject* super = m_meta.superClass();
        if (QByteArray(super ? super->className() : "") != QByteArray(m_spec.superClassName))
            Report() << "base is " << (super ? super->className() : "(none)") << ", expected "
                     << m_spec.superClassName;
        // Its closing Flush also collects the name and base lines reported above.
        CheckProperties();
        CheckMethods(QMetaMethod::Signal, m_spec.signalList, "signal");
        CheckMethods(QMetaMethod::Slot, m_spec.slotList, "slot");
        // Needs m_used as filled by both calls above; run earlier, it would report listed methods
        // as undeclared.
        CheckOtherMethods();
        CheckEnums();
        return m_differences;
    }

private:
    // Opens a new line and returns its stream. The next call can move the streams as the vector
    // grows, so the reference is good for one statement only.
    std::ostream& Report()
    {
        m_streams.emplace_back();
        return m_streams.back();
    }

    // Turns the open streams into finished lines under the table's class name. Each check ends
    // with it, as text still in the streams when Run returns would be lost.
    void Flush()
    {
        for (const std::ostringstream& stream : m_streams)
            m_differences.push_back(std::string(m_spec.className) + ": " + stream.str());
        m_streams.clear();
    }

    void CheckProperties()
    {
        // The total includes the bases' properties, which come first. With 3 in all and an offset
        // of 1, the class has 2 of its own.
        const int own = m_meta.propertyCount() - m_meta.propertyOffset();
        if (own != static_cast<int>(m_spec.properties.size()))
            Report() << own << " properties, expected " << m_spec.properties.size();
        for (const PropertySpec& expected : m_spec.properties) {
            const int index = m_meta.indexOfProperty(expected.name);
            // The lookup also searches the bases and gives -1 when it finds nothing. Both cases
            // lie below the offset, so a property that is merely inherited counts as missing.
            if (index < m_meta.propertyOffset()) {
                Report() << "property " << expected.name << " is missing";
                continue;
            }
            const QMetaProperty property = m_meta.property(index);
            if (!SameType(property.typeName(), expected.type))
                Report() << "property " << expected.name << " is " << property.typeName()
                         << ", expected " << expected.type;
            const bool writable = property.isWritable();
            // With the next check this separates the kinds: ReadWrite is writable only, Constant
            // is constant only, and Read is neither.
            if (writable != (expected.kind == PropertyKind::ReadWrite))
                Report() << "property " << expected.name
                         << (writable ? " has a WRITE accessor" : " has no WRITE accessor");
            if (property.isConstant() != (expected.kind == PropertyKind::Constant))
                Report() << "property " << expected.name
                         << (property.isConstant() ? " is CONSTANT" : " is not CONSTANT");
            const QByteArray notify =
                property.hasNotifySignal() ? property.notifySignal().methodSignature() : "";
            const QByteArray wanted = expected.notify && expected.notify[0]
                                          ? Parse(expected.notify).signature
                                          : QByteArray();
            // Compared as text and not through SameType, so the table has to spell the argument
            // types as the class does.
            if (notify != wanted)
                Report() << "property " << expected.name << " notifies "
                         << (notify.isEmpty() ? "nothing" : notify.constData()) << ", expected "
                         << (wanted.isEmpty() ? "nothing" : wanted.constData());
            // One line covers whatever mix of flags differs, without telling which.
            if (property.isUser() || property.isResettable() || property.isFinal() ||
                !property.isScriptable() || !property.isDesignable() || !property.isStored())
                Report() << "property " << expected.name << " changes Qt's default flags";
        }
        Flush();
    }

    void CheckMethods(QMetaMethod::MethodType type, const std::vector<MethodSpec>& list,
                      const char* what)
    {
        for (const MethodSpec& expected : list) {
            const Declaration declaration = Parse(expected.declaration);
            int found = -1;
            // Starts at the offset, so inherited methods do not count. A method already matched is
            // passed over, so an entry listed twice needs two methods.
            for (int i = m_meta.methodOffset(); i < m_meta.methodCount() && found < 0; ++i)
                if (!m_used.contains(i) && m_meta.method(i).methodType() == type &&
                    SameSignature(m_meta.method(i), declaration))
                    found = i;
            if (found < 0) {
                Report() << what << " " << declaration.signature.constData() << " is missing";
                continue;
            }
            m_used.append(found);
            const QMetaMethod method = m_meta.method(found);
            const QList<QByteArray> names = method.parameterNames();
            for (int i = 0; i < names.size(); ++i)
                if (names[i] != declaration.parameterNames[i])
                    Report() << what << " " << declaration.signature.constData() << " names "
                             << "parameter " << i << " '" << names[i].constData() << "', expected '"
                             << declaration.parameterNames[i].constData() << "'";
            const QByteArray result = method.typeName();
            const QByteArray wanted = expected.result && expected.result[0]
                                          ? QByteArray(expected.result)
                                          : QByteArray("void");
            if (!SameType(result, wanted))
                Report() << what << " " << declaration.signature.constData() << " returns "
                         << result.constData() << ", expected " << wanted.constData();
            // Qt 5 reports every signal as public; only slots keep their access.
            if (type == QMetaMethod::Slot && ToAccess(method.access()) != expected.access)
                Report() << what << " " << declaration.signature.constData() << " is "
                         << AccessText(ToAccess(method.access())) << ", expected "
                         << AccessText(expected.access);
            // A separate step, because SameSignature accepts two equal spellings even when the
            // meta-type system knows no type of that name.
            if (type == QMetaMethod::Signal && declaration.name.endsWith("Signal"))
                for (const QByteArray& argument : declaration.types)
                    if (QMetaType::type(argument.constData()) == QMetaType::UnknownType)
                        Report() << what << " " << declaration.signature.constData() << " carries "
                                 << argument.constData()
                                 << ", which is not registered and cannot be queued";
        }
        Flush();
    }

    // Members the tables do not list: extra signals or slots, invokable
    // methods, constructors, class information.
    void CheckOtherMethods()
    {
        // A slot with a default argument has a second meta-method without that argument, which
        // needs an entry of its own.
        for (int i = m_meta.methodOffset(); i < m_meta.methodCount(); ++i)
            if (!m_used.contains(i))
                Report() << "undeclared "
                         << (m_meta.method(i).methodType() == QMetaMethod::Signal ? "signal "
                             : m_meta.method(i).methodType() == QMetaMethod::Slot ? "slot "
                                                                                  : "method ")
                         << m_meta.method(i).methodSignature().constData();
        if (m_meta.constructorCount() != 0)
            Report() << "has invokable constructors";
        if (m_meta.classInfoCount() - m_meta.classInfoOffset() != 0)
            Report() << "has class information";
        Flush();
    }

    void CheckEnums()
    {
        const int own = m_meta.enumeratorCount() - m_meta.enumeratorOffset();
        if (own != static_cast<int>(m_spec.enums.size()))
            Report() << own << " enumerations, expected " << m_spec.enums.size();
        for (const EnumSpec& expected : m_spec.enums) {
            const int index = m_meta.indexOfEnumerator(expected.name);
            if (index < m_meta.enumeratorOffset()) {
                Report() << "enumeration " << expected.name << " is missing";
                continue;
            }
            const QMetaEnum enumeration = m_meta.enumerator(index);
            if (enumeration.isFlag() != expected.isFlag)
                Report() << "enumeration " << expected.name
                         << (expected.isFlag ? " is not a flags type" : " is a flags type");
            // The keys are rebuilt as one text in the meta-object's order, so a reordered, added
            // or renumbered key is a difference.
            std::ostringstream keys;
            for (int i = 0; i < enumeration.keyCount(); ++i)
                keys << (i ? "," : "") << enumeration.key(i) << "=" << enumeration.value(i);
            if (keys.str() != expected.keys)
                Report() << "enumeration " << expected.name << " is " << keys.str() << ", expected "
                         << expected.keys;
        }
        Flush();
    }

    const QMetaObject& m_meta;
    const ClassSpec& m_spec;
    // Indexes into the whole meta-object, with the bases' methods counted in. Signals and slots
    // can share the list, as no two methods have the same index.
    QList<int> m_used;
    std::vector<std::ostringstream> m_streams;
    std::vector<std::string> m_differences;
};

} // namespace

std::vector<std::string> CheckConformance(const QMetaObject& meta, const ClassSpec& spec)
{
    return Checker(meta, spec).Run();
}

} // namespace conformance
} // namespace ui
} // namespace framework
