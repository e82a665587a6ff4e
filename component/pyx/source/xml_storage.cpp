#include <pyx/xml_storage.h>

#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/objclient.h>
#include <pyx/results.h>

namespace pyx {

namespace wrappers {

const char* XmlStorageException::what() const noexcept
{
    return "XmlStorageException";
}

} // namespace wrappers

namespace detail {

const char* const kXmlStorageHeaderFile = "pyx\\util\\helpers\\xml_storage";

} // namespace detail

result_t CreateXmlStorage(IServiceLocator* locator, IIO* io, const types::string8_t& rootName,
                          IStorage** storage) noexcept
{
    if (!storage)
        return eInvalidArgument;
    objptr_t<IXmlStreamStorageFactory> factory;
    const result_t found = GetInterface(locator, 0, factory.Ref());
    if (PYX_FAILED(found))
        return found;

    uint64_t size = 0;
    if (io) {
        const result_t sized = io->GetSize(&size);
        if (PYX_FAILED(sized))
            return sized;
    }
    // An empty answer is an empty document, not a parse error.
    if (size != 0)
        return factory->OpenStorage(io, 1, storage);
    return factory->CreateStorage(io, &rootName, storage);
}

objptr_t<IStorage> MakeXmlStorage(IServiceLocator* locator, IIO* io,
                                  const types::string8_t& rootName)
{
    objptr_t<IStorage> storage;
    const result_t code = CreateXmlStorage(locator, io, rootName, storage.Ref());
    if (PYX_FAILED(code)) {
        storage.Detach(); // a failed factory may leave anything there
        throw CheckResultFailedException(detail::kXmlStorageHeaderFile, detail::kMakeXmlStorageLine,
                                         code);
    }
    return storage;
}

} // namespace pyx
