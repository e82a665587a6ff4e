// Template evaluation: cases, plural forms, references, dates and times,
// expressions and the placeholder cache.
#include "engine_fixture.h"
#include "grammar.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace loc_dict;
using namespace loc_dict::detail;
using loc_dict_test::Format;
using loc_dict_test::Load;
using loc_dict_test::MapParams;

// One row of a table for CheckCases: an entry, the value given to it and the text it must produce.
struct Case
{
    const char* entry;     // the raw value, stored under the key "k"
    const char16_t* value; // the value of parameter "n"; null: not given
    const char* expected;
};

// Runs each row in an engine of its own, so neither rules nor cached placeholders carry over from
// one row to the next.
void CheckCases(const std::string& rules, const std::initializer_list<Case>& cases)
{
    for (const Case& c : cases) {
        LocDictImpl engine;
        // The line break after the rules puts the entry on a line of its own; with empty rules the
        // file just starts with a blank line.
        Load(engine, rules + "\nk=" + c.entry + "\n");
        MapParams params;
        // With a null value the map stays empty and Get returns false, which is how the rows reach
        // the "not given" behaviour, where %n% is left as written.
        if (c.value)
            params = MapParams{{u"n", c.value}};
        EXPECT_EQ(Format(engine, u"k", params), c.expected)
            << c.entry << " with " << (c.value ? loc_dict_test::Narrow(c.value) : "(none)");
    }
}

// Covers how a case is picked for a value and what its text turns into, including values that no
// case accepts.
TEST(TemplateEvaluation, ChoosesCasesByValue)
{
    // A leading blank still reads as a number (" 1" matches 1), a trailing one does not ("1 "
    // falls to the default case). Index 4..2 accepts the same values as 2..4. If no case matches,
    // the value itself is shown, as 5 for {4..2=few}. The index in {male = He} keeps its trailing
    // blank, so the value male misses it. In "[$#] and [$$]" only the first marker is replaced.
    CheckCases("", {
                       {"%n% files", u"3", "3 files"},
                       {"%n% files", nullptr, "%n% files"},
                       {"%n{1=one file;=$# files}%", u"1", "one file"},
                       {"%n{1=one file;=$# files}%", u"01", "one file"},
                       {"%n{1=one file;=$# files}%", u" 1", "one file"},
                       {"%n{1=one file;=$# files}%", u"5", "5 files"},
                       {"%n{1=one file;=$# files}%", u"1 ", "1  files"},
                       {"%n{1=one;2..4=few;=many}%", u"3", "few"},
                       {"%n{1=one;2..4=few;=many}%", u"4", "few"},
                       {"%n{1=one;2..4=few;=many}%", u"5", "many"},
                       {"%n{1=one;2..4=few;=many}%", u"abc", "many"},
                       {"%n{4..2=few}%", u"2", "few"},
                       {"%n{4..2=few}%", u"3", "few"},
                       {"%n{4..2=few}%", u"5", "5"},
                       {"%n{male=He;female=She}%", u"male", "He"},
                       {"%n{male = He}%", u"male", "male"},
                       {"%n{x=$#!}%", u"x", "$#!"},
                       {"%n{=[$#] and [$$]}%", u"7", "[7] and [$$]"},
                       {"%n{=$$ items}%", u"7", "7 items"},
                       {"%n{=none}%", u"7", "none"},
                       {"%n{?empty=(none);?=$#}%", u"", "(none)"},
                       {"%n{?empty=(none);?=$#}%", u"x", "x"},
                       {"%n{?0=(none);?nonempty=$#}%", u"", "(none)"},
                       {"%n{?0=(none);?nonempty=$#}%", u"y", "y"},
                       {"a %n{1=b}% c %n% d", u"1", "a b c 1 d"},
                   });
}

