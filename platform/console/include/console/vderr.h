// The console's errors (VDERR).
//
// A console error is a counted VDERR::Error thrown as a pointer
// (`throw VDERR::Error*`); it may be thrown null. Whoever catches it owns one
// reference and releases it. The class has default visibility so that an
// error thrown in one module is caught in another.
#pragma once

#include <console/vdstd.h>

#include <functional>
#include <string>

namespace VDERR {

// Codes the plug-in relies on (module "VDSTD" unless said otherwise).
enum Code : int
{
    kLevelExists = 1124,     // a settings level (product, version, section) exists
    kSectionNotFound = 1125, // a settings section is missing
    kFailure = 1182,         // a general failure
    kNullError = 1183,       // stands for an error that arrived as a null pointer
    kAccessDenied = 1184,    // the access control refused the operation
    kValueNotFound = 1186,   // a named value is missing (parameter: the name)
    kInvalidArgument = 1187, // a required argument is missing or wrong
    kIndexOutOfRange = 1188, // an index beyond an array's size
    kUpgradeFailed = 1192,   // stored settings cannot be upgraded
    kMergeFailed = 1196,     // a nested merge of parameter trees failed
    kCancelled = 1199,       // the operation was stopped or cancelled
    // Codes of this stand-in.
    kEntryExists = 1301,      // add of a name the container holds already
    kArraySizeFixed = 1302,   // an array's size is set once
    kTypeMismatch = 1303,     // a typed get or set on a value of another type
    kBadText = 1304,          // text that is not valid UTF-8 or UTF-16
    kParamsFileSyntax = 1305, // a parameter-tree file that cannot be read
    kParamsFileIo = 1306,     // a parameter-tree file that cannot be opened or written
};

class VD_API Error
{
public:
    long AddRef();
    // Deletes the error when the count reaches 0.
    long Release();

    const char* GetModule() const { return m_module.c_str(); }
    int GetCode() const { return m_code; }
    // Null when the error has no message.
    const char16_t* GetMessage() const { return m_hasMessage ? m_message.c_str() : nullptr; }
    const char* GetFile() const { return m_file.c_str(); }
    int GetLine() const { return m_line; }
    // Null when the error carries no parameter text.
    const char16_t* GetParam() const { return m_hasParam ? m_param.c_str() : nullptr; }

    void SetMessage(const char16_t* message);
    void SetParam(const char16_t* param);

    // Created through VDERR_CreateError only.
    Error(const char* module, int code, const char* file, int line);

private:
    ~Error() = default;

    volatile long m_count = 1;
    std::string m_module;
    int m_code;
    std::u16string m_message;
    bool m_hasMessage = false;
    std::string m_file;
    int m_line;
    std::u16string m_param;
    bool m_hasParam = false;
};

// Writes a failure to the console's error log: the level, the error (may be
// null), a text (may be null), the reporting source position.
VD_API void SayFailure(int level, Error* error, const char16_t* text, const char* file, int line);

struct FailureRecord
{
    int level;
    std::string module;   // empty for a null error
    int code;             // 0 for a null error
    std::u16string param; // the error's parameter text, empty when none
    std::u16string text;
    std::string file;
    int line;
};

// Receives every SayFailure of the process (tests, the console host); an
// empty function restores the default, which writes to standard error.
using FailureSink = std::function<void(const FailureRecord&)>;
VD_API void SetFailureSink(FailureSink sink);

// The message the stand-in gives a code it knows; null for others.
VD_API const char16_t* DefaultMessage(int code);

} // namespace VDERR

// A new error with count 1 and the code's default message.
VD_API VDERR::Error* VDERR_CreateError(const char* module, int code, const char* file, int line);
// Creates the error (with `param` when not null) and throws it.
[[noreturn]] VD_API void VDERR_throwError(const char* module, int code, const char* file, int line,
                                          const char16_t* param = nullptr);
