#include "xml_document.h"

#include "xml_text.h"

#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/storage_names.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace pyx_host {
namespace xml {

namespace {

using pyx::result_t;

bool HasChildElement(const pugi::xml_node& element) noexcept
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// A read-only document keeps the first text of an element in the element
// itself (pugixml's embedded PCDATA), which saves a node for every element
// that holds only text; an embedded text is never empty.
pugi::xml_node FirstChildElement(const pugi::xml_node& element) noexcept
{
    pugi::xml_node child = element.first_child();
    while (child && child.type() != pugi::node_element)
        child = child.next_sibling();
    return child;
}

bool HasText(const pugi::xml_node& element) noexcept
{
    if (*element.value())
        return true;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (IsText(child))
            return true;
    return false;
}

// The element's text: its text children joined. A leaf element without
// text has the empty text; an element with child elements and no text has
// none (false).
bool ReadText(const pugi::xml_node& element, std::string& text)
{
    text = element.value();
    bool found = !text.empty();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (IsText(child)) {
            text += child.value();
            found = true;
        }
    return found || !HasChildElement(element);
}

void WriteText(pugi::xml_node& element, const std::string& text)
{
    for (pugi::xml_node child = element.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (IsText(child))
            element.remove_child(child);
        child = next;
    }
    // White space alone would be dropped by a reader next to child
    // elements; a CDATA section keeps it, and stands for the empty text.
    const bool blank = std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    pugi::xml_node node = element.prepend_child(blank ? pugi::node_cdata : pugi::node_pcdata);
    node.set_value(text.c_str());
}

// Hands out the name an element or attribute is stored under, decoded.
result_t CopyDecodedName(const char* stored, char* buffer, uint32_t* length)
{
    // A name without an escape is its own storage name ("_x_" has one).
    if (!std::strstr(stored, "_x"))
        return pyx::CopyStorageName(stored, std::strlen(stored), buffer, length);
    std::string name;
    DecodeName(stored, name);
    return pyx::CopyStorageName(name, buffer, length);
}

uint32_t DepthOf(pugi::xml_node element) noexcept
{
    uint32_t depth = 0;
    for (; element.type() == pugi::node_element; element = element.parent())
        ++depth;
    return depth;
}

// The place of a node in its text, asked for when a reader reports an error:
// a companion of the node rather than a part of every node.
class XmlNodePosition final : public pyx::IStorageNodePosition
{
public:
    explicit XmlNodePosition(XmlNode* node) : m_node(node) {}
    XmlNodePosition(const XmlNodePosition&) = delete;
    XmlNodePosition& operator=(const XmlNodePosition&) = delete;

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
        if (iid == pyx::IStorageNodePosition::IID) {
            AddRef();
            *out = static_cast<pyx::IStorageNodePosition*>(this);
            return pyx::sOK;
        }
        // The node's own identity and interfaces.
        return m_node->QueryInterface(iid, out);
    }
    result_t GetPosition(uint32_t* row, uint32_t* column) override
    {
        return m_node->GetPosition(row, column);
    }

private:
    ~XmlNodePosition() = default;

    pyx::ObjectModuleAutoLockTyped<XmlNodePosition> m_moduleLock;
    pyx::detail::RefCount m_refs;
    pyx::objptr_t<XmlNode> m_node;
};

} // namespace

// A batch of the integration server's answers holds a node for every
// property of a VM: a node that grows costs as much again for each of them.
static_assert(sizeof(XmlNode) <= 5 * sizeof(void*), "a node object is no larger than five words");

XmlNode::XmlNode(Document* document, pugi::xml_node element)
    : m_document(document), m_element(element),
      m_extra(document->IsReadOnly() ? nullptr : std::make_unique<Extra>())
{
    // Nothing below throws: a node that could not be made holds nothing.
    m_document->Hold();
    if (m_extra)
        m_document->Register(this);
}

XmlNode::~XmlNode()
{
    if (m_extra && m_extra->registered)
        m_document->Unregister(this);
    m_document->Drop();
}

uint32_t XmlNode::AddRef()
{
    return m_refs.Increment();
}

uint32_t XmlNode::Release()
{
    const uint32_t count = m_refs.Decrement();
    if (count == 0)
        delete this;
    return count;
}

result_t XmlNode::QueryInterface(pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    if (iid == 0 || iid == pyx::IStorage::IID) {
        AddRef();
        *out = static_cast<pyx::IStorage*>(this);
        return pyx::sOK;
    }
    if (iid == pyx::IStorageNodePosition::IID && m_element && m_element.offset_debug() >= 0) {
        // Only elements that come from the parsed text have a place in it.
        *out = static_cast<pyx::IStorageNodePosition*>(new XmlNodePosition(this));
        return pyx::sOK;
    }
    *out = nullptr;
    return pyx::eInterfaceNotSupported;
}

template <class Body> result_t XmlNode::OnElement(bool argumentsGiven, Body body)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        if (!argumentsGiven)
            return pyx::eInvalidArgument;
        if (!m_element)
            return pyx::eInvalidState;
        return body();
    });
}

