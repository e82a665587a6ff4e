// Expected field records, computed from the structures as this build lays
// them out, and the check of a descriptor against them, for the descriptor
// tests of every schema module.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/serializable_vector.h>
#include <pyx/vector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class HelperKind
{
    None,       // a basic value: no helper
    TypeRecord, // an embedded structure or the base part
    Vector,     // a vector_t
    Array,      // a fixed array of structures
};

struct FieldExpect
{
    uint32_t type;
    const char* name; // null for the base part
    uint32_t flags;
    uint32_t offset;
    uint32_t size;
    HelperKind helper;
    // The nested structure's or element's size.
    uint32_t innerSize;
    // The reserved word: the secret marker of passwords, else 0.
    uint32_t reserved = 0;
};

// The record of a member that holds a secret.
inline FieldExpect Secret(FieldExpect field)
{
    field.reserved = pyx::kSerFieldSecret;
    return field;
}

// The member's offset as the compiler places it in a live instance.
template <class S, class M> uint32_t OffsetOf(M S::*member)
{
    static const S instance{};
    return static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(&(instance.*member)) -
                                 reinterpret_cast<const unsigned char*>(&instance));
}

template <class S, class M> FieldExpect Plain(uint32_t code, const char* name, M S::*member)
{
    return FieldExpect{
        code, name, 0u, OffsetOf(member), static_cast<uint32_t>(sizeof(M)), HelperKind::None, 0u};
}
template <class S, class M> FieldExpect Embedded(const char* name, M S::*member)
{
    return FieldExpect{pyx::SerObjId_Unqualified<M>::eIID,
                       name,
                       0x20010000u,
                       OffsetOf(member),
                       0u,
                       HelperKind::TypeRecord,
                       static_cast<uint32_t>(sizeof(M))};
}
template <class Base> FieldExpect BasePart()
{
    return FieldExpect{
        pyx::SerObjId_Unqualified<Base>::eIID, nullptr, 0x20040080u, 0u, 0u, HelperKind::TypeRecord,
        static_cast<uint32_t>(sizeof(Base))};
}
template <class S, class E>
FieldExpect Structs(const char* name, pyx::types::vector_t<E> S::*member)
{
    return FieldExpect{pyx::SerObjId_Unqualified<E>::eIID,
                       name,
                       0x00012000u,
                       OffsetOf(member),
                       static_cast<uint32_t>(sizeof(pyx::types::vector_t<E>)),
                       HelperKind::Vector,
                       static_cast<uint32_t>(sizeof(E))};
}
template <class S, class E>
FieldExpect Scalars(uint32_t code, const char* name, pyx::types::vector_t<E> S::*member)
{
    return FieldExpect{code,
                       name,
                       0x00002000u,
                       OffsetOf(member),
                       static_cast<uint32_t>(sizeof(pyx::types::vector_t<E>)),
                       HelperKind::Vector,
                       static_cast<uint32_t>(sizeof(E))};
}
template <class S, class E, size_t N> FieldExpect Array(const char* name, E (S::*member)[N])
{
    return FieldExpect{pyx::SerObjId_Unqualified<E>::eIID,
                       name,
                       0x00014000u,
                       OffsetOf(member),
                       static_cast<uint32_t>(sizeof(E[N])),
                       HelperKind::Array,
                       static_cast<uint32_t>(sizeof(E))};
}

// Checks `entry`'s field table against `expected`, record by record, and its
// end record. Structures named by type records are the module's own (their
// descriptor slots are filled), except the type ids in `foreign`, which
// other modules describe: their slots must stay empty.
inline void ExpectFields(const pyx::SerObjDescriptorEntry* entry,
                         const std::vector<FieldExpect>& expected,
                         const std::vector<pyx::types::serid_t>& foreign = {})
{
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->fields, nullptr);
    const pyx::SerObjFieldRecord* field = entry->fields;
    for (const FieldExpect& want : expected) {
        const std::string label =
            std::string(entry->name) + "::" + (want.name ? want.name : "(base)");
        SCOPED_TRACE(label);
        ASSERT_FALSE(pyx::SerIsTableEnd(*field)) << "table ends early";
        EXPECT_EQ(field->type, want.type);
        if (want.name)
            EXPECT_STREQ(field->name, want.name);
        else
            EXPECT_EQ(field->name, nullptr);
        EXPECT_EQ(field->flags, want.flags);
        EXPECT_EQ(field->offset, want.offset);
        EXPECT_EQ(field->size, want.size);
        EXPECT_EQ(field->transformator, nullptr);
        EXPECT_EQ(field->storageAttributes, 0u);
        EXPECT_EQ(field->reserved, want.reserved);

        const bool isForeign =
            std::find(foreign.begin(), foreign.end(), field->type) != foreign.end();
        switch (want.helper) {
        case HelperKind::None:
            EXPECT_EQ(field->helper, nullptr);
            break;
        case HelperKind::TypeRecord: {
            const pyx::SerObjTypeRecord* record = pyx::SerGetTypeRecord(*field);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->recordKind, 2u);
            EXPECT_EQ(record->flags, want.flags);
            EXPECT_EQ(record->size, want.innerSize);
            ASSERT_NE(record->descriptor, nullptr) << "the record names a descriptor slot";
            if (isForeign) {
                EXPECT_EQ(*record->descriptor, nullptr) << "another module's slot stays empty";
            } else {
                ASSERT_NE(*record->descriptor, nullptr);
                EXPECT_EQ((*record->descriptor)->typeId, want.type);
            }
            break;
        }
        case HelperKind::Vector:
        case HelperKind::Array: {
            ASSERT_NE(field->helper, nullptr);
            const auto* helper = static_cast<const pyx::SerVectorHelper*>(field->helper);
            uint32_t size = 0;
            ASSERT_EQ(helper->GetElementSize(&size), 0);
            EXPECT_EQ(size, want.innerSize);
            const pyx::SerObjDescriptorEntry* element = nullptr;
            const pyx::result_t found = helper->GetElementDescriptor(&element);
            if (want.flags & 0x10000u) {
                ASSERT_EQ(found, 0);
                ASSERT_NE(element, nullptr);
                EXPECT_EQ(element->typeId, want.type);
            } else {
                EXPECT_EQ(found, static_cast<pyx::result_t>(0x8000004Cu)) << "a scalar element";
            }
            if (want.helper == HelperKind::Array) {
                uint32_t count = 0;
                unsigned char dummy[1];
                ASSERT_EQ(helper->GetCount(dummy, &count), 0);
                EXPECT_EQ(count, want.size / want.innerSize);
            }
            break;
        }
        }
        ++field;
    }
    SCOPED_TRACE(entry->name);
    ASSERT_TRUE(pyx::SerIsTableEnd(*field)) << "more records than expected";
    EXPECT_EQ(field->type, 0u);
    EXPECT_EQ(field->name, nullptr);
    EXPECT_EQ(field->offset, 0u);
    EXPECT_EQ(field->size, 0u);
    EXPECT_EQ(field->transformator, nullptr);
    EXPECT_EQ(field->storageAttributes, 0u);
    EXPECT_EQ(field->helper, nullptr);
    EXPECT_EQ(field->reserved, 0u);
}

} // namespace testsupport
