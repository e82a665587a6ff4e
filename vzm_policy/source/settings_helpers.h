// What the policy module and the scan-task module share: the current
// settings version, the product information of saved settings and the move
// of wildcard folder paths into the file masks.
#pragma once

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/itracer.h>

namespace vzm {

// The current settings version of policies and scan tasks.
constexpr uint32_t kCurrentSettingsVersion = 8;

// Replaces the product names with the six rows of the product-name table.
void FillProductInfo(product_info::VzmProductInfo& info);
// Version 0, no product names, no accepted agreements; nothing else changes.
void ResetProductInfo(VzmPolicy& policy);

// Moves every folder path that holds '*' or '?' into the file masks, in the
// order of the paths; a path whose exact text is already a mask (or was
// moved before) is dropped. The other paths keep their order. Traces at 800.
// True when some path was moved or dropped. One pass over each list, with a
// hash set of the masks.
bool CorrectFolderPathInFileExclusionsSettings(profile_store::FileFilterProfile& filter,
                                               pyx::ITracer* tracer);

} // namespace vzm
