// The service manager's manifests: the grammar reader on any text (no file
// is touched). An accepted manifest keeps the documented rules (every
// module offers a class, no class is offered twice, every object's class
// is its module's, no id is 0, services and lazy services name at least one
// interface), and written out again as text it reads as the same manifest.
#include "manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

using brixel_host::Manifest;
using brixel_host::ModuleEntry;
using brixel_host::StartObject;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

bool KeepsTheRules(const Manifest& manifest)
{
    std::set<pyx::clsid_t> classes;
    for (const ModuleEntry& module : manifest.modules) {
        if (module.classes.empty() || module.path.empty())
            return false;
        for (pyx::clsid_t clsid : module.classes)
            if (clsid == 0 || clsid == 0xBAD1BAD1u || !classes.insert(clsid).second)
                return false;
        for (const StartObject& object : module.objects) {
            bool offered = false;
            for (pyx::clsid_t clsid : module.classes)
                offered = offered || clsid == object.clsid;
            if (!offered)
                return false;
            if (object.kind == StartObject::kMetaInfo)
                continue;
            if (object.key == 0 || object.iids.empty())
                return false;
            for (pyx::iid_t iid : object.iids)
                if (iid == 0)
                    return false;
        }
    }
    return true;
}

std::string Write(const Manifest& manifest)
{
    std::string text;
    for (const ModuleEntry& module : manifest.modules) {
        text += "module " + module.path + "\n";
        for (pyx::clsid_t clsid : module.classes)
            text += "  class " + Hex(clsid) + "\n";
        for (const StartObject& object : module.objects) {
            if (object.kind == StartObject::kMetaInfo) {
                text += "  metainfo " + Hex(object.clsid) + "\n";
                continue;
            }
            text += object.kind == StartObject::kLazyService ? "  lazy " : "  service ";
            text += Hex(object.clsid) + " " + Hex(object.key);
            for (pyx::iid_t iid : object.iids)
                text += " " + Hex(iid);
            text += "\n";
        }
    }
    return text;
}

bool Same(const Manifest& a, const Manifest& b)
{
    if (a.modules.size() != b.modules.size())
        return false;
    for (size_t i = 0; i < a.modules.size(); ++i) {
        const ModuleEntry& x = a.modules[i];
        const ModuleEntry& y = b.modules[i];
        if (x.path != y.path || x.classes != y.classes || x.objects.size() != y.objects.size())
            return false;
        for (size_t k = 0; k < x.objects.size(); ++k) {
            const StartObject& o = x.objects[k];
            const StartObject& p = y.objects[k];
            if (o.kind != p.kind || o.clsid != p.clsid || o.key != p.key || o.iids != p.iids)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    brixel_host::Manifest manifest;
    manifest.path = "fuzz.pyxsm";
    manifest.folder = "/nonexistent";
    std::string error;
    const pyx::result_t parsed = brixel_host::ParseManifest(
        std::string(reinterpret_cast<const char*>(data), size), manifest, error);
    if (PYX_FAILED(parsed)) {
        if (error.empty())
            std::abort(); // a refusal names its line and reason
        return 0;
    }
    if (!KeepsTheRules(manifest))
        std::abort();
    Manifest again;
    again.path = manifest.path;
    if (PYX_FAILED(brixel_host::ParseManifest(Write(manifest), again, error)) ||
        !Same(manifest, again))
        std::abort(); // written out, it reads as another manifest
    // One manifest checked with itself in a list holds no duplicate.
    if (PYX_FAILED(brixel_host::CheckManifests({manifest}, error)))
        std::abort();
    return 0;
}
