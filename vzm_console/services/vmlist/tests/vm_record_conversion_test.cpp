/*
 * Checks how a console record becomes a VmStateListItem, from the single getters up to
 * ConvertVmRecord. RecordBuilder makes the records: keys go to the top level until Extra() sends
 * the following ones to the nested extra data, and Top() switches back. The tests separate three
 * kinds of input: missing or mistyped values that read as defaults, integer codes that a table
 * maps or refuses, and a missing or mistyped "vm_id", which raises a console error. The rules that
 * combine several keys, for power state, profile and trust, have tables of their own.
 */
#include "vmstatelist_fixture.h"

#include <services/vmlist/vm_record_conversion.h>

namespace {

using namespace services;
using namespace services::vmlist;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;
using vmstatelisttest::RecordBuilder;

// Runs the call and returns the code of the console error it throws, 0 if it throws nothing and -1
// for a null error pointer. Other exceptions pass through, so a test that meets an unexpected type
// fails instead of reading a code.
template <class Call> int RaisedCode(Call&& call)
{
    try {
        call();
    } catch (VDERR::Error* error) {
        const int code = error ? error->GetCode() : -1;
        if (error)
            error->Release();
        return code;
    }
    return 0;
}

TEST(VmRecordGetters, TakeTheirOwnTypeAndGiveTheDefaultOtherwise)
{
    CAutoPtr<Params> record = RecordBuilder(u"vm-1")
                                  .String(u"text", u"a")
                                  .Bool(u"flag", true)
                                  .Int(u"number", -7)
                                  .Time(u"time", -5)
                                  .Build();
    // A text value that holds no text. The cast gives the null pointer the type that makes this a
    // text value.
    CAutoPtr<Value> none(VDPAR::CreateValue(static_cast<const char16_t*>(nullptr)));
    record->SetValue(u"no text", none.get());
    const Params* p = record.get();

    EXPECT_EQ(GetStringValueOr(p, u"text", u"d"), u"a");
    // The key is there and has the right type, so the default is not used: a text value without
    // text reads as an empty string.
    EXPECT_EQ(GetStringValueOr(p, u"no text", u"d"), u"");
    EXPECT_EQ(GetBoolValueOr(p, u"flag", false), true);
    EXPECT_EQ(GetIntValueOr(p, u"number", 1), -7);
    // The console's 32-bit seconds keep their sign.
    EXPECT_EQ(GetTimeValueOr(p, u"time", 1), -5);
    // Crosses every key with every getter, so each getter meets its own type once, the other three
    // types and a missing key. An integer and a time are different types here: the integer getter
    // gives 1 for "time", and the time getter gives 1 for "number".
    for (const char16_t* key : {u"text", u"flag", u"number", u"time", u"missing"}) {
        const bool text = std::u16string(key) == u"text";
        EXPECT_EQ(GetStringValueOr(p, key, u"d"), text ? u"a" : u"d");
        EXPECT_EQ(GetBoolValueOr(p, key, false), std::u16string(key) == u"flag");
        EXPECT_EQ(GetIntValueOr(p, key, 1), std::u16string(key) == u"number" ? -7 : 1);
        EXPECT_EQ(GetTimeValueOr(p, key, 1), std::u16string(key) == u"time" ? -5 : 1);
    }
    // A null record is treated like one in which the key is missing, so callers may pass on
    // optional nested data without checking it.
    EXPECT_EQ(GetStringValueOr(nullptr, u"text", u"d"), u"d");
    EXPECT_EQ(GetTimeValueOr(nullptr, u"time", 9), 9);
}

TEST(VmRecordConversion, EveryKeyOfTheRecordAndOfItsExtraData)
{
    // The codes are chosen so that neighbouring keys differ, such as 2 and 3 for the two NSX
    // statuses or 1 and 2 for the two availability statuses; a conversion that read the wrong key
    // would show up. The built record is a temporary that lasts until the end of this statement,
    // so the checks below rely on the returned item alone.
    const VmStateListItem item = ConvertVmRecord(RecordBuilder(u"vm-7")
                                                     .Time(u"vm_modification", 1000)
                                                     .String(u"vm_tenant_id", u"t-1")
                                                     .Int(u"vm_state", 0)
                                                     .Int(u"vm_powerstate", 1)
                                                     .Int(u"vm_platformtype", 2)
                                                     .Int(u"vm_type", 3)
                                                     .String(u"vm_protprofilename", u"P")
                                                     .Time(u"vm_basesdate", 900)
                                                     .Time(u"vm_lastupdatetime", 950)
                                                     .Time(u"vm_lastscan", 800)
                                                     .Time(u"vm_rtpstatustime", 990)
                                                     .Extra()
                                                     .String(u"VMPath", u"dc/vm-7")
                                                     .String(u"VMName", u"vm 7")
                                                     .String(u"TenantName", u"Tenant")
                                                     .Bool(u"IsManaged", true)
                                                     .Int(u"TrustStatus", 3)
                                                     .Int(u"NSXPolicyStatus", 2)
                                                     .Int(u"NetworkNSXPolicyStatus", 3)
                                                     .Int(u"ProtectionProfileStatus", 3)
                                                     .Int(u"FPAvailabilityStatus", 1)
                                                     .Int(u"NPAvailabilityStatus", 2)
                                                     .Int(u"NetworkProtectionStatus", 1)
                                                     .Int(u"NetworkProtectionMode", 2)
                                                     .Build()
                                                     .get());
    EXPECT_EQ(item.vmId, u"vm-7");
    // The name comes from "VMName" in the extra data; this record sets no name at the top level.
    EXPECT_EQ(item.vmName, u"vm 7");
    EXPECT_EQ(item.vmPath, u"dc/vm-7");
    EXPECT_EQ(item.tenantId, u"t-1");
    EXPECT_EQ(item.tenantName, u"Tenant");
    EXPECT_TRUE(item.isManaged);
    EXPECT_EQ(item.modificationTime, 1000);
    const VmFileProtectionState& f = item.fileProtection;
    // Trust code 3 stands for the network block alone, so this flag stays false while the network
    // one below is true.
    EXPECT_FALSE(f.isTrusted);
    EXPECT_EQ(f.protectionState, ProtectionState::NotProtected);
    EXPECT_EQ(f.powerState, PowerState::PowerOn);
    // Profile status 3 survives because the machine is running and not protected; in that state
    // its name "P" is kept as well.
    EXPECT_EQ(f.protectionProfileType, ProtectionProfileType::Unprotected);
    EXPECT_EQ(f.protectionProfileName, u"P");
    EXPECT_EQ(f.vmType, VmType::Template);
    EXPECT_EQ(f.platformType, PlatformType::Server);
    EXPECT_EQ(f.lastUpdateTime, 950);
    EXPECT_EQ(f.rtpStatusTime, 990);
    EXPECT_EQ(f.basesDate, 900);
    EXPECT_EQ(f.lastScanTime, 800);
    EXPECT_EQ(f.nsxProtectableStatus, 2);
    EXPECT_EQ(f.availabilityStatus, AvailabilityStatus::Unavailable);
    // The one "vm_modification" value fills three fields: the item's own time and the time of each
    // block.
    EXPECT_EQ(f.modificationTime, 1000);
    const VmNetworkProtectionState& n = item.networkProtection;
    EXPECT_TRUE(n.isTrusted);
    EXPECT_EQ(n.nsxProtectableStatus, 3);
    EXPECT_EQ(n.availabilityStatus, NetworkAvailabilityStatus::Available);
    EXPECT_EQ(n.protectionStatus, NetworkProtectionStatus::NotProtected);
    EXPECT_EQ(n.protectionMode, NetworkProtectionMode::Mirrored);
    EXPECT_EQ(n.modificationTime, 1000);
}

// A value of another type than its key's reads as the key's default.
TEST(VmRecordConversion, MissingAndMistypedValuesGiveTheDefaults)
{
    // The smallest record that converts: "vm_id" is the only key it must have.
    const VmStateListItem bare = ConvertVmRecord(RecordBuilder(u"vm-1").Build().get());
    EXPECT_EQ(bare.vmId, u"vm-1");
    EXPECT_TRUE(bare.vmName.empty() && bare.vmPath.empty() && bare.tenantName.empty());
    EXPECT_EQ(bare.modificationTime, 0);
    EXPECT_EQ(bare.fileProtection.protectionState, ProtectionState::NotProtected);
    // With neither a power state nor protection to infer one from, the state stays Undefined
    // instead of becoming PowerOff.
    EXPECT_EQ(bare.fileProtection.powerState, PowerState::Undefined);
    EXPECT_EQ(bare.fileProtection.protectionProfileType, ProtectionProfileType::Unassigned);
    EXPECT_FALSE(bare.fileProtection.isTrusted);
    EXPECT_FALSE(bare.networkProtection.isTrusted);
    EXPECT_EQ(bare.networkProtection.protectionStatus, NetworkProtectionStatus::Undefined);

    struct Case
    {
        const char16_t* key;
        // Tells whether the key belongs in the extra data or at the top level; a value set on the
        // wrong level would test a missing key, not a mistyped one.
        bool extra;
        std::function<bool(const VmStateListItem&)> isDefault;
    };
    // Each check tests every field its key feeds, so "vm_modification" has to clear three times
    // and "TrustStatus" two flags.
    const Case cases[] = {
        {u"vm_modification", false,
         [](const VmStateListItem& i) {
             return i.modificationTime == 0 && i.fileProtection.modificationTime == 0 &&
                    i.networkProtection.modificationTime == 0;
         }},
        {u"vm_state", false,
         [](const VmStateListItem& i) {
             return i.fileProtection.protectionState == ProtectionState::NotProtected;
         }},
        {u"vm_tenant_id", false, [](const VmStateListItem& i) { return i.tenantId.empty(); }},
        {u"vm_lastscan", false,
         [](const VmStateListItem& i) { return i.fileProtection.lastScanTime == 0; }},
        {u"vm_protprofilename", false,
         [](const VmStateListItem& i) { return i.fileProtection.protectionProfileName.empty(); }},
        {u"IsManaged", true, [](const VmStateListItem& i) { return !i.isManaged; }},
        {u"TrustStatus", true,
         [](const VmStateListItem& i) {
             return !i.fileProtection.isTrusted && !i.networkProtection.isTrusted;
         }},
        {u"VMName", true, [](const VmStateListItem& i) { return i.vmName.empty(); }},
        {u"NetworkProtectionMode", true,
         [](const VmStateListItem& i) {
             return i.networkProtection.protectionMode == NetworkProtectionMode::Unknown;
         }},
    };
    for (const Case& c : cases) {
        // Values that would not be defaults, then the key with a value of
        // another type: a text for the times, a date-time for the others.
        RecordBuilder builder(u"vm-1");
        // Protected, a time of 10 and trust in both blocks are all different from the defaults.
        // When the loop then sets one of these keys again with another type, a leftover of the
        // first value would fail the check. The call to Extra() leaves the builder on the nested
        // level, which is why the next line picks the level anew.
        builder.Int(u"vm_state", 1).Time(u"vm_modification", 10).Extra().Int(u"TrustStatus", 4);
        RecordBuilder& target = c.extra ? builder.Extra() : builder.Top();
        const std::u16string key = c.key;
        // The wrong type depends on the key: a date-time would be the right type for these two, so
        // they get a text, and the rest get a date-time.
        if (key == u"vm_modification" || key == u"vm_lastscan")
            target.String(c.key, u"5");
        else
            target.Time(c.key, 5);
        EXPECT_TRUE(c.isDefault(ConvertVmRecord(builder.Build().get())))
            << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
    }
}

TEST(VmRecordConversion, EveryCodeOfTheTenTablesAndOneOutsideEach)
{
    struct Table
    {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers; casting each enum
        // result to int32_t lets one loop check ten different return types.
        int32_t (*convert)(int32_t);
        // Codes run from 0 without gaps, which the choice of the outside code below depends on. A
        // new code has to be added here, or the test would take it for the one outside.
        std::vector<int32_t> codes;
        // The pair of source and target types as it appears in the error text.
        const char* typeName;
    };
    const Table tables[] = {
        {"ToAvailabilityStatus",
         [](int32_t c) { return int32_t(ToAvailabilityStatus(c)); },
         {0, 1, 2, 3},
         "vzm::conn::VM_NLST::AvailabilityStatus, services::AvailabilityStatus::Type"},
        {"ToNetworkAvailabilityStatus",
         [](int32_t c) { return int32_t(ToNetworkAvailabilityStatus(c)); },
         {0, 1, 2, 3},
         "vzm::conn::VM_NLST::AvailabilityStatus, services::NetworkAvailabilityStatus::Type"},
        {"ToNetworkProtectionMode",
         [](int32_t c) { return int32_t(ToNetworkProtectionMode(c)); },
         {0, 1, 2},
         "vzm::conn::VM_NLST::NetworkProtectionMode, services::NetworkProtectionMode::Type"},
        {"ToNetworkProtectionStatus",
         [](int32_t c) { return int32_t(ToNetworkProtectionStatus(c)); },
         {0, 1, 2},
         "vzm::conn::VM_NLST::NetworkProtectionStatus, services::NetworkProtectionStatus::Type"},
        {"ToNsxProtectableStatus",
         [](int32_t c) { return int32_t(ToNsxProtectableStatus(c)); },
         {0, 1, 2, 3},
         "vzm::conn::VM_NLST::NSXPolicyStatus, services::NsxProtectableStatus::Type"},
        {"ToPlatformType",
         [](int32_t c) { return int32_t(ToPlatformType(c)); },
         {0, 1, 2},
         "VDVM_NLST::PlatformType, services::PlatformType::Type"},
        {"ToPowerState",
         [](int32_t c) { return int32_t(ToPowerState(c)); },
         {0, 1, 2},
         "VDVM_NLST::PowerState, services::PowerState::Type"},
        {"ToProtectionState",
         [](int32_t c) { return int32_t(ToProtectionState(c)); },
         {0, 1},
         "VDVM_NLST::ProtectionState, services::ProtectionState::Type"},
        {"ToTrustStatus",
         [](int32_t c) { return int32_t(ToTrustStatus(c)); },
         {0, 1, 2, 3, 4},
         "vzm::conn::VM_NLST::TrustStatus, services::TrustStatus::Type"},
        {"ToVmType",
         [](int32_t c) { return int32_t(ToVmType(c)); },
         {0, 1, 2, 3},
         "VDVM_NLST::VMType, services::VmType::Type"},
    };
    for (const Table& table : tables) {
        // The console's codes and the enum values are the same numbers, so the mapping gives back
        // what it was given.
        for (const int32_t code : table.codes)
            EXPECT_EQ(table.convert(code), code) << table.name;
        // As the codes start at 0 without gaps, their number is the first one outside: ToVmType
        // has 0 to 3 and is tried with 4, ToProtectionState has 0 and 1 and is tried with 2.
        const int32_t outside = static_cast<int32_t>(table.codes.size());
        try {
            table.convert(outside);
            ADD_FAILURE() << table.name << " took " << outside;
        } catch (const std::logic_error& error) {
            // The full text is compared, so a table with the wrong pair of types fails even if it
            // refuses the right code.
            EXPECT_EQ(std::string(error.what()), "Mapping for value " + std::to_string(outside) +
                                                     " is not defined in framework::ValueMapper<" +
                                                     table.typeName + ">");
        }
    }
}

TEST(VmRecordConversion, ProfileTypeAndStateRules)
{
    struct Case
    {
        int32_t state;
        int32_t power;         // -1: none
        int32_t profileStatus; // -1: none
        const char16_t* name;
        // The expected power state, which may differ from the code in `power`.
        PowerState::Type power_;
        ProtectionProfileType::Type type;
        // The profile name expected in the item; it is empty where the rules drop the one in the
        // record.
        const char16_t* keptName;
    };
    // Protection outweighs the reported power: state 1 with power code 2 gives PowerOn, while
    // state 0 with the same code gives PowerOff. A protected machine with no profile status and no
    // name is lifted to Root, and status 7 with the name "P" gives Custom, not an error. Without
    // protection, a running machine with status 2 and the name "P" ends up Unassigned and loses
    // the name, whereas status 4 keeps both its type and the name.
    const Case cases[] = {
        // Protected: running, and at least the root profile.
        {1, 2, 2, u"P", PowerState::PowerOn, ProtectionProfileType::Custom, u"P"},
        {1, 2, -1, u"", PowerState::PowerOn, ProtectionProfileType::Root, u""},
        {1, 1, 1, u"", PowerState::PowerOn, ProtectionProfileType::Root, u""},
        {1, 1, 7, u"P", PowerState::PowerOn, ProtectionProfileType::Custom, u"P"},
        {1, 0, 3, u"P", PowerState::PowerOn, ProtectionProfileType::Unprotected, u"P"},
        // Running, not protected: only a profile that keeps it unprotected.
        {0, 1, 2, u"P", PowerState::PowerOn, ProtectionProfileType::Unassigned, u""},
        {0, 1, 4, u"P", PowerState::PowerOn, ProtectionProfileType::ProtectionDisabled, u"P"},
        {0, 1, 3, u"", PowerState::PowerOn, ProtectionProfileType::Unprotected, u""},
        // Not running: never a profile.
        {0, 2, 3, u"P", PowerState::PowerOff, ProtectionProfileType::Unassigned, u""},
        {0, 0, 4, u"P", PowerState::Undefined, ProtectionProfileType::Unassigned, u""},
    };
    for (const Case& c : cases) {
        RecordBuilder builder(u"vm-1");
        builder.Int(u"vm_state", c.state).String(u"vm_protprofilename", c.name);
        // A negative number leaves the key out of the record, so the conversion meets a missing
        // value and not a code of -1.
        if (c.power >= 0)
            builder.Int(u"vm_powerstate", c.power);
        if (c.profileStatus >= 0)
            builder.Extra().Int(u"ProtectionProfileStatus", c.profileStatus);
        const VmFileProtectionState f = ConvertVmRecord(builder.Build().get()).fileProtection;
        EXPECT_EQ(f.powerState, c.power_) << c.state << "/" << c.power << "/" << c.profileStatus;
        EXPECT_EQ(f.protectionProfileType, c.type)
            << c.state << "/" << c.power << "/" << c.profileStatus;
        EXPECT_EQ(f.protectionProfileName, c.keptName) << c.state << "/" << c.power;
    }

    // Calls the function directly, without the rules for state and power. Unlike the mapped codes,
    // a status outside 0 to 4 is no error: 5 and -1 read as Unassigned when there is no name.
    const std::pair<int32_t, ProtectionProfileType::Type> noName[] = {
        {0, ProtectionProfileType::Unassigned},
        {1, ProtectionProfileType::Root},
        {2, ProtectionProfileType::Root},
        {3, ProtectionProfileType::Unprotected},
        {4, ProtectionProfileType::ProtectionDisabled},
        {5, ProtectionProfileType::Unassigned},
        {-1, ProtectionProfileType::Unassigned}};
    for (const auto& [status, type] : noName) {
        EXPECT_EQ(ToProtectionProfileType(status, u""), type) << status;
        // A name turns every status into Custom except 3 and 4, which say that the machine is kept
        // unprotected and must not be hidden by a name. So 0, 5 and -1 with "P" give Custom, and 3
        // with "P" stays Unprotected.
        const auto named = status == 3 || status == 4 ? type : ProtectionProfileType::Custom;
        EXPECT_EQ(ToProtectionProfileType(status, u"P"), named) << status;
    }
}

TEST(VmRecordConversion, TrustStatusSetsTheTwoFlags)
{
    // Each row holds the code, then the file flag, then the network flag. Codes 0 and 1 both mean
    // no trust in either block; 4 sets the two flags that 2 and 3 set singly.
    const std::tuple<int32_t, bool, bool> cases[] = {
        {0, false, false}, {1, false, false}, {2, true, false}, {3, false, true}, {4, true, true}};
    for (const auto& [trust, file, network] : cases) {
        const VmStateListItem item = ConvertVmRecord(
            RecordBuilder(u"vm-1").Extra().Int(u"TrustStatus", trust).Build().get());
        EXPECT_EQ(item.fileProtection.isTrusted, file) << trust;
        EXPECT_EQ(item.networkProtection.isTrusted, network) << trust;
    }
}

TEST(VmRecordConversion, RecordsThatCannotBeShown)
{
    // No "vm_id", or one of another type: the console's getter raises.
    EXPECT_EQ(RaisedCode([] { ConvertVmRecord(RecordBuilder(nullptr).Build().get()); }),
              VDERR::kValueNotFound);
    // An integer under "vm_id" is not read as a default, as it would be under other keys: without
    // an id the record could not be assigned to a machine, so the error differs from a missing key
    // only in its code.
    EXPECT_EQ(
        RaisedCode([] { ConvertVmRecord(RecordBuilder(nullptr).Int(u"vm_id", 1).Build().get()); }),
        VDERR::kTypeMismatch);
    EXPECT_EQ(RaisedCode([] { ConvertVmRecord(nullptr); }), VDERR::kInvalidArgument);

    // A code outside its table names its key.
    const std::pair<const char16_t*, bool> keys[] = {{u"vm_state", false},
                                                     {u"vm_powerstate", false},
                                                     {u"vm_platformtype", false},
                                                     {u"vm_type", false},
                                                     {u"TrustStatus", true},
                                                     {u"NSXPolicyStatus", true},
                                                     {u"NetworkNSXPolicyStatus", true},
                                                     {u"FPAvailabilityStatus", true},
                                                     {u"NPAvailabilityStatus", true},
                                                     {u"NetworkProtectionStatus", true},
                                                     {u"NetworkProtectionMode", true}};
    // There are eleven keys for ten tables because the two NSX keys share one.
    // "ProtectionProfileStatus" is not among them, as an unknown status there falls back to a type
    // instead of raising an error.
    for (const auto& [key, extra] : keys) {
        // The value is an integer, the right type for each of these keys, and 9 lies outside all
        // the tables, the longest of which ends at 4. This is what separates the case from a
        // mistyped value, which would quietly read as the default.
        RecordBuilder builder(u"vm-1");
        (extra ? builder.Extra() : builder.Top()).Int(key, 9);
        try {
            ConvertVmRecord(builder.Build().get());
            ADD_FAILURE() << "no error";
        } catch (const UnknownCodeError& error) {
            // The table's own error knows just the code and the types. The key has to be added by
            // the conversion, and it tells apart keys that share a table, such as
            // "NSXPolicyStatus" and "NetworkNSXPolicyStatus".
            EXPECT_EQ(error.Key(), key);
            EXPECT_EQ(error.Code(), 9);
            // The text of the table's error must still be part of the message, so a log shows the
            // types involved as well.
            EXPECT_NE(std::string(error.what()).find("Mapping for value 9 is not defined"),
                      std::string::npos);
        }
    }
}

} // namespace
