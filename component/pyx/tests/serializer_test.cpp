// The structure walk (SerializerBase) as the storage back end shows it:
// what lands in an in-memory storage, in which order, and what is read back.
#include <pyx/serializer.h>

#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/serialization_errors.h>
#include <pyx/storage_serializer.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using pyx::anydescrptr_t;
using pyx::objptr_t;
using pyx::result_t;
using testsupport::MakeField;
using testsupport::MemoryStorage;
namespace rt = testsupport::rt;
namespace flags = pyx::serflags;

// These go into the flags word of Store and Restore. With kOmit no unique_id is written or
// demanded, kStrict turns forgiven omissions into errors, and kAssume does without the
// "_initialized" companions of optional values.
constexpr uint32_t kOmit = pyx::IStorageSerializer2::Flags::OmitUniqueId;
constexpr uint32_t kStrict = pyx::IStorageSerializer2::Flags::Strict;
constexpr uint32_t kAssume = pyx::IStorageSerializer2::Flags::AssumeInitialized;

// Structures of this file only.
struct Empty
{
};
// The pointers do not own what they point to; the tests aim them at local variables, which must
// outlive the call that stores or restores them.
struct Pointers
{
    uint32_t* count = nullptr;
    rt::Leaf* leaf = nullptr;
};
struct Specific
{
    pyx::types::byte_vector_t blob;
    uint32_t tagged = 0;
};
// Base and derived class both have data members, so this is not a standard-layout type and
// offsetof is not guaranteed to work on it. The field table uses SerMemberOffset for "extra" for
// that reason.
struct KeyedChild : rt::Keyed
{
    uint32_t extra = 0;
};

// These entries share one registry with those of the rt fixtures, and look-ups go by id, so the
// numbers must stay distinct from the fixtures' ids.
constexpr pyx::types::serid_t kEmptyId = 0x7E571001u;
constexpr pyx::types::serid_t kPointersId = 0x7E571002u;
constexpr pyx::types::serid_t kSpecificId = 0x7E571003u;
constexpr pyx::types::serid_t kKeyedChildId = 0x7E571004u;

// Describes what is found behind the pointer: the size is that of rt::Leaf, while the field record
// that refers to it gives the size of the pointer. The descriptor is reached through the slot of
// rt::Leaf.
const pyx::SerObjTypeRecord kLeafByPointer =
    testsupport::MakeTypeRecord(flags::EmbeddedStruct | flags::Indirect, sizeof(rt::Leaf), nullptr,
                                &pyx::SerObjDescriptorPointer<rt::Leaf>::value);
const pyx::SerObjTypeRecord kKeyedBase = testsupport::MakeTypeRecord(
    flags::BasePart, sizeof(rt::Keyed), nullptr, &pyx::SerObjDescriptorPointer<rt::Keyed>::value);

const pyx::SerObjFieldRecord kEmptyFields[] = {pyx::SerFieldTableEnd()};
// Two ways to describe a pointer member. For "count" the field itself carries the Pointer flag;
// for "leaf" the field says embedded structure and its type record adds Indirect.
const pyx::SerObjFieldRecord kPointersFields[] = {
    MakeField(0x04, "count", flags::Pointer, offsetof(Pointers, count), sizeof(uint32_t*)),
    MakeField(rt::kLeafId, "leaf", flags::EmbeddedStruct, offsetof(Pointers, leaf),
              sizeof(rt::Leaf*), &kLeafByPointer),
    pyx::SerFieldTableEnd(),
};
// Both members are marked as specific data, but just the byte vector can go through a
// transformator. The number is there for the unsupported case, which is stored as an ordinary
// value with a warning.
const pyx::SerObjFieldRecord kSpecificFields[] = {
    MakeField(0x0F, "blob", flags::SpecificData | flags::BasicVector, offsetof(Specific, blob),
              sizeof(pyx::types::byte_vector_t)),
    MakeField(0x04, "tagged", flags::SpecificData, offsetof(Specific, tagged), sizeof(uint32_t)),
    pyx::SerFieldTableEnd(),
};
// The first row stands for the whole base class. It has no name, since the base gets no node of
// its own, and it leads to the base's descriptor through kKeyedBase.
const pyx::SerObjFieldRecord kKeyedChildFields[] = {
    MakeField(rt::kKeyedId, nullptr, flags::BasePart, 0, 0, &kKeyedBase),
    MakeField(0x04, "extra", 0, pyx::SerMemberOffset(&KeyedChild::extra), sizeof(uint32_t)),
    pyx::SerFieldTableEnd(),
};
const pyx::SerObjDescriptorEntry kEmpty =
    testsupport::MakeEntry<Empty>(kEmptyId, "Empty", kEmptyFields);
