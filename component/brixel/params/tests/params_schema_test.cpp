// The real schema structures through the converter, and the end-to-end road
// of a policy through a settings storage's file into a fresh process.
#include <testsupport/policy_samples.h>

#include <brixel/omnideck/params_converter.h>
#include <console/console_objects.h>
#include <pyx/object.h>
#include <pyx/storage_serializer.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using brixel::omnideck::FieldPaths;
using vzm::VzmPolicy;
using vzm::vm_list_scanner_task::VmListScannerTaskSettings;
using ConverterObject = pyx::Object<brixel::omnideck::ParamsConverter, pyx::LocatorObjectFactory>;
using VDPAR::Params;
using VDSTD::CAutoPtr;

const policy_samples::Sizes kBenchmarkSizes{200, 10, 50, 1000};

// Converts the structures of the schema module. The converter does the writing and reading, while
// the storage serializer serves only to compare the two structures.
class SchemaConversion : public ::testing::Test
{
protected:
    SchemaConversion() : engine(new pyx::StorageSerializer(&services.locator))
    {
        // An empty string means success; otherwise the text says what went wrong. Descriptors are
        // looked up in this registry, so registration has to come before DescriptorOf is used.
        EXPECT_EQ("", testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, services.registry));
        ConverterObject* object = nullptr;
        EXPECT_EQ(ConverterObject::CreateObject(&services.locator, &object), 0);
        // Takes over the reference that CreateObject returned without adding another.
        converter.Attach(object);
    }

    // The result of the lookup is not checked here; the entry starts as null, and RoundTrip
    // asserts that it was found before using it.
    template <class T> const pyx::SerObjDescriptorEntry* DescriptorOf()
    {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        services.registry.GetMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &entry);
        return entry;
    }

    // Writes `value` in one form and reads it back into a default T.
    template <class T> void RoundTrip(const T& value, bool policy)
    {
        const pyx::SerObjDescriptorEntry* entry = DescriptorOf<T>();
        ASSERT_NE(entry, nullptr);
        pyx::anydescrptr_holder_t<void> stored;
        stored.CopyFrom(&value, entry, &services.allocator);
        CAutoPtr<Params> params;
        FieldPaths mandatory, locked, readMandatory, readLocked;
        // T must have fields named "version" and "productInfo". The plain form takes no lists and
        // ignores both.
        mandatory.push_back(pyx::string16_t(u"version"));
        locked.push_back(pyx::string16_t(u"productInfo"));
        const pyx::result_t store =
            policy ? converter->StructureToPolicyParams(stored, mandatory, locked, params)
                   : converter->StructureToParams(stored, params);
        ASSERT_EQ(store, 0) << std::hex << store;

        T back{};
        pyx::anydescrptr_holder_t<void> restored;
        restored.CopyFrom(&back, entry, &services.allocator);
        CAutoPtr<Params> unsupported;
        const pyx::result_t read =
            policy ? converter->PolicyParamsToStructure(params, 1, restored, readMandatory,
                                                        readLocked, unsupported)
                   : converter->ParamsToStructure(params, 1, restored, unsupported);
        ASSERT_EQ(read, 0) << std::hex << read;
        EXPECT_FALSE(unsupported);
        // Compares by descriptor, field by field, so T needs no comparison operator; 0 means
        // equal.
        EXPECT_EQ(engine->CompareStruct(entry, stored.get(), restored.get()), 0);
        if (policy) {
            // Only the counts are checked here; the end-to-end test compares the paths themselves.
            EXPECT_EQ(readMandatory.size(), 1u);
            EXPECT_EQ(readLocked.size(), 1u);
        }
    }

    // Declared before the two pointers because the engine is built from its locator, and because
    // members are destroyed in reverse order, so both objects are released while the services
    // still exist.
    testsupport::SerializationServices services;
    pyx::objptr_t<pyx::StorageSerializer> engine;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
};

TEST_F(SchemaConversion, APolicyOfTheBenchmarkSizeInBothForms)
{
    VzmPolicy policy;
    policy_samples::FillPolicy(policy, kBenchmarkSizes);
    RoundTrip(policy, false);
    RoundTrip(policy, true);
}

TEST_F(SchemaConversion, AScanTaskWithThreeTargets)
{
    VmListScannerTaskSettings task;
    task.version = 3;
    task.productInfo = policy_samples::SampleProductInfo();
    task.infrastructureName = u"vCenter";
    task.scanScopeType = 1;
    task.objectsToScan.push_back("vm-1");
    task.isTargetedScan = true;
    for (uint32_t i = 0; i < 3; ++i)
        task.scanTarget.items.push_back({i, pyx::string16_t(u"C:\\target")});
    task.infraObjectsToScan.push_back({"infra-1", {}});
    task.infraObjectsToScan[0].mobIds.push_back("vm-7");
    // Text outside ASCII has to survive both forms.
    task.taskName = u"Проверка";
    RoundTrip(task, false);
    RoundTrip(task, true);
}

// --- end to end -----------------------------------------------------------------------

constexpr char kChildFile[] = "VZM_PARAMS_E2E_FILE";
constexpr char16_t kProduct[] = u"vzm";
constexpr char16_t kVersion[] = u"6.0";
constexpr char16_t kSection[] = u"VZM_POLICY";

