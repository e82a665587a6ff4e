// The states of one virtual machine as the VM state list and SVM services
// report them (32-bit values, in the numbers those services store). The
// pages show them through the UI enumerations of the same names, and the
// value mappers translate; PowerState numbers PowerOn and PowerOff the
// other way round from the UI.
#pragma once

#include <cstdint>

namespace services {

struct ProtectionState
{
    enum Type : int32_t
    {
        NotProtected = 0,
        Protected = 1,
    };
};

struct PowerState
{
    enum Type : int32_t
    {
        Undefined = 0,
        PowerOn = 1,
        PowerOff = 2,
    };
};

struct ProtectionProfileType
{
    enum Type : int32_t
    {
        Unassigned = 0,
        Root = 1,
        Custom = 2,
        Unprotected = 3,
        ProtectionDisabled = 4,
    };
};

struct VmType
{
    enum Type : int32_t
    {
        Undefined = 0,
        SVM = 1,
        VM = 2,
        Template = 3,
    };
};

struct PlatformType
{
    enum Type : int32_t
    {
        Undefined = 0,
        Desktop = 1,
        Server = 2,
    };
};

struct NsxProtectableStatus
{
    enum Type : int32_t
    {
        Undefined = 0,
        NotApplicable = 1,
        NotApplied = 2,
        Applied = 3,
    };
};

// File (anti-malware) protection.
struct AvailabilityStatus
{
    enum Type : int32_t
    {
        Unknown = 0,
        Unavailable = 1,
        Available = 2,
        Online = 3,
    };
};

// Network protection: the same numbers, a type of its own.
struct NetworkAvailabilityStatus
{
    enum Type : int32_t
    {
        Unknown = 0,
        Unavailable = 1,
        Available = 2,
        Online = 3,
    };
};

struct NetworkProtectionStatus
{
    enum Type : int32_t
    {
        Undefined = 0,
        NotProtected = 1,
        Protected = 2,
    };
};

struct NetworkProtectionMode
{
    enum Type : int32_t
    {
        Unknown = 0,
        Normal = 1,
        Mirrored = 2,
    };
};

// What the security VM that reported a record is trusted for; it sets the
// two trust flags of a VM state list item and is not kept itself.
struct TrustStatus
{
    enum Type : int32_t
    {
        Undefined = 0,
        NotTrusted = 1,
        FileProtectionTrusted = 2,
        NetworkProtectionTrusted = 3,
        AllTrusted = 4,
    };
};

} // namespace services
