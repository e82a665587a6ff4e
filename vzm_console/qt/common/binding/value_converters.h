// The value converters of property bindings: each turns a source value into
// a destination value (Convert) and back (ConvertBack), or declines, in
// which case nothing is written. A converter keeps no changing state; each
// binding has its own. GUI thread.
#pragma once

#include <framework/idisposable.h>

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace framework {
namespace scriptengine {

class IValueConverter : public IDisposable
{
public:
    // True when `output` is set and is to be written.
    virtual bool Convert(const QVariant& input, QVariant& output) = 0;
    virtual bool ConvertBack(const QVariant& input, QVariant& output) = 0;
};

namespace detail {

// Passes every value through, an invalid one included.
class DefaultConverter : public IValueConverter
{
public:
    bool Convert(const QVariant& input, QVariant& output) override;
    bool ConvertBack(const QVariant& input, QVariant& output) override;
};

// The opposite of the input's bool conversion, both ways.
class BoolOppositeConverter : public IValueConverter
{
public:
    bool Convert(const QVariant& input, QVariant& output) override;
    bool ConvertBack(const QVariant& input, QVariant& output) override;
};

// Forward: the map's valid value under the input's text. Back: the first
// key, in ascending text order, whose value equals the input.
class MapperConverter : public IValueConverter
{
public:
    explicit MapperConverter(const QVariantMap& map) : m_map(map) {}
    bool Convert(const QVariant& input, QVariant& output) override;
    bool ConvertBack(const QVariant& input, QVariant& output) override;

private:
    QVariantMap m_map;
};

// Forward: the input's text equal to `trueText` (case-sensitive) gives
// !flag, anything else flag. Back: a bool equal to flag gives `falseText`
// (nothing when it is empty), otherwise `trueText`.
class StringToBoolConverter : public IValueConverter
{
public:
    StringToBoolConverter(const QString& trueText, const QString& falseText, bool flag)
        : m_trueText(trueText), m_falseText(falseText), m_flag(flag)
    {
    }
    bool Convert(const QVariant& input, QVariant& output) override;
    bool ConvertBack(const QVariant& input, QVariant& output) override;

private:
    QString m_trueText;
    QString m_falseText;
    bool m_flag;
};

} // namespace detail
} // namespace scriptengine
} // namespace framework
