// What the policy module and the scan-task module share: the current
// settings version, the product information of saved settings and the move
// of wildcard folder paths into the file masks.
#pragma once

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/itracer.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vzm {

// The current settings version of policies and scan tasks.
constexpr uint32_t kCurrentSettingsVersion = 8;

// The versions the converters know: 0, 4, 5, 7 and the current one.
constexpr bool IsKnownSettingsVersion(uint32_t version) noexcept
{
    return version == 0 || version == 4 || version == 5 || version == 7 ||
           version == kCurrentSettingsVersion;
}

// Replaces the product names with the six rows of the product-name table.
void FillProductInfo(product_info::VzmProductInfo& info);
// Version 0, no product names, no accepted agreements; nothing else changes.
void ResetProductInfo(VzmPolicy& policy);

// Puts a finished conversion in place: room for the new lines is made first,
// and after that nothing can fail, so the caller's settings and list change
// together or not at all.
template <class Settings>
void CommitConversion(Settings& target, Settings& converted,
                      pyx::types::vector_t<pyx::types::string16_t>* messages,
                      pyx::types::vector_t<pyx::types::string16_t>& lines)
{
    if (messages)
        messages->reserve(messages->size() + lines.size());
    target = std::move(converted);
    if (messages)
        for (auto& line : lines)
            messages->push_back(std::move(line));
}

// Moves every folder path that holds '*' or '?' into the file masks, in the
// order of the paths; a path whose exact text is already a mask (or was
// moved before) is dropped. The other paths keep their order. Traces at 800.
// True when some path was moved or dropped. One pass over each list, with a
// hash set of the masks.
bool CorrectFolderPathInFileExclusionsSettings(profile_store::FileFilterProfile& filter,
                                               pyx::ITracer* tracer);

// The same correction in two halves, for a caller that corrects several
// filters together or not at all: Plan does all that can fail (it makes
// room in the masks and decides each path, tracing as the correction does)
// and changes no text; Apply then moves, and cannot fail. The filter must
// not change in between.
class FolderPathCorrection
{
public:
    // False when no path holds a wildcard: there is nothing to apply.
    bool Plan(profile_store::FileFilterProfile& filter, pyx::ITracer* tracer);
    // Carries the planned correction out; nothing without a plan.
    void Apply() noexcept;

private:
    static constexpr uint8_t kKeep = 0;
    static constexpr uint8_t kMove = 1;
    static constexpr uint8_t kDrop = 2;

    profile_store::FileFilterProfile* m_filter = nullptr;
    uint32_t m_first = 0;           // the first path with a wildcard
    std::vector<uint8_t> m_actions; // one per path from m_first on
};

} // namespace vzm
