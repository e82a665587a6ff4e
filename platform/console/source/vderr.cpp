/*
 * Builds the reference-counted errors that are thrown by pointer and passes failure records to one
 * process-wide sink. VDERR_throwError goes through VDERR_CreateError, which looks up a stock
 * message by code, so both give the same text for a code. SayFailure only reads an error: it
 * copies the fields into a record and hands that to the installed sink, or prints to stderr when
 * there is none. The sink and its mutex are the shared state.
 */
#include <console/vderr.h>

#include <cstdio>
#include <mutex>

namespace VDERR {

namespace {

// A function-local static is built on first use, and that is thread-safe, so failures can be
// reported even while other files' statics are still being initialised.
std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

FailureSink& Sink()
{
    static FailureSink sink;
    return sink;
}

} // namespace

Error::Error(const char* module, int code, const char* file, int line)
    : m_module(module ? module : ""), m_code(code), m_file(file ? file : ""), m_line(line)
{
}

long Error::AddRef()
{
    return VDSTD_InterlockedIncrement(&m_count);
}

long Error::Release()
{
    // The new count is kept in a local because the object may be gone by the return; reading
    // m_count there would touch freed memory.
    const long count = VDSTD_InterlockedDecrement(&m_count);
    if (count == 0)
        delete this;
    return count;
}

void Error::SetMessage(const char16_t* message)
{
    // The flag tells null from empty: both leave m_message empty, but only a non-null pointer sets
    // m_hasMessage.
    m_hasMessage = message != nullptr;
    m_message = message ? message : u"";
}

void Error::SetParam(const char16_t* param)
{
    m_hasParam = param != nullptr;
    m_param = param ? param : u"";
}

const char16_t* DefaultMessage(int code)
{
    // An unlisted code gives null, which VDERR_CreateError passes on to SetMessage, so such an
    // error is marked as having no message.
    switch (code) {
    case kLevelExists:
        return u"The settings level exists already";
    case kSectionNotFound:
        return u"The settings section was not found";
    case kFailure:
        return u"The operation failed";
    case kNullError:
        return u"An unknown error occurred";
    case kAccessDenied:
        return u"Access denied";
    case kValueNotFound:
        return u"The value was not found";
    case kInvalidArgument:
        return u"Invalid argument";
    case kIndexOutOfRange:
        return u"Index out of range";
    case kUpgradeFailed:
        return u"The settings cannot be upgraded";
    case kMergeFailed:
        return u"Merging parameters failed";
    case kCancelled:
        return u"The operation was cancelled";
    case kEntryExists:
        return u"The entry exists already";
    case kArraySizeFixed:
        return u"The array's size is set already";
    case kTypeMismatch:
        return u"The value is of another type";
    case kBadText:
        return u"The text is not valid Unicode";
    case kParamsFileSyntax:
        return u"The parameter file cannot be read";
    case kParamsFileIo:
        return u"The parameter file cannot be opened or written";
    default:
        return nullptr;
    }
}

// A null error is allowed: the record then has code 0 and empty module and param.
void SayFailure(int level, Error* error, const char16_t* text, const char* file, int line)
{
    FailureRecord record{level,
                         error ? error->GetModule() : "",
                         error ? error->GetCode() : 0,
                         error && error->GetParam() ? error->GetParam() : u"",
                         text ? text : u"",
                         file ? file : "",
                         line};
    // The sink is copied under the lock but called after it is released. A sink that itself calls
    // SayFailure or SetFailureSink would otherwise block on the mutex its own thread holds. In
    // exchange, a sink that has just been replaced may still receive this record.
    FailureSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(record);
        return;
    }
    std::fprintf(stderr, "console failure (level %d): %s %d at %s:%d\n", level,
                 record.module.c_str(), record.code, record.file.c_str(), record.line);
}

// Setting an empty sink brings back the stderr output.
void SetFailureSink(FailureSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink() = std::move(sink);
}

} // namespace VDERR

VDERR::Error* VDERR_CreateError(const char* module, int code, const char* file, int line)
{
    VDERR::Error* error = new VDERR::Error(module, code, file, line);
    error->SetMessage(VDERR::DefaultMessage(code));
    return error;
}

void VDERR_throwError(const char* module, int code, const char* file, int line,
                      const char16_t* param)
{
    VDERR::Error* error = VDERR_CreateError(module, code, file, line);
    if (param)
        error->SetParam(param);
    throw error;
}
