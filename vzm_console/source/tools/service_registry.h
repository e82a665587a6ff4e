// Offering the plug-in's own objects to the component modules through the
// service registry of the root service locator.
#pragma once

#include <pyx/base.h>
#include <pyx/iobject.h>

#include <cstdint>

namespace framework {
namespace services {

// Registers `object` under `serviceKey` for the interface ids [first, last).
// 0 on success, otherwise the failing call's result (0x80000067 when the key
// is taken; 0x8000006B when the base services are not running). Failures are
// traced at level 300 through the process tracer. Never throws.
pyx::result_t RegisterService(uint32_t serviceKey, const pyx::iid_t* first, const pyx::iid_t* last,
                              pyx::IObject* object) noexcept;

// Takes `serviceKey` out of the registry. 0 also when the key was not
// registered; otherwise the failing call's result, traced. Never throws.
pyx::result_t UnregisterService(uint32_t serviceKey) noexcept;

} // namespace services
} // namespace framework