result_t XmlNode::NewNode(const pugi::xml_node& element, pyx::IStorage** node) const
{
    *node = new XmlNode(m_document, element);
    return pyx::sOK;
}

pugi::xml_node XmlNode::FindChild(const char* name, result_t& code) const
{
    const pugi::xml_node child = m_document->FindChild(m_element, name, std::strlen(name));
    code = child ? pyx::sOK : pyx::ePathNotFound;
    return child;
}

XmlNode::Extra& XmlNode::TakeExtra()
{
    if (!m_extra)
        m_extra = std::make_unique<Extra>();
    return *m_extra;
}

pugi::xml_node XmlNode::ChildAt(uint32_t index)
{
    if (index == 0 && !m_extra)
        return FirstChildElement(m_element);
    Extra& c = TakeExtra();
    if (c.childGeneration != m_document->Generation() || !c.child || index < c.childIndex) {
        c.childGeneration = m_document->Generation();
        c.childIndex = 0;
        c.child = FirstChildElement(m_element);
    }
    while (c.child && c.childIndex < index) {
        do
            c.child = c.child.next_sibling();
        while (c.child && c.child.type() != pugi::node_element);
        ++c.childIndex;
    }
    return c.child;
}

bool XmlNode::ValueAt(uint32_t index, pugi::xml_attribute& attribute, bool& text)
{
    text = false;
    if (index == 0 && !m_extra) {
        attribute = m_element.first_attribute();
        if (attribute)
            return true;
        text = HasText(m_element);
        return text;
    }
    Extra& c = TakeExtra();
    if (c.attributeGeneration != m_document->Generation() || index < c.attributeIndex ||
        (!c.attribute && c.attributeIndex != 0)) {
        c.attributeGeneration = m_document->Generation();
        c.attributeIndex = 0;
        c.attribute = m_element.first_attribute();
    }
    while (c.attribute && c.attributeIndex < index) {
        c.attribute = c.attribute.next_attribute();
        ++c.attributeIndex;
    }
    if (c.attribute && c.attributeIndex == index) {
        attribute = c.attribute;
        return true;
    }
    // Past the attributes: the text, when the element has one, comes last.
    if (c.attributeIndex == index && HasText(m_element)) {
        text = true;
        return true;
    }
    return false;
}

result_t XmlNode::CreateNode(const char* name, pyx::IStorage** node)
{
    return OnElement(name && node, [&]() -> result_t {
        if (m_document->IsReadOnly())
            return pyx::eAccessDenied;
        const size_t size = std::strlen(name);
        std::string encoded;
        const char* xmlName = name;
        if (!IsPlainName(name, size)) {
            const result_t code = EncodeName(name, size, encoded);
            if (PYX_FAILED(code))
                return code;
            xmlName = encoded.c_str();
        }
        // What is written must be read back: no deeper than a parse takes.
        // An element keeps its depth while it lives, so it is taken once.
        Extra& extra = TakeExtra();
        if (extra.depth == 0)
            extra.depth = DepthOf(m_element);
        if (extra.depth >= kMaxDepth)
            return pyx::eInvalidArgument;
        pugi::xml_node child = m_element.append_child(xmlName);
        if (!child)
            return pyx::eOutOfMemory;
        m_document->Changed();
        m_document->AddedChild(m_element, child, name, size);
        const result_t made = NewNode(child, node);
        static_cast<XmlNode*>(*node)->TakeExtra().depth = extra.depth + 1;
        return made;
    });
}

result_t XmlNode::DeleteNode(const char* name)
{
    return OnElement(name != nullptr, [&]() -> result_t {
        if (m_document->IsReadOnly())
            return pyx::eAccessDenied;
        result_t code;
        pugi::xml_node child = FindChild(name, code);
        if (!child)
            return code;
        m_document->DetachSubtree(child);
        m_document->DroppedElements();
        m_element.remove_child(child);
        m_document->Changed();
        return pyx::sOK;
    });
}

result_t XmlNode::GetNodeByIndex(uint32_t index, pyx::IStorage** node)
{
    return OnElement(node != nullptr, [&]() -> result_t {
        const pugi::xml_node child = ChildAt(index);
        if (!child)
            return pyx::eInvalidArgument;
        return NewNode(child, node);
    });
}

result_t XmlNode::GetNode(const char* name, pyx::IStorage** node)
{
    return OnElement(name && node, [&]() -> result_t {
        result_t code;
        const pugi::xml_node child = FindChild(name, code);
        if (!child)
            return code;
        return NewNode(child, node);
    });
}

result_t XmlNode::GetName(char* buffer, uint32_t* length)
{
    return OnElement(
        true, [&]() -> result_t { return CopyDecodedName(m_element.name(), buffer, length); });
}

