/*
 * Reads and writes QObject properties on behalf of a tree model. The format accessor splits its
 * pattern into property names and numbered placeholders once, then on each read fetches the
 * properties, maps their texts, fills the placeholders and maps the whole. The cached accessor
 * wraps another one and keeps its result in a property of the object itself. The write accessor
 * resolves its name once and prefers a declared property to a dynamic one.
 */
#include "treemodel/accessors/accessors.h"

#include <base_services.h>

#include <pyx/trace.h>

#include <QMetaProperty>
#include <QObject>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace framework {
namespace ui {

namespace {

// Compared as a literal key of a map and not run as a regular expression; it marks the value for
// texts without an entry of their own.
const QString kFallback = QStringLiteral(".*");
const QString kWholeText = QStringLiteral("*");

const QRegularExpression& PlaceholderPattern()
{
    // Compiled on first use and then shared. Group 2 is the bare name, so "$(size)" yields "size".
    static const QRegularExpression pattern(QStringLiteral("(\\$\\((\\w+)\\))"));
    return pattern;
}

// `format` with "%<n>" placeholders filled from `values` in one pass: an
// inserted value is never scanned again, whatever it holds. As with
// QString::arg, the lowest-numbered placeholder takes the first value, the
// next the second, and so on; "%" followed by digits anywhere in the format
// counts.
QString FillPlaceholders(const QString& format, const QStringList& values)
{
    // The placeholder numbers present, in ascending order.
    QList<int> numbers;
    // At most two digits are read, so "%123" is placeholder 12 followed by the text "3". Number 0
    // is not a placeholder.
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%'))
            continue;
        int j = i + 1;
        int number = 0;
        while (j < format.size() && format[j].isDigit() && j - i <= 2)
            number = number * 10 + format[j++].digitValue();
        if (j > i + 1 && number > 0 && !numbers.contains(number))
            numbers.append(number);
    }
    std::sort(numbers.begin(), numbers.end());
    QString filled;
    filled.reserve(format.size());
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('%')) {
            int j = i + 1;
            int number = 0;
            while (j < format.size() && format[j].isDigit() && j - i <= 2)
                number = number * 10 + format[j++].digitValue();
            // The rank among the numbers counts, not the number itself: in "%3 %1" with the values
            // x and y, %1 has slot 0 and the result is "y x". A placeholder without a value stays
            // in the text.
            const int slot = numbers.indexOf(number);
            if (j > i + 1 && slot >= 0 && slot < values.size()) {
                filled += values[slot];
                // The loop adds one, so this goes on with the first character after the digits.
                i = j - 1;
                continue;
            }
        }
        filled += format[i];
    }
    return filled;
}

} // namespace

FormatPropertyReadAccessor::FormatPropertyReadAccessor(const QString& format,
                                                       const QVariantMap& mapper)
    : m_mapper(mapper)
{
    // "$(a)-$(b)" becomes the format "%1-%2" with the names a and b. A name used twice gets two
    // numbers and is read twice.
    int position = 0;
    QRegularExpressionMatchIterator matches = PlaceholderPattern().globalMatch(format);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        m_format += format.mid(position, match.capturedStart() - position);
        m_names.append(match.captured(2));
        m_format += QLatin1Char('%') + QString::number(m_names.size());
        position = match.capturedEnd();
    }
    m_format += format.mid(position);
}

QVariant FormatPropertyReadAccessor::GetValue(QObject* object)
{
    // A format without property names needs no object and still passes through the final mapping.
    if (!object && !m_names.isEmpty())
        return QVariant();
    QStringList values;
    for (const QString& name : m_names)
        values.append(MapPropertyText(object, name));
    return MapResult(FillPlaceholders(m_format, values));
}

