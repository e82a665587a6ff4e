// The key/value storage module: pyx::IStorage node trees kept in SQLite
// files. The service manager loads the module from the settings' key/value
// module path and opens the settings and persistent storages through it.
//
//     pyxGetObjectFactory(locator, kKeyValueStorageFactoryClassId, ...)
//         -> IKeyValueStorageFactory::OpenStorage(path, flags, &root)
//
// Every node of one file shares one connection and one pending transaction:
// changes made through any node become durable together when Flush is
// called on any node of the file (one transaction per Flush, written with
// full synchronisation). Changes not flushed when the last node of a file
// is released are rolled back, so a file never holds half of a change.
// The file format is described in docs/key-value-storage.md.
#pragma once

#include <pyx/iobject.h>
#include <pyx/istorage.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx_host {

constexpr pyx::clsid_t kKeyValueStorageFactoryClassId = 0x6B7A1F03u;

class IKeyValueStorageFactory : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x2E5C94B1u;

    enum Flags : uint32_t
    {
        // The file must exist; every change answers 0x80000045.
        kReadOnly = 0x1,
    };

    // Opens the storage file `path` (UTF-8 on disk, given in UTF-16) and
    // stores its root node in *root with one reference. Without kReadOnly a
    // missing file is created with mode 0600, and a missing last folder of
    // the path with mode 0700. Results:
    //   0x80000046 empty path, unknown flag bits or a null out pointer;
    //   0x80010102 read-only and the file does not exist;
    //   0x80010103 the folder of the file does not exist;
    //   0x80000069 the file is not a storage of this kind, is damaged, or
    //              fails the database's integrity check; the file is left as
    //              it was;
    //   0x8000005B the file was written by a later format version;
    //   another mapped system or database error otherwise.
    virtual pyx::result_t OpenStorage(const pyx::string16_t& path, uint32_t flags,
                                      pyx::IStorage** root) = 0;

protected:
    ~IKeyValueStorageFactory() = default;
};

} // namespace pyx_host
