// The service manager's manifests: the grammar reader on any text (no file
// is touched).
#include "manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    brixel_host::Manifest manifest;
    manifest.path = "fuzz.pyxsm";
    manifest.folder = "/nonexistent";
    std::string error;
    const pyx::result_t parsed = brixel_host::ParseManifest(
        std::string(reinterpret_cast<const char*>(data), size), manifest, error);
    if (PYX_FAILED(parsed) && error.empty())
        std::abort(); // a refusal names its line and reason
    return 0;
}
