// The localizer framework over lexicon_host.so: the culture converter and
// provider, the manager, the parameter-resolver bridge, the localizers and
// the factory with its per-scope cache.
#include "framework/localizer/localizer.h"
#include "framework/localizer/pyx_module.h"

#include <base_services.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <pyx_host/lexicon_host.h>

#include <boost/make_shared.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <map>
#include <mutex>
#include <typeinfo>

namespace framework {
namespace localization {

namespace {

constexpr uint32_t kErrorLevel = pyx::trace_level::Error;

// Strict conversion: a failed one is raised as std::bad_cast, so the caller has to be ready for
// it. TraceKey is the wrapper for places that must not throw.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    if (PYX_FAILED(pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0)))
        throw std::bad_cast();
    return out;
}

// The key as a trace shows it: narrowed, or empty after a trace of its own.
std::string TraceKey(const std::u16string& key) noexcept
{
    // Runs inside the catch handlers of methods that answer with an empty text instead of
    // throwing, so a key that cannot be narrowed must not raise a second exception there. The
    // trace then shows an empty key between its quotes.
    try {
        return Utf8(key);
    } catch (const std::exception& error) {
        pyx::detail::TraceLine(::GetTracer(), kErrorLevel, "UI\t",
                               "Failed to cast pyx String to std string, error: '", error.what(),
                               "'");
    } catch (...) {
    }
    return std::string();
}

// Unlike Utf8, this does not look at the conversion's result and reports no failure. It serves
// diagnostic text only; use Utf8 where a failed conversion has to be noticed.
std::string Narrow(const pyx::string16_t& text)
{
    std::string out;
    pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), out, 0);
    return out;
}

// The text of an exception as traces show it: a pyx exception's display
// text (class, description and place), else what().
std::string ExceptionText(const std::exception& error)
{
    // The cast looks at the object's dynamic type, so a handler that caught a plain std::exception
    // reference still gets the fuller pyx text.
    if (const auto* pyxError = dynamic_cast<const pyx::Exception*>(&error)) {
        try {
            return Narrow(pyxError->GetDisplayText());
        } catch (...) {
            // Building the display text may itself throw; what() is the fallback, so that the
            // original error still reaches the trace.
            return pyxError->what();
        }
    }
    return error.what();
}

// The innermost call on this thread that gave `wrapper` a resolver of its
// own. Calls nest (a parameter's value may itself be localized through the
// same localizer), so each frame restores the one before it when it ends,
// also by an exception.
struct CallFrame
{
    // Compared by address only and never dereferenced. Both sides must form the address from the
    // same class, ParamResolverWrapperImpl, or equal objects would compare as different.
    const void* wrapper;
    // Not owned: it refers to the resolver the caller passed by reference, which outlives the
    // frame because the frame ends with that call.
    IParamResolver* resolver;
    const CallFrame* previous;
};
// Head of a linked list whose nodes live on this thread's stack. A Resolve that arrives on another
// thread sees none of these frames and falls back to the wrapper's default resolver.
thread_local const CallFrame* t_calls = nullptr;

// Must be a local variable, so that frames end in the reverse order of their creation. Heap
// storage or a longer life would leave t_calls pointing at a dead frame.
class ScopedCall
{
public:
    // The old head is stored in m_frame before the body makes the new frame the head; the
    // destructor needs that saved value to restore the list.
    ScopedCall(const void* wrapper, IParamResolver& resolver) noexcept
        : m_frame{wrapper, &resolver, t_calls}
    {
        t_calls = &m_frame;
    }
    ~ScopedCall() { t_calls = m_frame.previous; }
    // A copy would restore t_calls a second time, and at the wrong moment, when it was destroyed.
    ScopedCall(const ScopedCall&) = delete;
    ScopedCall& operator=(const ScopedCall&) = delete;

private:
    CallFrame m_frame;
};

// ---------------------------------------------------------------------------

class ParamResolverWrapperImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                 public lexicon_host::IParamResolver
{
public:
    using Interfaces = pyx::InterfaceList<lexicon_host::IParamResolver>;

