// The JSON storage: a tree of nodes in memory, read from a stream with a
// SAX parser (which bounds the nesting and refuses repeated names before
// anything deep is built) and written back whole by Flush. Values take the
// text forms of the XML storage, so the two stores give a structure the
// same texts. Reading and writing take one set of characters, so that
// whatever a Flush writes opens again: names are strict UTF-8 without
// U+0000, values strict UTF-8 of XML characters. Used by one thread at a
// time.
#include <pyx_host/json_services.h>

#include "xml_files.h"
#include "xml_text.h"

#include <pyx/guarded.h>
#include <pyx/json_storage.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <pyx/storage_names.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pyx_host {
namespace json {

namespace {

using pyx::result_t;

struct Node
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::shared_ptr<Node>> children;
    uint32_t depth = 1;
    bool deleted = false;
    // Built on the first search among many children or values.
    std::unique_ptr<std::unordered_map<std::string, size_t>> valueIndex;
};

constexpr size_t kIndexFrom = 16;

// A node or value name the text can carry and the reader gives back: strict
// UTF-8 without U+0000 (a C string holds none; the parser reads "\u0000").
bool IsStorageName(const char* name) noexcept
{
    const char* end = name + std::strlen(name);
    for (const char* p = name; p != end;) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            continue;
        }
        uint32_t codePoint = 0;
        const uint32_t used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0)
            return false;
        p += used;
    }
    return true;
}

// A value text as FormatValue makes them: strict UTF-8 of XML characters.
bool IsStorableValue(const std::string& text) noexcept
{
    return xml::ValidXmlTextLength(text.data(), text.size()) == text.size();
}

bool Valid(const pyx::JsonSettings& settings) noexcept
{
    return settings.flags == 0 && settings.version == 1 && settings.indent <= 16;
}

class Document
{
public:
    Document(pyx::objptr_t<pyx::IIO> io, bool readOnly, uint32_t indent)
        : root(std::make_shared<Node>()), m_io(std::move(io)), m_readOnly(readOnly),
          m_indent(indent)
    {
    }
    bool IsReadOnly() const noexcept { return m_readOnly; }
    uint32_t Indent() const noexcept { return m_indent; }
    result_t Flush();

    std::shared_ptr<Node> root;

private:
    pyx::objptr_t<pyx::IIO> m_io;
    bool m_readOnly;
    uint32_t m_indent;
};

// --- writing -------------------------------------------------------------------------

void WriteString(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t plainFrom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text, plainFrom, std::string::npos);
    out.push_back('"');
}

void NewLine(std::string& out, uint32_t indent, uint32_t level)
{
    if (!indent)
        return;
    out.push_back('\n');
    out.append(static_cast<size_t>(indent) * level, ' ');
}

void WriteNode(std::string& out, const Node& node, uint32_t indent, uint32_t level)
{
    const char* colon = indent ? ": " : ":";
    out.push_back('{');
    NewLine(out, indent, level + 1);
    out += "\"name\"";
    out += colon;
    WriteString(out, node.name);
    if (!node.values.empty()) {
        out.push_back(',');
        NewLine(out, indent, level + 1);
        out += "\"values\"";
        out += colon;
        out.push_back('{');
        for (size_t i = 0; i < node.values.size(); ++i) {
            if (i)
                out.push_back(',');
            NewLine(out, indent, level + 2);
            WriteString(out, node.values[i].first);
            out += colon;
            WriteString(out, node.values[i].second);
        }
        NewLine(out, indent, level + 1);
        out.push_back('}');
    }
    if (!node.children.empty()) {
        out.push_back(',');
        NewLine(out, indent, level + 1);
        out += "\"nodes\"";
        out += colon;
        out.push_back('[');
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i)
                out.push_back(',');
            NewLine(out, indent, level + 2);
            WriteNode(out, *node.children[i], indent, level + 2);
        }
        NewLine(out, indent, level + 1);
        out.push_back(']');
    }
    NewLine(out, indent, level);
    out.push_back('}');
}

