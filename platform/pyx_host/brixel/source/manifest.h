// Manifests: the text files that tell the service manager which modules to
// load, which classes they offer and which objects to create at start. The
// format is documented in docs/manifests.md.
#pragma once

#include <pyx/base.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brixel_host {

// An object the service manager creates when it starts.
struct StartObject
{
    enum Kind
    {
        kService,     // registered under `key` for `iids`
        kMetaInfo,    // a type-descriptor registry asked by the metadata provider
        kLazyService, // like kService, but created on its first look-up
    };
    Kind kind = kService;
    pyx::clsid_t clsid = 0;
    uint32_t key = 0;             // services (lazy or not) only
    std::vector<pyx::iid_t> iids; // services (lazy or not) only
    int line = 0;
};

struct ModuleEntry
{
    std::string path;     // as written in the manifest
    std::string resolved; // absolute, without symbolic links; set by ResolveModules
    std::vector<pyx::clsid_t> classes;
    std::vector<StartObject> objects; // in the order of the manifest
    int line = 0;
};

struct Manifest
{
    std::string path;   // the manifest file, as given
    std::string folder; // the folder module paths are relative to
    std::vector<ModuleEntry> modules;
};

// Reads the grammar of `text`. On failure returns 0x80000046 (0x80000067
// for a class that two of its modules offer or a module path written
// twice) and sets `error` to
// "<manifest path>:<line>: <reason>". Touches no file.
pyx::result_t ParseManifest(const std::string& text, Manifest& manifest, std::string& error);

// What no single manifest can tell: across all of `manifests`, a class
// offered by two modules or a module file named twice (by its resolved path
// when it has one) answers 0x80000067 with `error` naming both places.
pyx::result_t CheckManifests(const std::vector<Manifest>& manifests, std::string& error);

// Resolves every module path against the manifest's folder: the file must
// exist (0x80010112 otherwise) and, after symbolic links are followed, lie
// inside that folder (0x80000045 otherwise).
pyx::result_t ResolveModules(Manifest& manifest, std::string& error);

// Reads, parses and resolves the manifest file `path` (UTF-8). A file that
// cannot be read gives the mapped system error (0x80010102 when missing);
// files above 1 MiB are refused with 0x8000005C.
pyx::result_t LoadManifest(const std::string& path, Manifest& manifest, std::string& error);

} // namespace brixel_host