const pyx::SerObjDescriptorEntry kPointers =
    testsupport::MakeEntry<Pointers>(kPointersId, "Pointers", kPointersFields);
const pyx::SerObjDescriptorEntry kSpecific =
    testsupport::MakeEntry<Specific>(kSpecificId, "Specific", kSpecificFields);
const pyx::SerObjDescriptorEntry kKeyedChild =
    testsupport::MakeEntry<KeyedChild>(kKeyedChildId, "KeyedChild", kKeyedChildFields);

// Doubles every byte, or leaves the bytes alone.
class Doubler final : public pyx::ISpecificDataTransformator
{
public:
    // Counting has no effect on lifetime: Release never deletes, so a Doubler can live on the
    // stack. The count starts at 1 for its owner.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    result_t QueryInterface(pyx::iid_t, void**) override { return pyx::eNotImplemented; }
    // A non-zero answer returns before anything is appended to out. Otherwise the half-open range
    // is doubled byte by byte, so 01 02 03 becomes 02 04 06. The result is cut to one byte, which
    // limits the exact round trip to values up to 127.
    result_t Encode(const pyx::SerObjFieldRecord*, const pyx::types::byte_range_t& bytes,
                    pyx::types::byte_vector_t& out) override
    {
        if (answer != 0)
            return answer;
        for (const unsigned char* p = bytes.first; p != bytes.last; ++p)
            out.push_back(static_cast<unsigned char>(*p * 2));
        return 0;
    }
    // Halves each byte, undoing Encode: 06 becomes 03. It obeys the same answer, so a test sets
    // the behaviour of both directions at once.
    result_t Decode(const pyx::SerObjFieldRecord*, const pyx::types::byte_range_t& bytes,
                    pyx::types::byte_vector_t& out) override
    {
        if (answer != 0)
            return answer;
        for (const unsigned char* p = bytes.first; p != bytes.last; ++p)
            out.push_back(static_cast<unsigned char>(*p / 2));
        return 0;
    }
    // 0 means that out holds the result, 1 that the caller should use the original bytes, and the
    // test uses 5 as a failure.
    result_t answer = 0;
    uint32_t refs = 1;
};

class Serializer : public ::testing::Test
{
protected:
    // Registers the shared fixtures and the four structures of this file in the same registry
    // before the serializer is created, so that ids of either group can be resolved during a walk.
    Serializer() : storage(MemoryStorage::CreateRoot())
    {
        for (const pyx::SerObjDescriptorEntry* entry : rt::AllDescriptors())
            services.registry.Register(entry);
        for (const pyx::SerObjDescriptorEntry* entry :
             {&kEmpty, &kPointers, &kSpecific, &kKeyedChild})
            services.registry.Register(entry);
        serializer = new pyx::StorageSerializer(&services.locator);
    }

    // Writes into the current storage without clearing it. A test that wants a clean dump after an
    // earlier Store must first assign a fresh root. The const_cast is needed because the
    // descriptor pointer takes a plain void*; errors may be null when the report is not wanted.
    result_t Store(const void* structure, const pyx::SerObjDescriptorEntry* descriptor,
                   uint32_t flagsWord = 0, objptr_t<pyx::IObject>* errors = nullptr)
    {
        return static_cast<pyx::IStorageSerializer2*>(serializer.get())
            ->Serialize(anydescrptr_t<void>(const_cast<void*>(structure), descriptor),
                        storage.get(), flagsWord, errors ? errors->Ref().get() : nullptr);
    }
    // Shorthand for the rt fixtures. The structures of this file are passed by their own entry,
    // through the overload above.
    result_t Store(const void* structure, pyx::types::serid_t id, uint32_t flagsWord = 0)
    {
        return Store(structure, rt::Descriptor(id), flagsWord);
    }
    // Reads into an object that the caller already has. Tests of objects created by the serializer
    // call Deserialize or DeserializeObject directly.
    result_t Restore(void* structure, const pyx::SerObjDescriptorEntry* descriptor,
                     uint32_t flagsWord = 0, objptr_t<pyx::IObject>* errors = nullptr)
    {
        anydescrptr_t<void> target(structure, descriptor);
        return static_cast<pyx::IStorageSerializer2*>(serializer.get())
            ->Deserialize(target, storage.get(), flagsWord, errors ? errors->Ref().get() : nullptr);
    }
    result_t Restore(void* structure, pyx::types::serid_t id, uint32_t flagsWord = 0)
    {
        return Restore(structure, rt::Descriptor(id), flagsWord);
    }
    std::string Dump() const { return storage->Dump(); }
    // Builds the entry that opens a node unless it is omitted. The id is printed in decimal:
    // kEmptyId, 0x7E571001, gives "unique_id=u32:2119634945".
    static std::string Id(pyx::types::serid_t id) { return "unique_id=u32:" + std::to_string(id); }

