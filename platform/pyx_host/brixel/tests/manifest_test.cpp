// The manifest reader on its own.
#include "manifest.h"

#include <pyx/results.h>

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using brixel_host::Manifest;
using brixel_host::StartObject;
using testsupport::WriteFile;

// Sets the path before parsing because ParseManifest puts it in front of its messages, as in
// main.pyxsm:1. The parser works on the text alone, so no such file has to exist. The caller's
// manifest is handed through, which lets a test parse twice into the same object.
pyx::result_t Parse(const std::string& text, Manifest& manifest, std::string& error)
{
    manifest.path = "main.pyxsm";
    return brixel_host::ParseManifest(text, manifest, error);
}

TEST(ManifestTest, ReadsModulesClassesServicesAndRegistries)
{
    const std::string text = "# the core modules\n"
                             "\n"
                             "module inventory_schema.so\n"
                             "  class 0xFED7BB5E   # registry\n"
                             "  class 0x74b9aea8\n"
                             "  metainfo 0xFED7BB5E\n"
                             "module sub/services with space.so\n"
                             "\tclass 4096\n"
                             "\tservice 4096 0xC0FFEE01 0x11111111 0x22222222\r\n";
    Manifest manifest;
    std::string error;
    ASSERT_EQ(Parse(text, manifest, error), pyx::sOK) << error;
    ASSERT_EQ(manifest.modules.size(), 2u);
    const auto& schema = manifest.modules[0];
    EXPECT_EQ(schema.path, "inventory_schema.so");
    EXPECT_EQ(schema.line, 3);
    EXPECT_EQ(schema.classes, (std::vector<pyx::clsid_t>{0xFED7BB5Eu, 0x74B9AEA8u}));
    ASSERT_EQ(schema.objects.size(), 1u);
    EXPECT_EQ(schema.objects[0].kind, StartObject::kMetaInfo);
    EXPECT_EQ(schema.objects[0].clsid, 0xFED7BB5Eu);

    const auto& services = manifest.modules[1];
    EXPECT_EQ(services.path, "sub/services with space.so");
    ASSERT_EQ(services.objects.size(), 1u);
    // The numbers after the service keyword are taken by position: 4096 is the class, 0xC0FFEE01
    // the key, and what follows are the interface ids in their written order.
    const StartObject& service = services.objects[0];
    EXPECT_EQ(service.kind, StartObject::kService);
    EXPECT_EQ(service.clsid, 4096u);
    EXPECT_EQ(service.key, 0xC0FFEE01u);
    EXPECT_EQ(service.iids, (std::vector<pyx::iid_t>{0x11111111u, 0x22222222u}));
    EXPECT_EQ(service.line, 9);

    // An empty manifest names nothing and is no error.
    EXPECT_EQ(Parse("# nothing yet\n", manifest, error), pyx::sOK);
    // The manifest still held two modules from the parse above, so this also shows that
    // ParseManifest replaces earlier content and does not append to it.
    EXPECT_TRUE(manifest.modules.empty());
}

