// Column data accessors: what a tree model's column shows for one item (a
// format filled from the item object's properties, a fixed value, a cached
// text) and how an edit is stored back into the item object. GUI thread.
#pragma once

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QObject;

namespace framework {
namespace ui {

class IReadAccessor
{
public:
    virtual ~IReadAccessor() = default;
    // The value for the item object (may be null); invalid for no value.
    virtual QVariant GetValue(QObject* object) = 0;
};

class IWriteAccessor
{
public:
    virtual ~IWriteAccessor() = default;
    // True when the item object took the value.
    virtual bool SetValue(QObject* object, const QVariant& value) = 0;
};

// A format whose placeholders "$(Name)" are filled from the item object's
// properties. `mapper` maps a property name to {value text -> replacement}
// and "*" to {formatted text -> result}; ".*" is each sub-map's fallback.
class FormatPropertyReadAccessor : public IReadAccessor
{
public:
    explicit FormatPropertyReadAccessor(const QString& format,
                                        const QVariantMap& mapper = QVariantMap());
    QVariant GetValue(QObject* object) override;

private:
    QString MapPropertyText(QObject* object, const QString& name) const;
    QVariant MapResult(const QString& text) const;

    QStringList m_names;
    QString m_format; // placeholders as %1, %2, ...
    QVariantMap m_mapper;
};

// Keeps the inner accessor's text in a property of the item object: the
// first read answers the inner value, later reads the stored text. Without
// an object (header queries) it answers the inner value and caches nothing.
class CachedReadDataAccessor : public IReadAccessor
{
public:
    // Throws std::runtime_error for an empty name or a null accessor.
    CachedReadDataAccessor(const QString& cachedPropName,
                           const QSharedPointer<IReadAccessor>& accessor);
    QVariant GetValue(QObject* object) override;

private:
    QByteArray m_name;
    QSharedPointer<IReadAccessor> m_accessor;
};

QSharedPointer<IReadAccessor>
CreateCachedPropertyReadAccessor(const QString& cachedPropName,
                                 const QSharedPointer<IReadAccessor>& accessor);

} // namespace ui

namespace scriptengine {
namespace treemodel {

// One value for every item.
class ValueReadAccessor : public ui::IReadAccessor
{
public:
    explicit ValueReadAccessor(const QVariant& value) : m_value(value) {}
    QVariant GetValue(QObject*) override { return m_value; }

private:
    QVariant m_value;
};

// Writes one property of the item object; "$(Name)" names the property Name.
class PropertyWriteAccessor : public ui::IWriteAccessor
{
public:
    explicit PropertyWriteAccessor(const QString& name);
    // A declared property answers what its write answered; a dynamic one
    // true (Qt reports false for those even when it stored them).
    bool SetValue(QObject* object, const QVariant& value) override;

    const QString& Name() const { return m_name; }

private:
    QString m_name;
    QByteArray m_utf8Name;
};

} // namespace treemodel
} // namespace scriptengine
} // namespace framework
