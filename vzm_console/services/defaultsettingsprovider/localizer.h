// The localizer of a scope as the product services read it: the text of a
// key. The plug-in's localization installs the creator at start-up; until
// then, and when it answers nothing, CreateLocalizer gives an empty pointer.
// GUI thread only; the creator has no lock.
#pragma once

#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>

namespace framework {
namespace localization {

class ILocalizer
{
public:
    virtual ~ILocalizer() = default;
    // The text of `key`; throws when the key cannot be read.
    virtual std::u16string GetString(const std::u16string& key) = 0;
};

} // namespace localization

namespace services {

using LocalizerCreator =
    std::function<boost::shared_ptr<localization::ILocalizer>(const std::string& scope)>;

// Installs `creator` (empty: none) and answers the earlier one.
LocalizerCreator SetLocalizerCreator(LocalizerCreator creator);
// The localizer of `scope`; empty when no creator is installed or it has
// none for that scope.
boost::shared_ptr<localization::ILocalizer> CreateLocalizer(const std::string& scope);

} // namespace services
} // namespace framework
