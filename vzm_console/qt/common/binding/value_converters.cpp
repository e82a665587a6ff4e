/*
 * Implements the converters that bindings use between two properties. Each direction fills the
 * output and returns true, or returns false and leaves the output as it was, which makes the
 * caller skip the write.
 */
#include "qt/common/binding/value_converters.h"

namespace framework {
namespace scriptengine {
namespace detail {

bool DefaultConverter::Convert(const QVariant& input, QVariant& output)
{
    output = input;
    return true;
}

bool DefaultConverter::ConvertBack(const QVariant& input, QVariant& output)
{
    output = input;
    return true;
}

bool BoolOppositeConverter::Convert(const QVariant& input, QVariant& output)
{
    // An invalid input reads as false and therefore gives true.
    output = QVariant(!input.toBool());
    return true;
}

bool BoolOppositeConverter::ConvertBack(const QVariant& input, QVariant& output)
{
    output = QVariant(!input.toBool());
    return true;
}

bool MapperConverter::Convert(const QVariant& input, QVariant& output)
{
    // The lookup uses the input's text, so the number 9 finds the key "9".
    const auto found = m_map.constFind(input.toString());
    if (found == m_map.constEnd() || !found.value().isValid())
        return false;
    output = found.value();
    return true;
}

bool MapperConverter::ConvertBack(const QVariant& input, QVariant& output)
{
    // Goes through the keys in sorted order, so the first of several keys with an equal value
    // wins.
    for (auto entry = m_map.constBegin(); entry != m_map.constEnd(); ++entry) {
        if (entry.value() == input) {
            output = QVariant(entry.key());
            return true;
        }
    }
    return false;
}

bool StringToBoolConverter::Convert(const QVariant& input, QVariant& output)
{
    // m_flag is the result for any text other than m_trueText. With "yes" and false, "yes" gives
    // true and "Yes" gives false.
    output = QVariant(input.toString() == m_trueText ? !m_flag : m_flag);
    return true;
}

bool StringToBoolConverter::ConvertBack(const QVariant& input, QVariant& output)
{
    if (input.toBool() != m_flag) {
        output = QVariant(m_trueText);
        return true;
    }
    // An empty false text means there is no text for this state, so the other side keeps its own.
    if (m_falseText.isEmpty())
        return false;
    output = QVariant(m_falseText);
    return true;
}

} // namespace detail
} // namespace scriptengine
} // namespace framework
