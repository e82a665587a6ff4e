#include "settings_helpers.h"

#include <vzmmain/product_names.h>

#include <pyx/trace.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>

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
    std::unordered_set<std::u16string_view> known;
    known.reserve(masks.size() + paths.size());
    for (const auto& mask : masks)
        known.insert(View(mask));

    auto kept = firstWildcard;
    for (auto it = firstWildcard; it != paths.end(); ++it) {
        if (!IsWildcardPath(*it)) {
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
            continue;
        }
        if (known.count(View(it->path)))
            continue;
        pyx::detail::TraceLine(tracer, pyx::trace_level::Detail,
                               "CorrectFolderPathInFileExclusionsSettings: Moving some pathes "
                               "from folder path to file mask: \"",
                               it->path, "\"");
        masks.push_back(std::move(it->path));
        known.insert(View(masks.back()));
    }
    paths.resize(static_cast<uint32_t>(kept - paths.begin()));
    return true;
}

} // namespace vzm
