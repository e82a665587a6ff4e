/*
 * Builds field tables and descriptors for two small structures, publishes them through per-type
 * descriptor slots and checks the records, the look-up table and the serializer that rest on them.
 * Tree goes into the registry's table, while Leaf has just a slot and is reached through the
 * fields of its parent. The namespace-scope objects depend on their order of definition: tables,
 * descriptors, slots, then the pairs read from the slots. The fixture puts a registry over that
 * table behind a locator, from which the storage serializer gets its services. Two tests at the
 * start check the enumeration wrapper and the GUID type on their own.
 */
#include <pyx/schema_frame.h>

#include <pyx/metamodule.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

namespace {

// The fixed underlying type makes any 32-bit number a valid value of the enumeration, including
// ones without an enumerator, such as the 77 used below.
enum Colour : uint32_t
{
    Red = 1,
    Green = 2,
};

using colour_t = pyx::enum_value_t<Colour, uint32_t, 0>;
using unknown_colour_t = pyx::enum_value_t<Colour, uint32_t, 4>;

TEST(EnumValue, HoldsItsRepresentationAndDefault)
{
    static_assert(sizeof(colour_t) == 4 && std::is_standard_layout<colour_t>::value,
                  "laid out as its 32-bit number");
    // The third template argument is the value a default-constructed wrapper holds. The second
    // alias uses 4, which Colour does not name, so a default need not be an enumerator.
    EXPECT_EQ(colour_t().value(), 0u);
    EXPECT_EQ(unknown_colour_t().value(), 4u);

    colour_t colour = Green;
    EXPECT_EQ(colour, Green);
    EXPECT_NE(colour, Red);
    EXPECT_TRUE(Green == colour);
    EXPECT_EQ(colour.get(), Green);
    // A switch needs one implicit conversion to an integral or enumeration type, so this statement
    // would not compile if the wrapper lost its conversion or gained an ambiguous one.
    switch (colour) {
    case Green:
        break;
    default:
        ADD_FAILURE() << "converts to its enumeration";
    }

    // A stored number that the enumeration does not name is kept as it is.
    const colour_t stored = colour_t::FromValue(77);
    EXPECT_EQ(stored.value(), 77u);
    EXPECT_NE(stored, Red);
    EXPECT_EQ(stored, colour_t::FromValue(77));
}

TEST(Guid, IsSixteenZeroBytesByDefaultAndComparesBytewise)
{
    static_assert(sizeof(pyx::guid_t) == 16, "16 bytes");
    const pyx::guid_t zero;
    const unsigned char none[16] = {};
    EXPECT_EQ(std::memcmp(&zero, none, 16), 0);
    pyx::guid_t other;
    // The very last byte is changed, so a comparison that stopped before byte 16 would still call
    // the two equal.
    other.Data4[7] = 1;
    EXPECT_NE(zero, other);
    other.Data4[7] = 0;
    EXPECT_EQ(zero, other);
}

// --- fixtures: a described structure embedding one that is not listed ----------------

struct Leaf
{
    uint32_t number = 0;
    pyx::string16_t label;
};

// Holds one member for each way of describing a field that kTreeFields uses. A new member needs a
// row in that table, and one at the same position in the expected array of the field record test.
struct Tree
{
    Leaf leaf;
    pyx::types::vector_t<Leaf> leaves;
    pyx::guid_t id;
    uint32_t counts[3] = {};
    Leaf pair[2];
    pyx::types::optional_t<Leaf> extra;
    pyx::anydescrptr_holder_t<void> held;
    colour_t colour;
};

} // namespace

// The specialisation must come before the field builders and slots that use Leaf's id, and it has
// to stand outside the unnamed namespace because the primary template belongs to pyx.
template <> struct pyx::SerObjId_Unqualified<Leaf>
{
    static constexpr pyx::types::serid_t eIID = 0x5C4E0001u;
};
template <> struct pyx::SerObjId_Unqualified<Tree>
{
    static constexpr pyx::types::serid_t eIID = 0x5C4E0002u;
};

