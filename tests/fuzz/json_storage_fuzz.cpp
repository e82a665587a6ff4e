// The JSON storage, reader and writer. The first byte chooses:
// - even: the input is a document. What opens is written (indented and on
//   one line), both texts open again to the same tree, and writing that
//   tree gives the same text.
// - odd: the input is a list of changes (create a node, set a value, go
//   up), with names and values of any bytes. Whatever the storage took is
//   written, opens again, and is the same tree: no write answers success
//   for a document the reader then refuses.
#include <pyx_host/json_services.h>

#include <pyx/istorage.h>
#include <pyx/json_storage.h>
#include <pyx/memio.h>
#include <pyx/objclient.h>
#include <pyx/results.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using pyx::types::string8_t;
using pyx::types::variant_t;

pyx::objptr_t<pyx::IJsonStorageFactory> Factory()
{
    static pyx::objptr_t<pyx::IJsonStorageFactory> factory = [] {
        pyx::objptr_t<pyx::IObject> object;
        if (PYX_FAILED(pyx_host::CreateJsonStorageFactory(nullptr, object.Ref())))
            std::abort();
        return pyx::QueryInterface<pyx::IJsonStorageFactory>(object.get());
    }();
    return factory;
}

// The storage over `text`, or null when it does not open.
pyx::objptr_t<pyx::IStorage> Open(const std::string& text)
{
    string8_t bytes(text.data(), static_cast<uint32_t>(text.size()));
    pyx::objptr_t<pyx::IIO> io;
    if (PYX_FAILED(pyx::memory_io::CreateMemoryIO(&bytes, io.Ref())))
        std::abort();
    pyx::objptr_t<pyx::IStorage> storage;
    if (PYX_FAILED(
            Factory()->OpenJsonStorage(io.get(), true, pyx::kDefaultJsonSettings, storage.Ref())))
        return pyx::objptr_t<pyx::IStorage>();
    return storage;
}

std::string Text(pyx::IStorage* storage, uint32_t indent)
{
    std::string text;
    if (PYX_FAILED(pyx_host::json::SaveToString(storage, indent, text)))
        std::abort();
    return text;
}

// Writes `storage`, opens what was written and checks that it is the same
// tree, both ways of writing.
void CheckWrittenOpensEqual(pyx::IStorage* storage)
{
    const std::string indented = Text(storage, 2);
    const std::string compact = Text(storage, 0);
    for (const std::string* text : {&indented, &compact}) {
        pyx::objptr_t<pyx::IStorage> again = Open(*text);
        if (!again)
            std::abort(); // written, and refused by the reader
        if (Text(again.get(), 2) != indented || Text(again.get(), 0) != compact)
            std::abort(); // read back as another tree
    }
}

struct Reader
{
    const uint8_t* p;
    const uint8_t* end;
    bool More() const { return p < end; }
    uint8_t Byte() { return p < end ? *p++ : 0; }
    std::string Bytes()
    {
        const size_t length = std::min<size_t>(Byte() % 16, static_cast<size_t>(end - p));
        std::string text(reinterpret_cast<const char*>(p), length);
        p += length;
        return text;
    }
};

void RunChanges(const uint8_t* data, size_t size)
{
    string8_t bytes;
    pyx::objptr_t<pyx::IIO> io;
    if (PYX_FAILED(pyx::memory_io::CreateMemoryIO(&bytes, io.Ref())))
        std::abort();
    pyx::objptr_t<pyx::IStorage> root;
    if (PYX_FAILED(Factory()->CreateJsonStorage(io.get(), pyx::kDefaultJsonSettings, root.Ref())))
        std::abort();
    std::vector<pyx::objptr_t<pyx::IStorage>> path{root};
    Reader in{data, data + size};
    while (in.More()) {
        const uint8_t op = in.Byte();
        // Names come as C strings: a NUL byte ends them.
        const std::string name = in.Bytes().c_str();
        switch (op % 4) {
        case 0: {
            pyx::objptr_t<pyx::IStorage> child;
            if (PYX_SUCCEEDED(path.back()->CreateNode(name.c_str(), child.Ref())) &&
                path.size() < 64)
                path.push_back(child);
            break;
        }
        case 1: {
            const std::string text = in.Bytes();
            const variant_t value(string8_t(text.data(), static_cast<uint32_t>(text.size())));
            path.back()->SetValue(name.c_str(), &value, 0);
            break;
        }
        case 2: {
            const std::string text = in.Bytes();
            pyx::string16_t wide;
            for (size_t i = 0; i + 1 < text.size(); i += 2)
                wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(text[i]) |
                                                     static_cast<uint8_t>(text[i + 1]) << 8));
            const variant_t value(wide);
            path.back()->SetValue(name.c_str(), &value, 0);
            break;
        }
        default:
            if (path.size() > 1)
                path.pop_back();
        }
    }
    if (PYX_FAILED(root->Flush()))
        std::abort();
    const std::string flushed(bytes.data(), bytes.size());
    if (flushed != Text(root.get(), 2))
        std::abort();
    CheckWrittenOpensEqual(root.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2) {
        RunChanges(data + 1, size - 1);
        return 0;
    }
    pyx::objptr_t<pyx::IStorage> storage =
        Open(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (storage)
        CheckWrittenOpensEqual(storage.get());
    return 0;
}
