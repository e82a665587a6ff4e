/*
 * Turns result codes into fixed English texts and Windows error numbers into result codes. The
 * bits of a code below its sign bit and above its low 16 select a table, and the whole 32-bit
 * value then selects the text in it. There are two levels of lookup: GetFullResultText handles the
 * task, settings and service manager facilities itself and passes the rest to GetResultCodeText,
 * which handles the platform, HTTP client and general tables. GetResultCodeName wraps the narrower
 * lookup in a UTF-16 string, and FormatResult writes the wider one into a formatter. Nothing here
 * keeps state, and the lookups return string literals that no caller may free.
 */
#include <pyx/results_text.h>

#include <cstring>

namespace pyx {

namespace {

constexpr uint32_t Facility(result_t code) noexcept
{
    // The mask drops the sign bit, so a success and a failure of one component give the same
    // facility and reach the same table. For example, 0x26440001 and 0xA6440001 both give 0x2644,
    // while 0x80010102 gives 1.
    return (static_cast<uint32_t>(code) & 0x7FFF0000u) >> 16;
}

// Written without the sign bit, as Facility returns it: 0xA0010005 & 0x7FFF0000 is 0x20010000,
// which shifts down to 0x2001. Comparing with 0xA001 would never match.
constexpr uint32_t kHostHttpFacility = 0x2001;

// Serves facility 0 and also acts as the last resort for facilities that have no table of their
// own. The default label means the result is never null, which GetResultCodeName relies on when it
// measures the text. The switch is on the unsigned value because the failure codes have the top
// bit set and would not fit a signed 32-bit case label.
const char* GeneralText(uint32_t code) noexcept
{
    switch (code) {
    case 0x00000000u:
        return "No error";
    // A success too, since its sign bit is clear: FormatResult prints it as "succeeded, False".
    // Code that compares only with 0 would take it for a failure.
    case 0x00000001u:
        return "False";
    case 0x80000001u:
        return "Interface not supported";
    case 0x80000040u:
        return "Unexpected";
    case 0x80000041u:
        return "Out of memory";
    case 0x80000042u:
        return "Not supported";
    case 0x80000043u:
        return "Not implemented";
    case 0x80000044u:
        return "Buffer too small";
    case 0x80000045u:
        return "Access denied";
    case 0x80000046u:
        return "Invalid argument";
    case 0x8000004Au:
        return "Not matched";
    case 0x8000004Bu:
        return "Unspecified error";
    case 0x8000004Cu:
        return "Not found";
    // This one counts as a failure despite its wording, because the top bit is set.
    case 0x8000004Du:
        return "Found";
    case 0x8000004Fu:
        return "Locked";
    case 0x80000050u:
        return "Not locked";
    case 0x80000051u:
        return "Operation cancelled";
    case 0x80000057u:
        return "Method not found";
    case 0x80000058u:
        return "Stack is empty";
    case 0x80000059u:
        return "Media error";
    case 0x8000005Au:
        return "Invalid signature";
    case 0x8000005Bu:
        return "Invalid version";
    case 0x8000005Cu:
        return "Invalid size";
    case 0x8000005Du:
        return "Invalid type";
    case 0x8000005Eu:
        return "Invalid index";
    case 0x80000062u:
        return "Out of space";
    case 0x80000063u:
        return "Not ready";
    case 0x80000064u:
        return "Less than";
    case 0x80000065u:
        return "More than";
    case 0x80000066u:
        return "Prohibited";
    case 0x80000067u:
        return "Already done";
    case 0x80000068u:
        return "Need reboot";
    case 0x80000069u:
        return "Bases corrupted";
    case 0x8000006Au:
        return "Invalid state";
    case 0x8000006Bu:
        return "Not initialized";
    case 0x8000006Cu:
        return "Insufficient resources";
    case 0x80000071u:
        return "Invalid result";
    case 0x80000072u:
        return "Unknown exception";
    case 0x80000076u:
        return "Meta information not found";
    case 0x80000100u:
        return "Class not found";
    case 0x80000101u:
        return "Settings are required";
    case 0x80000102u:
        return "Unexpected settings";
    case 0x80000103u:
        return "Wrong settings type";
    case 0x80000180u:
        return "Property not found";
    case 0x80000221u:
        return "Operation timeout";
    default:
        // Also the answer for wrapped Windows errors that MapWin32Error passes through: 0x80070490
        // has facility 7, which no table serves, so it ends here.
        return "Unknown result code";
    }
}

// Holds the facility 1 codes, many of which MapWin32Error produces from Windows errors. The
// numbering jumps from 0x80010109 to 0x80010110, so the values between them, such as 0x8001010A,
// give the default text.
const char* PlatformText(uint32_t code) noexcept
{
    switch (code) {
    case 0x80010100u:
        return "Unspecified platform error";
    case 0x80010101u:
        return "Invalid handle";
    case 0x80010102u:
        return "File not found";
    case 0x80010103u:
        return "Path not found";
    case 0x80010104u:
        return "Sharing violation";
    case 0x80010105u:
        return "Already exists";
    case 0x80010106u:
        return "Wait abandoned";
    case 0x80010107u:
        return "Symbol not found";
    case 0x80010108u:
        return "Sxs is incorrect";
    case 0x80010109u:
        return "Invalid path name";
    case 0x80010110u:
        return "Cannot open an anonymous level security token";
    case 0x80010111u:
        return "Password is invalid";
    case 0x80010112u:
        return "Module not found";
    case 0x80010113u:
        return "System image bad signature";
    case 0x80010114u:
        return "Cloud file request aborted";
    case 0x80010115u:
        return "Memory mapping failed";
    default:
        return "Unknown platform result code";
    }
}

// The host's HTTP client (facility 0x2001): why a server was not reached,
// in the words of the codes the console's pages show.
const char* HostHttpText(uint32_t code) noexcept
{
    // The full value is compared, not just its low 16 bits, so a code of this facility with a
    // clear sign bit, such as 0x20010005, does not pick up the text of the failure 0xA0010005.
    switch (code) {
    case 0xA0010001u:
        return "The file of trusted certificates cannot be read";
    case 0xA0010002u:
        return "The server certificate was refused";
    case 0xA0010003u:
        return "The server address cannot be used";
    case 0xA0010004u:
        return "The proxy's host name could not be resolved";
    case 0xA0010005u:
        return "The server's host name could not be resolved";
    case 0xA0010006u:
        return "The server could not be connected to";
    case 0xA0010007u:
        return "Too many redirects";
    case 0xA0010008u:
        return "The secure connection could not be established";
    case 0xA0010009u:
        return "The proxy forbids the connection";
    case 0xA001000Au:
        return "The proxy requires credentials";
    case 0xA001000Bu:
        return "The proxy could not open the connection";
    default:
        return "Unknown HTTP client result code";
    }
}

const char* ServiceManagerText(uint32_t code) noexcept
{
    // The success 0x26440001 and the failure 0xA6440001 differ only in the sign bit, so the switch
    // must see the whole value. The numbering has gaps, for example 0xA644000F and 0xA644002F, and
    // those values fall to the default.
    switch (code) {
    // The service manager's one success code: a neutral text, so that a
    // success never reads as a failure in a trace.
    case 0x26440001u:
        return "Service request completed";
    case 0xA6440001u:
        return "There are more then one service that provide the interface requested";
    case 0xA6440002u:
        return "Service is trying to request it's own interface";
    case 0xA6440003u:
        return "Can't find service specified";
    case 0xA6440004u:
        return "Can't find component specified";
    case 0xA6440005u:
        return "Settings management is disabled, PYXSM does not provide services, that requires "
               "the settings";
    case 0xA6440006u:
        return "Settings in storage have different type then type specified in component's "
               "configuration (attribute settings_type_id)";
    case 0xA6440007u:
        return "Service has no settings";
    case 0xA6440008u:
        return "Service does not support interface requested";
    case 0xA6440009u:
        return "Service does not support IXxxConstruct interface";
    case 0xA644000Au:
        return "Service does not support IXxxSettings interface";
    case 0xA644000Bu:
        return "Service does not support IObjectState interface";
    case 0xA644000Cu:
        return "Service does not support IStorageObjectState interface";
    case 0xA644000Du:
        return "Service does not support IUpdateDelegate interface";
    case 0xA644000Eu:
        return "Service does not support IStorageUpdateDelegate interface";
    case 0xA6440010u:
        return "Service object factory returned an error (IObjectFactory::CreateInstance)";
    case 0xA6440011u:
        return "Can't obtain updater::IUpdateableCategoriesProvider interface";
    case 0xA6440012u:
        return "Can't obtain storage::IDataStorageFactory interface";
    case 0xA6440013u:
        return "Update is already in progress";
    case 0xA6440014u:
        return "Service Manager is not available in service-locator provided";
    case 0xA6440015u:
        return "Service Manager's configuration contains an error(s), or it is not an xml-file";
    case 0xA6440016u:
        return "Configuration contains a service or a component, which is already registered";
    case 0xA6440017u:
        return "Service is not alive (but may be under construction or destruction)";
    case 0xA6440018u:
        return "Service returned an error in IStorageObjectState::SetStorage";
    case 0xA6440019u:
        return "Service returned an error in IXxxConstruct::Construct or in "
               "IXxxSettings::SetSettings";
    case 0xA644001Au:
        return "Service returned an error in IUpdateDelegate::VerifyUpdate or in "
               "IStorageUpdateDelegate::VerifyUpdate";
    case 0xA644001Bu:
        return "Module does not export object factory v2";
    case 0xA644001Cu:
        return "External service creator returned an error (IServiceHandler::CreateService)";
    case 0xA644001Du:
        return "External service configurator returned an error "
               "(IServiceHandler::ConfigureService)";
    case 0xA644001Eu:
        return "The service is not locked. See IServiceManager::UnlockService for details";
    case 0xA644001Fu:
        return "Can't find category specified";
    case 0xA6440020u:
        return "Storage for service's bases is not found";
    case 0xA6440021u:
        return "Service returned an error in IObjectState::Verify";
    case 0xA6440022u:
        return "Can't put updatable file to cache";
    case 0xA6440023u:
        return "Module does not export 'pyxGetObjectFactory' symbol";
    case 0xA6440024u:
        return "Can't get effective service settings";
    case 0xA6440025u:
        return "Can't create host for service";
    case 0xA6440026u:
        return "Category is of inappopriate type";
    case 0xA6440027u:
        return "Category of old service does not match category of updated service";
    case 0xA6440028u:
        return "Remoting sybsystem is not initialized";
    case 0xA6440029u:
        return "Can't find host specified";
    case 0xA644002Au:
        return "Can't find access point specified";
    case 0xA644002Bu:
        return "Access to access point is denied";
    case 0xA644002Cu:
        return "Host control access point is not available";
    case 0xA644002Du:
        return "Service is disabled";
    case 0xA644002Eu:
        return "There is no one or more than one access point that provide the service";
    case 0xA6440030u:
        return "An operation can not be completed because PYXSM cache is disabled by configuration";
    case 0xA6440031u:
        return "An operation is supported only in main host";
    case 0xA6440032u:
        return "A host process can not be opened";
    default:
        return "Unknown Service Manager's result code";
    }
}

const char* TaskManagerText(uint32_t code) noexcept
{
    // As with the service manager, the low half alone is ambiguous: 0x26410001 is an accepted
    // request, while 0xA6410001 is a pending removal.
    switch (code) {
    case 0x26410001u:
        return "Request accepted";
    case 0xA6410001u:
        return "Pending removal";
    case 0xA6410002u:
        return "Task already exists";
    case 0xA6410003u:
        return "Task is disabled";
    case 0xA6410004u:
        return "Wrong task kind";
    case 0xA6410005u:
        return "Unknown task";
    case 0xA6410006u:
        return "Unknown task type";
    case 0xA6410007u:
        return "Unknown task session";
    case 0xA6410008u:
        return "Invalid task state";
    case 0xA6410009u:
        return "Storage error";
    case 0xA641000Au:
        return "Task configuration error";
    default:
        return "Unknown TaskManager result code";
    }
}

// GetFullResultText comes here for facility 0x2642. The default text still names the component, so
// an unlisted code can be traced to its source.
const char* TaskSchedulerText(uint32_t code) noexcept
{
    switch (code) {
    case 0xA6420001u:
        return "Schedule not set";
    case 0xA6420002u:
        return "Unknown schedule time";
    default:
        return "Unknown TaskScheduler result code";
    }
}

const char* SettingsManagerText(uint32_t code) noexcept
{
    switch (code) {
    case 0xA6430001u:
        return "Settings not found";
    case 0xA6430002u:
        return "Settings serialization failed";
    case 0xA6430003u:
        return "Settings deserialization failed";
    default:
        return "Unknown SettingsManager result code";
    }
}

// Folds Windows error numbers into the library's own codes. Several numbers can share one result,
// so the mapping cannot be reversed: 80 and 183 both become eAlreadyExists. Expects a plain error
// number; ResultFromWin32Error strips any wrapping first.
result_t MapWin32Error(uint32_t error) noexcept
{
    switch (error) {
    // The only input that gives sOK. A call that failed without setting a last error would arrive
    // as 0 and come out as success, so a caller that already knows of a failure must check for
    // this, as LastErrorResult of the lock code does.
    case 0:
        return sOK;
    case 1:
    case 50:
        return eNotSupported;
    case 2:
        return eFileNotFound;
    // Missing network paths (53) and invalid directory names (267) are reported like a missing
    // path (3), so callers need test only one code.
    case 3:
    case 53:
    case 267:
        return ePathNotFound;
    case 5:
        return eAccessDenied;
    case 6:
        return eInvalidHandle;
    case 8:
        return eOutOfMemory;
    case 21:
        return eNotReady;
    case 24:
        return eInvalidSize;
    case 31:
        return eUnspecifiedError;
    case 32:
    case 33:
        return eSharingViolation;
    case 80:
    case 183:
        return eAlreadyExists;
    case 87:
    case 160:
        return eInvalidArgument;
    // Windows has several ways to say that the data did not fit, among them
    // ERROR_INSUFFICIENT_BUFFER (122) and ERROR_MORE_DATA (234). One code lets a caller grow its
    // buffer and retry on a single test.
    case 111:
    case 122:
    case 234:
        return eBufferTooSmall;
    case 112:
        return eOutOfSpace;
    case 123:
        return eInvalidPathName;
    case 126:
        return eModuleNotFound;
    case 127:
        return eSymbolNotFound;
    case 393:
        return eCloudFileRequestAborted;
    case 637:
        return eSystemImageBadSignature;
    case 995:
        return eOperationCancelled;
    case 1168:
        return eNotFound;
    case 1347:
        return eCannotOpenAnAnonymousLevelSecurityToken;
    case 1413:
        return eInvalidIndex;
    case 1450:
        return eInsufficientResources;
    case 1460:
        return eOperationTimeout;
    case 14001:
        return eSxsIsIncorrect;
    default:
        break;
    }
    // An unlisted number keeps its identity in the low 16 bits: 1223 is 0x4C7 and becomes
    // 0x800704C7. Passing that result to ResultFromWin32Error again unwraps it to 1223 and gives
    // the same code back.
    if (error < 0x10000u)
        return static_cast<result_t>(0x80070000u | error);
    // Larger numbers must not be wrapped, because their high bits would merge with the facility.
    // For example, 0x10005 | 0x80070000 is 0x80070005, the wrapped form of error 5, and would pass
    // for access denied.
    return eUnspecifiedPlatformError;
}

} // namespace

namespace detail {

// Knows only the platform, HTTP client and general tables. A service manager code such as
// 0xA6440003 therefore reads "Unknown result code" here, while GetFullResultText finds its text.
const char* GetResultCodeText(result_t code) noexcept
{
    const uint32_t value = static_cast<uint32_t>(code);
    switch (Facility(code)) {
    case 1:
        return PlatformText(value);
    case kHostHttpFacility:
        return HostHttpText(value);
    default:
        return GeneralText(value);
    }
}

// The four facilities listed here are looked up nowhere else. A new component table needs its case
// here, with the facility written without the sign bit; otherwise its codes drop through to the
// general text.
const char* GetFullResultText(result_t code) noexcept
{
    const uint32_t value = static_cast<uint32_t>(code);
    switch (Facility(code)) {
    case 0x2641:
        return TaskManagerText(value);
    case 0x2642:
        return TaskSchedulerText(value);
    case 0x2643:
        return SettingsManagerText(value);
    case 0x2644:
        return ServiceManagerText(value);
    default:
        return GetResultCodeText(code);
    }
}

} // namespace detail

// Accepts a plain error number or one already wrapped as an HRESULT. Both 5 and 0x80070005 give
// eAccessDenied: the second is negative as a signed value, its facility bits are 7, and its low
// half is 5. The mask leaves out the top four bits, so 0xC0070005 is unwrapped in the same way.
result_t ResultFromWin32Error(uint32_t error) noexcept
{
    if (static_cast<int32_t>(error) >= 0)
        return MapWin32Error(error); // values from 0x10000 on are no Windows error: a failure
    // A negative, result-like value: a wrapped Windows error is unwrapped and
    // mapped again. A wrapped 0 is still a failure that names no error.
    if ((error & 0x0FFF0000u) == 0x00070000u && (error & 0xFFFFu) != 0)
        return MapWin32Error(error & 0xFFFFu);
    // Reached by negative values of other facilities and by 0x80070000. The library's own codes
    // end here as well: 0x8000004C has facility 0, so passing an already mapped result loses its
    // meaning.
    return eUnspecifiedPlatformError;
}

} // namespace pyx

namespace pyx {

// Returns a string of its own, so unlike the lookups it may allocate and is not noexcept. Code
// that must not throw should use the narrow text directly.
string16_t GetResultCodeName(result_t code)
{
    // The tables are ASCII: each byte is its own UTF-16 unit.
    const char* text = detail::GetResultCodeText(code);
    const uint32_t length = static_cast<uint32_t>(std::strlen(text));
    return string16_t(text, text + length);
}

namespace detail {

// Writes the outcome, the text and the number in that order, for example "failed, Can't find
// service specified (0x" followed by the digits of the code and a bracket. The sign alone decides
// the first word. The number is printed for known codes too, so a code that has only a default
// text can still be identified. The formatter is returned to allow chaining.
FormatTarget& FormatResult(FormatTarget& formatter, result_t code)
{
    // The tables are ASCII: the narrow text widens to the same UTF-16 text
    // that GetResultCodeName gives, without building that string.
    formatter << (code < 0 ? "failed" : "succeeded") << ", " << GetFullResultText(code) << " ("
              << FormattedText{"0x"} << FormattedValue<int32_t>(code, 8, u'0') << ")";
    return formatter;
}

} // namespace detail

} // namespace pyx
