// The back end of the encryption engine: protects bytes and turns protected
// bytes back.
#pragma once

#include <framework/idisposable.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framework {
namespace services {

// A back end reports failure only through a non-zero answer, never by
// throwing (memory exhaustion aside), and leaves `out` as it was then.
class IEncryptionService : public framework::IDisposable
{
public:
    // Whether this back end really protects data.
    virtual bool IsEnabled() = 0;
    // Protects `size` bytes at `data` (null when size is 0); 0 on success
    // with the protected bytes in `out`.
    virtual int Encode(const void* data, size_t size, std::vector<uint8_t>& out) = 0;
    // The reverse of Encode, same conventions.
    virtual int Decode(const void* data, size_t size, std::vector<uint8_t>& out) = 0;
};

} // namespace services
} // namespace framework
