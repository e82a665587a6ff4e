#include "framework/ui/base/natural_compare.h"

#include <QStringView>

namespace {

bool IsAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// The end of the run that holds `at`: the first character behind it whose
// kind (ASCII digit or not) differs, or `end`.
const char16_t* RunEnd(const char16_t* at, const char16_t* end, bool digits)
{
    while (at < end && IsAsciiDigit(*at) == digits)
        ++at;
    return at;
}

} // namespace

// One pass over both texts: the runs are compared while they are walked, so
// no character is looked at twice on the usual paths (a sort calls this for
// every comparison). Runs of ASCII digits compare by value: leading zeros
// skipped, a longer number is larger, then the first differing digit. Other
// runs compare as text, ASCII folded to lower case as Qt folds it; at the
// first other character the rest of both runs goes to Qt's comparison.
int NaturalCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.utf16());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.utf16());
    const char16_t* const endA = pa + a.size();
    const char16_t* const endB = pb + b.size();
    const bool fold = cs == Qt::CaseInsensitive;
    for (;;) {
        // An exhausted text sorts first.
        if (pa == endA || pb == endB)
            return (pb == endB) - (pa == endA);
        const bool digitsA = IsAsciiDigit(*pa);
        const bool digitsB = IsAsciiDigit(*pb);
        if (digitsA && digitsB) {
            while (pa < endA && *pa == u'0')
                ++pa;
            while (pb < endB && *pb == u'0')
                ++pb;
            int firstDifference = 0;
            for (;;) {
                const bool moreA = pa < endA && IsAsciiDigit(*pa);
                const bool moreB = pb < endB && IsAsciiDigit(*pb);
                if (moreA != moreB)
                    return moreA ? 1 : -1; // the longer number is larger
                if (!moreA)
                    break;
                if (firstDifference == 0 && *pa != *pb)
                    firstDifference = *pa < *pb ? -1 : 1;
                ++pa;
                ++pb;
            }
            if (firstDifference != 0)
                return firstDifference;
            continue;
        }
        // Text against text, or a digit run against a text run.
        for (;;) {
            const bool moreA = pa < endA && IsAsciiDigit(*pa) == digitsA;
            const bool moreB = pb < endB && IsAsciiDigit(*pb) == digitsB;
            if (!moreA || !moreB) {
                if (moreA != moreB)
                    return moreA ? 1 : -1; // the shorter run sorts first
                break;
            }
            char16_t x = *pa;
            char16_t y = *pb;
            if (x >= 0x80 || y >= 0x80) {
                const char16_t* runEndA = RunEnd(pa, endA, digitsA);
                const char16_t* runEndB = RunEnd(pb, endB, digitsB);
                const int result =
                    QStringView(pa, runEndA - pa).compare(QStringView(pb, runEndB - pb), cs);
                if (result != 0)
                    return Sign(result);
                pa = runEndA;
                pb = runEndB;
                break;
            }
            if (fold) {
                x = FoldAscii(x);
                y = FoldAscii(y);
            }
            if (x != y)
                return x < y ? -1 : 1;
            ++pa;
            ++pb;
        }
    }
}
