// The plug-in's exports and what they share: the compatibility object the
// console asks for by name, and test access to the plug-in's state.
#pragma once

#include <console/plugin_interfaces.h>

#include <cstdint>

namespace product_detail {
namespace initialization {

// The console object answered for "VDPlugin::ICompatibilityInfo".
class CCompatibilityInfo final : public VDSTD::VDBaseImpl<VDPlugin::ICompatibilityInfo, 1>
{
public:
    CCompatibilityInfo() = default;
    // A null `out` raises the console error "VDSTD" 1187 naming "ppObject".
    bool QueryInterface(const char* name, void** out) override;
    bool QueryCompatibility(void* a, void* b, void* c, void* d) override;
};

// The plug-in reference count (InitPlugin up, DeinitPlugin down), read
// under the plug-in lock.
long GetPluginReferenceCountForTest();

} // namespace initialization
} // namespace product_detail

extern "C" {
__attribute__((visibility("default"))) bool InitPlugin();
__attribute__((visibility("default"))) void DeinitPlugin();
__attribute__((visibility("default"))) VDPlugin::IVDAccessor* GetAccessor();
__attribute__((visibility("default"))) int32_t QueryPluginInterface(const char* name, void** out);
}
