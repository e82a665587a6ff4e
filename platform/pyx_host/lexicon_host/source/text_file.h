// The text files of the localization manager and the filling of parameters.
#pragma once

#include <pyx_host/lexicon_host.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace lexicon_host {

// The texts of one culture and scope, by key.
using TextSet = std::unordered_map<std::u16string, std::u16string>;

// Why a text file was refused, and where (1-based; 0 when it is the whole
// file, such as its size).
struct TextFileError
{
    uint32_t line = 0;
    uint32_t column = 0;
    std::string message;
};

constexpr uint64_t kMaxTextFileBytes = 8ull * 1024 * 1024;

// Reads the UTF-8 JSON object of texts at `path` into `texts`. A missing
// file gives no texts and succeeds. False, with `error` filled, for a file
// that cannot be read, is over 8 MiB, is not a flat object of strings, holds
// an empty or repeated key or is not valid UTF-8.
bool LoadTextFile(const std::string& path, TextSet& texts, TextFileError& error);

// `text` with each "%name%" (name of [A-Za-z0-9_.]) replaced by the value
// `resolver` gives for it and each "%%" by "%". Each distinct name is asked
// once, in order of first occurrence; a name the resolver cannot supply, and
// every name when there is no resolver, stays as written. Any other "%" is
// kept.
std::u16string FillParameters(const std::u16string& text, IParamResolver* resolver);

} // namespace lexicon_host