// An @ index compares as many final digits as it has itself and ignores the sign: @1 accepts 21
// and -31, and @11 accepts 111 but not 1.
TEST(TemplateEvaluation, LastDigitsAndExpressionIndexes)
{
    const char* digits = "%n{@1=a;@2..4=b;=c}%";
    // For 101 both remainders are 1, so the first case applies; for 111 the remainder by 100 is
    // 11, which sends it to the default.
    const char* expression = "%n{[n\\10==1 & n\\100!=11]=a;=b}%";
    // The lowest 32-bit integer has no positive counterpart, yet its last digit must still read as
    // 8. An expression that yields a range counts as true: -7 + 0..5 gives -7..-2 and picks x. An
    // undefined division matches nothing, so the default y is used.
    CheckCases("", {
                       {digits, u"1", "a"},
                       {digits, u"11", "a"},
                       {digits, u"21", "a"},
                       {digits, u"-31", "a"},
                       {digits, u"3", "b"},
                       {digits, u"13", "b"},
                       {digits, u"112", "b"},
                       {digits, u"10", "c"},
                       {digits, u"15", "c"},
                       {"%n{@11=a;=b}%", u"111", "a"},
                       {"%n{@11=a;=b}%", u"1", "b"},
                       {"%n{@0=a;=b}%", u"30", "a"},
                       {"%n{@12..14=a;=b}%", u"113", "a"},
                       {"%n{@1=a;=b}%", u"-2147483648", "b"},
                       {"%n{@8=a;=b}%", u"-2147483648", "a"},
                       {"%n{@1234567890=a;=b}%", u"1234567890", "a"},
                       {"%n{@1234567890=a;=b}%", u"-1234567890", "a"},
                       {expression, u"21", "a"},
                       {expression, u"101", "a"},
                       {expression, u"11", "b"},
                       {expression, u"111", "b"},
                       {"%n{[n == 2..4]=few;=many}%", u"3", "few"},
                       {"%n{[n + 0..5]=x}%", u"-7", "x"},
                       {"%n{[n / 0]=x;=y}%", u"5", "y"},
                       {"%n{[n \\ 0]=x;=y}%", u"5", "y"},
                       {"%n{[n / -1]=x;=y}%", u"-2147483648", "y"},
                       {"%n{[n \\ -1]=x;=y}%", u"-2147483648", "y"},
                   });
    // A value without an integer reading matches no numeric index.
    for (const char* entry : {"%n{1=a;=z}%", "%n{1..3=a;=z}%", "%n{@1=a;=z}%", "%n{[n==1]=a;=z}%"})
        CheckCases("", {{entry, u"1x", "z"}});
}

// A $k index stands for the conditions that the Plural-Forms rule maps to form k, so the same
// placeholder behaves differently under different rules.
TEST(TemplateEvaluation, PluralFormsExpandAtCompileTime)
{
    // Form 0 is for exactly 1, and the rule's own default gives form 1 to the rest. That default
    // accepts 7 as well, so a later "=other" case is not reached.
    const std::string two = "Plural-Forms{[n==1] = 0; = 1}";
    CheckCases(two, {
                        {"%n{$0=one;$1=many}%", u"1", "one"},
                        {"%n{$0=one;$1=many}%", u"0", "many"},
                        {"%n{$0=one;$1=many}%", u"2", "many"},
                        {"%n{$0=one;$1=many;=other}%", u"7", "many"},
                    });
    // Without a rule, $0 and $1 match nothing and the value is shown.
    CheckCases("", {{"%n{$0=one;$1=many}%", u"1", "1"}});

    // 21 leaves 1 both by 10 and by 100 minus its tens, that is 21 and not 11, so it takes form 0;
    // 11 fails the second test and takes form 1.
    const std::string part = "Plural-Forms{[n\\10==1 & n\\100!=11] = 0; = 1}";
    CheckCases(part, {
                         {"%n{$0=one file;$1=$# files}%", u"21", "one file"},
                         {"%n{$0=one file;$1=$# files}%", u"11", "11 files"},
                     });

    // The last condition, n==n, holds for any integer and so acts as the default. For 12 the
    // remainder by 10 is 2, but 12 is neither below 10 nor at least 20, so it gets form 2; 22
    // passes and gets form 1.
    const std::string three = "Plural-Forms {\n"
                              "[n\\10==1 & n\\100!=11] = 0;\n"
                              "[n\\10>=2 & n\\10<=4 & (n\\100<10 | n\\100>=20)] = 1;\n"
                              "[n==n] = 2}";
    const char* files = "%n{$0=$# file0;$1=$# file1;$2=$# file2}%";
    // The temporary string behind c_str() lives until the end of the full expression, which
    // includes the whole CheckCases call.
    for (const char16_t* n : {u"1", u"21", u"101"})
        CheckCases(three, {{files, n, (loc_dict_test::Narrow(n) + " file0").c_str()}});
    for (const char16_t* n : {u"2", u"3", u"4", u"22"})
        CheckCases(three, {{files, n, (loc_dict_test::Narrow(n) + " file1").c_str()}});
    for (const char16_t* n : {u"5", u"11", u"12", u"13", u"14", u"111"})
        CheckCases(three, {{files, n, (loc_dict_test::Narrow(n) + " file2").c_str()}});
}

