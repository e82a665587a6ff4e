/*
 * Turns XML text into a pugixml tree fit to serve as a storage, looks up its elements and
 * attributes by storage name, and writes it back to a stream or file. Parse checks the characters,
 * indexes line positions, parses, and then refuses trees a storage cannot express; a Document is
 * handed out only when all of that succeeded. The order matters, as parsing in place overwrites
 * m_source. Live XmlNode objects hang in a list headed by m_nodes, so that those in a subtree can
 * be detached together. Name indexes grow on demand and are kept current through AddedAttribute
 * and AddedChild.
 */
#include "xml_document.h"

#include "xml_files.h"
#include "xml_text.h"

#include <pyx/results.h>
#include <pyx/trace.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace pyx_host {
namespace xml {

namespace {

using pyx::result_t;

// Comments and processing instructions are kept so that a document that is
// read and written again loses nothing; the DOCTYPE is parsed only to be
// refused. Entities other than the five predefined ones and character
// references are never expanded by pugixml. Parsing as a fragment keeps
// text beside the root element, so that it can be refused rather than
// dropped.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_ws_pcdata_single |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
                                   pugi::parse_doctype | pugi::parse_fragment;

// The text begins with "<?xml", after a byte order mark at most.
bool StartsWithDeclaration(const std::string& text) noexcept
{
    // Comparing clamps to the text's length, so texts shorter than three or five bytes simply do
    // not match. White space before "<?xml" gives false as well.
    const size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return text.compare(start, 5, "<?xml") == 0;
}

bool IsUtf8Encoding(const char* name) noexcept
{
    // ASCII text is valid UTF-8 byte for byte, so documents declaring it can go through the same
    // parser. Case is ignored: "UTF-8" matches.
    static const char* const kNames[] = {"utf-8", "utf8", "us-ascii", "ascii"};
    for (const char* known : kNames)
        if (strcasecmp(name, known) == 0)
            return true;
    return false;
}

// Why an element's own markup cannot be a storage node, or null.
const char* ElementFault(const pugi::xml_node& element)
{
    // Runs for every element of a document, so the usual case is kept cheap: up to 16 attributes
    // are compared in pairs, at most 16 * 15 / 2 = 120 comparisons, from arrays on the stack.
    // Larger elements go through a hash set.
    if (!IsXmlName(element.name()))
        return "an element name is no XML name";
    // Two attributes naming one value would answer differently by index and
    // by name. Names without an escape are their own storage name.
    constexpr uint32_t kPairwiseLimit = 16;
    const char* names[kPairwiseLimit];
    bool escaped[kPairwiseLimit];
    uint32_t count = 0;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (!IsXmlName(name))
            return "an attribute name is no XML name";
        // "_x_" is the name of the element's text.
        if (std::strcmp(name, "_x_") == 0)
            return "an attribute is named like the element text";
        // Counting goes on past the limit though nothing more is stored; the total decides below
        // whether the arrays hold all the names.
        if (count < kPairwiseLimit) {
            names[count] = name;
            escaped[count] = std::strstr(name, "_x") != nullptr;
        }
        ++count;
    }
    if (count < 2)
        return nullptr;
    if (count <= kPairwiseLimit) {
        std::string a;
        std::string b;
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t j = i + 1; j < count; ++j) {
                bool same;
                // Plain bytes may be compared only if neither name can hold an escape. If one of
                // them might, both are decoded, because two different spellings can stand for one
                // storage name.
                if (!escaped[i] && !escaped[j]) {
                    same = std::strcmp(names[i], names[j]) == 0;
                } else {
                    DecodeName(names[i], a);
                    DecodeName(names[j], b);
                    same = a == b;
                }
                if (same)
                    return "an element has two attributes of one name";
            }
        return nullptr;
    }
    // Reached with 17 attributes or more. The arrays hold just the first 16, so the attributes are
    // walked again from the start.
    std::unordered_set<std::string> seen;
    std::string decoded;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        DecodeName(attribute.name(), decoded);
        if (!seen.insert(decoded).second)
            return "an element has two attributes of one name";
    }
    return nullptr;
}

