/*
 * Runs every converter through one table of inputs, in both directions. Each row builds a new
 * converter, presets the output with a marker and compares the return value and the output with
 * what the row expects.
 */
#include "qt/common/binding/value_converters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace framework::scriptengine;
using namespace framework::scriptengine::detail;

// The marker preset in the output. A row that expects it checks that a converter returning false
// has left the output untouched.
const QVariant kUnset(QStringLiteral("unset"));

struct Case
{
    const char* what;
    // A factory instead of an instance, so that rows share no converter.
    std::function<std::unique_ptr<IValueConverter>()> make;
    bool back;
    QVariant input;
    // The expected return value.
    bool written;
    QVariant output; // what the output holds afterwards
};

TEST(ValueConverters, Table)
{
    auto mapper = [] {
        // "10" and "9" share the value 7 for the reverse lookup. QVariantMap sorts its keys as
        // text, so "10" comes before "9" and is the one found. The key "bad" exists but holds an
        // invalid value.
        return std::make_unique<MapperConverter>(
            QVariantMap{{"10", 7}, {"9", 7}, {"a", QStringLiteral("A")}, {"bad", QVariant()}});
    };
    auto yesNo = [] {
        return std::make_unique<StringToBoolConverter>(QStringLiteral("yes"), QStringLiteral("no"),
                                                       false);
    };
    auto yesOnly = [] {
        // Without a text for false, the way back has nothing to write for false.
        return std::make_unique<StringToBoolConverter>(QStringLiteral("yes"), QString(), false);
    };
    auto defaults = [] { return std::make_unique<DefaultConverter>(); };
    auto opposite = [] { return std::make_unique<BoolOppositeConverter>(); };
    // Rows with an invalid input show that it counts as false for the boolean converters, while
    // the default one passes it on and still reports success.
    const Case cases[] = {
        {"default forward", defaults, false, 5, true, 5},
        {"default back", defaults, true, QStringLiteral("x"), true, QStringLiteral("x")},
        {"default invalid", defaults, false, QVariant(), true, QVariant()},
        {"opposite true", opposite, false, true, true, false},
        {"opposite invalid", opposite, false, QVariant(), true, true},
        {"opposite text false", opposite, true, QStringLiteral("false"), true, true},
        {"opposite zero", opposite, true, 0, true, true},
        {"mapper forward", mapper, false, QStringLiteral("a"), true, QStringLiteral("A")},
        {"mapper number key", mapper, false, 9, true, 7},
        {"mapper no key", mapper, false, QStringLiteral("zz"), false, kUnset},
        {"mapper invalid value", mapper, false, QStringLiteral("bad"), false, kUnset},
        {"mapper back first text key", mapper, true, 7, true, QStringLiteral("10")},
        {"mapper back none", mapper, true, 8, false, kUnset},
        {"text true", yesNo, false, QStringLiteral("yes"), true, true},
        {"text other case", yesNo, false, QStringLiteral("Yes"), true, false},
        {"text false", yesNo, false, QStringLiteral("no"), true, false},
        {"text invalid", yesNo, false, QVariant(), true, false},
        {"text back true", yesNo, true, true, true, QStringLiteral("yes")},
        {"text back false", yesNo, true, false, true, QStringLiteral("no")},
        {"text back false, no false text", yesOnly, true, false, false, kUnset},
    };
    for (const Case& row : cases) {
        auto converter = row.make();
        QVariant output = kUnset;
        const bool written = row.back ? converter->ConvertBack(row.input, output)
                                      : converter->Convert(row.input, output);
        EXPECT_EQ(written, row.written) << row.what;
        EXPECT_EQ(output, row.output) << row.what;
        // Validity is checked apart from equality, because callers decide by it whether to write.
        EXPECT_EQ(output.isValid(), row.output.isValid()) << row.what;
    }
}

} // namespace
