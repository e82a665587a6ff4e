/*
 * Builds XML storages from streams, files and memory text, and creates the factory object that
 * offers the stream and file variants through two interfaces. The storage makers check their
 * pointers first and then work inside AtBorder: they read bytes if there is a source, let Document
 * parse or create, and pass the result to HandOut, which wraps the root element in a node for the
 * caller. The Backing given to the Document decides where a later Flush writes. The out pointer is
 * set only in HandOut, so a failure before that leaves it untouched.
 */
#include <pyx_host/xml_services.h>

#include "xml_document.h"
#include "xml_files.h"
#include "xml_text.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <pyx/xml_storage.h>

#include <cstring>
#include <string>
#include <utility>

namespace pyx_host {
namespace xml {

namespace {

using pyx::result_t;

// The root element of documents that a stream-based create starts without
// a name of its own.
constexpr char kDefaultRootName[] = "root";

// Being noexcept, this must not let an exception out: one that got past Guarded would end the
// process. Work that can throw, such as growing strings or allocating nodes, therefore belongs
// inside `body`, while plain pointer checks can stay outside.
template <class F> result_t AtBorder(F&& body) noexcept
{
    return pyx::Guarded([&]() -> pyx::result_t { return body(); });
}

// Passes ownership from the unique_ptr to the node objects. The caller receives the first node
// with a count of 1.
result_t HandOut(std::unique_ptr<Document> document, pyx::IStorage** storage)
{
    const pugi::xml_node root = document->Xml().document_element();
    // The node holds the document from here on.
    *storage = new XmlNode(document.get(), root);
    // Released only after the node exists: if its allocation throws, the unique_ptr still frees
    // the document. Without the release the document would be deleted twice, here and by the last
    // node's Drop.
    document.release();
    return pyx::sOK;
}

// A read's failure as it is answered; a document over the limit is also
// traced, since nothing else says why a file that exists was refused.
result_t ReadFailure(result_t code, pyx::ITracer* tracer)
{
    if (code == pyx::eInvalidSize)
        pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                               "XML storage: the document is larger than ",
                               static_cast<unsigned long long>(pyx::kMaxXmlDocumentSize), " bytes");
    return code;
}

// Reads the stream to its end before parsing, so parsing needs nothing more from it. `tracer` may
// be null.
result_t OpenFromStream(pyx::IIO* io, bool readOnly, pyx::ITracer* tracer, pyx::IStorage** storage)
{
    std::string bytes;
    const result_t read = ReadStream(io, bytes);
    if (PYX_FAILED(read))
        return ReadFailure(read, tracer);
    // A read-only document gets an empty Backing and so does not keep the stream after parsing.
    Backing backing;
    if (!readOnly)
        backing.io = io;
    std::unique_ptr<Document> document;
    const result_t parsed =
        Document::Parse(std::move(bytes), readOnly, std::move(backing), tracer, document);
    if (PYX_FAILED(parsed))
        return parsed;
    return HandOut(std::move(document), storage);
}

// The methods differ in how they treat their source: CreateStorage starts a new document,
// OpenStorage parses what is there, and CreateXmlStorageFromIO chooses between the two by the
// stream's size. The tracer is the only state, so one factory can make many independent storages.
class XmlStorageFactory : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                          public pyx::IXmlStreamStorageFactory,
                          public pyx::IXmlStorageFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IXmlStreamStorageFactory, pyx::IXmlStorageFactory>;

    explicit XmlStorageFactory(pyx::ITracer* tracer) noexcept : m_tracer(tracer) {}

    // `io` is deliberately left out of the check below: a null stream gives a document with an
    // empty Backing, the same as CreateMemoryStorage makes.
    result_t CreateStorage(pyx::IIO* io, const pyx::types::string8_t* rootName,
                           pyx::IStorage** storage) override
    {
        if (!rootName || !storage)
            return pyx::eInvalidArgument;
        return AtBorder([&]() {
            Backing backing;
            backing.io = io;
            std::unique_ptr<Document> document;
            const result_t created = Document::CreateNew(rootName->data(), rootName->size(), false,
                                                         std::move(backing), document);
            if (PYX_FAILED(created))
                return created;
            return HandOut(std::move(document), storage);
        });
    }

    // Any nonzero `readOnly` counts as true. An empty stream goes to the parser here, whereas
    // CreateXmlStorageFromIO would start a new document for it.
    result_t OpenStorage(pyx::IIO* io, uint32_t readOnly, pyx::IStorage** storage) override
    {
        if (!io || !storage)
            return pyx::eInvalidArgument;
        return AtBorder(
            [&]() { return OpenFromStream(io, readOnly != 0, m_tracer.get(), storage); });
    }

