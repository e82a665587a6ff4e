#include "framework/ui/base/natural_compare.h"

#include <QStringView>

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

} // namespace

int NaturalCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    int atA = 0;
    int atB = 0;
    for (;;) {
        const QStringView runA = NextRun(a, atA);
        const QStringView runB = NextRun(b, atB);
        if (runA.isEmpty() || runB.isEmpty())
            return runA.compare(runB, cs);
        int result;
        if (IsAsciiDigit(runA[0]) && IsAsciiDigit(runB[0]))
            result = CompareNumbers(runA, runB);
        else
            result = runA.compare(runB, cs);
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
}
