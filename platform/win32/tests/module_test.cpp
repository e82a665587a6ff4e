#include "win32/module.h"

#include "win32/last_error.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char kFixturePath[] = VZM_WIN32_FIXTURE_MODULE;
const char kUnresolvedPath[] = VZM_WIN32_FIXTURE_UNRESOLVED_MODULE;

// Build paths are ASCII.
std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string BaseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

using CountFn = int (*)();

TEST(ModuleTest, LoadsLooksUpAndFrees)
{
    win32::ModuleHandle module = win32::LoadModule(kFixturePath);
    ASSERT_NE(nullptr, module) << win32::GetLastError();
    // A second load of the same file is a second reference to the same module.
    win32::ModuleHandle again = win32::LoadModule(Utf16(kFixturePath).c_str());
    EXPECT_EQ(module, again);

    auto count = reinterpret_cast<CountFn>(win32::GetProcAddress(module, "vzmFixtureCount"));
    ASSERT_NE(nullptr, count);
    EXPECT_EQ(1, count());
    EXPECT_EQ(2, count());

    win32::SetLastError(0);
    EXPECT_EQ(nullptr, win32::GetProcAddress(module, "vzmFixtureMissing"));
    EXPECT_EQ(win32::kErrorProcNotFound, win32::GetLastError());

    // The module can find its own file from an address inside it.
    EXPECT_EQ(module, win32::GetModuleFromAddress(reinterpret_cast<const void*>(count)));
    EXPECT_EQ(Utf16(kFixturePath), win32::GetModuleFileName(module));
    EXPECT_EQ(module, win32::FindLoadedModule(BaseName(kFixturePath).c_str(), false));
    EXPECT_EQ(module, win32::FindLoadedModule(Utf16(kFixturePath).c_str(), false));

    EXPECT_TRUE(win32::FreeModule(again));
    ASSERT_NE(nullptr, win32::FindLoadedModule(kFixturePath, false)) << "one reference left";
    EXPECT_TRUE(win32::FreeModule(module));

    win32::SetLastError(0);
    EXPECT_EQ(nullptr, win32::FindLoadedModule(kFixturePath, false));
    EXPECT_EQ(win32::kErrorModuleNotFound, win32::GetLastError());

    // Unloaded for real: a new load starts with fresh state.
    module = win32::LoadModule(kFixturePath);
    ASSERT_NE(nullptr, module);
    count = reinterpret_cast<CountFn>(win32::GetProcAddress(module, "vzmFixtureCount"));
    EXPECT_EQ(1, count());
    EXPECT_TRUE(win32::FreeModule(module));
}

TEST(ModuleTest, FindLoadedModuleCanTakeAReference)
{
    win32::ModuleHandle module = win32::LoadModule(kFixturePath);
    ASSERT_NE(nullptr, module);
    win32::ModuleHandle found = win32::FindLoadedModule(BaseName(kFixturePath).c_str(), true);
    EXPECT_EQ(module, found);
    EXPECT_TRUE(win32::FreeModule(module));
    EXPECT_NE(nullptr, win32::FindLoadedModule(kFixturePath, false)) << "found holds it";
    EXPECT_TRUE(win32::FreeModule(found));
    EXPECT_EQ(nullptr, win32::FindLoadedModule(kFixturePath, false));
}

TEST(ModuleTest, LoadFailuresGiveWindowsErrors)
{
    const std::string folder = testing::TempDir();
    const std::string notAModule = folder + "/win32_not_a_module.so";
    {
        std::ofstream file(notAModule);
        file << "not a shared object\n";
    }
    const std::u16string loneSurrogate = u"/tmp/\xD800x.so";
    const struct
    {
        std::string path;
        uint32_t expected;
    } cases[] = {
        {folder + "/win32_no_such_module.so", win32::kErrorModuleNotFound},
        {folder + "/no_such_folder/module.so", win32::kErrorModuleNotFound},
        {"win32_no_such_module.so", win32::kErrorModuleNotFound},
        {notAModule, win32::kErrorBadExeFormat},
        {kUnresolvedPath, win32::kErrorProcNotFound},
        {"", win32::kErrorInvalidParameter},
    };
    for (const auto& c : cases) {
        win32::SetLastError(0);
        EXPECT_EQ(nullptr, win32::LoadModule(c.path.c_str())) << c.path;
        EXPECT_EQ(c.expected, win32::GetLastError()) << c.path;
        win32::SetLastError(0);
        EXPECT_EQ(nullptr, win32::LoadModule(Utf16(c.path).c_str())) << c.path;
        EXPECT_EQ(c.expected, win32::GetLastError()) << c.path;
    }
    std::remove(notAModule.c_str());

    EXPECT_EQ(nullptr, win32::LoadModule(loneSurrogate.c_str()));
    EXPECT_EQ(win32::kErrorInvalidName, win32::GetLastError());
    EXPECT_EQ(nullptr, win32::LoadModule(static_cast<const char*>(nullptr)));
    EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());

    EXPECT_FALSE(win32::FreeModule(nullptr));
    EXPECT_EQ(win32::kErrorInvalidHandle, win32::GetLastError());
    EXPECT_EQ(nullptr, win32::GetProcAddress(nullptr, "vzmFixtureCount"));
    EXPECT_EQ(win32::kErrorInvalidHandle, win32::GetLastError());
    EXPECT_EQ(nullptr, win32::GetModuleFromAddress(nullptr));
    EXPECT_EQ(win32::kErrorModuleNotFound, win32::GetLastError());
}

TEST(ModuleTest, MainProgramFileNameAndShortBuffers)
{
    char exe[PATH_MAX];
    ASSERT_NE(nullptr, realpath("/proc/self/exe", exe));
    const std::u16string expected = Utf16(exe);

    EXPECT_EQ(expected, win32::GetModuleFileName(nullptr));
    static int inTheProgram = 0;
    win32::ModuleHandle program = win32::GetModuleFromAddress(&inTheProgram);
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(expected, win32::GetModuleFileName(program));

    char16_t buffer[PATH_MAX];
    EXPECT_EQ(expected.size(), win32::GetModuleFileName(nullptr, buffer, PATH_MAX));
    EXPECT_EQ(expected, std::u16string(buffer));

    // Too short: as much as fits, terminated; the result is the buffer size.
    win32::SetLastError(0);
    EXPECT_EQ(5u, win32::GetModuleFileName(nullptr, buffer, 5));
    EXPECT_EQ(win32::kErrorInsufficientBuffer, win32::GetLastError());
    EXPECT_EQ(expected.substr(0, 4), std::u16string(buffer));

    EXPECT_EQ(0u, win32::GetModuleFileName(nullptr, buffer, 0));
    EXPECT_EQ(win32::kErrorInvalidParameter, win32::GetLastError());
}

} // namespace

namespace {

// A pinned module stays loaded after its last FreeModule (in a child
// process, so that the pin does not outlive this test).
TEST(ModuleDeathTest, APinnedModuleOutlivesItsLastReference)
{
    EXPECT_EXIT(
        {
            win32::ModuleHandle module = win32::LoadModule(kFixturePath);
            const void* inside =
                module ? win32::GetProcAddress(module, "vzmFixtureCount") : nullptr;
            const bool pinned = inside && win32::PinModule(inside);
            win32::FreeModule(module);
            std::exit(pinned && win32::FindLoadedModule(kFixturePath, false) != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    win32::SetLastError(0);
    EXPECT_FALSE(win32::PinModule(nullptr));
    EXPECT_EQ(win32::kErrorModuleNotFound, win32::GetLastError());
}

} // namespace
