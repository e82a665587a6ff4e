#include "services/exportimport/profile_settings_json.h"

#include "services/exportimport/export_import_utils.h"

#include <base_services.h>

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/guarded.h>
#include <pyx/istorage.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>

namespace services {
namespace export_import {

namespace {

constexpr uint32_t kSerializeFlags = pyx::IStorageSerializer2::Flags::OmitUniqueId;

// An inner step's failure: the record with the message and the code's text.
#define VZM_INNER(_statement, _message) PYX_TRACE_IF_FAILED(GetTracer(), _statement, _message)

// An outer step's failure: the record with the call and the code only.
pyx::result_t Outer(pyx::result_t result, const char* file, int32_t line, const char* statement)
{
    if (PYX_FAILED(result))
        pyx::detail::TraceFailedResult(GetTracer(), file, line, statement, result, nullptr, false);
    return result;
}
#define VZM_OUTER(_statement) Outer((_statement), __FILE__, __LINE__, #_statement)

pyx::result_t GetMetainfo(pyx::IServiceLocator* locator, pyx::types::serid_t typeId,
                          const pyx::SerObjDescriptorEntry*& descriptor)
{
    pyx::objptr_t<pyx::IMetaInfoProvider> provider;
    pyx::result_t result =
        VZM_INNER(pyx::GetInterface(locator, 0, provider.Ref()),
                  "Can't get pyx::IMetaInfoProvider from ServiceLocator. Error: ");
    if (PYX_FAILED(result))
        return result;
    return VZM_INNER(provider->GetMetaInfo(typeId, &descriptor), "");
}

// `settings` paired with the descriptor of ProfileSettings.
pyx::result_t ToAnyDescrPtr(pyx::IServiceLocator* locator,
                            vzm::profile_store::ProfileSettings& settings,
                            pyx::anydescrptr_t<void>& described)
{
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    const pyx::result_t result = GetMetainfo(
        locator, pyx::SerObjId_Unqualified<vzm::profile_store::ProfileSettings>::eIID, descriptor);
    if (PYX_FAILED(result))
        return result;
    described = pyx::anydescrptr_t<void>(&settings, descriptor);
    return 0;
}

pyx::result_t SerializeToStorage(pyx::IServiceLocator* locator,
                                 const pyx::anydescrptr_t<void>& described, pyx::IStorage* storage)
{
    pyx::objptr_t<pyx::IStorageSerializer2> serializer;
    pyx::result_t result = VZM_INNER(pyx::GetInterface(locator, 0, serializer.Ref()),
                                     "Can't get pyx::IStorageSerializer2: ");
    if (PYX_FAILED(result))
        return result;
    result = VZM_INNER(serializer->Serialize(described, storage, kSerializeFlags, nullptr),
                       "Can't serialize to xml: ");
    if (PYX_FAILED(result))
        return result;
    return VZM_INNER(storage->Flush(), "Failed to flush storage: ");
}

pyx::result_t DeserializeFromStorage(pyx::IServiceLocator* locator,
                                     pyx::anydescrptr_t<void>& described, pyx::IStorage* storage)
{
    pyx::objptr_t<pyx::IStorageSerializer2> serializer;
    pyx::result_t result = VZM_INNER(pyx::GetInterface(locator, 0, serializer.Ref()),
                                     "Can't get pyx::IStorageSerializer2. Error: ");
    if (PYX_FAILED(result))
        return result;
    return VZM_INNER(serializer->Deserialize(described, storage, kSerializeFlags, nullptr), "");
}

} // namespace

pyx::result_t ExportToJsonFile(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                               const vzm::profile_store::ProfileSettings& settings)
{
    return pyx::Guarded(GetTracer(), "ExportToJsonFile: ", [&]() -> pyx::result_t {
        pyx::objptr_t<pyx::IStorage> storage;
        pyx::result_t result =
            VZM_OUTER(detail::CreateJsonFileStorage(locator, fileName, storage.Ref()));
        if (PYX_FAILED(result))
            return result;
        // The serializer reads through a mutable described pointer only.
        vzm::profile_store::ProfileSettings copy = settings;
        pyx::anydescrptr_t<void> described;
        result = VZM_OUTER(ToAnyDescrPtr(locator, copy, described));
        if (PYX_FAILED(result))
            return result;
        return VZM_OUTER(SerializeToStorage(locator, described, storage.get()));
    });
}

pyx::result_t ImportFromJsonFile(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                 vzm::profile_store::ProfileSettings& settings)
{
    return pyx::Guarded(GetTracer(), "ImportFromJsonFile: ", [&]() -> pyx::result_t {
        pyx::objptr_t<pyx::IStorage> storage;
        pyx::result_t result =
            VZM_OUTER(detail::OpenJsonFileStorage(locator, fileName, storage.Ref()));
        if (PYX_FAILED(result))
            return result;
        // Read into a copy, so that a failure halfway leaves `settings` whole.
        vzm::profile_store::ProfileSettings read = settings;
        pyx::anydescrptr_t<void> described;
        result = VZM_OUTER(ToAnyDescrPtr(locator, read, described));
        if (PYX_FAILED(result))
            return result;
        result = VZM_OUTER(DeserializeFromStorage(locator, described, storage.get()));
        if (PYX_FAILED(result))
            return result;
        settings = read;
        return 0;
    });
}

} // namespace export_import
} // namespace services
