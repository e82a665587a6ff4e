// XML texts as storage trees. Modules parse nothing themselves: the host
// offers an XML storage factory through the service locator, and the helpers
// here hand it a byte stream:
//     pyx::objptr_t<pyx::IIO> io;
//     pyx::memory_io::CreateMemoryIO(&body, io.Ref());
//     pyx::objptr_t<pyx::IStorage> root = pyx::MakeXmlStorage(locator, io.get(), "root");
//     pyx::storage::Node answer(root); // pyx/storage_nodes.h
// An empty (or null) stream gives a new document with the named root element
// instead of a parse error.
//
// Nodes of a parsed document know where they stand in the text
// (pyx::IStorageNodePosition); the accessors of pyx/storage_nodes.h put that
// row and column into their errors as pyx::wrappers::XmlStorageException.
#pragma once

#include <pyx/iio.h>
#include <pyx/istorage.h>
#include <pyx/objptr.h>
#include <pyx/storage_nodes.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx {

class IServiceLocator;

// Documents larger than this are refused with 0x8000005C before they are
// parsed, whether they come from a stream or a file: it holds the largest
// stored inventory and the largest server answer the transport accepts,
// with room to spare, and keeps an endless source (a device, a growing
// file) from taking all memory.
constexpr uint64_t kMaxXmlDocumentSize = uint64_t{1} << 30;

// Answered through QueryInterface by storage nodes that come from a source
// text; nodes created afterwards do not answer it.
class IStorageNodePosition : public IObject
{
public:
    static constexpr iid_t IID = 0x840A08EAu;

    // The node's row and column in the text, both counted from 1.
    virtual result_t GetPosition(uint32_t* row, uint32_t* column) = 0;

protected:
    ~IStorageNodePosition() = default;
};

// The host's XML storage factory as modules use it.
class IXmlStreamStorageFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x47EAA67Du;

    // A new document whose root element is named `rootName`. A non-null
    // `io` is where Flush writes the document; null keeps it in memory.
    virtual result_t CreateStorage(IIO* io, const types::string8_t* rootName,
                                   IStorage** storage) = 0;
    // The document read from `io`. `readOnly` non-zero: the storage refuses
    // every change with 0x80000045; zero: Flush writes the document back
    // to `io`. A stream above kMaxXmlDocumentSize answers 0x8000005C.
    virtual result_t OpenStorage(IIO* io, uint32_t readOnly, IStorage** storage) = 0;

protected:
    ~IXmlStreamStorageFactory() = default;
};

// The same factory as the console and the inventory use it, for files.
class IXmlStorageFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x570372FAu;

    // The document in `io`, or, when `io` is empty, a new document (root
    // element "root") that Flush writes to `io`. The storage keeps its own
    // reference to the stream.
    virtual result_t CreateXmlStorageFromIO(IIO* io, bool readOnly, IStorage** storage) = 0;
    // The document in the file `fileName` (zero-terminated UTF-16). Flush
    // replaces the file's content with the document. A file above
    // kMaxXmlDocumentSize answers 0x8000005C.
    virtual result_t CreateXmlStorageFromFile(const char16_t* fileName, bool readOnly,
                                              IStorage** storage) = 0;

protected:
    ~IXmlStorageFactory() = default;
};

namespace wrappers {

// A storage error on a node that knows its place in the source text. A
// rethrown or cloned XmlStorageException arrives as an
// InvalidResultException without row and column (the description still
// names them).
class PYX_EXPORT XmlStorageException : public InvalidResultException
{
public:
    XmlStorageException(int32_t line, result_t code, const string16_t& description, uint32_t row,
                        uint32_t column)
        : InvalidResultException(storage::detail::kStorageHeaderFile, line, code, description),
          m_row(row), m_column(column)
    {
    }
    XmlStorageException(const XmlStorageException&) = default;
    XmlStorageException& operator=(const XmlStorageException&) = default;

    const char* what() const noexcept override;

    uint32_t GetRow() const noexcept { return m_row; }
    uint32_t GetColumn() const noexcept { return m_column; }

private:
    uint32_t m_row;
    uint32_t m_column;
};

} // namespace wrappers

namespace detail {

// Where MakeXmlStorage locates its exception.
extern const char* const kXmlStorageHeaderFile;
constexpr int32_t kMakeXmlStorageLine = 53;

} // namespace detail

// A storage over the XML in `io`, or, when `io` is null or empty, a new
// document with the root element `rootName`. Returns 0 with one reference in
// *storage, or the code of the call that failed (locator, stream size,
// factory); never throws.
result_t CreateXmlStorage(IServiceLocator* locator, IIO* io, const types::string8_t& rootName,
                          IStorage** storage) noexcept;

// The same; a failure throws CheckResultFailedException with its code.
objptr_t<IStorage> MakeXmlStorage(IServiceLocator* locator, IIO* io,
                                  const types::string8_t& rootName);

} // namespace pyx
