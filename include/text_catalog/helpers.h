// The dictionary client of the component modules: opens one dictionary of
// text_catalog in the default language, reads texts by key, fills named
// parameters into them and appends the result to a caller's message list.
//
//     DictionaryClient client(locator);
//     client.Open(u"vzm_policy_converter");
//     ReportLine(messages) << client.MakeFormatter("KEY").AddParameter(u"NAME", name);
//
// Every failure is an exception (pyx exceptions, std::bad_alloc,
// std::bad_cast); the owning component turns it into a result code at its
// interface. A client is used by one thread at a time.
#pragma once

#include <text_catalog/itext_catalog.h>

#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vzm {
namespace text_catalog {

using MessageList = pyx::types::vector_t<pyx::types::string16_t>;

class ParamsFormatter;

class DictionaryClient
{
public:
    // Keeps the locator and takes its tracer; throws GetInterfaceException
    // when the locator has none.
    explicit DictionaryClient(pyx::IServiceLocator* locator);

    // Opens the dictionary `dictionaryId` in the provider's default
    // language. Throws CheckResultFailedException with the locator's or the
    // provider's code.
    void Open(const pyx::types::string16_t& dictionaryId);

    // The text of `key` (UTF-8). Throws CheckResultFailedException with the
    // dictionary's code (0x8000004C for a missing key).
    pyx::types::string16_t GetString(const char* key) const;

    // A formatter over the text of `key`, with no parameters yet.
    ParamsFormatter MakeFormatter(const char* key) const;

    pyx::ITracer* GetTracer() const noexcept { return m_tracer.get(); }
    bool IsOpen() const noexcept { return static_cast<bool>(m_dictionary); }

private:
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<ITextCatalog> m_dictionary;
};

// Fills named parameters into one pattern. A parameter stands between two
// '%'; "%%" and a '%' that ends the pattern stand for one '%'; a '%' without
// a closing one names the parameter up to the end. Names are compared
// exactly.
class ParamsFormatter
{
public:
    ParamsFormatter(pyx::IServiceLocator* locator, pyx::types::string16_t pattern);

    // Appends {name, value}; numbers are written in decimal.
    ParamsFormatter& AddParameter(const char16_t* name, const pyx::types::string16_t& value);
    ParamsFormatter& AddParameter(const char16_t* name, const char16_t* value);
    template <class N, class = std::enable_if_t<std::is_arithmetic<N>::value>>
    ParamsFormatter& AddParameter(const char16_t* name, N value)
    {
        const std::string text = std::to_string(value);
        return AddParameter(name, pyx::types::string16_t(text.begin(), text.end()));
    }

    // The pattern with its parameters filled in. Throws
    // InvalidArgumentException (0x80000046) "ParamsFormatter: Parameter not
    // found: " and the name for a parameter that was not added.
    pyx::types::string16_t Format() const;

    const pyx::types::string16_t& Pattern() const noexcept { return m_pattern; }

private:
    struct Parameter
    {
        pyx::types::string16_t name;
        pyx::types::string16_t value;
    };
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::types::string16_t m_pattern;
    std::vector<Parameter> m_parameters;
};

// One message line: written with <<, appended to the list (when there is
// one) as one entry when the line ends.
class ReportLine
{
public:
    explicit ReportLine(MessageList* messages) noexcept
        : m_messages(messages), m_uncaught(std::uncaught_exceptions())
    {
    }
    ReportLine(const ReportLine&) = delete;
    ReportLine& operator=(const ReportLine&) = delete;
    // Appends the line, unless an exception ends the statement that built
    // it. Memory running out here escapes (std::bad_alloc): the caller's
    // conversion must fail as a whole, not lose a line.
    ~ReportLine() noexcept(false);

    ReportLine& operator<<(const ParamsFormatter& formatter);
    ReportLine& operator<<(const pyx::types::string16_t& text);

private:
    MessageList* m_messages;
    int m_uncaught;
    std::u16string m_line;
};

using Parameters = std::vector<std::pair<const char16_t*, pyx::types::string16_t>>;

// The text of `key` with its parameters. The corrections of a converter
// never depend on its texts: a key the dictionary lacks, a text that names a
// parameter not passed or a text that cannot be converted gives the key
// itself, with a level-300 trace naming the key. Only std::bad_alloc
// escapes.
pyx::types::string16_t LocalizedTextOrKey(const DictionaryClient& client, const char* key,
                                          const Parameters& parameters = {});

// LocalizedTextOrKey appended to `messages` as one line; nothing (and no
// dictionary look-up) when `messages` is null.
void AppendLocalizedLine(const DictionaryClient& client, MessageList* messages, const char* key,
                         const Parameters& parameters = {});

} // namespace text_catalog
} // namespace vzm
