// The plug-in's typed value storage. Callers read and write single values by
// name below a key path, without knowing whether the values stand in clear in
// the registry or are kept in protected form.
#pragma once

#include <framework/idisposable.h>
#include <pyx/base.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace framework {
namespace services {

// Every getter and setter takes a value name (null: the key's default value)
// and a path relative to the storage's own key (null: that key itself), and
// answers a result code: 0 on success, negative on failure. A getter leaves
// its output untouched when it fails. No getter or setter throws.
class IStorage : public framework::IDisposable
{
public:
    // The storage of this storage's path followed by `subPath`.
    virtual boost::shared_ptr<IStorage> GetSubStorage(const std::u16string& subPath) = 0;

    virtual pyx::result_t GetBool(bool& value, const char16_t* name, const char16_t* path) = 0;
    virtual pyx::result_t GetBinary(pyx::types::vector_t<uint8_t>& value, const char16_t* name,
                                    const char16_t* path) = 0;
    virtual pyx::result_t GetDword(uint32_t& value, const char16_t* name, const char16_t* path) = 0;
    virtual pyx::result_t GetWString(std::u16string& value, const char16_t* name,
                                     const char16_t* path) = 0;
    virtual pyx::result_t GetString(std::string& value, const char16_t* name,
                                    const char16_t* path) = 0;
    virtual pyx::result_t GetString16(pyx::types::string16_t& value, const char16_t* name,
                                      const char16_t* path) = 0;
    virtual pyx::result_t GetString8(pyx::types::string8_t& value, const char16_t* name,
                                     const char16_t* path) = 0;

    virtual pyx::result_t SetBool(const bool& value, const char16_t* name,
                                  const char16_t* path) = 0;
    virtual pyx::result_t SetBinary(const pyx::types::vector_t<uint8_t>& value,
                                    const char16_t* name, const char16_t* path) = 0;
    virtual pyx::result_t SetDword(const uint32_t& value, const char16_t* name,
                                   const char16_t* path) = 0;
    virtual pyx::result_t SetWString(const std::u16string& value, const char16_t* name,
                                     const char16_t* path) = 0;
    virtual pyx::result_t SetString(const std::string& value, const char16_t* name,
                                    const char16_t* path) = 0;
    virtual pyx::result_t SetString16(const pyx::types::string16_t& value, const char16_t* name,
                                      const char16_t* path) = 0;
    virtual pyx::result_t SetString8(const pyx::types::string8_t& value, const char16_t* name,
                                     const char16_t* path) = 0;
};

} // namespace services
} // namespace framework
