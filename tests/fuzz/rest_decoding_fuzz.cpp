// The REST transport's body decoding: gzip, deflate and plain bodies under a
// cap, against zlib's own one-shot decoding of the same bytes into one
// buffer of the cap's size. What decodes within the cap must come out the
// same; a body that decodes past the cap must be refused with 0x8000005C,
// a corrupt, truncated or trailing-garbage one with 0x80000059; nothing
// else may come out.
//
// Input: byte 0 picks the encoding (gzip, deflate or none), bytes 1 and 2
// the cap (in steps of 16 bytes, up to 1 MiB), the rest is the body.
#include "rest_client.h"

#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Expected
{
    pyx::result_t code = 0;
    std::string body;
};

// zlib's answer: one or more whole gzip members, or exactly one zlib
// stream, decoded into one buffer of cap + 1 bytes.
Expected Reference(bool gzip, const unsigned char* data, std::size_t size, std::size_t cap)
{
    Expected expected;
    std::unique_ptr<unsigned char[]> room(new unsigned char[cap + 1]);
    std::size_t produced = 0;
    std::size_t consumed = 0;
    bool whole = false;
    if (!gzip) {
        uLongf length = static_cast<uLongf>(cap + 1);
        uLong sourceLength = static_cast<uLong>(size);
        const int code = uncompress2(room.get(), &length, data, &sourceLength);
        produced = length;
        consumed = sourceLength;
        whole = code == Z_OK;
    } else {
        // Members one after the other until the bytes are used up.
        do {
            z_stream stream{};
            if (inflateInit2(&stream, 15 + 16) != Z_OK)
                std::abort();
            stream.next_in = const_cast<Bytef*>(data + consumed);
            stream.avail_in = static_cast<uInt>(size - consumed);
            stream.next_out = room.get() + produced;
            stream.avail_out = static_cast<uInt>(cap + 1 - produced);
            const int code = inflate(&stream, Z_FINISH);
            produced += stream.total_out;
            consumed += stream.total_in;
            inflateEnd(&stream);
            whole = code == Z_STREAM_END;
            if (!whole || produced > cap)
                break;
        } while (consumed < size);
    }
    if (produced > cap)
        expected.code = pyx::eInvalidSize;
    else if (!whole || consumed != size)
        expected.code = pyx::eMediaError;
    else
        expected.body.assign(reinterpret_cast<const char*>(room.get()), produced);
    return expected;
}

pyx::result_t Decode(const std::string& encoding, const pyx::types::string8_t& body, uint64_t cap,
                     pyx::types::string8_t& out)
{
    try {
        vzm::detail::DecodeContent(encoding, body, cap, out);
        return 0;
    } catch (...) {
        return pyx::detail::ResultFromCurrentException();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const char* const kEncodings[] = {"gzip", "deflate", "identity"};
    const std::string encoding = kEncodings[data[0] % 3];
    const std::size_t cap = 1 + (static_cast<std::size_t>(data[1]) << 8 | data[2]) * 16;
    const unsigned char* bytes = data + 3;
    const std::size_t length = size - 3;
    const pyx::types::string8_t body(reinterpret_cast<const char*>(bytes),
                                     static_cast<uint32_t>(length));

    Expected expected;
    if (encoding == "identity") {
        if (length > cap)
            expected.code = pyx::eInvalidSize;
        else
            expected.body.assign(reinterpret_cast<const char*>(bytes), length);
    } else {
        expected = Reference(encoding == "gzip", bytes, length, cap);
    }

    pyx::types::string8_t out("untouched");
    const pyx::result_t code = Decode(encoding, body, cap, out);
    if (code != expected.code)
        std::abort();
    if (code == 0) {
        if (out.size() != expected.body.size() ||
            std::memcmp(out.c_str(), expected.body.data(), out.size()) != 0)
            std::abort();
        // No room beyond the cap (short texts live in the string itself).
        if (out.capacity() > std::max<std::size_t>(cap, pyx::types::string8_t::inline_capacity))
            std::abort();
    } else if (std::string(out.c_str(), out.size()) != "untouched") {
        std::abort(); // a failure must leave the target alone
    }
    return 0;
}