    explicit ParamResolverWrapperImpl(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // May be called again while other threads resolve parameters. The check comes before the lock
    // and the assignment, so an empty resolver leaves the earlier default in place.
    void Init(const boost::shared_ptr<localization::IParamResolver>& resolver)
    {
        CONTRACT_REQUIRE_NOT_NULL(resolver);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_default = resolver;
    }

    // The boundary between the manager's result codes and the resolvers' exceptions: whatever a
    // resolver throws is traced here and becomes a failing code. `value` is written only after the
    // resolver has answered.
    pyx::result_t Resolve(const pyx::string16_t& name, pyx::string16_t& value) override
    {
        try {
            // Holds a reference of its own for the length of the call, so that an Init on another
            // thread can replace m_default without destroying the resolver in use.
            boost::shared_ptr<localization::IParamResolver> fallback;
            localization::IParamResolver* resolver = Current();
            if (!resolver) {
                // The lock covers the copy only. Resolve below may localize through the same
                // wrapper again and come back to this line; with the non-recursive mutex still
                // held, that would deadlock.
                std::lock_guard<std::mutex> lock(m_mutex);
                fallback = m_default;
                resolver = fallback.get();
            }
            if (!resolver)
                throw std::logic_error("no parameter resolver");
            value = pyx::text::ToPyxString(resolver->Resolve(pyx::text::ToStdWstring(name)));
            return pyx::sOK;
        } catch (const std::exception& error) {
            pyx::detail::TraceLine(GetTracer(), kErrorLevel, "Cannot resolve key '", Narrow(name),
                                   "', error: ", ExceptionText(error));
        } catch (...) {
            pyx::detail::TraceLine(GetTracer(), kErrorLevel, "Cannot resolve key '", Narrow(name),
                                   "' unknown exception");
        }
        return pyx::eUnspecifiedError;
    }

private:
    // Walks from the innermost frame outwards and passes over frames of other wrappers. Example:
    // localizer A is called with r1, and r1 calls localizer B with r2. The list is then B/r2,
    // A/r1; a parameter of B gets r2, and if r2 asks A for a text without giving a resolver, A's
    // parameters still get r1. Null means that no call on this thread brought a resolver for this
    // wrapper.
    localization::IParamResolver* Current() const noexcept
    {
        for (const CallFrame* frame = t_calls; frame; frame = frame->previous)
            if (frame->wrapper == this)
                return frame->resolver;
        return nullptr;
    }

    std::mutex m_mutex;
    // Guarded by m_mutex; used only when Current() finds no frame for this wrapper.
    boost::shared_ptr<localization::IParamResolver> m_default;
};

using ParamResolverWrapper = pyx::Object<ParamResolverWrapperImpl, pyx::LocatorObjectFactory>;

// ---------------------------------------------------------------------------

class CultureConverter : public PyxObject
{
public:
    explicit CultureConverter(const boost::shared_ptr<PyxModule>& module)
        : PyxObject(module), m_converter(module->Create<lexicon_host::ICultureConverter>(
                                 lexicon_host::kCultureConverterClassId))
    {
    }

    lexicon_host::Culture Convert(const std::string& name) const
    {
        lexicon_host::Culture culture{7, {}, {}};
        const pyx::result_t converted = m_converter->Convert(
            pyx::types::string8_t(name.data(), uint32_t(name.size())), culture);
        // The message already names the fallback, but this method only throws; falling back to
        // 'en' is done by CultureProvider::GetCulture.
        if (PYX_FAILED(converted))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, converted)
                << "Unrecognized culture '" << name.c_str()
                << "', default 'en' culture will be used.";
        return culture;
    }

private:
    pyx::objptr_t<lexicon_host::ICultureConverter> m_converter;
};

class CultureProvider : public ICultureProvider
{
public:
    CultureProvider(std::string name, const boost::shared_ptr<CultureConverter>& converter)
        : m_name(std::move(name)), m_converter(CONTRACT_REQUIRE_NOT_NULL(converter))
    {
    }