// Why the parsed tree cannot be a storage, or null: text or a second
// element beside the root, elements nested deeper than kMaxDepth, names
// that are no XML names, and attributes that collide.
const char* TreeFault(const pugi::xml_document& document)
{
    // Parsing as a fragment lets pugixml accept several top-level elements and loose text, so the
    // rule of one root has to be enforced here.
    bool rootSeen = false;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (IsText(node))
            return "text stands outside the root element";
        if (node.type() == pugi::node_pi && strcasecmp(node.name(), "xml") == 0)
            return "the XML declaration does not start the document";
        if (node.type() != pugi::node_element)
            continue;
        if (rootSeen)
            return "the document has a second root element";
        rootSeen = true;
    }
    const pugi::xml_node root = document.document_element();
    if (!root)
        return "the document has no root element";
    // Depth first without recursion: the depth of the tree costs no stack.
    uint32_t depth = 1;
    // Walks down to the first child element, else on to the next sibling, else up until a sibling
    // turns up. For <a><b/><c/></a>: a at depth 1, b at 2, c still at 2, then back up to a at 1,
    // where the walk ends.
    pugi::xml_node element = root;
    for (;;) {
        if (const char* fault = ElementFault(element))
            return fault;
        pugi::xml_node next = element.first_child();
        while (next && next.type() != pugi::node_element)
            next = next.next_sibling();
        if (next) {
            // The root counts as depth 1, so a tree exactly kMaxDepth deep passes and one more
            // level is refused.
            if (++depth > kMaxDepth)
                return "elements are nested too deep";
            element = next;
            continue;
        }
        for (;;) {
            next = element.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (next)
                break;
            // Back at the root without a sibling to visit, each element has been checked. This
            // test must precede the step to the parent, which would leave the root element for the
            // document node.
            if (element == root)
                return nullptr;
            element = element.parent();
            --depth;
        }
        if (element == root)
            return nullptr;
        element = next;
    }
}

bool IsAncestorOrSelf(const pugi::xml_node& ancestor, pugi::xml_node node) noexcept
{
    // Climbs through the parents, so the cost is the depth of the node and not the size of the
    // ancestor's subtree.
    for (; node; node = node.parent())
        if (node == ancestor)
            return true;
    return false;
}

// Searches shorter than this stay linear.
constexpr size_t kIndexThreshold = 32;

} // namespace

// One pass over the text, eight bytes at a time where none of them ends a
// line or belongs to a character of more than one byte. Gives up (false)
// once the index would pass half the text's size.
bool Document::IndexPositions()
{
    const size_t size = m_source.size();
    // Positions are stored in 32 bits to keep the index small; longer texts do without one.
    if (size > UINT32_MAX)
        return false;
    const unsigned char* const text = reinterpret_cast<const unsigned char*>(m_source.data());
    // Entries take four bytes, so 8000 bytes of text allow 8000 / 2 / 4 = 1000 entries, lines and
    // continuation bytes together. A text of one to seven bytes has a budget of 0 and ends up
    // without an index, as the first line alone takes an entry.
    const size_t budget = size / 2 / sizeof(uint32_t);
    // A byte order mark is no character of the first line.
    m_lineIndex.push_back(m_source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // Tells whether any of the eight bytes equals the given one. The xor turns an equal byte into
    // 0, and subtracting 1 from each byte then sets the high bit of a zero byte; ~x rules out
    // bytes whose high bit was set before.
    auto hasByte = [](uint64_t word, unsigned char byte) {
        const uint64_t x = word ^ (kOnes * byte);
        return ((x - kOnes) & ~x & kHigh) != 0;
    };
    size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            uint64_t word;
            // Copying avoids a misaligned read through a uint64_t pointer.
            std::memcpy(&word, text + i, sizeof word);
            if ((word & kHigh) == 0 && !hasByte(word, '\n') && !hasByte(word, '\r')) {
                i += 8;
                continue;
            }
        }
        // Looks at this block byte by byte, at most eight of them, then goes back to the fast
        // test.
        const size_t end = std::min(size, i + 8);
        for (; i < end; ++i) {
            const unsigned char c = text[i];
            // A CR LF pair counts once, at the LF: in "a\r\nb" the second line starts at 3. A CR
            // on its own, also as the last byte, ends a line too.
            if (c == '\n' || (c == '\r' && (i + 1 == size || text[i + 1] != '\n')))
                m_lineIndex.push_back(static_cast<uint32_t>(i + 1));
            else if ((c & 0xC0) == 0x80 && i >= m_lineIndex.front())
                m_continuations.push_back(static_cast<uint32_t>(i));
        }
        // Tested after each block read byte by byte, so the budget is passed by a few entries at
        // most.
        if (m_lineIndex.size() + m_continuations.size() > budget) {
            // Swapping with an empty vector frees the memory, which clear() need not do. m_indexed
            // stays false, so PositionOf scans m_source instead.
            std::vector<uint32_t>().swap(m_lineIndex);
            std::vector<uint32_t>().swap(m_continuations);
            return false;
        }
    }
    m_indexed = true;
    return true;
}