TEST(TemplateEvaluation, PluralExpansionGrowsWithTheRuleNotWithEveryPair)
{
    // A rule of 200 cases for form 0 and one for form 1, and a placeholder
    // that names form 0 two hundred times: one case per rule case.
    std::string rule = "Plural-Forms{";
    // Yields [n==1]=0;[n==2]=0; and so on up to 200; the default appended after the loop sends
    // other numbers to form 1.
    for (int k = 1; k <= 200; ++k)
        rule += "[n==" + std::to_string(k) + "]=0;";
    rule += "=1}";
    std::string names;
    for (int k = 0; k < 200; ++k)
        names += (k ? ",$0" : "$0");
    // Kept without percent signs, because CompilePlaceholder takes the inner text; the entry adds
    // them around it.
    const std::string placeholder = "n{" + names + "=few;$1=many}";
    LocDictImpl engine;
    Load(engine, rule + "\nk=%" + placeholder + "%\n");
    // Copying char by char into UTF-16 is correct here because the text is plain ASCII.
    const NamedParam* compiled =
        engine.CompilePlaceholder(std::u16string(placeholder.begin(), placeholder.end()));
    // Must stop the test on null, since the next check dereferences the pointer.
    ASSERT_NE(compiled, nullptr);
    // 200 cases for form 0 and one for form 1. Pairing each of the 200 $0 names with each rule
    // case would give 40000 for form 0 alone.
    EXPECT_EQ(compiled->cases.size(), 201u);
    // 7 is among the 200 listed numbers; 700 is not and takes the default.
    EXPECT_EQ(Format(engine, u"k", MapParams{{u"n", u"7"}}), "few");
    EXPECT_EQ(Format(engine, u"k", MapParams{{u"n", u"700"}}), "many");
}

TEST(TemplateEvaluation, PercentSignsAndBlankPlaceholders)
{
    // A doubled percent sign gives one, an unpaired one at the end stays, and a blank placeholder
    // leaves its blank in the output.
    CheckCases("", {
                       {"50%% done", nullptr, "50% done"},
                       {"100%", nullptr, "100%"},
                       {"a% %b", nullptr, "a b"},
                       {"%%%%", nullptr, "%%"},
                   });
}

// A value that has the form of a key in percent signs is looked up in the dictionary passed as the
// second argument, which need not be the one that holds the template.
TEST(TemplateEvaluation, ReferencesAreReplacedByTheRawEntry)
{
    LocDictImpl own;
    // The percent signs are part of the key. The entry's own %x% must come out unexpanded, which
    // shows that the replacement is not formatted again.
    Load(own, "k=<%n%>\n%other%=raw %x%\n");
    LocDictImpl other;
    Load(other, "%other%=from other\n");
    std::u16string out;
    ASSERT_TRUE(own.GetFormattedString(MapParams{{u"n", u"%other%"}}, own, u"k", out));
    EXPECT_EQ(out, u"<raw %x%>");
    // The template still comes from own, but the reference is now resolved in other.
    ASSERT_TRUE(own.GetFormattedString(MapParams{{u"n", u"%other%"}}, other, u"k", out));
    EXPECT_EQ(out, u"<from other>");
    // No closing sign, no name between the signs, and a name without an entry: in each case the
    // value is inserted as it stands.
    for (const char16_t* notReference : {u"%x", u"%%", u"%missing%"}) {
        ASSERT_TRUE(own.GetFormattedString(MapParams{{u"n", notReference}}, own, u"k", out));
        EXPECT_EQ(out, u"<" + std::u16string(notReference) + u">");
    }
}