TEST(ManifestTest, RefusesWhatItCannotReadWithFileLineAndReason)
{
    // The number in a message is that of the line at fault. A module without classes is reported
    // at its own module line, although that is known only once its section ends. The last row
    // shows that a start object may name classes of its own module only: class 7 belongs to a.so
    // and is refused under b.so.
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"modul a.so\n", "main.pyxsm:1: unknown keyword 'modul'"},
        {"class 1\n", "main.pyxsm:1: 'class' before the first 'module' line"},
        {"module /usr/lib/evil.so\nclass 1\n",
         "main.pyxsm:1: absolute module paths are not allowed"},
        {"module ../outside.so\nclass 1\n", "main.pyxsm:1: module paths may not leave"},
        {"module a/../../b.so\nclass 1\n", "main.pyxsm:1: module paths may not leave"},
        {"module sub\\a.so\nclass 1\n", "main.pyxsm:1: module paths separate folders with '/'"},
        {"module a//b.so\nclass 1\n", "main.pyxsm:1: a module path may not contain empty parts"},
        {"module\n", "main.pyxsm:1: a module path is required"},
        {"module a.so\n", "main.pyxsm:1: module 'a.so' offers no class"},
        {"module a.so\nclass 0x1G\n", "main.pyxsm:2: '0x1G' is not a 32-bit number"},
        {"module a.so\nclass 0x100000000\n", "main.pyxsm:2: '0x100000000' is not a 32-bit number"},
        {"module a.so\nclass -1\n", "main.pyxsm:2: '-1' is not a 32-bit number"},
        {"module a.so\nclass 0\n", "main.pyxsm:2: 0 is not a valid"},
        {"module a.so\nclass 1 2\n", "main.pyxsm:2: 'class' takes one class id"},
        {"module a.so\nclass 0xBAD1BAD1\n", "main.pyxsm:2: class id 0xBAD1BAD1 is reserved"},
        {"module a.so\nclass 7\nclass 7\n", "main.pyxsm:3: class 0x00000007 is listed twice"},
        {"module a.so\nclass 7\nservice 7 9\n", "main.pyxsm:3: 'service' takes a class id"},
        {"module a.so\nclass 7\nmetainfo\n", "main.pyxsm:3: 'metainfo' takes one class id"},
        {"module a.so\nclass 7\nlazy 7 9\n", "main.pyxsm:3: 'lazy' takes a class id"},
        {"module a.so\nclass 7\nlazy 8 9 10\n",
         "main.pyxsm:3: class 0x00000008 is not offered by module 'a.so'"},
        {"module a.so\nclass 7\nservice 8 9 10\n",
         "main.pyxsm:3: class 0x00000008 is not offered by module 'a.so'"},
        {"module a.so\nclass 7\nmodule b.so\nclass 8\nmetainfo 7\n",
         "main.pyxsm:5: class 0x00000007 is not offered by module 'b.so'"},
    };
    for (const auto& c : cases) {
        Manifest manifest;
        std::string error;
        EXPECT_EQ(Parse(c.text, manifest, error), pyx::eInvalidArgument) << c.text;
        // Searching backwards from position 0 can match only at the very start, so the table gives
        // the beginning of each message and leaves its tail open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
    Manifest manifest;
    std::string error;
    // The length is given because the text holds a zero character: 12 characters for the first
    // line, 7 for "class 1", then the zero and the newline make 21. Without it the string would
    // end at the zero and read as a valid manifest.
    EXPECT_EQ(Parse(std::string("module a.so\nclass 1\0\n", 21), manifest, error),
              pyx::eInvalidArgument);
    EXPECT_EQ(error, "main.pyxsm:0: the manifest is not text");
}

