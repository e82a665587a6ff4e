#include <vzm_settings_helpers/settings_helpers.h>

#include <vzmmain/product_names.h>

#include <pyx/trace.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace vzm {

void FillProductInfo(product_info::VzmProductInfo& info)
{
    info.productName.clear();
    info.productName.reserve(product_info::kProductNameCount);
    for (const product_info::ProductNameRow& row : product_info::kProductNames) {
        product_info::LocalizedProductName name;
        name.lang = pyx::types::string8_t(row.lang);
        name.name = pyx::types::string16_t(row.name);
        info.productName.push_back(std::move(name));
    }
}

void ResetProductInfo(VzmPolicy& policy)
{
    policy.version = 0;
    policy.productInfo.productName.clear();
    policy.nmrSettings.agreementsInfo.acceptedIn.productName.clear();
    policy.nmrSettings.agreementsInfo.acceptedAgreements.clear();
}

namespace {

std::u16string_view View(const pyx::types::string16_t& text)
{
    return std::u16string_view(text.data(), text.size());
}

bool IsWildcardPath(const profile_store::FileFilterPath& entry)
{
    // A plain scan: the general search for any of a set of characters
    // walks the set for every character of the text.
    for (const char16_t c : View(entry.path))
        if (c == u'*' || c == u'?')
            return true;
    return false;
}

// A set of texts in one open-addressed table of views: two allocations for
// the whole set instead of one per entry. The texts must outlive the set.
class TextSet
{
public:
    explicit TextSet(size_t capacity)
    {
        size_t slots = 16;
        while (slots < capacity * 2)
            slots *= 2;
        m_slots.assign(slots, 0);
        m_views.reserve(capacity);
    }
    bool Contains(std::u16string_view text) const { return m_slots[Find(text)] != 0; }
    // Adds the text unless it is there; at most `capacity` texts.
    void Insert(std::u16string_view text)
    {
        const size_t at = Find(text);
        if (m_slots[at] != 0)
            return;
        m_views.push_back(text);
        m_slots[at] = static_cast<uint32_t>(m_views.size());
    }

private:
    // The slot of the text, or the empty slot where it would go.
    size_t Find(std::u16string_view text) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = std::hash<std::u16string_view>()(text) & mask;
        while (m_slots[at] != 0 && m_views[m_slots[at] - 1] != text)
            at = (at + 1) & mask;
        return at;
    }

    std::vector<uint32_t> m_slots; // 0: empty; else 1 + index into m_views
    std::vector<std::u16string_view> m_views;
};

} // namespace

bool FolderPathCorrection::Plan(profile_store::FileFilterProfile& filter, pyx::ITracer* tracer)
{
    m_filter = nullptr;
    m_actions.clear();
    const auto& paths = filter.paths;
    const auto& masks = filter.excludeMasks;
    const auto firstWildcard = std::find_if(paths.begin(), paths.end(), IsWildcardPath);
    if (firstWildcard == paths.end())
        return false;
    pyx::detail::TraceLine(tracer, pyx::trace_level::Detail,
                           "CorrectFolderPathInFileExclusionsSettings: Moving some pathes from "
                           "folder path to file mask");

    const uint32_t first = static_cast<uint32_t>(firstWildcard - paths.begin());
    // Each path is classified once; the wildcard paths are then decided.
    m_actions.reserve(paths.size() - first);
    size_t wildcards = 0;
    for (auto it = firstWildcard; it != paths.end(); ++it) {
        const bool wildcard = IsWildcardPath(*it);
        wildcards += wildcard ? 1 : 0;
        m_actions.push_back(wildcard ? kMove : kKeep);
    }
    // Room for every move now, so that Apply appends without allocating.
    filter.excludeMasks.reserve(static_cast<uint32_t>(masks.size() + wildcards));

    // The texts stay where they are until Apply: views of the masks and of
    // the paths decided for a move serve as the set of known texts.
    TextSet known(masks.size() + wildcards);
    for (const auto& mask : masks)
        known.Insert(View(mask));
    auto action = m_actions.begin();
    for (auto it = firstWildcard; it != paths.end(); ++it, ++action) {
        if (*action == kKeep)
            continue;
        if (known.Contains(View(it->path))) {
            *action = kDrop; // already a mask, or moved before
            continue;
        }
        pyx::detail::TraceLine(tracer, pyx::trace_level::Detail,
                               "CorrectFolderPathInFileExclusionsSettings: Moving some pathes "
                               "from folder path to file mask: \"",
                               it->path, "\"");
        known.Insert(View(it->path));
    }
    m_first = first;
    m_filter = &filter;
    return true;
}

void FolderPathCorrection::Apply() noexcept
{
    if (m_filter == nullptr)
        return;
    auto& paths = m_filter->paths;
    auto& masks = m_filter->excludeMasks;
    auto kept = paths.begin() + m_first;
    auto it = kept;
    for (const uint8_t action : m_actions) {
        if (action == kKeep) {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        } else if (action == kMove) {
            masks.push_back(std::move(it->path)); // within the reserved room
        }
        ++it;
    }
    paths.resize(static_cast<uint32_t>(kept - paths.begin()));
    m_filter = nullptr;
    m_actions.clear();
}

bool CorrectFolderPathInFileExclusionsSettings(profile_store::FileFilterProfile& filter,
                                               pyx::ITracer* tracer)
{
    FolderPathCorrection correction;
    if (!correction.Plan(filter, tracer))
        return false;
    correction.Apply();
    return true;
}

} // namespace vzm
