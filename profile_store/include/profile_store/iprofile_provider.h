// The protection-profile service as its clients see it. The serving side
// lies outside this system; profile_store_schema carries the proxies and
// stubs through which it is reached.
#pragma once

#include <profile_store_schema/structures.h>

#include <pyx/iobject.h>
#include <pyx/string.h>

namespace vzm {
namespace profile_store {

// The profiles of the service by profile id.
class IProfileProvider : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0xa82529fau;

    // Fills `settings` with the settings of the profile `profileId`.
    virtual pyx::result_t GetProfileSettings(const pyx::types::string8_t& profileId,
                                             ProfileSettings& settings) = 0;
    // Fills `name` with the display name of the profile `profileId`.
    virtual pyx::result_t GetProfileDisplayName(const pyx::types::string8_t& profileId,
                                                pyx::types::string16_t& name) = 0;
    // Answers about the profile `profileId` by the result code alone.
    virtual pyx::result_t QueryProfile(const pyx::types::string8_t& profileId) = 0;

protected:
    ~IProfileProvider() = default;
};

} // namespace profile_store
} // namespace vzm
