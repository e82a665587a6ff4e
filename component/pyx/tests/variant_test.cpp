/*
 * Drives variant_t through its constructors, assignments, reads and reset, checking the tag and
 * the stored value after the steps that may change them. Three means show who owns what: a
 * reference counter for objects, a block counter for held structures, and the address of a
 * string's characters for moves. A tag with 0x4000 set marks a reference, where the variant keeps
 * an address and reads or writes the caller's variable. Many failure cases also check what is left
 * in the target afterwards, since some refusals keep the old value and InitDefault does not.
 */
#include <pyx/variant.h>

#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

namespace {

using pyx::types::byte_range_t;
using pyx::types::byte_vector_t;
using pyx::types::string8_t;
using pyx::types::variant_t;
using testsupport::CountingAllocator;

// An object that only counts its references.
class CountedObject final : public pyx::IObject
{
public:
    // Neither call destroys anything, so the object can live on the test's stack and its count can
    // still be read after the variants are gone.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override { return pyx::eNotImplemented; }
    // Starts at 1 for the test's own reference, so balanced variants bring it back to 1, not 0.
    uint32_t refs = 1;
};

TEST(Variant, TypedAssignmentKeepsOrReplacesTheAlternative)
{
    variant_t value(string8_t("a text long enough to need a heap block"));
    // The target already holds a string8_t, so this is the path that keeps the alternative and
    // changes its value.
    value = string8_t("other");
    EXPECT_EQ(value.GetTag(), pyx::types::vtString8);
    EXPECT_EQ(value.Get<string8_t>(), "other");

    // Here the alternatives differ: the tag has to change along with the value, first to the
    // string's 14 and then to the 10 of uint64_t.
    variant_t number(int32_t{5});
    number = string8_t("now a string");
    EXPECT_EQ(number.GetTag(), 14u);
    EXPECT_EQ(number.Get<string8_t>(), "now a string");

    number = uint64_t{7};
    EXPECT_EQ(number.GetTag(), 10u);
    EXPECT_EQ(number.Get<uint64_t>(), 7u);
}

TEST(Variant, ObjectsAreCountedByEveryCopy)
{
    CountedObject object;
    {
        variant_t first(static_cast<pyx::IObject*>(&object));
        EXPECT_EQ(object.refs, 2u);
        variant_t second(first);
        EXPECT_EQ(second.GetTag(), pyx::types::vtObject);
        EXPECT_EQ(object.refs, 3u);
        // The source must end up empty. If it kept the pointer without a reference of its own, its
        // destructor would release the object once too often.
        variant_t moved(std::move(second));
        EXPECT_EQ(object.refs, 3u) << "a move takes the reference over";
        EXPECT_TRUE(second.IsEmpty());
    }
    // Three variants are destroyed at the brace, but the moved-from one holds nothing: 3 - 2 = 1.
    EXPECT_EQ(object.refs, 1u);
}

TEST(Variant, ReferencesCopyThePointerOnly)
{
    bool flag = false;
    variant_t reference = variant_t::MakeReference(&flag);
    // 0x4002 is the reference bit 0x4000 combined with 2, the tag of bool.
    EXPECT_EQ(reference.GetTag(), 0x4002u);
    EXPECT_TRUE(reference.IsReference());
    variant_t copy(reference);
    // The copy points at the same variable, so the write through it below shows up in flag and in
    // the first reference alike. No variant owns flag, which has to outlive them.
    EXPECT_EQ(copy.GetReferencePointer(), &flag);
    *static_cast<bool*>(copy.GetValueAddress()) = true;
    EXPECT_TRUE(flag);
    EXPECT_TRUE(*static_cast<bool*>(reference.GetValueAddress()));
}

TEST(Variant, IntegerReadsExtendTruncateAndConvert)
{
    // One stored value and the result expected from reading it at each of the four widths.
    struct Case
    {
        variant_t value;
        uint8_t as8;
        uint16_t as16;
        uint32_t as32;
        uint64_t as64;
    };
    // Signed sources are sign-extended and wide ones cut to their low bits: int8_t -1 reads as
    // 0xFFFF at 16 bits, uint8_t 255 stays 255, and 0x1234 reads as 0x34 at 8 bits. A double first
    // loses its fraction towards zero, so -2.9 becomes -2, which is 0xFE at 8 bits.
    const Case cases[] = {
        {variant_t(int8_t{-1}), 0xFF, 0xFFFF, 0xFFFFFFFFu, ~uint64_t{0}},
        {variant_t(uint8_t{255}), 255, 255, 255, 255},
        {variant_t(true), 1, 1, 1, 1},
        {variant_t(int16_t{-2}), 0xFE, 0xFFFE, 0xFFFFFFFEu, ~uint64_t{1}},
        {variant_t(uint16_t{0x1234}), 0x34, 0x1234, 0x1234, 0x1234},
        {variant_t(int32_t{-3}), 0xFD, 0xFFFD, 0xFFFFFFFDu, ~uint64_t{2}},
        {variant_t(uint32_t{0x89ABCDEF}), 0xEF, 0xCDEF, 0x89ABCDEFu, 0x89ABCDEFu},
        {variant_t(int64_t{-4}), 0xFC, 0xFFFC, 0xFFFFFFFCu, ~uint64_t{3}},
        {variant_t(uint64_t{0x1122334455667788}), 0x88, 0x7788, 0x55667788u, 0x1122334455667788u},
        {variant_t(-2.9), 0xFE, 0xFFFE, 0xFFFFFFFEu, ~uint64_t{1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.GetTag());
        EXPECT_EQ(c.value.ToUnsigned<uint8_t>(), c.as8);
        EXPECT_EQ(c.value.ToUnsigned<uint16_t>(), c.as16);
        EXPECT_EQ(c.value.ToUnsigned<uint32_t>(), c.as32);
        EXPECT_EQ(c.value.ToUnsigned<uint64_t>(), c.as64);
    }

    // The 64-bit read takes doubles of 2^63 and above as unsigned.
    EXPECT_EQ(variant_t(std::ldexp(1.0, 63) + 4096.0).ToUnsigned<uint64_t>(),
              (uint64_t{1} << 63) + 4096u);

    int16_t referenced = -5;
    // The read follows the pointer and then extends as for a held value: int16_t -5 becomes
    // 0xFFFFFFFB.
    EXPECT_EQ(variant_t::MakeReference(&referenced).ToUnsigned<uint32_t>(), 0xFFFFFFFBu);
}

TEST(Variant, IntegerReadsOfOtherAlternativesThrow)
{
    pyx::anydescrptr_holder_t<void> holder;
    // The text "1" is among them on purpose: digits in a string are not parsed into a number.
    const variant_t others[] = {variant_t(),
                                variant_t(pyx::datetime_t(uint64_t{1})),
                                variant_t(string8_t("1")),
                                variant_t(pyx::string16_t(u"1")),
                                variant_t(holder),
                                variant_t(byte_vector_t()),
                                variant_t(byte_range_t{})};
    for (const variant_t& value : others) {
        SCOPED_TRACE(value.GetTag());
        uint32_t out = 9;
        EXPECT_THROW(value.ReadInteger(out), std::bad_cast);
    }
    variant_t marker;
    // The marker has no C++ value to construct a variant from here, so it is made by its tag.
    ASSERT_EQ(marker.InitDefault(pyx::types::vtMarker), pyx::sOK);
    EXPECT_THROW(marker.ToUnsigned<uint64_t>(), std::bad_cast);

    // A tag outside the known set leaves the destination as it was.
    uint32_t unknownValue = 0;
    variant_t unknown;
    // Sets tag and pointer directly, which is how a tag that no typed constructor produces gets
    // in. The variable behind it holds 0, so a read that followed the pointer would turn the 9
    // below into 0.
    unknown.SetRawReference(0x4123u, &unknownValue);
    uint32_t out = 9;
    unknown.ReadInteger(out);
    EXPECT_EQ(out, 9u);
}

TEST(Variant, InitDefaultGivesZeroValuesOrRefuses)
{
    // 13 and 16 are left out of the run because they are refused further down.
    const uint32_t supported[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 0x1007};
    for (uint32_t tag : supported) {
        SCOPED_TRACE(tag);
        // Every round starts from a held string, so InitDefault has to replace an old value and
        // not just fill an empty variant.
        variant_t value(string8_t("old"));
        EXPECT_EQ(value.InitDefault(tag), pyx::sOK);
        EXPECT_EQ(value.GetTag(), tag);
        // Tags 2 to 11 can be read as integers. For others in the list, such as 14, the same read
        // would throw std::bad_cast.
        if (tag >= 2 && tag <= 11) {
            EXPECT_EQ(value.ToUnsigned<uint64_t>(), 0u);
        }
    }
    variant_t value;
    // The same variant is reused for three tags in a row, so each call also has to replace the
    // previous alternative.
    value.InitDefault(pyx::types::vtDateTime);
    EXPECT_EQ(value.Get<pyx::datetime_t>().GetValue(), 0u);
    value.InitDefault(pyx::types::vtString16);
    EXPECT_TRUE(value.Get<pyx::string16_t>().empty());
    // The default structure is a holder without an object: the tag is set, yet get() returns null.
    value.InitDefault(pyx::types::vtStruct);
    EXPECT_FALSE(value.Get<pyx::anydescrptr_holder_t<void>>().get());

    for (uint32_t tag : {13u, 16u, 0x4002u, 18u, 0x1008u}) {
        SCOPED_TRACE(tag);
        // A refusal is not free of effect: the 4 held before the call is gone and the variant is
        // empty. Callers that need the old value have to keep it themselves.
        variant_t refused(int32_t{4});
        EXPECT_EQ(refused.InitDefault(tag), pyx::eNotSupported);
        EXPECT_TRUE(refused.IsEmpty());
    }
}

TEST(Variant, MovingLeavesTheSourceEmpty)
{
    variant_t source(string8_t("moved text long enough for a heap block"));
    // The address is taken before the move. Finding the same address in the target proves that the
    // characters were not copied.
    const char* text = source.Get<string8_t>().c_str();
    variant_t target(std::move(source));
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_EQ(target.Get<string8_t>().c_str(), text) << "the block changes hands";

    variant_t assigned(int32_t{1});
    assigned = std::move(target);
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(assigned.Get<string8_t>(), "moved text long enough for a heap block");
}

TEST(Variant, HeldStructuresAreCopiedDeeplyAndFreedWithTheVariant)
{
    CountingAllocator allocator;
    const pyx::SerObjDescriptorEntry* descriptor =
        testsupport::rt::Descriptor(testsupport::rt::kLeafId);
    const testsupport::rt::Leaf leaf{3, u"leaf"};
    {
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&leaf, descriptor, &allocator);
        // One block belongs to the holder and one to the variant's copy, which makes 2. The two
        // are independent from here on.
        variant_t value(holder);
        EXPECT_EQ(allocator.LiveBlocks(), 2u) << "the variant holds a copy of its own";
        variant_t moved(std::move(value));
        EXPECT_EQ(allocator.LiveBlocks(), 2u) << "moving copies nothing";
        EXPECT_TRUE(value.IsEmpty());
        variant_t copy;
        // Copy assignment clones the structure, the third block. The comparison below goes by
        // value, because the clone lives at another address.
        copy = moved;
        EXPECT_EQ(allocator.LiveBlocks(), 3u);
        EXPECT_EQ(*static_cast<const testsupport::rt::Leaf*>(
                      copy.Get<pyx::anydescrptr_holder_t<void>>().get()),
                  leaf);
        // Built from an rvalue holder, the variant takes the structure itself: the holder is left
        // without an object and the count stays at 3.
        variant_t taken(std::move(holder));
        EXPECT_FALSE(holder.get());
        EXPECT_EQ(allocator.LiveBlocks(), 3u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(Variant, HoldersSwapTheirStructuresWithoutACopy)
{
    CountingAllocator allocator;
    const pyx::SerObjDescriptorEntry* descriptor =
        testsupport::rt::Descriptor(testsupport::rt::kLeafId);
    const testsupport::rt::Leaf leaf{3, u"leaf"};
    {
        variant_t value;
        {
            pyx::anydescrptr_holder_t<void> holder;
            holder.CopyFrom(&leaf, descriptor, &allocator);
            // The holder is moved into a temporary and from there into value. Its scope then ends,
            // so the one block left belongs to the variant alone.
            value = variant_t(std::move(holder));
        }
        const void* object = value.Get<pyx::anydescrptr_holder_t<void>>().get();
        pyx::anydescrptr_holder_t<void> taken;
        // Get returns the holder inside the variant by reference, so the swap reaches the stored
        // object.
        taken.swap(value.Get<pyx::anydescrptr_holder_t<void>>());
        EXPECT_EQ(taken.get(), object);
        EXPECT_EQ(taken.descriptor(), descriptor);
        // Descriptor and allocator travel with the object, since its new owner needs them to
        // destroy and free it.
        EXPECT_EQ(taken.allocator(), &allocator);
        // The variant still answers as a structure, now with the empty holder that taken had.
        // Reset therefore has nothing to free, and the block goes when taken is destroyed.
        EXPECT_FALSE(value.Get<pyx::anydescrptr_holder_t<void>>().get());
        EXPECT_EQ(allocator.LiveBlocks(), 1u);
        value.Reset();
        EXPECT_EQ(allocator.LiveBlocks(), 1u) << "the structure went with the swap";
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(Variant, AssignFromTakesValuesPointersOrNothing)
{
    variant_t value;
    uint32_t number = 17;
    // The pointer is read as the type the tag names and the value is copied out. With the
    // reference bit added, as in the next call, the address itself is stored.
    value.AssignFrom(pyx::types::vtUInt32, &number);
    EXPECT_EQ(value.GetTag(), 9u);
    EXPECT_EQ(value.Get<uint32_t>(), 17u);

    value.AssignFrom(pyx::types::vtUInt32 | pyx::types::vtReference, &number);
    EXPECT_EQ(value.GetReferencePointer(), &number);

    value.AssignFrom(0x77u, &number);
    EXPECT_EQ(value.GetTag(), 0x4009u) << "an unknown tag changes nothing";

    const string8_t text("assigned");
    // For a string tag the pointer leads to a string8_t object, not to its characters.
    value.AssignFrom(pyx::types::vtString8, &text);
    EXPECT_EQ(value.Get<string8_t>(), "assigned");
    // A marker carries no value, so a null pointer is accepted with this tag.
    value.AssignFrom(pyx::types::vtMarker, nullptr);
    EXPECT_TRUE(value.IsMarker());
}

TEST(Variant, CopyingASourceOfUnknownTagLeavesTheTargetAlone)
{
    uint32_t x = 0;
    variant_t unknown;
    unknown.SetRawReference(0x4123u, &x);
    variant_t target(int32_t{8});
    // Unlike a normal copy, this one neither replaces nor empties the target, so the int32_t 8
    // survives.
    target = unknown;
    EXPECT_EQ(target.GetTag(), pyx::types::vtInt32);
    EXPECT_EQ(target.Get<int32_t>(), 8);
}

TEST(Variant, AssignValueOfKeepsTheWantedAlternative)
{
    // A reference target is written through its pointer.
    uint32_t member = 0;
    variant_t reference = variant_t::MakeReference(&member);
    EXPECT_EQ(reference.AssignValueOf(variant_t(uint32_t{12})), pyx::sOK);
    EXPECT_EQ(member, 12u);

    // Another alternative is refused and nothing changes.
    EXPECT_EQ(reference.AssignValueOf(variant_t(int32_t{13})), pyx::eInvalidType);
    EXPECT_EQ(member, 12u);
    variant_t owning(string8_t("kept"));
    EXPECT_EQ(owning.AssignValueOf(variant_t(pyx::string16_t(u"x"))), pyx::eInvalidType);
    EXPECT_EQ(owning.Get<string8_t>(), "kept");

    // An empty target takes the source's alternative.
    variant_t empty;
    // The source is a reference, yet the target receives the value behind it: the tag is plain
    // vtUInt32 with 12, without the reference bit.
    EXPECT_EQ(empty.AssignValueOf(variant_t::MakeReference(&member)), pyx::sOK);
    EXPECT_EQ(empty.GetTag(), pyx::types::vtUInt32);
    EXPECT_EQ(empty.Get<uint32_t>(), 12u);

    // A byte range takes bytes of its own length only.
    unsigned char bytes[4] = {};
    // The range is a pair of pointers over the four bytes, so assigning through it fills the array
    // and cannot change its length.
    byte_range_t range{bytes, bytes + 4};
    variant_t rangeTarget = variant_t::MakeReference(&range);
    byte_vector_t four;
    for (unsigned char b : {1, 2, 3, 4})
        four.push_back(b);
    EXPECT_EQ(rangeTarget.AssignValueOf(variant_t(four)), pyx::sOK);
    EXPECT_EQ(bytes[3], 4);
    four.push_back(5);
    // Five bytes do not fit a range of four. This is reported as a size error, apart from the type
    // error that a number gives.
    EXPECT_EQ(rangeTarget.AssignValueOf(variant_t(four)), pyx::eInvalidSize);
    EXPECT_EQ(rangeTarget.AssignValueOf(variant_t(uint32_t{1})), pyx::eInvalidType);
}

} // namespace
