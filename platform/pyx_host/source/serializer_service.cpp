/*
 * Creates a storage serializer for the given locator and hands it out as a plain pyx::IObject; the
 * out pointer is written only once creation has succeeded, so a failed call leaves the caller's
 * variable as it was.
 */
#include <pyx_host/xml_services.h>

#include <pyx/istorage.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

namespace pyx_host {

pyx::result_t CreateStorageSerializerService(pyx::IServiceLocator* locator,
                                             pyx::IObject** serializer)
{
    if (!serializer)
        return pyx::eInvalidArgument;
    pyx::IStorageSerializer* created = nullptr;
    const pyx::result_t code = pyx::StorageSerializer::Create(locator, &created);
    if (PYX_FAILED(code))
        return code;
    // Both keys are answered by the object itself (QueryInterface).
    *serializer = created;
    return pyx::sOK;
}

} // namespace pyx_host
