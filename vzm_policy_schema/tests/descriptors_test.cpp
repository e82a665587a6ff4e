// The descriptor tables of vzm_policy_schema against the compiler's view of
// the structures: names, type words, flags, offsets, sizes and helpers of
// every record of the 20 structures.
#include "schema_modules.h"

#include <vzm_external_schema/product_info.h>
#include <vzm_policy_schema/network_protection.h>
#include <vzm_policy_schema/nmr_settings.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/descriptor.h>
#include <pyx/serializable_vector.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using pyx::SerObjDescriptorEntry;
using pyx::SerObjFieldRecord;
using pyx::SerObjTypeRecord;
using pyx::types::serid_t;

namespace np = vzm::network_protection;
namespace pi = vzm::product_info;

template <class T> constexpr serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

enum class Kind
{
    Plain,
    BasicVector,
    StructVector,
    Embedded,
    Optional,
};

struct ExpectedField
{
    const char* name;
    uint32_t type;
    uint32_t flags;
    size_t offset;
    size_t size;
    Kind kind;
    // Embedded and optional: the structure's size; vectors: the element's.
    size_t innerSize;
    // Embedded: the member's structure is described by another module.
    bool foreign;
};

struct ExpectedStructure
{
    serid_t typeId;
    const char* name;
    size_t size;
    std::vector<ExpectedField> fields;
};

#define PLAIN(S, m, code)                                                                          \
    ExpectedField                                                                                  \
    {                                                                                              \
#m, code, 0, offsetof(S, m), sizeof(S::m), Kind::Plain, 0, false                           \
    }
#define BVECTOR(S, m, code)                                                                        \
    ExpectedField                                                                                  \
    {                                                                                              \
#m, code, 0x2000, offsetof(S, m), sizeof(S::m), Kind::BasicVector, sizeof(S::m[0]), false  \
    }
#define SVECTOR(S, m)                                                                              \
    ExpectedField                                                                                  \
    {                                                                                              \
#m, kId < std::decay_t < decltype(S::m[0])>>, 0x12000, offsetof(S, m), sizeof(S::m),       \
            Kind::StructVector, sizeof(S::m[0]), false                                             \
    }
#define EMBEDDED(S, m, foreign)                                                                    \
    ExpectedField                                                                                  \
    {                                                                                              \
#m, kId < decltype(S::m)>, 0x20010000, offsetof(S, m), 0, Kind::Embedded, sizeof(S::m),    \
            foreign                                                                                \
    }

