// The plug-in's side of the localization manager (lexicon_host.so):
// localizers of one scope each, answering texts by key and resource streams,
// handed out by the process-wide localizer factory.
//
//     framework::services::InitLocalization(locator, pluginFolder, skinFolder, "ru");
//     auto localizer = framework::services::CreateLocalizer("policy");
//     std::u16string title = localizer->GetString(u"title");
//
// Localization never raises towards the user interface: a missing text is
// the empty text and a level-300 trace. Every object here is thread-safe.
#pragma once

#include <framework/idisposable.h>

#include <pyx/contracts.h>
#include <pyx/iio.h>
#include <pyx/iservicelocator.h>
#include <pyx/objptr.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace lexicon_host {
struct Culture;
} // namespace lexicon_host

namespace framework {
namespace localization {

// Supplies the values of a text's parameters by name; a parameter it cannot
// supply is reported by throwing a standard exception.
class IParamResolver : public IDisposable
{
public:
    virtual std::u16string Resolve(const std::u16string& name) = 0;
};

// The texts and resources of one scope.
class ILocalizer : public IDisposable
{
public:
    // As GetString(key, defaultKey) / GetString(key), with `resolver`
    // serving the parameters of this call only (nested calls included).
    virtual std::u16string GetString(const std::u16string& key, const std::u16string& defaultKey,
                                     IParamResolver& resolver) = 0;
    virtual std::u16string GetString(const std::u16string& key, IParamResolver& resolver) = 0;
    // The text of `key`, else that of `defaultKey` (whose miss is traced);
    // the empty text when neither exists. Never throws.
    virtual std::u16string GetString(const std::u16string& key,
                                     const std::u16string& defaultKey) = 0;
    // The text of `key`; the empty text and a trace when it has none. Never
    // throws.
    virtual std::u16string GetString(const std::u16string& key) const = 0;
    // The whole resource `key` ("decl/..."); throws when it is missing or
    // cannot be read whole.
    virtual std::string ReadStream(const std::u16string& key) = 0;
    // The resource's stream in `stream`; empty, after a trace, when there is
    // none. Never throws.
    virtual void GetStream(const std::u16string& key, pyx::objptr_t<pyx::IIO>& stream) = 0;
    // Replaces the default resolver; an empty one is the precondition
    // failure on "resolver".
    virtual void SetParamResolver(const boost::shared_ptr<IParamResolver>& resolver) = 0;
};

class ILocalizerFactory : public IDisposable
{
public:
    // The localizer of `scope`, made on the first request with `resolver` as
    // its default resolver; later requests answer the same localizer and
    // ignore their resolver. Throws when the localizer cannot be made (then
    // nothing is cached).
    virtual boost::shared_ptr<ILocalizer>
    CreateLocalizer(const std::string& scope,
                    const boost::shared_ptr<IParamResolver>& resolver) = 0;
};

class ICultureProvider : public IDisposable
{
public:
    virtual lexicon_host::Culture GetCulture() = 0;
};

// The resolver of localizers whose texts need no parameters: every request
// throws "unexpected usage of NullParamResolver".
class NullParamResolver : public IParamResolver
{
public:
    std::u16string Resolve(const std::u16string& name) override;
};

// The whole content of `stream`, of the size it reports, for
// ILocalizer::ReadStream; `name` names the resource in the failures. Reads
// on while the stream answers with part of what was asked. A failed size
// query or read raises pyx::CheckResultFailedException ("Cannot get size
// for: ", "read failed: "), a stream that ends before its size
// pyx::CheckFailedException ("read failed (wrong read size): "), a size
// beyond 32 bits the numeric conversion's overflow.
std::string ReadWholeStream(pyx::IIO& stream, const std::u16string& name);

// A failed call of the manager's localizer.
class Exception : public code_contracts::ContractViolationException
{
public:
    using ContractViolationException::ContractViolationException;
};

} // namespace localization

namespace services {

// Loads pluginFolder + "/lexicon_host.so" with `locator`, starts the manager
// over skinFolder + "/resources" and installs the factory for `language`
// (replacing an earlier one). True; throws on every failure, leaving the
// installed factory as it was. The language is converted when a scope is
// first requested; one the manager does not know is traced and "en" is
// used instead.
bool InitLocalization(pyx::IServiceLocator* locator, const std::u16string& pluginFolder,
                      const std::u16string& skinFolder, const std::string& language);
// The installed factory; empty before InitLocalization and after
// FreeLocalization.
boost::shared_ptr<localization::ILocalizerFactory> GetLocalizerFactory();
// The localizer of `scope` with a NullParamResolver as its default
// resolver. Requires an installed factory ("GetLocalizerFactory()").
boost::shared_ptr<localization::ILocalizer> CreateLocalizer(const std::string& scope);
// Drops the installed factory. Localizers held elsewhere stay usable; the
// library is unloaded after the last object made from it.
void FreeLocalization();

} // namespace services
} // namespace framework