std::string Text(const Node& root, uint32_t indent)
{
    std::string out;
    WriteNode(out, root, indent, 0);
    out.push_back('\n');
    return out;
}

result_t Document::Flush()
{
    if (m_readOnly || !m_io)
        return pyx::sOK;
    return xml::WriteStream(m_io.get(), Text(*root, m_indent));
}

// --- reading -------------------------------------------------------------------------

// Builds the tree from the parser's events; any event the layout does not
// allow stops the parse with a reason.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json>
{
public:
    explicit TreeBuilder(std::shared_ptr<Node> root) : m_root(std::move(root)) {}

    const std::string& Fault() const noexcept { return m_fault; }

    bool null() override { return Fail("a value is not a string"); }
    bool boolean(bool) override { return Fail("a value is not a string"); }
    bool number_integer(number_integer_t) override { return Fail("a value is not a string"); }
    bool number_unsigned(number_unsigned_t) override { return Fail("a value is not a string"); }
    bool number_float(number_float_t, const string_t&) override
    {
        return Fail("a value is not a string");
    }
    bool binary(binary_t&) override { return Fail("a value is not a string"); }

    bool string(string_t& text) override
    {
        if (m_frames.empty())
            return Fail("the document is not a node");
        Frame& top = m_frames.back();
        if (top.kind == Kind::NodeObject && top.pending == Member::Name) {
            if (text.find('\0') != std::string::npos)
                return Fail("a name holds U+0000");
            top.node->name = std::move(text);
            top.pending = Member::None;
            return true;
        }
        if (top.kind == Kind::Values && top.expectValue) {
            if (!IsStorableValue(text))
                return Fail("a value holds a character the storage does not carry");
            top.node->values.emplace_back(std::move(top.key), std::move(text));
            top.expectValue = false;
            return true;
        }
        return Fail("a string where none belongs");
    }

    bool start_object(std::size_t) override
    {
        if (m_frames.empty()) {
            if (m_started)
                return Fail("text after the document");
            m_started = true;
            m_frames.push_back(Frame{Kind::NodeObject, m_root.get()});
            return true;
        }
        Frame& top = m_frames.back();
        if (top.kind == Kind::Nodes) {
            if (top.node->depth >= pyx::kMaxJsonNodeDepth)
                return Fail("nodes nested deeper than 512 levels");
            auto child = std::make_shared<Node>();
            child->depth = top.node->depth + 1;
            Node* raw = child.get();
            top.node->children.push_back(std::move(child));
            m_frames.push_back(Frame{Kind::NodeObject, raw});
            return true;
        }
        if (top.kind == Kind::NodeObject && top.pending == Member::Values) {
            top.pending = Member::None;
            m_frames.push_back(Frame{Kind::Values, top.node});
            return true;
        }
        return Fail("an object where none belongs");
    }

    bool key(string_t& name) override
    {
        Frame& top = m_frames.back();
        if (top.kind == Kind::Values) {
            if (name.find('\0') != std::string::npos)
                return Fail("a value name holds U+0000");
            if (Repeated(top, name))
                return Fail("a value name repeated in one node");
            top.key = std::move(name);
            top.expectValue = true;
            return true;
        }
        const Member member = name == "name"     ? Member::Name
                              : name == "values" ? Member::Values
                              : name == "nodes"  ? Member::Nodes
                                                 : Member::None;
        if (member == Member::None)
            return Fail("a member other than \"name\", \"values\" and \"nodes\"");
        const unsigned bit = 1u << static_cast<unsigned>(member);
        if (top.seen & bit)
            return Fail("a member repeated in one node");
        top.seen |= bit;
        top.pending = member;
        return true;
    }

    bool end_object() override
    {
        const Frame& top = m_frames.back();
        if (top.kind == Kind::NodeObject &&
            !(top.seen & (1u << static_cast<unsigned>(Member::Name))))
            return Fail("a node without \"name\"");
        m_frames.pop_back();
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (!m_frames.empty()) {
            Frame& top = m_frames.back();
            if (top.kind == Kind::NodeObject && top.pending == Member::Nodes) {
                top.pending = Member::None;
                m_frames.push_back(Frame{Kind::Nodes, top.node});
                return true;
            }
        }
        return Fail("an array where none belongs");
    }

    bool end_array() override
    {
        m_frames.pop_back();
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override
    {
        if (m_fault.empty())
            m_fault = "not JSON at byte " + std::to_string(position) + ": " + error.what();
        return false;
    }

private:
    enum class Kind
    {
        NodeObject,
        Values,
        Nodes
    };
    enum class Member : unsigned
    {
        None = 0,
        Name = 1,
        Values = 2,
        Nodes = 3
    };
    struct Frame
    {
        Frame(Kind kindOf, Node* nodeOf) : kind(kindOf), node(nodeOf) {}

        Kind kind;
        Node* node;
        Member pending = Member::None;
        unsigned seen = 0;
        bool expectValue = false;
        std::string key;
        std::unordered_set<std::string> names;
    };

    // Whether the node already has a value of that name: a plain search
    // while the node has few values, a set of the names beyond.
    static bool Repeated(Frame& frame, const std::string& name)
    {
        const auto& values = frame.node->values;
        if (values.size() < kIndexFrom) {
            for (const auto& value : values)
                if (value.first == name)
                    return true;
            return false;
        }
        if (frame.names.empty())
            for (const auto& value : values)
                frame.names.insert(value.first);
        return !frame.names.insert(name).second;
    }

    bool Fail(const char* reason)
    {
        if (m_fault.empty())
            m_fault = reason;
        return false;
    }

    std::shared_ptr<Node> m_root;
    std::vector<Frame> m_frames;
    bool m_started = false;
    std::string m_fault;
};

// --- nodes ---------------------------------------------------------------------------

void MarkDeleted(Node& node)
{
    std::vector<Node*> pending{&node};
    while (!pending.empty()) {
        Node* current = pending.back();
        pending.pop_back();
        current->deleted = true;
        for (const auto& child : current->children)
            pending.push_back(child.get());
    }
}

class JsonNode final : public pyx::IStorage
{
public:
    JsonNode(std::shared_ptr<Document> document, std::shared_ptr<Node> node)
        : m_document(std::move(document)), m_node(std::move(node))
    {
    }

    const std::shared_ptr<Document>& GetDocument() const noexcept { return m_document; }

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (!out)
            return pyx::eInvalidArgument;
        if (iid != 0 && iid != pyx::IStorage::IID) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        *out = static_cast<pyx::IStorage*>(this);
        AddRef();
        return pyx::sOK;
    }

    result_t CreateNode(const char* name, pyx::IStorage** node) override
    {
        return OnNode(name && node, [&]() -> result_t {
            if (m_document->IsReadOnly())
                return pyx::eAccessDenied;
            // What is written must be read back: no name the reader refuses,
            // no deeper than a parse takes.
            if (!IsStorageName(name))
                return pyx::eInvalidArgument;
            if (m_node->depth >= pyx::kMaxJsonNodeDepth)
                return pyx::eInvalidArgument;
            auto child = std::make_shared<Node>();
            child->name = name;
            child->depth = m_node->depth + 1;
            m_node->children.push_back(child);
            return HandOut(std::move(child), node);
        });
    }
    result_t DeleteNode(const char* name) override
    {
        return OnNode(name != nullptr, [&]() -> result_t {
            if (m_document->IsReadOnly())
                return pyx::eAccessDenied;
            auto& children = m_node->children;
            for (auto it = children.begin(); it != children.end(); ++it)
                if ((*it)->name == name) {
                    MarkDeleted(**it);
                    children.erase(it);
                    return pyx::sOK;
                }
            return pyx::ePathNotFound;
        });
    }
    result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override
    {
        return OnNode(node != nullptr, [&]() -> result_t {
            if (index >= m_node->children.size())
                return pyx::eInvalidArgument;
            return HandOut(m_node->children[index], node);
        });
    }
    result_t GetNode(const char* name, pyx::IStorage** node) override
    {
        return OnNode(name && node, [&]() -> result_t {
            for (const auto& child : m_node->children)
                if (child->name == name)
                    return HandOut(child, node);
            return pyx::ePathNotFound;
        });
    }
    result_t GetName(char* buffer, uint32_t* length) override
    {
        return OnNode(true, [&] { return pyx::CopyStorageName(m_node->name, buffer, length); });
    }
    result_t GetNodesCount(uint32_t* count) override
    {
        return OnNode(count != nullptr, [&]() -> result_t {
            *count = static_cast<uint32_t>(m_node->children.size());
            return pyx::sOK;
        });
    }
    result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return OnNode(true, [&]() -> result_t {
            if (index >= m_node->children.size())
                return pyx::eInvalidArgument;
            return pyx::CopyStorageName(m_node->children[index]->name, buffer, length);
        });
    }
    result_t GetValuesCount(uint32_t* count) override
    {
        return OnNode(count != nullptr, [&]() -> result_t {
            *count = static_cast<uint32_t>(m_node->values.size());
            return pyx::sOK;
        });
    }
    result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return OnNode(true, [&]() -> result_t {
            if (index >= m_node->values.size())
                return pyx::eInvalidArgument;
            return pyx::CopyStorageName(m_node->values[index].first, buffer, length);
        });
    }
    result_t SetValue(const char* name, const pyx::types::variant_t* value, uint32_t) override
    {
        return OnNode(name && value, [&]() -> result_t {
            if (m_document->IsReadOnly())
                return pyx::eAccessDenied;
            if (!IsStorageName(name))
                return pyx::eInvalidArgument;
            std::string text;
            const result_t code = xml::FormatValue(*value, text);
            if (PYX_FAILED(code))
                return code;
            if (std::string* existing = FindValue(name)) {
                *existing = std::move(text);
                return pyx::sOK;
            }
            m_node->values.emplace_back(name, std::move(text));
            if (m_node->valueIndex)
                m_node->valueIndex->emplace(m_node->values.back().first, m_node->values.size() - 1);
            return pyx::sOK;
        });
    }
    result_t GetValueByIndex(uint32_t index, pyx::types::variant_t* value, uint32_t) override
    {
        return OnNode(value != nullptr, [&]() -> result_t {
            if (index >= m_node->values.size())
                return pyx::eInvalidArgument;
            const std::string& text = m_node->values[index].second;
            return xml::ParseValue(text.data(), text.size(), *value);
        });
    }
    result_t GetValue(const char* name, pyx::types::variant_t* value, uint32_t) override
    {
        return OnNode(name && value, [&]() -> result_t {
            const std::string* text = FindValue(name);
            if (!text)
                return pyx::eFileNotFound;
            return xml::ParseValue(text->data(), text->size(), *value);
        });
    }
    result_t Flush() override
    {
        return pyx::Guarded([&]() -> result_t { return m_document->Flush(); });
    }