const std::vector<ExpectedStructure>& Expected()
{
    using np::NetworkAddressInfo;
    using np::NetworkFilterBlockerSettings;
    using np::NetworkFilterExcludeItem;
    using np::NetworkFilterExcludeSettings;
    using np::NetworkFilterSettings;
    using np::NetworkPacketCaptureSettings;
    using np::activity_scanner::ActivityScannerSettings;
    using np::activity_scanner::RuleExcludeItem;
    using np::attack_blocker::AttackBlockerSettings;
    using pi::LocalizedProductName;
    using pi::VzmProductInfo;
    using vzm::AcceptedNmrAgreementsInfo;
    using vzm::InfrastructureAttachmentInfo;
    using vzm::NmrPolicySettings;
    using vzm::NmrSwitchSettings_5_0;
    using vzm::UiSettings;
    using vzm::VzmPolicy;
    using vzm::snmp::AccessControlListItem;
    using vzm::snmp::AccessControlListSettings;
    using vzm::snmp::SnmpSettings;

    static const std::vector<ExpectedStructure> structures = {
        {0xf8320701u,
         "InfrastructureAttachmentInfo",
         sizeof(InfrastructureAttachmentInfo),
         {PLAIN(InfrastructureAttachmentInfo, attachmentType, 0x12),
          PLAIN(InfrastructureAttachmentInfo, infrastructureName, 0x40),
          PLAIN(InfrastructureAttachmentInfo, infrastructureId, 0x21)}},
        {0x452a9493u,
         "VzmPolicy",
         sizeof(VzmPolicy),
         {PLAIN(VzmPolicy, version, 0x12), EMBEDDED(VzmPolicy, productInfo, false),
          EMBEDDED(VzmPolicy, infrastructureAttachment, false),
          EMBEDDED(VzmPolicy, protectionPolicy, true), EMBEDDED(VzmPolicy, qbSettings, true),
          EMBEDDED(VzmPolicy, nmrSettings, false),
          EMBEDDED(VzmPolicy, netPacketCaptureSettings, false),
          EMBEDDED(VzmPolicy, netFilterSettings, false),
          EMBEDDED(VzmPolicy, netAttackBlockerSettings, false),
          EMBEDDED(VzmPolicy, netActivityScannerSettings, false),
          EMBEDDED(VzmPolicy, netUrlFilterSettings, true), EMBEDDED(VzmPolicy, uiSettings, false),
          EMBEDDED(VzmPolicy, snmpSettings, false)}},
        {0x4b111360u, "UiSettings", sizeof(UiSettings), {PLAIN(UiSettings, lang, 0x21)}},
        {0x465f3667u,
         "LocalizedProductName",
         sizeof(LocalizedProductName),
         {PLAIN(LocalizedProductName, lang, 0x21), PLAIN(LocalizedProductName, name, 0x40)}},
        {0x7c70ce6au,
         "VzmProductInfo",
         sizeof(VzmProductInfo),
         {SVECTOR(VzmProductInfo, productName)}},
        {0x09cc3a8au,
         "AccessControlListItem",
         sizeof(AccessControlListItem),
         {PLAIN(AccessControlListItem, addressType, 0x12),
          PLAIN(AccessControlListItem, address, 0x40)}},
        {0xfab0d4f2u,
         "AccessControlListSettings",
         sizeof(AccessControlListSettings),
         {PLAIN(AccessControlListSettings, isEnabled, 0x26),
          SVECTOR(AccessControlListSettings, accessControlList)}},
        {0x6a157940u,
         "SnmpSettings",
         sizeof(SnmpSettings),
         {PLAIN(SnmpSettings, isEnabled, 0x26),
          EMBEDDED(SnmpSettings, accessControlListSettings, false)}},
        {0xa710ff0au,
         "NetworkPacketCaptureSettings",
         sizeof(NetworkPacketCaptureSettings),
         {PLAIN(NetworkPacketCaptureSettings, enabled, 0x26)}},
        {0x7c4473e1u,
         "NetworkAddressInfo",
         sizeof(NetworkAddressInfo),
         {PLAIN(NetworkAddressInfo, type, 0x0F), BVECTOR(NetworkAddressInfo, bytes, 0x0F),
          PLAIN(NetworkAddressInfo, subnetBitsAmount, 0x0F),
          PLAIN(NetworkAddressInfo, vlanMatch, 0x0F), PLAIN(NetworkAddressInfo, vlanTag, 0x11)}},
        {0x8cb78eafu,
         "NetworkFilterExcludeSettings",
         sizeof(NetworkFilterExcludeSettings),
         {SVECTOR(NetworkFilterExcludeSettings, excludesList)}},
        {0x34751eb4u,
         "NetworkFilterSettings",
         sizeof(NetworkFilterSettings),
         {EMBEDDED(NetworkFilterSettings, blockerSettings, false),
          EMBEDDED(NetworkFilterSettings, excludeSettings, false)}},
        {0xd457cc6cu,
         "AttackBlockerSettings",
         sizeof(AttackBlockerSettings),
         {PLAIN(AttackBlockerSettings, enabled, 0x26), PLAIN(AttackBlockerSettings, action, 0x12)}},
        {0xa298b854u,
         "RuleExcludeItem",
         sizeof(RuleExcludeItem),
         {PLAIN(RuleExcludeItem, generatorId, 0x12), PLAIN(RuleExcludeItem, ruleId, 0x12),
          PLAIN(RuleExcludeItem, revision, 0x12), PLAIN(RuleExcludeItem, description, 0x40)}},
        {0x94b8c123u,
         "ActivityScannerSettings",
         sizeof(ActivityScannerSettings),
         {PLAIN(ActivityScannerSettings, enabled, 0x26),
          PLAIN(ActivityScannerSettings, categories, 0x12),
          SVECTOR(ActivityScannerSettings, rulesToExclude),
          PLAIN(ActivityScannerSettings, action, 0x12)}},
        {0x47c75ed9u,
         "AcceptedNmrAgreementsInfo",
         sizeof(AcceptedNmrAgreementsInfo),
         {EMBEDDED(AcceptedNmrAgreementsInfo, acceptedIn, false),
          BVECTOR(AcceptedNmrAgreementsInfo, acceptedAgreements, 0x21)}},
        {0x42b1c6d0u,
         "NmrSwitchSettings_5_0",
         sizeof(NmrSwitchSettings_5_0),
         {PLAIN(NmrSwitchSettings_5_0, isNmrEnabled, 0x26),
          PLAIN(NmrSwitchSettings_5_0, isExtendedNmrEnabled, 0x26),
          PLAIN(NmrSwitchSettings_5_0, isLnmrEnabled, 0x26)}},
        {0x1b74810fu,
         "NmrPolicySettings",
         sizeof(NmrPolicySettings),
         {EMBEDDED(NmrPolicySettings, agreementsInfo, false),
          ExpectedField{"settings_5_0", 0x42b1c6d0u, 0x25,
                        offsetof(NmrPolicySettings, settings_5_0),
                        sizeof(NmrPolicySettings::settings_5_0), Kind::Optional,
                        sizeof(NmrSwitchSettings_5_0), false}}},
        // Described, reached only through their parents' records.
        {0x5b65bf03u,
         "NetworkFilterBlockerSettings",
         sizeof(NetworkFilterBlockerSettings),
         {PLAIN(NetworkFilterBlockerSettings, blockTimeoutSeconds, 0x12)}},
        {0xa616e882u,
         "NetworkFilterExcludeItem",
         sizeof(NetworkFilterExcludeItem),
         {EMBEDDED(NetworkFilterExcludeItem, addressMask, false),
          PLAIN(NetworkFilterExcludeItem, action, 0x12),
          PLAIN(NetworkFilterExcludeItem, comment, 0x40)}},
    };
    return structures;
}

