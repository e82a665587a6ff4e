// The host's storage services: the XML storage factory and the storage
// serializer, as the service manager registers them under their keys.
//
// The XML storage factory is one object with two faces: modules reach it as
// pyx::IXmlStreamStorageFactory (0x47EAA67D), the console and the inventory
// as pyx::IXmlStorageFactory (0x570372FA). The storages it hands out are
// pugixml documents behind pyx::IStorage; nodes read from a text answer
// pyx::IStorageNodePosition (0x840A08EA). A DOCTYPE is refused, so no
// entity is ever declared or expanded. The mapping of nodes and values to
// elements, attributes and text is documented in docs/xml-storage.md.
//
// The storage serializer answers pyx::IStorageSerializer (0x16FB48D6) and
// pyx::IStorageSerializer2 (0x7CC64BFF).
//
// Each object answers every key it is registered under through
// QueryInterface, so one object serves all of its keys:
//     pyx::objptr_t<pyx::IObject> factory;
//     pyx_host::CreateXmlStorageFactory(locator, factory.Ref());
//     for (pyx::iid_t key : pyx_host::kXmlStorageFactoryKeys) { ... QueryInterface(key) ... }
#pragma once

#include <pyx/base.h>
#include <pyx/iobject.h>

#include <cstdint>
#include <string>

namespace pyx {
class IServiceLocator;
class IStorage;
} // namespace pyx

namespace pyx_host {

constexpr pyx::iid_t kXmlStorageFactoryKeys[] = {0x47EAA67Du, 0x570372FAu};
constexpr pyx::iid_t kStorageSerializerKeys[] = {0x16FB48D6u, 0x7CC64BFFu};

// The XML storage factory. The locator's tracer, when it has one, receives
// the reason of every document that cannot be read (level 300); the factory
// keeps it for its life. 0 with one reference in *factory, or 0x80000046
// for a null out pointer, or the code of a failed creation.
pyx::result_t CreateXmlStorageFactory(pyx::IServiceLocator* locator, pyx::IObject** factory);

// The storage serializer, constructed for `locator` (which must serve an
// allocator and a tracer). 0 with one reference in *serializer, or the
// code of a failed creation.
pyx::result_t CreateStorageSerializerService(pyx::IServiceLocator* locator,
                                             pyx::IObject** serializer);

namespace xml {

// A new in-memory document with the root element `rootName`; Flush does
// nothing. For tools and tests that do not go through a factory.
pyx::result_t CreateMemoryStorage(const char* rootName, pyx::IStorage** storage);
// The document in `text`; a read-only storage refuses every change.
pyx::result_t ParseMemoryStorage(const char* text, size_t size, bool readOnly,
                                 pyx::IStorage** storage);
// The text that Flush would write for the storage's document (any node of
// it). 0x80000046 for a storage of another kind.
pyx::result_t SaveToString(pyx::IStorage* storage, std::string& text);

} // namespace xml
} // namespace pyx_host
