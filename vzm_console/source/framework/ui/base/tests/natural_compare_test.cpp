/*
 * Checks the natural order of names, in which digit runs compare by value, and the conversions to
 * QDateTime. The order is tested in three ways: against a table of known answers, against a slower
 * run-by-run model on random pairs, and for consistency under sorting. Results are reduced to
 * their sign before they are compared with an expected one, since only the sign carries meaning.
 * The random generators have fixed seeds, so each test draws the same sequence of numbers every
 * time.
 */
#include "framework/ui/base/natural_compare.h"
#include "framework/ui/base/to_qdatetime.h"

#include <QStringList>
#include <QStringView>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

// Each comparison yields 0 or 1, so 5 gives 1 - 0 = 1, -3 gives 0 - 1 = -1, and 0 stays 0.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(NaturalCompareTest, Order)
{
    struct Case
    {
        const char* a;
        const char* b;
        Qt::CaseSensitivity cs;
        int expected;
    };
    // Literals with hex escapes are split in two because an escape takes every hex digit that
    // follows: in one piece, the b after \x84 would become part of the escape.
    const Case cases[] = {
        {"vm2", "vm10", Qt::CaseSensitive, -1},
        {"vm10", "vm10a", Qt::CaseSensitive, -1},
        {"file7", "file007", Qt::CaseSensitive, 0},
        {"VM1", "vm1", Qt::CaseInsensitive, 0},
        {"VM1", "vm1", Qt::CaseSensitive, -1},
        {"2", "10", Qt::CaseSensitive, -1},
        // Long runs compare by value too: eleven digits beginning with 1
        // sort after ten nines.
        {"10000000000", "9999999999", Qt::CaseSensitive, 1},
        {"10", "10000000000", Qt::CaseSensitive, -1},
        {"2", "10000000000", Qt::CaseSensitive, -1},
        {"123456789012345678901234567890", "123456789012345678901234567891", Qt::CaseSensitive, -1},
        {"", "a", Qt::CaseSensitive, -1},
        {"", "", Qt::CaseSensitive, 0},
        {"a", "", Qt::CaseSensitive, 1},
        {"a1", "1a", Qt::CaseSensitive, 1},
        {"host-3", "host-12", Qt::CaseInsensitive, -1},
        {"x\xC3\x84"
         "b",
         "x\xC3\xA4"
         "a",
         Qt::CaseInsensitive, 1},
        {"\xC3\xA9"
         "1",
         "\xC3\x89"
         "01",
         Qt::CaseInsensitive, 0},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(c.expected, Sign(NaturalCompare(a, b, c.cs))) << c.a << " " << c.b;
        // The swapped call must give the opposite sign; an order that fails this would break
        // sorting.
        EXPECT_EQ(-c.expected, Sign(NaturalCompare(b, a, c.cs))) << c.b << " " << c.a;
    }
}

// Builds names of one to three digit groups of 1 to 12 digits, each followed by a stem about half
// the time. With no stem or the empty one between them, groups join into one run of up to 36
// digits, too long for a 64-bit integer.
QStringList GeneratedNames(std::mt19937& random, int count)
{
    const QStringList stems = {"vm-", "VM-", "host", "Host", "srv", "", "a", "A"};
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = stems[random() % stems.size()];
        const int parts = 1 + random() % 3;
        for (int p = 0; p < parts; ++p) {
            const int digits = 1 + random() % 12;
            for (int d = 0; d < digits; ++d)
                name += QChar(static_cast<ushort>('0' + random() % 10));
            if (random() % 2)
                name += stems[random() % stems.size()];
        }
        names.push_back(name);
    }
    return names;
}

// The order run by run, as the definition reads: take the next run of each
// text, compare the two, go on while they are equal. The one-pass compare
// must answer the same for every pair.
namespace reference {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Returns the longest stretch from `at` that is all digits or all non-digits, and moves `at` past
// it. For "vm10a" successive calls give "vm", "10" and "a", with `at` at 2, 4 and 5; after that
// the view is empty and `at` stays.
QStringView NextRun(const QString& text, int& at)
{
    const int first = at;
    if (at >= text.size())
        return QStringView();
    const bool digits = IsAsciiDigit(text[at]);
    while (at < text.size() && IsAsciiDigit(text[at]) == digits)
        ++at;
    return QStringView(text).mid(first, at - first);
}

// Compares by value without converting, so no length can overflow. With leading zeros skipped,
// more digits means a larger number: "007" against "12" leaves 1 digit against 2, giving -1. Runs
// of zeros alone leave nothing and are equal.
int CompareNumbers(QStringView a, QStringView b)
{
    int i = 0;
    while (i < a.size() && a[i] == QLatin1Char('0'))
        ++i;
    int j = 0;
    while (j < b.size() && b[j] == QLatin1Char('0'))
        ++j;
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j ? -1 : 1;
    for (; i < a.size(); ++i, ++j)
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
    return 0;
}

// Compares code units, folding only A to Z when case is ignored, and needs Qt's comparison only
// once a non-ASCII unit turns up.
int CompareText(QStringView a, QStringView b, Qt::CaseSensitivity cs)
{
    const auto fold = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    };
    const int common = std::min(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Everything before i was equal, so the rest alone decides; both tails go to Qt whole,
        // since its answer may depend on more than this one unit.
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), cs);
        if (cs == Qt::CaseInsensitive) {
            x = fold(x);
            y = fold(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // One text is a prefix of the other here, and the shorter sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int NaturalCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    int atA = 0;
    int atB = 0;
    for (;;) {
        const QStringView runA = NextRun(a, atA);
        const QStringView runB = NextRun(b, atB);
        // This must come before the look at runA[0], which an empty run does not have. The text
        // that ends first sorts first, and two texts that end together are equal.
        if (runA.isEmpty() || runB.isEmpty())
            return CompareText(runA, runB, cs);
        // A digit run against a text run is compared as text: for "1a" and "a1" the first runs are
        // "1" and "a", and '1' has the lower code.
        const int result = IsAsciiDigit(runA[0]) && IsAsciiDigit(runB[0])
                               ? CompareNumbers(runA, runB)
                               : CompareText(runA, runB, cs);
        if (result != 0)
            return result;
    }
}

} // namespace reference

