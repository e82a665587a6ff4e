// A stored inventory for the benchmarks that start the plug-in over one: the
// seeded synthetic vCenter (testsupport/synthetic_inventory.h) saved through
// the inventory's own storage save into a pair_vault file, as a commit of
// the plug-in leaves it in its data folder. The including target defines
// VZM_PLUGIN_DIR and PAIR_VAULT_MODULE_PATH.
#pragma once

#include <cstdint>
#include <string>

namespace benchsupport {

// Writes the inventory of `vms` machines into the storage file `path`
// (created, or its inventory replaced); false with `error` set on failure.
bool WriteStoredInventory(const std::string& path, uint32_t vms, std::string& error);

} // namespace benchsupport
