// The host's storage helpers services, as the service manager registers
// them under their keys: the storage adapter factory (0xCFD465F9), the
// serializable data storage factory (0x6E70FD8A) and the persistent storage
// service (0x0EECD30A) over the root node of the persistent storage. Their
// meaning is in vzmmain/helpers/serializable_storage.h and
// docs/storage-services.md.
#pragma once

#include <pyx/base.h>
#include <pyx/iobject.h>

namespace pyx {
class IServiceLocator;
class IStorage;
} // namespace pyx

namespace pyx_host {

constexpr pyx::iid_t kStorageAdapterFactoryKeys[] = {0xCFD465F9u};
constexpr pyx::iid_t kSerializableDataStorageFactoryKeys[] = {0x6E70FD8Au};
constexpr pyx::iid_t kPersistentStorageServiceKey = 0x0EECD30Au;

// 0 with one reference in *factory, or the code of a failed creation.
pyx::result_t CreateStorageAdapterFactory(pyx::IServiceLocator* locator, pyx::IObject** factory);
// The data storages it makes take the storage serializer (0x16FB48D6) from
// `locator` when they are made.
pyx::result_t CreateSerializableDataStorageFactory(pyx::IServiceLocator* locator,
                                                   pyx::IObject** factory);
// `root` answered as pyx::IPersistentStorageService and pyx::IStorage; every
// call goes to `root`.
pyx::result_t CreatePersistentStorageService(pyx::IStorage* root, pyx::IObject** service);

} // namespace pyx_host
