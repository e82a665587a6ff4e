// In-memory stand-ins of text_catalog's dictionary and provider, for unit
// tests of the modules that report localized lines: dictionaries are maps
// of key to text, and a test can make the provider or one look-up fail.
// The end-to-end tests run on the real module.
#pragma once

#include <text_catalog/itext_catalog.h>
#include <text_catalog/itext_catalog_provider.h>

#include <pyx/refcount.h>
#include <pyx/results.h>

#include <map>
#include <new>
#include <string>

namespace testsupport {

template <class Self, class Interface> class MemoryObject : public Interface
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != Interface::IID) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        *out = static_cast<Interface*>(this);
        return pyx::sOK;
    }
    uint32_t RefCount() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs;
};

// A dictionary: the texts of its keys. Owned by the test (stack or member);
// it outlives every reference handed out.
class MemoryTextCatalog final : public MemoryObject<MemoryTextCatalog, vzm::ITextCatalog>
{
public:
    std::map<std::u16string, std::u16string> texts;
    // Answered by every look-up when not 0.
    pyx::result_t failWith = 0;
    // Look-ups so far; the look-up numbered badAllocAt (from 1) throws
    // std::bad_alloc, standing for memory running out while a text is built.
    uint32_t lookups = 0;
    uint32_t badAllocAt = 0;

    pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& value) override
    {
        if (++lookups == badAllocAt)
            throw std::bad_alloc();
        if (failWith)
            return failWith;
        const auto it = texts.find(std::u16string(key.data(), key.size()));
        if (it == texts.end())
            return pyx::eNotFound;
        value = pyx::string16_t(it->second.data(), static_cast<uint32_t>(it->second.size()));
        return pyx::sOK;
    }
    pyx::result_t GetStringWithNamedParams(const pyx::string16_t&, pyx::string16_t&,
                                           const pyx::types::vector_t<pyx::string16_t>&,
                                           const pyx::types::vector_t<pyx::string16_t>&,
                                           vzm::ITextCatalog*) override
    {
        return pyx::eNotImplemented;
    }
};

// A provider of the dictionaries a test registers by id; the default
// language is whatever the test put there.
class MemoryTextCatalogProvider final
    : public MemoryObject<MemoryTextCatalogProvider, vzm::ITextCatalogProvider>
{
public:
    std::map<std::u16string, MemoryTextCatalog*> dictionaries;
    // Answered by GetDefaultDictionary when not 0.
    pyx::result_t failWith = 0;
    uint32_t opened = 0;

    pyx::result_t SetDictionariesPath(const pyx::string16_t&) override { return pyx::sOK; }
    pyx::result_t GetDictionary(const pyx::string16_t& id, const pyx::string16_t&,
                                vzm::ITextCatalog** out) override
    {
        return GetDefaultDictionary(id, out);
    }
    pyx::result_t GetDictionaryFromFile(const pyx::string16_t&, vzm::ITextCatalog**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetDefaultDictionary(const pyx::string16_t& id, vzm::ITextCatalog** out) override
    {
        if (failWith)
            return failWith;
        const auto it = dictionaries.find(std::u16string(id.data(), id.size()));
        if (it == dictionaries.end())
            return pyx::eFileNotFound;
        ++opened;
        it->second->AddRef();
        *out = it->second;
        return pyx::sOK;
    }
};

} // namespace testsupport
