#include <framework/profile/profile.h>

#include <base_services.h>
#include <brixel/struct_descriptor.h>
#include <pyx/objclient.h>
#include <pyx/storage_serializer.h>

namespace framework {
namespace detail {

pyx::anydescrptr_holder_t<void> MakeDescribedCopy(const void* object, pyx::types::serid_t typeId)
{
    pyx::IServiceLocator* locator = GetServiceLocator();
    const pyx::objptr_t<pyx::IAllocator> allocator = pyx::GetInterface<pyx::IAllocator>(locator);
    const pyx::objptr_t<pyx::IMetaInfoProvider> provider =
        pyx::GetInterface<pyx::IMetaInfoProvider>(locator);
    const pyx::SerObjDescriptorEntry* descriptor =
        brixel::helpers::GetStructDescriptor(provider.get(), typeId);
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(object, descriptor, allocator.get());
    return holder;
}

bool DescribedEqual(const pyx::SerObjDescriptorEntry* descriptor, const void* first,
                    const void* second)
{
    // The comparison walks the descriptor only; the serializer's storage
    // side is never used, so one over the root locator serves every call.
    pyx::objptr_t<pyx::StorageSerializer> comparer(new pyx::StorageSerializer(GetServiceLocator()));
    const pyx::result_t result = comparer->CompareStruct(descriptor, first, second);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "Profile: the structures cannot be compared";
    return result == pyx::sOK;
}

} // namespace detail
} // namespace framework
