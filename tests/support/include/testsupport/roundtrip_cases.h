// One round-trip table for every storage back end: fixture structures that
// cover each field kind and flag combination of the descriptors, their
// descriptor tables, and a check that stores a case into a fresh storage of
// a factory and reads it back through the storage serializer.
//
// A test executable runs the table over its storages with one parameterised
// test (see storage_serializer_test.cpp):
//     class StorageRoundTrip : public ::testing::TestWithParam<testsupport::RoundTripParam> {};
//     TEST_P(StorageRoundTrip, RestoresWhatWasStored)
//     {
//         EXPECT_TRUE(testsupport::CheckRoundTrip(std::get<0>(GetParam()),
//                                                 std::get<1>(GetParam())));
//     }
//     INSTANTIATE_TEST_SUITE_P(Xml, StorageRoundTrip,
//         ::testing::Combine(::testing::Values(XmlFactory()),
//                            ::testing::ValuesIn(testsupport::RoundTripCases())),
//         testsupport::RoundTripName);
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/datetime.h>
#include <pyx/descriptor.h>
#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/variant.h>
#include <pyx/vector.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace testsupport {

// Building blocks of descriptor tables for tests.
inline pyx::SerObjFieldRecord MakeField(uint32_t type, const char* name, uint32_t flags,
                                        size_t offset, size_t size,
                                        const void* helper = nullptr) noexcept
{
    return pyx::SerObjFieldRecord{
        type, name,   flags, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), nullptr,
        0,    helper, 0};
}
inline pyx::SerObjTypeRecord MakeTypeRecord(uint32_t flags, size_t size, const void* inner,
                                            const pyx::SerObjDescriptorEntry* const* descriptor,
                                            pyx::SerObjDescriptorHelper* valueHelper = nullptr)
{
    return pyx::SerObjTypeRecord{2,     0,          flags,      0, static_cast<uint32_t>(size),
                                 inner, descriptor, valueHelper};
}
// The entry of T over a field table that ends with pyx::SerFieldTableEnd().
template <class T>
pyx::SerObjDescriptorEntry MakeEntry(pyx::types::serid_t id, const char* name,
                                     const pyx::SerObjFieldRecord* fields)
{
    return pyx::SerObjDescriptorEntry{id, name, static_cast<uint32_t>(sizeof(T)), fields,
                                      pyx::SerObjDescriptorImpl<T>::Instance()};
}

