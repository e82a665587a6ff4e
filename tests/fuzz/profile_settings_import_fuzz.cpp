// The import of a profile's settings from any JSON file, over the host's JSON
// storage, the storage serializer and the real descriptors: a refused file
// leaves the settings as they were; settings that were imported export,
// import again to equal settings, and export again to the same bytes.
#include "profile_store_schema/source/registry.h"
#include "services/exportimport/profile_settings_json.h"

#include <profile_store_schema/structures.h>

#include <pyx_host/json_services.h>
#include <pyx_host/xml_services.h>

#include <pyx/json_storage.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/meta_info.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using vzm::profile_store::ProfileSettings;

struct Services
{
    testsupport::SerializationServices base;
    pyx::objptr_t<pyx::IObject> json;
    pyx::objptr_t<pyx::IObject> serializer;
    pyx::objptr_t<pyx::StorageSerializer> comparer;
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    std::string folder;

    Services()
    {
        const pyx::StructRegistryTable& table =
            vzm::profile_store::SDMapNamespace::RegistryTable::Get();
        for (uint32_t i = 0; i < table.count; ++i)
            base.registry.Register(table.pairs[i].descriptor);
        if (PYX_FAILED(base.registry.GetMetaInfo(pyx::SerObjId_Unqualified<ProfileSettings>::eIID,
                                                 &descriptor)) ||
            PYX_FAILED(pyx_host::CreateJsonStorageFactory(&base.locator, json.Ref())) ||
            PYX_FAILED(pyx_host::CreateStorageSerializerService(&base.locator, serializer.Ref())))
            std::abort();
        Serve(json, pyx::IJsonStorageFactory::IID);
        Serve(serializer, pyx::IStorageSerializer2::IID);
        comparer = new pyx::StorageSerializer(&base.locator);
        char pattern[] = "/tmp/profile_settings_import_fuzz.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
    }

    void Serve(const pyx::objptr_t<pyx::IObject>& object, pyx::iid_t iid)
    {
        pyx::IObject* face = nullptr;
        if (PYX_FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(&face))))
            std::abort();
        base.locator.Serve(iid, face);
        face->Release(); // the object keeps it alive
    }

    bool Equal(const ProfileSettings& a, const ProfileSettings& b)
    {
        return comparer->CompareStruct(descriptor, &a, &b) == 0;
    }

    pyx::string16_t File(const char* name) const
    {
        const std::string path = folder + "/" + name;
        return pyx::string16_t(std::u16string(path.begin(), path.end()).c_str());
    }
    std::string Bytes(const char* name) const
    {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

Services& TheServices()
{
    static Services* services = [] {
        Services* made = new Services();
        // The files of this run go with it.
        std::atexit([] { std::filesystem::remove_all(TheServices().folder); });
        return made;
    }();
    return *services;
}

// Settings that differ from the defaults in every part.
ProfileSettings Base()
{
    ProfileSettings settings;
    settings.protectionSettings.scanLevel = 2;
    settings.protectionSettings.scanSettings.scanArchives = true;
    settings.protectionSettings.scanSettings.maxRecursionDepth = 7;
    settings.protectionSettings.actions.forInfected = 4;
    settings.fileFilter.isCaseSensitive = true;
    settings.fileFilter.extensions.push_back(pyx::types::string16_t(u"exe"));
    vzm::profile_store::FileFilterPath path;
    path.isRecursive = true;
    path.path = u"C:\\Temp";
    settings.fileFilter.paths.push_back(path);
    settings.fileFilter.excludeMasks.push_back(pyx::types::string16_t(u"*.tmp"));
    settings.scanArea.networkDisks = true;
    return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Services& env = TheServices();
    env.base.tracer.Clear();
    {
        std::ofstream out(env.folder + "/in.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }
    namespace ei = services::export_import;
    ProfileSettings imported = Base();
    if (PYX_FAILED(ei::ImportFromJsonFile(&env.base.locator, env.File("in.json"), imported))) {
        if (!env.Equal(imported, Base()))
            std::abort(); // a refused file changed the settings
        return 0;
    }
    if (PYX_FAILED(ei::ExportToJsonFile(&env.base.locator, env.File("out.json"), imported)))
        std::abort(); // imported settings cannot be exported
    ProfileSettings again = Base();
    if (PYX_FAILED(ei::ImportFromJsonFile(&env.base.locator, env.File("out.json"), again)))
        std::abort(); // an exported file is refused
    if (!env.Equal(again, imported))
        std::abort(); // the export does not carry the settings
    if (PYX_FAILED(ei::ExportToJsonFile(&env.base.locator, env.File("again.json"), again)) ||
        env.Bytes("again.json") != env.Bytes("out.json"))
        std::abort(); // equal settings export to different files
    return 0;
}

// The plug-in's process tracer, which the export and import trace through.
extern "C" pyx::ITracer* GetTracer()
{
    return &TheServices().base.tracer;
}
