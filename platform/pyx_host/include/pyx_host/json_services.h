// The host's JSON storage factory (pyx::IJsonStorageFactory, 0x2D52630A), as
// the service manager registers it among its built-in services. The text
// form is documented in docs/json-storage.md.
#pragma once

#include <pyx/base.h>
#include <pyx/iobject.h>

#include <string>

namespace pyx {
class IServiceLocator;
class IStorage;
} // namespace pyx

namespace pyx_host {

constexpr pyx::iid_t kJsonStorageFactoryKeys[] = {0x2D52630Au};

// The JSON storage factory. The locator's tracer, when it has one, receives
// the reason of every document that cannot be read (level 300). 0 with one
// reference in *factory, 0x80000046 for a null out pointer.
pyx::result_t CreateJsonStorageFactory(pyx::IServiceLocator* locator, pyx::IObject** factory);

namespace json {

// The text that Flush would write for the storage's document (any node of
// it), with the given indentation. 0x80000046 for a storage of another kind.
pyx::result_t SaveToString(pyx::IStorage* storage, uint32_t indent, std::string& text);

} // namespace json
} // namespace pyx_host