void Document::PositionOf(size_t offset, uint32_t& row, uint32_t& column)
{
    // This branch uses the index and the size of m_source but not its bytes, which parsing in
    // place has overwritten by the time a parse error is reported.
    if (m_indexed) {
        offset = std::min(offset, m_source.size());
        // An offset inside a byte order mark is the first line's start.
        const auto after = std::upper_bound(m_lineIndex.begin(), m_lineIndex.end(), offset);
        const auto line = after == m_lineIndex.begin() ? after : after - 1;
        offset = std::max<size_t>(offset, *line);
        row = static_cast<uint32_t>(line - m_lineIndex.begin() + 1);
        // Columns count characters, not bytes.
        const auto from = std::lower_bound(m_continuations.begin(), m_continuations.end(), *line);
        // Both searches work because the positions were appended in rising order. With a line
        // start of 4, an offset of 10 and two continuation bytes between them, the column is 10 -
        // 4 - 2 + 1 = 5.
        const auto to = std::lower_bound(from, m_continuations.end(), offset);
        column = static_cast<uint32_t>(offset - *line - static_cast<size_t>(to - from) + 1);
        return;
    }
    // Without an index the line starts are collected on the first request and then kept. The list
    // holds at least the first line once built, so empty means not built yet. This needs m_source
    // to be unchanged.
    if (m_lineStarts.empty()) {
        size_t start = 0;
        // A byte order mark is no character of the first line.
        if (m_source.compare(0, 3, "\xEF\xBB\xBF") == 0)
            start = 3;
        m_lineStarts.push_back(start);
        for (size_t i = 0; i < m_source.size(); ++i) {
            if (m_source[i] == '\n' ||
                (m_source[i] == '\r' && (i + 1 == m_source.size() || m_source[i + 1] != '\n')))
                m_lineStarts.push_back(i + 1);
        }
    }
    offset = std::min(offset, m_source.size());
    const auto line = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset) - 1;
    row = static_cast<uint32_t>(line - m_lineStarts.begin() + 1);
    // Columns count characters, not bytes.
    uint32_t characters = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped. For the bytes C3 A9 0A 61
    // 62, offset 4 lies on the line that starts at 3, which gives row 2, column 2.
    for (size_t i = *line; i < offset; ++i)
        if ((static_cast<unsigned char>(m_source[i]) & 0xC0) != 0x80)
            ++characters;
    column = characters + 1;
}

// Puts the node at the head of the list in constant time. The links live in the node's m_extra,
// which must exist by now. A node already listed must not be registered again, as its old links
// would be overwritten.
void Document::Register(XmlNode* node) noexcept
{
    XmlNode::Extra& links = *node->m_extra;
    links.registered = true;
    links.previous = nullptr;
    links.next = m_nodes;
    if (m_nodes)
        m_nodes->m_extra->previous = node;
    m_nodes = node;
}

void Document::Unregister(XmlNode* node) noexcept
{
    XmlNode::Extra& links = *node->m_extra;
    // No previous node means this one is the head, so m_nodes moves on. Calling this for a node
    // that is not in the list would therefore replace the head with that node's stale link.
    if (links.previous)
        links.previous->m_extra->next = links.next;
    else
        m_nodes = links.next;
    if (links.next)
        links.next->m_extra->previous = links.previous;
    links.registered = false;
}

// Call this while the element is still part of the tree: membership is found by climbing parents
// from each listed node. The loop reads the next link after Detach, so Detach must leave the list
// links alone.
void Document::DetachSubtree(const pugi::xml_node& element) noexcept
{
    for (XmlNode* node = m_nodes; node; node = node->m_extra->next)
        if (node->Element() && IsAncestorOrSelf(element, node->Element()))
            node->Detach();
}

