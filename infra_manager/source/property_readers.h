// The property readers of the server handler: one per object kind, each
// filling a vcenter::mob_info object in place from the property list of one
// object update, with the node readers for lists and codes, the
// configuration-path resolution, the security-VM test and the selective
// percent decoding of names.
//
// A property that the update does not carry leaves its field untouched, so a
// delta changes only the fields it brings. One unreadable value never ends
// a batch: the field keeps its previous value (a list drops the item), and
// the reader traces the object id and the property at level 300.
#pragma once

#include "inventory_sync.h"

#include <infra_manager_schema/structures.h>
#include <pyx/itracer.h>
#include <pyx/storage_nodes.h>
#include <pyx/string.h>

#include <optional>

namespace vzm {
namespace vcenter_facade_detail {

using PropertyList = pyx::types::vector_t<ObjectPropertyUpdate>;

// The first property named `name` exactly.
const ObjectPropertyUpdate* FindProperty(const PropertyList& properties, const char* name) noexcept;
std::optional<pyx::string16_t> FindPropertyValue(const PropertyList& properties, const char* name);

// The text after the first ':' of an object id or reference, or the whole
// text when there is none.
pyx::types::string8_t MobIdOf(const pyx::types::string8_t& id);
// The same for a UTF-16 reference value, as UTF-8. A failed conversion throws
// pyx::CheckResultFailedException with the conversion's code.
pyx::types::string8_t MobIdOf(const pyx::string16_t& value);
pyx::types::string8_t ToUtf8(const pyx::string16_t& value);

// The readers. `tracer` may be null.
void ReadFolderProperties(pyx::ITracer* tracer, const PropertyList& properties,
                          vcenter::mob_info::Folder& object);
void ReadDatacenterProperties(pyx::ITracer* tracer, const PropertyList& properties,
                              vcenter::mob_info::DataCenter& object);
void ReadComputeResourceProperties(pyx::ITracer* tracer, const PropertyList& properties,
                                   vcenter::mob_info::ComputeResource& object);
void ReadHostProperties(pyx::ITracer* tracer, const PropertyList& properties,
                        vcenter::mob_info::Host& object);
void ReadResourcePoolProperties(pyx::ITracer* tracer, const PropertyList& properties,
                                vcenter::mob_info::ResourcePool& object);
void ReadVAppProperties(pyx::ITracer* tracer, const PropertyList& properties,
                        vcenter::mob_info::VApp& object);
void ReadVirtualMachineProperties(pyx::ITracer* tracer, const PropertyList& properties,
                                  vcenter::mob_info::VirtualMachine& object);

// Node readers. `objectId` and `property` only name the source in traces.
void ReadMobIdArray(pyx::ITracer* tracer, const pyx::storage::Node& node,
                    pyx::types::vector_t<pyx::types::string8_t>& ids,
                    const pyx::types::string8_t& objectId, const char* property);
uint32_t ReadPowerState(const pyx::storage::Node& node);
void ReadVAppProductInfo(pyx::ITracer* tracer, const pyx::storage::Node& node,
                         pyx::types::vector_t<inventory::mob_info::ProductInfo>& products,
                         const pyx::types::string8_t& objectId, const char* property);
void ReadDatastoreUrls(pyx::ITracer* tracer, const pyx::storage::Node& node,
                       pyx::types::vector_t<vcenter::mob_info::DataStoreUrlPair>& urls,
                       const pyx::types::string8_t& objectId, const char* property);

// "[ds] dir/file.vmx" under the URL of the datastore named ds: the URL, one
// "/" (none added when the URL already ends in one) and the path. Without a
// matching datastore, or without brackets, the relative text unchanged; an
// empty path after the brackets, or an empty URL, gives what there is.
void ResolveConfigPath(const pyx::string16_t& relative,
                       const pyx::types::vector_t<vcenter::mob_info::DataStoreUrlPair>& urls,
                       pyx::string16_t& path);

// One of the product's security VMs, by its vApp products. Never throws: a
// failure is traced at 300 and reads as false.
bool IsSvm(pyx::ITracer* tracer, const inventory::mob_info::VirtualMachine& vm) noexcept;

// Decodes %25 % , %2B + , %2D - , %2E . , %2F / and %5C \ ; every other
// escape stays as received. Never throws: a failure is traced at 300 and
// gives `value` back.
pyx::string16_t DecodeUriEncodedString(pyx::ITracer* tracer, const pyx::string16_t& value) noexcept;

} // namespace vcenter_facade_detail
} // namespace vzm
