#include <pyx/storage_serializer.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <pyx/serializable_vector.h>
#include <pyx/serialization_errors.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using pyx::anydescrptr_t;
using pyx::objptr_t;
using pyx::result_t;
using pyx::types::variant_t;
using testsupport::MakeField;
using testsupport::MemoryStorage;
namespace rt = testsupport::rt;
namespace flags = pyx::serflags;

constexpr uint32_t kStrict = pyx::IStorageSerializer2::Flags::Strict;

// --- the round-trip table ---------------------------------------------------------

class StorageRoundTrip : public ::testing::TestWithParam<testsupport::RoundTripParam>
{
};

TEST_P(StorageRoundTrip, RestoresWhatWasStored)
{
    EXPECT_TRUE(testsupport::CheckRoundTrip(std::get<0>(GetParam()), std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Memory, StorageRoundTrip,
                         ::testing::Combine(::testing::Values(testsupport::MemoryStorageFactory()),
                                            ::testing::ValuesIn(testsupport::RoundTripCases())),
                         testsupport::RoundTripName);

// --- structures of this file ----------------------------------------------------------

struct Item
{
    uint32_t weight = 0;
};
struct Group
{
    pyx::types::vector_t<Item> items;
};
struct Top
{
    uint32_t first = 0;
    Group group;
};
struct HolderList
{
    pyx::types::vector_t<pyx::anydescrptr_holder_t<void>> items;
};
struct Attributed
{
    uint32_t value = 0;
    uint32_t custom = 0;
};

constexpr pyx::types::serid_t kItemId = 0x7E572001u;
constexpr pyx::types::serid_t kGroupId = 0x7E572002u;
constexpr pyx::types::serid_t kTopId = 0x7E572003u;
constexpr pyx::types::serid_t kHolderListId = 0x7E572004u;
constexpr pyx::types::serid_t kAttributedId = 0x7E572005u;

const pyx::SerObjTypeRecord kGroupRecord = testsupport::MakeTypeRecord(
    flags::EmbeddedStruct, sizeof(Group), nullptr, &pyx::SerObjDescriptorPointer<Group>::value);

const pyx::SerObjFieldRecord kItemFields[] = {
    MakeField(0x04, "weight", 0, offsetof(Item, weight), sizeof(uint32_t)),
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjFieldRecord kGroupFields[] = {
    MakeField(kItemId, "items", flags::StructVector, offsetof(Group, items),
              sizeof(pyx::types::vector_t<Item>),
              pyx::SerVectorHelperImpl<pyx::types::vector_t<Item>>::Instance()),
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjFieldRecord kTopFields[] = {
    MakeField(0x04, "first", 0, offsetof(Top, first), sizeof(uint32_t)),
    MakeField(kGroupId, "group", flags::EmbeddedStruct, offsetof(Top, group), 0, &kGroupRecord),
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjFieldRecord kHolderListFields[] = {
    MakeField(rt::kLeafId, "items", flags::ModeHolder | flags::Vector, offsetof(HolderList, items),
              sizeof(pyx::types::vector_t<pyx::anydescrptr_holder_t<void>>),
              pyx::SerVectorHelperImpl<
                  pyx::types::vector_t<pyx::anydescrptr_holder_t<void>>>::Instance()),
    pyx::SerFieldTableEnd(),
};

pyx::SerObjFieldRecord AttributedField()
{
    pyx::SerObjFieldRecord field =
        MakeField(0x04, "value", 0, offsetof(Attributed, value), sizeof(uint32_t));
    field.storageAttributes = 7;
    return field;
}
// "custom" has a field transformator, set by the test that uses it.
pyx::SerObjFieldRecord kAttributedFields[] = {
    AttributedField(),
    MakeField(0x04, "custom", 0, offsetof(Attributed, custom), sizeof(uint32_t)),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjDescriptorEntry kItem = testsupport::MakeEntry<Item>(kItemId, "Item", kItemFields);
const pyx::SerObjDescriptorEntry kGroup =
    testsupport::MakeEntry<Group>(kGroupId, "Group", kGroupFields);
const pyx::SerObjDescriptorEntry kTop = testsupport::MakeEntry<Top>(kTopId, "Top", kTopFields);
const pyx::SerObjDescriptorEntry kHolderList =
    testsupport::MakeEntry<HolderList>(kHolderListId, "HolderList", kHolderListFields);
const pyx::SerObjDescriptorEntry kAttributed =
    testsupport::MakeEntry<Attributed>(kAttributedId, "Attributed", kAttributedFields);

class StorageSerializerTest : public ::testing::Test
{
protected:
    StorageSerializerTest() : storage(MemoryStorage::CreateRoot())
    {
        pyx::SerObjDescriptorPointer<Item>::value = &kItem;
        pyx::SerObjDescriptorPointer<Group>::value = &kGroup;
        for (const pyx::SerObjDescriptorEntry* entry : rt::AllDescriptors())
            services.registry.Register(entry);
        for (const pyx::SerObjDescriptorEntry* entry :
             {&kItem, &kGroup, &kTop, &kHolderList, &kAttributed})
            services.registry.Register(entry);
        EXPECT_EQ(pyx::StorageSerializer::Create(&services.locator, serializer.Ref()), pyx::sOK);
        serializer2 = pyx::QueryInterface<pyx::IStorageSerializer2>(serializer);
    }

    result_t Store(const void* structure, const pyx::SerObjDescriptorEntry* descriptor,
                   objptr_t<pyx::IObject>* errors = nullptr)
    {
        return serializer2->Serialize(anydescrptr_t<void>(const_cast<void*>(structure), descriptor),
                                      storage.get(), 0, errors ? errors->Ref().get() : nullptr);
    }
    result_t Restore(void* structure, const pyx::SerObjDescriptorEntry* descriptor,
                     uint32_t flagsWord = 0, objptr_t<pyx::IObject>* errors = nullptr)
    {
        anydescrptr_t<void> target(structure, descriptor);
        return serializer2->Deserialize(target, storage.get(), flagsWord,
                                        errors ? errors->Ref().get() : nullptr);
    }
    static std::string Id(pyx::types::serid_t id) { return "unique_id=u32:" + std::to_string(id); }
    // A child node of `parent` with the given values already set.
    static objptr_t<pyx::IStorage> Node(pyx::IStorage* parent, const char* name)
    {
        objptr_t<pyx::IStorage> node;
        EXPECT_EQ(parent->CreateNode(name, node.Ref()), pyx::sOK);
        return node;
    }
    static void Set(pyx::IStorage* node, const char* name, const variant_t& value)
    {
        EXPECT_EQ(node->SetValue(name, &value, 0), pyx::sOK);
    }

    testsupport::SerializationServices services;
    objptr_t<pyx::IStorageSerializer> serializer;
    objptr_t<pyx::IStorageSerializer2> serializer2;
    objptr_t<MemoryStorage> storage;
};

TEST_F(StorageSerializerTest, AnswersItsTwoInterfaces)
{
    void* out = nullptr;
    ASSERT_EQ(serializer->QueryInterface(0, &out), pyx::sOK);
    EXPECT_EQ(out, serializer.get());
    static_cast<pyx::IObject*>(out)->Release();
    ASSERT_EQ(serializer->QueryInterface(pyx::IStorageSerializer::IID, &out), pyx::sOK);
    EXPECT_EQ(out, serializer.get());
    static_cast<pyx::IObject*>(out)->Release();
    ASSERT_EQ(serializer->QueryInterface(pyx::IStorageSerializer2::IID, &out), pyx::sOK);
    EXPECT_EQ(out, serializer2.get());
    static_cast<pyx::IObject*>(out)->Release();
    out = &out;
    EXPECT_EQ(serializer->QueryInterface(0x12345678u, &out), pyx::eInterfaceNotSupported);
    EXPECT_EQ(out, &out);

    testsupport::FakeLocator noTracer;
    noTracer.Serve(pyx::IAllocator::IID, &services.allocator);
    objptr_t<pyx::IStorageSerializer> failed;
    EXPECT_EQ(pyx::StorageSerializer::Create(&noTracer, failed.Ref()), pyx::eInterfaceNotSupported);
    EXPECT_FALSE(failed);
}

TEST_F(StorageSerializerTest, NullStoragesAndStructuresAreRefusedUntouched)
{
    rt::Leaf leaf;
    const pyx::SerObjDescriptorEntry* descriptor = rt::Descriptor(rt::kLeafId);
    const anydescrptr_t<void> none(nullptr, descriptor);
    const anydescrptr_t<void> some(&leaf, descriptor);
    pyx::anydescrptr_holder_t<void> holder;
    anydescrptr_t<void> target(&leaf, descriptor);
    void* created = nullptr;
    objptr_t<pyx::IObject> errors;
    const result_t results[] = {
        serializer->Serialize(some, nullptr),
        serializer->Serialize(none, storage.get()),
        serializer->SerializeObject(nullptr, &leaf, descriptor),
        serializer->SerializeObject(storage.get(), nullptr, descriptor),
        serializer->Deserialize(holder, nullptr),
        serializer->DeserializeObject(nullptr, &created, descriptor),
        serializer2->Serialize(some, nullptr, 0, errors.Ref()),
        serializer2->Serialize(none, storage.get(), 0, errors.Ref()),
        serializer2->Deserialize(target, nullptr, 0, errors.Ref()),
    };
    for (result_t result : results)
        EXPECT_EQ(result, pyx::eUnknownException);
    EXPECT_EQ(storage->Dump(), "root{}");
    EXPECT_EQ(storage->SetValueCalls(), 0u);
    EXPECT_EQ(created, nullptr);
}

TEST_F(StorageSerializerTest, VectorElementsAreNamedByTheirPosition)
{
    rt::Vectors vectors;
    for (uint32_t i = 0; i < 10001; ++i)
        vectors.numbers.push_back(i);
    ASSERT_EQ(Store(&vectors, rt::Descriptor(rt::kVectorsId)), pyx::sOK);
    const MemoryStorage* numbers = storage->Child("numbers");
    ASSERT_NE(numbers, nullptr);
    const std::vector<std::string> names = numbers->ValueNames();
    ASSERT_EQ(names.size(), 10001u);
    EXPECT_EQ(names[0], "0000");
    EXPECT_EQ(names[9999], "9999");
    EXPECT_EQ(names[10000], "10000");
    EXPECT_EQ(numbers->Value("10000")->Get<uint32_t>(), 10000u);

    // Empty vectors leave an empty node.
    EXPECT_EQ(storage->Child("names")->Dump(), "names{}");
    EXPECT_EQ(storage->Child("keyed")->Dump(), "keyed{}");
    EXPECT_EQ(storage->Child("pair")->NodeNames(), (std::vector<std::string>{"0000", "0001"}));

    rt::Vectors restored;
    ASSERT_EQ(Restore(&restored, rt::Descriptor(rt::kVectorsId)), pyx::sOK);
    ASSERT_EQ(restored.numbers.size(), 10001u);
    EXPECT_EQ(restored.numbers[9999], 9999u);
    EXPECT_EQ(restored.numbers[10000], 10000u);
}

TEST_F(StorageSerializerTest, ARestoredVectorHoldsExactlyTheStoredElements)
{
    // Stored: one number, one leaf without its label, no keyed elements.
    Set(storage.get(), "unique_id", variant_t(uint32_t{rt::kVectorsId}));
    Set(Node(storage.get(), "numbers").get(), "0000", variant_t(uint32_t{4}));
    Node(storage.get(), "names");
    objptr_t<pyx::IStorage> leaf = Node(Node(storage.get(), "leaves").get(), "0000");
    Set(leaf.get(), "unique_id", variant_t(uint32_t{rt::kLeafId}));
    Set(leaf.get(), "number", variant_t(int32_t{1}));
    Node(storage.get(), "keyed");

    rt::Vectors target;
    rt::FillVectors(target);
    target.leaves[0].label = u"stale";
    ASSERT_GE(target.names.size(), 2u);
    ASSERT_EQ(Restore(&target, rt::Descriptor(rt::kVectorsId)), pyx::sOK);
    ASSERT_EQ(target.numbers.size(), 1u);
    EXPECT_EQ(target.numbers[0], 4u);
    EXPECT_EQ(target.names.size(), 0u) << "an empty node empties the vector";
    EXPECT_EQ(target.keyed.size(), 0u);
    ASSERT_EQ(target.leaves.size(), 1u);
    EXPECT_EQ(target.leaves[0], (rt::Leaf{1, u""})) << "no stale field of an old element";
    EXPECT_EQ(target.bytes.size(), 4u) << "a missing node leaves the member as it was";
}

TEST_F(StorageSerializerTest, KeyedElementsAreNodesNamedByTheirKey)
{
    rt::Vectors vectors;
    rt::FillVectors(vectors);
    const std::u16string longKey(300, u'\u00e9');
    vectors.keyed.push_back(rt::Keyed{pyx::string16_t(longKey.c_str()), 30});
    ASSERT_EQ(Store(&vectors, rt::Descriptor(rt::kVectorsId)), pyx::sOK);

    std::string longName;
    for (int i = 0; i < 300; ++i)
        longName += "\xc3\xa9";
    const MemoryStorage* keyed = storage->Child("keyed");
    EXPECT_EQ(keyed->NodeNames(),
              (std::vector<std::string>{"alpha", "\xc3\xa9t\xc3\xa9", longName}));
    EXPECT_EQ(keyed->Child("alpha")->Dump(), "alpha{" + Id(rt::kKeyedId) + ";weight=u32:10}")
        << "no key value";
    EXPECT_EQ(storage->Child("leaves")->NodeNames(), (std::vector<std::string>{"0000", "0001"}));

    rt::Vectors restored;
    ASSERT_EQ(Restore(&restored, rt::Descriptor(rt::kVectorsId)), pyx::sOK);
    ASSERT_EQ(restored.keyed.size(), 3u);
    EXPECT_EQ(restored.keyed[1].id, u"\u00e9t\u00e9");
    EXPECT_EQ(restored.keyed[2].id, pyx::string16_t(longKey.c_str()));
    EXPECT_EQ(restored.keyed[2].weight, 30u);
}

TEST_F(StorageSerializerTest, KeysThatCannotNameANodeAreRefused)
{
    rt::Vectors broken;
    const char16_t lone[] = {u'a', 0xD800, 0};
    broken.keyed.push_back(rt::Keyed{pyx::string16_t(lone), 1});
    EXPECT_EQ(Store(&broken, rt::Descriptor(rt::kVectorsId)), pyx::eInvalidArgument);

    rt::Vectors twice;
    twice.keyed.push_back(rt::Keyed{u"same", 1});
    twice.keyed.push_back(rt::Keyed{u"same", 2});
    storage = MemoryStorage::CreateRoot();
    objptr_t<pyx::IObject> errors;
    EXPECT_EQ(Store(&twice, rt::Descriptor(rt::kVectorsId), &errors), pyx::eAlreadyExists);
    EXPECT_TRUE(errors);

    // Two nodes of one key in a storage are refused as well.
    storage = MemoryStorage::CreateRoot();
    Set(storage.get(), "unique_id", variant_t(uint32_t{rt::kVectorsId}));
    objptr_t<pyx::IStorage> keyed = Node(storage.get(), "keyed");
    for (uint32_t weight : {1u, 2u}) {
        objptr_t<pyx::IStorage> element = Node(keyed.get(), "same");
        Set(element.get(), "unique_id", variant_t(uint32_t{rt::kKeyedId}));
        Set(element.get(), "weight", variant_t(weight));
    }
    rt::Vectors target;
    EXPECT_EQ(Restore(&target, rt::Descriptor(rt::kVectorsId)), pyx::eAlreadyExists);
}

TEST_F(StorageSerializerTest, NullPointerElementsLeaveNoNodeUnlessKept)
{
    const rt::Leaf leaf{1, u"one"};
    HolderList list;
    list.items.resize(3);
    list.items[1].CopyFrom(&leaf, rt::Descriptor(rt::kLeafId), &services.allocator);
    ASSERT_EQ(Store(&list, &kHolderList), pyx::sOK);
    EXPECT_EQ(storage->Child("items")->NodeNames(), (std::vector<std::string>{"0001"}));

    HolderList restored;
    ASSERT_EQ(Restore(&restored, &kHolderList), pyx::sOK);
    ASSERT_EQ(restored.items.size(), 1u);
    EXPECT_TRUE(rt::SameHeld(restored.items[0], list.items[1]));

    // With the fixed-array bit the empty elements keep empty nodes.
    rt::Vectors vectors;
    vectors.any.resize(2);
    vectors.any[1].CopyFrom(&leaf, rt::Descriptor(rt::kLeafId), &services.allocator);
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&vectors, rt::Descriptor(rt::kVectorsId)), pyx::sOK);
    EXPECT_EQ(storage->Child("any")->Dump(),
              "any{0000{};0001{" + Id(rt::kLeafId) + ";number=i32:1;label=s16:\"one\"}}");
}

TEST_F(StorageSerializerTest, AMissingNestedNodeIsForgivenUnlessStrict)
{
    Set(storage.get(), "unique_id", variant_t(uint32_t{rt::kDerivedId}));
    Set(storage.get(), "own", variant_t(int16_t{3}));
    rt::Derived target;
    target.inner = rt::Leaf{7, u"kept"};
    ASSERT_EQ(Restore(&target, rt::Descriptor(rt::kDerivedId)), pyx::sOK);
    EXPECT_EQ(target.own, 3);
    EXPECT_EQ(target.inner, (rt::Leaf{7, u"kept"}));

    objptr_t<pyx::IObject> errors;
    EXPECT_EQ(Restore(&target, rt::Descriptor(rt::kDerivedId), kStrict, &errors),
              pyx::eFileNotFound)
        << "the base's first value is missing first";
    EXPECT_TRUE(errors);
    Set(storage.get(), "baseValue", variant_t(uint32_t{1}));
    Set(storage.get(), "baseText", variant_t(pyx::types::string8_t("b")));
    EXPECT_EQ(Restore(&target, rt::Descriptor(rt::kDerivedId), kStrict), pyx::ePathNotFound);
}

TEST_F(StorageSerializerTest, ErrorReportsRunFromTheInnermostFieldOutwards)
{
    Top top;
    top.first = 1;
    for (uint32_t weight : {10u, 20u, 30u, 40u})
        top.group.items.push_back(Item{weight});
    storage->FailSetValue("weight", 3, pyx::eAccessDenied);
    objptr_t<pyx::IObject> errors;
    ASSERT_EQ(Store(&top, &kTop, &errors), pyx::eAccessDenied);

    struct Expected
    {
        const char* structure;
        const char* field;
        int32_t index;
        const char* node;
    };
    const Expected expected[] = {
        {"Item", "weight", -1, "0002"},
        {"Group", "items", 2, "group"},
        {"Top", "group", -1, "root"},
    };
    objptr_t<pyx::IStorageSerializerError> report =
        pyx::QueryInterface<pyx::IStorageSerializerError>(errors);
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.field);
        ASSERT_TRUE(report);
        pyx::StorageSerializerErrorInfo info;
        EXPECT_EQ(report->GetErrorInfo(&info), pyx::sOK);
        EXPECT_EQ(info.structureName, want.structure);
        EXPECT_EQ(info.fieldName, want.field);
        EXPECT_EQ(info.index, want.index);
        EXPECT_STREQ(info.descriptor.name, want.structure);
        EXPECT_STREQ(info.field.name, want.field);
        objptr_t<pyx::IStorage> node;
        EXPECT_EQ(report->GetStorage(node.Ref()), pyx::sOK);
        ASSERT_TRUE(node);
        EXPECT_EQ(static_cast<MemoryStorage*>(node.get())->Name(), want.node);
        result_t code = 0;
        pyx::QueryInterface<pyx::IErrorInfo>(report)->GetResult(&code);
        EXPECT_EQ(code, pyx::eAccessDenied);
        objptr_t<pyx::IStorageSerializerError> next;
        const result_t more = report->GetNext(next.Ref());
        EXPECT_EQ(more, &want == &expected[2] ? pyx::sFalse : pyx::sOK);
        report = std::move(next);
    }
    EXPECT_FALSE(report) << "the last report has no next one";

    // A call that succeeds hands nothing out.
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&top, &kTop, &errors), pyx::sOK);
    EXPECT_FALSE(errors);
    // Neither does the first interface.
    storage = MemoryStorage::CreateRoot();
    storage->FailSetValue("weight", 1, pyx::eAccessDenied);
    EXPECT_EQ(serializer->SerializeObject(storage.get(), &top, &kTop), pyx::eAccessDenied);
}