#undef EMBEDDED
#undef SVECTOR
#undef BVECTOR
#undef PLAIN

// The descriptor of a structure: from the registry, or, for the two that it
// does not list, through the records of their parents.
const SerObjDescriptorEntry* DescriptorOf(serid_t typeId)
{
    if (typeId == 0x5b65bf03u) {
        const SerObjDescriptorEntry* parent = policy_test::PolicyDescriptor(0x34751eb4u);
        const SerObjTypeRecord* record = pyx::SerGetTypeRecord(parent->fields[0]);
        return record && record->descriptor ? *record->descriptor : nullptr;
    }
    if (typeId == 0xa616e882u) {
        const SerObjDescriptorEntry* parent = policy_test::PolicyDescriptor(0x8cb78eafu);
        const auto* helper = static_cast<const pyx::SerVectorHelper*>(parent->fields[0].helper);
        const SerObjDescriptorEntry* element = nullptr;
        if (helper)
            helper->GetElementDescriptor(&element);
        return element;
    }
    return policy_test::PolicyDescriptor(typeId);
}

void CheckEmbeddedRecord(const SerObjTypeRecord* record, const ExpectedField& expected,
                         uint32_t flags)
{
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->recordKind, 2u);
    EXPECT_EQ(record->flags, flags);
    EXPECT_EQ(record->size, expected.innerSize);
    EXPECT_EQ(record->inner, nullptr);
    EXPECT_EQ(record->valueHelper, nullptr);
    // The record names the module-wide slot, never the entry itself.
    ASSERT_NE(record->descriptor, nullptr);
    if (expected.foreign) {
        EXPECT_EQ(*record->descriptor, nullptr) << "a structure of another module has no slot";
    } else {
        ASSERT_NE(*record->descriptor, nullptr);
        EXPECT_EQ((*record->descriptor)->typeId, expected.type);
        EXPECT_EQ((*record->descriptor)->size, expected.innerSize);
    }
}

void CheckField(const SerObjFieldRecord& field, const ExpectedField& expected)
{
    EXPECT_STREQ(field.name, expected.name);
    EXPECT_EQ(field.type, expected.type);
    EXPECT_EQ(field.flags, expected.flags);
    EXPECT_EQ(field.offset, expected.offset);
    EXPECT_EQ(field.size, expected.size);
    EXPECT_EQ(field.transformator, nullptr);
    EXPECT_EQ(field.storageAttributes, 0u);
    EXPECT_EQ(field.reserved, 0u);

    switch (expected.kind) {
    case Kind::Plain:
        EXPECT_EQ(field.helper, nullptr);
        break;
    case Kind::BasicVector:
    case Kind::StructVector: {
        const auto* helper = static_cast<const pyx::SerVectorHelper*>(field.helper);
        ASSERT_NE(helper, nullptr);
        uint32_t elementSize = 0;
        ASSERT_EQ(helper->GetElementSize(&elementSize), pyx::sOK);
        EXPECT_EQ(elementSize, expected.innerSize);
        const SerObjDescriptorEntry* element = nullptr;
        if (expected.kind == Kind::BasicVector) {
            EXPECT_EQ(helper->GetElementDescriptor(&element), pyx::eNotFound);
        } else {
            ASSERT_EQ(helper->GetElementDescriptor(&element), pyx::sOK);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->typeId, expected.type);
        }
        break;
    }
    case Kind::Embedded:
        CheckEmbeddedRecord(pyx::SerGetTypeRecord(field), expected, 0x20010000u);
        break;
    case Kind::Optional: {
        // The value's structure inline, its presence byte right after it.
        const SerObjTypeRecord* record = pyx::SerGetTypeRecord(field);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->recordKind, 2u);
        EXPECT_EQ(record->flags, 0x22010000u);
        EXPECT_EQ(record->size, expected.innerSize);
        EXPECT_EQ(expected.size, expected.innerSize + 1);
        EXPECT_NE(record->valueHelper, nullptr);
        ExpectedField inner = expected;
        inner.foreign = false;
        CheckEmbeddedRecord(static_cast<const SerObjTypeRecord*>(record->inner), inner,
                            0x20010000u);
        break;
    }
    }
}

