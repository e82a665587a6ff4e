#include <testsupport/roundtrip_cases.h>

#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>

#include <pyx/objclient.h>
#include <pyx/serializable_vector.h>
#include <pyx/storage_serializer.h>

#include <cstddef>
#include <cstring>
#include <map>

namespace testsupport {
namespace rt {

using pyx::SerObjDescriptorEntry;
using pyx::SerObjDescriptorImpl;
using pyx::SerObjDescriptorPointer;
using pyx::SerObjFieldRecord;
using pyx::SerObjTypeRecord;
using pyx::SerVectorHelperImpl;
using pyx::types::vector_t;
namespace flags = pyx::serflags;

// The allocator of the structures the fixtures build themselves.
pyx::IAllocator* FixtureAllocator()
{
    static CountingAllocator allocator;
    return &allocator;
}

namespace {

SerObjFieldRecord Field(uint32_t type, const char* name, uint32_t flagsWord, size_t offset,
                        size_t size, const void* helper = nullptr)
{
    return MakeField(type, name, flagsWord, offset, size, helper);
}

SerObjTypeRecord TypeRecord(uint32_t flagsWord, size_t size, const void* inner,
                            const SerObjDescriptorEntry* const* descriptor,
                            pyx::SerObjDescriptorHelper* valueHelper = nullptr)
{
    return MakeTypeRecord(flagsWord, size, inner, descriptor, valueHelper);
}

template <class T>
SerObjDescriptorEntry Entry(pyx::types::serid_t id, const char* name,
                            const std::vector<SerObjFieldRecord>& fields)
{
    return MakeEntry<T>(id, name, fields.data());
}

// Built once; descriptor pointers and type records refer into it, so it
// never moves.
struct Tables
{
    // Type records.
    SerObjTypeRecord leafRecord;
    SerObjTypeRecord baseByIdRecord;
    SerObjTypeRecord baseLinkedRecord;
    SerObjTypeRecord noteRecord;
    SerObjTypeRecord extraRecord;
    SerObjTypeRecord titleRecord;

    std::vector<SerObjFieldRecord> leafFields, keyedFields, baseFields, derivedFields,
        derivedLinkedFields, basicsFields, vectorsFields, optionalsFields, switchesFields,
        variantsFields, holdersFields, skippedFields, refusedFields;

    std::map<pyx::types::serid_t, SerObjDescriptorEntry> entries;