    // Declared before the serializer so that it is destroyed after it; the serializer was given
    // this object's locator.
    testsupport::SerializationServices services;
    objptr_t<pyx::StorageSerializer> serializer;
    objptr_t<MemoryStorage> storage;
};

TEST_F(Serializer, BasicValuesTravelAsTheirVariantAlternatives)
{
    rt::Basics basics;
    rt::FillBasics(basics);
    ASSERT_EQ(Store(&basics, rt::kBasicsId), pyx::sOK);
    // The prefix before each colon is the stored alternative, not the member's C++ type: the
    // enumeration "color" arrives as i32. The dump prints wide text as UTF-8, so the escaped bytes
    // c3 a9 and e4 b8 ad stand for one character each.
    EXPECT_EQ(Dump(), "root{" + Id(rt::kBasicsId) +
                          ";u8=u8:254;u16=u16:48879;u32=u32:3735928559;"
                          "u64=u64:81985529216486895;boolean=b:1;i8=i8:-100;byte=i8:-1;"
                          "i16=i16:-30000;color=i32:-3;i64=i64:-5124095576030430;counter=u32:7;"
                          "real=f64:-2.5;narrow=s8:\"a narrow text longer than the inline room\";"
                          "flag=b:1;when=dt:132000000000000000;"
                          "wide=s16:\"wide \xc3\xa9\xe4\xb8\xad text\"}");

    // Without a fresh root the unique_id of the first Store would still be the first value name.
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&basics, rt::kBasicsId, kOmit), pyx::sOK);
    EXPECT_EQ(storage->ValueNames().front(), "u8") << "no unique_id";
    rt::Basics restored;
    EXPECT_EQ(Restore(&restored, rt::kBasicsId, kOmit), pyx::sOK);
    EXPECT_EQ(restored, basics);
}

TEST_F(Serializer, AnEmptyTableWritesOnlyTheUniqueId)
{
    Empty empty;
    ASSERT_EQ(Store(&empty, &kEmpty), pyx::sOK);
    // Even without fields the node is marked with its type, and that mark is what the following
    // Restore checks.
    EXPECT_EQ(Dump(), "root{" + Id(kEmptyId) + "}");
    EXPECT_EQ(Restore(&empty, &kEmpty), pyx::sOK);
}

TEST_F(Serializer, BaseFieldsComeFirstInTheSameNode)
{
    rt::Derived derived;
    derived.baseValue = 11;
    derived.baseText = "base";
    derived.own = -12;
    derived.inner = rt::Leaf{13, u"inner"};
    ASSERT_EQ(Store(&derived, rt::kDerivedId), pyx::sOK);
    // The base class's values stand directly in root, before "own", with no node or id for the
    // base. The member "inner" is a separate structure, so it has a node with its own unique_id.
    EXPECT_EQ(Dump(), "root{" + Id(rt::kDerivedId) +
                          ";baseValue=u32:11;baseText=s8:\"base\";own=i16:-12;inner{" +
                          Id(rt::kLeafId) + ";number=i32:13;label=s16:\"inner\"}}");
}

TEST_F(Serializer, ReadingWithoutADescriptorFindsItByTheUniqueId)
{
    rt::Leaf leaf{5, u"five"};
    ASSERT_EQ(Store(&leaf, rt::kLeafId), pyx::sOK);
    pyx::anydescrptr_holder_t<void> holder;
    // Taken before the read, to show that the holder ends up with one reference of its own on the
    // allocator. It needs the allocator later to free the object.
    const uint32_t refs = services.allocator.RefCount();
    // The holder has neither object nor descriptor, so the type to create is known just from the
    // stored unique_id.
    ASSERT_EQ(serializer->Deserialize(holder, storage.get()), pyx::sOK);
    EXPECT_EQ(holder.descriptor(), rt::Descriptor(rt::kLeafId));
    EXPECT_EQ(holder.allocator(), &services.allocator);
    EXPECT_EQ(services.allocator.RefCount(), refs + 1);
    EXPECT_EQ(*static_cast<rt::Leaf*>(holder.get()), leaf);
}

TEST_F(Serializer, AUniqueIdOfAnotherTypeIsRefusedAndNothingIsCreated)
{
    rt::Leaf leaf{5, u"five"};
    ASSERT_EQ(Store(&leaf, rt::kLeafId), pyx::sOK);
    void* created = nullptr;
    EXPECT_EQ(serializer->DeserializeObject(storage.get(), &created, rt::Descriptor(rt::kKeyedId)),
              pyx::eNotMatched);
    EXPECT_EQ(created, nullptr);
    // The id is compared before anything is created. A mismatch therefore costs no allocation and
    // leaves nothing to undo.
    EXPECT_EQ(services.allocator.AllocCalls(), 0u);
}