    // A culture the manager does not know is traced and "en" is used, as
    // the failure's own text announces.
    lexicon_host::Culture GetCulture() override
    {
        // Only a refused conversion leads to the fallback; any other exception passes through to
        // the caller.
        try {
            return m_converter->Convert(m_name);
        } catch (const pyx::CheckResultFailedException& error) {
            pyx::detail::TraceLine(::GetTracer(), pyx::trace_level::Warning, "UI\t",
                                   ExceptionText(error));
        }
        // Outside the try block on purpose of the control flow: if 'en' is refused too, the
        // exception reaches LocalizerFactory::CreateLocalizer, which then caches nothing.
        return m_converter->Convert("en");
    }

private:
    const std::string m_name;
    const boost::shared_ptr<CultureConverter> m_converter;
};

// ---------------------------------------------------------------------------

class Localizer : public ILocalizer, public PyxObject
{
public:
    Localizer(const boost::shared_ptr<PyxModule>& module,
              const pyx::objptr_t<lexicon_host::ILocalizer>& localizer,
              const pyx::objptr_t<ParamResolverWrapper>& wrapper)
        : PyxObject(module), m_localizer(CONTRACT_REQUIRE_NOT_NULL(localizer)),
          m_wrapper(CONTRACT_REQUIRE_NOT_NULL(wrapper))
    {
    }

    // Explicit resets fix the order: first the manager's localizer, then this object's reference
    // to the wrapper that was handed to it as resolver.
    ~Localizer() override
    {
        // The manager's objects go before this object's share of the module.
        m_localizer.reset();
        m_wrapper.reset();
    }

    std::u16string GetString(const std::u16string& key, const std::u16string& defaultKey,
                             IParamResolver& resolver) override
    {
        // The cast yields the same address that Current() compares with its `this`; the address of
        // the derived pyx object need not be equal. The guard has to stay in scope until GetString
        // has returned, since parameters are resolved during that call.
        ScopedCall call(static_cast<ParamResolverWrapperImpl*>(m_wrapper.get()), resolver);
        // Picks the overload without a resolver. If it goes on to defaultKey, that lookup still
        // runs under the same frame and so uses the same resolver.
        return GetString(key, defaultKey);
    }

    std::u16string GetString(const std::u16string& key, IParamResolver& resolver) override
    {
        ScopedCall call(static_cast<ParamResolverWrapperImpl*>(m_wrapper.get()), resolver);
        return GetString(key);
    }

    std::u16string GetString(const std::u16string& key, const std::u16string& defaultKey) override
    {
        try {
            pyx::string16_t text;
            const pyx::result_t rc = m_localizer->GetString(pyx::text::ToPyxString(key), text);
            // Any failing code leads to the default key, not just a missing text, and the miss of
            // `key` itself leaves no trace here. An exception, such as one from converting the
            // key, skips the default key and gives the empty text.
            if (PYX_FAILED(rc))
                return GetString(defaultKey);
            return pyx::text::ToStdWstring(text);
        } catch (const std::exception& error) {
            Trace("Failed to get string for key '", TraceKey(key),
                  "', std_error: ", ExceptionText(error));
        }
        return std::u16string();
    }

    std::u16string GetString(const std::u16string& key) const override
    {
        try {
            pyx::string16_t text;
            const pyx::result_t rc = m_localizer->GetString(pyx::text::ToPyxString(key), text);
            // Thrown only to reach the handler below: a failing code is traced as "error", other
            // exceptions as "std_error", and both end in the empty text.
            if (PYX_FAILED(rc))
                throw Exception(CONTRACT_SOURCE_INFO(rc), "Cannot get string for key, error: " +
                                                              Narrow(pyx::GetResultCodeName(rc)));
            return pyx::text::ToStdWstring(text);
        } catch (const Exception& error) {
            Trace("Failed to get string for key '", TraceKey(key), "', error: ", error.what());
        } catch (const std::exception& error) {
            Trace("Failed to get string for key '", TraceKey(key),
                  "', std_error: ", ExceptionText(error));
        }
        return std::u16string();
    }

