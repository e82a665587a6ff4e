// Every structure of the module stored into the in-memory storage through
// the storage serializer and read back, with the module's descriptors.
#include "inventory_stand_ins.h"
#include "samples.h"
#include "schema_module.h"

#include <infra_manager_schema/structures.h>

#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using testsupport::MemoryStorage;
namespace vc = vzm::vcenter::mob_info;
namespace nsx = vzm::vcenter::facade::nsx;

// Stores filled structures into memory, reads them back and compares text dumps of the storage.
// The fixture registers the descriptors and creates one serializer; Check runs the full store,
// read and store-again cycle for one type, while Store gives the other tests a dump to search. The
// type id from kId leads to the descriptor, and the descriptor drives both directions, so a
// mistake in a descriptor table shows as a missing name or a differing dump.
template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// A serializer whose locator finds the module's descriptors and the
// stand-ins of the inventory bases.
class RoundTrip : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests use the serializer and the
    // descriptors of the listed structures without checking them again.
    void SetUp() override
    {
        for (const schema_test::StructureInfo& s : schema_test::Structures()) {
            const SerObjDescriptorEntry* entry = schema_test::ModuleDescriptor(s.typeId);
            ASSERT_NE(entry, nullptr) << s.name;
            services.registry.Register(entry);
        }
        schema_test::RegisterInventoryDescriptors(services.registry);
        ASSERT_EQ(pyx::StorageSerializer::Create(&services.locator, serializer.Ref()), pyx::sOK);
    }

    // Writes into a new root on every call, so that two dumps can be compared as whole strings.
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    std::string Store(const void* structure, const SerObjDescriptorEntry* descriptor)
    {
        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        EXPECT_EQ(serializer->SerializeObject(root.get(), structure, descriptor), pyx::sOK);
        return root->Dump();
    }

    // Stores `original`, reads it into a default T and into a T the
    // serializer creates itself, and stores both again: the three storages
    // must agree, and every member of the descriptor must have been written.
    template <class T> void Check(const T& original)
    {
        const SerObjDescriptorEntry* descriptor = schema_test::ModuleDescriptor(kId<T>);
        // A fatal failure leaves only this Check; the calling test goes on with the next
        // structure. The trace below reads descriptor->name and so has to come after this line.
        ASSERT_NE(descriptor, nullptr);
        SCOPED_TRACE(descriptor->name);

        objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
        ASSERT_EQ(serializer->SerializeObject(root.get(), &original, descriptor), pyx::sOK);
        const std::string stored = root->Dump();
        // The field table has no count and is walked up to its end record. Records without a name
        // stand for bases and are skipped here.
        for (const pyx::SerObjFieldRecord* f = descriptor->fields; !pyx::SerIsTableEnd(*f); ++f) {
            if (f->name) {
                // The leading semicolon ties the match to the start of a member name: a stored
                // "uuid=" does not count as a member "id".
                EXPECT_NE(stored.find(std::string(";") + f->name), std::string::npos)
                    << f->name << " missing in " << stored;
            }
        }

        T restored;
        // A non-null pointer asks the serializer to fill that object in place; the check below
        // makes sure the pointer was not replaced by a new object.
        void* into = &restored;
        ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, descriptor), pyx::sOK);
        EXPECT_EQ(into, &restored);
        // Comparing dumps spares the structures an equality operator. A member that was not read
        // back keeps its default, which differs from the sample value, and so changes the second
        // dump.
        EXPECT_EQ(Store(&restored, descriptor), stored);

        // Null asks the serializer to allocate and construct the object itself, which then belongs
        // to this test.
        void* created = nullptr;
        ASSERT_EQ(serializer->DeserializeObject(root.get(), &created, descriptor), pyx::sOK);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(Store(created, descriptor), stored);
        // Destroy ends the object's lifetime but leaves its memory, so Free must follow, in this
        // order and on the allocator of the same services. Leaving out Free would show in the live
        // block count that the first test checks.
        descriptor->helper->Destroy(created);
        services.allocator.Free(created);
    }

    // Declared before the serializer, because members are destroyed in reverse order: the
    // serializer is released while the locator it was created with still exists.
    testsupport::SerializationServices services;
    objptr_t<pyx::IStorageSerializer> serializer;
};

