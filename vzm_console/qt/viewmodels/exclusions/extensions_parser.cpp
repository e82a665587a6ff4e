/*
 * Converts between a line of text and a list of file extensions. The parser walks its own cleaned
 * copy of the text with one position, which each successful token moves forward; ParseExtensions()
 * drives it to the end and collects what is not empty. JoinExtensions() goes the other way and
 * adds quotes where the parser would otherwise split an entry. The two must agree on what white
 * space is, so they share one pattern.
 */
#include <qt/viewmodels/exclusions/extensions_parser.h>

#include <framework/ui/base/qt_trace.h>

#include <pyx/contracts.h>
#include <pyx/itracer.h>

#include <QtCore/QRegularExpression>

namespace ui {
namespace detail {

namespace {

const QRegularExpression& NonWhiteSpace()
{
    static const QRegularExpression pattern(QStringLiteral("[^\\s]"));
    return pattern;
}

const QRegularExpression& WhiteSpace()
{
    static const QRegularExpression pattern(QStringLiteral("[\\s]"));
    return pattern;
}

const QRegularExpression& ControlCharacters()
{
    static const QRegularExpression pattern(QStringLiteral("[\\x00-\\x1F]"));
    return pattern;
}

// The controls that the splitting does not take for white space.
const QRegularExpression& ControlCharactersButWhiteSpace()
{
    // Leaves out \x09 to \x0D, the five controls that \s matches.
    static const QRegularExpression pattern(QStringLiteral("[\\x00-\\x08\\x0E-\\x1F]"));
    return pattern;
}

} // namespace

ExtentionsParser::ExtentionsParser(const QString& source) : m_SourceString(source)
{
    // Done before any token is read, so positions refer to the cleaned text and not to the
    // caller's.
    m_SourceString.remove(ControlCharactersButWhiteSpace());
}

// For exe "a b" the first call finds the blank at 3, returns exe and leaves the position at 4. The
// second starts on the quote at 4, finds its partner at 8, returns a b and stops at 9, the end.
QString ExtentionsParser::Next()
{
    if (m_position >= m_SourceString.length())
        return QString();
    const int start = m_SourceString.indexOf(NonWhiteSpace(), m_position);
    if (start < 0) {
        // Only white space is left. Without the jump to the end AtEnd() would stay false and a
        // caller's loop would never finish.
        m_position = m_SourceString.length();
        return QString();
    }
    QString token;
    if (m_SourceString.at(start) == QLatin1Char('"')) {
        const int beginPos = start + 1;
        // Fails when the opening quote is the last character of the text.
        CONTRACT_INVARIANT(beginPos < m_SourceString.length());
        const int endPos = m_SourceString.indexOf(QLatin1Char('"'), beginPos);
        CONTRACT_INVARIANT(endPos != -1);
        token = m_SourceString.mid(beginPos, endPos - beginPos);
        // No white space is needed after a closing quote: "a"b yields the two tokens a and b.
        m_position = endPos + 1;
    } else {
        // A quote inside an unquoted token is an ordinary character, so a"b stays one token.
        const int end = m_SourceString.indexOf(WhiteSpace(), start);
        if (end < 0) {
            token = m_SourceString.mid(start);
            m_position = m_SourceString.length();
        } else {
            token = m_SourceString.mid(start, end - start);
            m_position = end + 1;
        }
    }
    return token.remove(ControlCharacters());
}

QStringList ParseExtensions(const QString& text)
{
    QStringList tokens;
    ExtentionsParser parser(text);
    // The list is declared outside the try block, so the tokens collected before a failure are
    // still returned.
    try {
        while (!parser.AtEnd()) {
            const QString token = parser.Next();
            // Skips the empty token of a "" pair and the null one that trailing blanks produce.
            if (!token.isEmpty())
                tokens.append(token);
        }
    } catch (...) {
        framework::ui::TraceCaught("Failed to parse extension: " + text.toStdString() +
                                   "\nat pos: " + std::to_string(parser.Position()) + "\n");
    }
    return tokens;
}

QString JoinExtensions(const QStringList& extensions)
{
    QStringList shown;
    for (const QString& extension : extensions) {
        if (extension.isEmpty())
            continue;
        // Decides about the quotes: a b has to be shown as "a b", while a"b holds no white space
        // and can stand as it is.
        const bool hasWhiteSpace = extension.contains(WhiteSpace());
        // A quote opens a quoted token; inside one it would close it early.
        if (extension.startsWith(QLatin1Char('"')) ||
            (hasWhiteSpace && extension.contains(QLatin1Char('"')))) {
            framework::ui::TraceUi(pyx::trace_level::Warning,
                                   "FileExclusionListViewModel: extension \"", extension,
                                   "\" cannot be shown in the extension text");
            continue;
        }
        shown.append(hasWhiteSpace ? QLatin1Char('"') + extension + QLatin1Char('"') : extension);
    }
    return shown.join(QLatin1Char(' '));
}

} // namespace detail
} // namespace ui