// A class belongs to one module and a module file is named once, across all
// manifests; both are known before anything is loaded.
TEST(ManifestTest, AClassOfTwoModulesOrAModuleNamedTwiceIsRefusedBeforeLoading)
{
    Manifest one;
    std::string error;
    EXPECT_EQ(Parse("module a.so\nclass 7\nmodule b.so\nclass 8\nclass 7\n", one, error),
              pyx::eAlreadyDone);
    EXPECT_EQ(error, "main.pyxsm:5: class 0x00000007 of module 'b.so' is offered by module "
                     "'a.so' too");
    EXPECT_EQ(Parse("module a.so\nclass 7\n\nmodule a.so\nclass 8\n", one, error),
              pyx::eAlreadyDone);
    EXPECT_EQ(error, "main.pyxsm:4: module 'a.so' is named twice (first at line 1)");

    // Parses one text under the given path and expects success, so that a clash between two
    // manifests is left for CheckManifests to find. It uses EXPECT because the ASSERT macros
    // cannot be used in a function that returns a value.
    const auto manifest = [](const char* path, const std::string& text) {
        Manifest parsed;
        parsed.path = path;
        std::string parseError;
        EXPECT_EQ(brixel_host::ParseManifest(text, parsed, parseError), pyx::sOK) << parseError;
        return parsed;
    };
    const struct
    {
        const char* second;
        pyx::result_t expected;
        const char* error;
    } cases[] = {
        {"module b.so\nclass 8\n", pyx::sOK, ""},
        {"# b\nmodule b.so\n  class 8\n  class 7\n", pyx::eAlreadyDone,
         "probe.pyxsm:2: class 0x00000007 of module 'b.so' is offered by module 'a.so' too "
         "(main.pyxsm:1)"},
        {"module a.so\nclass 9\n", pyx::eAlreadyDone,
         "probe.pyxsm:1: module a.so is named twice (first at main.pyxsm:1)"},
    };
    for (const auto& c : cases) {
        const std::vector<Manifest> manifests{manifest("main.pyxsm", "module a.so\nclass 7\n"),
                                              manifest("probe.pyxsm", c.second)};
        // Emptied so that the row expecting success compares with an empty text and not with the
        // message of an earlier step.
        error.clear();
        EXPECT_EQ(brixel_host::CheckManifests(manifests, error), c.expected) << c.second;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ManifestTest, ModulePathsResolveInsideTheManifestFolderOnly)
{
    testsupport::TempFolder temp;
    const std::string plugin = temp / "plugin";
    ASSERT_EQ(::mkdir(plugin.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((plugin + "/sub").c_str(), 0700), 0);
    // One byte is content enough: LoadManifest resolves the paths but does not load the modules.
    WriteFile(plugin + "/sub/inside.so", "x");
    WriteFile(temp / "outside.so", "x");
    // By its name link.so lies inside the folder; only following the link shows that its target is
    // one level above.
    ASSERT_EQ(::symlink((temp / "outside.so").c_str(), (plugin + "/link.so").c_str()), 0);
    ASSERT_EQ(::symlink((plugin + "/sub/inside.so").c_str(), (plugin + "/inner-link.so").c_str()),
              0);

    const struct
    {
        const char* module;
        pyx::result_t expected;
        const char* error;
    } cases[] = {
        {"sub/inside.so", pyx::sOK, ""},
        {"inner-link.so", pyx::sOK, ""}, // a link that stays inside is fine
        {"link.so", pyx::eAccessDenied, "main.pyxsm:1: module 'link.so' leads outside "},
        {"missing.so", pyx::eModuleNotFound, "main.pyxsm:1: module 'missing.so' not found in "},
        {"sub", pyx::eModuleNotFound, "main.pyxsm:1: module 'sub' is not a file"},
    };
    for (const auto& c : cases) {
        // Rewritten for each row with the module on its first line, hence the line number 1 in the
        // messages.
        WriteFile(plugin + "/main.pyxsm", std::string("module ") + c.module + "\nclass 1\n");
        Manifest manifest;
        std::string error;
        EXPECT_EQ(brixel_host::LoadManifest(plugin + "/main.pyxsm", manifest, error), c.expected)
            << c.module << ": " << error;
        // The message starts with the full path of the manifest, so the expected part is searched
        // for anywhere in it. An empty expectation is found in any text, which lets the successful
        // rows pass.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (c.expected == pyx::sOK) {
            // Both successful rows must resolve to this one file, the second by way of its link.
            // The expected path goes through realpath as well because the temporary folder may
            // itself be reached through a link. Given a null buffer, realpath allocates the
            // result, which the caller frees.
            char* real = ::realpath((plugin + "/sub/inside.so").c_str(), nullptr);
            EXPECT_EQ(manifest.modules[0].resolved, std::string(real));
            std::free(real);
        }
    }

    Manifest manifest;
    std::string error;
    EXPECT_EQ(brixel_host::LoadManifest(plugin + "/absent.pyxsm", manifest, error),
              pyx::eFileNotFound);
    EXPECT_EQ(error, plugin + "/absent.pyxsm: the manifest cannot be read");
    // This is 1048577 bytes, one more than 1 MiB, and all of it would be a single comment line, so
    // the size is the only ground for refusing it.
    WriteFile(plugin + "/huge.pyxsm", std::string((1 << 20) + 1, '#'));
    EXPECT_EQ(brixel_host::LoadManifest(plugin + "/huge.pyxsm", manifest, error),
              pyx::eInvalidSize);
}

} // namespace
