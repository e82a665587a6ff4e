// How an imported exclusion file joins the page's list: the entries a file
// may hold that the page itself never makes are corrected first, then the
// file's masks and folders are merged into the list in one pass each.
#pragma once

#include <profile_store_schema/structures.h>

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ui {
namespace detail {

// Drops folders and masks that are empty or blank and moves folder paths
// holding "*" or "?" to the masks (an equal mask is not added twice); each
// correction is traced at level 500.
void CheckImportedExclusions(vzm::profile_store::FileFilterProfile& imported);

// Asked for a folder of the file that the list holds with the other
// recursive flag: true when answered, with the answer in the two flags.
using OverwriteQuestion =
    std::function<bool(const QString& path, bool& doOverwrite, bool& doNotNotify)>;

// Appends the masks of `imported` that `result` lacks, then its folders:
// a new path is appended, a path listed with the same flag is left alone,
// one listed with the other flag takes the imported flag when the question
// (asked until it is answered with "do not notify", whose overwrite answer
// then decides the following conflicts) says to overwrite. Paths and masks
// compare exactly; the first listed entry of a path is the one compared.
// False when a question was not answered; `result` is then partly merged.
// Every flag it overwrites is recorded in `overwritten` (index into
// result.paths, previous flag) in order, so that a caller can take the
// merge back: reverting the records in reverse order and cutting both lists
// to their former sizes gives `result` as it was.
using OverwrittenFlags = std::vector<std::pair<uint32_t, bool>>;
bool MergeImportedExclusions(const vzm::profile_store::FileFilterProfile& imported,
                             vzm::profile_store::FileFilterProfile& result,
                             const OverwriteQuestion& ask, OverwrittenFlags& overwritten);

// The folders with their flags and the masks, in order: what an import
// changes (the file-type filter is never imported).
bool SameExclusionLists(const vzm::profile_store::FileFilterProfile& a,
                        const vzm::profile_store::FileFilterProfile& b);

} // namespace detail
} // namespace ui
