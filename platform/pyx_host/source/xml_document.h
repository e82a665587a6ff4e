// The XML storage: one pugixml document shared by the node objects that
// stand for its elements. Used by one thread at a time.
#pragma once

#include <pyx/iio.h>
#include <pyx/istorage.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/xml_storage.h>

#include <pugixml.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace pyx_host {
namespace xml {

class XmlNode;

// The deepest nesting of elements a document may have (the root element is
// level 1): deeper documents are refused at parse and no node is created
// below it, so that every document the storage holds can be written and
// read again.
constexpr uint32_t kMaxDepth = 512;

// A text child of an element: character data or a CDATA section.
inline bool IsText(const pugi::xml_node& node) noexcept
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// Where Flush writes the document.
struct Backing
{
    pyx::objptr_t<pyx::IIO> io; // written from position 0, then cut to the text
    std::string file;           // replaced as a whole (UTF-8 path)
};

class Document
{
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The node objects own the document together: it goes with the last.
    void Hold() noexcept { m_holders.fetch_add(1, std::memory_order_relaxed); }
    void Drop() noexcept
    {
        if (m_holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    pugi::xml_document& Xml() noexcept { return m_document; }
    bool IsReadOnly() const noexcept { return m_readOnly; }
    // Changes whenever elements, attributes or texts are added or removed,
    // so that node objects know when their cached positions are stale.
    uint64_t Generation() const noexcept { return m_generation; }
    void Changed() noexcept { ++m_generation; }

    // The row and column (from 1) of byte `offset` of the parsed text.
    void PositionOf(size_t offset, uint32_t& row, uint32_t& column);

    // The node objects of a writable document register themselves so that
    // deleting an element can cut off the objects that stand for it or for
    // anything below it; a read-only document deletes nothing.
    void Register(XmlNode* node) noexcept;
    void Unregister(XmlNode* node) noexcept;
    void DetachSubtree(const pugi::xml_node& element) noexcept;

    // Lookups by storage name. An element with many attributes or children
    // gets an index on its first long search; the index follows additions
    // (Added...) and is dropped whenever an element is deleted.
    pugi::xml_attribute FindAttribute(const pugi::xml_node& element, const char* name, size_t size);
    pugi::xml_node FindChild(const pugi::xml_node& element, const char* name, size_t size);
    void AddedAttribute(const pugi::xml_node& element, const pugi::xml_attribute& attribute,
                        const char* name, size_t size);
    void AddedChild(const pugi::xml_node& element, const pugi::xml_node& child, const char* name,
                    size_t size);
    void DroppedElements() noexcept { m_indexes.clear(); }

    pyx::result_t Flush();

    // The text a value is formatted into before it goes into the document,
    // kept so that storing many values takes its room once.
    std::string& ValueText() noexcept { return m_valueText; }

    // A new document with one root element.
    static pyx::result_t CreateNew(const char* rootName, size_t rootNameSize, bool readOnly,
                                   Backing backing, std::unique_ptr<Document>& document);
    // The document in `text`. Unreadable text is reported through `tracer`
    // (may be null) and answered with 0x80000046; a DOCTYPE with 0x80000066;
    // a declared encoding other than UTF-8 with 0x80000042. Also 0x80000046:
    // bytes that are not UTF-8 or characters XML cannot carry (raw or as
    // references), text or a second element beside the root, nesting deeper
    // than kMaxDepth, names that are no XML names, two attributes of one
    // storage name, and an attribute named "_x_".
    static pyx::result_t Parse(std::string text, bool readOnly, Backing backing,
                               pyx::ITracer* tracer, std::unique_ptr<Document>& document);

private:
    struct NameIndex
    {
        bool attributesBuilt = false;
        std::unordered_map<std::string, pugi::xml_attribute> attributes;
        bool childrenBuilt = false;
        std::unordered_map<std::string, pugi::xml_node> children;
    };

    pugi::xml_document m_document;
    std::unordered_map<const void*, NameIndex> m_indexes;
    // The parsed text. pugixml usually parses it in place, which overwrites
    // it, so that the document is held once; the places that positions need
    // are taken from it before (m_indexed). A text whose index would cost
    // too much is copied by pugixml instead and read as it stands.
    std::string m_source;
    std::vector<size_t> m_lineStarts;
    bool m_indexed = false;
    std::vector<uint32_t> m_lineIndex;     // where each line starts
    std::vector<uint32_t> m_continuations; // the bytes that continue a character

    bool IndexPositions();
    std::string m_valueText;
    Backing m_backing;
    bool m_readOnly = false;
    uint64_t m_generation = 0;
    XmlNode* m_nodes = nullptr; // intrusive list of live node objects
    std::atomic<uint32_t> m_holders{0};
};

// A storage node: one element of a document. A node whose element was
// deleted through another node answers 0x8000006A to everything. A batch of
// the integration server's answers holds one of these for every property,
// so a node is kept small: its place in the text is asked of a companion
// object, and what walks and writes need is made only when they need it.
class XmlNode final : public pyx::IStorage
{
public:
    // Count 1, owned by the caller; holds `document`.
    XmlNode(Document* document, pugi::xml_node element);
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    uint32_t AddRef() override;
    uint32_t Release() override;
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;

    pyx::result_t CreateNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t DeleteNode(const char* name) override;
    pyx::result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override;
    pyx::result_t GetNode(const char* name, pyx::IStorage** node) override;
    pyx::result_t GetName(char* buffer, uint32_t* length) override;
    pyx::result_t GetNodesCount(uint32_t* count) override;
    pyx::result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t GetValuesCount(uint32_t* count) override;
    pyx::result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override;
    pyx::result_t SetValue(const char* name, const pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t GetValueByIndex(uint32_t index, pyx::types::variant_t* value,
                                  uint32_t attributes) override;
    pyx::result_t GetValue(const char* name, pyx::types::variant_t* value,
                           uint32_t attributes) override;
    pyx::result_t Flush() override;

    // What pyx::IStorageNodePosition answers for this node.
    pyx::result_t GetPosition(uint32_t* row, uint32_t* column);

    Document& GetDocument() noexcept { return *m_document; }
    const pugi::xml_node& Element() const noexcept { return m_element; }
    void Detach() noexcept { m_element = pugi::xml_node(); }

private:
    friend class Document;
    ~XmlNode();

    // The child element at `index` (a cursor makes walks in order cheap).
    pugi::xml_node ChildAt(uint32_t index);
    // The value at `index`: an attribute, or the text after the last one.
    bool ValueAt(uint32_t index, pugi::xml_attribute& attribute, bool& text);
    pugi::xml_node FindChild(const char* name, pyx::result_t& code) const;
    pyx::result_t NewNode(const pugi::xml_node& element, pyx::IStorage** node) const;
    // The border of the node operations: arguments not all given answer
    // 0x80000046, a node whose element went with a deleted subtree
    // 0x8000006A, and an exception leaving `body` its result code.
    template <class Body> pyx::result_t OnElement(bool argumentsGiven, Body body);

    // Where walks and reads in order left off, the element's depth and the
    // links of a writable document's list. Most nodes are read once or not
    // at all, so a node of a read-only document takes this room only when a
    // walk past its first child or value or a read of its attributes in
    // order has something to remember.
    struct Extra
    {
        uint64_t childGeneration = ~uint64_t{0};
        uint32_t childIndex = 0;
        pugi::xml_node child;
        uint64_t attributeGeneration = ~uint64_t{0};
        uint32_t attributeIndex = 0;
        pugi::xml_attribute attribute;
        // The attribute the last read by name found. Readers mostly ask for
        // the values in the order they were written, so the one after it is
        // tried before a search; attribute names are unique within an
        // element, so a match there is the one a search would find.
        uint64_t readGeneration = ~uint64_t{0};
        pugi::xml_attribute lastRead;
        uint32_t depth = 0; // of the element, the root at 1; 0 until needed
        bool registered = false;
        XmlNode* previous = nullptr;
        XmlNode* next = nullptr;
    };
    Extra& TakeExtra();

    pyx::ObjectModuleAutoLockTyped<XmlNode> m_moduleLock;
    pyx::detail::RefCount m_refs;
    Document* m_document;
    pugi::xml_node m_element;
    std::unique_ptr<Extra> m_extra;
};

} // namespace xml
} // namespace pyx_host
