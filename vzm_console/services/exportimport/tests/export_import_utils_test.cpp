/*
 * Exercises the four functions that create and open JSON and XML file storages, using real files
 * in a temporary folder. The fixture builds both storage factories and registers them with a
 * service locator, which the functions receive as their first argument. The tests write through a
 * storage, flush and release it, then open the file again or compare its bytes. Failures come from
 * a withdrawn factory, a replaced fsync, a missing file or one above the size cap, and show in
 * result codes, the host's trace and the folder's content.
 */
#include "services/exportimport/export_import_utils.h"
#include "services/tests/services_fixture.h"

#include <pyx/file_io.h>
#include <pyx/json_storage.h>
#include <pyx/objclient.h>
#include <pyx/xml_storage.h>
#include <pyx_host/json_services.h>
#include <pyx_host/xml_services.h>
#include <testsupport/meta_info.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace ei = services::export_import::detail;
using pyx::types::string8_t;
using pyx::types::variant_t;

using Operation = pyx::result_t (*)(pyx::IServiceLocator*, const pyx::string16_t&, pyx::IStorage**);

// Widens byte by byte, one UTF-16 unit for each char, so the path must be ASCII.
pyx::string16_t Name(const std::string& path)
{
    return pyx::string16_t(std::u16string(path.begin(), path.end()).c_str());
}

// Skips names that begin with a dot, "." and ".." among them. A folder that cannot be opened gives
// an empty list.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// Fails the way the system call does, with -1 and errno set, so a caller that reads errno finds
// EIO.
int FailSync(int)
{
    errno = EIO;
    return -1;
}

class ExportImportFilesTest : public ::testing::Test
{
protected:
    // The members json and xml hold the factories for the whole test, so one can be withdrawn from
    // the locator and served again later.
    ExportImportFilesTest()
    {
        EXPECT_EQ(pyx::sOK, pyx_host::CreateJsonStorageFactory(nullptr, json.Ref()));
        EXPECT_EQ(pyx::sOK, pyx_host::CreateXmlStorageFactory(nullptr, xml.Ref()));
        Serve(pyx::IJsonStorageFactory::IID, json.get());
        Serve(pyx::IXmlStorageFactory::IID, xml.get());
    }
    // Returns void because the ASSERT macros need it; a failed query leaves only this function,
    // not the calling test.
    void Serve(pyx::iid_t iid, pyx::IObject* object)
    {
        void* face = nullptr;
        ASSERT_EQ(pyx::sOK, object->QueryInterface(iid, &face));
        factories.locator.Serve(iid, static_cast<pyx::IObject*>(face));
        // Drops the reference that QueryInterface added; json or xml still holds its own.
        static_cast<pyx::IObject*>(face)->Release();
    }
    std::string Path(const char* name) const { return folder.Path() + "/" + name; }

    servicestest::ProductServicesHost host; // the process tracer
    testsupport::SerializationServices factories;
    pyx::objptr_t<pyx::IObject> json;
    pyx::objptr_t<pyx::IObject> xml;
    testsupport::TempFolder folder;
};

TEST_F(ExportImportFilesTest, WrittenFilesReadBack)
{
    const struct
    {
        const char* name;
        Operation create;
        Operation open;
    } kinds[] = {{"settings.json", &ei::CreateJsonFileStorage, &ei::OpenJsonFileStorage},
                 {"settings.xml", &ei::CreateXmlFileStorage, &ei::OpenXmlFileStorage}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = Path(kind.name);
        // This text is neither JSON nor XML, so the file reads back only if the export replaces
        // all of it.
        testsupport::WriteFile(path, "replaced entirely");
        {
            // The block releases the writing storage and its child before the same path is opened
            // for reading.
            pyx::objptr_t<pyx::IStorage> storage;
            ASSERT_EQ(pyx::sOK, kind.create(&factories.locator, Name(path), storage.Ref()));
            pyx::objptr_t<pyx::IStorage> child;
            ASSERT_EQ(pyx::sOK, storage->CreateNode("profile", child.Ref()));
            // The quotes need escaping in JSON and the ampersand in XML.
            const variant_t value(string8_t("a&b \"c\""));
            ASSERT_EQ(pyx::sOK, child->SetValue("name", &value, 0));
            ASSERT_EQ(pyx::sOK, storage->Flush());
        }
        pyx::objptr_t<pyx::IStorage> storage;
        ASSERT_EQ(pyx::sOK, kind.open(&factories.locator, Name(path), storage.Ref()));
        pyx::objptr_t<pyx::IStorage> child;
        ASSERT_EQ(pyx::sOK, storage->GetNode("profile", child.Ref()));
        variant_t value;
        ASSERT_EQ(pyx::sOK, child->GetValue("name", &value, 0));
        EXPECT_EQ("a&b \"c\"",
                  std::string(value.Get<string8_t>().data(), value.Get<string8_t>().size()));
    }
    // The JSON import is read-only.
    pyx::objptr_t<pyx::IStorage> imported;
    // Opens the JSON file that the loop above left in the folder.
    ASSERT_EQ(pyx::sOK, ei::OpenJsonFileStorage(&factories.locator, Name(Path("settings.json")),
                                                imported.Ref()));
    pyx::objptr_t<pyx::IStorage> node;
    EXPECT_EQ(pyx::eAccessDenied, imported->CreateNode("x", node.Ref()));
}

