#include "manifest.h"

#include <pyx/results.h>
#include <pyx/results_text.h>
#include <win32/last_error.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>

namespace brixel_host {

namespace {

constexpr uint64_t kMaxManifestSize = 1u << 20;
constexpr pyx::clsid_t kReservedClassId = 0xBAD1BAD1u;

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A 32-bit number: "0x" and hexadecimal digits, or decimal digits.
bool ParseNumber(const std::string& word, uint32_t& value)
{
    if (word.empty())
        return false;
    int base = 10;
    size_t start = 0;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        start = 2;
    }
    uint64_t result = 0;
    for (size_t i = start; i < word.size(); ++i) {
        const char c = word[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        result = result * unsigned(base) + digit;
        if (result > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// A module path names a file below the manifest's folder: relative, with
// '/' between its parts and no part that climbs out.
const char* PathProblem(const std::string& path)
{
    if (path.empty())
        return "a module path is required";
    if (path[0] == '/')
        return "absolute module paths are not allowed";
    if (path.find('\\') != std::string::npos)
        return "module paths separate folders with '/'";
    if (path.find('\0') != std::string::npos)
        return "a module path may not contain a NUL character";
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            return "module paths may not leave the manifest's folder";
        if (part.empty() && end != path.size())
            return "a module path may not contain empty parts";
        start = end + 1;
    }
    if (path.back() == '/')
        return "a module path names a file, not a folder";
    return nullptr;
}

class Parser
{
public:
    Parser(Manifest& manifest, std::string& error) : m_manifest(manifest), m_error(error) {}

    pyx::result_t Run(const std::string& text)
    {
        if (text.find('\0') != std::string::npos)
            return Fail(0, "the manifest is not text");
        std::istringstream in(text);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            line = Trim(line);
            if (line.empty())
                continue;
            const pyx::result_t result = Line(line, number);
            if (PYX_FAILED(result))
                return result;
        }
        return EndModule();
    }

private:
    pyx::result_t Fail(int line, const std::string& reason,
                       pyx::result_t code = pyx::eInvalidArgument)
    {
        m_error = m_manifest.path + ":" + std::to_string(line) + ": " + reason;
        return code;
    }

    pyx::result_t Line(const std::string& line, int number)
    {
        const size_t space = line.find_first_of(" \t");
        const std::string keyword = line.substr(0, space);
        const std::string rest =
            space == std::string::npos ? std::string() : Trim(line.substr(space));

        if (keyword == "module") {
            const pyx::result_t ended = EndModule();
            if (PYX_FAILED(ended))
                return ended;
            if (const char* problem = PathProblem(rest))
                return Fail(number, std::string(problem) + (rest.empty() ? "" : ": " + rest));
            for (const ModuleEntry& earlier : m_manifest.modules)
                if (earlier.path == rest)
                    return Fail(number,
                                "module '" + rest + "' is named twice (first at line " +
                                    std::to_string(earlier.line) + ")",
                                pyx::eAlreadyDone);
            ModuleEntry entry;
            entry.path = rest;
            entry.line = number;
            m_manifest.modules.push_back(std::move(entry));
            m_inModule = true;
            return pyx::sOK;
        }
        if (keyword != "class" && keyword != "service" && keyword != "metainfo" &&
            keyword != "lazy")
            return Fail(number, "unknown keyword '" + keyword + "'");
        if (!m_inModule)
            return Fail(number, "'" + keyword + "' before the first 'module' line");
        ModuleEntry& module = m_manifest.modules.back();

        const std::vector<std::string> words = Split(rest);
        std::vector<uint32_t> numbers;
        for (const std::string& word : words) {
            uint32_t value = 0;
            if (!ParseNumber(word, value))
                return Fail(number, "'" + word + "' is not a 32-bit number");
            if (value == 0)
                return Fail(number, "0 is not a valid class id, service key or interface id");
            numbers.push_back(value);
        }

        if (keyword == "class") {
            if (numbers.size() != 1)
                return Fail(number, "'class' takes one class id");
            if (numbers[0] == kReservedClassId)
                return Fail(number, "class id " + Hex(numbers[0]) + " is reserved");
            for (pyx::clsid_t known : module.classes)
                if (known == numbers[0])
                    return Fail(number, "class " + Hex(numbers[0]) + " is listed twice");
            // A class belongs to one module: the service manager could not
            // tell which one a creation means.
            const auto offered = m_offeredBy.emplace(numbers[0], m_manifest.modules.size() - 1);
            if (!offered.second)
                return Fail(number,
                            "class " + Hex(numbers[0]) + " of module '" + module.path +
                                "' is offered by module '" +
                                m_manifest.modules[offered.first->second].path + "' too",
                            pyx::eAlreadyDone);
            module.classes.push_back(numbers[0]);
            return pyx::sOK;
        }
        StartObject object;
        object.line = number;
        object.clsid = numbers.empty() ? 0 : numbers[0];
        if (keyword == "metainfo") {
            if (numbers.size() != 1)
                return Fail(number, "'metainfo' takes one class id");
            object.kind = StartObject::kMetaInfo;
        } else {
            if (numbers.size() < 3)
                return Fail(number, "'" + keyword +
                                        "' takes a class id, a service key and at least one "
                                        "interface id");
            object.kind = keyword == "lazy" ? StartObject::kLazyService : StartObject::kService;
            object.key = numbers[1];
            object.iids.assign(numbers.begin() + 2, numbers.end());
        }
        module.objects.push_back(std::move(object));
        return pyx::sOK;
    }

    // A module's objects must be of classes it offers.
    pyx::result_t EndModule()
    {
        if (!m_inModule)
            return pyx::sOK;
        m_inModule = false;
        const ModuleEntry& module = m_manifest.modules.back();
        if (module.classes.empty())
            return Fail(module.line, "module '" + module.path + "' offers no class");
        for (const StartObject& object : module.objects) {
            bool offered = false;
            for (pyx::clsid_t clsid : module.classes)
                offered = offered || clsid == object.clsid;
            if (!offered)
                return Fail(object.line, "class " + Hex(object.clsid) +
                                             " is not offered by module '" + module.path + "'");
        }
        return pyx::sOK;
    }

    Manifest& m_manifest;
    std::string& m_error;
    bool m_inModule = false;
    // Every class of the manifest: the index of the module that offers it.
    std::unordered_map<pyx::clsid_t, size_t> m_offeredBy;
};

pyx::result_t ResultFromErrno(int err) noexcept
{
    return pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(err));
}

// The absolute form of `path` without symbolic links; empty on failure with
// errno set.
std::string RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

pyx::result_t ParseManifest(const std::string& text, Manifest& manifest, std::string& error)
{
    manifest.modules.clear();
    Parser parser(manifest, error);
    return parser.Run(text);
}

pyx::result_t ResolveModules(Manifest& manifest, std::string& error)
{
    const std::string folder = RealPath(manifest.folder.empty() ? "." : manifest.folder);
    if (folder.empty()) {
        error = manifest.path + ": the manifest's folder cannot be resolved";
        return ResultFromErrno(errno);
    }
    for (ModuleEntry& module : manifest.modules) {
        const std::string joined = folder + "/" + module.path;
        const std::string resolved = RealPath(joined);
        if (resolved.empty()) {
            error = manifest.path + ":" + std::to_string(module.line) + ": module '" + module.path +
                    "' not found in " + folder;
            return pyx::eModuleNotFound;
        }
        if (resolved.compare(0, folder.size() + 1, folder + "/") != 0) {
            error = manifest.path + ":" + std::to_string(module.line) + ": module '" + module.path +
                    "' leads outside " + folder + " (to " + resolved + ")";
            return pyx::eAccessDenied;
        }
        struct stat info;
        if (::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            error = manifest.path + ":" + std::to_string(module.line) + ": module '" + module.path +
                    "' is not a file";
            return pyx::eModuleNotFound;
        }
        module.resolved = resolved;
    }
    return pyx::sOK;
}

pyx::result_t CheckManifests(const std::vector<Manifest>& manifests, std::string& error)
{
    struct Origin
    {
        const Manifest* manifest;
        const ModuleEntry* module;
    };
    std::unordered_map<pyx::clsid_t, Origin> classes;
    std::unordered_map<std::string, Origin> files;
    const auto where = [](const Origin& origin) {
        return origin.manifest->path + ":" + std::to_string(origin.module->line);
    };
    for (const Manifest& manifest : manifests) {
        for (const ModuleEntry& module : manifest.modules) {
            const Origin origin{&manifest, &module};
            const std::string& file = module.resolved.empty() ? module.path : module.resolved;
            const auto named = files.emplace(file, origin);
            if (!named.second) {
                error = where(origin) + ": module " + file + " is named twice (first at " +
                        where(named.first->second) + ")";
                return pyx::eAlreadyDone;
            }
            for (pyx::clsid_t clsid : module.classes) {
                const auto offered = classes.emplace(clsid, origin);
                if (!offered.second) {
                    error = where(origin) + ": class " + Hex(clsid) + " of module '" + module.path +
                            "' is offered by module '" + offered.first->second.module->path +
                            "' too (" + where(offered.first->second) + ")";
                    return pyx::eAlreadyDone;
                }
            }
        }
    }
    return pyx::sOK;
}

pyx::result_t LoadManifest(const std::string& path, Manifest& manifest, std::string& error)
{
    manifest.path = path;
    const size_t slash = path.find_last_of('/');
    manifest.folder = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);

    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        const int err = errno;
        error = path + ": the manifest cannot be read";
        return ResultFromErrno(err);
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": the manifest is not a file";
        return pyx::eFileNotFound;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxManifestSize) {
        error = path + ": the manifest is larger than 1 MiB";
        return pyx::eInvalidSize;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno;
        error = path + ": the manifest cannot be read";
        return err ? ResultFromErrno(err) : pyx::eAccessDenied;
    }
    std::ostringstream text;
    text << in.rdbuf();
    pyx::result_t result = ParseManifest(text.str(), manifest, error);
    if (PYX_SUCCEEDED(result))
        result = ResolveModules(manifest, error);
    return result;
}

} // namespace brixel_host
