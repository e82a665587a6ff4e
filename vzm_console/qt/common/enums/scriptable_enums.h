// The enumerations that forms and page scripts name by key: one QObject
// class per enumeration, in the global namespace, never instantiated. Their
// static meta-objects become script globals of the same names (see
// RegisterScriptableEnums); Q_ENUMS keeps the values plain numbers for
// scripts. The numbers are a contract with the stored forms and scripts, so
// every key carries its number. The enumerations have a fixed underlying
// type, so that any number a script or a stored value brings is a value of
// the type (a table lookup then answers its default). Several wrappers
// share keys and values and stay distinct types (AttackBlockerAction and
// ActivityScannerAction, AvailabilityStatus and NetworkAvailabilityStatus,
// ProtectionStateType and NetworkProtectionStatus). DialogResult lives with
// the view-model base.
#pragma once

#include <QtCore/QObject>

// Scripts see 0 to 4, while the stored setting uses 0, 1, 2, 4 and 5: Delete is 3 here and 4
// there, Block is 4 here and 5 there. Values have to go through ActionForInfectedMapper; a plain
// cast would turn Block into the stored Delete.
class ActionForInfectedType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Auto = 0,
        DisinfectOrBlock = 1,
        DisinfectOrDelete = 2,
        Delete = 3,
        Block = 4,
    };
};

// Numbered one above the stored level: Low is 1 here and 0 in storage. Custom is 0 here and
// 0xFFFFFFFF in storage. AvScanLevelMapper holds the pairs.
class AvScanLevelType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Custom = 0,
        Low = 1,
        Medium = 2,
        High = 3,
    };
};

// Low is 0 here but 1 in AvScanLevelType, so a number from one level list must not be used with
// the other.
class HeuristicLevelType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Low = 0,
        Medium = 1,
        High = 2,
    };
};

class ScanTargetType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        File = 0,
        Directory = 1,
    };
};

// The numbers do not rank progress: Failed (4) lies between Loading (3) and Connected (5). Compare
// with single keys, since a test such as "at least Loading" would also accept Failed.
class ConnectionStatusType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        NeverConnected = 0,
        NotConnected = 1,
        Connecting = 2,
        Loading = 3,
        Failed = 4,
        Connected = 5,
    };
};

// Small consecutive numbers for scripts in place of the wide result codes that ToUiResultCode
// takes. Some keys, such as InternalError and NotUnderTenant, have no row in ResultCodeMapper, so
// that conversion does not produce them.
class ResultCode : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Ok = 0,
        False = 1,
        Unexpected = 2,
        OutOfMemory = 3,
        NotSupported = 4,
        NotImplemented = 5,
        BufferTooSmall = 6,
        AccessDenied = 7,
        InvalidArgument = 8,
        NotMatched = 9,
        Fail = 10,
        NotFound = 11,
        Found = 12,
        Locked = 13,
        NotLocked = 14,
        OperationCanceled = 15,
        MethodNotFound = 16,
        StackEmpty = 17,
        MediaError = 18,
        InvalidSignature = 19,
        InvalidVersion = 20,
        InvalidSize = 21,
        InvalidType = 22,
        InvalidIndex = 23,
        OutOfSpace = 24,
        NotReady = 25,
        LessThan = 26,
        MoreThan = 27,
        Prohibited = 28,
        AlreadyDone = 29,
        NeedReboot = 30,
        BasesCorrupted = 31,
        InvalidState = 32,
        NotInitialized = 33,
        InsufficientResources = 34,
        InvalidResult = 35,
        UnknownException = 36,
        ContractRequireViolation = 37,
        ContractInvariantViolation = 38,
        ContractEnsureViolation = 39,
        NoInterface = 40,
        PropertyNotFound = 41,
        Timeout = 42,
        InternalError = 43,
        // The numbering steps from 43 to 45. Closing the gap would shift this key and those after
        // it, and stored numbers would then change their meaning.
        FileNotFound = 45,
        InvalidSslCertificatesPath = 46,
        InvalidPeerCertificate = 47,
        SslConnectError = 48,
        CouldntResolveProxy = 49,
        CouldntResolveHost = 50,
        CouldntConnect = 51,
        TooManyRedirects = 52,
        IntaroInfarstructuresNotFound = 53,
        IntaroInfarstructuresForTenantNotFound = 54,
        ProxyConnectForbidden = 55,
        ProxyConnectNoAuth = 56,
        ProxyConnectOther = 57,
        WrongAddress = 58,
        InfrastructureNotFound = 59,
        IntaroInfrastructureIsInvalid = 60,
        NotUnderTenant = 61,
    };
};

// ToUiProtectionState yields only NotProtected or Protected, because its table has no row for
// Undefined and falls back to NotProtected.
class ProtectionStateType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Undefined = 0,
        NotProtected = 1,
        Protected = 2,
    };
};

// Both PowerOff (1) and PowerOn (2) are nonzero, so a script has to compare with a key; a plain
// truth test would also accept a machine that is off.
class ProtectionPowerStateType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Undefined = 0,
        PowerOff = 1,
        PowerOn = 2,
    };
};

class UrlFilterActionType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Automatic = 0,
        Skip = 1,
        Block = 2,
    };
};

// Ok is 0 and therefore false in a script's truth test, while Cancel and Failed are true. Compare
// with the keys.
class CertificateValidationVerdict : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Ok = 0,
        Ignore = 1,
        IgnoreAndInstall = 2,
        Cancel = 3,
        Failed = 4,
    };
};

