// The settings of one protection profile as a JSON storage file: the export
// of the profile list and the import of the new profile dialog. Only the
// settings part of a profile travels (anti-malware settings, file filter,
// scan area), through its descriptor and without unique ids; id and name
// never do. The locator is the root service locator: it serves the JSON
// storage factory, the descriptor registry and the storage serializer.
//
// Both answer 0 or the failing step's code, each failure traced at level 300
// through the process tracer; no exception leaves them.
#pragma once

#include <profile_store_schema/structures.h>

#include <pyx/iservicelocator.h>
#include <pyx/results.h>
#include <pyx/string.h>

namespace services {
namespace export_import {

// Writes `settings` into a new file `fileName`; a failed export leaves a
// previous file as it was. 0x80000045 when the file cannot be created for
// lack of rights.
pyx::result_t ExportToJsonFile(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                               const vzm::profile_store::ProfileSettings& settings);
// Reads the file into `settings`, which keeps what the file does not
// carry; a failure leaves it as it was. 0x80010102 for a missing file.
pyx::result_t ImportFromJsonFile(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                 vzm::profile_store::ProfileSettings& settings);

} // namespace export_import
} // namespace services
