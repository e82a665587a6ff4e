// The localization manager module: the culture converter and the manager
// with its localizers. Text sets are loaded once per (culture, scope) under
// the manager's lock and never change afterwards, so localizers read them
// without a lock.
#include "text_file.h"

#include <pyx/memio.h>
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <pyx_host/lexicon_host.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lexicon_host {
namespace {

// The position in this list is the index that CultureConverter hands out, so "ru" is 1 and "ja" is
// 5, and moving an entry changes what callers receive. Entry 0 has no fallback; the others fall
// back to "en". The codes also serve as folder names below the resources.
constexpr const char* kCultures[] = {"en", "ru", "de", "fr", "zh-Hans", "ja"};
// Inclusive limit for one resource: exactly 64 MiB is still served. It also keeps the size within
// the uint32_t that ReadResource casts it to.
constexpr uint64_t kMaxStreamBytes = 64ull * 1024 * 1024;
// Checked twice: GetStream counts UTF-16 units, then IsStreamKey counts UTF-8 bytes. "decl/" with
// 600 two-byte letters is 605 units and passes the first check, but its 1205 bytes fail the
// second.
constexpr size_t kMaxStreamKey = 1024;
constexpr size_t kMaxScope = 64;

// Copies by length, so a zero character inside the text is kept and such a name cannot match a
// known culture by its first part.
std::string ToStd(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}

// ---------------------------------------------------------------------------
// Culture converter

using AllocatorOnly = pyx::ServiceStrategyAdapter<pyx::AllocatorProvider>;
using AllocatorAndTracer =
    pyx::CompositeServiceStrategyHelper<AllocatorOnly,
                                        pyx::ServiceStrategyAdapter<pyx::TracerProvider>>;

// Holds no state of its own; a conversion depends only on the name given and on kCultures.
class CultureConverter : public pyx::ObjectRootEx<AllocatorOnly>, public ICultureConverter
{
public:
    using Interfaces = pyx::InterfaceList<ICultureConverter>;

    explicit CultureConverter(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // The match is exact: neither letter case nor a region suffix is adjusted, so "EN" and "en-US"
    // are refused. "ru" matches at i = 1 and gives index 1, name "ru", fallback "en".
    pyx::result_t Convert(const pyx::types::string8_t& name, Culture& culture) override
    {
        const std::string code = ToStd(name);
        for (int32_t i = 0; i < int32_t(sizeof(kCultures) / sizeof(kCultures[0])); ++i) {
            if (code != kCultures[i])
                continue;
            try {
                // Built aside first, so that an exception while the strings are made leaves the
                // caller's `culture` as it was.
                Culture filled{i, name, pyx::types::string8_t(i == 0 ? "" : "en")};
                culture.index = filled.index;
                culture.name = filled.name;
                culture.fallback = filled.fallback;
                return pyx::sOK;
            } catch (...) {
                return pyx::detail::ResultFromCurrentException();
            }
        }
        // No entry matched; `culture` has not been touched.
        return pyx::eUnspecifiedError;
    }
};

// ---------------------------------------------------------------------------
// Streams

// A read-only stream that owns the bytes it serves.
class OwnedStream final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, pyx::IIO>
{
public:
    explicit OwnedStream(pyx::types::string8_t bytes) : m_bytes(std::move(bytes)) {}

    // Must succeed before any other method is called: m_io is empty until then and the forwarding
    // methods use it unchecked. It is apart from the constructor because a constructor could not
    // return the code.
    pyx::result_t Open() { return pyx::memory_io::CreateMemoryIO(&Bytes(), m_io.Ref()); }

    pyx::result_t Read(void* buffer, uint32_t count, uint32_t* read) override
    {
        return m_io->Read(buffer, count, read);
    }
    pyx::result_t Write(const void* data, uint32_t count, uint32_t* written) override
    {
        return m_io->Write(data, count, written);
    }
    pyx::result_t Seek(uint32_t origin, int64_t offset, uint64_t* position) override
    {
        return m_io->Seek(origin, offset, position);
    }
    pyx::result_t GetPosition(uint64_t* position) override { return m_io->GetPosition(position); }
    pyx::result_t GetSize(uint64_t* size) override { return m_io->GetSize(size); }
    pyx::result_t SetSize(uint64_t size) override { return m_io->SetSize(size); }
    pyx::result_t Flush() override { return m_io->Flush(); }

private:
    // Gives Open a pointer to const bytes; a plain &m_bytes there would point to a mutable string.
    const pyx::types::string8_t& Bytes() const { return m_bytes; }

    // Declared first: the inner stream borrows it and goes before it.
    pyx::types::string8_t m_bytes;
    pyx::objptr_t<pyx::IIO> m_io;
};

// Whether a resource key names a file below "decl/" safely.
bool IsStreamKey(const std::string& key)
{
    // A key shorter than the prefix fails the comparison too, so key.back() below never sees an
    // empty string.
    if (key.size() > kMaxStreamKey || key.compare(0, 5, "decl/") != 0)
        return false;
    // ".." is refused wherever it stands, even in "decl/a..b.png". The bare key "decl/" ends here
    // because of its last slash, so GetStream always has a name left after cutting the prefix.
    if (key.find("..") != std::string::npos || key.find("//") != std::string::npos ||
        key.back() == '/')
        return false;
    // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up do not count as below 0x20;
    // names outside ASCII pass. A zero byte must be refused because it would end the path early at
    // c_str().
    for (unsigned char c : key)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    return true;
}

// The real path of `path`, or "" when it cannot be resolved.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    // A missing file, a loop of links or a folder without access all give the same "".
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Reads the whole file at `path` into `bytes`. `root` must be a real path without a trailing
// slash. The code matters to GetStream: eFileNotFound sends it to the next folder, any other
// failure ends its search. After a failure `bytes` may be partly filled.
pyx::result_t ReadResource(const std::string& root, const std::string& path,
                           pyx::types::string8_t& bytes)
{
    // Most names are looked for in a folder that does not hold them (the
    // culture's before the neutral one): one stat answers that, where the
    // resolution of the real path would read every component's link.
    struct stat found;
    // Any failure of stat counts as not found, including a link whose target is gone.
    if (stat(path.c_str(), &found) != 0)
        return pyx::eFileNotFound;
    const std::string real = RealPath(path);
    if (real.empty())
        return pyx::eFileNotFound;
    // The slash belongs to the comparison. With root "/srv/res", the file "/srv/resold/x" differs
    // at the ninth character and is denied, though it begins with the same eight.
    if (real.compare(0, root.size() + 1, root + "/") != 0)
        return pyx::eAccessDenied;
    // Non-blocking, so that a FIFO is refused below instead of waited on.
    const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The file can vanish after its path was resolved; that is still "not found", so the search
    // goes on.
    if (fd < 0)
        return errno == ENOENT ? pyx::eFileNotFound : pyx::eAccessDenied;
    // Closes the descriptor on every return below, and also when resizing `bytes` throws.
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat info;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that is
    // read below. A folder can be opened for reading and is refused here, as a FIFO is.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return pyx::eAccessDenied;
    if (uint64_t(info.st_size) > kMaxStreamBytes)
        return pyx::eInvalidSize;
    // The size is fixed here: bytes appended to the file later are not read. For an empty file the
    // loop does not run and the result is sOK with no bytes.
    bytes.resize(uint32_t(info.st_size));
    size_t done = 0;
    // One read may return less than was asked for, so it goes on from `done` until the buffer is
    // full.
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero before the buffer is full means that the file became shorter after fstat; a
        // negative result is an error of the system.
        if (got <= 0)
            return got == 0 ? pyx::eMediaError : pyx::eUnspecifiedPlatformError;
        done += size_t(got);
    }
    return pyx::sOK;
}

// ---------------------------------------------------------------------------
// Localizer

class Localizer final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, ILocalizer>
{
public:
    // Everything a localizer needs is handed over here and does not change afterwards. It keeps no
    // pointer to the manager, so it goes on working after the manager is gone. `resolver` may be
    // null.
    Localizer(std::shared_ptr<const TextSet> texts, std::shared_ptr<const TextSet> fallbackTexts,
              std::vector<std::string> folders, std::string root, IParamResolver* resolver)
        : m_texts(std::move(texts)), m_fallbackTexts(std::move(fallbackTexts)),
          m_folders(std::move(folders)), m_root(std::move(root)), m_resolver(resolver)
    {
    }

    // Looks in the culture's texts, then in the fallback's. Only a missing key leads to the
    // fallback; a key with an empty text counts as found. When neither set has the key, `text` is
    // left as it was.
    pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& text) override
    {
        try {
            const std::u16string wanted(key.data(), key.size());
            const std::u16string* found = Find(*m_texts, wanted);
            if (!found && m_fallbackTexts)
                found = Find(*m_fallbackTexts, wanted);
            if (!found)
                return pyx::eUnspecifiedError;
            // Filled at each call and not at loading, so localizers with different resolvers can
            // share one cached set whose texts keep their placeholders.
            const std::u16string filled = FillParameters(*found, m_resolver.get());
            text.assign(filled.data(), uint32_t(filled.size()));
            return pyx::sOK;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }

    pyx::result_t GetStream(const pyx::string16_t& key, pyx::IIO** out) override
    {
        if (!out)
            return pyx::eInvalidArgument;
        *out = nullptr;
        try {
            std::string name;
            // The length is checked first, so an overlong key is not even converted. All three
            // checks end in the same code.
            if (key.size() > kMaxStreamKey ||
                PYX_FAILED(pyx::text::Utf16ToUtf8(key.data(), key.data() + key.size(), name, 0)) ||
                !IsStreamKey(name))
                return pyx::eInvalidArgument;
            // Drops the five characters of "decl/", as each folder has its own "decl". With the
            // culture "ru", "decl/a.png" is first looked for as "ru/decl/a.png" below the root.
            const std::string rest = name.substr(5);
            for (const std::string& folder : m_folders) {
                pyx::types::string8_t bytes;
                const pyx::result_t read =
                    ReadResource(m_root, m_root + "/" + folder + "/decl/" + rest, bytes);
                // Only a missing file moves the search on. A folder named "decl/a" under "ru" ends
                // it with eAccessDenied, even if "neutral" holds a file of that name.
                if (read == pyx::eFileNotFound)
                    continue;
                if (PYX_FAILED(read))
                    return read;
                pyx::objptr_t<OwnedStream> stream(new OwnedStream(std::move(bytes)));
                const pyx::result_t opened = stream->Open();
                if (PYX_FAILED(opened))
                    return opened;
                *out = stream.Detach();
                return pyx::sOK;
            }
            return pyx::eFileNotFound;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }

private:
    // The pointer leads into the set and is valid as long as the set is; the localizer's shared
    // pointers see to that.
    static const std::u16string* Find(const TextSet& texts, const std::u16string& key)
    {
        const auto at = texts.find(key);
        return at == texts.end() ? nullptr : &at->second;
    }

    const std::shared_ptr<const TextSet> m_texts;
    const std::shared_ptr<const TextSet> m_fallbackTexts; // null for "en"
    const std::vector<std::string> m_folders;             // culture, fallback, "neutral"
    const std::string m_root;                             // real path of the resources
    const pyx::objptr_t<IParamResolver> m_resolver;
};

// ---------------------------------------------------------------------------
// Manager

bool IsScope(const std::u16string& scope)
{
    // An empty scope passes, since the loop has nothing to refuse; GetLocalizer gives it a file
    // name of its own.
    if (scope.size() > kMaxScope)
        return false;
    for (char16_t c : scope) {
        // The scope becomes a file name, so slashes are kept out. ".." does pass, but with the
        // extension added it is the plain file name "...json". As only ASCII is let through,
        // GetLocalizer can narrow the characters without loss.
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// A Culture is filled in by the caller and need not come from the converter, so its names are
// checked here before they become folder names.
bool IsCulture(const std::string& code)
{
    for (const char* known : kCultures)
        if (code == known)
            return true;
    return false;
}

// Init must succeed once before GetLocalizer is of use. GetLocalizer then loads the texts through
// the cache and hands shared sets to a new localizer.
class LocalizationManager : public pyx::ObjectRootEx<AllocatorAndTracer>,
                            public ILocalizationManager
{
public:
    using Interfaces = pyx::InterfaceList<ILocalizationManager>;

    explicit LocalizationManager(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // Both arguments must name the same folder. A refused call changes nothing, so Init can be
    // tried again; once it has succeeded, a further call gives eAlreadyDone, even for a path that
    // would be refused.
    pyx::result_t Init(const pyx::string16_t& folder, const pyx::string16_t& neutralFolder) override
    {
        try {
            std::string path;
            std::string neutral;
            if (PYX_FAILED(pyx::text::Utf16ToUtf8(folder.data(), folder.data() + folder.size(),
                                                  path, 0)) ||
                PYX_FAILED(pyx::text::Utf16ToUtf8(
                    neutralFolder.data(), neutralFolder.data() + neutralFolder.size(), neutral, 0)))
                return pyx::eInvalidArgument;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_initialized)
                return pyx::eAlreadyDone;
            // The two paths are compared as given, before slashes are trimmed, so "/srv/res" with
            // "/srv/res/" is refused. The test for an empty path must precede path[0].
            if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ||
                neutral != path)
                return pyx::eInvalidArgument;
            // "/srv/res//" becomes "/srv/res"; the bound keeps at least one character.
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            // The folder is kept in two forms: m_folder, as given, leads to the text files, and
            // m_root, the resolved one, is what ReadResource compares against.
            m_folder = path;
            // Resolved once, so that links leading out of it can be told;
            // a folder that does not exist yet serves nothing.
            m_root = RealPath(path);
            if (m_root.empty())
                m_root = path;
            // Set last, so an exception in the steps above leaves the manager uninitialized.
            m_initialized = true;
            return pyx::sOK;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }

    pyx::result_t GetLocalizer(const pyx::string16_t& scope, const Culture& culture,
                               IParamResolver* resolver, ILocalizer** out) override
    {
        if (!out)
            return pyx::eInvalidArgument;
        *out = nullptr;
        try {
            const std::u16string scopeName(scope.data(), scope.size());
            if (!IsScope(scopeName))
                return pyx::eInvalidArgument;
            // The empty scope reads "_.json", the file that the scope "_" reads too.
            const std::string file = scopeName.empty()
                                         ? std::string("_")
                                         : std::string(scopeName.begin(), scopeName.end());
            const std::string name = ToStd(culture.name);
            const std::string fallback = ToStd(culture.fallback);
            // An empty name is refused, as it is no known culture; an empty fallback means that
            // there is none.
            if (!IsCulture(name) || (!fallback.empty() && !IsCulture(fallback)))
                return pyx::eInvalidArgument;

            std::shared_ptr<const TextSet> texts;
            std::shared_ptr<const TextSet> fallbackTexts;
            {
                // Held while files are read, so two first requests for one scope load it once.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_initialized)
                    return pyx::eNotInitialized;
                pyx::result_t loaded = Load(name, file, texts);
                // A culture that names itself as fallback is loaded once and gets no second set. A
                // fallback file that is refused fails the whole request, even if the culture's own
                // file was good.
                if (PYX_SUCCEEDED(loaded) && !fallback.empty() && fallback != name)
                    loaded = Load(fallback, file, fallbackTexts);
                if (PYX_FAILED(loaded))
                    return loaded;
            }
            // The order here is the search order of GetStream: "ru" gives "ru", "en", "neutral",
            // while "en" gives "en", "neutral".
            std::vector<std::string> folders{name};
            if (!fallback.empty() && fallback != name)
                folders.push_back(fallback);
            folders.push_back("neutral");
            // m_root is read without the lock: Init wrote it before setting m_initialized, which
            // was seen under the lock above, and does not write it again.
            pyx::objptr_t<Localizer> localizer(new Localizer(
                std::move(texts), std::move(fallbackTexts), std::move(folders), m_root, resolver));
            *out = localizer.Detach();
            return pyx::sOK;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }

private:
    // The texts of (culture, scope file), loaded on first use; called under
    // m_mutex. A refused file is traced and not cached, so it is reported
    // again on every request.
    pyx::result_t Load(const std::string& culture, const std::string& file,
                       std::shared_ptr<const TextSet>& texts)
    {
        // Neither part can contain a slash, so two different pairs cannot give the same key.
        const std::string key = culture + "/" + file;
        const auto cached = m_texts.find(key);
        if (cached != m_texts.end()) {
            texts = cached->second;
            return pyx::sOK;
        }
        const std::string path = m_folder + "/" + culture + "/lexicon/" + file + ".json";
        auto loaded = std::make_shared<TextSet>();
        TextFileError error;
        // A missing file succeeds with an empty set, which is cached like any other. A file added
        // after that is not noticed by this manager.
        if (!LoadTextFile(path, *loaded, error)) {
            pyx::detail::TraceLine(GetTracer(), 300, "lexicon_host: refused text file ", path,
                                   ", line ", error.line, ", column ", error.column, ": ",
                                   error.message);
            return pyx::eInvalidArgument;
        }
        // The caller and the cache share one set, now as pointers to const. Entries are not
        // removed, so later requests for the pair get this same set.
        texts = loaded;
        m_texts.emplace(key, std::move(loaded));
        return pyx::sOK;
    }

    // Guards the members below; Init and GetLocalizer both take it.
    std::mutex m_mutex;
    bool m_initialized = false;
    std::string m_folder;
    std::string m_root;
    std::map<std::string, std::shared_ptr<const TextSet>> m_texts;
};

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<CultureConverter>(kCultureConverterClassId),
    pyx::ClassEntryFor<LocalizationManager>(kLocalizationManagerClassId),
};

} // namespace
} // namespace lexicon_host

PYX_MODULE_ENTRY(pyx::MakeClassTable(lexicon_host::kClasses))
