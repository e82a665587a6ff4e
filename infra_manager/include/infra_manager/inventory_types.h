// The inventory's types that infra_manager's structures and interfaces name:
// the object types that the vCenter object types extend, and the inventory
// interface that the GUI facade hands out. They belong to the inventory.
#pragma once

#include <inventory/iinventory.h>
#include <inventory_schema/mob_info.h>
