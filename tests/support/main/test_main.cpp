// The main of every test program: before the first test it gives the
// process a folder of its own and points every per-user location at it
// (HOME, the XDG folders, the runtime folder, TMPDIR), and removes it with
// everything in it when the process ends. Programs that run side by side,
// and runs that follow each other, then share nothing through the user's
// real folders: no window geometry, file dialog history, registry,
// data-protection key or scratch file outlives the program or reaches
// another one. Child processes inherit the same folders.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_root;
pid_t g_owner = 0;

[[noreturn]] void Refuse(const std::string& what)
{
    std::fprintf(stderr, "test main: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

void MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0)
        Refuse("cannot make " + path);
}

// Only the process that made the folder removes it: a child that was forked
// without exec and leaves through exit() must not take the parent's folder
// away.
void RemoveRoot()
{
    if (g_root.empty() || getpid() != g_owner)
        return;
    nftw(
        g_root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void Isolate(const char* argv0)
{
    const char* base = std::getenv("TMPDIR");
    std::string name = argv0 ? argv0 : "test";
    name = name.substr(name.rfind('/') + 1);
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vzm-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        Refuse("cannot make a private folder from " + pattern);
    g_root = pattern;
    g_owner = getpid();
    // Registered before any test makes a static object, so that it runs
    // after their destructors, which may still write their files.
    std::atexit(RemoveRoot);

    const std::string home = g_root + "/home";
    const std::string runtime = g_root + "/runtime";
    const std::string temporary = g_root + "/tmp";
    for (const std::string& folder :
         {home, home + "/.config", home + "/.local", home + "/.local/share", home + "/.local/state",
          home + "/.cache", runtime, temporary})
        MakeFolder(folder);
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_STATE_HOME", home + "/.local/state"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_RUNTIME_DIR", runtime},
        {"TMPDIR", temporary},
    };
    for (const auto& [variable, value] : variables)
        if (setenv(variable, value.c_str(), 1) != 0)
            Refuse(std::string("cannot set ") + variable);
}

} // namespace

int main(int argc, char** argv)
{
    Isolate(argc > 0 ? argv[0] : nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
