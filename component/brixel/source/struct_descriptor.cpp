#include <brixel/struct_descriptor.h>

#include <brixel/exceptions.h>

#include <pyx/results.h>

namespace brixel {
namespace helpers {

namespace {
const char* const kGetStructDescriptorFile =
    "component\\brixel\\helpers\\common\\get_struct_descriptor";
constexpr int32_t kGetStructDescriptorLine = 40;
} // namespace

const pyx::SerObjDescriptorEntry* GetStructDescriptor(pyx::IMetaInfoProvider* provider,
                                                      pyx::types::serid_t typeId)
{
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    const pyx::result_t code =
        provider ? provider->GetMetaInfo(typeId, &descriptor) : pyx::eInvalidArgument;
    if (PYX_FAILED(code) || !descriptor)
        throw SerializableObjectError(u"Can't get metainfo", typeId)
            << pyx::detail::ErrorFile(kGetStructDescriptorFile)
            << pyx::detail::ErrorLine(kGetStructDescriptorLine)
            << pyx::detail::ErrorResult(PYX_FAILED(code) ? code : pyx::eNotFound);
    return descriptor;
}

} // namespace helpers
} // namespace brixel
