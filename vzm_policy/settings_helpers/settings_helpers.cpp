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
    return View(entry.path).find_first_of(u"*?") != std::u16string_view::npos;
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

bool CorrectFolderPathInFileExclusionsSettings(profile_store::FileFilterProfile& filter,
                                               pyx::ITracer* tracer)
{
    auto& paths = filter.paths;
    auto& masks = filter.excludeMasks;
    const auto firstWildcard = std::find_if(paths.begin(), paths.end(), IsWildcardPath);
    if (firstWildcard == paths.end())
        return false;
    pyx::detail::TraceLine(tracer, pyx::trace_level::Detail,
                           "CorrectFolderPathInFileExclusionsSettings: Moving some pathes from "
                           "folder path to file mask");

    // Views into the masks stay valid while masks grow only if they do not
    // move: room for every path is reserved first.
    masks.reserve(masks.size() + paths.size());
    TextSet known(masks.size() + paths.size());
    for (const auto& mask : masks)
        known.Insert(View(mask));

    auto kept = firstWildcard;
    for (auto it = firstWildcard; it != paths.end(); ++it) {
        if (!IsWildcardPath(*it)) {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
            continue;
        }
        if (known.Contains(View(it->path)))
            continue; // already a mask, or moved before
        pyx::detail::TraceLine(tracer, pyx::trace_level::Detail,
                               "CorrectFolderPathInFileExclusionsSettings: Moving some pathes "
                               "from folder path to file mask: \"",
                               it->path, "\"");
        masks.push_back(std::move(it->path));
        // The masks do not move any more (room was reserved): a view of the
        // new one stays valid.
        known.Insert(View(masks.back()));
    }
    paths.resize(static_cast<uint32_t>(kept - paths.begin()));
    return true;
}

} // namespace vzm