TEST(Descriptors, EveryStructureMatchesTheCompilersLayout)
{
    ASSERT_EQ(Expected().size(), 20u);
    for (const ExpectedStructure& expected : Expected()) {
        SCOPED_TRACE(expected.name);
        const SerObjDescriptorEntry* entry = DescriptorOf(expected.typeId);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->typeId, expected.typeId);
        EXPECT_STREQ(entry->name, expected.name);
        EXPECT_EQ(entry->size, expected.size);
        EXPECT_NE(entry->helper, nullptr);
        ASSERT_NE(entry->fields, nullptr);
        size_t i = 0;
        for (; !pyx::SerIsTableEnd(entry->fields[i]); ++i) {
            ASSERT_LT(i, expected.fields.size()) << "extra record " << entry->fields[i].name;
            SCOPED_TRACE(expected.fields[i].name);
            CheckField(entry->fields[i], expected.fields[i]);
        }
        EXPECT_EQ(i, expected.fields.size());
        const SerObjFieldRecord& end = entry->fields[i];
        EXPECT_EQ(end.type, 0u);
        EXPECT_EQ(end.name, nullptr);
        EXPECT_EQ(end.offset, 0u);
        EXPECT_EQ(end.size, 0u);
        EXPECT_EQ(end.helper, nullptr);
    }
}

// The helper objects build, copy and destroy through the caller's allocator,
// without any other module: a policy's members of other modules are plain
// C++ members.
TEST(Descriptors, HelperCreatesDefaultPoliciesAndCopies)
{
    const SerObjDescriptorEntry* entry = policy_test::PolicyDescriptor<vzm::VzmPolicy>();
    ASSERT_NE(entry, nullptr);
    pyx::SerObjDescriptorHelper* helper = entry->helper;
    testsupport::CountingAllocator allocator;

    void* created = helper->Create(nullptr, &allocator);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    auto* policy = static_cast<vzm::VzmPolicy*>(created);
    EXPECT_EQ(policy->version, 0u);
    EXPECT_EQ(policy->productInfo.productName.size(), 0u);
    EXPECT_EQ(policy->infrastructureAttachment.attachmentType, 0u);
    EXPECT_EQ(policy->infrastructureAttachment.infrastructureName.size(), 0u);
    EXPECT_EQ(policy->infrastructureAttachment.infrastructureId.size(), 0u);
    EXPECT_EQ(policy->uiSettings.lang.size(), 0u);
    EXPECT_FALSE(policy->netPacketCaptureSettings.enabled);
    EXPECT_FALSE(policy->netAttackBlockerSettings.enabled);
    EXPECT_FALSE(policy->netActivityScannerSettings.enabled);
    EXPECT_EQ(policy->netActivityScannerSettings.rulesToExclude.size(), 0u);
    EXPECT_EQ(policy->netFilterSettings.excludeSettings.excludesList.size(), 0u);
    EXPECT_FALSE(policy->nmrSettings.settings_5_0.has_value());
    EXPECT_EQ(policy->nmrSettings.agreementsInfo.acceptedAgreements.size(), 0u);
    EXPECT_EQ(policy->netFilterSettings.blockerSettings.blockTimeoutSeconds, 0u);
    EXPECT_FALSE(policy->snmpSettings.isEnabled);
    EXPECT_EQ(policy->snmpSettings.accessControlListSettings.accessControlList.size(), 0u);
    // Members of the other modules keep their own defaults.
    EXPECT_EQ(
        policy->protectionPolicy.profiles.mainProfile.protectionSettings.actions.forInfectedOffline,
        5u);
    EXPECT_TRUE(policy->qbSettings.UseHardLinks);

    policy->version = 7;
    policy->nmrSettings.settings_5_0.set({true, true, false});
    void* copy = helper->Create(policy, &allocator);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<vzm::VzmPolicy*>(copy)->version, 7u);
    EXPECT_TRUE(static_cast<vzm::VzmPolicy*>(copy)->nmrSettings.settings_5_0.has_value());
    EXPECT_FALSE(helper->Move(policy, copy));

    for (void* block : {created, copy}) {
        helper->Destroy(block);
        allocator.Free(block);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);

    allocator.FailAt(1);
    EXPECT_EQ(helper->Create(nullptr, &allocator), nullptr);
}

} // namespace
