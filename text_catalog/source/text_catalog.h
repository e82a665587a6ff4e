// vzm::TextCatalog: one loaded dictionary, a pyx object over its engine.
#pragma once

#include "loc_dict_impl.h"

#include <text_catalog/itext_catalog.h>

#include <pyx/object.h>

#include <memory>

namespace vzm {

constexpr pyx::clsid_t kTextCatalogClassId = 0x493AF671u;

namespace detail {

// Conversions between the interface's strings and the engine's.
inline loc_dict::Text ToText(const pyx::string16_t& text)
{
    return loc_dict::Text(text.data(), text.size());
}
inline pyx::string16_t ToPyx(const loc_dict::Text& text)
{
    return pyx::string16_t(text.data(), static_cast<uint32_t>(text.size()));
}

// Answered only by this module's in-process dictionaries: hands out the
// engine behind them, so that a dictionary passed as the references of a
// formatting call is used through its engine. Proxies and other
// implementations do not answer it.
class ITextCatalogEngineAccess : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5D3C91E7u;

    // Valid while the caller holds a reference to this interface.
    virtual loc_dict::detail::LocDictImpl* Engine() = 0;

protected:
    ~ITextCatalogEngineAccess() = default;
};

} // namespace detail

class TextCatalog : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                    public ITextCatalog,
                    public detail::ITextCatalogEngineAccess
{
public:
    using Interfaces = pyx::InterfaceList<ITextCatalog, detail::ITextCatalogEngineAccess>;

    explicit TextCatalog(pyx::IServiceLocator* locator);

    pyx::result_t GetString(const pyx::string16_t& key, pyx::string16_t& value) override;
    pyx::result_t GetStringWithNamedParams(const pyx::string16_t& key, pyx::string16_t& result,
                                           const pyx::types::vector_t<pyx::string16_t>& names,
                                           const pyx::types::vector_t<pyx::string16_t>& values,
                                           ITextCatalog* references) override;

    loc_dict::detail::LocDictImpl* Engine() override { return m_engine.get(); }

    // Reads one dictionary or rules file into the dictionary: 0, 0x8000004B
    // for a parse error, or the code of the failure (0x80010102 file not
    // found, 0x80010103 folder not found, 0x80000045 not a readable regular
    // file, 0x80000072 not UTF-8).
    pyx::result_t LoadFromFile(const pyx::string16_t& path);

private:
    std::shared_ptr<loc_dict::detail::LocDictImpl> m_engine;
};

// Reads a whole file. Throws pyx::SystemException "Failed to open open
// file" with the mapped code when it cannot be opened or is not a regular
// file.
std::string ReadWholeFile(const std::string& path);

} // namespace vzm