namespace {

// The ids are written out again instead of being read from eIID, so the checks compare the
// library's answer with an independent number.
constexpr pyx::types::serid_t kLeafId = 0x5C4E0001u;
constexpr pyx::types::serid_t kTreeId = 0x5C4E0002u;

const pyx::SerObjFieldRecord kLeafFields[] = {
    pyx::SerPlainField(0x12, "number", &Leaf::number),
    pyx::SerPlainField(0x40, "label", &Leaf::label),
    pyx::SerFieldTableEnd(),
};
// The order matters to the tests: rows are compared by index, and kTreeFields[5] is taken to be
// "extra".
const pyx::SerObjFieldRecord kTreeFields[] = {
    pyx::SerEmbeddedField("leaf", &Tree::leaf),
    pyx::SerVectorField(kLeafId, "leaves", pyx::serflags::StructVector, &Tree::leaves),
    pyx::SerFixedBytesField("id", &Tree::id),
    pyx::SerFixedArrayField(0x12, "counts", pyx::serflags::FixedArray, &Tree::counts),
    pyx::SerFixedArrayField(kLeafId, "pair", pyx::serflags::StructArray, &Tree::pair),
    pyx::SerOptionalStructField("extra", &Tree::extra),
    pyx::SerHolderField(kTreeId, "held", &Tree::held),
    pyx::SerPlainField(0x12, "colour", &Tree::colour),
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kLeaf = pyx::SerDescriptorEntry<Leaf>("Leaf", kLeafFields);
const pyx::SerObjDescriptorEntry kTree = pyx::SerDescriptorEntry<Tree>("Tree", kTreeFields);

// The load-time order of a schema module: slots, then the table from them.
// Leaf is described but not listed.
const pyx::StructRegistryPair kPairBeforeSlots = pyx::StructRegistryPairFromSlot<Tree>();
// Fills both slots from a constructor, so that it happens during dynamic initialisation. Objects
// of one source file are initialised in the order of their definitions: kPairBeforeSlots above
// reads a null descriptor, kPairs below reads &kTree. Moving kSlots below kPairs would leave the
// table with a null entry.
struct Slots
{
    Slots() noexcept
    {
        pyx::SetSerObjDescriptorPointer<Leaf>(kLeaf);
        pyx::SetSerObjDescriptorPointer<Tree>(kTree);
    }
};
const Slots kSlots;
const pyx::StructRegistryPair kPairs[] = {pyx::StructRegistryPairFromSlot<Tree>()};

// Supplies the table as a type argument of the registry. The function-local static is built from
// kPairs on the first call to Get.
struct Table
{
    static const pyx::StructRegistryTable& Get() noexcept
    {
        static const pyx::StructRegistryTable table = pyx::MakeStructRegistryTable(kPairs);
        return table;
    }
};
class Registry : public pyx::TypeDescriptorStaticRegistryImpl<Table>
{
public:
    using TypeDescriptorStaticRegistryImpl::TypeDescriptorStaticRegistryImpl;
};
using RegistryObject = pyx::Object<Registry, pyx::LocatorObjectFactory>;

// Constructing a std::string from a null pointer is undefined, so an unnamed record gets a
// placeholder.
std::string Name(const pyx::SerObjFieldRecord& field)
{
    return field.name ? field.name : "(null)";
}

TEST(SchemaFrame, FieldRecordsOfTheRemainingKinds)
{
    struct Expected
    {
        uint32_t type;
        uint32_t flags;
        size_t offset;
        size_t size;
        const void* helper;
    };
    // The size column follows the member as a whole: counts is 3 * 4 = 12 and pair is 2 *
    // sizeof(Leaf). The embedded leaf is the exception with 0, since its type record describes it.
    // The id and held rows have no helper.
    const Expected expected[] = {
        {kLeafId, 0x20010000u, offsetof(Tree, leaf), 0, pyx::SerEmbeddedTypeRecord<Leaf>()},
        {kLeafId, 0x12000u, offsetof(Tree, leaves), sizeof(Tree::leaves),
         pyx::SerVectorHelperImpl<pyx::types::vector_t<Leaf>>::Instance()},
        {0x0F, 0x4000u, offsetof(Tree, id), 16, nullptr},
        {0x12, 0x4000u, offsetof(Tree, counts), 12,
         pyx::SerVectorHelperImpl<uint32_t[3]>::Instance()},
        {kLeafId, 0x14000u, offsetof(Tree, pair), 2 * sizeof(Leaf),
         pyx::SerVectorHelperImpl<Leaf[2]>::Instance()},
        {kLeafId, 0x25u, offsetof(Tree, extra), sizeof(Tree::extra),
         pyx::SerOptionalStructTypeRecord<Leaf>()},
        {kTreeId, 0x30000u, offsetof(Tree, held), sizeof(Tree::held), nullptr},
        {0x12, 0, offsetof(Tree, colour), 4, nullptr},
    };
    // Runs over the expected rows, eight of them, so the terminating record of kTreeFields is not
    // compared.
    for (size_t i = 0; i < std::size(expected); ++i) {
        const pyx::SerObjFieldRecord& field = kTreeFields[i];
        SCOPED_TRACE(Name(field));
        EXPECT_EQ(field.type, expected[i].type);
        EXPECT_EQ(field.flags, expected[i].flags);
        EXPECT_EQ(field.offset, expected[i].offset);
        EXPECT_EQ(field.size, expected[i].size);
        EXPECT_EQ(field.helper, expected[i].helper);
    }

    // The optional structure's type record: presence flag behind the value,
    // the structure through its slot, its helper for constructing it.
    const pyx::SerObjTypeRecord& optional = *pyx::SerOptionalStructTypeRecord<Leaf>();
    EXPECT_EQ(optional.flags, 0x22010000u);
    // This is the size of the value alone, whereas the field record for "extra" above carries
    // sizeof(Tree::extra), the value together with its flag.
    EXPECT_EQ(optional.size, sizeof(Leaf));
    // The record keeps the address of the slot and not the descriptor found in it. It can
    // therefore be built before the slot is filled, and the descriptor is read through it later,
    // as the last check shows.
    EXPECT_EQ(optional.descriptor, &pyx::SerObjDescriptorPointer<Leaf>::value);
    EXPECT_EQ(optional.valueHelper, pyx::SerObjDescriptorImpl<Leaf>::Instance());
    EXPECT_EQ(pyx::SerTypeRecordDescriptor(kTreeFields[5]), &kLeaf);
}

TEST(SchemaFrame, LookUpTableIsFilledFromTheSlotsAfterThem)
{
    // The id comes from the type and is right even in the early pair; just the descriptor depends
    // on the slot.
    EXPECT_EQ(kPairBeforeSlots.typeId, kTreeId);
    EXPECT_EQ(kPairBeforeSlots.descriptor, nullptr) << "the slot was still empty";
    EXPECT_EQ(kPairs[0].typeId, kTreeId);
    EXPECT_EQ(kPairs[0].descriptor, &kTree);
}

// The registry over the table above is the only provider behind the
// serializer's locator.
class ListedAndUnlisted : public ::testing::Test
{
protected:
    // The order is part of the setup: allocator and tracer are served before the registry object
    // is created with the locator, and the registry is served before the serializer is created
    // from it.
    void SetUp() override
    {
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        RegistryObject* object = nullptr;
        ASSERT_EQ(RegistryObject::CreateObject(&locator, &object), pyx::sOK);
        locator.Serve(pyx::IMetaInfoProvider::IID, static_cast<pyx::IMetaInfoProvider*>(object));
        provider = static_cast<pyx::IMetaInfoProvider*>(object);
        // Gives up the reference from CreateObject. The raw provider pointer is used after this,
        // so the object's life rests on the locator it was served to.
        object->Release();
        ASSERT_EQ(pyx::StorageSerializer::Create(&locator, serializer.Ref()), pyx::sOK);
        engine = static_cast<pyx::StorageSerializer*>(serializer.get());
    }

    // Mixes set and default elements: counts is {3, 0, 5}, pair[0] stays default and held stays
    // empty, so both kinds pass through the copy and the round trip.
    static Tree Sample()
    {
        Tree tree;
        tree.leaf.number = 1;
        tree.leaf.label = u"лист";
        Leaf leaf;
        leaf.number = 2;
        leaf.label = u"二";
        tree.leaves.push_back(leaf);
        tree.id.Data1 = 0xA1B2C3D4u;
        tree.id.Data4[7] = 0x5A;
        tree.counts[0] = 3;
        tree.counts[2] = 5;
        tree.pair[1].label = u"pair";
        tree.extra.set(leaf);
        tree.colour = Green;
        return tree;
    }

    // Members are destroyed in reverse order, so the serializer goes first and the allocator,
    // tracer and locator it was created with outlive it.
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    pyx::IMetaInfoProvider* provider = nullptr;
    pyx::objptr_t<pyx::IStorageSerializer> serializer;
    pyx::StorageSerializer* engine = nullptr;
};

TEST_F(ListedAndUnlisted, UnlistedStructureIsReachedThroughItsParentOnly)
{
    const pyx::SerObjDescriptorEntry* found = nullptr;
    EXPECT_EQ(provider->GetMetaInfo(kTreeId, &found), pyx::sOK);
    EXPECT_EQ(found, &kTree);
    // The registry's table has a single row, Tree. The round trip below still handles Leaf,
    // because the fields of Tree lead to its descriptor through the slot.
    EXPECT_EQ(provider->GetMetaInfo(kLeafId, &found), pyx::eNotFound);

    // A held object is found again by its stored type id, so it is of a
    // listed type.
    Tree tree = Sample();
    Tree inner;
    inner.leaf.number = 7;
    // Create makes a Tree from inner with the allocator, and Take receives the object together
    // with the descriptor and allocator that belong to it. The local inner is not what the holder
    // points at.
    tree.held.Take(kTree.helper->Create(&inner, &allocator), &kTree, &allocator);
    pyx::objptr_t<testsupport::MemoryStorage> root = testsupport::MemoryStorage::CreateRoot();
    ASSERT_EQ(serializer->SerializeObject(root.get(), &tree, &kTree), pyx::sOK);
    const std::string stored = root->Dump();
    // The parts are searched one by one, so their order is not checked. The id shows its bytes as
    // they lie in memory: Data1 = 0xA1B2C3D4 appears as d4c3b2a1 on a little-endian machine. Green
    // appears as the signed number 2.
    for (const char* part :
         {"leaf{", "label=s16:\"лист\"", "leaves{0000{", "label=s16:\"二\"", "id=range:d4c3b2a1",
          "extra_initialized=b:1", "extra{", "pair{", "counts{", "held{", "colour=i32:2"})
        EXPECT_NE(stored.find(part), std::string::npos) << part << " in " << stored;

    Tree restored;
    // The pointer is already set, so the serializer fills this object instead of creating one.
    void* into = &restored;
    ASSERT_EQ(serializer->DeserializeObject(root.get(), &into, &kTree), pyx::sOK);
    EXPECT_EQ(engine->CompareStruct(&kTree, &tree, &restored), pyx::sOK);
    ASSERT_TRUE(restored.extra.has_value());
    EXPECT_EQ(restored.extra.get().number, 2u);
    EXPECT_EQ(restored.id, tree.id);
    EXPECT_EQ(restored.counts[2], 5u);
    EXPECT_EQ(restored.colour, Green);
    ASSERT_NE(restored.held.get(), nullptr);
    EXPECT_EQ(restored.held.descriptor(), &kTree);
    EXPECT_EQ(static_cast<const Tree*>(restored.held.get())->leaf.number, 7u);
    EXPECT_TRUE(tracer.Lines().empty()) << tracer.LastText();
}

TEST_F(ListedAndUnlisted, EngineCopiesAndComparesTheRemainingKinds)
{
    const Tree source = Sample();
    Tree copy;
    // The target starts with an optional value of its own, so the copy has to replace an existing
    // Leaf and not just construct one.
    copy.extra.set(Leaf());
    ASSERT_EQ(engine->CopyStruct(&kTree, &source, &copy), pyx::sOK);
    EXPECT_EQ(engine->CompareStruct(&kTree, &source, &copy), pyx::sOK);

    Tree absent = source;
    absent.extra.reset();
    // A difference is answered with sFalse, not with an error code; here one side has the optional
    // value and the other lacks it.
    EXPECT_EQ(engine->CompareStruct(&kTree, &source, &absent), pyx::sFalse);
    ASSERT_EQ(engine->CopyStruct(&kTree, &absent, &copy), pyx::sOK);
    EXPECT_FALSE(copy.extra.has_value()) << "an absent optional is destroyed in the copy";

    Tree other = source;
    other.id.Data2 = 9;
    EXPECT_EQ(engine->CompareStruct(&kTree, &source, &other), pyx::sFalse);
    other = source;
    // 3 has no enumerator, yet it must differ from Green, which is 2: the stored numbers are
    // compared.
    other.colour = colour_t::FromValue(3);
    EXPECT_EQ(engine->CompareStruct(&kTree, &source, &other), pyx::sFalse);
}

} // namespace
