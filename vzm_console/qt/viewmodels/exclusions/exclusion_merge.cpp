/*
 * Cleans an imported exclusion list, merges it into an existing one and compares two lists. The
 * cleaning is meant to come first, since the merge takes each entry as it is. The merge indexes
 * the existing entries by views of their texts, so each imported entry costs one hash lookup, and
 * it leaves conflicting folder flags to a callback. The comparison tells a caller whether
 * replacing a list would change anything. No state is kept between calls.
 */
#include <qt/viewmodels/exclusions/exclusion_merge.h>

#include <framework/ui/base/qt_trace.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <vzm_settings_helpers/settings_helpers.h>

#include <base_services.h>

#include <pyx/itracer.h>

#include <QtCore/QChar>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ui {
namespace detail {

namespace {

using Text = pyx::types::string16_t;

// Borrows the characters without copying them. The view dangles once the text is destroyed or its
// buffer moves.
std::u16string_view View(const Text& text)
{
    return std::u16string_view(text.data(), text.size());
}

// True for an empty text as well, since no character speaks against it.
bool IsBlank(const Text& text)
{
    for (const char16_t c : View(text))
        if (!QChar(c).isSpace())
            return false;
    return true;
}

} // namespace

void CheckImportedExclusions(vzm::profile_store::FileFilterProfile& imported)
{
    uint32_t dropped = 0;
    auto& paths = imported.paths;
    // Compacts in place: kept entries slide down over dropped ones and the tail is cut afterwards.
    // For [A, blank, B], B moves to index 1 and the list is resized to 2, with the order
    // unchanged.
    auto keptPath = paths.begin();
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        if (IsBlank(it->path)) {
            ++dropped;
            continue;
        }
        // Until something is dropped both iterators are equal, and moving an entry onto itself
        // could lose its text.
        if (keptPath != it)
            *keptPath = std::move(*it);
        ++keptPath;
    }
    paths.resize(static_cast<uint32_t>(keptPath - paths.begin()));
    auto& masks = imported.excludeMasks;
    auto keptMask = masks.begin();
    for (auto it = masks.begin(); it != masks.end(); ++it) {
        if (IsBlank(*it)) {
            ++dropped;
            continue;
        }
        if (keptMask != it)
            *keptMask = std::move(*it);
        ++keptMask;
    }
    masks.resize(static_cast<uint32_t>(keptMask - masks.begin()));
    if (dropped > 0)
        framework::ui::TraceUi(pyx::trace_level::Warning,
                               "FileExclusionListViewModel: import: ", dropped,
                               " empty entries dropped");
    if (vzm::CorrectFolderPathInFileExclusionsSettings(imported, ::GetTracer()))
        framework::ui::TraceUi(pyx::trace_level::Warning,
                               "FileExclusionListViewModel: import: folder paths with "
                               "\"*\" or \"?\" moved to the file masks");
}

bool MergeImportedExclusions(const vzm::profile_store::FileFilterProfile& imported,
                             vzm::profile_store::FileFilterProfile& result,
                             const OverwriteQuestion& ask, OverwrittenFlags& overwritten)
{
    // Room for every imported entry first: the views below point into the
    // entries' texts, which must not move while the lists grow.
    auto& masks = result.excludeMasks;
    masks.reserve(masks.size() + imported.excludeMasks.size());
    std::unordered_set<std::u16string_view> knownMasks;
    knownMasks.reserve(masks.size() + imported.excludeMasks.size());
    for (const Text& mask : masks)
        knownMasks.insert(View(mask));
    for (const Text& mask : imported.excludeMasks) {
        if (knownMasks.count(View(mask)) != 0)
            continue;
        masks.push_back(mask);
        // The new entry joins the index at once, so a mask that stands twice in the file is
        // appended once.
        knownMasks.insert(View(masks.back()));
    }

    auto& paths = result.paths;
    paths.reserve(paths.size() + imported.paths.size());
    std::unordered_map<std::u16string_view, uint32_t> firstOf;
    firstOf.reserve(paths.size() + imported.paths.size());
    // emplace() keeps an existing key: for a path listed at 0 and 3 the index stays 0.
    for (uint32_t i = 0; i < paths.size(); ++i)
        firstOf.emplace(View(paths[i].path), i);
    // Declared outside the loop because the last answer has to carry over to later conflicts.
    bool doOverwrite = false;
    bool doNotNotify = false;
    for (const auto& folder : imported.paths) {
        const auto found = firstOf.find(View(folder.path));
        if (found == firstOf.end()) {
            paths.push_back(folder);
            // Lets a later entry of the same file meet this one: the same path with the other flag
            // becomes a conflict instead of a second row.
            firstOf.emplace(View(paths.back().path), paths.size() - 1);
            continue;
        }
        auto& listed = paths[found->second];
        if (listed.isRecursive == folder.isRecursive)
            continue;
        if (!doNotNotify &&
            !ask(framework::utils::PyxStringToQString(folder.path), doOverwrite, doNotNotify))
            return false;
        if (doOverwrite) {
            // The old flag is recorded before the next line replaces it; afterwards it could not
            // be recovered.
            overwritten.emplace_back(found->second, listed.isRecursive);
            listed.isRecursive = folder.isRecursive;
        }
    }
    return true;
}

// Sensitive to order: [A, B] and [B, A] count as different. Comparing the sizes first also keeps
// the indexing of `b` within range.
bool SameExclusionLists(const vzm::profile_store::FileFilterProfile& a,
                        const vzm::profile_store::FileFilterProfile& b)
{
    if (a.paths.size() != b.paths.size() || a.excludeMasks.size() != b.excludeMasks.size())
        return false;
    for (uint32_t i = 0; i < a.paths.size(); ++i)
        if (a.paths[i].isRecursive != b.paths[i].isRecursive || a.paths[i].path != b.paths[i].path)
            return false;
    for (uint32_t i = 0; i < a.excludeMasks.size(); ++i)
        if (a.excludeMasks[i] != b.excludeMasks[i])
            return false;
    return true;
}

} // namespace detail
} // namespace ui
