// The conversion of one record of the management server's VM view into a VM
// state list item: typed getters that give a default for a missing or
// mistyped value, the ten fixed value tables from server codes to the item's
// enumerations, and the rules that make state, power state and protection
// profile agree. The SVM properties service uses the string getter and the
// platform table too. Pure functions, any thread.
#pragma once

#include <services/vmlist/ivmstatelistservice.h>

#include <console/srv_views.h>
#include <console/vdpar.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace services {
namespace vmlist {

// The value `key` of `params` when it has the getter's console type (string
// 1, bool 2, integer 3, date-time 5), else `defaultValue`; a null container
// gives the default too. Never raise a console error.
std::u16string GetStringValueOr(const VDPAR::Params* params, const char16_t* key,
                                const std::u16string& defaultValue);
bool GetBoolValueOr(const VDPAR::Params* params, const char16_t* key, bool defaultValue);
int32_t GetIntValueOr(const VDPAR::Params* params, const char16_t* key, int32_t defaultValue);
// The console's 32-bit seconds widened with their sign.
int64_t GetTimeValueOr(const VDPAR::Params* params, const char16_t* key, int64_t defaultValue);

// The value tables: each maps the server code of the same number. A code
// outside its table throws std::logic_error "Mapping for value <code> is not
// defined in <the table's type>".
AvailabilityStatus::Type ToAvailabilityStatus(int32_t code);
NetworkAvailabilityStatus::Type ToNetworkAvailabilityStatus(int32_t code);
NetworkProtectionMode::Type ToNetworkProtectionMode(int32_t code);
NetworkProtectionStatus::Type ToNetworkProtectionStatus(int32_t code);
NsxProtectableStatus::Type ToNsxProtectableStatus(int32_t code);
PlatformType::Type ToPlatformType(int32_t code);
PowerState::Type ToPowerState(int32_t code);
ProtectionState::Type ToProtectionState(int32_t code);
TrustStatus::Type ToTrustStatus(int32_t code);
VmType::Type ToVmType(int32_t code);

// The profile type of a "ProtectionProfileStatus" code and a profile name:
// 1 and 2 give Custom with a name and Root without, 3 Unprotected, 4
// ProtectionDisabled, any other code Custom with a name and Unassigned
// without.
ProtectionProfileType::Type ToProtectionProfileType(int32_t status,
                                                    const std::u16string& profileName);

// A record whose code of `key` is outside the key's table: the record cannot
// be shown as the server meant it.
class UnknownCodeError : public std::logic_error
{
public:
    UnknownCodeError(const char16_t* key, int32_t code, const std::string& lookupText);
    const std::u16string& Key() const noexcept { return m_key; }
    int32_t Code() const noexcept { return m_code; }

private:
    std::u16string m_key;
    int32_t m_code;
};

// A new item from `record` (the keys of the server's VM view and of its
// "vm_extradata"). A record without "vm_id" raises the console's error (and
// any console error of the record's getters passes on); a code outside its
// table throws UnknownCodeError.
VmStateListItem ConvertVmRecord(const VDPAR::Params* record);

} // namespace vmlist
} // namespace services
