/*
 * Builds one list item from one record of typed, partly nested values. The getters go through
 * TypedValue, so a missing or mistyped value turns into the caller's default, and a default code
 * is then mapped like one the server sent. The tables refuse a number they do not list, and
 * Convert adds the name of the key to that refusal. ConvertVmRecord drives all of it: first the
 * record's own keys, then those of the nested container, and last the rules that adjust power
 * state and profile, which need the earlier fields filled. Calls share nothing but the static
 * tables.
 */
#include <services/vmlist/vm_record_conversion.h>

#include <qt/common/mappers/value_mapper.h>
#include <utils/params_utils.h>

#include <console/vdstd.h>

#include <initializer_list>

namespace services {
namespace vmlist {

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;
namespace nlst = vzm::conn::VM_NLST;

// The value `key` of `params` when it has `type`, else null.
CAutoPtr<Value> TypedValue(const Params* params, const char16_t* key, int type)
{
    // A null container is an ordinary input here: ConvertVmRecord passes one for each nested key
    // when the record has no extra data.
    if (!params || !key)
        return CAutoPtr<Value>();
    Value* found = nullptr;
    if (!params->TryGetValue(key, &found) || !found)
        return CAutoPtr<Value>();
    // From here the holder owns the found value, so the mistyped return below releases it too.
    CAutoPtr<Value> value(found);
    // The type must match exactly and nothing is converted: a "vm_type" stored as the string "2"
    // reads as absent and gives the default.
    if (value->GetType() != type)
        return CAutoPtr<Value>();
    return value;
}

// The nested container `key`, or null when there is none.
CAutoPtr<Params> ContainerValue(const Params* params, const char16_t* key)
{
    // The value's holder ends with this function, so the container goes out under a holder of its
    // own.
    CAutoPtr<Value> value = TypedValue(params, key, Value::PARAMS_T);
    return CAutoPtr<Params>(value ? value->GetParams() : nullptr);
}

// A table whose codes map to the item values of the same numbers, built
// once at first use and read-only afterwards.
template <class From, class To> class SameNumberTable
{
public:
    // Each number is cast to both enumerations, so a table is right only while both give that
    // number the same meaning. Listing a number here is what makes it accepted.
    explicit SameNumberTable(std::initializer_list<int32_t> codes)
    {
        for (const int32_t code : codes)
            m_table.AddMapping(static_cast<From>(code), static_cast<To>(code));
    }
    // The cast itself checks nothing; it is the lookup that refuses a number the constructor did
    // not add.
    To Map(int32_t code) const { return m_table.Map(static_cast<From>(code)); }

private:
    framework::ValueMapper<From, To> m_table;
};

// The conversion of `key`'s code through `convert`, naming the key when the
// code is outside the table.
template <class To> To Convert(To (*convert)(int32_t), const char16_t* key, int32_t code)
{
    try {
        return convert(code);
    } catch (const std::logic_error& error) {
        // The lookup's text does not say which field was read. With the key added, a "vm_type" of
        // 7 is reported as: unknown code 7 of "vm_type", followed by the lookup's own text.
        throw UnknownCodeError(key, code, error.what());
    }
}

} // namespace

std::u16string GetStringValueOr(const Params* params, const char16_t* key,
                                const std::u16string& defaultValue)
{
    CAutoPtr<Value> value = TypedValue(params, key, Value::STRING_T);
    if (!value)
        return defaultValue;
    // A value of the string type whose text is null counts as present: it gives an empty string,
    // not the default.
    const char16_t* text = value->GetString();
    return text ? std::u16string(text) : std::u16string();
}

bool GetBoolValueOr(const Params* params, const char16_t* key, bool defaultValue)
{
    CAutoPtr<Value> value = TypedValue(params, key, Value::BOOL_T);
    return value ? value->GetBool() : defaultValue;
}

int32_t GetIntValueOr(const Params* params, const char16_t* key, int32_t defaultValue)
{
    CAutoPtr<Value> value = TypedValue(params, key, Value::INT_T);
    return value ? value->GetInt() : defaultValue;
}

int64_t GetTimeValueOr(const Params* params, const char16_t* key, int64_t defaultValue)
{
    CAutoPtr<Value> value = TypedValue(params, key, Value::DATE_TIME_T);
    return value ? static_cast<int64_t>(value->GetDateTime()) : defaultValue;
}

AvailabilityStatus::Type ToAvailabilityStatus(int32_t code)
{
    // A function-local static is built by the first call, and the language makes other threads
    // wait for it, so the converters here need no lock of their own.
    static const SameNumberTable<nlst::AvailabilityStatus, AvailabilityStatus::Type> table{0, 1, 2,
                                                                                           3};
    return table.Map(code);
}

NetworkAvailabilityStatus::Type ToNetworkAvailabilityStatus(int32_t code)
{
    // The server enumeration is the one ToAvailabilityStatus reads; only the target differs, so a
    // new server code has to be added to both tables.
    static const SameNumberTable<nlst::AvailabilityStatus, NetworkAvailabilityStatus::Type> table{
        0, 1, 2, 3};
    return table.Map(code);
}

NetworkProtectionMode::Type ToNetworkProtectionMode(int32_t code)
{
    static const SameNumberTable<nlst::NetworkProtectionMode, NetworkProtectionMode::Type> table{
        0, 1, 2};
    return table.Map(code);
}

NetworkProtectionStatus::Type ToNetworkProtectionStatus(int32_t code)
{
    static const SameNumberTable<nlst::NetworkProtectionStatus, NetworkProtectionStatus::Type>
        table{0, 1, 2};
    return table.Map(code);
}

NsxProtectableStatus::Type ToNsxProtectableStatus(int32_t code)
{
    static const SameNumberTable<nlst::NSXPolicyStatus, NsxProtectableStatus::Type> table{0, 1, 2,
                                                                                          3};
    return table.Map(code);
}

PlatformType::Type ToPlatformType(int32_t code)
{
    // The order of the numbers has no effect: each maps to itself, so this list accepts 0, 1 and
    // 2.
    static const SameNumberTable<VDVM_NLST::PlatformType, PlatformType::Type> table{1, 2, 0};
    return table.Map(code);
}

PowerState::Type ToPowerState(int32_t code)
{
    static const SameNumberTable<VDVM_NLST::PowerState, PowerState::Type> table{0, 1, 2};
    return table.Map(code);
}

ProtectionState::Type ToProtectionState(int32_t code)
{
    // Only two codes are listed, so a "vm_state" of 2 throws.
    static const SameNumberTable<VDVM_NLST::ProtectionState, ProtectionState::Type> table{1, 0};
    return table.Map(code);
}

TrustStatus::Type ToTrustStatus(int32_t code)
{
    static const SameNumberTable<nlst::TrustStatus, TrustStatus::Type> table{0, 1, 2, 3, 4};
    return table.Map(code);
}

VmType::Type ToVmType(int32_t code)
{
    static const SameNumberTable<VDVM_NLST::VMType, VmType::Type> table{0, 1, 2, 3};
    return table.Map(code);
}

// Unlike the tables this never refuses a code: an unlisted status falls to the default case, where
// the name alone decides. Status 0 with a name gives Custom, without one Unassigned.
ProtectionProfileType::Type ToProtectionProfileType(int32_t status,
                                                    const std::u16string& profileName)
{
    switch (status) {
    case 1:
    case 2:
        return profileName.empty() ? ProtectionProfileType::Root : ProtectionProfileType::Custom;
    case 3:
        return ProtectionProfileType::Unprotected;
    case 4:
        return ProtectionProfileType::ProtectionDisabled;
    default:
        return profileName.empty() ? ProtectionProfileType::Unassigned
                                   : ProtectionProfileType::Custom;
    }
}

// The key must be a zero-terminated string and not null, since both the message and the stored
// copy read it to its end.
UnknownCodeError::UnknownCodeError(const char16_t* key, int32_t code, const std::string& lookupText)
    : std::logic_error("unknown code " + std::to_string(code) + " of \"" + VDSTD::W2A(key) +
                       "\": " + lookupText),
      m_key(key), m_code(code)
{
}

// The item is local until the return, so an exception on the way leaves the caller with no
// half-filled item.
VmStateListItem ConvertVmRecord(const Params* record)
{
    VmStateListItem item;
    // Read first and without a default: a record that has no id is given up before any code is
    // looked up.
    item.vmId = framework::utils::GetParamsStringValue(record, u"vm_id");
    item.modificationTime = GetTimeValueOr(record, u"vm_modification", 0);
    item.tenantId = GetStringValueOr(record, u"vm_tenant_id", std::u16string());

    VmFileProtectionState& file = item.fileProtection;
    VmNetworkProtectionState& network = item.networkProtection;
    file.modificationTime = item.modificationTime;
    network.modificationTime = item.modificationTime;
    // A missing code reads as 0, and every table used in this function lists 0. So absence never
    // throws; only a code that is present and unlisted does.
    file.protectionState =
        Convert(ToProtectionState, u"vm_state", GetIntValueOr(record, u"vm_state", 0));
    file.powerState =
        Convert(ToPowerState, u"vm_powerstate", GetIntValueOr(record, u"vm_powerstate", 0));
    file.platformType =
        Convert(ToPlatformType, u"vm_platformtype", GetIntValueOr(record, u"vm_platformtype", 0));
    file.vmType = Convert(ToVmType, u"vm_type", GetIntValueOr(record, u"vm_type", 0));
    file.protectionProfileName = GetStringValueOr(record, u"vm_protprofilename", std::u16string());
    file.basesDate = GetTimeValueOr(record, u"vm_basesdate", 0);
    file.lastUpdateTime = GetTimeValueOr(record, u"vm_lastupdatetime", 0);
    file.lastScanTime = GetTimeValueOr(record, u"vm_lastscan", 0);
    file.rtpStatusTime = GetTimeValueOr(record, u"vm_rtpstatustime", 0);

    // Without extra data every key below reads as absent.
    const CAutoPtr<Params> extra = ContainerValue(record, u"vm_extradata");
    // Borrowed from `extra`, which must live until the last getter below has run.
    const Params* extraData = extra.get();
    item.vmPath = GetStringValueOr(extraData, u"VMPath", std::u16string());
    item.vmName = GetStringValueOr(extraData, u"VMName", std::u16string());
    item.tenantName = GetStringValueOr(extraData, u"TenantName", std::u16string());
    item.isManaged = GetBoolValueOr(extraData, u"IsManaged", false);
    // One server code carries the trust of both parts. It is not stored itself, only as the two
    // flags set further down.
    const TrustStatus::Type trust =
        Convert(ToTrustStatus, u"TrustStatus", GetIntValueOr(extraData, u"TrustStatus", 0));
    file.nsxProtectableStatus = Convert(ToNsxProtectableStatus, u"NSXPolicyStatus",
                                        GetIntValueOr(extraData, u"NSXPolicyStatus", 0));
    network.nsxProtectableStatus = Convert(ToNsxProtectableStatus, u"NetworkNSXPolicyStatus",
                                           GetIntValueOr(extraData, u"NetworkNSXPolicyStatus", 0));
    // Not passed through Convert, because ToProtectionProfileType has a result for every number.
    // It is used below together with the name, which came from the record itself and not from the
    // extra data.
    const int32_t profileStatus = GetIntValueOr(extraData, u"ProtectionProfileStatus", 0);
    file.availabilityStatus = Convert(ToAvailabilityStatus, u"FPAvailabilityStatus",
                                      GetIntValueOr(extraData, u"FPAvailabilityStatus", 0));
    network.availabilityStatus = Convert(ToNetworkAvailabilityStatus, u"NPAvailabilityStatus",
                                         GetIntValueOr(extraData, u"NPAvailabilityStatus", 0));
    network.protectionStatus = Convert(ToNetworkProtectionStatus, u"NetworkProtectionStatus",
                                       GetIntValueOr(extraData, u"NetworkProtectionStatus", 0));
    network.protectionMode = Convert(ToNetworkProtectionMode, u"NetworkProtectionMode",
                                     GetIntValueOr(extraData, u"NetworkProtectionMode", 0));

    file.isTrusted =
        trust == TrustStatus::FileProtectionTrusted || trust == TrustStatus::AllTrusted;
    network.isTrusted =
        trust == TrustStatus::NetworkProtectionTrusted || trust == TrustStatus::AllTrusted;
    // Has to come before the rules below, which correct this first result by the protection and
    // power states.
    file.protectionProfileType = ToProtectionProfileType(profileStatus, file.protectionProfileName);

    // A protected machine runs and has a profile; an unprotected one shows
    // a profile only when it runs and the profile is what keeps it
    // unprotected.
    if (file.protectionState == ProtectionState::Protected) {
        // Replaces whatever "vm_powerstate" said.
        file.powerState = PowerState::PowerOn;
        // Status 0 without a name came out as Unassigned and becomes Root here; with a name it is
        // already Custom and stays so.
        if (file.protectionProfileType == ProtectionProfileType::Unassigned)
            file.protectionProfileType = ProtectionProfileType::Root;
    } else if (file.powerState == PowerState::PowerOn) {
        // Status 3 or 4 keeps both type and name. Status 1 with a name came out as Custom and is
        // reset to Unassigned, its name cleared.
        if (file.protectionProfileType != ProtectionProfileType::Unprotected &&
            file.protectionProfileType != ProtectionProfileType::ProtectionDisabled) {
            file.protectionProfileType = ProtectionProfileType::Unassigned;
            file.protectionProfileName.clear();
        }
    } else {
        // Reached for every power state other than PowerOn, Undefined included; here even status 3
        // or 4 loses its type and name.
        file.protectionProfileType = ProtectionProfileType::Unassigned;
        file.protectionProfileName.clear();
    }
    return item;
}

} // namespace vmlist
} // namespace services
