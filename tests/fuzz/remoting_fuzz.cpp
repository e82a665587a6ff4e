// Remoting demarshalling: the bytes of a message read as every fixture
// structure by the remoting serializer; what was read is written again and
// released.
#include <pyx_host/remoting_loopback.h>

#include <pyx/anydescrptr.h>
#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx/results.h>

#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    testsupport::SerializationServices services;
    const auto descriptors = testsupport::rt::AllDescriptors();
    for (const pyx::SerObjDescriptorEntry* entry : descriptors)
        services.registry.Register(entry);
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    if (PYX_FAILED(
            pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref())))
        std::abort();
    // The first byte picks the structure, the rest is the message.
    const pyx::SerObjDescriptorEntry* descriptor = descriptors[data[0] % descriptors.size()];
    pyx::anydescrptr_holder_t<void> value;
    value.Take(descriptor->helper->Create(nullptr, testsupport::rt::FixtureAllocator()), descriptor,
               testsupport::rt::FixtureAllocator());
    pyx::remoting::RemotingTarget target{value.get(), descriptor, nullptr};
    uint32_t consumed = 0;
    const pyx::result_t read = serializer->DeserializeBlock(
        {data + 1, data + size}, target, &consumed, pyx::remoting::kDeserializeFlags);
    if (target.object)
        target.object->Release();
    if (PYX_SUCCEEDED(read)) {
        if (consumed > size - 1)
            std::abort(); // read past the message
        void* block = nullptr;
        uint32_t written = 0;
        if (PYX_SUCCEEDED(serializer->SerializeBlock(value.get(), descriptor, &services.allocator,
                                                     &block, &written)))
            services.allocator.Free(block);
    }
    return 0;
}
