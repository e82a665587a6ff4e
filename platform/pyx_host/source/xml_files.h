// Reading and writing whole documents: byte streams and files.
#pragma once

#include <pyx/base.h>
#include <pyx/iio.h>
#include <pyx/xml_storage.h>

#include <cstdint>

#include <string>

namespace pyx_host {
namespace xml {

// All bytes of `io` from its beginning; the stream's code on failure, and
// 0x8000005C, before anything is read when the stream's size says so, for
// a stream of more than `limit` bytes.
pyx::result_t ReadStream(pyx::IIO* io, std::string& bytes,
                         uint64_t limit = pyx::kMaxXmlDocumentSize);
// `text` written from position 0, the stream then cut to its length and
// flushed; the stream's code on failure (0x80000062 when it takes nothing).
pyx::result_t WriteStream(pyx::IIO* io, const std::string& text);

// The content of the file `path` (UTF-8), failures as the platform maps
// them (0x80010102 for a missing file); 0x8000005C for more than `limit`
// bytes (a device or pipe is read up to the limit).
pyx::result_t ReadWholeFile(const std::string& path, std::string& bytes,
                            uint64_t limit = pyx::kMaxXmlDocumentSize);
// Replaces the file's content by writing a temporary file beside it and
// renaming it over the file, so that a failure leaves the old content
// whole. The file keeps its permission bits (0644 for a new file).
pyx::result_t ReplaceFile(const std::string& path, const std::string& text);

} // namespace xml
} // namespace pyx_host