TEST_F(StorageSerializerTest, ReportsDescribeTheirResultAndField)
{
    struct Case
    {
        result_t code;
        uint32_t flagsWord;
        pyx::string16_t description;
        bool plain;
    };
    const Case cases[] = {
        {pyx::eInvalidType, 0x25, u"Invalid type of the value", true},
        {pyx::eFileNotFound, 0, u"Value not found", true},
        {pyx::ePathNotFound, 0x2000, u"Node not found", false},
        {pyx::eAccessDenied, 0x20010000, pyx::GetResultCodeName(pyx::eAccessDenied), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        pyx::IObject* head = nullptr;
        pyx::SerObjFieldRecord field = MakeField(0x04, "f", c.flagsWord, 0, 4);
        pyx::AppendStorageSerializerError(&head, &services.locator, c.code, storage.get(), &kItem,
                                          &field, -1);
        ASSERT_NE(head, nullptr);
        auto info = pyx::QueryInterface<pyx::IErrorInfo>(head);
        pyx::string16_t description;
        info->GetDescription(&description);
        EXPECT_EQ(description, c.description);
        auto report = pyx::QueryInterface<pyx::IStorageSerializerError>(head);
        pyx::StorageSerializerErrorInfo details;
        report->GetErrorInfo(&details);
        EXPECT_EQ(details.isPlainField, c.plain);
        EXPECT_EQ(report->GetNext(nullptr), pyx::eInvalidArgument);
        head->Release();
    }
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(StorageSerializerTest, CreatedStructuresGoToTheCaller)
{
    rt::Leaf leaf{3, u"three"};
    ASSERT_EQ(serializer->SerializeObject(storage.get(), &leaf, rt::Descriptor(rt::kLeafId)),
              pyx::sOK);

    anydescrptr_t<void> target(nullptr, rt::Descriptor(rt::kLeafId));
    ASSERT_EQ(serializer2->Deserialize(target, storage.get(), 0, nullptr), pyx::sOK);
    ASSERT_NE(target.get(), nullptr);
    EXPECT_EQ(target.allocator(), &services.allocator);
    EXPECT_EQ(*static_cast<rt::Leaf*>(target.get()), leaf);
    pyx::anydescrptr_holder_t<void> owner;
    owner.Take(target.get(), target.descriptor(), target.allocator());

    void* created = nullptr;
    ASSERT_EQ(serializer->DeserializeObject(storage.get(), &created, nullptr), pyx::sOK);
    pyx::anydescrptr_holder_t<void> second;
    second.Take(created, rt::Descriptor(rt::kLeafId), &services.allocator);
    EXPECT_EQ(*static_cast<rt::Leaf*>(created), leaf);
}

// Records how the serializer calls it; answers 0x80000043 when told to.
class Transformator final : public pyx::IFieldTransformator
{
public:
    result_t Reserved0() override { return pyx::eNotImplemented; }
    result_t Store(const void* member, pyx::IStorage* node) override
    {
        calls += "Store;";
        return Write(member, node);
    }
    result_t Reserved2() override { return pyx::eNotImplemented; }
    result_t Restore(void** member, pyx::IStorage*) override
    {
        calls += "Restore;";
        if (decline)
            return pyx::eNotImplemented;
        *static_cast<uint32_t*>(*member) = 99;
        return pyx::sOK;
    }
    uint32_t GetVersion() override { return version; }
    result_t StoreWithLocator(pyx::IServiceLocator* locator, const void* member,
                              pyx::IStorage* node) override
    {
        calls += locator ? "StoreWithLocator;" : "StoreWithoutLocator;";
        return Write(member, node);
    }
    result_t Reserved6() override { return pyx::eNotImplemented; }
    result_t RestoreWithLocator(pyx::IServiceLocator*, void** member, pyx::IStorage*) override
    {
        calls += "RestoreWithLocator;";
        *static_cast<uint32_t*>(*member) = 98;
        return pyx::sOK;
    }

    result_t Write(const void* member, pyx::IStorage* node)
    {
        if (decline)
            return pyx::eNotImplemented;
        const variant_t text(
            pyx::types::string8_t(std::to_string(*static_cast<const uint32_t*>(member)).c_str()));
        return node->SetValue("custom-text", &text, 0);
    }

    std::string calls;
    uint32_t version = 1;
    bool decline = false;
};

TEST_F(StorageSerializerTest, FieldTransformatorsAndAttributesReachTheStorage)
{
    Transformator transformator;
    kAttributedFields[1].transformator = &transformator;
    Attributed value{1, 2};

    ASSERT_EQ(Store(&value, &kAttributed), pyx::sOK);
    EXPECT_EQ(storage->ValueAttributes("value"), 7u);
    EXPECT_EQ(storage->Dump(), "root{" + Id(kAttributedId) + ";value=u32:1;custom-text=s8:\"2\"}");
    Attributed restored;
    ASSERT_EQ(Restore(&restored, &kAttributed), pyx::sOK);
    EXPECT_EQ(restored.custom, 99u);

    transformator.version = 2;
    kAttributedFields[1].flags = flags::Transformator;
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&value, &kAttributed), pyx::sOK);
    ASSERT_EQ(Restore(&restored, &kAttributed), pyx::sOK);
    EXPECT_EQ(restored.custom, 98u);

    // Declined: the serializer stores the member itself.
    transformator.version = 1;
    transformator.decline = true;
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&value, &kAttributed), pyx::sOK);
    EXPECT_EQ(storage->Dump(), "root{" + Id(kAttributedId) + ";value=u32:1;custom=u32:2}");
    ASSERT_EQ(Restore(&restored, &kAttributed), pyx::sOK);
    EXPECT_EQ(restored.custom, 2u);
    EXPECT_EQ(transformator.calls,
              "Store;Restore;StoreWithLocator;RestoreWithLocator;Store;Restore;");

    kAttributedFields[1].transformator = nullptr;
    kAttributedFields[1].flags = 0;
}

} // namespace