private:
    ~JsonNode() = default;

    template <class Body> result_t OnNode(bool argumentsGiven, Body body)
    {
        return pyx::Guarded([&]() -> result_t {
            if (!argumentsGiven)
                return pyx::eInvalidArgument;
            if (m_node->deleted)
                return pyx::eInvalidState;
            return body();
        });
    }

    result_t HandOut(std::shared_ptr<Node> node, pyx::IStorage** out)
    {
        *out = new JsonNode(m_document, std::move(node));
        return pyx::sOK;
    }

    std::string* FindValue(const char* name)
    {
        auto& values = m_node->values;
        if (values.size() < kIndexFrom) {
            for (auto& entry : values)
                if (entry.first == name)
                    return &entry.second;
            return nullptr;
        }
        if (!m_node->valueIndex) {
            m_node->valueIndex = std::make_unique<std::unordered_map<std::string, size_t>>();
            for (size_t i = 0; i < values.size(); ++i)
                m_node->valueIndex->emplace(values[i].first, i);
        }
        const auto found = m_node->valueIndex->find(name);
        return found == m_node->valueIndex->end() ? nullptr : &values[found->second].second;
    }

    std::shared_ptr<Document> m_document;
    std::shared_ptr<Node> m_node;
    pyx::detail::RefCount m_refs{1};
};

