// The entry of text_catalog_schema, its registry and the descriptor of the
// dictionary provider's settings.
#include "text_catalog_module.h"

#include <text_catalog_schema/text_catalog_provider_settings.h>

#include <pyx/descriptor.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>
#include <pyx/vector.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace {

using pyx::objptr_t;
using pyx::SerObjDescriptorEntry;
using pyx::types::serid_t;
using text_catalog_test::Module;
using vzm::TextCatalogProviderSettings;

// Checks the loaded module from its entry down to its one descriptor. The Entry tests ask for
// class factories and look ids up in the registry, the Descriptor test compares the field table
// with the layout this test is compiled with, and the Settings tests pass real objects through a
// serializer that works from that descriptor. The descriptor belongs to the module while the
// settings objects are made here, so both must agree on size and offsets.
class Entry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
        locator.Serve(pyx::IAllocator::IID, &allocator);
    }

    testsupport::CountingAllocator allocator;
    testsupport::FakeLocator locator;
};

// Checks which class ids the entry answers and how the module counts the factories it has given
// out.
TEST_F(Entry, ServesTheRegistryAndTheFactoryOnly)
{
    for (pyx::clsid_t clsid :
         {text_catalog_test::kRegistryClassId, text_catalog_test::kProxyStubFactoryClassId}) {
        objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(Module().GetObjectFactory(&locator, clsid, factory.Ref()), pyx::sOK) << clsid;
        EXPECT_TRUE(factory);
        // The factory is still held here, so the module answers 1. It is released at the end of
        // each turn, and after the loop the answer is 0.
        EXPECT_EQ(Module().CanUnload(), 1);
    }
    EXPECT_EQ(Module().CanUnload(), 0);
    // 0, the inventory schema's registry, the text catalog module's own
    // dictionary and provider classes.
    for (pyx::clsid_t clsid : {0u, 0xFED7BB5Eu, 0x493AF671u, 0xFCE491D4u}) {
        // A pointer that is not null and is never used as a factory. It makes visible that a
        // refused request sets the out pointer to null.
        pyx::IObjectFactory* factory = reinterpret_cast<pyx::IObjectFactory*>(&locator);
        EXPECT_EQ(Module().GetObjectFactory(&locator, clsid, &factory), pyx::eNotImplemented);
        EXPECT_EQ(factory, nullptr);
    }
}

// Reaches the same table through two interfaces of one registry object and expects one id, the
// same entry and the same refusals from both.
TEST_F(Entry, RegistryHoldsExactlyTheSettings)
{
    const objptr_t<pyx::IStructMetaInfoRegistry> registry =
        Module().Create<pyx::IStructMetaInfoRegistry>(&locator,
                                                      text_catalog_test::kRegistryClassId);
    ASSERT_TRUE(registry);
    objptr_t<pyx::IMetaInfoProvider> provider;
    ASSERT_EQ(registry->QueryInterface(pyx::IMetaInfoProvider::IID, provider.Ref()), pyx::sOK);

    pyx::types::vector_t<serid_t> ids;
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    EXPECT_EQ(std::vector<serid_t>(ids.begin(), ids.end()),
              std::vector<serid_t>{text_catalog_test::kSettingsId});

    const SerObjDescriptorEntry* entry = nullptr;
    ASSERT_EQ(provider->GetMetaInfo(text_catalog_test::kSettingsId, &entry), pyx::sOK);
    const SerObjDescriptorEntry* again = nullptr;
    ASSERT_EQ(registry->LookupStructMetaInfo(text_catalog_test::kSettingsId, &again), pyx::sOK);
    // Compares addresses, not contents: both look-ups must lead to one and the same entry.
    EXPECT_EQ(entry, again);

    // Its address marks an out pointer that was not written. Unlike the module entry, a failed
    // look-up here leaves the pointer alone. The first id tried is the settings id plus one.
    const SerObjDescriptorEntry sentinel{};
    for (serid_t id : {0xD7CA2336u, 0xB0A0BB8Au, 0u}) {
        const SerObjDescriptorEntry* out = &sentinel;
        EXPECT_EQ(provider->GetMetaInfo(id, &out), pyx::eNotFound) << std::hex << id;
        EXPECT_EQ(registry->LookupStructMetaInfo(id, &out), pyx::eNotFound) << std::hex << id;
        EXPECT_EQ(out, &sentinel);
    }
    EXPECT_EQ(provider->RegisterMetaInfo(0x1234u, entry), pyx::eNotImplemented);
    EXPECT_EQ(registry->Reserved5(), pyx::eNotImplemented);
}