result_t XmlNode::GetNodesCount(uint32_t* count)
{
    return OnElement(count != nullptr, [&]() -> result_t {
        uint32_t found = 0;
        for (pugi::xml_node child = m_element.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                ++found;
        *count = found;
        return pyx::sOK;
    });
}

result_t XmlNode::GetNodeName(uint32_t index, char* buffer, uint32_t* length)
{
    return OnElement(true, [&]() -> result_t {
        const pugi::xml_node child = ChildAt(index);
        if (!child)
            return pyx::eInvalidArgument;
        return CopyDecodedName(child.name(), buffer, length);
    });
}

result_t XmlNode::GetValuesCount(uint32_t* count)
{
    return OnElement(count != nullptr, [&]() -> result_t {
        uint32_t found = 0;
        for (pugi::xml_attribute attribute = m_element.first_attribute(); attribute;
             attribute = attribute.next_attribute())
            ++found;
        *count = found + (HasText(m_element) ? 1u : 0u);
        return pyx::sOK;
    });
}

result_t XmlNode::GetValueName(uint32_t index, char* buffer, uint32_t* length)
{
    return OnElement(true, [&]() -> result_t {
        pugi::xml_attribute attribute;
        bool text;
        if (!ValueAt(index, attribute, text))
            return pyx::eInvalidArgument;
        // The element's text is the value with the empty name.
        return CopyDecodedName(text ? "" : attribute.name(), buffer, length);
    });
}

result_t XmlNode::SetValue(const char* name, const pyx::types::variant_t* value, uint32_t)
{
    return OnElement(name && value, [&]() -> result_t {
        if (m_document->IsReadOnly())
            return pyx::eAccessDenied;
        std::string& text = m_document->ValueText();
        result_t code = FormatValue(*value, text);
        if (PYX_FAILED(code))
            return code;
        if (*name == '\0') {
            WriteText(m_element, text);
            m_document->Changed();
            return pyx::sOK;
        }
        const size_t size = std::strlen(name);
        pugi::xml_attribute existing = m_document->FindAttribute(m_element, name, size);
        // Value texts hold no NUL (FormatValue refuses it), so their size
        // goes with them instead of another search for the end.
        if (existing)
            return existing.set_value(text.data(), text.size()) ? pyx::sOK : pyx::eOutOfMemory;
        std::string encoded;
        const char* xmlName = name;
        if (!IsPlainName(name, size)) {
            code = EncodeName(name, size, encoded);
            if (PYX_FAILED(code))
                return code;
            xmlName = encoded.c_str();
        }
        pugi::xml_attribute added = m_element.append_attribute(xmlName);
        if (!added || !added.set_value(text.data(), text.size()))
            return pyx::eOutOfMemory;
        m_document->Changed();
        m_document->AddedAttribute(m_element, added, name, size);
        return pyx::sOK;
    });
}

result_t XmlNode::GetValueByIndex(uint32_t index, pyx::types::variant_t* value, uint32_t)
{
    return OnElement(value != nullptr, [&]() -> result_t {
        pugi::xml_attribute attribute;
        bool isText;
        if (!ValueAt(index, attribute, isText))
            return pyx::eInvalidArgument;
        if (!isText) {
            const char* text = attribute.value();
            return ParseValue(text, std::strlen(text), *value);
        }
        std::string text;
        ReadText(m_element, text);
        return ParseValue(text.data(), text.size(), *value);
    });
}

result_t XmlNode::GetValue(const char* name, pyx::types::variant_t* value, uint32_t)
{
    return OnElement(name && value, [&]() -> result_t {
        if (*name == '\0') {
            std::string text;
            if (!ReadText(m_element, text))
                return pyx::eFileNotFound;
            return ParseValue(text.data(), text.size(), *value);
        }
        const size_t size = std::strlen(name);
        pugi::xml_attribute attribute;
        if (m_extra && m_extra->readGeneration == m_document->Generation() && m_extra->lastRead) {
            const pugi::xml_attribute next = m_extra->lastRead.next_attribute();
            if (next && MayMatch(next.name(), name, size) && NameMatches(next.name(), name, size))
                attribute = next;
        }
        if (!attribute)
            attribute = m_document->FindAttribute(m_element, name, size);
        if (!attribute)
            return pyx::eFileNotFound;
        // Only a read that has a next attribute to try is worth remembering.
        if (m_extra || attribute.next_attribute()) {
            Extra& c = TakeExtra();
            c.readGeneration = m_document->Generation();
            c.lastRead = attribute;
        }
        const char* text = attribute.value();
        return ParseValue(text, std::strlen(text), *value);
    });
}

result_t XmlNode::Flush()
{
    return pyx::Guarded([&]() -> pyx::result_t { return m_document->Flush(); });
}

result_t XmlNode::GetPosition(uint32_t* row, uint32_t* column)
{
    if (!row || !column)
        return pyx::eInvalidArgument;
    if (!m_element)
        return pyx::eInvalidState;
    const ptrdiff_t offset = m_element.offset_debug();
    if (offset < 0)
        return pyx::eNotSupported;
    // The offset is that of the name; the element starts at its '<'.
    m_document->PositionOf(static_cast<size_t>(offset > 0 ? offset - 1 : 0), *row, *column);
    return pyx::sOK;
}

} // namespace xml
} // namespace pyx_host