TEST_F(Serializer, AMissingUniqueIdFailsUnlessOmittedOrBehindAPointer)
{
    pyx::types::variant_t number(int32_t{4});
    // The storage holds a value but no unique_id. Without the flag the read stops at the missing
    // id, and with kOmit the same storage fills the leaf.
    storage->SetValue("number", &number, 0);
    rt::Leaf leaf;
    EXPECT_EQ(Restore(&leaf, rt::kLeafId), pyx::eFileNotFound);
    EXPECT_EQ(Restore(&leaf, rt::kLeafId, kOmit), pyx::sOK);
    EXPECT_EQ(leaf.number, 4);

    // A node behind a holder member without its unique_id: the holder stays
    // empty and the read succeeds.
    storage = MemoryStorage::CreateRoot();
    rt::Holders holders;
    // A non-zero value after the holder proves that the walk goes on to later members when the
    // holder cannot be filled.
    holders.after = 1;
    ASSERT_EQ(Store(&holders, rt::kHoldersId), pyx::sOK); // "held" is an empty node
    pyx::IStorage* held = nullptr;
    // GetNode hands out a reference, which the Release below gives back. The node now has content
    // but no unique_id to name its type.
    ASSERT_EQ(storage->GetNode("held", &held), pyx::sOK);
    held->SetValue("number", &number, 0);
    held->Release();
    rt::Holders restored;
    EXPECT_EQ(Restore(&restored, rt::kHoldersId), pyx::sOK);
    EXPECT_FALSE(restored.held.get());
    EXPECT_EQ(restored.after, 1u);
}

TEST_F(Serializer, InitializedCompanionsDecideWhetherTheValueExists)
{
    rt::Optionals clear;
    clear.after = 3;
    ASSERT_EQ(Store(&clear, rt::kOptionalsId), pyx::sOK);
    // An empty optional value leaves just its companion, b:0, and nothing under its own name.
    EXPECT_EQ(Dump(), "root{" + Id(rt::kOptionalsId) +
                          ";note_initialized=b:0;extra_initialized=b:0;after=u32:3}");

    // Reading a clear companion destroys what the member held.
    rt::Optionals target;
    // Both members start out filled, so the read has real values to destroy; the note is long
    // enough to own heap memory.
    target.note.set(u"a note long enough to live in a heap block");
    target.extra.set(rt::Leaf{1, u"extra"});
    ASSERT_EQ(Restore(&target, rt::kOptionalsId), pyx::sOK);
    EXPECT_FALSE(target.note.has_value());
    EXPECT_FALSE(target.extra.has_value());

    storage = MemoryStorage::CreateRoot();
    rt::Optionals set;
    set.note.set(u"n");
    set.extra.set(rt::Leaf{2, u"e"});
    ASSERT_EQ(Store(&set, rt::kOptionalsId), pyx::sOK);
    // In the dump the values of a node come before its child nodes. That is why "after" precedes
    // "extra{", although the companion of "extra" was written earlier.
    EXPECT_EQ(Dump(), "root{" + Id(rt::kOptionalsId) +
                          ";note_initialized=b:1;note=s16:\"n\";extra_initialized=b:1;"
                          "after=u32:0;extra{" +
                          Id(rt::kLeafId) + ";number=i32:2;label=s16:\"e\"}}");
    // The target was emptied by the read above, so this one has to construct both values again.
    ASSERT_EQ(Restore(&target, rt::kOptionalsId), pyx::sOK);
    EXPECT_EQ(target, set);
}

TEST_F(Serializer, AssumedInitializedValuesAreKeptOnlyWhenFound)
{
    rt::Optionals set;
    set.note.set(u"n");
    // No companions are written with this flag. The empty "extra" leaves no trace at all, and
    // presence in the storage is the sole sign that a value exists.
    ASSERT_EQ(Store(&set, rt::kOptionalsId, kAssume), pyx::sOK);
    EXPECT_EQ(Dump(), "root{" + Id(rt::kOptionalsId) + ";note=s16:\"n\";after=u32:0}");

    rt::Optionals target;
    // The reader has no companion to ask, so it treats the value as present and tries to read it.
    // "note" is found and stays; "extra" is not found and ends up empty.
    ASSERT_EQ(Restore(&target, rt::kOptionalsId, kAssume), pyx::sOK);
    EXPECT_TRUE(target.note.has_value());
    EXPECT_EQ(target.note.get(), u"n");
    EXPECT_FALSE(target.extra.has_value()) << "no extra node: the value is taken back";
}

