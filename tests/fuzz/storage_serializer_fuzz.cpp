// The storage serializer's restore: a document read by the XML storage is
// restored as every fixture structure, each restored structure stored again
// and released; nothing may leak.
#include <pyx_host/xml_services.h>

#include <pyx/anydescrptr.h>
#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Parses the input once into a storage, then runs that one storage through a single serializer for
// each pair of fixture descriptor and flag value. Input the parser refuses ends the run before any
// service is set up. Restore and store errors are tolerated, so a run fails only through a crash,
// a failed setup call or blocks still live at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pyx::objptr_t<pyx::IStorage> storage;
    if (PYX_FAILED(pyx_host::xml::ParseMemoryStorage(reinterpret_cast<const char*>(data), size,
                                                     true, storage.Ref())))
        return 0;
    testsupport::SerializationServices services;
    for (const pyx::SerObjDescriptorEntry* entry : testsupport::rt::AllDescriptors())
        services.registry.Register(entry);
    {
        // The serializer lives in this inner block so that its references are gone before the live
        // blocks are counted.
        pyx::objptr_t<pyx::IStorageSerializer> serializer;
        if (PYX_FAILED(pyx::StorageSerializer::Create(&services.locator, serializer.Ref())))
            std::abort();
        pyx::objptr_t<pyx::IStorageSerializer2> serializer2;
        if (PYX_FAILED(pyx::QueryInterface(serializer, serializer2.Ref())))
            std::abort();
        for (const pyx::SerObjDescriptorEntry* descriptor : testsupport::rt::AllDescriptors()) {
            for (uint32_t flags : {0u, uint32_t(pyx::IStorageSerializer2::Flags::OmitUniqueId)}) {
                pyx::anydescrptr_t<void> target(nullptr, descriptor);
                pyx::objptr_t<pyx::IObject> errors;
                // A failed restore gets no holder, so blocks it left behind stay live and trip the
                // final count.
                if (PYX_FAILED(
                        serializer2->Deserialize(target, storage.get(), flags, errors.Ref())) ||
                    !target.get())
                    continue;
                pyx::anydescrptr_holder_t<void> restored;
                // The holder frees the structure at the end of this pass, with the allocator the
                // restore reported in target.
                restored.Take(target.get(), descriptor, target.allocator());
                pyx::objptr_t<pyx::IStorage> copy;
                if (PYX_FAILED(pyx_host::xml::CreateMemoryStorage("root", copy.Ref())))
                    std::abort();
                pyx::objptr_t<pyx::IObject> storeErrors;
                // The result is ignored, since a restored structure may be refused here.
                serializer2->Serialize(pyx::anydescrptr_t<void>(restored.get(), descriptor),
                                       copy.get(), flags, storeErrors.Ref());
            }
        }
    }
    if (services.allocator.LiveBlocks() != 0)
        std::abort(); // a structure of the serializer's allocator was left behind
    return 0;
}
