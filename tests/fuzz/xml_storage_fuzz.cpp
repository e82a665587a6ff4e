// The XML storage's parser: any accepted document is walked value by value,
// written, and must be read again to the same text (what the storage takes
// it can give back). Opened read-only, where texts are kept otherwise, the
// same document must be taken, read and written alike.
#include <pyx_host/xml_services.h>

#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads every name and value below `node`, without recursion; what was read,
// as one text.
std::string Walk(pyx::IStorage* root)
{
    std::string seen;
    std::vector<pyx::objptr_t<pyx::IStorage>> pending{pyx::objptr_t<pyx::IStorage>(root)};
    while (!pending.empty()) {
        pyx::objptr_t<pyx::IStorage> node = pending.back();
        pending.pop_back();
        uint32_t values = 0;
        if (PYX_SUCCEEDED(node->GetValuesCount(&values)))
            for (uint32_t i = 0; i < values; ++i) {
                pyx::types::variant_t text{pyx::types::string8_t()};
                if (PYX_SUCCEEDED(node->GetValueByIndex(i, &text, 0)))
                    seen += std::string(text.Get<pyx::types::string8_t>().c_str()) + '\0';
                pyx::types::variant_t wide{pyx::string16_t()};
                node->GetValueByIndex(i, &wide, 0);
                char name[256];
                uint32_t length = sizeof(name);
                if (PYX_SUCCEEDED(node->GetValueName(i, name, &length)))
                    seen += std::string(name, length) + '\0';
            }
        pyx::types::variant_t text{pyx::types::string8_t()};
        seen += PYX_SUCCEEDED(node->GetValue("", &text, 0))
                    ? std::string(text.Get<pyx::types::string8_t>().c_str()) + "\1"
                    : std::string("\2");
        uint32_t children = 0;
        if (PYX_SUCCEEDED(node->GetNodesCount(&children)))
            for (uint32_t i = 0; i < children; ++i) {
                pyx::objptr_t<pyx::IStorage> child;
                if (PYX_SUCCEEDED(node->GetNodeByIndex(i, child.Ref())))
                    pending.push_back(child);
            }
        seen += std::to_string(values) + '/' + std::to_string(children) + '\3';
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pyx::objptr_t<pyx::IStorage> storage;
    if (PYX_FAILED(pyx_host::xml::ParseMemoryStorage(reinterpret_cast<const char*>(data), size,
                                                     false, storage.Ref())))
        return 0;
    const std::string seen = Walk(storage.get());
    std::string written;
    if (PYX_FAILED(pyx_host::xml::SaveToString(storage.get(), written)))
        std::abort();
    pyx::objptr_t<pyx::IStorage> readOnly;
    if (PYX_FAILED(pyx_host::xml::ParseMemoryStorage(reinterpret_cast<const char*>(data), size,
                                                     true, readOnly.Ref())))
        std::abort(); // taken writable, refused read-only
    std::string writtenReadOnly;
    if (Walk(readOnly.get()) != seen ||
        PYX_FAILED(pyx_host::xml::SaveToString(readOnly.get(), writtenReadOnly)) ||
        writtenReadOnly != written)
        std::abort(); // the read-only document reads or writes otherwise
    pyx::objptr_t<pyx::IStorage> again;
    if (PYX_FAILED(
            pyx_host::xml::ParseMemoryStorage(written.data(), written.size(), false, again.Ref())))
        std::abort(); // the storage wrote what it refuses to read
    std::string rewritten;
    if (PYX_FAILED(pyx_host::xml::SaveToString(again.get(), rewritten)) || rewritten != written)
        std::abort(); // a second round trip changed the document
    return 0;
}