TEST_F(Serializer, EnabledMembersWriteTheValueThenTheSwitch)
{
    rt::Switches switches;
    switches.count.value = 31;
    switches.count.enabled = true;
    switches.title.value = "title";
    ASSERT_EQ(Store(&switches, rt::kSwitchesId), pyx::sOK);
    // A disabled value is still written, followed by its switch: "title" appears although
    // title_enabled is b:0. Optional values differ, since they leave out what is not there.
    EXPECT_EQ(Dump(), "root{" + Id(rt::kSwitchesId) +
                          ";count=u32:31;count_enabled=b:1;title=s8:\"title\";title_enabled=b:0}");

    // A missing switch is forgiven unless strict.
    storage = MemoryStorage::CreateRoot();
    // The storage is filled by hand so that "count" exists without "count_enabled".
    const pyx::types::variant_t id(uint32_t{rt::kSwitchesId});
    const pyx::types::variant_t count(uint32_t{7});
    storage->SetValue("unique_id", &id, 0);
    storage->SetValue("count", &count, 0);
    rt::Switches target;
    // Set beforehand to show that a missing switch leaves the member as it was, instead of
    // resetting it to false.
    target.count.enabled = true;
    EXPECT_EQ(Restore(&target, rt::kSwitchesId), pyx::sOK);
    EXPECT_EQ(target.count.value, 7u);
    EXPECT_TRUE(target.count.enabled);
    // Same storage, but now the absence is reported to the caller.
    EXPECT_EQ(Restore(&target, rt::kSwitchesId, kStrict), pyx::eFileNotFound);
}

TEST_F(Serializer, VariantMembersWriteTheirAlternativeBesideTheValue)
{
    rt::Variants variants;
    variants.text = pyx::types::string8_t("t");
    pyx::anydescrptr_holder_t<void> held;
    const rt::Leaf leaf{4, u"l"};
    // The holder gets a copy made with the fixture's allocator, so the constant local is not
    // touched or owned.
    held.CopyFrom(&leaf, rt::Descriptor(rt::kLeafId), &services.allocator);
    variants.leaf = std::move(held);
    ASSERT_EQ(Store(&variants, rt::kVariantsId), pyx::sOK);
    // Each variant writes "<name>_type" with the number of its alternative, 0 for an empty one.
    // The text follows under its own name, but the structure goes into a node called "value" and
    // not "leaf".
    EXPECT_EQ(Dump(), "root{" + Id(rt::kVariantsId) +
                          ";text_type=u32:14;text=s8:\"t\";number_type=u32:0;leaf_type=u32:17;"
                          "none_type=u32:0;wide_type=u32:0;bytes_type=u32:0;flag_type=u32:0;"
                          "value{" +
                          Id(rt::kLeafId) + ";number=i32:4;label=s16:\"l\"}}");

    // Objects cannot be stored; a second structure would share the node.
    rt::Variants refused;
    refused.number = static_cast<pyx::IObject*>(&services.tracer);
    EXPECT_EQ(Store(&refused, rt::kVariantsId), pyx::eNotSupported);
    // Both variants hold a structure, and both would need the node "value" of the same parent. The
    // second one fails instead of mixing its fields into the first.
    rt::Variants two;
    two.leaf = variants.leaf;
    two.wide = variants.leaf;
    storage = MemoryStorage::CreateRoot();
    EXPECT_EQ(Store(&two, rt::kVariantsId), pyx::eAlreadyExists);
}

TEST_F(Serializer, SkippedTypesAreLeftOutAndRefusedTypesReported)
{
    // The ids for the skipped and the refused case both describe this structure; what differs is
    // how their tables type the second member.
    rt::Odd odd{1, 2};
    ASSERT_EQ(Store(&odd, rt::kSkippedId), pyx::sOK);
    EXPECT_EQ(Dump(), "root{" + Id(rt::kSkippedId) + ";kept=u32:1}");
    rt::Odd target;
    EXPECT_EQ(Restore(&target, rt::kSkippedId), pyx::sOK);
    // The skipped member is passed over silently in the read before this one, but strict reading
    // reports it.
    EXPECT_EQ(Restore(&target, rt::kSkippedId, kStrict), pyx::eMethodNotFound);

    storage = MemoryStorage::CreateRoot();
    // Receives an error object next to the result code. Queried for the error interface, it names
    // the structure and the field at which the walk stopped.
    objptr_t<pyx::IObject> errors;
    EXPECT_EQ(Store(&odd, rt::Descriptor(rt::kRefusedId), 0, &errors), pyx::eInvalidType);
    auto report = pyx::QueryInterface<pyx::IStorageSerializerError>(errors);
    pyx::StorageSerializerErrorInfo info;
    report->GetErrorInfo(&info);
    EXPECT_EQ(info.structureName, "Refused");
    EXPECT_EQ(info.fieldName, "refused");

    // Read, such a member is left to the storage, which cannot fill it.
    const pyx::types::variant_t id(uint32_t{rt::kRefusedId});
    const pyx::types::variant_t value(uint32_t{5});
    // From here the storage is prepared by hand, because the refused member cannot be written by
    // Store. The missing value is tried first, then one that is present.
    storage->SetValue("unique_id", &id, 0);
    EXPECT_EQ(Restore(&target, rt::kRefusedId), pyx::sOK) << "missing: forgiven";
    storage->SetValue("refused", &value, 0);
    EXPECT_EQ(Restore(&target, rt::kRefusedId), pyx::eInvalidType);
}