// A failed parse must change neither the caller's string nor the number of cached placeholders.
TEST(TemplateEvaluation, ParseErrorLeavesTheValueAndTheCache)
{
    LocDictImpl engine;
    // After the number 1 and a blank, a comma is not accepted. The comma is the fifth character of
    // the placeholder, hence column 5.
    Load(engine, "k=before %n{1 ,2=a}% after\n");
    std::u16string out = u"unchanged";
    try {
        // The placeholder is parsed even though no value for n is given.
        engine.GetFormattedString(MapParams{}, engine, u"k", out);
        ADD_FAILURE() << "no parse error";
    } catch (const ExpectationFailure& failure) {
        // Text, line and column refer to the placeholder alone, so the "before " in front of it
        // does not shift the column.
        EXPECT_EQ(failure.text(), u"n{1 ,2=a}");
        EXPECT_EQ(failure.line(), 1);
        EXPECT_EQ(failure.column(), 5);
        EXPECT_TRUE(failure.file().empty());
        EXPECT_EQ(failure.ParseErrorText(), "parse error at  column 5'n{1 ,2=a}'     ^- here");
    }
    EXPECT_EQ(out, u"unchanged");
    EXPECT_EQ(engine.CachedPlaceholders(), 0u);
    // Missing keys leave the value too.
    EXPECT_FALSE(engine.GetFormattedString(MapParams{}, engine, u"K", out));
    // Keys are case-sensitive: K is absent although k exists.
    EXPECT_EQ(out, u"unchanged");
}

// The cache key is the placeholder's exact text, shared by all entries of one engine.
TEST(TemplateEvaluation, EachPlaceholderTextIsParsedOnce)
{
    LocDictImpl engine;
    Load(engine, "a=%n{1=a}% and %n{1=a}%\nb=%n{1=a}%\nc=%n{1 = a}%\n");
    EXPECT_EQ(Format(engine, u"a", {{u"n", u"1"}}), "a and a");
    EXPECT_EQ(Format(engine, u"b", {{u"n", u"1"}}), "a");
    EXPECT_EQ(Format(engine, u"b", {{u"n", u"2"}}), "2");
    // Three formatted entries with four uses of the same text need one parse, whatever the value
    // of n was.
    EXPECT_EQ(engine.PlaceholderParses(), 1u);
    // The blanks around = make this a different text, hence a second parse, and the blank after =
    // belongs to the output.
    EXPECT_EQ(Format(engine, u"c", {{u"n", u"1"}}), " a");
    EXPECT_EQ(engine.PlaceholderParses(), 2u);
    EXPECT_EQ(engine.CachedPlaceholders(), 2u);
}

// A $date, $time or $datetime case matches if the value can be read that way and a format of that
// kind is loaded; with an empty case text the formatted value is the result.
TEST(TemplateEvaluation, DatesAndTimes)
{
    const std::string formats =
        "Date{DD.MM.YYYY}\nTime{hh:mm:ss.mmm}\nDateTime{YYYY-MM-DD hh:mm}\n";
    // The digits after the point are a plain count of milliseconds, so 9:5:7.42 gives 042, not
    // 420. Text after a complete date is ignored, and month 13 is printed without a range check. A
    // year of -5 fills its four places as -005. A value that breaks off, like 2021, falls to the
    // next case instead of raising an error.
    CheckCases(formats, {
                            {"%n{$date=}%", u"2021-6-1", "01.06.2021"},
                            {"%n{$date=on $#}%", u"2021-6-1", "on 01.06.2021"},
                            {"%n{$time=}%", u"9:5:7", "09:05:07.000"},
                            {"%n{$time=}%", u"9:5:7.42", "09:05:07.042"},
                            {"%n{$datetime=}%", u"2021-06-01T10:20:30", "2021-06-01 10:20"},
                            {"%n{$datetime=}%", u"2021-06-01 10:20:30", "2021-06-01 10:20"},
                            {"%n{$date=;=none}%", u"2021", "none"},
                            {"%n{$date=}%", u"2021-06-01 later", "01.06.2021"},
                            {"%n{$date=}%", u"2021-13-1", "01.13.2021"},
                            {"%n{$date=}%", u"-5-1-1", "01.01.-005"},
                            {"%n{$time=;=none}%", u"2021-06-01", "none"},
                        });
    // Single-letter fields are not padded.
    CheckCases("Date{D/M/YYYY}", {{"%n{$date=}%", u"2021-6-1", "1/6/2021"}});
    // A time field in a date format prints nothing, which leaves the blank before it at the end.
    CheckCases("Date{DD hh}", {{"%n{$date=}%", u"2021-6-1", "01 "}});
    // With no Date block loaded, even a well-formed date does not match.
    CheckCases("", {{"%n{$date=;=none}%", u"2021-6-1", "none"}});
    // The later block of the same kind replaces the earlier one.
    CheckCases("Date{DD.MM.YYYY}\nDate{YYYY}", {{"%n{$date=}%", u"2021-6-1", "2021"}});

    LocDictImpl engine;
    // The literal is split before D because D is a hex digit and would otherwise be read as part
    // of the \x88 escape.
    Load(engine, "Date{YYYY\xe5\xb9\xb4M\xe6\x9c\x88"
                 "D\xe6\x97\xa5}\nk=%n{$date=}%\n");
    std::u16string out;
    ASSERT_TRUE(engine.GetFormattedString(MapParams{{u"n", u"2021-6-1"}}, engine, u"k", out));
    EXPECT_EQ(out, u"2021\u5e746\u67081\u65e5");
}

