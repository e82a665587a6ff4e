/*
 * Fills a new inventory object from generated nodes and has it save itself into the storage file.
 * The same object is used through two interfaces: the builder adds the nodes, and the loader then
 * writes them out. The vault must be open and in use before the inventory is created. Opening,
 * creating and saving can each end the run with false and a text in `error`.
 */
#include "stored_inventory.h"

#include <testsupport/inventory_fixture.h>
#include <testsupport/synthetic_inventory.h>
#include <testsupport/vault_storage.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>

#include <cstdio>

namespace benchsupport {

bool WriteStoredInventory(const std::string& path, uint32_t vms, std::string& error)
{
    using inventory_test::objptr_t;
    using inventory_test::string8_t;
    const inventory_synthetic::Inventory generated = inventory_synthetic::Generate(vms, 42);
    inventory_test::Services services;
    services.tracer.SetMaxLevel(300);
    inventory_test::VaultStorage vault(services, path);
    if (PYX_FAILED(vault.opened())) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot open the storage: 0x%08X", vault.opened());
        error = text;
        return false;
    }
    vault.UseVault();
    objptr_t<vzm::inventory::IInventory> inventory = services.NewInventory();
    objptr_t<vzm::inventory::IInventoryBuilder> builder;
    objptr_t<vzm::inventory::IInventoryLoader> loader;
    // The null test comes first, so the two queries run only on an existing object.
    if (!inventory || PYX_FAILED(pyx::QueryInterface(inventory, builder.Ref())) ||
        PYX_FAILED(pyx::QueryInterface(inventory, loader.Ref()))) {
        error = "no inventory";
        return false;
    }
    for (const inventory_synthetic::Node& node : generated.nodes) {
        const string8_t id(node.id.c_str());
        builder->AddMobId(id);
        // A node with an empty parent id is added without a parent link.
        if (!node.parent.empty())
            builder->SetParent(id, string8_t(node.parent.c_str()));
        builder->SetData(
            id, inventory_test::kMobInfo,
            inventory_synthetic::RecordValue(node, &services.registry, &services.allocator));
    }
    // The first generated node becomes the root, so the list must hold at least one.
    builder->SetRoot(string8_t(generated.nodes.front().id.c_str()));
    const pyx::result_t saved = loader->SaveToFile(pyx::string16_t());
    if (PYX_FAILED(saved)) {
        char text[64];
        std::snprintf(text, sizeof text, "the save failed: 0x%08X", saved);
        error = text;
        return false;
    }
    return true;
}

} // namespace benchsupport