TEST_F(Serializer, SpecificDataPassesThroughTheTransformator)
{
    Specific specific;
    for (unsigned char b : {1, 2, 3})
        specific.blob.push_back(b);
    specific.tagged = 9;

    // Without a transformator the bytes travel unchanged, with a warning.
    ASSERT_EQ(Store(&specific, &kSpecific), pyx::sOK);
    // Compare this dump with the ones below: "tagged" stays 9 throughout, since a number never
    // reaches the transformator.
    EXPECT_EQ(Dump(), "root{" + Id(kSpecificId) + ";blob=bytes:010203;tagged=u32:9}");
    EXPECT_TRUE(services.tracer.Contains(
        "SerializerBase::StoreOneFieldImpl: serialize specific data without transformator"));
    // A second warning concerns "tagged". The last number in the text is the type from its field
    // record, 0x04.
    EXPECT_TRUE(services.tracer.Contains(
        "SerializerBase::StoreOneFieldImpl: serialize unsupported specific data type: "
        "2147483648, 4"));

    Doubler doubler;
    // The serializer is a fixture member and outlives this local object, so the transformator has
    // to be taken away again at the end of the test.
    serializer->SetTransformator(&doubler);
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&specific, &kSpecific), pyx::sOK);
    EXPECT_EQ(storage->Dump(), "root{" + Id(kSpecificId) + ";blob=bytes:020406;tagged=u32:9}");
    Specific restored;
    ASSERT_EQ(Restore(&restored, &kSpecific), pyx::sOK);
    EXPECT_EQ(restored.blob.size(), 3u);
    // Shows that Decode ran: the stored byte is 06 and comes back as 3. Without it the vector
    // would hold 6.
    EXPECT_EQ(restored.blob[2], 3);

    // The dump is again 010203, as in the run without a transformator. The bytes that Encode would
    // have produced are not used.
    doubler.answer = 1; // use the bytes as they are
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&specific, &kSpecific), pyx::sOK);
    EXPECT_EQ(storage->Dump(), "root{" + Id(kSpecificId) + ";blob=bytes:010203;tagged=u32:9}");
    doubler.answer = 5;
    // The transformator's own number is not passed on; the caller sees eUnexpected.
    EXPECT_EQ(Store(&specific, &kSpecific), pyx::eUnexpected);
    serializer->SetTransformator(nullptr);
}