    std::string ReadStream(const std::u16string& key) override
    {
        const pyx::string16_t name = pyx::text::ToPyxString(key);
        pyx::objptr_t<pyx::IIO> stream;
        // GetStream traces a failure and swallows it, so the empty pointer is the only sign of it;
        // the check below turns it back into an exception for callers of ReadStream.
        GetStream(key, stream);
        if (!stream)
            throw pyx::CheckFailedException(__FILE__, __LINE__) << "open file failed: " << name;
        return ReadWholeStream(*stream, key);
    }

    void GetStream(const std::u16string& key, pyx::objptr_t<pyx::IIO>& stream) override
    {
        // Drops whatever the caller had in `stream`, so that an earlier resource cannot be taken
        // for the result after a failure.
        stream.reset();
        try {
            const pyx::string16_t name = pyx::text::ToPyxString(key);
            const pyx::result_t rc = m_localizer->GetStream(name, stream.Ref());
            if (PYX_FAILED(rc))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, rc)
                    << "Cannot get resource for key: " << name;
        } catch (const std::exception& error) {
            // Repeated because the failed call had access to the pointer and may have filled it;
            // callers rely on an empty pointer meaning failure.
            stream.reset();
            Trace("Failed to get stream for key '", TraceKey(key),
                  "', error: ", ExceptionText(error));
        }
    }

    // The factory hands one localizer per scope to everyone who asks, so the new default applies
    // to all holders of that scope. Calls that bring their own resolver are not affected.
    void SetParamResolver(const boost::shared_ptr<IParamResolver>& resolver) override
    {
        m_wrapper->Init(resolver);
    }

private:
    template <class... Values> static void Trace(const Values&... values) noexcept
    {
        pyx::detail::TraceLine(::GetTracer(), kErrorLevel, "UI\t", values...);
    }

    pyx::objptr_t<lexicon_host::ILocalizer> m_localizer;
    pyx::objptr_t<ParamResolverWrapper> m_wrapper;
};

// ---------------------------------------------------------------------------

class LocalizationManager : public PyxObject
{
public:
    LocalizationManager(const boost::shared_ptr<PyxModule>& module, const std::u16string& folder,
                        const std::u16string& neutralFolder)
        : PyxObject(module), m_manager(module->Create<lexicon_host::ILocalizationManager>(
                                 lexicon_host::kLocalizationManagerClassId))
    {
        // A throw from here on still releases m_manager and the base, as both are already
        // constructed, but the destructor below does not run.
        const pyx::result_t started =
            m_manager->Init(pyx::text::ToPyxString(folder), pyx::text::ToPyxString(neutralFolder));
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, started)
                << "Failed to init localization manager: " << pyx::text::ToPyxString(folder);
    }

    ~LocalizationManager() { m_manager.reset(); }

    boost::shared_ptr<ILocalizer> CreateLocalizer(const lexicon_host::Culture& culture,
                                                  const std::u16string& scope,
                                                  const boost::shared_ptr<IParamResolver>& resolver)
    {
        // CreateObject hands back a raw pointer with a reference that has to be given up once the
        // smart pointer holds its own.
        ParamResolverWrapper* created = nullptr;
        pyx::objptr_t<pyx::IServiceLocator> locator = GetServiceLocator();
        const pyx::result_t made = ParamResolverWrapper::CreateObject(locator.get(), &created);
        pyx::objptr_t<ParamResolverWrapper> wrapper;
        if (PYX_SUCCEEDED(made)) {
            wrapper = pyx::objptr_t<ParamResolverWrapper>(created);
            created->Release(); // the holder keeps its own reference
        }
        pyx::objptr_t<lexicon_host::IParamResolver> asResolver;
        // Carries a failed creation on as the query's result, so both failures meet in one check
        // and the empty wrapper is never dereferenced.
        const pyx::result_t queried =
            PYX_FAILED(made)
                ? made
                : wrapper->QueryInterface(lexicon_host::IParamResolver::IID, asResolver.Ref());
        if (PYX_FAILED(queried))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, queried)
                << "Failed to create param resolver instance";
        // Comes before GetLocalizer, so the manager receives a resolver that already has its
        // default. An empty `resolver` fails the precondition here, before any localizer is
        // requested.
        wrapper->Init(resolver);

        pyx::objptr_t<lexicon_host::ILocalizer> localizer;
        const pyx::result_t got = m_manager->GetLocalizer(pyx::text::ToPyxString(scope), culture,
                                                          asResolver.get(), localizer.Ref());
        if (PYX_FAILED(got))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, got)
                << "Failed to get localizer: "
                << "culture={" << culture.index << ", " << culture.name << ", " << culture.fallback
                << "}, "
                << "scope=" << pyx::text::ToPyxString(scope);
        // The localizer keeps the wrapper as its concrete type, because it needs Init and the
        // wrapper's address; the interface pointer made for the manager is released on return.
        return boost::make_shared<Localizer>(Module(), localizer, wrapper);
    }