pugi::xml_attribute Document::FindAttribute(const pugi::xml_node& element, const char* name,
                                            size_t size)
{
    // Most documents never grow an index: no hash to take per lookup then.
    auto found = m_indexes.empty() ? m_indexes.end() : m_indexes.find(element.internal_object());
    // An element's record holds two maps, built independently, so finding the record is not
    // enough; the flag tells whether the attribute half is filled.
    if (found != m_indexes.end() && found->second.attributesBuilt) {
        // Once built, the index has the last word: a miss is answered without a scan. Attributes
        // added later must therefore be reported through AddedAttribute.
        auto hit = found->second.attributes.find(std::string(name, size));
        return hit == found->second.attributes.end() ? pugi::xml_attribute() : hit->second;
    }
    size_t searched = 0;
    pugi::xml_attribute result;
    // MayMatch is asked first, so it must not turn down a name that NameMatches would accept. The
    // first match in document order wins.
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute(), ++searched)
        if (MayMatch(attribute.name(), name, size) && NameMatches(attribute.name(), name, size)) {
            result = attribute;
            break;
        }
    // Counts the attributes passed before the match: a hit on the 33rd or a miss among 32 builds
    // the index, a hit on the 32nd does not. The current answer is already known; the index serves
    // later lookups.
    if (searched >= kIndexThreshold) {
        NameIndex& index = m_indexes[element.internal_object()];
        std::string decoded;
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            // Keys are decoded names, since callers search by storage name and not by the spelling
            // in the XML.
            DecodeName(attribute.name(), decoded);
            index.attributes.emplace(decoded, attribute);
        }
        index.attributesBuilt = true;
    }
    return result;
}

// Works like FindAttribute, but child elements may share a name; both the scan and the index
// answer with the first of them.
pugi::xml_node Document::FindChild(const pugi::xml_node& element, const char* name, size_t size)
{
    auto found = m_indexes.empty() ? m_indexes.end() : m_indexes.find(element.internal_object());
    if (found != m_indexes.end() && found->second.childrenBuilt) {
        auto hit = found->second.children.find(std::string(name, size));
        return hit == found->second.children.end() ? pugi::xml_node() : hit->second;
    }
    size_t searched = 0;
    pugi::xml_node result;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Text, comments and processing instructions are not counted. The count includes the match
        // itself, so here a hit on the 32nd element already builds the index.
        ++searched;
        if (MayMatch(child.name(), name, size) && NameMatches(child.name(), name, size)) {
            result = child;
            break;
        }
    }
    if (searched >= kIndexThreshold) {
        NameIndex& index = m_indexes[element.internal_object()];
        std::string decoded;
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            DecodeName(child.name(), decoded);
            index.children.emplace(decoded, child); // the first of a name stays
        }
        index.childrenBuilt = true;
    }
    return result;
}

void Document::AddedAttribute(const pugi::xml_node& element, const pugi::xml_attribute& attribute,
                              const char* name, size_t size)
{
    if (m_indexes.empty())
        return;
    auto found = m_indexes.find(element.internal_object());
    // Without a built index there is nothing to update: a later build reads the tree and finds the
    // new attribute there. The name passed in must be the storage name, as the keys are.
    if (found != m_indexes.end() && found->second.attributesBuilt)
        found->second.attributes.emplace(std::string(name, size), attribute);
}

void Document::AddedChild(const pugi::xml_node& element, const pugi::xml_node& child,
                          const char* name, size_t size)
{
    if (m_indexes.empty())
        return;
    auto found = m_indexes.find(element.internal_object());
    // An existing entry of the same name is kept, which agrees with the linear search as long as
    // new children are placed behind their namesakes.
    if (found != m_indexes.end() && found->second.childrenBuilt)
        found->second.children.emplace(std::string(name, size), child);
}

result_t Document::Flush()
{
    // A read-only document, or one with neither stream nor file behind it, has nowhere to write
    // to; flushing it succeeds without doing anything.
    if (m_readOnly || (!m_backing.io && m_backing.file.empty()))
        return pyx::sOK;
    std::string text;
    // The whole document is rendered in memory before the stream or file is touched. If both are
    // set, the stream is used and the file is left alone.
    WriteDocument(m_document, text);
    if (m_backing.io)
        return WriteStream(m_backing.io.get(), text);
    return ReplaceFile(m_backing.file, text);
}

result_t Document::CreateNew(const char* rootName, size_t rootNameSize, bool readOnly,
                             Backing backing, std::unique_ptr<Document>& document)
{
    std::string name;
    // The root's storage name may hold characters an XML name cannot, so it is encoded first; a
    // name that cannot be encoded fails before a document exists.
    const result_t encoded = EncodeName(rootName, rootNameSize, name);
    if (PYX_FAILED(encoded))
        return encoded;
    auto created = std::make_unique<Document>();
    // pugixml reports a failed allocation through an empty node handle and not by an exception.
    if (!created->m_document.append_child(name.c_str()))
        return pyx::eOutOfMemory;
    created->m_readOnly = readOnly;
    created->m_backing = std::move(backing);
    document = std::move(created);
    return pyx::sOK;
}

