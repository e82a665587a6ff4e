// The time the facades read: the current UTC time as a file time (100 ns
// units since 1601). One seam for the whole module, so that tests can drive
// the events controller's hold-back period and the vCenter facade's waits.
#pragma once

#include <cstdint>

namespace vzm {
namespace vcenter {
namespace facade {

using FacadeClock = uint64_t (*)();

// The system's current UTC time.
uint64_t SystemUtcFileTime() noexcept;

// The clock in force: the one set by SetFacadeClock, else the system's.
uint64_t FacadeUtcNow() noexcept;

// Replaces the clock for every facade of the process; null restores the
// system's. Meant for tests, set while no facade runs.
void SetFacadeClock(FacadeClock clock) noexcept;

} // namespace facade
} // namespace vcenter
} // namespace vzm
