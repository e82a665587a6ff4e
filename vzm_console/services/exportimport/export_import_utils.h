// The export and import files of settings: a file name turned into a
// serialization storage of the host's JSON or XML storage factory, which
// the given locator serves. The caller serializes into a created storage and
// flushes it (only the flush puts the file in place: a failed export leaves
// the previous file as it was), or deserializes from an opened one. The
// storage keeps the file open until it is released.
//
// Every function answers 0 with one reference in *storage, or the failing
// step's code with *storage untouched; each failure is traced at level 300.
// No exception leaves them.
#pragma once

#include <pyx/iservicelocator.h>
#include <pyx/istorage.h>
#include <pyx/string.h>

namespace services {
namespace export_import {
namespace detail {

// A new JSON document that replaces the file when flushed.
pyx::result_t CreateJsonFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                    pyx::IStorage** storage);
// The existing file's JSON document, read-only.
pyx::result_t OpenJsonFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                  pyx::IStorage** storage);
// A new XML document (root element "root") that replaces the file when
// flushed.
pyx::result_t CreateXmlFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                   pyx::IStorage** storage);
// The XML document of the named file, through the factory's own file access.
pyx::result_t OpenXmlFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                 pyx::IStorage** storage);

} // namespace detail
} // namespace export_import
} // namespace services