result_t Document::Parse(std::string text, bool readOnly, Backing backing, pyx::ITracer* tracer,
                         std::unique_ptr<Document>& document)
{
    auto parsed = std::make_unique<Document>();
    // After parsing in place the tree points into this string, so the Document must own it for as
    // long as the tree lives and must not change it. Handing over the unique_ptr later moves just
    // the pointer, and the string stays where it is.
    parsed->m_source = std::move(text);
    size_t faultAt = 0;
    // Comes before IndexPositions, so a fault is located by scanning the text, which is still
    // intact.
    if (!CheckDocumentCharacters(parsed->m_source.data(), parsed->m_source.size(), faultAt)) {
        uint32_t row = 0;
        uint32_t column = 0;
        parsed->PositionOf(faultAt, row, column);
        pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                               "XML storage: the document cannot be read at row ", row, ", column ",
                               column, ": a character XML cannot carry");
        return pyx::eInvalidArgument;
    }
    // Has to be noted now, because parsing may overwrite the text.
    const bool declarationFirst = StartsWithDeclaration(parsed->m_source);
    // Only a document that is never written may embed its texts: the
    // writers of the storage add and remove text nodes.
    const unsigned options = kParseOptions | (readOnly ? pugi::parse_embed_pcdata : 0u);
    // The condition runs first, so positions are recorded before pugixml changes the buffer. If
    // the index was given up, load_buffer parses a copy, and m_source stays readable for
    // PositionOf.
    const pugi::xml_parse_result result =
        parsed->IndexPositions()
            ? parsed->m_document.load_buffer_inplace(&parsed->m_source[0], parsed->m_source.size(),
                                                     options, pugi::encoding_utf8)
            : parsed->m_document.load_buffer(parsed->m_source.data(), parsed->m_source.size(),
                                             options, pugi::encoding_utf8);
    if (!result) {
        uint32_t row = 0;
        uint32_t column = 0;
        // The offset is signed; a negative one is taken as 0 so that the conversion to size_t
        // cannot turn it into a huge number.
        parsed->PositionOf(static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), row, column);
        pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                               "XML storage: the document cannot be read at row ", row, ", column ",
                               column, ": ", result.description());
        return pyx::eInvalidArgument;
    }
    // Stays the handle of the original first node even after that node is removed, so a second
    // declaration differs from it and is refused.
    const pugi::xml_node first = parsed->m_document.first_child();
    for (pugi::xml_node node = first; node;) {
        // Fetched before the node may be removed, since a removed node can no longer lead to its
        // sibling.
        pugi::xml_node next = node.next_sibling();
        if (node.type() == pugi::node_doctype) {
            pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                                   "XML storage: documents with a DOCTYPE are refused");
            return pyx::eProhibited;
        }
        if (node.type() == pugi::node_declaration) {
            // pugixml drops white space before the first node, so only the
            // text tells whether the declaration really starts it.
            if (node != first || !declarationFirst) {
                pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                                       "XML storage: the document is refused: the XML "
                                       "declaration does not start the document");
                return pyx::eInvalidArgument;
            }
            const pugi::xml_attribute encoding = node.attribute("encoding");
            // A declaration without an encoding is accepted and the text read as UTF-8. One that
            // names, say, ISO-8859-1 is refused, as the parser was told to take the bytes as
            // UTF-8.
            if (encoding && !IsUtf8Encoding(encoding.value())) {
                pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                                       "XML storage: unsupported document encoding ",
                                       encoding.value());
                return pyx::eNotSupported;
            }
            // Written anew by Flush.
            parsed->m_document.remove_child(node);
        }
        node = next;
    }
    // Runs after the loop above, so no DOCTYPE or declaration node is left at the top level when
    // the tree is examined.
    if (const char* fault = TreeFault(parsed->m_document)) {
        pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                               "XML storage: the document is refused: ", fault);
        return pyx::eInvalidArgument;
    }
    // The backing is attached only to an accepted document, and the caller's pointer is set last,
    // so a refused text leaves that pointer unchanged.
    parsed->m_readOnly = readOnly;
    parsed->m_backing = std::move(backing);
    document = std::move(parsed);
    return pyx::sOK;
}

} // namespace xml
} // namespace pyx_host