private:
    pyx::objptr_t<lexicon_host::ILocalizationManager> m_manager;
};

class LocalizerFactory : public ILocalizerFactory
{
public:
    LocalizerFactory(const boost::shared_ptr<LocalizationManager>& manager,
                     const boost::shared_ptr<ICultureProvider>& provider)
        : m_localizationManager(manager), m_cultureProvider(provider)
    {
        CONTRACT_REQUIRE_NOT_NULL(m_localizationManager);
        CONTRACT_REQUIRE_NOT_NULL(m_cultureProvider);
    }

    boost::shared_ptr<ILocalizer>
    CreateLocalizer(const std::string& scope,
                    const boost::shared_ptr<IParamResolver>& resolver) override
    {
        // One localizer per scope, made under the lock, so that two threads
        // asking for a new scope at once get the same one.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Scopes are compared byte for byte, so "policy" and "Policy" are two entries. A hit
        // returns before the resolver, the culture or the manager is looked at.
        const auto cached = m_cache.find(scope);
        if (cached != m_cache.end())
            return cached->second;
        // Asked anew for each scope that is not cached, so a language that is refused is traced
        // once per new scope and not just once per process.
        const lexicon_host::Culture culture = m_cultureProvider->GetCulture();
        std::u16string wide;
        if (PYX_FAILED(pyx::text::MbToUtf16(scope.data(), scope.data() + scope.size(), wide, 0)))
            throw std::bad_cast();
        boost::shared_ptr<ILocalizer> localizer =
            m_localizationManager->CreateLocalizer(culture, wide, resolver);
        // Reached only when nothing above has thrown; after a failure the next request for the
        // scope tries again from the start.
        if (localizer)
            m_cache.emplace(scope, localizer);
        return localizer;
    }

private:
    const boost::shared_ptr<LocalizationManager> m_localizationManager;
    const boost::shared_ptr<ICultureProvider> m_cultureProvider;
    // Held during the whole creation, including the calls to the culture provider and the manager.
    // It is not recursive, so nothing called from there may ask this factory for a localizer on
    // the same thread.
    std::mutex m_mutex;
    // Entries are never removed: the factory keeps each localizer alive until it is destroyed
    // itself, and callers may hold theirs longer.
    std::map<std::string, boost::shared_ptr<ILocalizer>> m_cache;
};

// Guards the pointer below, not the factory's work; the factory has its own mutex for that.
std::mutex g_factoryMutex;
boost::shared_ptr<ILocalizerFactory> g_LocalizationFactory;

} // namespace

