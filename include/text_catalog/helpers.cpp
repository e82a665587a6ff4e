/*
 * Looks up texts by key in a dictionary and fills named parameters into them. A client must open a
 * dictionary before it can read; the text read becomes the pattern of a formatter, which takes its
 * parameters first and substitutes them when formatted. Failures on this path travel as
 * exceptions. The two free functions at the end wrap it for reports: they trace a text that fails
 * and go on with its key.
 */
#include "helpers.h"

#include <text_catalog/itext_catalog_provider.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <algorithm>
#include <new>
#include <typeinfo>

namespace vzm {
namespace text_catalog {
namespace {

constexpr char kSourceFile[] = "include/text_catalog/helpers.cpp";

// Conversion failures: out of memory as std::bad_alloc, anything else as
// std::bad_cast.
void CheckConverted(pyx::result_t result)
{
    // Tested first, because the general check below would turn exhausted memory into
    // std::bad_cast, which LocalizedTextOrKey absorbs while it lets std::bad_alloc through.
    if (result == pyx::eOutOfMemory)
        throw std::bad_alloc();
    if (PYX_FAILED(result))
        throw std::bad_cast();
}

pyx::types::string16_t Utf8ToUtf16(const char* text)
{
    pyx::types::string16_t out;
    const char* end = text + std::char_traits<char>::length(text);
    CheckConverted(pyx::text::Utf8ToUtf16(text, end, out, 0));
    return out;
}

// The range lies inside a pattern and has no terminator, so equal lengths are required before the
// characters are compared.
bool SameText(const pyx::types::string16_t& a, const char16_t* first, const char16_t* last)
{
    return a.size() == static_cast<size_t>(last - first) &&
           std::char_traits<char16_t>::compare(a.data(), first, a.size()) == 0;
}

} // namespace

DictionaryClient::DictionaryClient(pyx::IServiceLocator* locator)
    : m_locator(locator), m_tracer(pyx::GetInterface<pyx::ITracer>(locator))
{
}

// The member is replaced only after both calls have succeeded, so a failed Open leaves a
// dictionary opened earlier in use.
void DictionaryClient::Open(const pyx::types::string16_t& dictionaryId)
{
    pyx::objptr_t<ITextCatalogProvider> provider;
    pyx::result_t res = pyx::GetInterface(m_locator.get(), 0, provider.Ref());
    if (PYX_FAILED(res))
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, res)
            << "Can`t get ITextCatalogProvider";
    pyx::objptr_t<ITextCatalog> dictionary;
    res = provider->GetDefaultDictionary(dictionaryId, dictionary.Ref());
    // Success without a dictionary counts as a failure too, reported as eUnexpected because the
    // provider's own code would say success.
    if (PYX_FAILED(res) || !dictionary)
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__,
                                              PYX_FAILED(res) ? res : pyx::eUnexpected)
            << "Can`t get default ITextCatalog [dict_id=" << dictionaryId << "]";
    m_dictionary = std::move(dictionary);
}

pyx::types::string16_t DictionaryClient::GetString(const char* key) const
{
    if (!m_dictionary)
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, pyx::eUnexpected)
            << "Can`t get string for key [" << key << "]: no dictionary";
    pyx::types::string16_t value;
    const pyx::result_t res = m_dictionary->GetString(Utf8ToUtf16(key), value);
    if (PYX_FAILED(res))
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, res)
            << "Can`t get string for key [" << key << "]";
    return value;
}

ParamsFormatter DictionaryClient::MakeFormatter(const char* key) const
{
    return ParamsFormatter(m_locator.get(), GetString(key));
}

ParamsFormatter::ParamsFormatter(pyx::IServiceLocator* locator, pyx::types::string16_t pattern)
    : m_locator(locator), m_pattern(std::move(pattern))
{
}

