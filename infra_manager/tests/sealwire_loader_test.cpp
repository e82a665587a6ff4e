// Where the cryptographic library is loaded from. The test process has the
// system's libcrypto.so.3 loaded already (the HTTP client links it), so the
// cases without it use a copy under a name of its own.
#include "sealwire_loader.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>

namespace {

using vzm::sealwire::Loader;
using vzm::sealwire::Placement;

// The file of a loaded library, found through one of its functions.
std::string LibraryFile(const char* symbol)
{
    Dl_info info{};
    // RTLD_DEFAULT searches what the process has loaded globally, so a symbol found in no such
    // library gives an empty string. SetUp stops on that for the cryptographic library; for zlib
    // only the test that needs it does.
    void* address = dlsym(RTLD_DEFAULT, symbol);
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return std::string();
    return info.dli_fname;
}

// Each character becomes one little-endian 16-bit unit after the FF FE mark: "lib" gives FF FE 6C
// 00 69 00 62 00. The high byte is a constant zero, so this holds for ASCII folders only.
std::string Utf16Config(const std::string& folder, bool withMark = true)
{
    std::string bytes = withMark ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : folder) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// Each test gets its own temporary folder with a "module" and a "lib" subfolder, both holding
// copies of the same library. The contents are equal, so the path from LoadedFrom() is what tells
// which search rule found the file.
class SealwireLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        crypto = LibraryFile("X509_cmp");
        ASSERT_FALSE(crypto.empty());
        zlib = LibraryFile("inflate");
        mkdir((folder / "module").c_str(), 0700);
        mkdir((folder / "lib").c_str(), 0700);
        // A copy under a name nothing has loaded.
        testsupport::WriteFile(folder / "module/libvzmcrypto.so.3", testsupport::ReadFile(crypto));
        testsupport::WriteFile(folder / "lib/libvzmcrypto.so.3", testsupport::ReadFile(crypto));
        // This copy shares its file name with the library already in the process. Loading it from
        // here shows that the configured folder was used and not the preloaded library.
        testsupport::WriteFile(folder / "lib/libcrypto.so.3", testsupport::ReadFile(crypto));
    }

    // Only the path of infra_manager.so matters; no such file is written. The lambda copies the
    // string, so the placement stays usable after this method returns.
    Placement At(const std::string& library) const
    {
        Placement placement;
        const std::string module = folder / "module/infra_manager.so";
        placement.modulePath = [module] { return module; };
        placement.libraryName = library;
        return placement;
    }
    // The file lies in the folder of the module path that At() reports. The table test writes it
    // once per case and counts on the new bytes replacing the old ones.
    void Config(const std::string& bytes) const
    {
        testsupport::WriteFile(folder / "module/sealwire.config", bytes);
    }
    // Turns the outcome into text: the message of a std::runtime_error, or an empty string when
    // the load succeeds. Another exception type is not caught and fails the test by itself.
    std::string Failure(Loader& loader) const
    {
        try {
            loader.Load();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return std::string();
    }

    testsupport::TempFolder folder;
    std::string crypto;
    std::string zlib;
};

TEST_F(SealwireLoaderTest, LoadsWithoutAConfig)
{
    {
        Loader loader(At("libcrypto.so.3")); // preloaded
        loader.Load();
        // A library that was already loaded is reported by its bare name, without a folder.
        EXPECT_EQ(loader.LoadedFrom(), "libcrypto.so.3");
        EXPECT_NE(loader.Functions().X509_cmp, nullptr);
        EXPECT_NE(loader.Functions().d2i_X509, nullptr);
    }
    {
        Loader loader(At("libvzmcrypto.so.3")); // not loaded: beside the module
        loader.Load();
        EXPECT_EQ(loader.LoadedFrom(), folder / "module/libvzmcrypto.so.3");
        EXPECT_EQ(loader.LoadCount(), 1u);
        // Loads are counted, so each needs its own Unload(). The count runs 1, 2, 1, 0 here, and
        // the path is still reported at 1 and cleared at 0.
        loader.Load();
        EXPECT_EQ(loader.LoadCount(), 2u);
        loader.Unload();
        EXPECT_EQ(loader.LoadedFrom(), folder / "module/libvzmcrypto.so.3");
        loader.Unload();
        EXPECT_EQ(loader.LoadCount(), 0u);
        EXPECT_EQ(loader.LoadedFrom(), "");
    }
}