    result_t CreateXmlStorageFromIO(pyx::IIO* io, bool readOnly, pyx::IStorage** storage) override
    {
        if (!io || !storage)
            return pyx::eInvalidArgument;
        return AtBorder([&]() {
            uint64_t size = 0;
            const result_t sized = io->GetSize(&size);
            if (PYX_FAILED(sized))
                return sized;
            // Only a size of exactly 0 starts a new document. A stream holding a single blank is
            // already parsed as text.
            if (size != 0)
                return OpenFromStream(io, readOnly, m_tracer.get(), storage);
            Backing backing;
            backing.io = io;
            std::unique_ptr<Document> document;
            // sizeof counts the terminating zero, so the length passed is 5 - 1 = 4 for "root".
            const result_t created =
                Document::CreateNew(kDefaultRootName, sizeof(kDefaultRootName) - 1, readOnly,
                                    std::move(backing), document);
            if (PYX_FAILED(created))
                return created;
            return HandOut(std::move(document), storage);
        });
    }

    // The file has to exist already, since ReadWholeFile opens it without creating it; a missing
    // one is answered with the error of the open.
    result_t CreateXmlStorageFromFile(const char16_t* fileName, bool readOnly,
                                      pyx::IStorage** storage) override
    {
        if (!fileName || !storage)
            return pyx::eInvalidArgument;
        return AtBorder([&]() {
            std::string path;
            const result_t converted = pyx::text::Utf16ToMb(
                fileName, fileName + pyx::char_traits<char16_t>::length(fileName), path, 0);
            if (PYX_FAILED(converted))
                return converted;
            std::string bytes;
            const result_t read = ReadWholeFile(path, bytes);
            if (PYX_FAILED(read))
                return ReadFailure(read, m_tracer.get());
            // Only the path is kept, not an open descriptor: the file is closed once read, and a
            // writable document later replaces it by name.
            Backing backing;
            if (!readOnly)
                backing.file = path;
            std::unique_ptr<Document> document;
            const result_t parsed = Document::Parse(std::move(bytes), readOnly, std::move(backing),
                                                    m_tracer.get(), document);
            if (PYX_FAILED(parsed))
                return parsed;
            return HandOut(std::move(document), storage);
        });
    }

private:
    // May be null; it is handed on to Document::Parse and ReadFailure as it is.
    pyx::objptr_t<pyx::ITracer> m_tracer;
};

using XmlStorageFactoryObject = pyx::Object<XmlStorageFactory, pyx::SimpleObjectFactory>;

} // namespace

// The empty Backing ties the document to neither a stream nor a file; SaveToString is the way to
// get its text.
result_t CreateMemoryStorage(const char* rootName, pyx::IStorage** storage)
{
    if (!rootName || !storage)
        return pyx::eInvalidArgument;
    return AtBorder([&]() {
        std::unique_ptr<Document> document;
        const result_t created =
            Document::CreateNew(rootName, std::strlen(rootName), false, Backing(), document);
        if (PYX_FAILED(created))
            return created;
        return HandOut(std::move(document), storage);
    });
}

// `text` needs no terminating zero, as `size` sets its length, but it must not be null even when
// `size` is 0. The bytes are copied because parsing may overwrite its input. No tracer is passed,
// so unreadable text is reported by the result code alone.
result_t ParseMemoryStorage(const char* text, size_t size, bool readOnly, pyx::IStorage** storage)
{
    if (!text || !storage)
        return pyx::eInvalidArgument;
    return AtBorder([&]() {
        std::unique_ptr<Document> document;
        const result_t parsed =
            Document::Parse(std::string(text, size), readOnly, Backing(), nullptr, document);
        if (PYX_FAILED(parsed))
            return parsed;
        return HandOut(std::move(document), storage);
    });
}

result_t SaveToString(pyx::IStorage* storage, std::string& text)
{
    // Only storages implemented by XmlNode can be saved; another implementation, or a null
    // pointer, makes the cast yield null.
    XmlNode* node = dynamic_cast<XmlNode*>(storage);
    if (!node)
        return pyx::eInvalidArgument;
    return AtBorder([&]() {
        // Writes the whole document whichever of its nodes was passed, so a child's storage gives
        // the same text as the root's.
        WriteDocument(node->GetDocument().Xml(), text);
        return pyx::sOK;
    });
}

} // namespace xml

// `factory` is written only on success. The class has two interface bases, so the cast at the end
// names the one through which the IObject pointer is taken.
pyx::result_t CreateXmlStorageFactory(pyx::IServiceLocator* locator, pyx::IObject** factory)
{
    if (!factory)
        return pyx::eInvalidArgument;
    // The tracer is optional: without one, unreadable documents are only
    // answered, not described.
    pyx::objptr_t<pyx::ITracer> tracer;
    // The result is not checked: a locator that has no tracer is treated like no locator at all.
    if (locator)
        pyx::GetInterface(locator, 0, tracer.Ref());
    xml::XmlStorageFactoryObject* created = nullptr;
    const pyx::result_t code = xml::XmlStorageFactoryObject::CreateObject(&created, tracer.get());
    if (PYX_FAILED(code))
        return code;
    *factory = static_cast<pyx::IXmlStreamStorageFactory*>(created);
    return pyx::sOK;
}

} // namespace pyx_host
