/*
 * Reads a JSON file of texts into a map of UTF-16 keys and values, and fills the "%name%" places
 * of a single text. Loading checks the file, takes it into memory and lets nlohmann's event parser
 * run over it, while TextSax stores the pairs. The iterator that feeds the parser writes its
 * position into an offset that TextSax shares, and from it a refusal gets its line and column. A
 * refused file leaves no texts behind. Filling is independent of loading: it splits the text, asks
 * the resolver and joins the pieces.
 */
#include "text_file.h"

#include <pyx/results.h>
#include <pyx/textconv.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace lexicon_host {
namespace {

// Turns the parser's events into texts, refusing anything but one flat
// object of string values with distinct non-empty keys. The parser keeps
// the last of repeated keys silently, so they are told here.
class TextSax final : public nlohmann::json_sax<nlohmann::json>
{
public:
    // Both arguments are kept as references and must outlive the parse. `offset` is the variable
    // that the iterator advances, so it has to be the same one.
    TextSax(TextSet& texts, const size_t& offset) : m_texts(texts), m_offset(offset) {}

    bool null() override { return Refuse("a value that is not a string"); }
    bool boolean(bool) override { return Refuse("a value that is not a string"); }
    bool number_integer(number_integer_t) override
    {
        return Refuse("a value that is not a string");
    }
    bool number_unsigned(number_unsigned_t) override
    {
        return Refuse("a value that is not a string");
    }
    bool number_float(number_float_t, const string_t&) override
    {
        return Refuse("a value that is not a string");
    }
    bool binary(binary_t&) override { return Refuse("a value that is not a string"); }
    bool start_object(std::size_t) override
    {
        // The outer object raises the depth from 0 to 1. In {"a": {"b": "c"}} the second object
        // arrives at depth 1 and is refused.
        if (m_depth++ != 0)
            return Refuse("a value that is not a string");
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        return Refuse(m_depth == 0 ? "not an object" : "a value that is not a string");
    }
    bool end_array() override { return true; }
    // The key's event comes before that of its value, so the converted key waits in m_key until
    // string() takes it.
    bool key(string_t& key) override
    {
        if (key.empty())
            return Refuse("an empty key");
        if (!ToUtf16(key, m_key))
            return false;
        if (m_texts.count(m_key))
            return Refuse("a duplicate key \"" + key + "\"");
        return true;
    }
    bool string(string_t& value) override
    {
        // Reached at depth 0 when the whole file is a single string.
        if (m_depth == 0)
            return Refuse("not an object");
        std::u16string text;
        if (!ToUtf16(value, text))
            return false;
        m_texts.emplace(std::move(m_key), std::move(text));
        // After the move the content of m_key is unspecified, so it is emptied.
        m_key.clear();
        return true;
    }
    // Syntax errors found by the parser itself come here with their own message and position. A
    // reason already noted is kept.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override
    {
        if (!m_refused) {
            m_refused = true;
            m_message = error.what();
            m_at = position;
        }
        return false;
    }

    bool Refused() const { return m_refused; }
    const std::string& Message() const { return m_message; }
    size_t At() const { return m_at; }

private:
    bool ToUtf16(const std::string& utf8, std::u16string& out)
    {
        out.clear();
        if (PYX_FAILED(pyx::text::Utf8ToUtf16(utf8.data(), utf8.data() + utf8.size(), out, 0)))
            return Refuse("text that is not valid UTF-8");
        return true;
    }
    // Keeps only the first reason and its place. The result is always false, which a handler
    // returns to stop the parser.
    bool Refuse(const std::string& message)
    {
        if (!m_refused) {
            m_refused = true;
            m_message = message;
            m_at = m_offset;
        }
        return false;
    }

    TextSet& m_texts;
    const size_t& m_offset;
    std::u16string m_key;
    int m_depth = 0;
    bool m_refused = false;
    std::string m_message;
    size_t m_at = 0;
};

// A forward iterator over the file's bytes that publishes how far the parser
// has read, so that refusals found in the parser's events have a place.
struct CountingIterator
{
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    const char* begin;
    // A pointer, so that all copies the parser makes of the iterator report to the same variable.
    size_t* offset;

    reference operator*() const { return *at; }
    CountingIterator& operator++()
    {
        ++at;
        *offset = size_t(at - begin);
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        // Goes through the prefix form, so this way of advancing publishes the offset too.
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
    bool operator!=(const CountingIterator& other) const { return at != other.at; }
};

void Place(const std::string& bytes, size_t offset, TextFileError& error)
{
    error.line = 1;
    error.column = 1;
    for (size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++error.line;
            error.column = 1;
        } else {
            ++error.column;
        }
    }
}

} // namespace