namespace rt {

// An optional value as the "_initialized" companion describes it: the
// value's storage first, the presence flag after it. The value is live only
// while the flag is set.
template <class T> class Optional
{
public:
    Optional() noexcept = default;
    Optional(const Optional& other) : Optional()
    {
        if (other.m_initialized)
            set(other.get());
    }
    Optional& operator=(const Optional& other)
    {
        if (this == &other)
            return *this;
        if (other.m_initialized)
            set(other.get());
        else
            reset();
        return *this;
    }
    ~Optional() { reset(); }

    bool has_value() const noexcept { return m_initialized; }
    const T& get() const noexcept { return *reinterpret_cast<const T*>(m_storage); }
    void set(const T& value)
    {
        if (m_initialized) {
            *reinterpret_cast<T*>(m_storage) = value;
        } else {
            ::new (static_cast<void*>(m_storage)) T(value);
            m_initialized = true;
        }
    }
    void reset() noexcept
    {
        if (m_initialized) {
            reinterpret_cast<T*>(m_storage)->~T();
            m_initialized = false;
        }
    }
    friend bool operator==(const Optional& a, const Optional& b)
    {
        return a.m_initialized == b.m_initialized && (!a.m_initialized || a.get() == b.get());
    }

    // Where the presence flag lies, for the type record.
    static constexpr uint32_t kFlagOffset = sizeof(T);

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
    bool m_initialized = false;
};

// A value followed by its "_enabled" switch (found through a type record).
template <class T> struct Switched
{
    T value{};
    bool enabled = false;
};

// A 32-bit value whose switch is the member's last byte (no type record).
struct SwitchedU32
{
    uint32_t value = 0;
    uint8_t padding[3] = {};
    bool enabled = false;
};

enum class Color : int32_t
{
    Red = 1,
    Green = 2,
    Blue = -3,
};

struct Leaf
{
    int32_t number = 0;
    pyx::string16_t label;
};

struct Keyed
{
    pyx::string16_t id; // the key
    uint32_t weight = 0;
};

struct Base
{
    uint32_t baseValue = 0;
    pyx::types::string8_t baseText;
};

// Not standard-layout: its offsets come from pyx::SerMemberOffset.
struct Derived : Base
{
    int16_t own = 0;
    Leaf inner;
};

struct Basics
{
    uint8_t u8 = 0;               // 0x02
    uint16_t u16 = 0;             // 0x03
    uint32_t u32 = 0;             // 0x04
    uint64_t u64 = 0;             // 0x05
    bool boolean = false;         // 0x06
    int8_t i8 = 0;                // 0x07
    int8_t byte = 0;              // 0x0F
    int16_t i16 = 0;              // 0x11
    Color color = Color::Red;     // 0x12
    int64_t i64 = 0;              // 0x13
    uint32_t counter = 0;         // 0x14
    double real = 0;              // 0x20
    pyx::types::string8_t narrow; // 0x21
    bool flag = false;            // 0x26
    pyx::datetime_t when;         // 0x27
    pyx::string16_t wide;         // 0x40
};

struct Vectors
{
    pyx::types::vector_t<pyx::types::string8_t> names;
    pyx::types::vector_t<uint32_t> numbers;
    pyx::types::byte_vector_t bytes;
    uint8_t id[16] = {};
    pyx::types::vector_t<Leaf> leaves;
    pyx::types::vector_t<Keyed> keyed;
    Leaf pair[2];
    pyx::types::vector_t<pyx::anydescrptr_holder_t<void>> any;
};

struct Optionals
{
    Optional<pyx::string16_t> note;
    Optional<Leaf> extra;
    uint32_t after = 0;
};

struct Switches
{
    SwitchedU32 count;
    Switched<pyx::types::string8_t> title;
};

struct Variants
{
    pyx::types::variant_t text;
    pyx::types::variant_t number;
    pyx::types::variant_t leaf;
    pyx::types::variant_t none;
    pyx::types::variant_t wide;
    pyx::types::variant_t bytes;
    pyx::types::variant_t flag;
};

struct Holders
{
    pyx::anydescrptr_holder_t<void> held;
    pyx::anydescrptr_holder_t<void> empty;
    uint32_t after = 0;
};

// One member of a type code beyond the basic ones (skipped) and one of a
// code that travels as no variant alternative (refused).
struct Odd
{
    uint32_t kept = 0;
    uint32_t skipped = 0;
};

constexpr pyx::types::serid_t kLeafId = 0x7E570001u;
constexpr pyx::types::serid_t kKeyedId = 0x7E570002u;
constexpr pyx::types::serid_t kBaseId = 0x7E570003u;
constexpr pyx::types::serid_t kDerivedId = 0x7E570004u;       // base found by type id
constexpr pyx::types::serid_t kDerivedLinkedId = 0x7E570005u; // base through its type record
constexpr pyx::types::serid_t kBasicsId = 0x7E570010u;
constexpr pyx::types::serid_t kVectorsId = 0x7E570011u;
constexpr pyx::types::serid_t kOptionalsId = 0x7E570012u;
constexpr pyx::types::serid_t kSwitchesId = 0x7E570013u;
constexpr pyx::types::serid_t kVariantsId = 0x7E570014u;
constexpr pyx::types::serid_t kHoldersId = 0x7E570015u;
constexpr pyx::types::serid_t kSkippedId = 0x7E570016u;
constexpr pyx::types::serid_t kRefusedId = 0x7E570017u;

// The descriptor of a fixture type id, or null. Built once per process.
const pyx::SerObjDescriptorEntry* Descriptor(pyx::types::serid_t typeId);
// Every fixture descriptor, for registration with a provider.
std::vector<const pyx::SerObjDescriptorEntry*> AllDescriptors();

bool operator==(const Leaf& a, const Leaf& b);
bool operator==(const Keyed& a, const Keyed& b);
bool operator==(const Base& a, const Base& b);
bool operator==(const Derived& a, const Derived& b);
bool operator==(const Basics& a, const Basics& b);
bool operator==(const Vectors& a, const Vectors& b);
bool operator==(const Optionals& a, const Optionals& b);
bool operator==(const Switches& a, const Switches& b);
bool operator==(const Variants& a, const Variants& b);
bool operator==(const Holders& a, const Holders& b);
bool operator==(const Odd& a, const Odd& b);
// Holders of fixture structures: both empty, or the same content.
bool SameHeld(const pyx::anydescrptr_holder_t<void>& a, const pyx::anydescrptr_holder_t<void>& b);

// The allocator of the structures the fixtures build themselves.
pyx::IAllocator* FixtureAllocator();

// Values used by the cases, also handy for other tests.
void FillBasics(Basics& value);
void FillVectors(Vectors& value);

} // namespace rt

struct RoundTripCase
{
    std::string name;
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    // pyx::IStorageSerializer2 flags, for storing and reading.
    uint32_t flags = 0;
    // Fills a default-constructed structure with the values to store.
    std::function<void(void* structure)> fill;
    // Compares the stored structure with the restored one.
    std::function<bool(const void* stored, const void* restored)> same;
    // What storing answers; a failure ends the case there.
    pyx::result_t storeResult = 0;
};

struct StorageFactory
{
    std::string name;
    // A fresh, empty storage tree.
    std::function<pyx::objptr_t<pyx::IStorage>()> create;
};

using RoundTripParam = std::tuple<StorageFactory, RoundTripCase>;

std::vector<RoundTripCase> RoundTripCases();
// The in-memory storage of this library.
StorageFactory MemoryStorageFactory();

// Stores the case into a fresh storage, reads it back into a structure the
// serializer creates, compares, and checks that every block of the
// serializer's allocator was given back.
::testing::AssertionResult CheckRoundTrip(const StorageFactory& factory,
                                          const RoundTripCase& roundTrip);

// "<storage>_<case>" for test names.
std::string RoundTripName(const ::testing::TestParamInfo<RoundTripParam>& info);

void PrintTo(const RoundTripCase& roundTrip, std::ostream* os);
void PrintTo(const StorageFactory& factory, std::ostream* os);

} // namespace testsupport
