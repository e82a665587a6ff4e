#include <pyx/descriptor.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>

namespace {

using pyx::SerObjFieldRecord;
using testsupport::CountingAllocator;
namespace rt = testsupport::rt;

TEST(SerTypeCodes, MapToTheirVariantAlternatives)
{
    std::map<uint32_t, uint32_t> expected = {
        {0x02, 7},  {0x03, 8},  {0x08, 8},      {0x04, 9},  {0x0B, 9},  {0x0E, 9},  {0x05, 10},
        {0x1E, 10}, {0x06, 2},  {0x26, 2},      {0x07, 3},  {0x0F, 3},  {0x11, 4},  {0x0D, 5},
        {0x12, 5},  {0x35, 5},  {0x36, 5},      {0x13, 6},  {0x20, 11}, {0x21, 14}, {0x41, 14},
        {0x27, 12}, {0x29, 16}, {0x2A, 0x1007}, {0x40, 15},
    };
    for (uint32_t code = 0x14; code <= 0x1D; ++code)
        expected[code] = 9;
    for (uint32_t code = 0x3C; code <= 0x3F; ++code)
        expected[code] = 9;
    for (uint32_t code = 0; code < 0x60; ++code) {
        SCOPED_TRACE(code);
        const auto found = expected.find(code);
        EXPECT_EQ(pyx::SerTypeToVariantTag(code), found == expected.end() ? 0u : found->second);
    }
}

TEST(SerFieldRecords, EffectiveFlagsComeFromTheTypeRecordWhenThereIsOne)
{
    const pyx::SerObjTypeRecord record =
        testsupport::MakeTypeRecord(0x22000000u, 40, nullptr, nullptr);
    const SerObjFieldRecord optional = testsupport::MakeField(0x40, "o", 0x25, 0, 48, &record);
    EXPECT_EQ(pyx::SerGetTypeRecord(optional), &record);
    EXPECT_EQ(pyx::SerEffectiveFlags(optional), 0x22000000u);

    const SerObjFieldRecord embedded =
        testsupport::MakeField(1, "e", pyx::serflags::EmbeddedStruct, 0, 0, &record);
    EXPECT_EQ(pyx::SerEffectiveFlags(embedded), 0x22000000u);

    // Without a helper there is no type record, whatever the flags say.
    const SerObjFieldRecord bare = testsupport::MakeField(1, "b", 0x20010000u, 0, 0);
    EXPECT_EQ(pyx::SerGetTypeRecord(bare), nullptr);
    EXPECT_EQ(pyx::SerEffectiveFlags(bare), 0x20010000u);

    // A vector helper is no type record.
    const SerObjFieldRecord vector = testsupport::MakeField(
        0x21, "v", pyx::serflags::BasicVector, 0, 0,
        pyx::SerVectorHelperImpl<pyx::types::vector_t<pyx::types::string8_t>>::Instance());
    EXPECT_EQ(pyx::SerGetTypeRecord(vector), nullptr);

    // The optional embedded structure keeps its mode beside the companion bit.
    EXPECT_EQ(pyx::SerStructMode(0x22010000u), pyx::kSerModeEmbedded);
    EXPECT_EQ(pyx::SerStructMode(0x20040080u), pyx::kSerModeBase);
    EXPECT_EQ(pyx::SerStructMode(0x14000u), pyx::kSerModeEmbedded);
}

TEST(SerFieldRecords, TheTerminatorIsKnownByItsFlagsAlone)
{
    SerObjFieldRecord odd = pyx::SerFieldTableEnd();
    odd.type = 0x12;
    odd.name = "not empty";
    EXPECT_TRUE(pyx::SerIsTableEnd(odd));
    odd.flags = 0xFFFFFFFEu;
    EXPECT_FALSE(pyx::SerIsTableEnd(odd));
}

TEST(SerFieldRecords, OffsetsComeFromTheCompiler)
{
    // Derived is not standard-layout; its table uses SerMemberOffset.
    rt::Derived derived;
    const auto* base = reinterpret_cast<const unsigned char*>(&derived);
    const pyx::SerObjDescriptorEntry* entry = rt::Descriptor(rt::kDerivedId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, sizeof(rt::Derived));
    EXPECT_EQ(entry->fields[0].flags, pyx::serflags::BasePart);
    EXPECT_EQ(entry->fields[1].offset,
              static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(&derived.own) - base));
    EXPECT_EQ(entry->fields[2].offset,
              static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(&derived.inner) - base));
    EXPECT_EQ(rt::Descriptor(rt::kBasicsId)->fields[15].offset, offsetof(rt::Basics, wide));
}