    Tables()
    {
        // Pointers first, so that tables may refer to each other freely.
        leafRecord = TypeRecord(flags::EmbeddedStruct, sizeof(Leaf), nullptr,
                                &SerObjDescriptorPointer<Leaf>::value);
        // The base as another module would describe it: no descriptor here.
        baseByIdRecord = TypeRecord(flags::BasePart, sizeof(Base), nullptr, nullptr);
        baseLinkedRecord = TypeRecord(flags::BasePart, sizeof(Base), nullptr,
                                      &SerObjDescriptorPointer<Base>::value);
        noteRecord = TypeRecord(0x22000000u, Optional<pyx::string16_t>::kFlagOffset, nullptr,
                                nullptr, SerObjDescriptorImpl<pyx::string16_t>::Instance());
        extraRecord = TypeRecord(0x22010000u, Optional<Leaf>::kFlagOffset, &leafRecord, nullptr,
                                 SerObjDescriptorImpl<Leaf>::Instance());
        titleRecord =
            TypeRecord(flags::HasTypeRecord | flags::Enabled,
                       offsetof(Switched<pyx::types::string8_t>, enabled), nullptr, nullptr);

        leafFields = {
            Field(0x12, "number", 0, offsetof(Leaf, number), sizeof(int32_t)),
            Field(0x40, "label", 0, offsetof(Leaf, label), sizeof(pyx::string16_t)),
            pyx::SerFieldTableEnd(),
        };
        keyedFields = {
            Field(0x40, "id", flags::Key, offsetof(Keyed, id), sizeof(pyx::string16_t)),
            Field(0x04, "weight", 0, offsetof(Keyed, weight), sizeof(uint32_t)),
            pyx::SerFieldTableEnd(),
        };
        baseFields = {
            Field(0x04, "baseValue", 0, offsetof(Base, baseValue), sizeof(uint32_t)),
            Field(0x21, "baseText", 0, offsetof(Base, baseText), sizeof(pyx::types::string8_t)),
            pyx::SerFieldTableEnd(),
        };
        derivedFields = {
            Field(kBaseId, nullptr, flags::BasePart, 0, 0, &baseByIdRecord),
            Field(0x11, "own", 0, pyx::SerMemberOffset(&Derived::own), sizeof(int16_t)),
            Field(kLeafId, "inner", flags::EmbeddedStruct, pyx::SerMemberOffset(&Derived::inner), 0,
                  &leafRecord),
            pyx::SerFieldTableEnd(),
        };
        derivedLinkedFields = derivedFields;
        derivedLinkedFields[0].helper = &baseLinkedRecord;

        basicsFields = {
            Field(0x02, "u8", 0, offsetof(Basics, u8), 1),
            Field(0x03, "u16", 0, offsetof(Basics, u16), 2),
            Field(0x04, "u32", 0, offsetof(Basics, u32), 4),
            Field(0x05, "u64", 0, offsetof(Basics, u64), 8),
            Field(0x06, "boolean", 0, offsetof(Basics, boolean), 1),
            Field(0x07, "i8", 0, offsetof(Basics, i8), 1),
            Field(0x0F, "byte", 0, offsetof(Basics, byte), 1),
            Field(0x11, "i16", 0, offsetof(Basics, i16), 2),
            Field(0x12, "color", 0, offsetof(Basics, color), 4),
            Field(0x13, "i64", 0, offsetof(Basics, i64), 8),
            Field(0x14, "counter", 0, offsetof(Basics, counter), 4),
            Field(0x20, "real", 0, offsetof(Basics, real), 8),
            Field(0x21, "narrow", 0, offsetof(Basics, narrow), sizeof(pyx::types::string8_t)),
            Field(0x26, "flag", 0, offsetof(Basics, flag), 1),
            Field(0x27, "when", 0, offsetof(Basics, when), sizeof(pyx::datetime_t)),
            Field(0x40, "wide", 0, offsetof(Basics, wide), sizeof(pyx::string16_t)),
            pyx::SerFieldTableEnd(),
        };

        vectorsFields = {
            Field(0x21, "names", flags::BasicVector, offsetof(Vectors, names),
                  sizeof(vector_t<pyx::types::string8_t>),
                  SerVectorHelperImpl<vector_t<pyx::types::string8_t>>::Instance()),
            Field(0x04, "numbers", flags::BasicVector, offsetof(Vectors, numbers),
                  sizeof(vector_t<uint32_t>), SerVectorHelperImpl<vector_t<uint32_t>>::Instance()),
            Field(0x0F, "bytes", flags::BasicVector, offsetof(Vectors, bytes),
                  sizeof(pyx::types::byte_vector_t),
                  SerVectorHelperImpl<pyx::types::byte_vector_t>::Instance()),
            Field(0x0F, "id", flags::FixedArray, offsetof(Vectors, id), 16),
            Field(kLeafId, "leaves", flags::StructVector, offsetof(Vectors, leaves),
                  sizeof(vector_t<Leaf>), SerVectorHelperImpl<vector_t<Leaf>>::Instance()),
            Field(kKeyedId, "keyed", flags::StructVector, offsetof(Vectors, keyed),
                  sizeof(vector_t<Keyed>), SerVectorHelperImpl<vector_t<Keyed>>::Instance()),
            Field(kLeafId, "pair", flags::StructArray, offsetof(Vectors, pair), sizeof(Leaf[2]),
                  SerVectorHelperImpl<Leaf[2]>::Instance()),
            // Empty elements keep their nodes (FixedArray).
            Field(kLeafId, "any", flags::ModeHolder | flags::Vector | flags::FixedArray,
                  offsetof(Vectors, any), sizeof(vector_t<pyx::anydescrptr_holder_t<void>>),
                  SerVectorHelperImpl<vector_t<pyx::anydescrptr_holder_t<void>>>::Instance()),
            pyx::SerFieldTableEnd(),
        };

        optionalsFields = {
            Field(0x40, "note", flags::KindOptional, offsetof(Optionals, note),
                  sizeof(Optional<pyx::string16_t>), &noteRecord),
            Field(kLeafId, "extra", flags::KindOptional, offsetof(Optionals, extra),
                  sizeof(Optional<Leaf>), &extraRecord),
            Field(0x04, "after", 0, offsetof(Optionals, after), sizeof(uint32_t)),
            pyx::SerFieldTableEnd(),
        };

        switchesFields = {
            Field(0x04, "count", flags::Enabled, offsetof(Switches, count), sizeof(SwitchedU32)),
            Field(0x21, "title", flags::HasTypeRecord | flags::Enabled, offsetof(Switches, title),
                  sizeof(Switched<pyx::types::string8_t>), &titleRecord),
            pyx::SerFieldTableEnd(),
        };

        variantsFields = {
            Field(0x28, "text", 0, offsetof(Variants, text), sizeof(pyx::types::variant_t)),
            Field(0x28, "number", 0, offsetof(Variants, number), sizeof(pyx::types::variant_t)),
            Field(0x28, "leaf", 0, offsetof(Variants, leaf), sizeof(pyx::types::variant_t)),
            Field(0x28, "none", 0, offsetof(Variants, none), sizeof(pyx::types::variant_t)),
            Field(0x28, "wide", 0, offsetof(Variants, wide), sizeof(pyx::types::variant_t)),
            Field(0x28, "bytes", 0, offsetof(Variants, bytes), sizeof(pyx::types::variant_t)),
            Field(0x28, "flag", 0, offsetof(Variants, flag), sizeof(pyx::types::variant_t)),
            pyx::SerFieldTableEnd(),
        };

        holdersFields = {
            Field(kLeafId, "held", flags::ModeHolder, offsetof(Holders, held),
                  sizeof(pyx::anydescrptr_holder_t<void>)),
            Field(kLeafId, "empty", flags::ModeHolder, offsetof(Holders, empty),
                  sizeof(pyx::anydescrptr_holder_t<void>)),
            Field(0x04, "after", 0, offsetof(Holders, after), sizeof(uint32_t)),
            pyx::SerFieldTableEnd(),
        };

        skippedFields = {
            Field(0x04, "kept", 0, offsetof(Odd, kept), 4),
            Field(0x50, "skipped", 0, offsetof(Odd, skipped), 4),
            pyx::SerFieldTableEnd(),
        };
        refusedFields = {
            Field(0x04, "kept", 0, offsetof(Odd, kept), 4),
            Field(0x01, "refused", 0, offsetof(Odd, skipped), 4),
            pyx::SerFieldTableEnd(),
        };

        Add(Entry<Leaf>(kLeafId, "Leaf", leafFields));
        Add(Entry<Keyed>(kKeyedId, "Keyed", keyedFields));
        Add(Entry<Base>(kBaseId, "Base", baseFields));
        Add(Entry<Derived>(kDerivedId, "Derived", derivedFields));
        Add(Entry<Derived>(kDerivedLinkedId, "DerivedLinked", derivedLinkedFields));
        Add(Entry<Basics>(kBasicsId, "Basics", basicsFields));
        Add(Entry<Vectors>(kVectorsId, "Vectors", vectorsFields));
        Add(Entry<Optionals>(kOptionalsId, "Optionals", optionalsFields));
        Add(Entry<Switches>(kSwitchesId, "Switches", switchesFields));
        Add(Entry<Variants>(kVariantsId, "Variants", variantsFields));
        Add(Entry<Holders>(kHoldersId, "Holders", holdersFields));
        Add(Entry<Odd>(kSkippedId, "Skipped", skippedFields));
        Add(Entry<Odd>(kRefusedId, "Refused", refusedFields));

        SerObjDescriptorPointer<Leaf>::value = &entries.at(kLeafId);
        SerObjDescriptorPointer<Keyed>::value = &entries.at(kKeyedId);
        SerObjDescriptorPointer<Base>::value = &entries.at(kBaseId);
    }