// --- the factory ---------------------------------------------------------------------

class JsonStorageFactory : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                           public pyx::IJsonStorageFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IJsonStorageFactory>;

    explicit JsonStorageFactory(pyx::ITracer* tracer) : m_tracer(tracer) {}

    result_t CreateJsonStorage(pyx::IIO* io, const pyx::JsonSettings& settings,
                               pyx::IStorage** storage) override
    {
        return pyx::Guarded([&]() -> result_t {
            if (!io || !storage || !Valid(settings))
                return pyx::eInvalidArgument;
            auto document =
                std::make_shared<Document>(pyx::objptr_t<pyx::IIO>(io), false, settings.indent);
            *storage = new JsonNode(document, document->root);
            return pyx::sOK;
        });
    }

    result_t OpenJsonStorage(pyx::IIO* io, bool readOnly, const pyx::JsonSettings& settings,
                             pyx::IStorage** storage) override
    {
        return pyx::Guarded([&]() -> result_t {
            if (!io || !storage || !Valid(settings))
                return pyx::eInvalidArgument;
            std::string bytes;
            const result_t read = xml::ReadStream(io, bytes, pyx::kMaxJsonDocumentSize);
            if (PYX_FAILED(read)) {
                if (read == pyx::eInvalidSize)
                    pyx::detail::TraceLine(
                        m_tracer.get(), pyx::trace_level::Error,
                        "JSON storage: the document is larger than ",
                        static_cast<unsigned long long>(pyx::kMaxJsonDocumentSize), " bytes");
                return read;
            }
            auto document = std::make_shared<Document>(readOnly ? pyx::objptr_t<pyx::IIO>()
                                                                : pyx::objptr_t<pyx::IIO>(io),
                                                       readOnly, settings.indent);
            // The parser takes a NUL byte for the end of the text: whatever
            // follows one would be ignored rather than refused.
            const size_t nul = bytes.find('\0');
            if (nul != std::string::npos) {
                pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                       "JSON storage: the document cannot be read: text after "
                                       "the document (a NUL byte at byte ",
                                       static_cast<unsigned long long>(nul), ")");
                return pyx::eInvalidArgument;
            }
            TreeBuilder builder(document->root);
            const bool parsed = nlohmann::json::sax_parse(bytes, &builder);
            if (!parsed || !builder.Fault().empty()) {
                pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error,
                                       "JSON storage: the document cannot be read: ",
                                       builder.Fault().empty() ? "not a document"
                                                               : builder.Fault());
                return pyx::eInvalidArgument;
            }
            *storage = new JsonNode(document, document->root);
            return pyx::sOK;
        });
    }

private:
    pyx::objptr_t<pyx::ITracer> m_tracer;
};

} // namespace

result_t SaveToString(pyx::IStorage* storage, uint32_t indent, std::string& text)
{
    JsonNode* node = dynamic_cast<JsonNode*>(storage);
    if (!node)
        return pyx::eInvalidArgument;
    return pyx::Guarded([&]() -> result_t {
        text = Text(*node->GetDocument()->root, indent);
        return pyx::sOK;
    });
}

} // namespace json

pyx::result_t CreateJsonStorageFactory(pyx::IServiceLocator* locator, pyx::IObject** factory)
{
    if (!factory)
        return pyx::eInvalidArgument;
    pyx::objptr_t<pyx::ITracer> tracer;
    if (locator)
        pyx::GetInterface(locator, 0, tracer.Ref());
    using Factory = pyx::Object<json::JsonStorageFactory, pyx::SimpleObjectFactory>;
    Factory* created = nullptr;
    const pyx::result_t code = Factory::CreateObject(&created, tracer.get());
    if (PYX_FAILED(code))
        return code;
    *factory = static_cast<pyx::IJsonStorageFactory*>(created);
    return pyx::sOK;
}

} // namespace pyx_host