std::string ReadWholeStream(pyx::IIO& stream, const std::u16string& name)
{
    // Needed for the failure messages only.
    const pyx::string16_t text = pyx::text::ToPyxString(name);
    uint64_t size = 0;
    const pyx::result_t sized = stream.GetSize(&size);
    if (PYX_FAILED(sized))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, sized)
            << "Cannot get size for: " << text;
    // Throws instead of cutting off high bits: 4294967295 still passes, while 4294967296 would
    // otherwise become 0 and look like an empty resource.
    const uint32_t count = boost::numeric_cast<uint32_t>(size);
    // A size of 0 gives an empty string; the loop is skipped, the final check compares 0 with 0,
    // and the empty string is returned as a success.
    std::string bytes(count, '\0');
    // A stream may answer a read with part of what was asked (a memory
    // stream answers all of it at once): read on until the size is filled
    // or the stream reports its end.
    uint32_t done = 0;
    // Example with a size of 10: reads of 4, 4 and 2 bytes move `done` to 4, 8 and 10, and the
    // loop ends. If the third read gives 0 bytes, the loop stops at 8 and the check after it
    // throws, so a partly filled string is never returned.
    while (done < count) {
        uint32_t read = 0;
        const pyx::result_t got = stream.Read(&bytes[done], count - done, &read);
        if (PYX_FAILED(got))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, got)
                << "read failed: " << text;
        if (read == 0)
            break;
        // The cap keeps `done` from passing `count`, so `count - done` cannot wrap around. With 8
        // of 10 done, a reported 5 adds only 2.
        done += std::min(read, count - done);
    }
    if (done != count)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "read failed (wrong read size): " << text;
    return bytes;
}

std::u16string NullParamResolver::Resolve(const std::u16string&)
{
    // When the request comes through ParamResolverWrapperImpl::Resolve, this exception is caught
    // there, traced with the parameter's name and turned into a failing code.
    throw std::logic_error("unexpected usage of NullParamResolver");
}

} // namespace localization

namespace services {

bool InitLocalization(pyx::IServiceLocator* locator, const std::u16string& pluginFolder,
                      const std::u16string& skinFolder, const std::string& language)
{
    using namespace localization;
    // Passed to the manager twice below, as its folder and as its neutral folder.
    const std::u16string resources = skinFolder + u"/resources";
    // Made first because the converter and the manager both create their objects from this module
    // and share it.
    auto module = boost::make_shared<PyxModule>(pluginFolder + u"/lexicon_host.so", locator);
    auto converter = boost::make_shared<CultureConverter>(module);
    auto provider = boost::make_shared<CultureProvider>(language, converter);
    auto manager = boost::make_shared<LocalizationManager>(module, resources, resources);
    // Everything that loads or starts something happens before the lock is taken, so a throw up to
    // here leaves the installed factory untouched and other threads never see a half-built one.
    boost::shared_ptr<ILocalizerFactory> factory =
        boost::make_shared<LocalizerFactory>(manager, provider);
    // Declared outside the locked block so that the earlier factory's last reference, if this is
    // it, goes after the mutex is released. Destroying it can release its localizers and the
    // manager, which should not happen under the global lock.
    boost::shared_ptr<ILocalizerFactory> previous;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        previous = g_LocalizationFactory;
        g_LocalizationFactory = factory;
        CONTRACT_INVARIANT_NOT_NULL(g_LocalizationFactory);
    }
    return true;
}

boost::shared_ptr<localization::ILocalizerFactory> GetLocalizerFactory()
{
    // The lock covers the copying of the pointer. The caller's copy keeps the factory alive even
    // if it is replaced or freed right afterwards.
    std::lock_guard<std::mutex> lock(localization::g_factoryMutex);
    return localization::g_LocalizationFactory;
}

boost::shared_ptr<localization::ILocalizer> CreateLocalizer(const std::string& scope)
{
    const boost::shared_ptr<localization::ILocalizerFactory> factory = GetLocalizerFactory();
    CONTRACT_REQUIRE_NOT_NULL(GetLocalizerFactory());
    // The NullParamResolver matters only if this request creates the scope's localizer; for a
    // cached scope it is dropped and the existing default resolver stays.
    boost::shared_ptr<localization::ILocalizer> localizer =
        factory->CreateLocalizer(scope, boost::make_shared<localization::NullParamResolver>());
    CONTRACT_INVARIANT_NOT_NULL(localizer);
    return localizer;
}

void FreeLocalization()
{
    // Declared before the lock, and so destroyed after it: the factory is torn down once the mutex
    // is free. Swapping the two declarations would run that teardown under the lock. With no
    // factory installed, the swap exchanges two empty pointers.
    boost::shared_ptr<localization::ILocalizerFactory> dropped;
    std::lock_guard<std::mutex> lock(localization::g_factoryMutex);
    dropped.swap(localization::g_LocalizationFactory);
}

} // namespace services
} // namespace framework
