// The file-type filter of the exclusions page as one line of text: the
// extensions separated by white space, an extension with white space of its
// own in double quotes. An extension cannot hold a double quote (the text
// has no escape for one).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace ui {
namespace detail {

// Splits the text one token at a time. Control characters that are no white
// space are removed from the text before it is split, so that none of them
// can hide a quote or join two tokens; those that are white space (tab,
// line feed, vertical tab, form feed, carriage return) separate tokens.
class ExtentionsParser
{
public:
    explicit ExtentionsParser(const QString& source);

    // The next token with its control characters removed (inside quotes
    // the white-space ones remain until here); a null string at the end of
    // the text. A quote without its closing quote breaks the
    // invariant "endPos != -1" (code_contracts exception); the position is
    // then left at the opening quote.
    QString Next();
    int Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_SourceString.length(); }

private:
    QString m_SourceString;
    int m_position = 0;
};

// The non-empty tokens of `text` in order. An unmatched double quote ends
// the parse: the tokens before it are kept and the failure is traced. The
// tokens hold no control character, and JoinExtensions shows every list
// made here as a text that parses to the same list.
QStringList ParseExtensions(const QString& text);

// `extensions` as the page shows them: empty entries left out, an entry with
// white space in double quotes, joined by one blank. An entry that begins
// with a double quote cannot be written so that it reads back; it is left
// out and traced.
QString JoinExtensions(const QStringList& extensions);

} // namespace detail
} // namespace ui