// These numbers are not the ones the service sends: a service value of 1 becomes NotTimeValid (4),
// and 18, 19 and 20 all become CtlErrors (0). CertificateValidationResultMapper holds the pairs.
class CertificateValidationResult : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        CtlErrors = 0,
        InvalidCertificate = 1,
        NotSignatureValid = 2,
        NotTimeNested = 3,
        NotTimeValid = 4,
        NotValidForUsage = 5,
        OfflineRevocation = 6,
        PartialChain = 7,
        RevocationStatusUnknown = 8,
        Revoked = 9,
        UntrustedRoot = 10,
        NoCertificate = 11,
        NameMismatch = 12,
    };
};

// The keys are C++ identifiers, so the language tag "zh-Hans" is written with an underscore here.
// Storage holds the tag text and not the number; LanguageTypeMapper joins the two.
class LanguageType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        ru = 0,
        en = 1,
        de = 2,
        fr = 3,
        zh_Hans = 4,
        zh_Hant = 5,
        ja = 6,
    };
};

class FileExclusionItemType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Folder = 0,
        FileMask = 1,
    };
};

class VmType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Undefined = 0,
        SVM = 1,
        VM = 2,
        Template = 3,
    };
};

class InfrastructureType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        HostsAndClusters = 0,
        NsxSecurityGroup = 1,
        HostsAndClusters_NsxSecurityProfiles = 2,
    };
};

class IntaroConnectionRequestReason : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        InitialLoading = 0,
        Update = 1,
        ChangeAssignment = 2,
    };
};

class NsxProtectableStatusType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Undefined = 0,
        NotApplicable = 1,
        NotProtectable = 2,
        Protectable = 3,
    };
};

class VmPlatformType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Undefined = 0,
        Desktop = 1,
        Server = 2,
    };
};

// Custom is 2 here and 0 in AvScanLevelType, so the bare number says nothing without its
// enumeration.
class ProtectionProfileType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Unassigned = 0,
        Root = 1,
        Custom = 2,
        Unprotected = 3,
        ProtectionDisabled = 4,
    };
};

// Connected is 1 here and 5 in ConnectionStatusType; the two state lists cannot stand in for each
// other.
class IntaroConnectionStateType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Unknown = 0,
        Connected = 1,
        ServerError = 2,
        NetworkError = 3,
        InvalidCertificate = 4,
        InvalidCredentials = 5,
    };
};

// Keys 1 to 8 have the same number in storage. IntegrationServer has no stored row and is the
// value MobTypeMapper falls back to.
class MobType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        IntegrationServer = 0,
        VirtualInfrastructure = 1,
        Folder = 2,
        Host = 3,
        VirtualMachine = 4,
        DataCenter = 5,
        ComputeResource = 6,
        ResourcePool = 7,
        VApp = 8,
        Tenant = 9,
    };
};

class AttackBlockerAction : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Recommended = 0,
        Allow = 1,
        BlockConnection = 2,
        BlockConnectionAndSender = 3,
    };
};

class ActivityScannerAction : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Recommended = 0,
        Allow = 1,
        BlockConnection = 2,
        BlockConnectionAndSender = 3,
    };
};

// The one wrapper here whose values are bits that combine: Other and Trojan together make 5. Any
// new key needs the next free power of two, and zero means that no category is set.
class DetectCategory : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
    Q_FLAGS(Types)
public:
    enum Type : int
    {
        Other = 1,
        Adware = 2,
        Trojan = 4,
    };
    // Types is the QFlags set over Type. It holds combinations, while Type names a single
    // category.
    Q_DECLARE_FLAGS(Types, Type)
};

class NetworkAddressType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        IPv4 = 0,
        IPv6 = 1,
    };
};

class NetworkFilterExcludeAction : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        UseDefaultAction = 0,
        DoNotCheckThisSource = 1,
        DoNotBlockThisSource = 2,
        AlwaysAllowThisSource = 3,
    };
};

// Status of the whole model. Empty is 1 here but 3 in SnmpAclItemStatus, so the two must not be
// compared by number.
class SnmpModelStatus : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Ok = 0,
        Empty = 1,
        ErrorInAcl = 2,
    };
};

// Status of one list item. NotMatched is 1 here and 9 in ResultCode.
class SnmpAclItemStatus : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Ok = 0,
        NotMatched = 1,
        IpV6NotSupported = 2,
        Empty = 3,
    };
};

class AvailabilityStatus : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Unknown = 0,
        Unavailable = 1,
        Available = 2,
        Online = 3,
    };
};

class NetworkAvailabilityStatus : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Unknown = 0,
        Unavailable = 1,
        Available = 2,
        Online = 3,
    };
};

class NetworkProtectionStatus : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Undefined = 0,
        NotProtected = 1,
        Protected = 2,
    };
};

class NetworkProtectionMode : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        Unknown = 0,
        Normal = 1,
        Mirrored = 2,
    };
};

class ProtectionType : public QObject
{
    Q_OBJECT
    Q_ENUMS(Type)
public:
    enum Type : int
    {
        File = 0,
        Network = 1,
    };
};

// Lets two plain Type values be joined with the | operator into a Types set; without it the result
// would be an int. It comes after the class because it needs the finished Types declaration.
Q_DECLARE_OPERATORS_FOR_FLAGS(DetectCategory::Types)

namespace framework {
namespace ui {
namespace enums {

// The static meta-objects of the 34 wrappers in the order of their
// registration, each with its global name.
struct ScriptableEnum
{
    // A string literal in the table, not owned by the entry.
    const char* name;
    // Points to the static member that moc generates for the class, so it needs no instance and
    // lives as long as the program.
    const QMetaObject* metaObject;
};
// Both the array bound in the source file and the loop limit for callers, so it has to equal the
// number of rows.
constexpr int kScriptableEnumCount = 34;
// Returns the first of kScriptableEnumCount entries in one static array; the caller must not free
// it.
const ScriptableEnum* ScriptableEnums();

} // namespace enums
} // namespace ui
} // namespace framework