struct Counted
{
    Counted() { ++constructed; }
    Counted(const Counted& other) : value(other.value) { ++constructed; }
    Counted& operator=(const Counted& other)
    {
        value = other.value;
        return *this;
    }
    ~Counted() { ++destroyed; }
    int value = 0;
    static int constructed;
    static int destroyed;
};
int Counted::constructed = 0;
int Counted::destroyed = 0;

TEST(SerObjDescriptorImpl, ConstructsCreatesCopiesAndDestroys)
{
    pyx::SerObjDescriptorHelper* helper = pyx::SerObjDescriptorImpl<Counted>::Instance();
    EXPECT_EQ(helper, pyx::SerObjDescriptorImpl<Counted>::Instance()) << "one helper per type";

    Counted source;
    source.value = 4;
    alignas(Counted) unsigned char place[sizeof(Counted)];
    helper->Construct(place, &source);
    EXPECT_EQ(reinterpret_cast<Counted*>(place)->value, 4);
    helper->Destroy(place);
    helper->Construct(place, nullptr);
    EXPECT_EQ(reinterpret_cast<Counted*>(place)->value, 0);

    CountingAllocator allocator;
    void* created = helper->Create(&source, &allocator);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(allocator.Owns(created));
    EXPECT_EQ(static_cast<Counted*>(created)->value, 4);
    helper->CopyAssign(place, created);
    EXPECT_EQ(static_cast<Counted*>(created)->value, 0);

    // Structures never move: both stay as they were.
    static_cast<Counted*>(created)->value = 8;
    EXPECT_FALSE(helper->Move(created, place));
    EXPECT_EQ(static_cast<Counted*>(created)->value, 8);
    EXPECT_EQ(reinterpret_cast<Counted*>(place)->value, 0);

    const int destroyedBefore = Counted::destroyed;
    helper->Destroy(created);
    EXPECT_EQ(Counted::destroyed, destroyedBefore + 1);
    EXPECT_TRUE(allocator.Owns(created)) << "Destroy frees nothing";
    allocator.Free(created);
    helper->Destroy(place);

    allocator.FailAt(1);
    const int constructedBefore = Counted::constructed;
    EXPECT_EQ(helper->Create(nullptr, &allocator), nullptr);
    EXPECT_EQ(Counted::constructed, constructedBefore);
    EXPECT_EQ(helper->Create(nullptr, nullptr), nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

// --- vector helpers -------------------------------------------------------------

using LeafVector = pyx::types::vector_t<rt::Leaf>;
using ByteVectorHelper = pyx::SerVectorHelperImpl<pyx::types::byte_vector_t>;

TEST(SerVectorHelper, CountsWalksAndResizes)
{
    const pyx::SerVectorHelper* helper = pyx::SerVectorHelperImpl<LeafVector>::Instance();
    LeafVector leaves;
    leaves.push_back(rt::Leaf{1, u"a"});
    leaves.push_back(rt::Leaf{2, u"b"});

    uint32_t count = 0;
    EXPECT_EQ(helper->GetCount(&leaves, &count), pyx::sOK);
    EXPECT_EQ(count, 2u);
    void* element = nullptr;
    EXPECT_EQ(helper->GetElement(&leaves, 1, &element), pyx::sOK);
    EXPECT_EQ(element, &leaves[1]);
    void* untouched = &count;
    EXPECT_EQ(helper->GetElement(&leaves, 2, &untouched), pyx::eInvalidArgument);
    EXPECT_EQ(untouched, &count);
    uint32_t size = 0;
    EXPECT_EQ(helper->GetElementSize(&size), pyx::sOK);
    EXPECT_EQ(size, sizeof(rt::Leaf));

    const rt::Leaf* before = leaves.data();
    EXPECT_EQ(helper->Resize(&leaves, 2), pyx::sOK);
    EXPECT_EQ(leaves.data(), before);
    EXPECT_EQ(leaves[1].number, 2);
    const uint32_t capacity = leaves.capacity();
    EXPECT_EQ(helper->Resize(&leaves, 0), pyx::sOK);
    EXPECT_EQ(leaves.size(), 0u);
    EXPECT_EQ(leaves.capacity(), capacity) << "the block stays";
    EXPECT_EQ(helper->Resize(&leaves, 3), pyx::sOK);
    EXPECT_EQ(leaves[2], rt::Leaf{});

    for (auto result :
         {helper->Resize(nullptr, 1), helper->GetCount(nullptr, &count),
          helper->GetCount(&leaves, nullptr), helper->GetElement(nullptr, 0, &element),
          helper->GetElement(&leaves, 0, nullptr), helper->GetElementSize(nullptr),
          helper->GetElementDescriptor(nullptr)})
        EXPECT_EQ(result, pyx::eInvalidArgument);
}

TEST(SerVectorHelper, ResizingBeyondTheAllocatorAnswersItsCode)
{
    CountingAllocator allocator;
    pyx::types::byte_vector_t bytes{pyx::Allocator<unsigned char>(&allocator)};
    allocator.FailAll(true);
    EXPECT_EQ(ByteVectorHelper::Instance()->Resize(&bytes, 100), pyx::eOutOfMemory);
    EXPECT_EQ(bytes.size(), 0u);
    allocator.FailAll(false);
}

TEST(SerVectorHelper, ElementDescriptorsOfStructuresOnly)
{
    const pyx::SerObjDescriptorEntry* leaf = rt::Descriptor(rt::kLeafId);
    const pyx::SerObjDescriptorEntry* found = nullptr;
    EXPECT_EQ(pyx::SerVectorHelperImpl<LeafVector>::Instance()->GetElementDescriptor(&found),
              pyx::sOK);
    EXPECT_EQ(found, leaf);

    found = leaf;
    EXPECT_EQ(ByteVectorHelper::Instance()->GetElementDescriptor(&found), pyx::eNotFound);
    EXPECT_EQ(found, nullptr);
    found = leaf;
    EXPECT_EQ(pyx::SerVectorHelperImpl<pyx::types::vector_t<pyx::types::string8_t>>::Instance()
                  ->GetElementDescriptor(&found),
              pyx::eNotFound);
    EXPECT_EQ(found, nullptr);
}

TEST(SerVectorHelper, FixedArraysKeepTheirCountAndResetTheirTail)
{
    const pyx::SerVectorHelper* helper = pyx::SerVectorHelperImpl<rt::Leaf[3]>::Instance();
    rt::Leaf array[3] = {{1, u"a"}, {2, u"b"}, {3, u"c"}};
    uint32_t count = 0;
    EXPECT_EQ(helper->GetCount(array, &count), pyx::sOK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(helper->Resize(array, 4), pyx::eInvalidSize);
    EXPECT_EQ(helper->Resize(array, 1), pyx::sOK);
    EXPECT_EQ(array[0].number, 1);
    EXPECT_EQ(array[1], rt::Leaf{});
    EXPECT_EQ(array[2], rt::Leaf{});
}

TEST(NoSerVectorHelper, AnswersNotSupportedToEverything)
{
    const pyx::SerVectorHelper* helper = pyx::NoSerVectorHelperImpl<void>::Instance();
    LeafVector leaves;
    uint32_t value = 7;
    void* element = &value;
    const pyx::SerObjDescriptorEntry* descriptor = rt::Descriptor(rt::kLeafId);
    EXPECT_EQ(helper->Resize(&leaves, 2), pyx::eNotSupported);
    EXPECT_EQ(helper->GetCount(&leaves, &value), pyx::eNotSupported);
    EXPECT_EQ(helper->GetElement(&leaves, 0, &element), pyx::eNotSupported);
    EXPECT_EQ(helper->GetElementDescriptor(&descriptor), pyx::eNotSupported);
    EXPECT_EQ(helper->GetElementSize(&value), pyx::eNotSupported);
    EXPECT_EQ(leaves.size(), 0u);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(element, &value);
    EXPECT_EQ(descriptor, rt::Descriptor(rt::kLeafId));
}

} // namespace