TEST_F(ExportImportFilesTest, FailedExportLeavesThePreviousFile)
{
    const std::string path = Path("profile.json");
    const std::string previous = "{\"name\": \"\", \"values\": {\"kept\": \"1\"}}";
    testsupport::WriteFile(path, previous);

    // No factory: the locator's code, after the file was opened.
    factories.locator.Withdraw(pyx::IJsonStorageFactory::IID);
    // A marker that is compared and not dereferenced: finding it unchanged shows that a failed
    // create does not touch the output pointer.
    pyx::IStorage* untouched = reinterpret_cast<pyx::IStorage*>(0x1);
    const pyx::result_t noFactory =
        ei::CreateJsonFileStorage(&factories.locator, Name(path), &untouched);
    EXPECT_TRUE(PYX_FAILED(noFactory));
    EXPECT_EQ(reinterpret_cast<pyx::IStorage*>(0x1), untouched);
    EXPECT_FALSE(host.host.Find("Can't get pyx::IJsonStorageFactory. Error: ").empty());
    EXPECT_TRUE(PYX_FAILED(ei::OpenJsonFileStorage(&factories.locator, Name(path), &untouched)));
    // Both cases below need a create that succeeds.
    Serve(pyx::IJsonStorageFactory::IID, json.get());

    // Serializing failed, so the caller never flushed.
    {
        pyx::objptr_t<pyx::IStorage> storage;
        ASSERT_EQ(pyx::sOK,
                  ei::CreateJsonFileStorage(&factories.locator, Name(path), storage.Ref()));
        const variant_t value(int32_t{5});
        ASSERT_EQ(pyx::sOK, storage->SetValue("half", &value, 0));
    }
    EXPECT_EQ(previous, testsupport::ReadFile(path));

    // The flush fails.
    {
        pyx::detail::FileCalls calls;
        calls.fsync = &FailSync;
        // The call returns the table that was in force, which is put back at the end of the block.
        const pyx::detail::FileCalls earlier = pyx::detail::SetFileCalls(calls);
        pyx::objptr_t<pyx::IStorage> storage;
        ASSERT_EQ(pyx::sOK,
                  ei::CreateJsonFileStorage(&factories.locator, Name(path), storage.Ref()));
        EXPECT_TRUE(PYX_FAILED(storage->Flush()));
        // Released while the failing fsync is still installed, so that the cleanup runs under the
        // same calls as the flush.
        storage.reset();
        pyx::detail::SetFileCalls(earlier);
    }
    EXPECT_EQ(previous, testsupport::ReadFile(path));
    // The previous file is the only entry listed, so no temporary file shows up after the exports
    // that failed or were not flushed.
    EXPECT_EQ(std::vector<std::string>{"profile.json"}, Entries(folder.Path()));
}

TEST_F(ExportImportFilesTest, ImportRefusals)
{
    pyx::objptr_t<pyx::IStorage> storage;
    // Empties the trace, so that the message found below comes from this open.
    host.host.Clear();
    EXPECT_EQ(
        static_cast<pyx::result_t>(0x80010102u),
        ei::OpenJsonFileStorage(&factories.locator, Name(Path("missing.json")), storage.Ref()));
    EXPECT_FALSE(host.host.Find("Can't create file for storage. Error: ").empty());
    EXPECT_TRUE(PYX_FAILED(
        ei::OpenXmlFileStorage(&factories.locator, Name(Path("missing.xml")), storage.Ref())));

    // A file above the cap is refused before it is read (a sparse file).
    const std::string huge = Path("huge.json");
    testsupport::WriteFile(huge, "{");
    // The cast comes before the addition, so the sum is formed in the file-size type; the result
    // is one byte above the cap.
    ASSERT_EQ(0, ::truncate(huge.c_str(), static_cast<off_t>(pyx::kMaxJsonDocumentSize) + 1));
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000005Cu),
              ei::OpenJsonFileStorage(&factories.locator, Name(huge), storage.Ref()));
    EXPECT_FALSE(host.host.Find("Can't open json storage. Error: ").empty());
    EXPECT_FALSE(storage);
}

} // namespace
