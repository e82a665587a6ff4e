// The exclusion-list XML import: a file that imports exports again without
// an error, and that export imports to the same list.
#include "services/exportimport/exclusion_list.h"

#include <pyx/itracer.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The import and export trace through the process tracer; there is none
// here.
extern "C" pyx::ITracer* GetTracer()
{
    return nullptr;
}

namespace {

namespace ei = services::export_import;

pyx::string16_t Wide(const std::string& path)
{
    return pyx::string16_t(std::u16string(path.begin(), path.end()).c_str());
}

bool Same(const ei::ExclusionList& a, const ei::ExclusionList& b)
{
    if (a.paths.size() != b.paths.size() || a.excludeMasks.size() != b.excludeMasks.size())
        return false;
    for (uint32_t i = 0; i < a.paths.size(); ++i)
        if (a.paths[i].path != b.paths[i].path || a.paths[i].isRecursive != b.paths[i].isRecursive)
            return false;
    for (uint32_t i = 0; i < a.excludeMasks.size(); ++i)
        if (a.excludeMasks[i] != b.excludeMasks[i])
            return false;
    return true;
}

// A private folder for the two files, in memory where the system offers it
// (every export syncs its file), removed when the run ends.
const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              "/exclusion_list_fuzz.XXXXXX";
        if (!mkdtemp(&pattern[0]))
            std::abort();
        return pattern;
    }();
    return folder;
}

void RemoveFolder()
{
    std::remove((Folder() + "/in.xml").c_str());
    std::remove((Folder() + "/out.xml").c_str());
    ::rmdir(Folder().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Registered once the folder exists, so that it runs before the
    // folder's name is destroyed.
    static const bool cleanup = (Folder(), std::atexit(&RemoveFolder) == 0);
    (void)cleanup;
    const std::string input = Folder() + "/in.xml";
    const std::string output = Folder() + "/out.xml";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
    ei::ExclusionList imported;
    if (PYX_FAILED(ei::LoadExclusionsFromXml(nullptr, Wide(input), imported)))
        return 0;
    if (PYX_FAILED(ei::SaveExclusionsToXml(nullptr, Wide(output), imported)))
        std::abort(); // imported, but cannot be exported
    ei::ExclusionList again;
    if (PYX_FAILED(ei::LoadExclusionsFromXml(nullptr, Wide(output), again)))
        std::abort(); // exported so that it no longer imports
    if (!Same(imported, again))
        std::abort(); // an entry changed on the way
    return 0;
}
