/*
 * Loads dictionary files into an engine and answers look-ups in it, plain or with named
 * parameters, reporting the outcome as result codes. LoadFromFile reads the whole file through
 * ReadWholeFile, then hands the bytes to the engine, adding to what earlier calls loaded. All
 * loading must be over before look-ups begin, as the two may not overlap. A formatting call wraps
 * the caller's two lists as a parameter source and may take its entry references from another
 * dictionary's engine.
 */
#include "text_catalog.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objptr.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <win32/last_error.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vzm {
namespace {

using detail::ToText;
using loc_dict::Text;

void Assign(pyx::string16_t& target, const Text& text)
{
    target.assign(text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace

namespace detail {

// The parameter source over two lists: the value at the first position,
// below the length of the shorter list, whose name equals the asked one.
class LocDictParamsImpl final : public loc_dict::LocDictParams
{
public:
    // Keeps references, not copies: both lists must outlive this object, which therefore lives
    // within one formatting call.
    LocDictParamsImpl(const pyx::types::vector_t<pyx::string16_t>& names,
                      const pyx::types::vector_t<pyx::string16_t>& values)
        : m_names(names), m_values(values)
    {
    }

    bool Get(const Text& name, Text& value) const override
    {
        // Surplus names or values are ignored: with three names and two values the third name
        // counts as absent.
        const uint32_t count = std::min(m_names.size(), m_values.size());
        for (uint32_t i = 0; i < count; ++i) {
            const pyx::string16_t& candidate = m_names[i];
            // Lengths are compared first, so the unit comparison stays inside the candidate and
            // "n" does not match "name".
            if (candidate.size() == name.size() &&
                std::char_traits<char16_t>::compare(candidate.data(), name.data(), name.size()) ==
                    0) {
                value = ToText(m_values[i]);
                return true;
            }
        }
        return false;
    }

private:
    const pyx::types::vector_t<pyx::string16_t>& m_names;
    const pyx::types::vector_t<pyx::string16_t>& m_values;
};

} // namespace detail

namespace {

// The folder part of `path`: "." when it has no "/".
std::string ParentOf(const std::string& path)
{
    // "/d/a.conf" gives "/d" and "a.conf" gives ".". "/a.conf" needs its own case below, as
    // cutting at position 0 would give an empty path, which stat reports as missing.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The Windows errors a Windows caller would see for these cases.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;

[[noreturn]] void ThrowOpenFailure(pyx::result_t code)
{
    throw pyx::SystemException(__FILE__, __LINE__, code, u"Failed to open open file");
}

} // namespace

std::string ReadWholeFile(const std::string& path)
{
    // Non-blocking, so that a FIFO named as the file cannot hold the call.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, because the stat call below may overwrite errno.
        const int err = errno;
        if (err == ENOENT) {
            // Only a missing file, in a folder that exists, is "not found".
            struct stat folder;
            // With "/d" present, a missing "/d/x.conf" gives 2; with "/d" itself missing it gives
            // 3. The provider goes on to another rules file only after the first of these.
            const bool folderExists =
                ::stat(ParentOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
            ThrowOpenFailure(
                pyx::ResultFromWin32Error(folderExists ? kErrorFileNotFound : kErrorPathNotFound));
        }
        // A part of the path used as a folder is something else, as in "/d/a.conf/b" where a.conf
        // is a file.
        if (err == ENOTDIR)
            ThrowOpenFailure(pyx::ResultFromWin32Error(kErrorPathNotFound));
        ThrowOpenFailure(pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(err)));
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info;
    // Asks about the open descriptor, not the path, so the checks apply to the very file that is
    // read.
    if (::fstat(fd, &info) != 0)
        ThrowOpenFailure(pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(errno)));
    // A folder, FIFO or device opens on this platform but is no dictionary.
    if (!S_ISREG(info.st_mode))
        ThrowOpenFailure(pyx::ResultFromWin32Error(kErrorAccessDenied));

    std::string content;
    // Only a size hint: the loop goes on until read returns 0, so a file that grows or shrinks
    // meanwhile is taken as found.
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            // A signal came before any byte was read, so the read is simply repeated.
            if (errno == EINTR)
                continue;
            ThrowOpenFailure(pyx::ResultFromWin32Error(win32::Win32ErrorFromErrno(errno)));
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    return content;
}

TextCatalog::TextCatalog(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_engine(std::make_shared<loc_dict::detail::LocDictImpl>())
{
}

pyx::result_t TextCatalog::GetString(const pyx::string16_t& key, pyx::string16_t& value)
{
    return pyx::Guarded(GetTracer(), "TextCatalog::GetString: ", [&]() -> pyx::result_t {
        Text found;
        if (!m_engine->GetString(ToText(key), found))
            return pyx::eNotFound;
        // Assigned only after a hit, so eNotFound leaves the caller's string unchanged.
        Assign(value, found);
        return pyx::sOK;
    });
}

pyx::result_t
TextCatalog::GetStringWithNamedParams(const pyx::string16_t& key, pyx::string16_t& result,
                                      const pyx::types::vector_t<pyx::string16_t>& names,
                                      const pyx::types::vector_t<pyx::string16_t>& values,
                                      ITextCatalog* references)
{
    return pyx::Guarded(
        GetTracer(), "TextCatalog::GetStringWithNamedParams: ", [&]() -> pyx::result_t {
            const detail::LocDictParamsImpl params(names, values);
            // A raw pointer: copying the shared one would make every thread
            // on this dictionary write its count.
            loc_dict::detail::LocDictImpl* referenceEngine = m_engine.get();
            // Without references, or with an object that does not answer the engine interface,
            // such as a proxy, entry references are looked up in this dictionary itself.
            if (references) {
                pyx::objptr_t<detail::ITextCatalogEngineAccess> access;
                if (PYX_SUCCEEDED(references->QueryInterface(detail::ITextCatalogEngineAccess::IID,
                                                             access.Ref())) &&
                    access)
                    referenceEngine = access->Engine();
            }
            // A local target keeps the caller's result unchanged when the key is absent or a
            // placeholder cannot be parsed.
            Text formatted;
            try {
                if (!m_engine->GetFormattedString(params, *referenceEngine, ToText(key), formatted))
                    return pyx::eNotFound;
            } catch (const loc_dict::ExpectationFailure& failure) {
                pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                       "TextCatalog::GetStringWithNamedParams(key=", key,
                                       "): ", failure.ParseErrorText());
                return pyx::eUnspecifiedError;
            }
            Assign(result, formatted);
            return pyx::sOK;
        });
}

pyx::result_t TextCatalog::LoadFromFile(const pyx::string16_t& path)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "TextCatalog::LoadFromFile(filePath=", path, ")");
    try {
        std::string narrow;
        const pyx::result_t converted =
            pyx::text::Utf16ToUtf8(path.data(), path.data() + path.size(), narrow, 0);
        // Kept apart so that a lack of memory is not reported as a bad path.
        if (converted == pyx::eOutOfMemory)
            throw std::bad_alloc();
        if (PYX_FAILED(converted))
            throw std::invalid_argument("file path is not valid UTF-16");
        // The file is read completely before parsing starts, so a read failure leaves the engine
        // as it was, while a parse failure keeps what was read before the error.
        const std::string content = ReadWholeFile(narrow);
        return m_engine->ParseStream(content.data(), content.size(), narrow, GetTracer())
                   ? pyx::sOK
                   : pyx::eUnspecifiedError;
    } catch (const loc_dict::ExpectationFailure& failure) {
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "TextCatalog::LoadFromFile(filePath=", path,
                               "): ", failure.ParseErrorText());
        return pyx::eUnspecifiedError;
    } catch (const pyx::ResultCodeException& failure) {
        // A code of 0 would tell the caller that loading succeeded.
        const pyx::result_t code = failure.GetCode() ? failure.GetCode() : pyx::eUnexpected;
        // A missing file can be normal, as the provider probes for optional rules files and writes
        // its own warning, so it leaves no error line here.
        if (code != pyx::eFileNotFound)
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "TextCatalog::LoadFromFile(filePath=", path, "): ", failure);
        return code;
    } catch (...) {
        // Takes what the clauses above do not name, such as the bad_alloc and invalid_argument
        // thrown in this method and the range_error for bytes that are not UTF-8.
        return pyx::detail::TraceError(GetTracer(), "TextCatalog::LoadFromFile: ");
    }
}

} // namespace vzm
