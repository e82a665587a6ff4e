// The registry stand-in's hive files. The input is the body of a file
// (after the magic, before the digest): the target seals it with the right
// digest so that the reader's structure checks are reached, and also reads
// the input as a whole file. An accepted hive is written again and must
// read back to the same bytes.
#include "registry_hive.h"

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(const std::vector<uint8_t>& file)
{
    const auto root = win32::internal::ParseHive(file.data(), file.size());
    if (!root)
        return;
    const std::vector<uint8_t> written = win32::internal::SerializeHive(*root);
    const auto again = win32::internal::ParseHive(written.data(), written.size());
    if (!again || win32::internal::SerializeHive(*again) != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check(std::vector<uint8_t>(data, data + size));

    static const char kMagic[8] = {'V', 'Z', 'M', 'H', 'I', 'V', 'E', '\0'};
    std::vector<uint8_t> file(kMagic, kMagic + sizeof kMagic);
    file.insert(file.end(), data, data + size);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(file.data(), file.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        std::abort();
    file.insert(file.end(), digest, digest + length);
    Check(file);
    return 0;
}