// Evaluates parsed expressions directly, for one n per row, without a dictionary.
TEST(ExpressionEvaluation, IntegersRangesAndWrapping)
{
    struct Row
    {
        const char16_t* text;
        int32_t n;
        const char* expected; // "int", "lo..hi" or "undefined"
    };
    // Remainders keep the sign of the dividend, so -21\10 is -1 and the first condition fails.
    // Against a range, > compares with the last bound and < with the first. Unlike a case index,
    // 4..2 in an expression does not match 3. Sums, negation and products wrap at 32 bits:
    // 2147483647 * 2 gives -2. Division by 0, and the lowest integer by -1, have no value.
    const Row rows[] = {
        {u"n\\10==1 & n\\100!=11", 1, "1"},
        {u"n\\10==1 & n\\100!=11", 21, "1"},
        {u"n\\10==1 & n\\100!=11", 101, "1"},
        {u"n\\10==1 & n\\100!=11", 11, "0"},
        {u"n\\10==1 & n\\100!=11", 111, "0"},
        {u"n\\10==1 & n\\100!=11", -21, "0"},
        {u"n == 2..4", 2, "1"},
        {u"n == 2..4", 4, "1"},
        {u"n == 2..4", 5, "0"},
        {u"n != 2..4", 3, "0"},
        {u"n != 2..4", 1, "1"},
        {u"n == 4..2", 3, "0"},
        {u"n > 1..9", 10, "1"},
        {u"n > 1..9", 9, "0"},
        {u"n < 1..9", 0, "1"},
        {u"n < 1..9", 1, "0"},
        {u"n + 1..3", 5, "6..8"},
        {u"-(1..3)", 0, "-1..-3"},
        {u"1..3 < 1..4", 0, "1"},
        {u"2..3 > 1..9", 0, "1"},
        {u"1..3 == 1..3", 0, "1"},
        {u"1..3 == 1..4", 0, "0"},
        {u"1..3 | 1", 0, "0"},
        {u"!5", 0, "0"},
        {u"!0", 0, "1"},
        {u"!!7", 0, "1"},
        {u"!(1..2)", 0, "0"},
        {u"2 ^ 0", 0, "1"},
        {u"2 ^ 3", 0, "0"},
        {u"0 | 0", 0, "0"},
        {u"5 & -1", 0, "1"},
        {u"7 / 2", 0, "3"},
        {u"-7 / 2", 0, "-3"},
        {u"-7 \\ 2", 0, "-1"},
        {u"7 \\ -2", 0, "1"},
        {u"2147483647 + 1", 0, "-2147483648"},
        {u"-n", INT_MIN, "-2147483648"},
        {u"n - 1", INT_MIN, "2147483647"},
        {u"n * 2", INT_MAX, "-2"},
        {u"n / 0", 1, "undefined"},
        {u"n \\ 0", 1, "undefined"},
        {u"n / -1", INT_MIN, "undefined"},
        {u"n \\ -1", INT_MIN, "undefined"},
        {u"1..3 / 0", 1, "undefined"},
        {u"n \\ -1", INT_MAX, "0"},
    };
    for (const Row& row : rows) {
        const std::u16string text = row.text;
        Expr expr;
        size_t pos = 0;
        // The parse has to succeed before the tree can be evaluated, so a failure ends the test.
        ASSERT_TRUE(ParseExpression(text.data(), text.size(), pos, expr))
            << loc_dict_test::Narrow(text);
        const std::optional<ExprValue> value = Evaluate(expr, row.n);
        // Stays as it is when Evaluate returns no value; otherwise the first alternative is an
        // integer and the second a range.
        std::string got = "undefined";
        if (value && value->index() == 0)
            got = std::to_string(std::get<0>(*value));
        else if (value)
            got = std::to_string(std::get<1>(*value).first) + ".." +
                  std::to_string(std::get<1>(*value).last);
        EXPECT_EQ(got, row.expected) << loc_dict_test::Narrow(text) << " n=" << row.n;
    }
}

} // namespace