// Duplicate names are kept and Format takes the first match: N added as 1 and then as 2 gives 1.
ParamsFormatter& ParamsFormatter::AddParameter(const char16_t* name,
                                               const pyx::types::string16_t& value)
{
    m_parameters.push_back(Parameter{pyx::types::string16_t(name), value});
    return *this;
}

ParamsFormatter& ParamsFormatter::AddParameter(const char16_t* name, const char16_t* value)
{
    return AddParameter(name, pyx::types::string16_t(value));
}

// Scans once from left to right, copying plain text up to each '%'. With N set to 8, "50%% of %N%"
// becomes "50% of 8". Inserted values are not scanned again, so a '%' inside a value stays as it
// is.
pyx::types::string16_t ParamsFormatter::Format() const
{
    pyx::types::string16_t result;
    const char16_t* at = m_pattern.data();
    const char16_t* const end = at + m_pattern.size();
    while (at != end) {
        const char16_t* open = std::find(at, end, u'%');
        result.append(at, static_cast<uint32_t>(open - at));
        if (open == end)
            break;
        const char16_t* nameBegin = open + 1;
        const char16_t* close = std::find(nameBegin, end, u'%');
        // Also true when '%' is the last character, since both pointers then stand at the end:
        // "5%" gives "5%".
        if (nameBegin == close) {
            result.push_back(u'%');
        } else {
            const Parameter* found = nullptr;
            for (const Parameter& parameter : m_parameters)
                if (SameText(parameter.name, nameBegin, close)) {
                    found = &parameter;
                    break;
                }
            if (!found) {
                pyx::types::string16_t message(u"ParamsFormatter: Parameter not found: ");
                message.append(nameBegin, static_cast<uint32_t>(close - nameBegin));
                throw pyx::InvalidArgumentException(kSourceFile, __LINE__, message);
            }
            result.append(found->value);
        }
        // An unclosed name has run to the end; stepping past it would make the loop miss its stop.
        at = close == end ? end : close + 1;
    }
    return result;
}

ReportLine::~ReportLine() noexcept(false)
{
    // Compared with the count taken at construction, not with zero, so a line built while an
    // earlier exception is unwinding is still appended.
    if (!m_messages || std::uncaught_exceptions() > m_uncaught)
        return;
    // Texts here are UTF-16 already: there is no conversion that could fail.
    m_messages->push_back(
        pyx::types::string16_t(m_line.data(), static_cast<uint32_t>(m_line.size())));
}

ReportLine& ReportLine::operator<<(const ParamsFormatter& formatter)
{
    return *this << formatter.Format();
}

ReportLine& ReportLine::operator<<(const pyx::types::string16_t& text)
{
    m_line.append(text.data(), text.size());
    return *this;
}

pyx::types::string16_t LocalizedTextOrKey(const DictionaryClient& client, const char* key,
                                          const Parameters& parameters)
{
    // Formatting belongs inside the try, because a missing parameter shows only there; the partly
    // filled text is dropped and the whole key returned.
    try {
        ParamsFormatter formatter = client.MakeFormatter(key);
        for (const auto& parameter : parameters)
            formatter.AddParameter(parameter.first, parameter.second);
        return formatter.Format();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const pyx::Exception& error) {
        pyx::detail::TraceLine(client.GetTracer(), pyx::trace_level::Error, "Text \"", key,
                               "\" cannot be localized, the key stands in: ", error);
    } catch (const std::bad_cast&) {
        pyx::detail::TraceLine(client.GetTracer(), pyx::trace_level::Error, "Text \"", key,
                               "\" cannot be localized, the key stands in: bad text conversion");
    }
    return Utf8ToUtf16(key);
}

void AppendLocalizedLine(const DictionaryClient& client, MessageList* messages, const char* key,
                         const Parameters& parameters)
{
    if (!messages)
        return;
    // The line object exists before the look-up starts; if that throws, its destructor sees the
    // additional exception and appends nothing.
    ReportLine(messages) << LocalizedTextOrKey(client, key, parameters);
}

} // namespace text_catalog
} // namespace vzm