TEST_F(RoundTrip, EveryStructureComesBackAsItWasStored)
{
    using namespace schema_test;
    // Check needs the static type, so this list is written by hand instead of looping over
    // Structures(). A structure added to the module needs a line here as well.
    Check(Sample<vzm::vcenter::VcCustomField>());
    Check(Sample<vzm::vcenter::VcPrivilegePolicy>());
    Check(Sample<vc::ComputeResource>());
    Check(Sample<vc::DataCenter>());
    Check(Sample<vc::Folder>());
    Check(Sample<vc::Host>());
    Check(Sample<vc::ResourcePool>());
    Check(Sample<vc::VApp>());
    Check(Sample<vc::VCenter>());
    Check(Sample<vc::DataStoreUrlPair>());
    Check(Sample<vc::VirtualMachine>());
    Check(Sample<vzm::vcenter::VcCustomFieldDefinition>());
    Check(Sample<vzm::vcenter::facade::VcFacadeSettings>());
    Check(Sample<vzm::vcenter::facade::VcFacadeSettingsCrypto>());
    Check(Sample<vzm::VmProtectionInfo>());
    Check(Sample<vzm::InfrastructureInfo>());
    Check(Sample<vzm::InfrastructureListItem>());
    Check(Sample<vzm::InfrastructureConnectionStatus>());
    Check(Sample<nsx::NsxSecurityGroupInfo>());
    Check(Sample<nsx::MobIdNameTuple>());
    Check(Sample<nsx::NsxServiceProfileVirtualMachine>());
    Check(Sample<nsx::NsxServiceProfile>());
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(RoundTrip, StoredFormShowsBasesVectorsAndTheOptional)
{
    const vc::VirtualMachine vm = schema_test::Sample<vc::VirtualMachine>();
    const std::string vmStored = Store(&vm, schema_test::ModuleDescriptor(kId<vc::VirtualMachine>));
    // The base's members, found through the base's type id.
    EXPECT_NE(vmStored.find("mobId=s8:\"mob-4\""), std::string::npos) << vmStored;
    // Vector elements are stored under four-digit indexes; an element that is itself a structure
    // opens a nested brace after its index.
    EXPECT_NE(vmStored.find("customFields{0000{"), std::string::npos) << vmStored;
    EXPECT_NE(vmStored.find("dataStoreUrls{0000{"), std::string::npos) << vmStored;

    const vc::Folder folder = schema_test::Sample<vc::Folder>();
    // The closing brace is part of the searched text, so the match also proves the order of the
    // elements and that no third one follows.
    EXPECT_NE(Store(&folder, schema_test::ModuleDescriptor(kId<vc::Folder>))
                  .find("objects{0000=s8:\"vm-1\";0001=s8:\"group-v7\"}"),
              std::string::npos);

    // Without a tenant only the flag is written; reading it back leaves the
    // optional absent in a target that had one.
    const SerObjDescriptorEntry* infoDescriptor =
        schema_test::ModuleDescriptor(kId<vzm::VmProtectionInfo>);
    vzm::VmProtectionInfo noTenant = schema_test::Sample<vzm::VmProtectionInfo>();
    noTenant.tenantId.reset();
    objptr_t<MemoryStorage> root = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &noTenant, infoDescriptor), pyx::sOK);
    EXPECT_NE(root->Dump().find("tenantId_initialized=b:0"), std::string::npos) << root->Dump();
    // The equals sign matters: "tenantId" alone would also be found in "tenantId_initialized".
    EXPECT_EQ(root->Dump().find("tenantId="), std::string::npos);
    vzm::VmProtectionInfo target = schema_test::Sample<vzm::VmProtectionInfo>();
    void* into = &target;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, infoDescriptor), pyx::sOK);
    EXPECT_FALSE(target.tenantId.has_value());

    const vzm::VmProtectionInfo withTenant = schema_test::Sample<vzm::VmProtectionInfo>();
    const std::string stored = Store(&withTenant, infoDescriptor);
    // Flag and value are searched as one text, which also fixes their order: the flag comes
    // directly before the value.
    EXPECT_NE(stored.find("tenantId_initialized=b:1;tenantId=s16:\"tenant-7\""), std::string::npos)
        << stored;
    vzm::VmProtectionInfo fresh;
    // The pointer still refers to the earlier target and must be redirected, or that object would
    // be filled instead of the new one.
    into = &fresh;
    objptr_t<MemoryStorage> again = MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(again.get(), &withTenant, infoDescriptor), pyx::sOK);
    ASSERT_EQ(serializer->DeserializeObject(again.get(), &into, infoDescriptor), pyx::sOK);
    ASSERT_TRUE(fresh.tenantId.has_value());
    EXPECT_TRUE(fresh.tenantId.get() == schema_test::S16(u"tenant-7"));
}

TEST_F(RoundTrip, PasswordsAreStoredButMarkedSecret)
{
    // The secret marker changes nothing for a storage: the settings must be
    // kept whole. Code that traces described values masks marked members.
    const SerObjDescriptorEntry* descriptor =
        schema_test::ModuleDescriptor(kId<vzm::vcenter::facade::VcFacadeSettings>);
    const vzm::vcenter::facade::VcFacadeSettings settings =
        schema_test::Sample<vzm::vcenter::facade::VcFacadeSettings>();
    EXPECT_NE(Store(&settings, descriptor).find("password=s8:\"S3cret-Passw0rd\""),
              std::string::npos);

    for (const schema_test::StructureInfo& s : schema_test::Structures()) {
        const SerObjDescriptorEntry* entry = schema_test::ModuleDescriptor(s.typeId);
        // The entry is used without a null check because SetUp has already required a descriptor
        // for each listed structure.
        for (const pyx::SerObjFieldRecord* f = entry->fields; !pyx::SerIsTableEnd(*f); ++f) {
            const bool isPassword = f->name && std::string(f->name) == "password";
            // Works in both directions: an unmarked password fails, and so does a mark on a member
            // of another name. Marking a further member as secret therefore means changing this
            // condition.
            EXPECT_EQ(pyx::SerIsSecretField(*f), isPassword)
                << s.name << "::" << (f->name ? f->name : "(base)");
        }
    }
}

} // namespace
