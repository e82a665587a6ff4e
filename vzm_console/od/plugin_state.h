// What the plug-in's exports and product initialisation share with the
// configurators and the other console objects: the plug-in's state checks
// and the product configuration selected from product.cfg.
#pragma once

#include <cstdint>
#include <string>

namespace product_detail {

// One supported product configuration.
struct ProductConfiguration
{
    std::u16string productCode;
    std::u16string version;
    bool tenant = false;
};

// The configuration selected at start: not valid, empty and not tenant
// until product initialisation selected one; reset again at teardown.
struct CurrentProductConfiguration
{
    bool valid = false;
    std::u16string productCode;
    std::u16string version;
    bool tenant = false;
};

// Read-only view for every unit; product initialisation alone changes it.
const CurrentProductConfiguration& GetCurrentProductConfiguration();

namespace initialization {

// The main-initialised flag, read under the plug-in lock (false without an
// initialisation object).
bool IsInitialized();

// Starts the GUI half on the calling thread when it has not run; its
// answer (false without an initialisation object or on failure).
bool EnsureGuiInitialized();

} // namespace initialization

// Whether the operating system is at least the given version (the
// stand-in answers as version 10.0).
bool IsWindowsVersionOrGreater(uint32_t major, uint32_t minor, uint16_t servicePackMajor);

} // namespace product_detail

namespace constants {

// Task types as the console names them, compared whole and case-sensitively.
inline constexpr const char16_t* kVmAllScannerTaskType = u"VmAllScannerTaskType";
inline constexpr const char16_t* kVmListScannerTaskType = u"VmListScannerTaskType";
inline constexpr const char16_t* kUpdaterTaskType = u"UpdaterTaskType";
inline constexpr const char16_t* kRollbackTaskType = u"RollbackTaskType";
inline constexpr const char16_t* kAutopatchTaskType = u"AutopatchTaskType";

} // namespace constants