bool LoadTextFile(const std::string& path, TextSet& texts, TextFileError& error)
{
    texts.clear();
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        // ENOTDIR means that a part of the path is a file and not a folder; the text file is then
        // missing as well. `texts` is already empty.
        if (errno == ENOENT || errno == ENOTDIR)
            return true;
        // Here and in the other refusals before parsing, line and column keep their 0, as no
        // single place is at fault.
        error.message = "the file cannot be read";
        return false;
    }
    // Must come before the file is opened: opening a FIFO would wait for a writer.
    if (!S_ISREG(info.st_mode)) {
        error.message = "not a regular file";
        return false;
    }
    if (uint64_t(info.st_size) > kMaxTextFileBytes) {
        error.message = "larger than 8 MiB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    // A failed opening shows up here as well. An empty file passes, and the parser then refuses
    // the empty content.
    if (!in.good() && !in.eof()) {
        error.message = "the file cannot be read";
        return false;
    }
    const std::string bytes = content.str();
    // Checked again on what was read, as the file may have grown since stat.
    if (bytes.size() > kMaxTextFileBytes) {
        error.message = "larger than 8 MiB";
        return false;
    }
    size_t offset = 0;
    TextSax sax(texts, offset);
    const CountingIterator first{bytes.data(), bytes.data(), &offset};
    const CountingIterator last{bytes.data() + bytes.size(), bytes.data(), &offset};
    // The parser also insists on the end of the input, so anything but white space after the
    // object is an error.
    const bool parsed = nlohmann::json::sax_parse(first, last, &sax);
    if (parsed && !sax.Refused())
        return true;
    // Pairs stored before the refusal are dropped, so the caller cannot take half a file for a
    // whole one.
    texts.clear();
    error.message = sax.Refused() ? sax.Message() : "not valid JSON";
    Place(bytes, sax.Refused() ? sax.At() : offset, error);
    return false;
}

// Works in three steps: split the text, ask for the names, join the pieces. A value is not scanned
// again, so a value that itself contains "%b%" appears as it is.
std::u16string FillParameters(const std::u16string& text, IParamResolver* resolver)
{
    auto isNameChar = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'.';
    };
    // Pieces of the text: literal runs and parameter names, in order.
    struct Piece
    {
        bool parameter;
        std::u16string text;
    };
    std::vector<Piece> pieces;
    std::vector<std::u16string> names;
    std::u16string literal;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'%') {
            literal += text[i++];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            literal += u'%';
            i += 2;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        // Not a placeholder if the name is empty, runs to the end of the text or stops at
        // something other than "%". Only the "%" is taken as literal, and scanning resumes right
        // after it: in "50%a and %" both signs stay.
        if (end == i + 1 || end == text.size() || text[end] != u'%') {
            literal += text[i++];
            continue;
        }
        pieces.push_back({false, std::move(literal)});
        literal.clear();
        // For "%a%" at i = 0, `end` is 2 and the name is the one character between.
        std::u16string name = text.substr(i + 1, end - i - 1);
        bool known = false;
        for (const auto& seen : names)
            known = known || seen == name;
        if (!known)
            names.push_back(name);
        pieces.push_back({true, std::move(name)});
        // The closing "%" is used up and cannot open another name: "%a%b%" is the name a followed
        // by the literal "b%".
        i = end + 1;
    }
    // The rest after the last placeholder, possibly empty.
    pieces.push_back({false, std::move(literal)});

    std::unordered_map<std::u16string, std::u16string> values;
    if (resolver) {
        for (const auto& name : names) {
            pyx::string16_t asked(name.data(), uint32_t(name.size()));
            pyx::string16_t value;
            if (PYX_SUCCEEDED(resolver->Resolve(asked, value)))
                values.emplace(name, std::u16string(value.data(), value.size()));
        }
    }
    std::u16string filled;
    for (const auto& piece : pieces) {
        if (!piece.parameter) {
            filled += piece.text;
            continue;
        }
        // A name without a value gets its two signs back and reads just as in the source.
        const auto value = values.find(piece.text);
        if (value != values.end())
            filled += value->second;
        else
            filled += u"%" + piece.text + u"%";
    }
    return filled;
}

} // namespace lexicon_host
