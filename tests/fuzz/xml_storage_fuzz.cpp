// The XML storage's parser: any accepted document is walked value by value,
// written, and must be read again to the same text (what the storage takes
// it can give back).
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

// Reads every name and value below `node`, without recursion.
void Walk(pyx::IStorage* root)
{
    std::vector<pyx::objptr_t<pyx::IStorage>> pending{pyx::objptr_t<pyx::IStorage>(root)};
    while (!pending.empty()) {
        pyx::objptr_t<pyx::IStorage> node = pending.back();
        pending.pop_back();
        uint32_t values = 0;
        if (PYX_SUCCEEDED(node->GetValuesCount(&values)))
            for (uint32_t i = 0; i < values; ++i) {
                pyx::types::variant_t text{pyx::types::string8_t()};
                node->GetValueByIndex(i, &text, 0);
                pyx::types::variant_t wide{pyx::string16_t()};
                node->GetValueByIndex(i, &wide, 0);
                char name[256];
                uint32_t length = sizeof(name);
                node->GetValueName(i, name, &length);
            }
        uint32_t children = 0;
        if (PYX_SUCCEEDED(node->GetNodesCount(&children)))
            for (uint32_t i = 0; i < children; ++i) {
                pyx::objptr_t<pyx::IStorage> child;
                if (PYX_SUCCEEDED(node->GetNodeByIndex(i, child.Ref())))
                    pending.push_back(child);
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pyx::objptr_t<pyx::IStorage> storage;
    if (PYX_FAILED(pyx_host::xml::ParseMemoryStorage(reinterpret_cast<const char*>(data), size,
                                                     false, storage.Ref())))
        return 0;
    Walk(storage.get());
    std::string written;
    if (PYX_FAILED(pyx_host::xml::SaveToString(storage.get(), written)))
        std::abort();
    pyx::objptr_t<pyx::IStorage> again;
    if (PYX_FAILED(
            pyx_host::xml::ParseMemoryStorage(written.data(), written.size(), false, again.Ref())))
        std::abort(); // the storage wrote what it refuses to read
    std::string rewritten;
    if (PYX_FAILED(pyx_host::xml::SaveToString(again.get(), rewritten)) || rewritten != written)
        std::abort(); // a second round trip changed the document
    return 0;
}
