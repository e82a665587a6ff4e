// The file exclusions of a protection profile as an XML file with the root
// "Exclusions" (export and import), and the legacy binary ".dat" file
// (import only). The locator argument is the root service locator, which
// these operations do not use. GUI thread only.
//
// The file: the XML declaration, "<!DOCTYPE Exclusions>", then
//   <Exclusions>
//       <Folders><Folder IsRecursive="true|false">path</Folder>...</Folders>
//       <FileMasks><FileMask>mask</FileMask>...</FileMasks>
//   </Exclusions>
// indented by 4, UTF-8 without byte-order mark, CR LF line ends.
#pragma once

#include <profile_store_schema/structures.h>

#include <pyx/iservicelocator.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace services {
namespace export_import {

struct ExclusionList
{
    pyx::types::vector_t<vzm::profile_store::FileFilterPath> paths;
    pyx::types::vector_t<pyx::types::string16_t> excludeMasks;
};

// 0, or 0x80000059 when the file cannot be written (a previous file stays
// as it was); 0x80000046, with no file written, when a path or mask holds a
// character XML cannot carry (qt_serializer::SaveXmlDocument): it is
// refused rather than replaced, since a "?" or any other stand-in would
// make the exclusion match other files. A carriage return is kept.
pyx::result_t SaveExclusionsToXml(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                  const ExclusionList& list);
// Replaces both vectors of `list` with the "Folder" and "FileMask" entries
// (trimmed) found below "Folders" and "FileMasks" of the "Exclusions"
// elements, each element read once in document order; "IsRecursive" is
// false when absent, empty, "0" or "false" in any letter case. Failures
// leave `list` as it was: those of qt_serializer::LoadXmlDocument (a file
// holding an unpaired surrogate or another character XML 1.0 does not allow,
// even as a reference, is not well-formed: 0x8000004C), and 0x8000004A
// when the root element is not "Exclusions".
pyx::result_t LoadExclusionsFromXml(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                    ExclusionList& list);
// Replaces the paths and masks of `profile` with those of a legacy ".dat"
// file: 0, 0x80000045, 0x8000004A, 0x80010102, or 0x80000040 for anything
// else (the legacy core being absent included); the profile stays as it was
// on failure.
pyx::result_t LoadExclusionsFromDat(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                    vzm::profile_store::FileFilterProfile& profile);

} // namespace export_import
} // namespace services
