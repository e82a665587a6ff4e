// Test helpers for code that keeps per-user files through the win32
// stand-ins: a private temporary folder removed with everything in it, whole
// files read and written, an environment variable set for the length of a
// scope, and both combined into a private registry and data-protection key.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <stdio.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A folder of the test's own under TMPDIR. When it cannot be made the
// constructor throws, so that the fixture or test that needs it stops there
// rather than going on with files in the working folder.
class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vzm-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder from " + pattern + ": " +
                                     std::strerror(errno));
        m_path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        nftw(
            m_path.c_str(),
            [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the file's content with `bytes`.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sets (or, with a null value, removes) an environment variable and restores
// its previous state on destruction.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { Set(m_old ? m_old->c_str() : nullptr); }

    void Set(const char* value)
    {
        if (value)
            setenv(m_name.c_str(), value, 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A registry (VZM_REGISTRY_ROOT), a data-protection key folder
// (VZM_DATA_PROTECTION_DIR) and a shared-memory namespace (VZM_SHM_PREFIX)
// of the test's own, all empty at the start and removed at the end. The
// stand-ins read the variables at each use.
class TempUserEnvironment
{
public:
    TempUserEnvironment()
        : m_registry("VZM_REGISTRY_ROOT", (m_folder / "registry").c_str()),
          m_dataProtection("VZM_DATA_PROTECTION_DIR", (m_folder / "data-protection").c_str()),
          m_shmPrefix("VZM_SHM_PREFIX", ShmPrefixFor(m_folder))
    {
    }
    ~TempUserEnvironment()
    {
        // Shared-memory objects outlive the process: remove the test's own.
        const std::string prefix = ShmPrefixFor(m_folder);
        if (DIR* shm = opendir("/dev/shm")) {
            while (const dirent* entry = readdir(shm))
                if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                    shm_unlink(("/" + std::string(entry->d_name)).c_str());
            closedir(shm);
        }
    }
    // The value of VZM_SHM_PREFIX for the scope.
    std::string ShmPrefix() const { return ShmPrefixFor(m_folder); }

    const TempFolder& Folder() const { return m_folder; }
    std::string RegistryRoot() const { return m_folder / "registry"; }
    std::string DataProtectionDir() const { return m_folder / "data-protection"; }

private:
    static std::string ShmPrefixFor(const TempFolder& folder)
    {
        const std::string& path = folder.Path();
        return "t" + path.substr(path.rfind('/') + 1) + "-";
    }

    TempFolder m_folder;
    ScopedEnv m_registry;
    ScopedEnv m_dataProtection;
    ScopedEnv m_shmPrefix;
};

} // namespace testsupport
