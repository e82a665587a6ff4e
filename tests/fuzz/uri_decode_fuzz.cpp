// Percent-decoding of any bytes: the decoder over a pointer range and over a
// single-pass stream agree with a plain reading of its rule, both encoders
// decode back to the bytes they were given, and the text check refuses
// exactly what holds a zero byte or is not UTF-8.
#include <vzm_common/uri_utils.h>

#include <pyx/textconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The rule as the header states it: "%" and two hexadecimal digits are the
// byte they name, everything else stands as it is.
std::string Reference(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 &&
            Hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Strict UTF-8 by the framework's own decoder.
bool StrictUtf8(std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        uint32_t codePoint = 0;
        const uint32_t used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0)
            return false;
        p += used;
    }
    return true;
}

bool OnlyEncoderBytes(const std::string& encoded, bool keepsSlash, bool upper)
{
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            if (i + 2 >= encoded.size() || Hex(encoded[i + 1]) < 0 || Hex(encoded[i + 2]) < 0)
                return false;
            for (int k = 1; k <= 2; ++k) {
                const char digit = encoded[i + k];
                if ((upper && digit >= 'a' && digit <= 'f') ||
                    (!upper && digit >= 'A' && digit <= 'F'))
                    return false;
            }
            i += 2;
            continue;
        }
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                                (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || (keepsSlash && c == '/');
        if (!unreserved)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string expected = Reference(text);

    std::string fromRange;
    vzm_common::UriDecode(text.begin(), text.end(), std::back_inserter(fromRange));
    if (fromRange != expected)
        std::abort(); // the decoder breaks its own rule

    // The same bytes read once each, as from a stream.
    std::istringstream stream{std::string(text)};
    std::string fromStream;
    vzm_common::UriDecode(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>(),
                          std::back_inserter(fromStream));
    if (fromStream != expected)
        std::abort(); // a single-pass range decodes to something else

    // Every byte survives either encoder.
    const std::string encoded = vzm_common::UriEncodeText(text);
    const std::string component = vzm_common::UriEncodeComponentText(text);
    if (!OnlyEncoderBytes(encoded, true, false) || !OnlyEncoderBytes(component, false, true))
        std::abort(); // an encoder let a reserved byte through
    for (const std::string* form : {&encoded, &component}) {
        std::string back;
        vzm_common::UriDecode(form->begin(), form->end(), std::back_inserter(back));
        if (back != text)
            std::abort(); // encoding does not decode back
    }

    // The text check: a zero byte or malformed UTF-8 is refused, nothing else.
    const bool acceptable = expected.find('\0') == std::string::npos && StrictUtf8(expected);
    if (vzm_common::IsValidUtf8(expected) != StrictUtf8(expected))
        std::abort(); // two UTF-8 checks disagree
    try {
        if (vzm_common::UriDecodeText(text) != expected || !acceptable)
            std::abort();
    } catch (const std::invalid_argument&) {
        if (acceptable)
            std::abort(); // a good text refused
    }
    return 0;
}