// Compares each record with offsetof and sizeof as seen by this test. A member added to the
// settings changes the size and needs a record in the module and a line in the table below.
TEST(Descriptor, DescribesBothStringsWithTheCompilersLayout)
{
    const std::vector<const SerObjDescriptorEntry*> entries =
        Module().Descriptors(text_catalog_test::kRegistryClassId);
    ASSERT_EQ(entries.size(), 1u);
    const SerObjDescriptorEntry& entry = *entries[0];
    EXPECT_EQ(entry.typeId, 0xD7CA2335u);
    EXPECT_STREQ(entry.name, "TextCatalogProviderSettings");
    EXPECT_EQ(entry.size, sizeof(TextCatalogProviderSettings));
    ASSERT_NE(entry.helper, nullptr);

    struct Field
    {
        const char* name;
        size_t offset;
    };
    const Field fields[] = {{"lang", offsetof(TextCatalogProviderSettings, lang)},
                            {"path", offsetof(TextCatalogProviderSettings, path)}};
    for (size_t i = 0; i < 2; ++i) {
        const pyx::SerObjFieldRecord& f = entry.fields[i];
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(f.type, 0x40u);
        EXPECT_STREQ(f.name, fields[i].name);
        EXPECT_EQ(f.flags, 0u);
        EXPECT_EQ(f.offset, fields[i].offset);
        EXPECT_EQ(f.size, sizeof(pyx::string16_t));
        EXPECT_EQ(f.transformator, nullptr);
        EXPECT_EQ(f.helper, nullptr);
    }
    // The record after the two fields closes the table. It has type 0, no name and all flag bits
    // set, which no real field here has.
    const pyx::SerObjFieldRecord& end = entry.fields[2];
    EXPECT_EQ(end.type, 0u);
    EXPECT_EQ(end.name, nullptr);
    EXPECT_EQ(end.flags, 0xFFFFFFFFu);
}

// Copies, compares and stores through the module's descriptor.
class Settings : public ::testing::Test
{
protected:
    // Descriptors are registered first because the look-up at the end reads them from the same
    // registry.
    void SetUp() override
    {
        ASSERT_TRUE(
            Module().RegisterDescriptors(text_catalog_test::kRegistryClassId, services.registry));
        ASSERT_EQ(pyx::StorageSerializer::Create(&services.locator, serializer.Ref()), pyx::sOK);
        // The same object under its concrete type, needed for CopyStruct and CompareStruct. It
        // holds no reference and is valid only as long as serializer is.
        engine = static_cast<pyx::StorageSerializer*>(serializer.get());
        ASSERT_EQ(services.registry.GetMetaInfo(text_catalog_test::kSettingsId, &descriptor),
                  pyx::sOK);
    }

    testsupport::SerializationServices services;
    objptr_t<pyx::IStorageSerializer> serializer;
    pyx::StorageSerializer* engine = nullptr;
    const SerObjDescriptorEntry* descriptor = nullptr;
};

TEST_F(Settings, DefaultSettingsCopyCompareAndStoreAsTwoEmptyStrings)
{
    // Raw bytes with the right size and alignment, so that the descriptor's own helper builds the
    // object and not the compiler.
    alignas(TextCatalogProviderSettings) unsigned char place[sizeof(TextCatalogProviderSettings)];
    descriptor->helper->Construct(place, nullptr);
    // The language requires launder to reach an object built inside a byte array through a pointer
    // to that array.
    auto* settings = std::launder(reinterpret_cast<TextCatalogProviderSettings*>(place));
    EXPECT_TRUE(settings->lang.empty());
    EXPECT_TRUE(settings->path.empty());
    EXPECT_EQ(settings->lang.get_allocator().get(), nullptr) << "no allocator of its own";

    TextCatalogProviderSettings copy;
    // Filled beforehand, so the copy has to overwrite the text with an empty one; two empty
    // strings would prove nothing.
    copy.lang = u"ru";
    ASSERT_EQ(engine->CopyStruct(descriptor, settings, &copy), pyx::sOK);
    EXPECT_TRUE(copy.lang.empty());
    EXPECT_EQ(engine->CompareStruct(descriptor, settings, &copy), pyx::sOK);

    objptr_t<testsupport::MemoryStorage> root = testsupport::MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), settings, descriptor), pyx::sOK);
    // The stored unique_id is the type id in decimal: 0xD7CA2335 is 3620348725. Empty strings are
    // written too, not left out.
    EXPECT_EQ(root->Dump(), "root{unique_id=u32:3620348725;lang=s16:\"\";path=s16:\"\"}");
    // A byte array runs no destructor for what was built in it, so the object is ended by hand.
    // Its memory is on the stack and is not freed.
    descriptor->helper->Destroy(settings);
}

// Stores texts in several scripts, reads them into a new object and compares the two. Equal
// settings compare as sOK and different ones as sFalse, which is an answer and not an error.
TEST_F(Settings, FilledSettingsComeBackAsStored)
{
    TextCatalogProviderSettings settings;
    settings.lang = u"ja";
    settings.path = u"/opt/vezmir/локализация/辞書";
    objptr_t<testsupport::MemoryStorage> root = testsupport::MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &settings, descriptor), pyx::sOK);
    void* created = nullptr;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &created, descriptor), pyx::sOK);
    ASSERT_NE(created, nullptr);
    const auto* restored = static_cast<const TextCatalogProviderSettings*>(created);
    EXPECT_TRUE(restored->lang == settings.lang);
    EXPECT_TRUE(restored->path == settings.path);

    TextCatalogProviderSettings other = settings;
    other.path = u"/elsewhere";
    EXPECT_EQ(engine->CompareStruct(descriptor, &settings, created), pyx::sOK);
    EXPECT_EQ(engine->CompareStruct(descriptor, &settings, &other), pyx::sFalse);
    // Destroy ends the object but keeps its memory, which came from the services' allocator and
    // goes back there in the next step. Reversing the two would run the destructor on freed
    // memory.
    descriptor->helper->Destroy(created);
    services.allocator.Free(created);
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

} // namespace
