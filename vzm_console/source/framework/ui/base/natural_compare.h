// The order in which the lists sort their texts: runs of digits compare as
// numbers, everything else as text.
#pragma once

#include <QString>

// Negative when `a` sorts before `b`, 0 when they are equal, positive when
// after. The texts are compared run by run, a run being a maximal stretch
// of ASCII digits or of other characters: two digit runs compare by value
// at any length ("7" equals "007", "2" sorts before "10"), other runs as
// text under `cs`. An exhausted text sorts first. The order is total, so it
// is safe for sorting.
int NaturalCompare(const QString& a, const QString& b, Qt::CaseSensitivity cs);
