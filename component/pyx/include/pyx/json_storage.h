// JSON texts as storage trees: the host's JSON storage factory, which the
// service locator offers under 0x2D52630A, over a byte stream. The mapping
// of nodes and values to the text is docs/json-storage.md.
//
//     pyx::objptr_t<pyx::IStorage> storage;
//     factory->CreateJsonStorage(io.get(), pyx::kDefaultJsonSettings, storage.Ref());
#pragma once

#include <pyx/iio.h>
#include <pyx/istorage.h>

#include <cstddef>
#include <cstdint>

namespace pyx {

// How a JSON storage is kept.
struct JsonSettings
{
    // Reserved; must be 0.
    uint32_t flags;
    // Spaces of indentation per nesting level of the written text; 0 writes
    // the document on one line.
    uint32_t indent;
    // The layout of the text; 1 is the only one.
    uint16_t version;
};

// What the product's export and import files use.
constexpr JsonSettings kDefaultJsonSettings{0, 2, 1};

// Documents larger than this are refused before they are parsed.
constexpr size_t kMaxJsonDocumentSize = 64u * 1024u * 1024u;
// The deepest nesting of storage nodes (the root node is level 1).
constexpr uint32_t kMaxJsonNodeDepth = 512;

class IJsonStorageFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x2D52630Au;

    // A new, empty document whose Flush writes it to `io` (from position 0,
    // the stream then cut to the text and flushed). The storage keeps its
    // own reference to the stream. 0x80000046 for settings other than the
    // documented ones or null arguments.
    virtual result_t CreateJsonStorage(IIO* io, const JsonSettings& settings,
                                       IStorage** storage) = 0;
    // The document in `io`. `readOnly`: the storage refuses every change
    // with 0x80000045 and its Flush writes nothing; otherwise Flush writes
    // the document back to `io`. A stream larger than kMaxJsonDocumentSize
    // answers 0x8000005C; text that is not such a document, or nests nodes
    // deeper than kMaxJsonNodeDepth, 0x80000046.
    virtual result_t OpenJsonStorage(IIO* io, bool readOnly, const JsonSettings& settings,
                                     IStorage** storage) = 0;

protected:
    ~IJsonStorageFactory() = default;
};

} // namespace pyx