TEST(NaturalCompareTest, AnswersAsTheRunByRunOrder)
{
    // Short texts from a small alphabet, so that equal runs, prefixes,
    // leading zeros, case pairs and non-ASCII letters (with case pairs and
    // a surrogate pair) meet often.
    const char16_t alphabet[] = u"00019aAbB-. \u00e9\u00c9\u0436\u0416\U0001F6E1";
    // The length counts UTF-16 units, so the last character counts as two. Its halves are drawn
    // separately, which puts unpaired surrogates into the texts as well.
    const int letters = static_cast<int>(std::char_traits<char16_t>::length(alphabet));
    std::mt19937 random(23);
    QStringList texts = {QString(), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("a"),
                         QStringLiteral("A0")};
    for (int i = 0; i < 3000; ++i) {
        QString text;
        // Lengths run from 0 to 8, so empty texts occur too.
        const int length = random() % 9;
        for (int c = 0; c < length; ++c)
            text += QChar(static_cast<ushort>(alphabet[random() % letters]));
        texts.push_back(text);
    }
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < 200000; ++i) {
            const QString& a = texts[random() % texts.size()];
            const QString& b = texts[random() % texts.size()];
            ASSERT_EQ(Sign(reference::NaturalCompare(a, b, cs)), Sign(NaturalCompare(a, b, cs)))
                << a.toStdString() << " | " << b.toStdString() << " cs " << cs;
        }
    }
}

TEST(NaturalCompareTest, IsAConsistentOrder)
{
    std::mt19937 random(17);
    QStringList names = GeneratedNames(random, 10000);
    const auto less = [](const QString& a, const QString& b) {
        return NaturalCompare(a, b, Qt::CaseInsensitive) < 0;
    };
    QStringList first;
    for (int round = 0; round < 20; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        QStringList sorted = names;
        std::stable_sort(sorted.begin(), sorted.end(), less);
        // Equal names may stand in any order; their classes must not.
        for (int i = 1; i < sorted.size(); ++i)
            ASSERT_LE(NaturalCompare(sorted[i - 1], sorted[i], Qt::CaseInsensitive), 0);
        if (round == 0) {
            first = sorted;
            continue;
        }
        // Different spellings can be equal, such as "vm-1" and "VM-01", so positions are compared
        // through the order and not as strings.
        for (int i = 0; i < sorted.size(); ++i)
            ASSERT_EQ(0, NaturalCompare(first[i], sorted[i], Qt::CaseInsensitive)) << i;
    }
    for (int i = 0; i < 100000; ++i) {
        const QString& a = names[random() % names.size()];
        const QString& b = names[random() % names.size()];
        const QString& c = names[random() % names.size()];
        // Transitivity is checked only for triples where both premises hold; the other draws say
        // nothing.
        if (less(a, b) && less(b, c)) {
            ASSERT_TRUE(less(a, c))
                << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
        }
    }
}

TEST(ToQDateTimeTest, Conversions)
{
    using framework::utils::ToQDateTime;
    EXPECT_EQ(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC), ToQDateTime(int32_t(0)));
    // Before 1970 the framework refuses the conversion.
    EXPECT_TRUE(ToQDateTime(int32_t(-1)).isNull());
    // One second past the largest int32_t, 2147483647, so this value needs the 64-bit overload.
    EXPECT_EQ(QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), Qt::UTC),
              ToQDateTime(int64_t(2147483648LL)));
    // Zero means no time for datetime_t, whereas the int32_t zero above is a valid moment, the
    // start of 1970.
    EXPECT_TRUE(ToQDateTime(pyx::datetime_t(0)).isNull());
    EXPECT_TRUE(ToQDateTime(pyx::datetime_t()).isNull());
    EXPECT_TRUE(ToQDateTime(boost::posix_time::ptime()).isNull());
    // 1601-01-01 plus one day and 1.5 s: the fraction is dropped.
    EXPECT_EQ(QDateTime(QDate(1601, 1, 2), QTime(0, 0, 1), Qt::UTC),
              ToQDateTime(pyx::datetime_t(864000000000ULL + 15000000ULL)));
}

} // namespace
