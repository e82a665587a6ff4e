#include "framework/ui/base/natural_compare.h"

#include <QStringView>

#include <algorithm>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The run that starts at `at`; `at` moves behind it.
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

// Two runs of ASCII digits by value: leading zeros skipped, a longer
// number is larger, then digit by digit.
int CompareNumbers(QStringView a, QStringView b)
{
    int i = 0;
    while (i < a.size() && a[i] == QLatin1Char('0'))
        ++i;
    int j = 0;
    while (j < b.size() && b[j] == QLatin1Char('0'))
        ++j;
    const int lengthA = a.size() - i;
    const int lengthB = b.size() - j;
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    for (; i < a.size(); ++i, ++j)
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
    return 0;
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// QStringView::compare, with a fast path for ASCII text: ASCII folds to
// lower case as Qt folds it, so the first other character hands the rest of
// both runs to Qt.
int CompareText(QStringView a, QStringView b, Qt::CaseSensitivity cs)
{
    const int common = std::min(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), cs);
        if (cs == Qt::CaseInsensitive) {
            x = FoldAscii(x);
            y = FoldAscii(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

int NaturalCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    int atA = 0;
    int atB = 0;
    for (;;) {
        const QStringView runA = NextRun(a, atA);
        const QStringView runB = NextRun(b, atB);
        if (runA.isEmpty() || runB.isEmpty())
            return CompareText(runA, runB, cs);
        int result;
        if (IsAsciiDigit(runA[0]) && IsAsciiDigit(runB[0]))
            result = CompareNumbers(runA, runB);
        else
            result = CompareText(runA, runB, cs);
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
}
