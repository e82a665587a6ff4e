#include "sealwire_loader.h"

#include <pyx/results_text.h>
#include <pyx/textconv.h>

#include <win32/last_error.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace vzm {
namespace sealwire {
namespace {

constexpr const char* kPrefix = "Sealwire-loader: ";
constexpr const char* kConfigName = "sealwire.config";

// "%8x" for the first number of a message, "%x" for the others.
std::string Hex(uint32_t value, bool padded)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, padded ? "%8x" : "%x", value);
    return buffer;
}

std::string SystemAndPyx(uint32_t error)
{
    return "System Result (" + Hex(error, true) + "). PYX Result (" +
           Hex(static_cast<uint32_t>(pyx::ResultFromWin32Error(error)), false) + ")";
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

enum class FileKind
{
    Missing,
    Plain,
    Other,
};

FileKind KindOf(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return FileKind::Missing;
    return S_ISREG(info.st_mode) ? FileKind::Plain : FileKind::Other;
}

// UTF-16LE bytes to UTF-8.
std::string FromUtf16(const std::string& bytes)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) |
            (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8)));
    std::string out;
    pyx::text::Utf16ToUtf8(units.data(), units.data() + units.size(), out, 0);
    return out;
}

// %NAME% of a defined variable becomes its value; an undefined one, and a
// lone "%", stay as they are.
std::string Expand(const std::string& text)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find('%', pos);
        if (open == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        const std::size_t close = text.find('%', open + 1);
        if (close == std::string::npos) {
            out += text.substr(open);
            break;
        }
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            pos = close + 1;
        } else {
            // The closing "%" may open the next reference.
            out += text.substr(open, close - open);
            pos = close;
        }
    }
    return out;
}

} // namespace

Loader::Loader(Placement placement) : m_placement(std::move(placement)) {}

Loader::~Loader()
{
    if (m_loaded)
        win32::FreeModule(m_loaded);
    if (m_preloaded)
        win32::FreeModule(m_preloaded);
}

uint32_t Loader::LoadCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_count;
}

std::string Loader::LoadedFrom() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_from;
}

void Loader::Fail(const std::string& message)
{
    // Nothing stays loaded by a failed Load.
    if (m_loaded)
        win32::FreeModule(m_loaded);
    if (m_preloaded)
        win32::FreeModule(m_preloaded);
    m_loaded = m_preloaded = nullptr;
    m_from.clear();
    m_entries = Entries();
    throw std::runtime_error((kPrefix + message).substr(0, 579));
}

Loader::Config Loader::ReadConfig(std::string& path) const
{
    std::string module;
    try {
        module = m_placement.modulePath();
    } catch (const std::exception&) {
        module.clear();
    }
    if (module.empty())
        throw std::runtime_error(std::string(kPrefix) + "Can't get sealwire module path");
    const std::string config = Join(FolderOf(module), kConfigName);
    if (KindOf(config) != FileKind::Plain)
        return Config::Absent;

    std::ifstream in(config, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string(kPrefix) + "Can't open config file");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 2 || size > 65536)
        throw std::runtime_error(std::string(kPrefix) + "Invalid config file size");
    in.seekg(2);
    if (!in)
        throw std::runtime_error(std::string(kPrefix) + "Failed to seek config file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error(std::string(kPrefix) + "Failed to read config file");

    const std::string folder = Expand(FromUtf16(bytes));
    path = Join(folder, m_placement.libraryName);
    // An empty or relative folder would load by a name found in the current
    // folder: only an absolute one is taken.
    if (folder.empty() || folder[0] != '/')
        throw std::runtime_error(
            std::string(kPrefix) + "Config file contains invalid path: PYX Result (" +
            Hex(static_cast<uint32_t>(pyx::ResultFromWin32Error(161)), true) + "). Path: " + path);
    const FileKind kind = KindOf(path);
    if (kind != FileKind::Plain) {
        const uint32_t code =
            kind == FileKind::Other ? 1u : static_cast<uint32_t>(pyx::ResultFromWin32Error(2));
        throw std::runtime_error(std::string(kPrefix) +
                                 "Config file contains invalid path: PYX Result (" +
                                 Hex(code, true) + "). Path: " + path);
    }
    return Config::Path;
}

