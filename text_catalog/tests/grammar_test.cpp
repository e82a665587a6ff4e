// The expression, placeholder and date-time grammars, as tables of texts and
// the shapes they yield.
#include "describe.h"
#include "grammar.h"
#include "loc_dict_impl.h"

#include <gtest/gtest.h>

namespace {

using namespace loc_dict;
using namespace loc_dict::detail;
using loc_dict_test::Describe;

// The placeholder's shape, or "nomatch", or "error@<column>".
std::string ParsePlaceholder(const std::u16string& text)
{
    NamedParam param;
    size_t pos = 0;
    try {
        // A false result means that no placeholder starts here, which is different from a
        // SyntaxError inside one that has started.
        if (!ParseNamedParam(text.data(), text.size(), pos, param))
            return "nomatch";
    } catch (const SyntaxError& error) {
        int32_t line, column;
        // Turns the offset of the error into a line and a column, both counted from 1; only the
        // column goes into the result.
        PositionOf(text.data(), text.size(), error.position, line, column);
        return "error@" + std::to_string(column);
    }
    return Describe(param);
}

// Places the expression as the only index of a placeholder v, so that it passes through the same
// parser as real templates.
std::string ParseIndexExpression(const std::u16string& bracketed)
{
    const std::string shape = ParsePlaceholder(u"v{" + bracketed + u"}");
    // "v{[...]=''}" -> "..."
    if (shape.rfind("v{[", 0) == 0)
        return shape.substr(3, shape.size() - 3 - 5);
    return shape;
}

// Input and expected shape, shared by the tables of several tests below.
struct Row
{
    const char16_t* text;
    const char* shape;
};

// The numbers inside A(), L(), AU() and LU() are operator enumerators, for example 13 for == and 7
// for &.
TEST(ExpressionGrammar, BuildsTreesWithLevelsAndLeftGrouping)
{
    // | and & share one level and group to the left, so n | 1 & 0 is (n | 1) & 0. A ! takes in a
    // following comparison but stops before &. "-5" is one literal, while "- 5" is a minus applied
    // to 5. Parentheses and a unary plus leave no node. 1 < n < 5 compares the result of 1 < n
    // with 5.
    const Row rows[] = {
        {u"[n==1]", "L(13,n,1)"},
        {u"[n\\10==1 & n\\100!=11]", "L(7,L(13,A(4,n,10),1),L(14,A(4,n,100),11))"},
        {u"[n | 1 & 0]", "L(7,L(6,n,1),0)"},
        {u"[1+2*n]", "A(0,1,A(2,2,n))"},
        {u"[8-3-2]", "A(1,A(1,8,3),2)"},
        {u"[8/4/2]", "A(3,A(3,8,4),2)"},
        {u"[!n == 1]", "LU(15,L(13,n,1))"},
        {u"[!n & 1]", "L(7,LU(15,n),1)"},
        {u"[!!n]", "LU(15,LU(15,n))"},
        {u"[-5]", "-5"},
        {u"[- 5]", "AU(5,5)"},
        {u"[-n]", "AU(5,n)"},
        {u"[--5]", "AU(5,-5)"},
        {u"[+n]", "n"},
        {u"[n == 2..4]", "L(13,n,2..4)"},
        {u"[2 .. 4]", "2..4"},
        {u"[(n+1)*2]", "A(2,A(0,n,1),2)"},
        {u"[(n==1) | (n==2)]", "L(6,L(13,n,1),L(13,n,2))"},
        {u"[!(n==1)]", "LU(15,L(13,n,1))"},
        {u"[ n <= 1 ]", "L(12,n,1)"},
        {u"[n<=1]", "L(12,n,1)"},
        {u"[1 < n < 5]", "L(11,L(11,1,n),5)"},
        {u"[n\n>\n1]", "L(9,n,1)"},
        {u"[((((n==1))))]", "L(13,n,1)"},
        {u"[2147483647 + 1]", "A(0,2147483647,1)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseIndexExpression(row.text), row.shape) << loc_dict_test::Narrow(row.text);
}

TEST(ExpressionGrammar, ReportsSyntaxErrorsAtTheMissingPart)
{
    // Columns count within "v{" + text + "}".
    const Row rows[] = {
        {u"[2..]", "error@7"}, {u"[(n==1)+1]", "error@10"}, {u"[N>1]", "error@4"},
        {u"[n=1]", "error@5"}, {u"[n < = 1]", "error@8"},   {u"[n >]", "error@7"},
        {u"[]", "error@4"},    {u"[n +]", "error@7"},       {u"[99999999999]", "error@4"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseIndexExpression(row.text), row.shape) << loc_dict_test::Narrow(row.text);
}

// The parser limits how deep a tree may become, so that long input cannot exhaust the stack.
TEST(ExpressionGrammar, DeepNestingIsASyntaxErrorNotACrash)
{
    const size_t count = 100000;
    const std::u16string parentheses = u"[" + std::u16string(count, u'(') + u"n";
    const std::u16string nots = u"[" + std::u16string(count, u'!') + u"n]";
    std::u16string chain = u"[n";
    // A chain without parentheses counts too: it groups to the left, so each +n puts the tree so
    // far one level deeper.
    for (size_t i = 0; i < count; ++i)
        chain += u"+n";
    chain += u"]";
    const std::u16string minus = u"[" + std::u16string(count, u'-') + u"n]";
    // Only the kind of result is compared, so the exact limit can change without breaking the
    // test. Pointers avoid copying the long strings into the list.
    for (const std::u16string* text :
         std::initializer_list<const std::u16string*>{&parentheses, &nots, &chain, &minus})
        EXPECT_EQ(ParseIndexExpression(*text).rfind("error@", 0), 0u);

    // Within the limit, nesting is accepted.
    const std::u16string fine =
        u"[" + std::u16string(100, u'(') + u"n" + std::u16string(100, u')') + u"]";
    // The hundred pairs of parentheses leave no trace in the tree.
    EXPECT_EQ(ParseIndexExpression(fine), "n");
}

// Shows how the first characters of an index decide its kind and which blanks survive.
TEST(TemplateGrammar, ReadsNamesCasesAndIndexKinds)
{
    // Blanks before an index are dropped, but those after = belong to the text, and a text index
    // keeps its trailing blank ('male '). A final semicolon adds an empty case. A number too large
    // for 32 bits becomes a text index here, whereas inside brackets it is an error. A line break
    // before = is itself read as a text index, so in the last row that case is not the default.
    const Row rows[] = {
        {u"count", "count"},
        {u"count{0 = no files; 1 = one file; 2..4 = a few files; = many files}",
         "count{int:0=' no files';int:1=' one file';range:2..4=' a few files';empty=' many "
         "files'}"},
        {u"gender{male = He; female = She}", "gender{text:'male '=' He';text:'female '=' She'}"},
        {u"n{@1 = a; @11..14 = b; $2 = c; [n\\10 == 1] = d}",
         "n{@1=' a';@11..14=' b';$2=' c';[L(13,A(4,n,10),1)]=' d'}"},
        {u"v{?empty = none; ? = some}", "v{action:0=' none';action:1=' some'}"},
        {u"v{?0=a;?nonempty=b}", "v{action:0='a';action:1='b'}"},
        {u"v{$date = x}", "v{tag:0=' x'}"},
        {u"v{$time = x}", "v{tag:1=' x'}"},
        {u"v{$datetime = x}", "v{tag:2=' x'}"},
        {u"count{1, 2 = a}", "count{int:1,int:2=' a'}"},
        {u"count{=a}", "count{empty='a'}"},
        {u"count{}", "count{empty=''}"},
        {u"count{1 = a;}", "count{int:1=' a';empty=''}"},
        {u"count{1 = a=b, c}", "count{int:1=' a=b, c'}"},
        {u"count{4..2=x}", "count{range:4..2='x'}"},
        {u"count{1}", "count{int:1=''}"},
        {u"count extra", "count"},
        {u"count{1 = a}rest", "count{int:1=' a'}"},
        {u"count {1 = a}", "count{int:1=' a'}"},
        {u"my-param", "my-param"},
        {u"1st", "1st"},
        {u"{x}", "{x"},
        {u"n{99999999999=a}", "n{text:'99999999999'='a'}"},
        {u"n{a ,b=c}", "n{text:'a ',text:'b'='c'}"},
        {u"", "nomatch"},
        {u"   ", "nomatch"},
        {u"\u00a0", "nomatch"},
        {u"Plural-Forms{[n==1] = 0; = 1}", "Plural-Forms{[L(13,n,1)]=' 0';empty=' 1'}"},
        {u"Plural-Forms {\n[n==1] = 0;\n= 1\n}",
         "Plural-Forms{[L(13,n,1)]=' 0';text:'\\n'=' 1\\n'}"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParsePlaceholder(row.text), row.shape) << loc_dict_test::Narrow(row.text);
}

// Once an index has begun as a number, tag or keyword, it must also end as one; it does not fall
// back to plain text.
TEST(TemplateGrammar, ReportsSyntaxErrorsWithTheirColumn)
{
    // In 1x the error is at the x, column 8, and in $dates at the s that follows a complete tag. A
    // missing closing brace is reported one past the end: eleven characters give column 12. A tab
    // advances the column by more than one, so the x in the last row is the fifth character but
    // stands at column 6.
    const Row rows[] = {
        {u"count{1 ,2 = a}", "error@9"},
        {u"count{1x = a}", "error@8"},
        {u"count{$x = a}", "error@8"},
        {u"count{2.. = a}", "error@11"},
        {u"count{@ = a}", "error@8"},
        {u"count{[n = a}", "error@10"},
        {u"count{?emptyX = a}", "error@13"},
        {u"count{1 = a", "error@12"},
        {u"v{$dates = x}", "error@8"},
        {u"v{12abc=x}", "error@5"},
        {u"n{1\n}", "error@4"},
        {u"n{\t1x}", "error@6"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParsePlaceholder(row.text), row.shape) << loc_dict_test::Narrow(row.text);
}

// Expression nodes hold their operands through Box, so a copy has to duplicate the whole tree
// rather than refer to the source's nodes.
TEST(TemplateGrammar, CopiesOfParsedRecordsAreDeepAndIndependent)
{
    NamedParam original;
    size_t pos = 0;
    const std::u16string text = u"n{[n\\10==1 & !(n==11)]=a;[n+1..3]=b}";
    ASSERT_TRUE(ParseNamedParam(text.data(), text.size(), pos, original));
    const std::string shape = Describe(original);

    // Held by pointer so that reset() can destroy it while the test still uses what was copied
    // from it.
    auto copy = std::make_unique<NamedParam>(original);
    EXPECT_EQ(Describe(*copy), shape);
    // Drops the source's trees; a copy that shared them would no longer describe the same shape.
    original = NamedParam();
    EXPECT_EQ(Describe(*copy), shape);
    NamedParam second = *copy;
    // Same check in the other direction: the second copy must outlive the one it was made from.
    copy.reset();
    EXPECT_EQ(Describe(second), shape);
}

// Reading has three outcomes: a value, false when the text does not begin like one, and a
// SyntaxError when it begins like one but cannot be completed.
TEST(DateTimeGrammar, ReadsValues)
{
    struct DateRow
    {
        const char16_t* text;
        bool matched;
        DateValue value;
    };
    // Blanks around the parts are accepted, text after the day is ignored, and month 13 or day 45
    // is read without a range check.
    const DateRow dates[] = {
        {u"2021-03-07", true, {2021, 3, 7}},
        {u" 2021 - 3 - 07 ", true, {2021, 3, 7}},
        {u"2021-13-45", true, {2021, 13, 45}},
        {u"2021-03-07 and more", true, {2021, 3, 7}},
        {u"today", false, {}},
        {u"", false, {}},
    };
    for (const DateRow& row : dates) {
        DateValue value;
        const std::u16string text = row.text;
        EXPECT_EQ(ParseDateValue(text.data(), text.size(), value), row.matched)
            << loc_dict_test::Narrow(text);
        // The fields are compared only after a match, as the other rows have no expected value.
        if (row.matched) {
            EXPECT_EQ(value.year, row.value.year);
            EXPECT_EQ(value.month, row.value.month);
            EXPECT_EQ(value.day, row.value.day);
        }
    }
    // Each begins with a number and so counts as a started date; 03/07/2021 then fails at the
    // slash, where a hyphen is needed.
    for (const char16_t* bad : {u"2021-03", u"03/07/2021", u"2021"}) {
        DateValue value;
        const std::u16string text = bad;
        EXPECT_THROW(ParseDateValue(text.data(), text.size(), value), SyntaxError)
            << loc_dict_test::Narrow(text);
    }

    struct TimeRow
    {
        const char16_t* text;
        TimeValue value;
    };
    // The part after the point is read as a whole number: .5 is 5 milliseconds, not 500, and a
    // point with nothing after it gives 0.
    const TimeRow times[] = {
        {u"10:20:30", {10, 20, 30, 0}},
        {u"10:20:30.250", {10, 20, 30, 250}},
        {u"10:20:30.5", {10, 20, 30, 5}},
        {u"10:20:30.", {10, 20, 30, 0}},
    };
    for (const TimeRow& row : times) {
        TimeValue value;
        const std::u16string text = row.text;
        ASSERT_TRUE(ParseTimeValue(text.data(), text.size(), value)) << loc_dict_test::Narrow(text);
        EXPECT_EQ(value.hour, row.value.hour);
        EXPECT_EQ(value.minute, row.value.minute);
        EXPECT_EQ(value.second, row.value.second);
        EXPECT_EQ(value.millisecond, row.value.millisecond);
    }

    // Date and time may be joined by a T, by a blank or by a T and a blank.
    for (const char16_t* joined :
         {u"2021-03-07T10:20:30", u"2021-03-07 10:20:30", u"2021-03-07T 10:20:30"}) {
        DateTimeValue value;
        const std::u16string text = joined;
        ASSERT_TRUE(ParseDateTimeValue(text.data(), text.size(), value));
        EXPECT_EQ(value.date.day, 7);
        EXPECT_EQ(value.time.hour, 10);
        EXPECT_EQ(value.time.second, 30);
    }
}

// Lists the items in order, fields by name and other units in quotes. Errors show the offset
// counted from 0, not the column used by ParsePlaceholder.
std::string DescribeFormat(const std::u16string& text)
{
    DateTimeFormat format;
    try {
        if (!ParseDateTimeFormat(text.data(), text.size(), format))
            return "nomatch";
    } catch (const SyntaxError& error) {
        return "error@" + std::to_string(error.position);
    }
    std::string out;
    // Indexed by the field's enumerator value, so the order here must follow that of the
    // enumerators.
    static const char* const kNames[] = {"YYYY", "MM", "M", "DD", "D", "hh", "mm", "ss", "mmm"};
    for (const DateTimeItem& item : format) {
        if (!out.empty())
            out += " ";
        if (item.index() == 0)
            out += kNames[int(std::get<0>(item))];
        else
            out += "'" + loc_dict_test::Narrow(std::u16string(1, std::get<1>(item))) + "'";
    }
    return out;
}

TEST(DateTimeGrammar, ReadsFormatBlocks)
{
    // The longest field is taken first: MMM is MM and then M, and mmmm is mmm and then a literal
    // m. Letters that form no field, like h or YY, are literals. "Date{}" fails at offset 5, where
    // an item is needed. "Timezone" fails at offset 4 because Time already matched, while "Dat"
    // begins no keyword and is simply no match.
    const Row rows[] = {
        {u"Date{DD.MM.YYYY}", "DD '.' MM '.' YYYY"},
        {u"Date {DD.MM.YYYY}", "DD '.' MM '.' YYYY"},
        {u"DateTime{YYYY-MM-DDThh:mm:ss.mmm}", "YYYY '-' MM '-' DD 'T' hh ':' mm ':' ss '.' mmm"},
        {u"Time{h:mm}", "'h' ':' mm"},
        {u"Date{MMM}", "MM M"},
        {u"Date{mmmm}", "mmm 'm'"},
        {u"Date{YY}", "'Y' 'Y'"},
        {u"Date{YYYY\u5e74M\u6708}", "YYYY '\\u5E74' M '\\u6708'"},
        {u"Date{}", "error@5"},
        {u"Date{DD.MM.YYYY", "error@15"},
        {u"Date DD", "error@5"},
        {u"Timezone{x}", "error@4"},
        {u"Dat{DD}", "nomatch"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DescribeFormat(row.text), row.shape) << loc_dict_test::Narrow(row.text);
}

// Blanks can be skipped within a line, so line breaks are white space but not blanks; U+0085
// counts as a blank here.
TEST(CharacterClasses, FollowUnicodePropertiesUnitByUnit)
{
    EXPECT_TRUE(IsBlank(u' '));
    EXPECT_TRUE(IsBlank(u'\t'));
    EXPECT_TRUE(IsBlank(u'\u0085'));
    EXPECT_TRUE(IsBlank(u'\u00a0'));
    EXPECT_TRUE(IsBlank(u'\u3000'));
    for (char16_t lineBreak : {u'\n', u'\v', u'\f', u'\r', u'\u2028', u'\u2029'}) {
        EXPECT_FALSE(IsBlank(lineBreak));
        EXPECT_TRUE(IsWhiteSpace(lineBreak));
    }
    EXPECT_TRUE(IsAlnum(u'\u0436'));  // Cyrillic letter
    EXPECT_TRUE(IsAlnum(u'\u0663'));  // Arabic-Indic digit three (Nd)
    EXPECT_FALSE(IsAlnum(u'\u00bd')); // vulgar fraction: No, not Nd
    EXPECT_FALSE(IsAlnum(u'\xd835')); // a surrogate half
    EXPECT_FALSE(IsAlnum(u'-'));
}

} // namespace
