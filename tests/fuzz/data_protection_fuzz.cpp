// Data protection: any blob is either refused or gives bytes; a blob that
// was accepted, protected again and turned back gives the same bytes.
#include <win32/data_protection.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/data_protection_fuzz.XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    setenv("VZM_DATA_PROTECTION_DIR", (std::string(folder) + "/keys").c_str(), 1);
    std::vector<uint8_t> blob;
    if (!win32::ProtectData("seed", 4, blob)) // makes the key
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> plain;
    if (!win32::UnprotectData(data, size, plain)) {
        // Inputs are mostly foreign blobs: protect the bytes instead and
        // check that they come back.
        std::vector<uint8_t> blob;
        if (!win32::ProtectData(size ? data : nullptr, size, blob))
            std::abort();
        std::vector<uint8_t> back;
        if (!win32::UnprotectData(blob.data(), blob.size(), back) ||
            back != std::vector<uint8_t>(data, data + size))
            std::abort();
        return 0;
    }
    std::vector<uint8_t> blob;
    std::vector<uint8_t> back;
    if (!win32::ProtectData(plain.empty() ? nullptr : plain.data(), plain.size(), blob) ||
        !win32::UnprotectData(blob.data(), blob.size(), back) || back != plain)
        std::abort();
    return 0;
}
