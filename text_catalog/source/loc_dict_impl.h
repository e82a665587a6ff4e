// The dictionary engine: the entries and language rules read from the
// dictionary and rules files, the cache of compiled placeholders, and the
// formatting of messages with named parameters.
#pragma once

#include "model.h"

#include <pyx/exceptions.h>
#include <pyx/itracer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace loc_dict {

// The parse error of the engine, with the position of the error.
class ExpectationFailure : public pyx::ExceptionBase<ExpectationFailure, pyx::Exception>
{
public:
    ExpectationFailure(Text text, std::string file, int32_t line, int32_t column)
        : ExceptionBase(__FILE__, __LINE__), m_text(std::move(text)), m_file(std::move(file)),
          m_line(line), m_column(column)
    {
    }
    const char* what() const noexcept override { return "ExpectationFailure"; }

    // The input at the error: the current line of a file, or the text parsed.
    const Text& text() const noexcept { return m_text; }
    // The file name as given to the reader; empty when no file was read.
    const std::string& file() const noexcept { return m_file; }
    // 1-based; -1 when unknown.
    int32_t line() const noexcept { return m_line; }
    int32_t column() const noexcept { return m_column; }

    // "parse error at ", the file and line when known, the column, the
    // quoted text and a caret line under the column.
    std::string ParseErrorText() const;

private:
    Text m_text;
    std::string m_file;
    int32_t m_line;
    int32_t m_column;
};

// The source of named parameter values of one formatting call.
class LocDictParams
{
public:
    // The value of `name`, or false when the source has none.
    virtual bool Get(const Text& name, Text& value) const = 0;

protected:
    ~LocDictParams() = default;
};

namespace detail {

// Evaluates an expression with n bound to `n`; nothing for a division or
// remainder by zero or the quotient of INT_MIN by -1.
std::optional<ExprValue> Evaluate(const Expr& expr, int32_t n) noexcept;

// The integer reading of a parameter value: leading C white space, an
// optional sign and digits fitting 32 bits signed, nothing after.
std::optional<int32_t> IntegerReading(const Text& value) noexcept;

// Appends `text` with its value marker ("$#", else "$$") replaced by `value`.
void AppendWithSubstitution(const Text& text, const Text& value, Text& out);

class LocDictImpl
{
public:
    LocDictImpl() = default;
    LocDictImpl(const LocDictImpl&) = delete;
    LocDictImpl& operator=(const LocDictImpl&) = delete;

    // Reads one dictionary or rules file (its whole content) into the engine.
    // Entries and blocks go to AddEntry and AddBlock in file order. A line
    // that fits no form is skipped with a level-500 trace. Throws
    // ExpectationFailure for a malformed block and std::range_error for bytes
    // that are not UTF-8; what was read before stays in the engine.
    bool ParseStream(const char* data, size_t size, const std::string& fileName,
                     pyx::ITracer* tracer);

    void AddEntry(Text key, Text value);
    // Hands a block to the reader of its kind ("Plural-Forms", "DateTime",
    // "Date", "Time"); other blocks are ignored. Throws ExpectationFailure.
    void AddBlock(const Text& text);
    void ReadPluralRule(const Text& text);

    // The raw value of `key`. Safe from any number of threads once loading
    // is over; loading and look-ups never overlap.
    bool GetString(const Text& key, Text& value) const;

    // The value of `key` formatted with `params`; entry references are
    // looked up in `references`. False when the key is absent; `out` is then
    // untouched. Throws ExpectationFailure for a placeholder that cannot be
    // parsed, leaving `out` untouched.
    bool GetFormattedString(const LocDictParams& params, const LocDictImpl& references,
                            const Text& key, Text& out);

    // The cached compiled form of placeholder text `text`, or null when it
    // holds no name. The record stays valid as long as the engine.
    const NamedParam* CompilePlaceholder(const Text& text);

    const NamedParam& PluralRule() const noexcept { return m_pluralRule; }
    const std::optional<DateTimeFormat>& DateFormat() const noexcept { return m_dateFormat; }
    const std::optional<DateTimeFormat>& TimeFormat() const noexcept { return m_timeFormat; }
    const std::optional<DateTimeFormat>& DateTimeFormatOf() const noexcept
    {
        return m_dateTimeFormat;
    }

    // Test seams: how often the placeholder parser ran, and the cache size.
    uint32_t PlaceholderParses() const noexcept { return m_parses.load(); }
    size_t CachedPlaceholders() const;

private:
    // Tests the cases of `param` against `value`; true when one applied.
    bool ApplyCases(const NamedParam& param, const Text& value, Text& out) const;
    bool MatchDateTime(DateTimeTag tag, const Text& caseText, const Text& value, Text& out) const;
    void ReadFormat(const Text& text, std::optional<DateTimeFormat>& target);

    struct TextHash
    {
        size_t operator()(const Text& text) const noexcept;
    };

    // Guards the placeholder cache: look-ups share it, an insertion excludes
    // them. Never taken twice by one call, nor together with another
    // engine's.
    mutable std::shared_mutex m_mutex;
    std::unordered_map<Text, Text, TextHash> m_entries;
    std::unordered_map<Text, std::unique_ptr<NamedParam>, TextHash> m_cache;
    NamedParam m_pluralRule;
    std::optional<DateTimeFormat> m_dateFormat;
    std::optional<DateTimeFormat> m_timeFormat;
    std::optional<DateTimeFormat> m_dateTimeFormat;
    std::atomic<uint32_t> m_parses{0};
};

} // namespace detail
} // namespace loc_dict