TEST_F(Serializer, AFailedReadDestroysTheStructureItCreated)
{
    rt::Basics basics;
    rt::FillBasics(basics);
    ASSERT_EQ(Store(&basics, rt::kBasicsId), pyx::sOK);
    // The failure is set for the first u32 that is read, so two members are already filled when
    // the walk breaks off.
    storage->FailGetValue("u32", 1, pyx::eUnexpected); // the third member
    void* created = nullptr;
    EXPECT_EQ(serializer->DeserializeObject(storage.get(), &created, rt::Descriptor(rt::kBasicsId)),
              pyx::eUnexpected);
    EXPECT_EQ(created, nullptr);
    // One block was allocated and none is left, and the caller's pointer is still null: the
    // half-filled object was destroyed and freed before the call returned.
    EXPECT_EQ(services.allocator.AllocCalls(), 1u);
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(Serializer, MissingMembersAreForgivenUnlessStrict)
{
    const pyx::types::variant_t id(uint32_t{rt::kLeafId});
    // Just the id is present, so the type check passes and both members are missing.
    storage->SetValue("unique_id", &id, 0);
    rt::Leaf leaf{8, u"kept"};
    EXPECT_EQ(Restore(&leaf, rt::kLeafId), pyx::sOK);
    // Missing members keep the value they had before the read; they are not reset to defaults.
    EXPECT_EQ(leaf, (rt::Leaf{8, u"kept"}));
    EXPECT_EQ(Restore(&leaf, rt::kLeafId, kStrict), pyx::eFileNotFound);
}

TEST_F(Serializer, AFailedUniqueIdIsTheCallersFailure)
{
    rt::Derived derived;
    // The first attempt to write unique_id is the one for the outer structure, before any field.
    storage->FailSetValue("unique_id", 1, pyx::eAccessDenied);
    EXPECT_EQ(Store(&derived, rt::kDerivedId), pyx::eAccessDenied);
    EXPECT_EQ(Dump(), "root{}") << "nothing is written after it";

    storage = MemoryStorage::CreateRoot();
    // The second write of unique_id belongs to "inner". Its error must come out of the outer Store
    // as well, unchanged.
    storage->FailSetValue("unique_id", 2, pyx::eAccessDenied); // the nested structure's
    EXPECT_EQ(Store(&derived, rt::kDerivedId), pyx::eAccessDenied);
}

TEST_F(Serializer, NullPointerMembersAreSkippedWhenStoredAndRefusedWhenRead)
{
    Pointers empty;
    ASSERT_EQ(Store(&empty, &kPointers), pyx::sOK);
    // Nothing marks the null members in the storage, neither a value nor an empty node.
    EXPECT_EQ(Dump(), "root{" + Id(kPointersId) + "}");

    uint32_t count = 5;
    rt::Leaf leaf{6, u"six"};
    Pointers set{&count, &leaf};
    storage = MemoryStorage::CreateRoot();
    ASSERT_EQ(Store(&set, &kPointers), pyx::sOK);
    EXPECT_EQ(Dump(), "root{" + Id(kPointersId) + ";count=u32:5;leaf{" + Id(rt::kLeafId) +
                          ";number=i32:6;label=s16:\"six\"}}");

    uint32_t countBack = 0;
    rt::Leaf leafBack;
    // Reading writes through the pointers and allocates no targets, so both must point at live
    // objects beforehand.
    Pointers target{&countBack, &leafBack};
    ASSERT_EQ(Restore(&target, &kPointers), pyx::sOK);
    EXPECT_EQ(countBack, 5u);
    EXPECT_EQ(leafBack, leaf);

    Pointers nowhere;
    objptr_t<pyx::IObject> errors;
    // The values are in the storage, but there is nowhere to put them. This is an error even
    // without kStrict, unlike a member that is missing from the storage.
    EXPECT_EQ(Restore(&nowhere, &kPointers, 0, &errors), pyx::eInvalidArgument);
    ASSERT_TRUE(errors);
    // With a valid "count" the walk gets past the first member, so the refusal now comes from the
    // structure pointer, which is described in the other way.
    Pointers leafOnly{&countBack, nullptr};
    EXPECT_EQ(Restore(&leafOnly, &kPointers), pyx::eInvalidArgument);
}

TEST_F(Serializer, LookupsAskTheRegistryThenTheProvider)
{
    testsupport::MetaInfoRegistry own;
    own.Register(&kEmpty);
    // The separate registry knows just kEmpty. It answers for that id, while the Leaf id is not in
    // it and falls through to the provider.
    serializer->SetRegistry(&own);
    const pyx::SerObjDescriptorEntry* found = nullptr;
    EXPECT_EQ(serializer->GetMetaInfo(kEmptyId, &found), pyx::sOK);
    EXPECT_EQ(found, &kEmpty);
    EXPECT_EQ(serializer->GetMetaInfo(rt::kLeafId, &found), pyx::sOK) << "the provider's";
    EXPECT_EQ(found, rt::Descriptor(rt::kLeafId));

    serializer->SetUseProvider(false);
    // Cleared so that the check after the failed call can tell whether the output was written.
    found = nullptr;
    EXPECT_EQ(serializer->GetMetaInfo(rt::kLeafId, &found), pyx::eMetaInfoNotFound);
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(services.tracer.Contains(
        "SerializerBase::GetMetaInfo: result is pyx::eMetaInfoNotFound for object id - " +
        std::to_string(rt::kLeafId)));
    // Detaches the local registry before it goes out of scope. As the provider is switched off
    // too, no source of descriptors remains, which the last two checks need.
    serializer->SetRegistry(nullptr);

    rt::Leaf leaf;
    // This fails although the descriptor of the leaf is passed in: having somewhere to look up
    // types is a condition for starting at all.
    EXPECT_EQ(Store(&leaf, rt::kLeafId), pyx::eNotInitialized) << "nothing to look up with";
    EXPECT_EQ(Restore(&leaf, rt::kLeafId), pyx::eNotInitialized);
}

TEST_F(Serializer, KeyFieldsAreFoundInTheBaseToo)
{
    EXPECT_EQ(serializer->FindKeyField(rt::Descriptor(rt::kKeyedId)),
              &rt::Descriptor(rt::kKeyedId)->fields[0]);
    // KeyedChild has no key among its own rows, so the search follows the base row. The result
    // points into the table of rt::Keyed, not into a copy in the child's table.
    EXPECT_EQ(serializer->FindKeyField(&kKeyedChild), &rt::Descriptor(rt::kKeyedId)->fields[0]);
    // A structure without a key field gives null, which callers have to expect.
    EXPECT_EQ(serializer->FindKeyField(rt::Descriptor(rt::kLeafId)), nullptr);
}

} // namespace