// The order counts, which is why the expected lists below follow the order in which a read finds
// the paths.
bool SamePaths(const FieldPaths& a, const FieldPaths& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

FieldPaths Paths(std::initializer_list<const char16_t*> paths)
{
    FieldPaths out;
    for (const char16_t* path : paths)
        out.push_back(pyx::string16_t(path));
    return out;
}

// In the order a read finds them (the descriptor order).
const FieldPaths kMandatory = Paths({u"[root]", u"protectionPolicy", u"qbSettings.QBStoragePath"});
// "protectionPolicy" is mandatory while only one field inside it is locked, so parent and child
// carry different attributes.
const FieldPaths kLocked = Paths({u"version", u"protectionPolicy.isOasEnabled"});

// Creates the levels from the outside in, first the product, then the version, then the section,
// and writes the section last. Levels that exist already are accepted, so it works on new and
// existing storages.
void SaveSection(VDSS::SettingsStorage& storage, Params* params)
{
    for (const auto& level : {std::pair<const char16_t*, const char16_t*>{u"", u""},
                              {kVersion, u""},
                              {kVersion, kSection}}) {
        try {
            storage.CreateLevel(kProduct, level.first, level.second);
        } catch (VDERR::Error* error) {
            // The error is thrown as a counted pointer, so the handler owns it: the code is read
            // first, then the error is released.
            const int code = error ? error->GetCode() : 0;
            if (error)
                error->Release();
            // Leaves only this function, before the section is written; the calling test goes on
            // with a failure recorded.
            ASSERT_EQ(code, VDERR::kLevelExists);
        }
    }
    storage.WriteSection(kProduct, kVersion, kSection, params);
}

// This body runs in two processes. The parent finds the variable unset, writes the file and starts
// the same test again; the child finds the file name in the variable, reads the policy and writes
// a second file.
TEST_F(SchemaConversion, EndToEndThroughAFileAndAFreshProcess)
{
    const char* childFile = std::getenv(kChildFile);
    if (childFile) {
        // The fresh process: read the policy, compare, write it again.
        CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(childFile));
        Params* out = nullptr;
        storage->ReadSection(kProduct, kVersion, kSection, &out);
        // Takes over the container that ReadSection returned through the raw pointer.
        CAutoPtr<Params> params(out);
        VzmPolicy expected;
        // Must use the same sizes as the parent's FillPolicy call, since the child rebuilds the
        // expected policy instead of receiving it.
        policy_samples::FillPolicy(expected);
        VzmPolicy read;
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&read, DescriptorOf<VzmPolicy>(), &services.allocator);
        FieldPaths mandatory, locked;
        CAutoPtr<Params> unsupported;
        ASSERT_EQ(
            converter->PolicyParamsToStructure(params, 1, holder, mandatory, locked, unsupported),
            0);
        EXPECT_FALSE(unsupported);
        EXPECT_TRUE(policy_samples::Same(expected, *static_cast<VzmPolicy*>(holder.get())));
        EXPECT_TRUE(SamePaths(mandatory, kMandatory));
        EXPECT_TRUE(SamePaths(locked, kLocked));
        CAutoPtr<Params> again;
        // Writes with the lists just read and not with the constants, so the second file depends
        // only on what came out of the first.
        ASSERT_EQ(converter->StructureToPolicyParams(holder, mandatory, locked, again), 0);
        CAutoPtr<VDSS::TestableSettingsStorage> second(
            VDSS_CreateSettingsStorage((std::string(childFile) + ".second").c_str()));
        SaveSection(*second, again.get());
        return;
    }

    testsupport::TempFolder folder;
    const std::string file = folder / "policy_settings.vdparams";
    {
        // The block releases the storage before the fork, so the parent no longer holds it when
        // the child opens the file.
        VzmPolicy policy;
        policy_samples::FillPolicy(policy);
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&policy, DescriptorOf<VzmPolicy>(), &services.allocator);
        CAutoPtr<Params> params;
        ASSERT_EQ(converter->StructureToPolicyParams(holder, kMandatory, kLocked, params), 0);
        CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(file.c_str()));
        SaveSection(*storage, params.get());
    }

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, so the parent's own environment stays unchanged.
        setenv(kChildFile, file.c_str(), 1);
        // Must match the suite and test name above; after a rename the child would not run this
        // test and would write no second file.
        const std::string filter =
            "--gtest_filter=SchemaConversion.EndToEndThroughAFileAndAFreshProcess";
        // Runs this same program anew. A fork alone would inherit the registered schemas and every
        // other object in memory, and the read would not start from nothing but the file.
        execl("/proc/self/exe", "params_e2e_child", filter.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. It skips the destructors and exit handlers inherited from
        // the parent, which would otherwise remove the temporary folder, and the 127 fails the
        // status check.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit; a child killed by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Equal bytes show that reading and writing again lost nothing, attributes included.
    EXPECT_EQ(testsupport::ReadFile(file + ".second"), testsupport::ReadFile(file));
    // Two empty results would also compare equal above.
    EXPECT_FALSE(testsupport::ReadFile(file).empty());
}

} // namespace