TEST_F(SealwireLoaderTest, ReadsTheConfig)
{
    testsupport::ScopedEnv dir("VZM_TEST_CRYPTO_DIR", folder / "lib");
    testsupport::ScopedEnv undefined("VZM_TEST_UNDEFINED_DIR", nullptr);
    // The sizes sit just outside the accepted range: one byte is shorter than the mark, and 65538
    // is the next even size above 65536. In the last case the library name "lib" joined to the
    // configured folder names the directory made in SetUp, so a path that exists is still refused
    // because it is no library file.
    struct Case
    {
        const char* name;
        std::string config;
        const char* library;
        std::string loadedFrom; // empty: fails with `failure`
        // Only the start of the message, since a result code or a path may follow it. It is null
        // in the rows that succeed, where it is not read.
        const char* failure;
    } cases[] = {
        {"absolute folder", Utf16Config(folder / "lib"), "libvzmcrypto.so.3",
         folder / "lib/libvzmcrypto.so.3", nullptr},
        {"trailing slash", Utf16Config(folder / "lib/"), "libvzmcrypto.so.3",
         folder / "lib/libvzmcrypto.so.3", nullptr},
        {"defined variable", Utf16Config("%VZM_TEST_CRYPTO_DIR%"), "libvzmcrypto.so.3",
         folder / "lib/libvzmcrypto.so.3", nullptr},
        {"config wins over preloaded", Utf16Config(folder / "lib"), "libcrypto.so.3",
         folder / "lib/libcrypto.so.3", nullptr},
        {"undefined variable", Utf16Config("%VZM_TEST_UNDEFINED_DIR%/x"), "libvzmcrypto.so.3", "",
         "Sealwire-loader: Config file contains invalid path: PYX Result ("},
        {"empty folder", Utf16Config(""), "libvzmcrypto.so.3", "",
         "Sealwire-loader: Config file contains invalid path"},
        {"relative folder", Utf16Config("lib"), "libvzmcrypto.so.3", "",
         "Sealwire-loader: Config file contains invalid path"},
        {"one byte", std::string("\xFF", 1), "libvzmcrypto.so.3", "",
         "Sealwire-loader: Invalid config file size"},
        {"too large", std::string(65538, 'a'), "libvzmcrypto.so.3", "",
         "Sealwire-loader: Invalid config file size"},
        {"folder named like the library", Utf16Config(folder.Path()), "lib", "",
         "Sealwire-loader: Config file contains invalid path: PYX Result (       1). Path: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config(c.config);
        Loader loader(At(c.library));
        if (c.loadedFrom.empty()) {
            const std::string failure = Failure(loader);
            // rfind with position 0 can match only at the start, so this is a prefix test. A load
            // that succeeds by mistake gives an empty text, which yields npos and fails here too.
            EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
            EXPECT_EQ(loader.LoadCount(), 0u);
        } else {
            loader.Load();
            EXPECT_EQ(loader.LoadedFrom(), c.loadedFrom);
            EXPECT_NE(loader.Functions().PEM_read_X509, nullptr);
        }
    }
    // 65536 bytes is the largest size read.
    Config(std::string("\xFF\xFE", 2) + std::string(65534, '\0'));
    Loader loader(At("libvzmcrypto.so.3"));
    // 2 + 65534 bytes make exactly 65536. The complaint is about the path and not the size, which
    // shows that the size check let the file through and the zeros were read as a folder.
    EXPECT_EQ(Failure(loader).rfind("Sealwire-loader: Config file contains invalid path", 0), 0u);
}

TEST_F(SealwireLoaderTest, NamesAMissingFunction)
{
    ASSERT_FALSE(zlib.empty());
    // A real shared library is used so that opening it works and the failure comes from the
    // function look-up, whose message names X509_cmp.
    testsupport::WriteFile(folder / "lib/libnotcrypto.so", testsupport::ReadFile(zlib));
    Config(Utf16Config(folder / "lib"));
    Loader loader(At("libnotcrypto.so"));
    const std::string failure = Failure(loader);
    EXPECT_EQ(failure.rfind("Sealwire-loader: The library lacks the function X509_cmp", 0), 0u)
        << failure;
    // A load that fails half way must leave the loader as it was before: no count and no path,
    // although the file itself could be opened.
    EXPECT_EQ(loader.LoadCount(), 0u);
    EXPECT_EQ(loader.LoadedFrom(), "");
}

TEST_F(SealwireLoaderTest, TheProcessLoaderBindsTheSystemLibraryAtFirstUse)
{
    const vzm::sealwire::Entries& library = vzm::sealwire::Library();
    EXPECT_NE(library.X509_free, nullptr);
    EXPECT_NE(library.ERR_get_error, nullptr);
    // Both calls must return the same object, so a caller may keep the reference instead of asking
    // again.
    EXPECT_EQ(&vzm::sealwire::Library(), &library);
}

} // namespace