    void Add(const SerObjDescriptorEntry& entry) { entries.emplace(entry.typeId, entry); }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

template <class T> bool SameVectors(const vector_t<T>& a, const vector_t<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

bool SameVariant(const pyx::types::variant_t& a, const pyx::types::variant_t& b)
{
    using namespace pyx::types;
    if (a.GetTag() != b.GetTag())
        return false;
    switch (a.GetTag()) {
    case vtEmpty:
    case vtMarker:
        return true;
    case vtBool:
        return a.Get<bool>() == b.Get<bool>();
    case vtString8:
        return a.Get<string8_t>() == b.Get<string8_t>();
    case vtString16:
        return a.Get<pyx::string16_t>() == b.Get<pyx::string16_t>();
    case vtByteVector: {
        const byte_vector_t& x = a.Get<byte_vector_t>();
        const byte_vector_t& y = b.Get<byte_vector_t>();
        return x.size() == y.size() &&
               (x.size() == 0 || !std::memcmp(x.data(), y.data(), x.size()));
    }
    case vtStruct:
        return SameHeld(a.Get<pyx::anydescrptr_holder_t<void>>(),
                        b.Get<pyx::anydescrptr_holder_t<void>>());
    case vtDateTime:
        return a.Get<pyx::datetime_t>() == b.Get<pyx::datetime_t>();
    default:
        return a.ToUnsigned<uint64_t>() == b.ToUnsigned<uint64_t>();
    }
}

} // namespace

const SerObjDescriptorEntry* Descriptor(pyx::types::serid_t typeId)
{
    const Tables& tables = GetTables();
    auto found = tables.entries.find(typeId);
    return found == tables.entries.end() ? nullptr : &found->second;
}

std::vector<const SerObjDescriptorEntry*> AllDescriptors()
{
    std::vector<const SerObjDescriptorEntry*> all;
    for (const auto& entry : GetTables().entries)
        all.push_back(&entry.second);
    return all;
}

bool operator==(const Leaf& a, const Leaf& b)
{
    return a.number == b.number && a.label == b.label;
}
bool operator==(const Keyed& a, const Keyed& b)
{
    return a.id == b.id && a.weight == b.weight;
}
bool operator==(const Base& a, const Base& b)
{
    return a.baseValue == b.baseValue && a.baseText == b.baseText;
}
bool operator==(const Derived& a, const Derived& b)
{
    return static_cast<const Base&>(a) == static_cast<const Base&>(b) && a.own == b.own &&
           a.inner == b.inner;
}
bool operator==(const Basics& a, const Basics& b)
{
    return a.u8 == b.u8 && a.u16 == b.u16 && a.u32 == b.u32 && a.u64 == b.u64 &&
           a.boolean == b.boolean && a.i8 == b.i8 && a.byte == b.byte && a.i16 == b.i16 &&
           a.color == b.color && a.i64 == b.i64 && a.counter == b.counter && a.real == b.real &&
           a.narrow == b.narrow && a.flag == b.flag && a.when == b.when && a.wide == b.wide;
}
bool SameHeld(const pyx::anydescrptr_holder_t<void>& a, const pyx::anydescrptr_holder_t<void>& b)
{
    if (!a.get() || !b.get())
        return !a.get() && !b.get();
    if (a.type_id() != b.type_id())
        return false;
    if (a.type_id() == kLeafId)
        return *static_cast<const Leaf*>(a.get()) == *static_cast<const Leaf*>(b.get());
    return false;
}
bool operator==(const Vectors& a, const Vectors& b)
{
    if (!SameVectors(a.names, b.names) || !SameVectors(a.numbers, b.numbers) ||
        !SameVectors(a.bytes, b.bytes) || std::memcmp(a.id, b.id, sizeof(a.id)) != 0 ||
        !SameVectors(a.leaves, b.leaves) || !SameVectors(a.keyed, b.keyed) ||
        !(a.pair[0] == b.pair[0]) || !(a.pair[1] == b.pair[1]) || a.any.size() != b.any.size())
        return false;
    for (uint32_t i = 0; i < a.any.size(); ++i)
        if (!SameHeld(a.any[i], b.any[i]))
            return false;
    return true;
}
bool operator==(const Optionals& a, const Optionals& b)
{
    return a.note == b.note && a.extra == b.extra && a.after == b.after;
}
bool operator==(const Switches& a, const Switches& b)
{
    return a.count.value == b.count.value && a.count.enabled == b.count.enabled &&
           a.title.value == b.title.value && a.title.enabled == b.title.enabled;
}
bool operator==(const Variants& a, const Variants& b)
{
    return SameVariant(a.text, b.text) && SameVariant(a.number, b.number) &&
           SameVariant(a.leaf, b.leaf) && SameVariant(a.none, b.none) &&
           SameVariant(a.wide, b.wide) && SameVariant(a.bytes, b.bytes) &&
           SameVariant(a.flag, b.flag);
}
bool operator==(const Holders& a, const Holders& b)
{
    return SameHeld(a.held, b.held) && SameHeld(a.empty, b.empty) && a.after == b.after;
}

bool operator==(const Odd& a, const Odd& b)
{
    return a.kept == b.kept && a.skipped == b.skipped;
}

void FillBasics(Basics& value)
{
    value.u8 = 0xFE;
    value.u16 = 0xBEEF;
    value.u32 = 0xDEADBEEFu;
    value.u64 = 0x0123456789ABCDEFull;
    value.boolean = true;
    value.i8 = -100;
    value.byte = -1;
    value.i16 = -30000;
    value.color = Color::Blue;
    value.i64 = -0x0123456789ABCDELL;
    value.counter = 7;
    value.real = -2.5;
    value.narrow = "a narrow text longer than the inline room";
    value.flag = true;
    value.when = pyx::datetime_t(uint64_t{132000000000000000ull});
    value.wide = u"wide \u00e9\u4e2d text";
}

void FillVectors(Vectors& value)
{
    value.names.push_back(pyx::types::string8_t("first"));
    value.names.push_back(pyx::types::string8_t(""));
    value.names.push_back(pyx::types::string8_t("third name"));
    for (uint32_t n : {0u, 1u, 0xFFFFFFFFu})
        value.numbers.push_back(n);
    for (unsigned char b : {0x00, 0x7F, 0x80, 0xFF})
        value.bytes.push_back(b);
    for (uint8_t i = 0; i < 16; ++i)
        value.id[i] = static_cast<uint8_t>(0xA0 + i);
    value.leaves.push_back(Leaf{1, u"one"});
    value.leaves.push_back(Leaf{-2, u""});
    value.keyed.push_back(Keyed{u"alpha", 10});
    value.keyed.push_back(Keyed{u"\u00e9t\u00e9", 20});
    value.pair[0] = Leaf{5, u"left"};
    value.pair[1] = Leaf{6, u"right"};
    value.any.resize(3);
    const Leaf held{9, u"held"};
    value.any[0].CopyFrom(&held, Descriptor(kLeafId), FixtureAllocator());
}

} // namespace rt

namespace {

template <class T>
RoundTripCase MakeCase(const std::string& name, pyx::types::serid_t id,
                       std::function<void(T&)> fill, uint32_t flags = 0,
                       pyx::result_t storeResult = 0)
{
    RoundTripCase c;
    c.name = name;
    c.descriptor = rt::Descriptor(id);
    c.flags = flags;
    c.fill = [fill](void* structure) { fill(*static_cast<T*>(structure)); };
    c.same = [](const void* a, const void* b) {
        return *static_cast<const T*>(a) == *static_cast<const T*>(b);
    };
    c.storeResult = storeResult;
    return c;
}

} // namespace

std::vector<RoundTripCase> RoundTripCases()
{
    using namespace rt;
    constexpr uint32_t kOmitUniqueId = pyx::IStorageSerializer2::Flags::OmitUniqueId;
    constexpr uint32_t kAssume = pyx::IStorageSerializer2::Flags::AssumeInitialized;
    std::vector<RoundTripCase> cases;

    cases.push_back(MakeCase<Basics>("Basics", kBasicsId, FillBasics));
    cases.push_back(MakeCase<Basics>("BasicsOmitUniqueId", kBasicsId, FillBasics, kOmitUniqueId));
    cases.push_back(MakeCase<Basics>("DefaultBasics", kBasicsId, [](Basics&) {}));

    auto fillDerived = [](Derived& d) {
        d.baseValue = 11;
        d.baseText = "base";
        d.own = -12;
        d.inner = Leaf{13, u"inner"};
    };
    cases.push_back(MakeCase<Derived>("BaseFoundById", kDerivedId, fillDerived));
    cases.push_back(MakeCase<Derived>("BaseThroughTypeRecord", kDerivedLinkedId, fillDerived));

    cases.push_back(MakeCase<Vectors>("Vectors", kVectorsId, FillVectors));
    cases.push_back(MakeCase<Vectors>("EmptyVectors", kVectorsId, [](Vectors&) {}));
    cases.push_back(MakeCase<Vectors>("TenThousandAndOneElements", kVectorsId, [](Vectors& v) {
        for (uint32_t i = 0; i < 10001; ++i)
            v.numbers.push_back(i * 3u);
    }));

    auto fillOptionalsSet = [](Optionals& o) {
        o.note.set(u"a note");
        o.extra.set(Leaf{21, u"extra"});
        o.after = 22;
    };
    auto fillOptionalsClear = [](Optionals& o) { o.after = 23; };
    cases.push_back(MakeCase<Optionals>("InitializedSet", kOptionalsId, fillOptionalsSet));
    cases.push_back(MakeCase<Optionals>("InitializedClear", kOptionalsId, fillOptionalsClear));
    cases.push_back(
        MakeCase<Optionals>("AssumeInitializedSet", kOptionalsId, fillOptionalsSet, kAssume));
    cases.push_back(
        MakeCase<Optionals>("AssumeInitializedClear", kOptionalsId, fillOptionalsClear, kAssume));

    cases.push_back(MakeCase<Switches>("EnabledOn", kSwitchesId, [](Switches& s) {
        s.count.value = 31;
        s.count.enabled = true;
        s.title.value = "title";
        s.title.enabled = true;
    }));
    cases.push_back(MakeCase<Switches>("EnabledOff", kSwitchesId, [](Switches& s) {
        s.count.value = 32;
        s.title.value = "off but kept";
    }));

    cases.push_back(MakeCase<Variants>("VariantMembers", kVariantsId, [](Variants& v) {
        v.text = pyx::types::string8_t("narrow in a variant");
        v.number = uint32_t{41};
        pyx::anydescrptr_holder_t<void> held;
        const Leaf leaf{42, u"leaf in a variant"};
        held.CopyFrom(&leaf, Descriptor(kLeafId), FixtureAllocator());
        v.leaf = held;
        v.wide = pyx::string16_t(u"wide");
        pyx::types::byte_vector_t bytes;
        bytes.push_back(1);
        bytes.push_back(2);
        v.bytes = bytes;
        v.flag = true;
    }));

    cases.push_back(MakeCase<Holders>("HolderMembers", kHoldersId, [](Holders& h) {
        const Leaf leaf{51, u"held"};
        h.held.CopyFrom(&leaf, Descriptor(kLeafId), FixtureAllocator());
        h.after = 52;
    }));

    RoundTripCase skipped = MakeCase<Odd>("SkippedType", kSkippedId, [](Odd& o) {
        o.kept = 61;
        o.skipped = 62;
    });
    skipped.same = [](const void* a, const void* b) {
        const Odd& stored = *static_cast<const Odd*>(a);
        const Odd& restored = *static_cast<const Odd*>(b);
        return restored.kept == stored.kept && restored.skipped == 0;
    };
    cases.push_back(skipped);

    cases.push_back(MakeCase<Odd>(
        "RefusedTypeZero", kRefusedId, [](Odd& o) { o.kept = 71; }, 0,
        static_cast<pyx::result_t>(0x8000005Du)));
    return cases;
}

StorageFactory MemoryStorageFactory()
{
    return StorageFactory{
        "Memory", []() { return pyx::objptr_t<pyx::IStorage>(MemoryStorage::CreateRoot().get()); }};
}

::testing::AssertionResult CheckRoundTrip(const StorageFactory& factory,
                                          const RoundTripCase& roundTrip)
{
    SerializationServices services;
    for (const pyx::SerObjDescriptorEntry* entry : rt::AllDescriptors())
        services.registry.Register(entry);
    const pyx::SerObjDescriptorEntry* descriptor = roundTrip.descriptor;
    if (!descriptor)
        return ::testing::AssertionFailure() << "case without descriptor";

    pyx::objptr_t<pyx::IStorageSerializer> serializer;
    const pyx::result_t created =
        pyx::StorageSerializer::Create(&services.locator, serializer.Ref());
    if (PYX_FAILED(created))
        return ::testing::AssertionFailure() << "no serializer: " << std::hex << created;
    pyx::objptr_t<pyx::IStorageSerializer2> serializer2;
    if (PYX_FAILED(pyx::QueryInterface(serializer, serializer2.Ref())))
        return ::testing::AssertionFailure() << "no IStorageSerializer2";

    ::testing::AssertionResult verdict = ::testing::AssertionSuccess();
    {
        pyx::anydescrptr_holder_t<void> stored;
        stored.Take(descriptor->helper->Create(nullptr, rt::FixtureAllocator()), descriptor,
                    rt::FixtureAllocator());
        roundTrip.fill(stored.get());
        pyx::objptr_t<pyx::IStorage> storage = factory.create();

        pyx::objptr_t<pyx::IObject> errors;
        const pyx::result_t store =
            serializer2->Serialize(pyx::anydescrptr_t<void>(stored.get(), descriptor),
                                   storage.get(), roundTrip.flags, errors.Ref());
        if (store != roundTrip.storeResult)
            return ::testing::AssertionFailure()
                   << "storing answered 0x" << std::hex << static_cast<uint32_t>(store)
                   << ", expected 0x" << static_cast<uint32_t>(roundTrip.storeResult);
        if (PYX_FAILED(store)) {
            if (!errors)
                return ::testing::AssertionFailure() << "a failed store reported no errors";
            return ::testing::AssertionSuccess();
        }

        pyx::anydescrptr_t<void> target(nullptr, descriptor);
        const pyx::result_t read =
            serializer2->Deserialize(target, storage.get(), roundTrip.flags, errors.Ref());
        if (read != 0)
            return ::testing::AssertionFailure()
                   << "reading answered 0x" << std::hex << static_cast<uint32_t>(read);
        if (!target.get() || target.allocator() != &services.allocator)
            return ::testing::AssertionFailure() << "reading created no structure";
        pyx::anydescrptr_holder_t<void> restored;
        restored.Take(target.get(), descriptor, target.allocator());
        if (!roundTrip.same(stored.get(), restored.get()))
            verdict = ::testing::AssertionFailure() << "the restored structure differs";
    }
    if (services.allocator.LiveBlocks() != 0)
        return ::testing::AssertionFailure()
               << services.allocator.LiveBlocks() << " blocks of the serializer's allocator live";
    return verdict;
}

std::string RoundTripName(const ::testing::TestParamInfo<RoundTripParam>& info)
{
    return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

void PrintTo(const RoundTripCase& roundTrip, std::ostream* os)
{
    *os << roundTrip.name;
}

void PrintTo(const StorageFactory& factory, std::ostream* os)
{
    *os << factory.name;
}

} // namespace testsupport
