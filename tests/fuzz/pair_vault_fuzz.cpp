// pair_vault's open: the bytes as a storage file, opened read-only through
// the module's factory; an accepted file is walked node by node.
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx_host/pair_vault.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" pyx::result_t pyxGetObjectFactory(pyx::IServiceLocator* locator, pyx::clsid_t classId,
                                             pyx::IObjectFactory** factory);

namespace {

// The folder is made on the first call and the path kept for the whole process, so each input
// overwrites the same file.
std::string FilePath()
{
    static const std::string path = [] {
        // A writable array, because mkdtemp puts the final name in place of the X's.
        char folder[] = "/tmp/pair_vault_fuzz.XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        return std::string(folder) + "/input.kvdb";
    }();
    return path;
}

// Visits nodes from an explicit stack, so a deeply nested file does not deepen the call stack.
// Failed reads are passed over: a damaged node may answer with an error.
void Walk(pyx::IStorage* root)
{
    std::vector<pyx::objptr_t<pyx::IStorage>> pending{pyx::objptr_t<pyx::IStorage>(root)};
    while (!pending.empty()) {
        pyx::objptr_t<pyx::IStorage> node = pending.back();
        pending.pop_back();
        uint32_t values = 0;
        if (PYX_SUCCEEDED(node->GetValuesCount(&values)))
            for (uint32_t i = 0; i < values; ++i) {
                pyx::types::variant_t value;
                node->GetValueByIndex(i, &value, 0);
            }
        uint32_t children = 0;
        // The limit is on nodes waiting at one time, not on nodes visited: with 9999 waiting, a
        // node with five children adds one and the other four are skipped.
        if (PYX_SUCCEEDED(node->GetNodesCount(&children)))
            for (uint32_t i = 0; i < children && pending.size() < 10000; ++i) {
                pyx::objptr_t<pyx::IStorage> child;
                if (PYX_SUCCEEDED(node->GetNodeByIndex(i, child.Ref())))
                    pending.push_back(child);
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FilePath();
    FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input passes, since 0 bytes written equals its size. fclose is checked too, as
    // buffered bytes may fail to reach the file only then.
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();

    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    {
        // This scope releases the storage and both factories before the blocks are counted; held
        // any longer, their memory could count as a leak.
        pyx::objptr_t<pyx::IObjectFactory> objectFactory;
        pyx::objptr_t<pyx_host::IKeyValueStorageFactory> factory;
        if (PYX_FAILED(pyxGetObjectFactory(&locator, pyx_host::kKeyValueStorageFactoryClassId,
                                           objectFactory.Ref())) ||
            PYX_FAILED(
                objectFactory->CreateInstance(&locator, pyx_host::IKeyValueStorageFactory::IID,
                                              reinterpret_cast<void**>(factory.Ref().get()))))
            std::abort();
        // Widens byte by byte, which is right only while the path is ASCII.
        std::u16string wide(path.begin(), path.end());
        pyx::objptr_t<pyx::IStorage> root;
        if (PYX_SUCCEEDED(factory->OpenStorage(pyx::string16_t(wide.c_str()),
                                               pyx_host::IKeyValueStorageFactory::kReadOnly,
                                               root.Ref())))
            Walk(root.get());
    }
    locator.Withdraw(pyx::IAllocator::IID);
    // Reached after a refused open as well, so the error paths must also give back every block.
    if (allocator.LiveBlocks() != 0)
        std::abort();
    return 0;
}
