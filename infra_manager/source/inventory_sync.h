// The records of the inventory synchronizer: what the client asks for
// (filters and object sets) and what it reads back (batches of object
// updates).
#pragma once

#include <pyx/objptr.h>
#include <pyx/storage_nodes.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {

struct FilterSpec
{
    pyx::types::string8_t type;
    pyx::types::vector_t<pyx::types::string8_t> properties;
};

struct TraversalPathSpec
{
    pyx::types::string8_t name;
    pyx::types::string8_t objectType;
    pyx::types::string8_t path;
    bool skip = false;
    bool hasSkip = false;
    pyx::types::vector_t<TraversalPathSpec> children;
};

struct ContainerViewSpec
{
    pyx::types::string8_t root;
    bool recursive = false;
    pyx::types::vector_t<pyx::types::string8_t> types;
};

struct ObjectViewSpec
{
    pyx::types::string8_t root;
    bool skip = false;
    pyx::types::vector_t<TraversalPathSpec> traversalPaths;
};

struct ObjectSetSpec
{
    pyx::types::vector_t<ObjectViewSpec> objectViews;
    pyx::types::vector_t<ContainerViewSpec> containerViews;
};

struct ObjectPropertyUpdate
{
    pyx::types::string8_t name;
    pyx::string16_t value;
    // The property's element in the answer; set in every case.
    pyx::storage::Node node;
    // The value is structured: read it from `node`.
    bool complex = false;
    // The server withdrew the property.
    bool removed = false;
};

struct ObjectUpdate
{
    // As the server writes it, "VirtualMachine:vm-42".
    pyx::types::string8_t id;
    pyx::types::string8_t type;
    pyx::types::vector_t<ObjectPropertyUpdate> properties;
};

struct ObjectUpdates
{
    pyx::types::string8_t version;
    bool moreDataAvailable = false;
    pyx::types::vector_t<ObjectUpdate> addObjects;
    pyx::types::vector_t<ObjectUpdate> modifyObjects;
    pyx::types::vector_t<pyx::types::string8_t> removeObjects;
};

// Appends the nine filters of the standard inventory.
void BuildInventoryFilterSpecs(pyx::types::vector_t<FilterSpec>& filters);
// The standard object set from the infrastructure's root object id.
ObjectSetSpec BuildInventoryObjectSetSpec(const pyx::types::string8_t& rootId);

// The filter body: objectSet may be null.
pyx::types::string8_t WriteFilterBody(const ObjectSetSpec* objectSet,
                                      const pyx::types::vector_t<FilterSpec>& filters);

// The one escaper of attribute values and element texts written into
// request bodies: & < > " and control characters.
pyx::types::string8_t EscapeXmlAttribute(const pyx::types::string8_t& text);

} // namespace vzm
