#include "services/exportimport/export_import_utils.h"

#include <base_services.h>

#include <pyx/file_io.h>
#include <pyx/guarded.h>
#include <pyx/json_storage.h>
#include <pyx/objclient.h>
#include <pyx/trace.h>
#include <pyx/xml_storage.h>

#include <string>

namespace services {
namespace export_import {
namespace detail {

namespace {

// One record for the process: the settings the product's files are written
// with.
const pyx::JsonSettings& JsonSettings()
{
    static const pyx::JsonSettings settings = pyx::kDefaultJsonSettings;
    return settings;
}

// Traced failures name the call as written here.
#define VZM_STEP(_statement, _message) PYX_TRACE_IF_FAILED(GetTracer(), _statement, _message)

pyx::result_t OpenFile(const pyx::string16_t& fileName, uint32_t access, uint32_t mode,
                       pyx::objptr_t<pyx::IIO>& io)
{
    return VZM_STEP(pyx::CreateIOFromFile(fileName, access, mode, 0, io.Ref()),
                    "Can't create file for storage. Error: ");
}

} // namespace

pyx::result_t CreateJsonFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                    pyx::IStorage** storage)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        pyx::objptr_t<pyx::IIO> io;
        pyx::result_t result =
            OpenFile(fileName, pyx::WriteAccess | pyx::ShareRead, pyx::CreateAlways, io);
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<pyx::IJsonStorageFactory> factory;
        result = VZM_STEP(pyx::GetInterface(locator, 0, factory.Ref()),
                          "Can't get pyx::IJsonStorageFactory. Error: ");
        if (PYX_FAILED(result))
            return result;
        return VZM_STEP(factory->CreateJsonStorage(io.get(), JsonSettings(), storage),
                        "Can't create json storage from iio: ");
    });
}

pyx::result_t OpenJsonFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                  pyx::IStorage** storage)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        pyx::objptr_t<pyx::IIO> io;
        pyx::result_t result = OpenFile(
            fileName, pyx::ReadAccess | pyx::ShareRead | pyx::ShareWrite, pyx::OpenExisting, io);
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<pyx::IJsonStorageFactory> factory;
        result = VZM_STEP(pyx::GetInterface(locator, 0, factory.Ref()),
                          "Can't get pyx::IJsonStorageFactory. Error: ");
        if (PYX_FAILED(result))
            return result;
        return VZM_STEP(factory->OpenJsonStorage(io.get(), true, JsonSettings(), storage),
                        "Can't open json storage. Error: ");
    });
}

pyx::result_t CreateXmlFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                   pyx::IStorage** storage)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        pyx::objptr_t<pyx::IIO> io;
        pyx::result_t result =
            OpenFile(fileName, pyx::WriteAccess | pyx::ShareRead, pyx::CreateAlways, io);
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<pyx::IXmlStorageFactory> factory;
        result = VZM_STEP(pyx::GetInterface(locator, 0, factory.Ref()),
                          "Can't get pyx::IXmlStorageFactory. Error: ");
        if (PYX_FAILED(result))
            return result;
        return VZM_STEP(factory->CreateXmlStorageFromIO(io.get(), false, storage),
                        "Can't create xml storage from iio: ");
    });
}

pyx::result_t OpenXmlFileStorage(pyx::IServiceLocator* locator, const pyx::string16_t& fileName,
                                 pyx::IStorage** storage)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        pyx::objptr_t<pyx::IXmlStorageFactory> factory;
        pyx::result_t result = VZM_STEP(pyx::GetInterface(locator, 0, factory.Ref()),
                                        "Can't get pyx::IXmlStorageFactory. Error: ");
        if (PYX_FAILED(result))
            return result;
        const std::u16string name(fileName.data(), fileName.size());
        return VZM_STEP(factory->CreateXmlStorageFromFile(name.c_str(), false, storage),
                        "Can't create file for storage. Error: ");
    });
}

} // namespace detail
} // namespace export_import
} // namespace services