void Loader::Bind()
{
    win32::ModuleHandle module = m_loaded ? m_loaded : m_preloaded;
    Entries entries;
    auto bind = [module](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
            win32::GetProcAddress(module, name));
    };
    bind(entries.X509_check_trust, "X509_check_trust");
    bind(entries.X509_cmp, "X509_cmp");
    bind(entries.PEM_read_X509, "PEM_read_X509");
    bind(entries.PEM_read_X509_AUX, "PEM_read_X509_AUX");
    bind(entries.X509_free, "X509_free");
    bind(entries.X509_get0_authority_issuer, "X509_get0_authority_issuer");
    bind(entries.ERR_error_string_n, "ERR_error_string_n");
    bind(entries.ERR_func_error_string, "ERR_func_error_string");
    bind(entries.ERR_get_error, "ERR_get_error");
    bind(entries.ERR_get_error_line, "ERR_get_error_line");
    bind(entries.d2i_X509, "d2i_X509");
    bind(entries.d2i_X509_ALGOR, "d2i_X509_ALGOR");
    const std::pair<const void*, const char*> called[] = {
        {reinterpret_cast<const void*>(entries.X509_cmp), "X509_cmp"},
        {reinterpret_cast<const void*>(entries.PEM_read_X509), "PEM_read_X509"},
        {reinterpret_cast<const void*>(entries.X509_free), "X509_free"},
        {reinterpret_cast<const void*>(entries.ERR_error_string_n), "ERR_error_string_n"},
        {reinterpret_cast<const void*>(entries.ERR_get_error), "ERR_get_error"},
        {reinterpret_cast<const void*>(entries.d2i_X509), "d2i_X509"},
    };
    for (const auto& entry : called)
        if (!entry.first)
            Fail(std::string("The library lacks the function ") + entry.second +
                 ". Path: " + m_from);
    m_entries = entries;
}

void Loader::Load()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count != 0) {
        ++m_count;
        return;
    }
    if (m_loaded || m_preloaded)
        Fail("Attempt to load already loaded sealwire");

    const bool preloaded =
        win32::FindLoadedModule(m_placement.libraryName.c_str(), false) != nullptr;
    std::string path;
    Config config;
    try {
        config = ReadConfig(path);
    } catch (const std::runtime_error&) {
        throw;
    }

    if (config == Config::Path) {
        m_loaded = win32::LoadModule(path.c_str());
        if (!m_loaded)
            Fail("Can't load sealwire module by config file: " +
                 SystemAndPyx(win32::GetLastError()) + ". Path: " + path);
        m_from = path;
    } else if (preloaded) {
        m_preloaded = win32::FindLoadedModule(m_placement.libraryName.c_str(), true);
        if (!m_preloaded)
            Fail("Can't open preloaded sealwire module: " + SystemAndPyx(win32::GetLastError()));
        m_from = m_placement.libraryName;
    } else {
        const std::string beside =
            Join(FolderOf(m_placement.modulePath()), m_placement.libraryName);
        m_loaded = win32::LoadModule(beside.c_str());
        if (!m_loaded)
            Fail("Can't load sealwire module from path: " + SystemAndPyx(win32::GetLastError()) +
                 ". Path: " + beside);
        m_from = beside;
    }
    Bind();
    m_count = 1;
}

void Loader::Unload()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count == 0 || --m_count != 0)
        return;
    if (m_loaded)
        win32::FreeModule(m_loaded);
    if (m_preloaded)
        win32::FreeModule(m_preloaded);
    m_loaded = m_preloaded = nullptr;
    m_from.clear();
}

const Entries& Library()
{
    static Loader loader(Placement{[] {
        const win32::ModuleHandle self =
            win32::GetModuleFromAddress(reinterpret_cast<const void*>(&Library));
        const std::u16string name = win32::GetModuleFileName(self);
        std::string utf8;
        pyx::text::Utf16ToUtf8(name.data(), name.data() + name.size(), utf8, 0);
        return utf8;
    }});
    static std::once_flag once;
    // A throwing attempt leaves the flag unset: the next use tries again.
    std::call_once(once, [] { loader.Load(); });
    return loader.Functions();
}

} // namespace sealwire
} // namespace vzm