QString FormatPropertyReadAccessor::MapPropertyText(QObject* object, const QString& name) const
{
    const QString text = object->property(name.toUtf8().constData()).toString();
    const QVariantMap map = m_mapper.value(name).toMap();
    // No map for this property, or an empty one, means that its text is used as it is.
    if (map.isEmpty())
        return text;
    if (map.contains(text))
        return map.value(text).toString();
    // With the map {"1": "on", ".*": "off"}, the text "1" gives "on" and "7" gives "off". Without
    // the ".*" entry "7" gives an empty string, whereas MapResult would keep the text.
    return map.contains(kFallback) ? map.value(kFallback).toString() : QString();
}

QVariant FormatPropertyReadAccessor::MapResult(const QString& text) const
{
    const QVariantMap map = m_mapper.value(kWholeText).toMap();
    if (map.isEmpty())
        return text;
    // Returned as the stored QVariant, so a mapped result need not be text.
    if (map.contains(text))
        return map.value(text);
    return map.contains(kFallback) ? map.value(kFallback) : QVariant(text);
}

CachedReadDataAccessor::CachedReadDataAccessor(const QString& cachedPropName,
                                               const QSharedPointer<IReadAccessor>& accessor)
    : m_name(cachedPropName.toUtf8()), m_accessor(accessor)
{
    if (cachedPropName.isEmpty())
        throw std::runtime_error("Invalid cachedPropName for CachedReadDataAccessor");
    if (!m_accessor)
        throw std::runtime_error("Invalid accessor for CachedReadDataAccessor");
}

QVariant CachedReadDataAccessor::GetValue(QObject* object)
{
    // Without an object there is nowhere to keep a value, so the wrapped accessor is asked each
    // time.
    if (!object)
        return m_accessor->GetValue(nullptr);
    const QVariant cached = object->property(m_name.constData());
    // Once the property is set, the wrapped accessor is no longer asked. Nothing in this class
    // clears it, so later changes of the source show only after someone else resets the property.
    if (cached.isValid())
        return cached;
    const QVariant value = m_accessor->GetValue(object);
    object->setProperty(m_name.constData(), value.toString());
    return value;
}

QSharedPointer<IReadAccessor>
CreateCachedPropertyReadAccessor(const QString& cachedPropName,
                                 const QSharedPointer<IReadAccessor>& accessor)
{
    // Traced before construction, so the line appears even when the constructor rejects its
    // arguments by throwing.
    pyx::detail::TraceLine(::GetTracer(), pyx::trace_level::Detail, "UI\t",
                           "CreateCachedPropertyReadAccessor for property cachedDataProps  = ",
                           cachedPropName.toStdString());
    return QSharedPointer<IReadAccessor>(new CachedReadDataAccessor(cachedPropName, accessor));
}

} // namespace ui

namespace scriptengine {
namespace treemodel {

PropertyWriteAccessor::PropertyWriteAccessor(const QString& name) : m_name(name)
{
    // "$(name)" has 7 characters, and the 4 from position 2 are "name". The length check leaves
    // "$()" as it is, since it would yield an empty name.
    if (name.size() > 3 && name.startsWith(QLatin1String("$(")) && name.endsWith(QLatin1Char(')')))
        m_name = name.mid(2, name.size() - 3);
    m_utf8Name = m_name.toUtf8();
}

bool PropertyWriteAccessor::SetValue(QObject* object, const QVariant& value)
{
    if (!object)
        return false;
    // Every edit of a column passes here: the property is looked up once,
    // and a declared one is written without a second look-up by name.
    const char* name = m_utf8Name.constData();
    const QMetaObject* meta = object->metaObject();
    const int declared = meta->indexOfProperty(name);
    // The index is negative for a name the class does not declare; such a name is stored as a
    // dynamic property below.
    if (declared >= 0) {
        const QMetaProperty property = meta->property(declared);
        // A read-only one takes setProperty's warning.
        return property.isWritable() ? property.write(object, value)
                                     : object->setProperty(name, value);
    }
    // setProperty answers false for a dynamic property it stored.
    object->setProperty(name, value);
    return true;
}

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