namespace {

TEST_F(Serializer, CopiesAndComparesEveryCaseOfTheTableThroughItsDescriptor)
{
    pyx::IAllocator* allocator = rt::FixtureAllocator();
    for (const testsupport::RoundTripCase& c : testsupport::RoundTripCases()) {
        SCOPED_TRACE(c.name);
        pyx::anydescrptr_holder_t<void> source;
        pyx::anydescrptr_holder_t<void> target;
        // Create with a null source makes a default object. The holder takes it over with the
        // allocator, so it is also freed when a case leaves the loop body early.
        source.Take(c.descriptor->helper->Create(nullptr, allocator), c.descriptor, allocator);
        target.Take(c.descriptor->helper->Create(nullptr, allocator), c.descriptor, allocator);
        c.fill(source.get());
        const result_t copied = serializer->CopyStruct(c.descriptor, source.get(), target.get());
        // Some cases cannot be stored. Copying follows the same rules, so it must fail with the
        // same code, and there is nothing to compare afterwards.
        if (PYX_FAILED(c.storeResult)) {
            EXPECT_EQ(copied, c.storeResult);
            continue;
        }
        ASSERT_EQ(copied, pyx::sOK);
        // The case's own comparison comes first and does not use descriptors. CompareStruct is
        // then checked against a pair known to be equal.
        EXPECT_TRUE(c.same(source.get(), target.get()));
        EXPECT_EQ(serializer->CompareStruct(c.descriptor, source.get(), target.get()), pyx::sOK);
        // A second copy over a filled target changes nothing.
        ASSERT_EQ(serializer->CopyStruct(c.descriptor, source.get(), target.get()), pyx::sOK);
        EXPECT_TRUE(c.same(source.get(), target.get()));
    }
}

TEST_F(Serializer, ComparingFindsTheFirstDifference)
{
    const pyx::SerObjDescriptorEntry* basicsEntry = rt::Descriptor(rt::kBasicsId);
    rt::Basics a;
    rt::Basics b;
    rt::FillBasics(a);
    rt::FillBasics(b);
    EXPECT_EQ(serializer->CompareStruct(basicsEntry, &a, &b), pyx::sOK);
    // "wide" stands last in the dump of this structure, so the difference is found only if the
    // comparison goes through to the last field.
    b.wide = u"other";
    EXPECT_EQ(serializer->CompareStruct(basicsEntry, &a, &b), pyx::sFalse);

    const pyx::SerObjDescriptorEntry* vectorsEntry = rt::Descriptor(rt::kVectorsId);
    rt::Vectors v;
    rt::Vectors w;
    rt::FillVectors(v);
    rt::FillVectors(w);
    EXPECT_EQ(serializer->CompareStruct(vectorsEntry, &v, &w), pyx::sOK);
    // One field inside one element differs, 21 against 20, so elements are compared by their
    // contents.
    w.keyed[1].weight = 21;
    EXPECT_EQ(serializer->CompareStruct(vectorsEntry, &v, &w), pyx::sFalse);
    // Put back so that the length is the sole difference in the next check: the common elements
    // match, and w has one leaf more.
    w.keyed[1].weight = 20;
    w.leaves.push_back(rt::Leaf{});
    EXPECT_EQ(serializer->CompareStruct(vectorsEntry, &v, &w), pyx::sFalse);

    // Copying a clear optional value destroys the target's.
    const pyx::SerObjDescriptorEntry* optionalsEntry = rt::Descriptor(rt::kOptionalsId);
    rt::Optionals clear;
    rt::Optionals set;
    set.note.set(u"a note long enough for a heap block of its own");
    // The values themselves are not comparable here, since one side has none. The difference in
    // presence decides.
    EXPECT_EQ(serializer->CompareStruct(optionalsEntry, &clear, &set), pyx::sFalse);
    ASSERT_EQ(serializer->CopyStruct(optionalsEntry, &clear, &set), pyx::sOK);
    EXPECT_FALSE(set.note.has_value());
}

} // namespace
